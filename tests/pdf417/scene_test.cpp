// Scenes of several symbols in which the finder must read a short turned symbol beside a tall one: the
// tall one's hits on the coarse lines open reads of the lines between, and those reads must still
// cross the short symbol wherever it lies on them.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "support/pdf417_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

zt::SymbolSpec Pdf417(const std::string& data, int level, int columns, int rows) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = data;
    spec.option1 = level;
    spec.option2 = columns;
    spec.option3 = rows;
    return spec;
}

// Places `matrix` with its turned bounding box (quiet zone included) at left, top.
void PlaceAt(zt::Canvas& canvas, const zt::ModuleMatrix& matrix, zt::Placement p, int left, int top) {
    const double a = p.angle * Pi / 180;
    const double w = (matrix.cols + 2 * p.quietZone) * p.moduleSize;
    const double h = (matrix.rows + 2 * p.quietZone) * p.moduleSize;
    p.x = static_cast<float>(left + std::ceil(std::abs(w * std::cos(a)) + std::abs(h * std::sin(a))) / 2);
    p.y = static_cast<float>(top + std::ceil(std::abs(w * std::sin(a)) + std::abs(h * std::cos(a))) / 2);
    canvas.place(matrix, p);
}

struct ShortBesideTallCase {
    float angle; // the short symbol's turn, degrees
    int top;     // the short symbol's top, pixels
};
void PrintTo(const ShortBesideTallCase& c, std::ostream* os) {
    *os << c.angle << " deg at y " << c.top;
}

class Pdf417ShortBesideTall : public testing::TestWithParam<ShortBesideTallCase> {};

// A tall symbol of 15 rows at 4 px a module on the left and, 560 px across, a symbol of 3 rows at 2 px
// a module turned a little, at heights where the lines between that the tall one's hits open cross it.
TEST_P(Pdf417ShortBesideTall, BothAreRead) {
    const std::string tallText = "BIGSYMBOL-A-0123456789", shortText = "HELLO123";
    zt::Finish finish;
    finish.ink = 25;
    finish.paper = 230;
    zt::Canvas canvas(900, 200, finish.paper);
    zt::Placement tall;
    tall.moduleSize = 4;
    tall.quietZone = 2;
    PlaceAt(canvas, zt::encodeOrFail(Pdf417(tallText, 2, 2, 15)), tall, 0, 0);
    zt::Placement turned;
    turned.moduleSize = 2;
    turned.quietZone = 4;
    turned.angle = GetParam().angle;
    PlaceAt(canvas, zt::encodeOrFail(Pdf417(shortText, 0, 4, 3)), turned, 560, GetParam().top);

    const zt::Pdf417Run run = zt::runPdf417(canvas.finish(finish), {{PDF417_Property_MaxSymbolCount, 5}});
    ASSERT_EQ(run.returned, 2);
    int tallFound = 0, shortFound = 0;
    for (const zt::Pdf417Record& r : run.records) {
        tallFound += r.data == tallText ? 1 : 0;
        shortFound += r.data == shortText ? 1 : 0;
    }
    EXPECT_EQ(tallFound, 1);
    EXPECT_EQ(shortFound, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, Pdf417ShortBesideTall,
    testing::Values(ShortBesideTallCase{8, 70}, ShortBesideTallCase{8, 71}, ShortBesideTallCase{10, 62},
                    ShortBesideTallCase{12, 68}, ShortBesideTallCase{12, 69}, ShortBesideTallCase{12, 70},
                    ShortBesideTallCase{12, 71}, ShortBesideTallCase{15, 70}, ShortBesideTallCase{15, 71},
                    ShortBesideTallCase{15, 72}, ShortBesideTallCase{15, 73}, ShortBesideTallCase{15, 74},
                    ShortBesideTallCase{-10, 61}, ShortBesideTallCase{-10, 63}, ShortBesideTallCase{-10, 70},
                    ShortBesideTallCase{-10, 71}, ShortBesideTallCase{-10, 72}));

} // namespace
