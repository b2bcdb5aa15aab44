// Code 128 from element widths to text: code sets, Shift, FNC1, FNC4, reading direction and check.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "linear/code128_tables.h"
#include "linear_reads.h"

namespace {

// Builds Code 128 element-width sequences from symbol values and the kWidths table, then decodes
// them with T_L_Decoder::decodeCode128 through lt::readWidths. symbolWidths adds the weighted
// modulo-103 check, the stop and the termination bar, so each sequence has 6 widths per value plus
// one. The tests check text, check result, direction, element span and decodability, then vary the
// element count, SmartMode with leading elements, and width error. The last test checks the tables
// themselves: eleven modules per row, even bar totals, unique edge distances, and sort ranges
// covering every row.
constexpr int kStartA = 103, kStartB = 104, kStartC = 105;

// Element widths of a whole symbol: start, data, check (or `check` when given), stop with its
// termination bar; `module` pixels per module.
std::vector<float> symbolWidths(int start, const std::vector<int>& data, float module, int check = -1) {
    std::vector<int> values{start};
    // Weighted check: start weight 1, data i weight i + 1. For start 104 with data {33, 34}: 104 +
    // 33 + 68 = 205, and 205 % 103 = 102.
    long sum = start;
    for (size_t i = 0; i < data.size(); ++i) {
        values.push_back(data[i]);
        sum += static_cast<long>(data[i]) * static_cast<long>(i + 1);
    }
    values.push_back(check >= 0 ? check : static_cast<int>(sum % 103));
    values.push_back(code128::kStop);
    std::vector<float> w;
    for (int v : values)
        for (int e = 0; e < 6; ++e)
            w.push_back(code128::kWidths[v][e] * module);
    // One value of data gives start, data, check and stop, 24 widths, plus this bar: 25 elements.
    w.push_back(2 * module); // termination bar
    return w;
}

lt::WidthRead decodeWidths(const std::vector<float>& widths, int smartMode = 0, bool reverse = false) {
    // The element widths go in unchanged, read forwards or reversed, with the given SmartMode.
    return lt::readWidths(&T_L_Decoder::decodeCode128, widths, reverse, smartMode);
}

struct TextCase {
    const char* name;
    int start;
    std::vector<int> data;
    int answer;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class Code128Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Code128Text, ReadsBothWays) {
    const TextCase& c = GetParam();
    const std::vector<float> w = symbolWidths(c.start, c.data, 2.5f);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "right to left" : "left to right");
        const lt::WidthRead r = decodeWidths(w, 0, reverse);
        EXPECT_EQ(r.answer, c.answer);
        EXPECT_EQ(r.text, c.text);
        EXPECT_TRUE(r.checkOk);
        EXPECT_EQ(r.reversed, reverse);
        EXPECT_EQ(r.spanFirst, 0);
        EXPECT_EQ(r.spanLast, static_cast<int>(w.size()));
        EXPECT_FLOAT_EQ(r.decodability, 1.0f) << "exact widths lie half a module from every class boundary";
    }
}

// In ShiftReadsOneValueInSetA, 33 and 66 in set B are A and b, Shift 98 reads 10 in set A as '*',
// and 67 is c again in set B. In Gs1FormAndSeparator, the leading FNC1 adds no character and the
// answer becomes 257, while the later FNC1 gives \x1d.
INSTANTIATE_TEST_SUITE_P(
    Values, Code128Text,
    ::testing::Values(
        TextCase{"ShiftReadsOneValueInSetA", kStartB, {33, 66, 98, 10, 67}, 1, "Ab*c"},
        TextCase{"SetCDigitPairs", kStartC, {12, 34, 5}, 1, "123405"},
        TextCase{"SetAControlCharacters",
                 kStartA,
                 {65, 33, 95},
                 1,
                 std::string("\x01"
                             "A\x1f")},
        TextCase{"SetBDelete",
                 kStartB,
                 {95, 33},
                 1,
                 "\x7f"
                 "A"},
        TextCase{
            "CodeChangesBetweenSets", kStartA, {33, 100, 65, 99, 7, 101, 64}, 1, std::string("Aa07\x00", 5)},
        TextCase{"Gs1FormAndSeparator",
                 kStartC,
                 {102, 10, 20, 102, 30},
                 257,
                 "1020\x1d"
                 "30"},
        TextCase{"FinalFnc1GivesNothing", kStartB, {33, 102}, 1, "A"},
        TextCase{"Fnc2AndFnc3GiveNothing", kStartB, {96, 33, 97, 34}, 1, "AB"},
        TextCase{"SingleFnc4ExtendsOneCharacter",
                 kStartB,
                 {100, 33, 34},
                 1,
                 "\xc1"
                 "B"},
        TextCase{"DoubleFnc4Latches",
                 kStartB,
                 {100, 100, 33, 100, 34, 35},
                 1,
                 "\xc1"
                 "B\xc3"},
        TextCase{"Fnc4LeavesDigitPairsAlone",
                 kStartA,
                 {101, 101, 33, 99, 12, 101, 34},
                 1,
                 "\xc1"
                 "12\xc2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Code128Widths, WrongCheckIsReportedNotRejected) {
    // Check value 0 replaces the computed 102 (104 + 33 + 68 = 205, mod 103); the text still comes
    // back, but checkOk is false.
    const lt::WidthRead r = decodeWidths(symbolWidths(kStartB, {33, 34}, 3, 0));
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.text, "AB");
    EXPECT_FALSE(r.checkOk);
}

TEST(Code128Widths, ElementCountLimits) {
    std::vector<float> w = symbolWidths(kStartB, {33}, 3);
    ASSERT_EQ(w.size(), 25u);
    EXPECT_EQ(decodeWidths(w).answer, 1);
    // With SmartMode -1, one element short gives -1.
    EXPECT_EQ(decodeWidths(std::vector<float>(w.begin(), w.end() - 1), -1).answer, -1) << "24 elements";
    std::vector<float> longer = w;
    longer.push_back(30);
    // An extra 30-pixel element is refused with SmartMode 0 but accepted with SmartMode -1.
    EXPECT_EQ(decodeWidths(longer, 0).answer, -1) << "26 elements are not one symbol";
    EXPECT_EQ(decodeWidths(longer, -1).answer, 1);
}

TEST(Code128Widths, SmartModeBoundsTheStartSearch) {
    const std::vector<float> w = symbolWidths(kStartB, {33, 34}, 3);
    // n leading 3-pixel elements, the symbol, and one 40-pixel trailing element.
    auto prefixed = [&](int n) {
        std::vector<float> p(static_cast<size_t>(n), 3.0f);
        p.insert(p.end(), w.begin(), w.end());
        p.push_back(40); // a trailing element keeps the count independent of the symbol
        return p;
    };
    const lt::WidthRead at2 = decodeWidths(prefixed(2), 2);
    EXPECT_EQ(at2.answer, 1);
    EXPECT_EQ(at2.spanFirst, 2);
    EXPECT_EQ(at2.spanLast, 2 + static_cast<int>(w.size()));
    // With SmartMode 2 a start at element 2 is found but one at element 4 is not; SmartMode -1
    // finds the latter.
    EXPECT_EQ(decodeWidths(prefixed(4), 2).answer, -1);
    EXPECT_EQ(decodeWidths(prefixed(4), -1).answer, 1);
}

TEST(Code128Widths, ToleratesWidthErrorsBelowHalfAModule) {
    std::vector<float> w = symbolWidths(kStartB, {33, 66, 17, 90}, 4);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] += (i % 2 ? 1.2f : -1.2f); // ink spread of 0.3 module
    const lt::WidthRead r = decodeWidths(w);
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.text, "Ab1z");
    EXPECT_GT(r.decodability, 0.25f);
    EXPECT_LT(r.decodability, 0.9f);
}

TEST(Code128Tables, EveryCharacterIsElevenModulesWithEvenBarsAndUniqueDistances) {
    std::set<std::vector<int>> seen;
    for (int v = 0; v < code128::kRows; ++v) {
        const uint8_t* w = code128::kWidths[v];
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3] + w[4] + w[5], 11) << v;
        EXPECT_EQ((w[0] + w[2] + w[4]) % 2, 0) << v;
        // The four sums of adjacent elements must differ for every value.
        EXPECT_TRUE(seen.insert({w[0] + w[1], w[1] + w[2], w[2] + w[3], w[3] + w[4]}).second) << v;
    }
    int rows = 0;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            if (code128::kSort.first[a][b] <= code128::kSort.last[a][b])
                rows += code128::kSort.last[a][b] - code128::kSort.first[a][b] + 1;
    // Counting the kSort ranges where first <= last must give exactly one place per table row.
    EXPECT_EQ(rows, code128::kRows);
}

} // namespace
