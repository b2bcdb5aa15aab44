// Dark ground in the quiet zone beside the finders: beside one finder it is clutter (a thumb, the edge of
// a label) and the triple stands; beside two the triple is taken for no symbol.
#include <memory>
#include <string>
#include <vector>

#include "qr/TQRDecoder.h"
#include "qr_image_read.h"

namespace {

enum Finder { TopLeft, TopRight, BottomLeft };

struct ClutterCase {
    const char* name;
    std::vector<Finder> beside;
    // The value check_OutCorners must return: 0 where the triple stands, 2 where it is rejected,
    // as set by the cases below.
    int answer; // check_OutCorners
};

void PrintTo(const ClutterCase& c, std::ostream* os) {
    *os << c.name;
}

class DarkGround : public testing::TestWithParam<ClutterCase> {};

TEST_P(DarkGround, ForgivenBesideOneFinder) {
    const ClutterCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.data = "CLUTTER 1234";
    const int module = 4;
    zt::Placement placement;
    placement.moduleSize = module;
    placement.quietZone = 4;
    zt::Rendered rendered = zt::renderAlone(zt::encodeOrFail(spec), placement, zt::Finish(), 8);

    // A dark patch in the quiet zone, one to two modules out, along the whole finder.
    zembra_tools::GrayImage& image = rendered.image;
    // The symbol outline in pixels: left and top come from corner 0, right from corner 1's x, and
    // bottom from corner 3's y.
    const int left = static_cast<int>(rendered.corners[0].x);
    const int top = static_cast<int>(rendered.corners[0].y);
    const int right = static_cast<int>(rendered.corners[1].x);
    const int bottom = static_cast<int>(rendered.corners[3].y);
    for (Finder f : c.beside) {
        // Each patch is seven modules tall, level with its finder, and one module wide. Beside the
        // top-right finder it covers right+module to right+2·module; elsewhere it covers
        // left−2·module to left−module. With module 4 that is columns left−8 to left−5.
        const int row0 = f == BottomLeft ? bottom - 7 * module : top;
        const int col0 = f == TopRight ? right + module : left - 2 * module;
        for (int r = row0; r < row0 + 7 * module; ++r)
            for (int col = col0; col < col0 + module; ++col)
                image.row(r)[col] = 30;
    }

    // Runs the stages by hand up to the corner check. Each of the two families is cleared, fed by
    // two scan planes (0 then 1, or 2 then 3), and compacted and given coordinates after each
    // plane. Then directions are merged, axes are found for each candidate and a square is chosen.
    std::vector<uint8_t*> rows = image.rowPointers();
    auto d = std::make_unique<TQRDecoder>(0, 0);
    d->options = qrt::options();
    ASSERT_EQ(d->InitBits(image.height, image.width, rows.data()), 0);
    for (int f = 0; f < 2; ++f) {
        d->families[f]->clear();
        ASSERT_EQ(f == 0 ? d->scanPlane0() : d->scanPlane2(), 0);
        d->families[f]->CompactCount();
        d->families[f]->makeCoord();
        ASSERT_EQ(f == 0 ? d->scanPlane1() : d->scanPlane3(), 0);
        d->families[f]->CompactCount();
        d->families[f]->makeCoord();
    }
    ASSERT_EQ(d->mergeDirections(), 0);
    for (int i = 0; i < d->candidateCount; ++i)
        d->detectAxes(&d->candidates[i]);
    ASSERT_EQ(d->selectionPretendSquare(), 0);
    EXPECT_EQ(d->check_OutCorners(), c.answer);
}

// None is the baseline. A patch beside one finder must leave the answer at 0, while patches beside
// two finders turn it to 2.
INSTANTIATE_TEST_SUITE_P(QuietZone, DarkGround,
                         testing::Values(ClutterCase{"None", {}, 0}, ClutterCase{"TopLeft", {TopLeft}, 0},
                                         ClutterCase{"TopRight", {TopRight}, 0},
                                         ClutterCase{"BottomLeft", {BottomLeft}, 0},
                                         ClutterCase{"TopLeftAndBottomLeft", {TopLeft, BottomLeft}, 2},
                                         ClutterCase{"TopRightAndBottomLeft", {TopRight, BottomLeft}, 2}),
                         [](const testing::TestParamInfo<ClutterCase>& info) { return info.param.name; });

} // namespace
