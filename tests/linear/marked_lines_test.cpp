// The bounds test that sends a line to the sample-by-sample walk (a line crossing a symbol already read)
// answers as a look-up of every sample would: with no symbol read, after several reads, at the image
// corner, and on the next image of the same decoder after a read far from it.
#include <gtest/gtest.h>

#include <memory>
#include <random>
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

} // namespace
