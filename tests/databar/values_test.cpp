// DataBar character arithmetic: widths from pair sums, pattern values against the group tables, bit
// fields, long numbers and the derived tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "linear/databar/values.h"
#include "linear/decoder.h"

namespace {

// Pair sums fix each width from its neighbour. With widths 2,1,2,1,3,2,2,3 the sums are
// 3,3,3,4,5,4 and the total is 16. The reading expected is the one whose narrowest even element is
// 1 module.
TEST(DataBarWidths, PairSumsGiveWidthsWithNarrowestEvenOfOne) {
    const int e[6] = {3, 3, 3, 4, 5, 4};
    int w[8];
    elements(e, w, 16, 4);
    EXPECT_EQ(std::vector<int>(w, w + 8), (std::vector<int>{2, 1, 2, 1, 3, 2, 2, 3}));
}

TEST(DataBarWidths, ExpandedPairSumsGiveWidthsWithNarrowestOddOfOne) {
    // Pair sums fix the widths up to a shift between odd and even elements; the reading is the one whose
    // narrowest odd element is 1 module.
    const std::vector<int> widths = {3, 1, 2, 4, 2, 2, 2, 1};
    // The six sums are 4,3,6,6,4,4, computed from widths whose narrowest odd element is 2.
    int e[6];
    for (int j = 0; j < 6; ++j)
        e[j] = widths[j] + widths[j + 1];
    int w[8];
    // The drawn widths shift by one module, odd elements down and even ones up, to
    // 2,2,1,5,1,3,1,2, with an odd element of 1. The last width, fixed by none of the sums passed,
    // follows from the total of 17.
    elementsExp(e, w, 17, 4);
    EXPECT_EQ(std::vector<int>(w, w + 8), (std::vector<int>{2, 2, 1, 5, 1, 3, 1, 2}));
}

// The all-narrow pattern is value 0 whatever the widest limit.
TEST(DataBarWidths, AllNarrowPatternIsValueZero) {
    const int w[4] = {1, 1, 1, 1};
    for (int maxWidth = 1; maxWidth <= 8; ++maxWidth)
        EXPECT_EQ(getRSSvalue(w, 4, maxWidth, 0), 0);
}

// Every width pattern of a group's odd (or even) elements: K elements of `modules` modules, none wider
// than `widest`, and with a 1-module element unless `noNarrow`.
void patterns(int K, int modules, int widest, bool noNarrow, std::vector<int>& prefix,
              std::vector<std::vector<int>>& out) {
    // Once K widths are chosen, the prefix is kept only if it used exactly `modules` modules and
    // meets the narrow rule. For K 2, modules 3 and widest 2 it yields 1,2 and 2,1.
    if (static_cast<int>(prefix.size()) == K) {
        bool narrow = false;
        for (int w : prefix)
            narrow = narrow || w == 1;
        if (modules == 0 && (noNarrow || narrow)) out.push_back(prefix);
        return;
    }
    // Bounding each width by the modules left keeps the remaining count from going negative.
    for (int w = 1; w <= widest && w <= modules; ++w) {
        prefix.push_back(w);
        patterns(K, modules - w, widest, noNarrow, prefix, out);
        prefix.pop_back();
    }
}

// A group row from one of the character tables, read through the G_ indices, with the number of
// elements per half and whether the odd half gets noNarrow. The even half always gets the
// opposite.
struct GroupCase {
    const char* name;
    const int* group;
    int K;
    int oddNoNarrow;
};

class DataBarGroups : public ::testing::TestWithParam<GroupCase> {};

// The pattern values of each half of a group number its patterns 0, 1, 2, ... without gaps or repeats,
// and there are at least as many as the table's count T (the symbology prints the first T).
TEST_P(DataBarGroups, PatternValuesNumberTheGroupExactly) {
    const GroupCase& c = GetParam();
    for (int half = 0; half < 2; ++half) {
        const int modules = c.group[half == 0 ? G_ODD_MODULES : G_EVEN_MODULES];
        const int widest = c.group[half == 0 ? G_ODD_WIDEST : G_EVEN_WIDEST];
        const int count = c.group[half == 0 ? G_TODD : G_TEVEN];
        const int noNarrow = half == 0 ? c.oddNoNarrow : 1 - c.oddNoNarrow;
        std::vector<int> prefix;
        std::vector<std::vector<int>> all;
        patterns(c.K, modules, widest, noNarrow != 0, prefix, all);
        std::set<int> values;
        for (const auto& p : all)
            values.insert(getRSSvalue(p.data(), c.K, widest, noNarrow));
        ASSERT_GE(static_cast<int>(all.size()), count) << (half == 0 ? "odd" : "even");
        // Distinct values as many as the patterns, with the least at 0 and the greatest one less
        // than the count, together force exactly the values 0 to n-1.
        ASSERT_EQ(values.size(), all.size());
        EXPECT_EQ(*values.begin(), 0);
        EXPECT_EQ(*values.rbegin(), static_cast<int>(all.size()) - 1);
    }
}

// Five outer and four inner DataBar-14 groups with 4 elements a half, seven Limited groups with 7,
// and five Expanded groups with 4. Names are taken in the same order, so the loop counts and the
// name list must stay in step.
std::vector<GroupCase> groupCases() {
    static const char* names[] = {"out0", "out1", "out2", "out3", "out4", "in0",  "in1",
                                  "in2",  "in3",  "ltd0", "ltd1", "ltd2", "ltd3", "ltd4",
                                  "ltd5", "ltd6", "exp0", "exp1", "exp2", "exp3", "exp4"};
    std::vector<GroupCase> cases;
    int n = 0;
    for (int g = 0; g < 5; ++g)
        cases.push_back({names[n++], wordout_RSS[g], 4, 1});
    for (int g = 0; g < 4; ++g)
        cases.push_back({names[n++], wordin_RSS[g], 4, 0});
    for (int g = 0; g < 7; ++g)
        cases.push_back({names[n++], word_RSS_L[g], 7, 1});
    for (int g = 0; g < 5; ++g)
        cases.push_back({names[n++], word_RSS_E[g], 4, 0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tables, DataBarGroups, ::testing::ValuesIn(groupCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each group's G_SUM starts where the previous group's values end: the previous start plus its odd
// count times its even count.
TEST(DataBarGroups, GroupStartsFollowTheirSizes) {
    for (int g = 1; g < 5; ++g)
        EXPECT_EQ(wordout_RSS[g][G_SUM],
                  wordout_RSS[g - 1][G_SUM] + wordout_RSS[g - 1][G_TODD] * wordout_RSS[g - 1][G_TEVEN]);
    for (int g = 1; g < 4; ++g)
        EXPECT_EQ(wordin_RSS[g][G_SUM],
                  wordin_RSS[g - 1][G_SUM] + wordin_RSS[g - 1][G_TODD] * wordin_RSS[g - 1][G_TEVEN]);
    for (int g = 1; g < 7; ++g)
        EXPECT_EQ(word_RSS_L[g][G_SUM],
                  word_RSS_L[g - 1][G_SUM] + word_RSS_L[g - 1][G_TODD] * word_RSS_L[g - 1][G_TEVEN]);
    for (int g = 1; g < 5; ++g)
        EXPECT_EQ(word_RSS_E[g][G_SUM],
                  word_RSS_E[g - 1][G_SUM] + word_RSS_E[g - 1][G_TODD] * word_RSS_E[g - 1][G_TEVEN]);
}

TEST(DataBarGroups, SumsOutsideTheTableReadNoCharacter) {
    const int w[8] = {3, 2, 2, 2, 2, 2, 2, 1}; // odd 9, even 7
    int odd[4], even[4], group = 5;
    // Neither the DataBar-14 split nor the Expanded one accepts these sums, and both return false.
    EXPECT_FALSE(T_L_Decoder::odd_even(w, 8, odd, even, true, group));
    EXPECT_FALSE(T_L_Decoder::odd_even_E(w, 8, odd, even, group));
}

// Each DataBar-14 weight is three times the last modulo 79: 27*3 = 81 gives 2, and 54*3 = 162
// gives 4, which opens the next row.
TEST(DataBarTables, WeightsAndSequencesFollowTheirRules) {
    EXPECT_EQ(std::vector<int>(CheckSum_RSS[0], CheckSum_RSS[0] + 8),
              (std::vector<int>{1, 3, 9, 27, 2, 6, 18, 54}));
    EXPECT_EQ(CheckSum_RSS[1][0], 4);
    // Limited weights continue from one row to the next the same way, modulo 89.
    EXPECT_EQ(CheckSum_RSS_L[1][0], 3 * CheckSum_RSS_L[0][13] % 89);
    EXPECT_EQ(std::vector<int>(CheckSum_RSS_E[0], CheckSum_RSS_E[0] + 8), std::vector<int>(8, 0));
    // Expanded row 1 triples modulo 211: 81*3 = 243 gives 32, and 96*3 = 288 gives 77.
    EXPECT_EQ(std::vector<int>(CheckSum_RSS_E[1], CheckSum_RSS_E[1] + 8),
              (std::vector<int>{1, 3, 9, 27, 81, 32, 96, 77}));
    EXPECT_EQ(std::vector<int>(set_CS[1], set_CS[1] + 7), (std::vector<int>{0, 1, 6, 7, 4, 5, -1}));
    EXPECT_EQ(set_CS[9][21], 4 * 5 + 1);
}

TEST(DataBarTables, LimitedCheckPatternsAreDistinctNineAndNine) {
    std::set<std::vector<int>> seen;
    // All 89 Limited check patterns have 14 widths, with the odd and the even positions each
    // summing to 9, and no two patterns alike.
    for (int v = 0; v < 89; ++v) {
        const int* p = pattern_RSS_L[v];
        int odd = 0, even = 0;
        for (int k = 0; k < 14; ++k)
            (k % 2 == 0 ? odd : even) += p[k];
        EXPECT_EQ(odd, 9) << v;
        EXPECT_EQ(even, 9) << v;
        seen.insert(std::vector<int>(p, p + 14));
    }
    EXPECT_EQ(seen.size(), 89u);
    EXPECT_EQ(std::vector<int>(pattern_RSS_L[0], pattern_RSS_L[0] + 14),
              (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}));
}

TEST(DataBarBits, FieldsInsideTheStringOnly) {
    const int chars[1] = {0xABC};
    int cursor = 8, v = 0;
    // Characters hold 12 bits read from the top, so 0xABC at cursor 8 gives its low nibble 0xC and
    // moves the cursor to 12. From cursor 9, four bits would run past bit 12, so the call fails
    // and leaves the cursor where it was.
    EXPECT_TRUE(bitsToInt(chars, 1, cursor, 4, v));
    EXPECT_EQ(v, 0xC);
    EXPECT_EQ(cursor, 12);
    cursor = 9;
    EXPECT_FALSE(bitsToInt(chars, 1, cursor, 4, v));
    EXPECT_EQ(cursor, 9);
    const int two[2] = {0x001, 0x800};
    cursor = 11;
    // Fields cross character boundaries: bit 11 of 0x001 and bit 0 of 0x800 are both 1, which
    // gives 3.
    EXPECT_TRUE(bitsToInt(two, 2, cursor, 2, v));
    EXPECT_EQ(v, 3);
}

TEST(DataBarLong, ItemArithmetic) {
    int a[LongMaxL], b[LongMaxL];
    // Digits are kept least significant first. 2840 times 1597 is 4535480, and adding 1596 gives
    // 4537076, whose digits 6, 7 and 4 sit at positions 0, 3 and 6.
    LongSet(a, 2840);
    LongMul(a, Long1597);
    std::string digits;
    for (int i = 6; i >= 0; --i)
        digits += static_cast<char>('0' + a[i]);
    EXPECT_EQ(digits, "4535480");
    LongSet(b, 1596);
    LongAdd(a, b);
    EXPECT_EQ(a[0], 6);
    EXPECT_EQ(a[3], 7);
    EXPECT_EQ(a[6], 4);
    // 9999999 x 9999999 = 99999980000001: fourteen digits, carries all the way.
    LongSet(a, 9999999);
    LongSet(b, 9999999);
    int c[LongMaxL];
    LongMul(c, a, b);
    std::string product;
    for (int i = 13; i >= 0; --i)
        product += static_cast<char>('0' + c[i]);
    EXPECT_EQ(product, "99999980000001");
    // Position 14 stays 0 because the product has no fifteenth digit.
    EXPECT_EQ(c[14], 0);
}

TEST(DataBarCheckDigit, GtinCheckDigit) {
    // From the right, the digits weigh 3,1,3 and so on. 1234567890123 sums to 109, and 10 - 9
    // gives 1. All zeros sum to 0 and give 0.
    EXPECT_EQ(gtinCheckDigit("1234567890123", 13), '1');
    EXPECT_EQ(gtinCheckDigit("0000000000000", 13), '0');
}

} // namespace
