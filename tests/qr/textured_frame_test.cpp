// Camera-sized textured frames: small, turned, blurred, tilted, inverted and Micro QR symbols on a page
// of print must read at least their floors, with no misread (guards any finder search that spares lines
// of a large frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "qr_image_read.h"

namespace {

struct SweepCase {
    const char* name;
    int symbology;
    float moduleSize;
    float blur;
    bool tilted;   // perspective: one side of the symbol a fifth shorter than the other
    bool inverted; // light symbol on a dark page
    int floor;     // symbols read of the 40 placements
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.name;
}

class TexturedFrameSweep : public testing::TestWithParam<SweepCase> {};

// Ten turns from 0 to 45 degrees at four places of a 640 x 480 textured page, one symbol per frame.
TEST_P(TexturedFrameSweep, ReadsAtLeastItsFloor) {
    const SweepCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = c.symbology;
    spec.option2 = c.symbology == BARCODE_MICROQR ? 4 : 2;
    spec.data = c.symbology == BARCODE_MICROQR ? "FRONT 01" : "FRONT END 0123456789";
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    int read = 0;
    for (int place = 0; place < 4; ++place)
        for (int turn = 0; turn < 10; ++turn) {
            zt::Canvas canvas(640, 480, 235);
            canvas.printTexture(11 + place);
            zt::Placement placement;
            placement.moduleSize = c.moduleSize;
            placement.angle = 5.0f * static_cast<float>(turn);
            placement.quietZone = 4;
            placement.x = 160.0f + 320.0f * static_cast<float>(place % 2) + 7.0f * static_cast<float>(turn);
            placement.y = 120.0f + 240.0f * static_cast<float>(place / 2) - 5.0f * static_cast<float>(turn);
            if (c.tilted) {
                const float half = c.moduleSize * static_cast<float>(matrix.cols) / 2;
                const float x = placement.x, y = placement.y;
                placement.quad = zt::Corners{{{x - half, y - half},
                                              {x + half, y - half * 4 / 5},
                                              {x + half, y + half * 4 / 5},
                                              {x - half, y + half}}};
            }
            canvas.place(matrix, placement);
            zt::Finish finish;
            finish.blur = c.blur;
            finish.noise = 4;
            finish.seed = static_cast<unsigned>(place * 10 + turn + 1);
            finish.invert = c.inverted;
            const zt::QrRun run = zt::runQr(canvas.finish(finish),
                                            qrt::options(1, 3, 3, 0, c.symbology == BARCODE_MICROQR ? 1 : 0));
            if (run.image.Status != 0) continue;
            for (const zt::QrRecord& record : run.records)
                EXPECT_EQ(qrt::text(record), spec.data) << "place " << place << " turn " << turn;
            ++read;
        }
    EXPECT_GE(read, c.floor) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TexturedFrameSweep,
    testing::Values(SweepCase{"qr_2px", BARCODE_QRCODE, 2.0f, 0.5f, false, false, 37},
                    SweepCase{"qr_2px_blur", BARCODE_QRCODE, 2.0f, 0.8f, false, false, 30},
                    SweepCase{"qr_2_5px_blur", BARCODE_QRCODE, 2.5f, 1.2f, false, false, 24},
                    SweepCase{"qr_2_5px_tilted", BARCODE_QRCODE, 2.5f, 0.7f, true, false, 39},
                    SweepCase{"qr_2px_inverted", BARCODE_QRCODE, 2.0f, 0.5f, false, true, 36},
                    SweepCase{"qr_4px_blur_inverted", BARCODE_QRCODE, 4.0f, 2.0f, false, true, 35},
                    SweepCase{"micro_2px", BARCODE_MICROQR, 2.0f, 0.5f, false, false, 29},
                    SweepCase{"micro_3px_blur", BARCODE_MICROQR, 3.0f, 1.0f, false, false, 36},
                    SweepCase{"micro_3px_inverted", BARCODE_MICROQR, 3.0f, 0.5f, false, true, 38}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2 px Micro QR turned 8 degrees on a page of text, blurred: on the column through one middle pixel of
// its centre run (an even run) the light ring is one pixel wide; a finder search that confirms a row's
// run sequence along one column only lost it. Both quiet zones read.
class ThinRingFinder : public testing::TestWithParam<float> {};

TEST_P(ThinRingFinder, ConfirmsThroughEitherMiddleColumn) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_MICROQR;
    spec.option2 = 4;
    spec.data = "X2";
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    zt::Canvas canvas(1920, 1080, 235);
    canvas.printTexture(502);
    zt::Placement placement;
    placement.moduleSize = 2;
    placement.angle = 8;
    placement.quietZone = GetParam();
    placement.x = 1920 * (0.1f + 0.8f * 14 / 24.0f);
    placement.y = 1080 * (0.1f + 0.8f * 10 / 24.0f);
    canvas.place(matrix, placement);
    zt::Finish finish;
    finish.blur = 0.6f;
    finish.noise = 3;
    finish.seed = 3;
    const zt::QrRun run = zt::runQr(canvas.finish(finish), qrt::options(1, 1, 3, 0, 2));
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(qrt::text(run.records[0]), "X2");
}

INSTANTIATE_TEST_SUITE_P(QuietZones, ThinRingFinder, testing::Values(1.0f, 1.5f));

// Ten turned symbols of 4 px modules on one 640 x 480 textured page, four to a row, each in its cell as a
// camera sees a sheet of labels; seeds of the page and of its finish. A search that walks only parts of
// the lines must still give every finder the lines the walk of whole lines gives it: walking a line's
// neighbour only where the part walked found something (not where the rest of the line did) lost one or
// two symbols on three of these pages. The floors are what the walk of whole lines reads.
struct PageCase {
    unsigned seed;
    int floor; // distinct symbols read of the ten
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << "seed " << c.seed;
}

class TexturedPageOfSymbols : public testing::TestWithParam<PageCase> {};

TEST_P(TexturedPageOfSymbols, ReadsAtLeastItsFloor) {
    static constexpr float angles[] = {7, -12, 23, 41, -33, 3, 62, -71, 15, 88};
    const PageCase& c = GetParam();
    zt::Canvas canvas(640, 480, 235);
    canvas.printTexture(c.seed);
    std::set<std::string> placed;
    for (int i = 0; i < 10; ++i) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_QRCODE;
        spec.option2 = 3;
        spec.data = "PAGE SYMBOL " + std::to_string(10 + i);
        const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
        zt::Placement placement;
        placement.quietZone = 4;
        const float span =
            std::hypot(static_cast<float>(matrix.cols + 8), static_cast<float>(matrix.rows + 8));
        placement.moduleSize = std::min(4.0f, 0.7f * 160 / span);
        placement.x = 160.0f * static_cast<float>(i % 4) + 80;
        placement.y = 160.0f * static_cast<float>(i / 4) + 80;
        placement.angle = angles[i];
        canvas.place(matrix, placement);
        placed.insert(spec.data);
    }
    zt::Finish finish;
    finish.blur = 0.7f;
    finish.noise = 6;
    finish.seed = c.seed;
    const zt::QrRun run = zt::runQr(canvas.finish(finish), qrt::options(20, 3, 3, 0, 2));
    std::set<std::string> read;
    for (const zt::QrRecord& record : run.records) {
        EXPECT_EQ(placed.count(qrt::text(record)), 1u) << qrt::text(record);
        read.insert(qrt::text(record));
    }
    EXPECT_EQ(read.size(), run.records.size()) << "a symbol read twice";
    EXPECT_GE(static_cast<int>(read.size()), c.floor);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TexturedPageOfSymbols,
                         testing::Values(PageCase{7, 6}, PageCase{8, 8}, PageCase{9, 8}, PageCase{10, 8},
                                         PageCase{11, 8}, PageCase{12, 7}));

} // namespace
