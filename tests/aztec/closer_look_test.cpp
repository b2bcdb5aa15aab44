// The closer look's check margin: a read it makes must leave enough of the Reed-Solomon check unspent
// that codewords read on a misplaced grid could not have passed the correction by chance.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "aztec/T_AZ_Options.h"

namespace {

struct Margin {
    const char* name;
    int codewords;
    int dataCodewords;
    int codewordBits;
    int corrected;
    bool trusted;
};

void PrintTo(const Margin& m, std::ostream* os) {
    *os << m.name;
}

class ChecksLeft : public testing::TestWithParam<Margin> {};

TEST_P(ChecksLeft, TrustsOnlyAReadWithCheckToSpare) {
    const Margin& m = GetParam();
    const auto options = std::make_unique<az::T_AZ_Options>(8, 8);
    options->CodewordCount = m.codewords;
    options->CodewordBits = m.codewordBits;
    options->AZ_Info.DataCodewords = m.dataCodewords;
    EXPECT_EQ(options->ChecksLeft(m.corrected), m.trusted);
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, ChecksLeft,
    testing::Values(
        // 27 full-range layers filled to three check codewords: two syndromes of twelve bits. Read
        // clean they confirm the data; with one codeword corrected nearly a third of all words pass.
        Margin{"ThreeChecksClean", 1224, 1221, 12, 0, true},
        Margin{"ThreeChecksOneCorrected", 1224, 1221, 12, 1, false},
        // Compact, two layers, 23 check codewords of six bits: even as many corrections as the code
        // allows leave plenty.
        Margin{"CompactClean", 40, 17, 6, 0, true}, Margin{"CompactFullyCorrected", 40, 17, 6, 11, true},
        // Full-range, one layer, six check codewords of six bits: one correction is trusted, two are not.
        Margin{"SmallFullOneCorrected", 21, 15, 6, 1, true},
        Margin{"SmallFullTwoCorrected", 21, 15, 6, 2, false},
        // No check codeword at all confirms nothing.
        Margin{"NoCheck", 21, 21, 6, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
