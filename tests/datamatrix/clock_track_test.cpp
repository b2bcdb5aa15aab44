// The outline test after the second correction: an outline goes on only while it shows the two arms
// of an L and a clock track on one of the other two sides. Boxes and blocks are dropped there; real
// symbols with a damaged clock track must not be.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "datamatrix/TDMDecoder.h"
#include "dm_matrix.h"
#include "support/dm_run.h"
#include "support/render.h"

namespace {

// A quarter of a clock track painted over with paper: the top row (from the renderer's corner 0
// toward corner 1), the right column (from corner 1 toward corner 2) or both. Longer scratches lose
// the read on the grid fit with or without the outline test.
struct ClockDamage {
    float angle;
    float moduleSize;
    bool topRow, rightColumn;
    float from, to; // shares of the track's length
    float blur;
};

std::ostream& operator<<(std::ostream& out, const ClockDamage& c) {
    return out << "angle " << c.angle << " module " << c.moduleSize << (c.topRow ? " top" : "")
               << (c.rightColumn ? " right" : "") << " " << c.from << ".." << c.to << " blur " << c.blur;
}

void PaintPaper(zt::Rendered& r, zt::Point start, zt::Point end, zt::Point inward, float module, float from,
                float to) {
    const float len = std::hypot(end.x - start.x, end.y - start.y);
    const float ix = inward.x - start.x, iy = inward.y - start.y, ilen = std::hypot(ix, iy);
    for (float t = from * len; t <= to * len; t += 0.5f)
        for (float d = -0.5f * module; d <= 0.9f * module; d += 0.5f) {
            const int x =
                static_cast<int>(std::lround(start.x + t * (end.x - start.x) / len + d * ix / ilen));
            const int y =
                static_cast<int>(std::lround(start.y + t * (end.y - start.y) / len + d * iy / ilen));
            if (x >= 0 && y >= 0 && x < r.image.width && y < r.image.height)
                r.image.pixels[static_cast<size_t>(y) * r.image.width + x] = 235;
        }
}

class DmDamagedClock : public ::testing::TestWithParam<ClockDamage> {};

TEST_P(DmDamagedClock, StillReads) {
    const ClockDamage& c = GetParam();
    const std::string text = "CLOCK 0123456789";
    const zt::ModuleMatrix m = zt::encodeOrFail(dmSpec(text));
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.angle = c.angle;
    p.quietZone = 3;
    zt::Finish finish;
    finish.blur = c.blur;
    // A blurred symbol is damaged after the blur: the paint is sharp, the modules around it are not.
    zt::Rendered r = zt::renderAlone(m, p, finish, 10);
    // Corner 3 is the vertex of the L; the clock tracks run along corners 0-1 and 1-2.
    const zt::Corners& k = r.corners;
    if (c.topRow) PaintPaper(r, k[0], k[1], k[3], c.moduleSize, c.from, c.to);
    if (c.rightColumn) PaintPaper(r, k[1], k[2], k[0], c.moduleSize, c.from, c.to);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, 0, 3));
    ASSERT_GE(run.image.SymbolCount, 1);
    EXPECT_EQ(run.symbols[0].text, text);
}

INSTANTIATE_TEST_SUITE_P(Tracks, DmDamagedClock,
                         ::testing::Values(ClockDamage{0, 5, true, false, 0.1f, 0.35f, 0},
                                           ClockDamage{0, 5, false, true, 0.4f, 0.65f, 0},
                                           ClockDamage{0, 5, true, true, 0.65f, 0.9f, 0},
                                           ClockDamage{30, 5, true, false, 0.4f, 0.65f, 0},
                                           ClockDamage{30, 5, false, true, 0.65f, 0.9f, 0},
                                           ClockDamage{30, 5, true, true, 0.1f, 0.35f, 0},
                                           ClockDamage{200, 5, true, false, 0.65f, 0.9f, 0},
                                           ClockDamage{200, 5, false, true, 0.1f, 0.35f, 0},
                                           ClockDamage{200, 5, true, true, 0.4f, 0.65f, 0},
                                           ClockDamage{0, 3.0f, true, false, 0.4f, 0.65f, 0.0f},
                                           ClockDamage{0, 3.0f, false, true, 0.4f, 0.65f, 0.5f}));

// Symbols cut by the image's border by a module or two, read by the retry with a paper frame round the
// image: on its outline after the second correction the cut arm is thin and can score below the clock
// track opposite the other arm. The outline test must leave such outlines to the later L check.
struct BorderCut {
    const char* text;
    int sizeIndex;
    float moduleSize, angle;
    int width, height;
    float x, y; // the symbol's centre
    float blur, noise;
    unsigned seed;
};

std::ostream& operator<<(std::ostream& out, const BorderCut& c) {
    return out << c.text;
}

class DmBorderCutArm : public ::testing::TestWithParam<BorderCut> {};

TEST_P(DmBorderCutArm, StillReads) {
    const BorderCut& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = c.text;
    spec.option2 = c.sizeIndex;
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Canvas canvas(c.width, c.height, 230);
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.angle = c.angle;
    p.quietZone = 0;
    p.x = c.x;
    p.y = c.y;
    canvas.place(m, p);
    zt::Finish finish;
    finish.blur = c.blur;
    finish.noise = c.noise;
    finish.seed = c.seed;
    zembra_tools::GrayImage image = canvas.finish(finish);
    const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(1, 6, 3));
    ASSERT_GE(run.image.SymbolCount, 1);
    EXPECT_EQ(run.symbols[0].text, c.text);
}

// Left arm cut (K146, K248), bottom-left corner cut (K200, K278: a rectangle).
INSTANTIATE_TEST_SUITE_P(
    Cuts, DmBorderCutArm,
    ::testing::Values(BorderCut{"K146", 4, 2.0f, 2.2476f, 120, 120, 14.5125f, 60, 0, 0.8225f, 9146},
                      BorderCut{"K200", 10, 2.5f, 0, 176, 176, 38.6849f, 138.685f, 0, 2.1359f, 9200},
                      BorderCut{"K248", 6, 2.5f, -2.2971f, 120, 120, 22.4038f, 60, 0.2257f, 0.998f, 9248},
                      BorderCut{"K278", 25, 4.0f, 0, 158, 120, 31.7657f, 106.457f, 0, 1.9209f, 9278}));

// A working image painted by hand with an outline of four corners (counter-clockwise on screen).
struct Outline {
    std::unique_ptr<TDMDecoder> d;
    std::vector<uint8_t> pixels;
    int width;

    explicit Outline(int side)
        : d(new TDMDecoder(side, side)), pixels(size_t(side) * side, 255), width(side) {
        for (int r = 0; r < side; r++)
            d->WorkRows[r] = pixels.data() + size_t(r) * side;
        d->WorkHeight = d->WorkWidth = side;
        d->InkLevel = 0;
        d->PaperLevel = 255;
        d->RecognitionPass = 1;
        d->CornerCount = 4;
    }
    void Ink(int r0, int c0, int r1, int c1) {
        for (int r = r0; r < r1; r++)
            for (int c = c0; c < c1; c++)
                pixels[size_t(r) * width + c] = 0;
    }
    // Corners of the square from (top, left) to (bottom, right) pixel edges: top-left, bottom-left,
    // bottom-right, top-right.
    void Corners(float top, float left, float bottom, float right) {
        const TDMPoint p[4] = {{top, left}, {bottom, left}, {bottom, right}, {top, right}};
        std::copy(p, p + 4, d->LCorners);
    }
};

// A 20-module square of 5 pixels a module from pixel 40 to 140, with its arms on the left and the
// bottom; the top row and the right column get ink where `pattern` says so.
void DrawSquare(Outline& o, bool (*pattern)(int module)) {
    constexpr int first = 40, module = 5, modules = 20, last = first + module * modules;
    o.Ink(first, first, last, first + module); // left arm
    o.Ink(last - module, first, last, last);   // bottom arm
    for (int k = 0; k < modules; k++)
        if (pattern(k)) {
            o.Ink(first, first + k * module, first + module, first + (k + 1) * module); // top row
            o.Ink(first + k * module, last - module, first + (k + 1) * module, last);   // right column
        }
    o.Corners(first, first, last - 1, last - 1);
}

TEST(DmOutlineClock, SymbolFrameGoesOn) {
    Outline o(200);
    DrawSquare(o, [](int k) { return k % 2 == 0; });
    EXPECT_TRUE(o.d->ArmsAndClockLikely());
}

TEST(DmOutlineClock, BoxAndSolidFrameAreDropped) {
    Outline box(200);
    DrawSquare(box, [](int) { return true; }); // four solid sides
    EXPECT_FALSE(box.d->ArmsAndClockLikely());
    Outline bare(200);
    DrawSquare(bare, [](int) { return false; }); // an L and nothing where the clock tracks would be
    EXPECT_FALSE(bare.d->ArmsAndClockLikely());
    Outline sparse(200);
    DrawSquare(sparse, [](int k) { return k == 10; }); // one mark a side: 3 crossings with the arm's end
    EXPECT_FALSE(sparse.d->ArmsAndClockLikely());
}

TEST(DmOutlineClock, OneClockTrackIsEnough) {
    Outline o(200);
    DrawSquare(o, [](int k) { return k % 2 == 0; });
    o.Ink(40, 45, 45, 135); // the top track filled in: the right one still alternates
    EXPECT_TRUE(o.d->ArmsAndClockLikely());
}

} // namespace
