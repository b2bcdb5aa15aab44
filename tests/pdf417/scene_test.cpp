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

// Three symbols side by side with a few modules between them: each start pattern faces its own stop
// pattern and its neighbour's, and every symbol is read.
struct RowCase {
    float moduleSize;
    int gap; // modules between two symbols
};
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.moduleSize << " px, " << c.gap << " modules apart";
}

class Pdf417ThreeInARow : public testing::TestWithParam<RowCase> {};

TEST_P(Pdf417ThreeInARow, EachIsRead) {
    const RowCase& c = GetParam();
    const std::string texts[3] = {"LEFT SYMBOL", "MIDDLE SYMBOL", "RIGHT SYMBOL"};
    zt::Canvas canvas(static_cast<int>(c.moduleSize * (3 * 120 + 2 * c.gap + 20)),
                      static_cast<int>(c.moduleSize * 40), 235);
    float x = 10 * c.moduleSize;
    for (const std::string& text : texts) {
        const zt::ModuleMatrix m = zt::encodeOrFail(Pdf417(text, 2, 3, 0));
        zt::Placement p;
        p.moduleSize = c.moduleSize;
        p.x = x + m.cols * c.moduleSize / 2;
        p.y = 20 * c.moduleSize;
        canvas.place(m, p);
        x += c.moduleSize * static_cast<float>(m.cols + c.gap);
    }
    const zt::Pdf417Run run = zt::runPdf417(canvas.finish(), {{PDF417_Property_MaxSymbolCount, 5}});
    ASSERT_EQ(run.returned, 3);
    for (const std::string& text : texts) {
        int found = 0;
        for (const zt::Pdf417Record& r : run.records)
            found += r.data == text ? 1 : 0;
        EXPECT_EQ(found, 1) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, Pdf417ThreeInARow,
                         testing::Values(RowCase{2, 3}, RowCase{2, 5}, RowCase{2, 8}, RowCase{2, 12},
                                         RowCase{3, 3}, RowCase{3, 5}, RowCase{3, 8}, RowCase{3, 12}));

// A symbol torn off at its right side (no right row indicator, no stop pattern) with one row of a stop
// pattern lying some modules beyond the tear: the start line pairs with that stray stop line, whose
// outline is refused, and must still be read from its start pattern alone, as a compact symbol is.
struct TornCase {
    float moduleSize;
    int gap;      // modules from the tear to the stray stop pattern
    int strayRow; // the symbol row beside which it lies
};
void PrintTo(const TornCase& c, std::ostream* os) {
    *os << c.moduleSize << " px, stray row " << c.strayRow << " " << c.gap << " modules off";
}

class Pdf417TornBesideStray : public testing::TestWithParam<TornCase> {};

TEST_P(Pdf417TornBesideStray, IsRead) {
    const TornCase& c = GetParam();
    const std::string text = "TORN SYMBOL 0123456789";
    const zt::ModuleMatrix whole = zt::encodeOrFail(Pdf417(text, 2, 3, 0));
    constexpr int stopModules = 18, indicatorModules = 17, rowModules = 3;
    const int kept = whole.cols - stopModules - indicatorModules;
    zt::ModuleMatrix torn = whole;
    torn.cols = kept + c.gap + stopModules;
    torn.dark.assign(static_cast<size_t>(torn.rows) * torn.cols, 0);
    for (int r = 0; r < whole.rows; ++r) {
        for (int col = 0; col < kept; ++col)
            torn.dark[static_cast<size_t>(r) * torn.cols + col] =
                whole.dark[static_cast<size_t>(r) * whole.cols + col];
        if (r / rowModules != c.strayRow) continue;
        for (int col = 0; col < stopModules; ++col)
            torn.dark[static_cast<size_t>(r) * torn.cols + kept + c.gap + col] =
                whole.dark[static_cast<size_t>(r) * whole.cols + whole.cols - stopModules + col];
    }
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.quietZone = 3;
    const zt::Pdf417Run run = zt::runPdf417(zt::renderAlone(torn, p, zt::Finish(), 4).image);
    ASSERT_EQ(run.returned, 1);
    EXPECT_EQ(run.records[0].data, text);
}

INSTANTIATE_TEST_SUITE_P(Strays, Pdf417TornBesideStray,
                         testing::Values(TornCase{2, 6, 3}, TornCase{2, 10, 0}, TornCase{2, 20, 5},
                                         TornCase{3, 6, 3}, TornCase{3, 10, 3}, TornCase{3, 20, 3},
                                         TornCase{3, 10, 0}, TornCase{3, 10, 5}));

} // namespace
