// Lines that cross a symbol already read. The bounds test that sends a line to the sample-by-sample walk
// answers as a look-up of every sample would: with no symbol read, after several reads, at the image
// corner, and on the next image of the same decoder after a read far from it. The walk places every
// border on the line, wherever the read symbol lies on it.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "linear/decoder.h"

namespace {

struct MarkedCase {
    const char* name;
    int rows, cols;
    std::vector<std::vector<int>> symbols; // corners as row, col pairs
};

class MarkedLines : public ::testing::TestWithParam<MarkedCase> {};

TEST_P(MarkedLines, BoundsTestAgreesWithEverySample) {
    const MarkedCase& c = GetParam();
    auto d = std::make_unique<T_L_Decoder>();
    std::vector<uint8_t> first(static_cast<size_t>(kMaxRows) * 64, 200),
        next(static_cast<size_t>(c.rows) * c.cols, 200);
    std::vector<uint8_t*> firstRows, nextRows;
    for (int r = 0; r < kMaxRows; ++r)
        firstRows.push_back(first.data() + static_cast<size_t>(r) * 64);
    for (int r = 0; r < c.rows; ++r)
        nextRows.push_back(next.data() + static_cast<size_t>(r) * c.cols);
    d->setTypeCode(0);
    // A symbol read in an earlier image far from this one's: its cells and bounds must not carry over.
    d->InitBits(kMaxRows, 64, firstRows.data());
    const int far[8] = {kMaxRows - 40, 0, kMaxRows - 40, 60, kMaxRows - 1, 60, kMaxRows - 1, 0};
    d->MarkRect(far);
    d->InitBits(c.rows, c.cols, nextRows.data());
    for (const std::vector<int>& s : c.symbols)
        d->MarkRect(s.data());
    std::mt19937 rng(5);
    for (int line = 0; line < 2000; ++line) {
        const int len = 3 + static_cast<int>(rng() % 200);
        const int r0 = static_cast<int>(rng() % c.rows), c0 = static_cast<int>(rng() % c.cols),
                  r1 = static_cast<int>(rng() % c.rows), c1 = static_cast<int>(rng() % c.cols);
        bool expected = false;
        for (int i = 0; i < len; ++i) {
            d->ScanRow[i] = r0 + (r1 - r0) * i / (len - 1);
            d->ScanCol[i] = c0 + (c1 - c0) * i / (len - 1);
            expected |= i >= 2 && d->Marked(d->ScanRow[i], d->ScanCol[i]) != 0;
        }
        ASSERT_EQ(d->AnyMarked != 0 && d->crossesMarked(2, len - 1), expected) << "line " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Linear, MarkedLines,
    ::testing::Values(MarkedCase{"NoSymbolRead", 120, 200, {}},
                      MarkedCase{"OneSymbol", 120, 200, {{20, 30, 20, 90, 60, 90, 60, 30}}},
                      MarkedCase{"SeveralSymbolsApart",
                                 300,
                                 400,
                                 {{10, 10, 10, 80, 40, 80, 40, 10},
                                  {250, 300, 250, 390, 290, 390, 290, 300},
                                  {100, 150, 130, 180, 100, 210, 70, 180}}},
                      MarkedCase{"SymbolAtTheImageCorner", 61, 93, {{50, 80, 50, 92, 60, 92, 60, 80}}}),
    [](const testing::TestParamInfo<MarkedCase>& info) { return std::string(info.param.name); });

// A line along row 20 whose samples are columns 0, 1, 2, ...; the columns first..last lie in a symbol
// already read, which the walk passes as one neutral sample.
struct ReadSymbolOnLine {
    const char* name;
    int first, last;
    std::vector<int> greys;
};

void PrintTo(const ReadSymbolOnLine& c, std::ostream* os) {
    *os << c.name;
}

class MarkedLineBorders : public ::testing::TestWithParam<ReadSymbolOnLine> {};

// A swing that starts or ends at the neutral level is not crossed by the samples beside it: its border
// was placed by extending their slope, before the line's first sample (the line that starts in a read
// symbol) or far back over the symbol, and the element from it spanned the read symbol.
TEST_P(MarkedLineBorders, EveryBorderLiesOnTheLine) {
    const ReadSymbolOnLine& c = GetParam();
    auto d = std::make_unique<T_L_Decoder>();
    std::vector<uint8_t> pixels(40 * 80, 200);
    std::vector<uint8_t*> rows;
    for (int r = 0; r < 40; ++r)
        rows.push_back(pixels.data() + r * 80);
    d->setTypeCode(0);
    d->InitBits(40, 80, rows.data());
    const int corners[8] = {16, c.first, 16, c.last, 24, c.last, 24, c.first};
    d->MarkRect(corners);
    d->ScanLen = static_cast<int>(c.greys.size());
    for (int i = 0; i < d->ScanLen; ++i) {
        d->ScanVal[i] = 5 * c.greys[static_cast<size_t>(i)];
        d->ScanRow[i] = 20;
        d->ScanCol[i] = i;
    }
    for (int i = 0; i < d->ScanLen; ++i)
        ASSERT_EQ(d->Marked(20, i) != 0, i >= c.first && i <= c.last) << "column " << i;
    d->searchborders(10 * 1 * 20, 1);
    ASSERT_GT(d->BorderCount, 0);
    for (int k = 0; k < d->BorderCount; ++k) {
        const TBorder& b = d->Borders[k];
        if (b.Pos == -1.0f && b.Contrast < 50) continue; // a swing below the least kept, not placed
        EXPECT_GE(b.Pos, 0.0f) << "border " << k << " of contrast " << b.Contrast;
        EXPECT_LE(b.Pos, static_cast<float>(d->ScanLen - 1)) << "border " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Linear, MarkedLineBorders,
    ::testing::Values(
        // The read symbol's last bar, space and bar, then a bar and a space of the next symbol.
        ReadSymbolOnLine{"LineStartsInAReadSymbol", 0, 7, {60, 200, 68,  68,  68, 68, 68, 68, 61, 41,
                                                           18, 18,  18,  18,  18, 18, 18, 18, 18, 18,
                                                           18, 18,  129, 129, 69, 69, 69, 69, 69, 69}},
        // Paper, a bar running into the read symbol, a dark sample after it.
        ReadSymbolOnLine{"ReadSymbolAfterABar", 4, 7, {247, 247, 247, 103, 103, 103, 103, 103, 101}}),
    [](const testing::TestParamInfo<ReadSymbolOnLine>& info) { return std::string(info.param.name); });

} // namespace
