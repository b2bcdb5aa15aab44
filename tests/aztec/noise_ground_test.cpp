// Symbols on a ground of pure noise: the depth map counts ring boundaries from noise blocks as from the
// image border, so a symbol whose quiet zone borders noise, at any place against the 32-pixel block
// grid, at the image edge, small or blurred, must still read, and its corners stay where they were drawn.
#include <algorithm>
#include <string>

#include "aztec_read.h"

namespace {

struct OnNoise {
    std::string name;
    int version; // 0 smallest
    float moduleSize;
    float angle;
    int quietZone; // modules of paper round the symbol before the noise starts
    float blur;
    int left, top; // where the symbol's picture goes in the noise frame
};

void PrintTo(const OnNoise& c, std::ostream* os) {
    *os << c.name;
}

class SymbolOnNoise : public testing::TestWithParam<OnNoise> {};

TEST_P(SymbolOnNoise, ReadsWithItsCorners) {
    const OnNoise& c = GetParam();
    const std::string payload = "On noise 0123456789";
    const zt::ModuleMatrix matrix = zt::encodeOrFail(azt::spec(payload, c.version));
    zt::Placement placement;
    placement.moduleSize = c.moduleSize;
    placement.angle = c.angle;
    placement.quietZone = c.quietZone;
    zt::Finish finish;
    finish.blur = c.blur;
    finish.noise = 3;
    const zt::Rendered symbol = zt::renderAlone(matrix, placement, finish);
    constexpr int frameWidth = 400, frameHeight = 300;
    ASSERT_LE(c.left + symbol.image.width, frameWidth);
    ASSERT_LE(c.top + symbol.image.height, frameHeight);
    azt::Read r;
    r.matrix = matrix;
    r.rendered.image = zt::noiseImage(frameWidth, frameHeight, 11);
    zembra_tools::GrayImage picture = symbol.image;
    for (int y = 0; y < picture.height; ++y)
        std::copy(picture.row(y), picture.row(y) + picture.width, r.rendered.image.row(c.top + y) + c.left);
    r.rendered.corners = symbol.corners;
    for (zt::Point& p : r.rendered.corners) {
        p.x += c.left;
        p.y += c.top;
    }
    r.run = zt::runAztec(r.rendered.image);
    ASSERT_EQ(r.run.returned, 1);
    EXPECT_EQ(r.run.text, payload);
    azt::expectCorners(r, 1.2f * c.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(Grounds, SymbolOnNoise,
                         testing::Values(OnNoise{"CompactCentred", 0, 4, 0, 2, 0.5f, 150, 100},
                                         OnNoise{"CompactOffGrid", 0, 4, 30, 2, 0.5f, 141, 77},
                                         OnNoise{"CompactTwoPixelModules", 0, 2, 0, 2, 0.5f, 170, 130},
                                         OnNoise{"CompactTwoPixelQuarterTurn", 0, 2, 90, 2, 0.6f, 163, 121},
                                         OnNoise{"CompactOneModuleQuiet", 0, 3, 8, 1, 0.6f, 97, 61},
                                         OnNoise{"CompactAtTopLeftEdge", 0, 4, 0, 2, 0.5f, 0, 0},
                                         OnNoise{"CompactAtBottomRightEdge", 2, 3, 5, 2, 0.5f, 310, 210},
                                         OnNoise{"FullRange", 6, 3, 12, 2, 0.6f, 90, 40},
                                         OnNoise{"FullRangeTwoPixel", 8, 2, 0, 1, 0.5f, 121, 83}),
                         [](const auto& info) { return info.param.name; });

} // namespace
