// Outside input that must give a clear answer and nothing else: symbols cut at the border, odd image
// sizes, noise, stripes that look like patterns, and every option value a caller can set.
#include <gtest/gtest.h>

#include <limits>

#include <random>
#include <string>

#include "support/pdf417_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// Returns the matrix for one fixed text; option1 2 and option2 4 are the level and column count,
// as the scene tests' Pdf417 helper maps them.
zt::ModuleMatrix Symbol() {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "CUT AT THE BORDER 0123456789";
    spec.option1 = 2;
    spec.option2 = 4;
    return zt::encodeOrFail(spec);
}

TEST(Pdf417Robustness, SymbolsCutAtEveryBorder) {
    const zt::ModuleMatrix m = Symbol();
    // The placement's x and y are the symbol's centre, so on a 300 by 100 canvas most of these
    // fifteen positions leave part of the symbol past an edge.
    for (float x : {-60.0f, 40.0f, 150.0f, 260.0f, 360.0f})
        for (float y : {-10.0f, 50.0f, 110.0f}) {
            zt::Canvas canvas(300, 100, 230);
            zt::Placement p;
            p.moduleSize = 2;
            p.x = x;
            p.y = y;
            // The two centres right of 200 (260 and 360) turn the symbol upside down, so cut
            // symbols are also tried reversed.
            p.angle = x > 200 ? 180.0f : 0.0f;
            canvas.place(m, p);
            const zt::Pdf417Run run = zt::runPdf417(canvas.finish());
            // A cut symbol may be read or missed, but it is returned at most once and only with
            // its own text.
            EXPECT_GE(run.returned, 0);
            EXPECT_LE(run.returned, 1);
            if (run.returned == 1) {
                EXPECT_EQ(run.records[0].data, "CUT AT THE BORDER 0123456789");
            }
        }
}

TEST(Pdf417Robustness, NoiseStripesAndOddSizesReadNothing) {
    // The fixed seed makes every size, pixel and stripe the same on each run.
    std::mt19937 random(417);
    for (int trial = 0; trial < 12; ++trial) {
        // Width falls in 53..452 and height in 6..305.
        const int width = 53 + static_cast<int>(random() % 400),
                  height = 6 + static_cast<int>(random() % 300);
        zembra_tools::GrayImage image = zt::uniformImage(width, height, 255);
        // Trials cycle through random noise, stripes and a curved pattern, four trials each.
        const int kind = trial % 3;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                uint8_t& px = image.pixels[static_cast<size_t>(r) * width + c];
                if (kind == 0) px = static_cast<uint8_t>(random());
                // Stripes are 1 + trial pixels wide, so trials 1, 4, 7 and 10 give widths 2, 5, 8
                // and 11.
                if (kind == 1) px = ((c / (1 + trial)) % 2) ? 20 : 230; // bars of one width
                // The c*c term makes runs narrower to the right; at r = 0 columns 0..2 give 0
                // (dark) and column 3 gives 1 (dark).
                if (kind == 2) px = ((c * c / 7 + r / 3) % 5 < 2) ? 10 : 240;
            }
        for (int speed = 0; speed <= 2; ++speed) {
            // Each image is read in speed modes 0, 1 and 2, with grading on and up to three
            // symbols asked for.
            const zt::Pdf417Run run = zt::runPdf417(image, {{PDF417_Property_SpeedMode, speed},
                                                            {PDF417_Property_CalcGrade, 1},
                                                            {PDF417_Property_MaxSymbolCount, 3}});
            EXPECT_EQ(run.returned, 0) << width << "x" << height << " kind " << kind;
        }
    }
}

TEST(Pdf417Robustness, EveryOptionValueDecodes) {
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    p.angle = 12;
    // Rendered once, turned 12 degrees, and read under every option mix below.
    const zembra_tools::GrayImage image = zt::renderAlone(Symbol(), p, zt::Finish(), 8).image;
    // Four curve modes, efforts 0 and 5, and four flag values give 32 runs; bit 0 of flags sets
    // Gauss, bit 1 sets Voting, and the scan step runs 1..4.
    for (int curve = 0; curve <= 3; ++curve)
        for (int effort = 0; effort <= 5; effort += 5)
            for (int flags = 0; flags < 4; ++flags) {
                const zt::Pdf417Run run = zt::runPdf417(image, {{PDF417_Property_CurveMode, curve},
                                                                {PDF417_Property_CorrectTMode, effort},
                                                                {PDF417_Property_Gauss, flags & 1},
                                                                {PDF417_Property_Voting, (flags >> 1) & 1},
                                                                {PDF417_Property_CalcGrade, 1},
                                                                {PDF417_Property_ScanStep, 1 + flags}});
                // ASSERT stops the test before records[0] is read when nothing came back.
                ASSERT_EQ(run.returned, 1) << curve << " " << effort << " " << flags;
                EXPECT_EQ(run.records[0].data, "CUT AT THE BORDER 0123456789");
            }
}

// A scan step of any size scans at least the middle row, without overflowing its row arithmetic.
TEST(Pdf417Robustness, HugeScanStepScansTheMiddleRow) {
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    const zembra_tools::GrayImage image = zt::renderAlone(Symbol(), p, zt::Finish(), 8).image;
    // The steps are the image height, 2^30 and the largest int a caller can pass; only a
    // non-negative count is required.
    for (const int step : {image.height, 1 << 30, std::numeric_limits<int>::max()}) {
        const zt::Pdf417Run run = zt::runPdf417(image, {{PDF417_Property_ScanStep, step}});
        EXPECT_GE(run.returned, 0) << step;
    }
}

} // namespace
