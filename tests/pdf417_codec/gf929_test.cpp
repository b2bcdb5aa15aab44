/*
 * Checks the GF(929) arithmetic and the PDF417 symbol-character table from PDF417/gf929.h. The
 * field tests walk the power and logarithm tables of 3 and compare the add, subtract, multiply and
 * divide helpers with plain integer arithmetic mod 929. They also pin the helpers' edge values.
 * The table tests decode every 15-bit middle index with GetCodePDF415, rebuild the element widths
 * from its bits and recompute the cluster from them. Whole 17-module patterns built from
 * hand-written widths are then cross-checked through GetCodePDF417. patternOf and widthsOf convert
 * between widths and module bit patterns for these checks.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "PDF417/gf929.h"

namespace {

TEST(GF929, PowersAndLogarithmsInvertEachOther) {
    std::set<int> seen;
    // For each i below the group order, 3^i must be a nonzero field element, and LN3ar must map it
    // back to i. i = 0 is skipped because the log of 1 is stored as the order, which is checked
    // below.
    for (int i = 0; i < GF929Order; ++i) {
        const int x = Pow3ar[i];
        ASSERT_GT(x, 0);
        ASSERT_LT(x, GF929);
        seen.insert(x);
        if (i > 0) {
            EXPECT_EQ(LN3ar[x], i);
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(GF929Order)); // 3 generates the whole group
    // Just past the end the power table holds 0. LN3ar stores the order for 1, and 0 for the log
    // of 0, which has no true value.
    EXPECT_EQ(Pow3ar[GF929Order], 0);
    EXPECT_EQ(LN3ar[1], GF929Order);
    EXPECT_EQ(LN3ar[0], 0);
}

TEST(GF929, FieldIdentitiesHoldForEveryPair) {
    for (int a = 0; a < GF929; ++a) {
        const short sa = static_cast<short>(a);
        // Plus_929 with adj_929 must give 0 for every a, including 0, where adj_929 returns 929
        // (see the edge test) and the sum wraps.
        EXPECT_EQ(Plus_929(sa, adj_929(sa)), 0) << a;
        // b steps by 7 to keep the pair loop small while a still covers the whole field. b starts
        // at 1 because 0 has no inverse.
        for (int b = 1; b < GF929; b += 7) {
            const short sb = static_cast<short>(b);
            ASSERT_EQ(Mul_929(Div_929(sa, sb), sb), a) << a << "/" << b;
            ASSERT_EQ(Plus_929(Minus_929(sa, sb), sb), a);
            // a * b stays below 929 * 929, well inside int, so plain % gives the reference
            // product.
            ASSERT_EQ(Mul_929(sa, sb), a * b % GF929);
        }
    }
}

TEST(GF929, EdgeValuesOfTheOperations) {
    for (int a = 1; a < GF929; ++a)
        EXPECT_EQ(Div_929(static_cast<short>(a), static_cast<short>(a)), 1) << a;
    for (int b = 0; b < GF929; ++b)
        EXPECT_EQ(Div_929(0, static_cast<short>(b)), 0);
    // Division by 0 is not trapped.
    EXPECT_EQ(Div_929(5, 0), 5);
    EXPECT_EQ(Div_929(928, 0), 928);
    EXPECT_EQ(Div_929(1, 0), 0);
    EXPECT_EQ(Pow(0, 0), 1);
    EXPECT_EQ(Pow(0, 5), 0);
    // 3^928 = 1 and 3^927 is the inverse of 3, which matches 3 having order 928 in the
    // multiplicative group.
    EXPECT_EQ(Pow(3, 928), 1);
    EXPECT_EQ(Pow(3, 1), 3);
    EXPECT_EQ(Pow(3, 927), Div_929(1, 3));
    for (int n = 0; n < 2000; n += 37)
        EXPECT_EQ(Pow(1, n), 1);
    EXPECT_EQ(Pow(7, 3), 343);
    // 0 - 928 wraps up to 1, and 928 + 928 = 1856 reduces to 927, pinning both directions of the
    // modular wrap.
    EXPECT_EQ(Minus_929(0, 928), 1);
    EXPECT_EQ(Plus_929(928, 928), 927);
    // adj_929(0) is 929 rather than 0, so callers that need a field element reduce it with %
    // GF929, as encodeSequence does.
    EXPECT_EQ(adj_929(0), 929);
    EXPECT_EQ(adj_929(1), 928);
}

TEST(GF929, NegativeExponentGivesTheInversePower) {
    // The exponent steps by 13 up to 989, so negative exponents beyond the group order are covered
    // too.
    for (int p = 1; p < 1000; p += 13)
        EXPECT_EQ(Mul_929(static_cast<short>(Pow(3, -p)), static_cast<short>(Pow(3, p))), 1);
}

// Widths of the 8 elements (bar first) as a 17-module pattern, module 1 in bit 16.
int patternOf(const std::array<int, 8>& widths) {
    int pattern = 0;
    // Each element appends its width in modules, bars (even i) as 1 and spaces as 0, shifting
    // earlier modules left. For example, {3,1,1,1,1,1,3,6} gives 11101010111000000, which puts
    // module 1 in bit 16.
    for (int i = 0; i < 8; ++i)
        for (int m = 0; m < widths[static_cast<size_t>(i)]; ++m)
            pattern = pattern * 2 + (i % 2 == 0 ? 1 : 0);
    return pattern;
}

std::vector<int> widthsOf(int pattern) {
    std::vector<int> widths;
    int previous = -1;
    // A new run starts whenever the module value changes. previous starts at -1, so bit 16 always
    // opens the first run. A valid character therefore yields exactly 8 runs.
    for (int bit = 16; bit >= 0; --bit) {
        const int module = (pattern >> bit) & 1;
        if (module == previous)
            ++widths.back();
        else
            widths.push_back(1);
        previous = module;
    }
    return widths;
}

TEST(SymbolCharacters, EveryClusterHoldsEveryValueOnceWithAValidPattern) {
    std::set<int> values[9];
    int characters = 0;
    // Each index is the middle 15 modules of a pattern that starts with a bar and ends with a
    // space. Indices that are no character return a negative value and set the cluster to -1.
    for (int index = 0; index < Word_PDFIndexCount; ++index) {
        int cluster = 0;
        const int value = GetCodePDF415(index, cluster);
        if (value < 0) {
            EXPECT_EQ(cluster, -1);
            continue;
        }
        ++characters;
        ASSERT_EQ(Word_PDFCode[index] & 0x1C00, 0) << "bits 10..12 stay clear";
        ASSERT_TRUE(cluster == 0 || cluster == 3 || cluster == 6);
        ASSERT_LE(value, 928);
        EXPECT_TRUE(values[cluster].insert(value).second)
            << "value " << value << " twice in cluster " << cluster;
        // Restores the leading bar in bit 16 and the trailing space in bit 0 before splitting the
        // pattern into runs.
        const std::vector<int> w = widthsOf((1 << 16) | (index << 1));
        ASSERT_EQ(w.size(), 8u);
        for (int x : w) {
            EXPECT_GE(x, 1);
            EXPECT_LE(x, 6);
        }
        // The cluster comes from the bar widths as (b1 - b2 + b3 - b4 + 9) mod 9, where the +9
        // keeps the operand nonnegative. For {3,1,1,1,1,1,3,6} this is (3 - 1 + 1 - 3 + 9) % 9 =
        // 0.
        EXPECT_EQ((w[0] - w[2] + w[4] - w[6] + 9) % 9, cluster);
    }
    // 2787 = 3 clusters x 929 values, which the per-cluster set sizes below confirm.
    EXPECT_EQ(characters, 2787);
    for (int c : {0, 3, 6})
        EXPECT_EQ(values[c].size(), 929u);
}

struct KnownCharacter {
    std::array<int, 8> widths;
    int cluster;
    int value;
};

class SymbolCharacterLookup : public ::testing::TestWithParam<KnownCharacter> {};

// One character of value 0 per cluster. For example, {5,1,1,1,1,1,2,5} gives (5 - 1 + 1 - 2 + 9) %
// 9 = 3, and {2,1,1,1,1,1,5,5} gives (2 - 1 + 1 - 5 + 9) % 9 = 6.
INSTANTIATE_TEST_SUITE_P(ValueZero, SymbolCharacterLookup,
                         ::testing::Values(KnownCharacter{{3, 1, 1, 1, 1, 1, 3, 6}, 0, 0},
                                           KnownCharacter{{5, 1, 1, 1, 1, 1, 2, 5}, 3, 0},
                                           KnownCharacter{{2, 1, 1, 1, 1, 1, 5, 5}, 6, 0}));

TEST_P(SymbolCharacterLookup, WholePatternAndMiddleIndexAgree) {
    const KnownCharacter k = GetParam();
    const int pattern = patternOf(k.widths);
    int cluster = -1;
    EXPECT_EQ(GetCodePDF417(pattern, cluster), k.value);
    EXPECT_EQ(cluster, k.cluster);
    cluster = -1;
    // >> 1 drops the trailing space and & 0x7FFF drops the leading bar, leaving the 15-bit index
    // that GetCodePDF415 takes.
    EXPECT_EQ(GetCodePDF415((pattern >> 1) & 0x7FFF, cluster), k.value);
    EXPECT_EQ(cluster, k.cluster);
    // Table entries pack the cluster from bit 13 up and the value below it, so cluster 3 with
    // value 0 reads 3 << 13 = 24576.
    EXPECT_EQ(Word_PDFCode[(pattern >> 1) & 0x7FFF], (k.cluster << 13) | k.value);
}

TEST(SymbolCharacters, PatternsThatCannotBeCharactersAreRefusedBeforeLookup) {
    const int valid = patternOf({3, 1, 1, 1, 1, 1, 3, 6});
    int cluster = 7;
    // Clearing bit 16 or setting bit 0 breaks the bar-first, space-last shape. GetCodePDF417 must
    // still reset cluster from 7 to -1.
    EXPECT_EQ(GetCodePDF417(valid & ~(1 << 16), cluster), -1) << "starts with a space";
    EXPECT_EQ(cluster, -1);
    cluster = 7;
    EXPECT_EQ(GetCodePDF417(valid | 1, cluster), -1) << "ends with a bar";
    EXPECT_EQ(cluster, -1);
    cluster = 7;
    // -1 and Word_PDFIndexCount lie just outside the table's index range at each end.
    EXPECT_EQ(GetCodePDF415(-1, cluster), -1);
    EXPECT_EQ(GetCodePDF415(Word_PDFIndexCount, cluster), -1);
    EXPECT_EQ(cluster, -1);
    // Two modules of a valid character swapped: 6 elements, no character.
    EXPECT_EQ(GetCodePDF417(patternOf({3, 1, 1, 1, 1, 1, 3, 6}) ^ (3 << 9), cluster), -1);
}

} // namespace
