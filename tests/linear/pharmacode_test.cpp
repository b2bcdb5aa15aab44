// Pharmacode: bar classes to values in the directions the option asks for, and rendered symbols.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "linear_reads.h"

namespace {

// A run of bars (1 narrow, 2 wide) separated by spaces, sampled left to right along an image row.
std::unique_ptr<T_L_Decoder> pharmaRun(const std::vector<float>& widths, int direction) {
    auto d = std::make_unique<T_L_Decoder>();
    d->PharmacodeDir = direction;
    d->ElemCount = static_cast<int>(widths.size());
    d->EdgePosCount = d->ElemCount + 1;
    float pos = 10;
    for (int i = 0; i < d->ElemCount; ++i) {
        d->Widths[i] = widths[i];
        d->EdgePos[i] = pos;
        pos += widths[i];
    }
    d->EdgePos[d->ElemCount] = pos;
    d->ScanLen = static_cast<int>(pos) + 10;
    for (int i = 0; i < d->ScanLen; ++i) {
        d->ScanRow[i] = 50;
        d->ScanCol[i] = 100 + i;
    }
    return d;
}

struct PharmaCase {
    const char* name;
    std::vector<float> widths;
    int direction;
    int answer;
    std::string text;
};

void PrintTo(const PharmaCase& c, std::ostream* os) {
    *os << c.name;
}

class PharmaValue : public ::testing::TestWithParam<PharmaCase> {};

TEST_P(PharmaValue, ReadsInTheAskedDirection) {
    const PharmaCase& c = GetParam();
    auto d = pharmaRun(c.widths, c.direction);
    float decodability = -1;
    bool checkOk = false;
    EXPECT_EQ(d->decodePHARMA(decodability, checkOk), c.answer);
    if (c.answer < 0) return;
    EXPECT_EQ(std::string(d->Text, static_cast<size_t>(d->TextLen)), c.text);
    EXPECT_EQ(decodability, 1.0f);
    EXPECT_TRUE(checkOk);
}

const std::vector<float> kNarrowNarrowWide{2, 4, 2, 4, 6};

INSTANTIATE_TEST_SUITE_P(
    Runs, PharmaValue,
    ::testing::Values(PharmaCase{"ThreeNarrow", {2, 4, 2, 4, 2}, 0, 10, "7"},
                      PharmaCase{"LeftToRight", kNarrowNarrowWide, 0, 10, "8"},
                      PharmaCase{"RightToLeft", kNarrowNarrowWide, 2, 10, "11"},
                      PharmaCase{"BothValues", kNarrowNarrowWide, 4, 10, "8 11"},
                      PharmaCase{
                          "BarsBelowSevenTenthsOfTheWidestSpaceAreNarrow", {3, 5, 3.2f, 5, 3.4f}, 0, 10, "7"},
                      PharmaCase{"UnevenSpaces", {2, 4, 2, 9.6f, 2}, 0, -1, ""},
                      PharmaCase{"FourElements", {2, 4, 2, 4}, 0, -1, ""},
                      PharmaCase{"ThirtyThreeElements", std::vector<float>(33, 3), 0, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PharmaImages, ReadAllAround) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PHARMA;
    spec.data = "1234";
    spec.height = 30;
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = 10;
    o.PharmacodeDir = 4;
    int reads = 0;
    for (const lt::TurnedRun& turned : lt::readAllAround(m, 3, zt::Finish(), o)) {
        const zt::LinearRun& run = turned.run;
        for (const zt::LinearSymbol& s : run.symbols) {
            // Read one way it is 1234, the other way 1835; the order follows the image.
            EXPECT_TRUE(s.text == "1234 1835" || s.text == "1835 1234") << s.text;
            EXPECT_EQ(s.type, 10);
            ++reads;
        }
        if (turned.angle == 0) {
            ASSERT_EQ(run.count, 1);
            EXPECT_EQ(run.symbols[0].text, "1234 1835");
        }
    }
    EXPECT_EQ(reads, 8);
}

} // namespace
