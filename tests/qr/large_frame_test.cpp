// Small symbols on large camera frames, where the finder search scans every other line first and the
// lines between only beside a line that found run sequences: a finder of 2-pixel modules (a centre 6
// pixels across) must still gather enough lines in every direction, dark on light and light on dark.
// The 640 x 480 frames, scanned line by line, check that the light-on-dark search, which walks each line
// at the threshold the dark-on-light search adapts on the text, still finds its finders.
#include <cmath>
#include <string>

#include "qr_image_read.h"

namespace {

struct FrameCase {
    int width;
    int height;
    float moduleSize;
    float angle;
    float x; // centre of the symbol, as a share of the frame
    float y;
    bool inverted; // light symbol on a dark page
};

std::string caseName(const FrameCase& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
           std::to_string(static_cast<int>(c.moduleSize * 10)) + "tenthsPx_" + (c.angle < 0 ? "minus" : "") +
           std::to_string(static_cast<int>(std::abs(c.angle))) + "deg_" +
           std::to_string(static_cast<int>(c.x * 100)) + "_" + std::to_string(static_cast<int>(c.y * 100)) +
           (c.inverted ? "_inverted" : "");
}

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << caseName(c);
}

class LargeFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(LargeFrames, SmallSymbolOnTexturedPageReads) {
    const FrameCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.option2 = 2;
    spec.data = "FRAME 0123456789";
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    zt::Canvas canvas(c.width, c.height, 235);
    canvas.printTexture(7);
    zt::Placement placement;
    placement.moduleSize = c.moduleSize;
    placement.angle = c.angle;
    placement.quietZone = 4;
    placement.x = c.x * static_cast<float>(c.width);
    placement.y = c.y * static_cast<float>(c.height);
    const zt::Corners corners = canvas.place(matrix, placement);
    zt::Finish finish;
    finish.blur = 0.5f;
    finish.noise = 4;
    finish.invert = c.inverted;
    const zt::QrRun run = zt::runQr(canvas.finish(finish), qrt::options(1, 3));
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(qrt::text(run.records[0]), spec.data);
    EXPECT_EQ(run.records[0].info.Polarity, c.inverted ? 2 : 1);
    qrt::expectCorners(run.records[0].info, corners, false, c.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(Frames, LargeFrames,
                         testing::Values(FrameCase{640, 480, 2.0f, 23, 0.6f, 0.4f, true},
                                         FrameCase{640, 480, 2.5f, -35, 0.3f, 0.6f, false},
                                         FrameCase{640, 480, 2.0f, 10, 0.25f, 0.3f, true},
                                         FrameCase{1280, 720, 2.0f, 0, 0.5f, 0.5f, false},
                                         FrameCase{1280, 720, 2.0f, 0, 0.5f, 0.5f, true},
                                         FrameCase{1280, 720, 2.0f, 17, 0.3f, 0.7f, false},
                                         FrameCase{1280, 720, 2.0f, 45, 0.8f, 0.3f, true},
                                         FrameCase{1920, 1080, 2.5f, 30, 0.2f, 0.2f, false},
                                         FrameCase{1920, 1080, 2.5f, -8, 0.9f, 0.85f, true},
                                         FrameCase{1920, 1080, 3.0f, 62, 0.5f, 0.5f, false}),
                         [](const auto& info) { return caseName(info.param); });

} // namespace
