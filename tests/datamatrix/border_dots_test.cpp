// Dot-peen symbols cut by the image border by up to a module: the plain passes find no paper past the
// cut side, and only the framed retry's dot path reads them, with the symbol's own data. None of the
// photos or rendered scenes of the other tests reads through that path.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

struct CutDots {
    const char* text;
    int sizeIndex; // zint's size option: 1 is 10 x 10, 2 is 12 x 12 and so on
    float moduleSize, angle, dotDiameter;
    int width, height;
    float x, y; // the symbol's centre; the cut side is the one it overhangs
    float blur, noise;
    unsigned seed;
    int searchEffort, markingType;
};

std::ostream& operator<<(std::ostream& out, const CutDots& c) {
    return out << c.text;
}

class DmBorderCutDots : public ::testing::TestWithParam<CutDots> {};

TEST_P(DmBorderCutDots, ReadThroughTheFramedDotPath) {
    const CutDots& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = c.text;
    spec.option2 = c.sizeIndex;
    zt::Canvas canvas(c.width, c.height, 230);
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.angle = c.angle;
    p.quietZone = 0;
    p.shape = zt::ModuleShape::Dot;
    p.dotDiameter = c.dotDiameter;
    p.x = c.x;
    p.y = c.y;
    canvas.place(zt::encodeOrFail(spec), p);
    zt::Finish finish;
    finish.blur = c.blur;
    finish.noise = c.noise;
    finish.seed = c.seed;
    zembra_tools::GrayImage image = canvas.finish(finish);
    const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(1, c.searchEffort, 3, 0, c.markingType));
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(run.symbols[0].text, c.text);
    EXPECT_EQ(run.symbols[0].info.DotPeen, 1);
}

// Cut at the bottom (C1001, C1034), the right (C1007) and the top (C1090, C1114), or ending under a
// pixel from the left edge (C1025); the dot path alone and after the printed one, at several efforts.
INSTANTIATE_TEST_SUITE_P(
    Cuts, DmBorderCutDots,
    ::testing::Values(
        CutDots{"C1001", 2, 8.327f, -0.826f, 0.881f, 169, 200, 80.535f, 154.845f, 0.548f, 1.574f, 101, 0, 1},
        CutDots{"C1007", 3, 8.677f, -3.174f, 0.622f, 257, 133, 199.697f, 70.834f, 0.235f, 2.710f, 107, 3, 1},
        CutDots{"C1025", 1, 7.766f, 0.545f, 0.682f, 293, 154, 39.556f, 57.402f, 0.595f, 0.485f, 125, 6, 1},
        CutDots{"C1034", 4, 7.767f, 0.834f, 0.607f, 197, 125, 139.517f, 72.945f, 0.735f, 1.105f, 134, 5, 3},
        CutDots{"C1090", 5, 7.256f, -0.251f, 0.732f, 246, 187, 88.436f, 62.294f, 0.009f, 0.336f, 190, 0, 3},
        CutDots{"C1114", 4, 8.540f, 2.005f, 0.810f, 254, 126, 117.446f, 62.118f, 0.558f, 0.186f, 214, 6, 3}));

} // namespace
