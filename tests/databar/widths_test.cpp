// DataBar decoders on the element widths of libzint symbols: whole symbols on one line, and the rows of
// stacked symbols voted into their records, in both reading directions.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "databar/databar_test_util.h"
#include "linear/databar/values.h"

namespace {

// 13 random digits of an item number.
std::string randomItem(std::mt19937& rng) {
    std::string s;
    for (int i = 0; i < 13; ++i)
        s += static_cast<char>('0' + rng() % 10);
    return s;
}

std::string withCheck(const std::string& digits13) {
    return "01" + digits13 + gtinCheckDigit(digits13.c_str(), 13);
}

TEST(DataBar14Widths, WholeSymbolsReadBothWays) {
    std::mt19937 rng(14);
    for (int n = 0; n < 40; ++n) {
        const std::string item = n == 0 ? "0000000000000" : n == 1 ? "9999999999999" : randomItem(rng);
        SCOPED_TRACE(item);
        const std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_OMN, item), 0);
        ASSERT_EQ(w.size(), 45u);
        for (bool reverse : {false, true}) {
            auto d = dbt::decoderWith(w, reverse);
            float decodability = 0;
            bool checkOk = false;
            EXPECT_EQ(d->decodeRSS(decodability, checkOk), LT_RSS14);
            EXPECT_EQ(dbt::text(*d), withCheck(item));
            EXPECT_TRUE(checkOk);
            EXPECT_EQ(d->Reversed, reverse);
            EXPECT_GT(decodability, 0.5f);
            EXPECT_EQ(d->SpanLast, 45);
        }
    }
}

// The finder widths of value v in reading order: pair sums (e0, e1) over 14 modules, last two 1.
std::vector<float> finderWidths(int v, float module) {
    const int c = 13 - pattern_RSS[v][0], b = pattern_RSS[v][1] - c, a = pattern_RSS[v][0] - b;
    return {a * module, b * module, c * module, module, module};
}

TEST(DataBar14Widths, CheckMissIsReportedWithTheText) {
    std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_OMN, "1234567890123"), 0, 3);
    auto d = dbt::decoderWith(w);
    const int right = d->findPatternRSS(0);
    // Another right finder, read right to left in elements 30 to 34.
    const std::vector<float> other = finderWidths((right + 1) % 9, 3);
    for (int k = 0; k < 5; ++k)
        w[34 - k] = other[static_cast<size_t>(k)];
    d = dbt::decoderWith(w);
    float decodability = 0;
    bool checkOk = true;
    EXPECT_EQ(d->decodeRSS(decodability, checkOk), LT_RSS14);
    EXPECT_FALSE(checkOk);
    EXPECT_EQ(dbt::text(*d), "0112345678901231");
}

TEST(DataBar14Widths, OnlyFortyFiveElementsAreASymbol) {
    std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_OMN, "1234567890123"), 0);
    w.push_back(w.back());
    auto d = dbt::decoderWith(w);
    float decodability;
    bool checkOk;
    EXPECT_EQ(d->decodeRSS(decodability, checkOk), -1);
    EXPECT_EQ(d->decodeRSS_(decodability), -1);
}

// The rows of a stacked symbol (top and bottom, whatever the reading direction) voted into one record.
TEST(DataBar14Widths, StackedRowsVoteIntoOneSymbol) {
    std::mt19937 rng(79);
    for (int symbology : {BARCODE_DBAR_STK, BARCODE_DBAR_OMNSTK}) {
        for (int n = 0; n < 12; ++n) {
            const std::string item = randomItem(rng);
            SCOPED_TRACE(item);
            const auto rows = dbt::distinctRows(dbt::symbol(symbology, item));
            std::unique_ptr<T_L_Decoder> d;
            int read = 0, repeats = 0;
            for (size_t r = 0; r < rows.size(); ++r) {
                for (int again = 0; again < 2; ++again) {
                    d = dbt::decoderWith(rows[r], (r + n + again) % 2 == 1, std::move(d));
                    float decodability = -1;
                    const int answer = d->decodeRSS_(decodability);
                    if (answer == LT_RSS14) ++read;
                    repeats += d->RSSRowRepeat;
                }
            }
            ASSERT_EQ(read, 4); // the separator rows are no DataBar rows
            EXPECT_EQ(repeats, 2);
            EXPECT_TRUE(d->CheckCSum_RSS_(d->RSSVotes[4].value, 4));
            EXPECT_EQ(d->decodation_RSS_(d->RSSVotes[4].value, 4), 0);
            EXPECT_EQ(dbt::text(*d), withCheck(item));
        }
    }
}

// A crossing line that starts on the paper beside a stacked row (the darker ground beyond the quiet zone
// cut off by the image border) gives a run whose first element is the quiet zone: the row is read from
// its first bar, whichever way the line crosses it.
TEST(DataBar14Widths, StackedRowStartingOnThePaperReads) {
    const auto rows = dbt::distinctRows(dbt::symbol(BARCODE_DBAR_STK, "0412345678901"));
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        std::vector<float> run{9};
        run.insert(run.end(), rows[0].begin(), rows[0].end());
        run.push_back(9);
        auto d = dbt::decoderWith(run, reverse);
        d->StackedMode = 1;
        d->EdgePolarity = 0;
        float decodability = -1;
        bool checkOk = true;
        EXPECT_EQ(d->dispatchDataBar(decodability, checkOk), LT_RSS14);
        EXPECT_EQ(d->SpanFirst, 1);
    }
}

TEST(DataBarLimitedWidths, EveryCheckValueReads) {
    std::mt19937 rng(89);
    std::set<int> checks;
    for (int n = 0; n < 5000 && checks.size() < 89; ++n) {
        std::string item = randomItem(rng);
        item[0] = static_cast<char>('0' + rng() % 2); // Limited holds item numbers below 2 x 10^12
        const std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_LTD, item), 0);
        ASSERT_EQ(w.size(), 45u);
        auto d = dbt::decoderWith(w);
        float decodability = 0;
        bool checkOk = false;
        ASSERT_EQ(d->decodeRSS_L(decodability, checkOk), LT_RSS_LIMITED) << item;
        EXPECT_TRUE(checkOk) << item;
        EXPECT_EQ(dbt::text(*d), withCheck(item));
        int values[3];
        T_Search_RSS_E_w row;
        ASSERT_TRUE(d->readLimitedParts(values, row));
        checks.insert(values[1]);
    }
    EXPECT_EQ(checks.size(), 89u);
}

TEST(DataBarLimitedWidths, StackedFormReadsReversedRowsOneLineFormDoesNot) {
    const std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_LTD, "1501234567890"), 0);
    auto d = dbt::decoderWith(w, true);
    float decodability = 0;
    bool checkOk;
    EXPECT_EQ(d->decodeRSS_L(decodability, checkOk), -1);
    d = dbt::decoderWith(w, true);
    EXPECT_EQ(d->decodeRSS_L_(decodability), LT_RSS_LIMITED);
    EXPECT_TRUE(d->Reversed);
    EXPECT_TRUE(d->CheckCSum_RSS_L_(d->RSSVotes[3].value, 3));
    EXPECT_EQ(d->decodation_RSS_L_(d->RSSVotes[3].value, 3), 0);
    EXPECT_EQ(dbt::text(*d), "0115012345678907");
}

// Rows of other symbols that the Limited reader once took: each part read as a character or the check
// pattern and the check matched, but the three parts did not share one module width (1.7, 3.5 and 3.3 px
// for the Interleaved 2 of 5 row; 1.9, 2.6 and 1.8 px, 1.6, 2.2 and 1.4 px for the Codabar rows). Widths
// as the DataBar driver measured them on photo-like drawings of those symbols (2 to 3 px modules, a
// printed page around them), turned as named.
struct ForeignRow {
    const char* name;
    std::vector<float> widths;
};

void PrintTo(const ForeignRow& r, std::ostream* os) {
    *os << r.name;
}

const ForeignRow kForeignRows[] = {
    {"CodabarModule25Turned75",
     {2.08, 2.32, 1.76, 5.75, 1.42, 6.53, 1.49, 5.73, 4.03, 1.88, 1.32, 4.68, 1.80, 4.41,  5.13,
      2.96, 4.75, 3.02, 2.94, 4.59, 2.72, 2.19, 2.79, 2.87, 2.11, 5.71, 4.81, 2.83, 2.72,  2.03,
      2.85, 2.91, 3.02, 4.70, 2.97, 4.70, 5.54, 2.11, 3.04, 5.87, 1.33, 2.70, 2.08, 13.00, 2.08}},
    {"CodabarModule20Turned195",
     {1.04, 2.25, 4.13, 4.34, 2.50, 4.15, 2.32, 2.25, 2.29, 2.07, 2.51, 2.13, 4.23, 4.27, 2.53,
      2.03, 2.29, 2.08, 2.57, 4.04, 2.17, 2.64, 4.02, 2.61, 4.30, 4.25, 2.20, 2.45, 2.03, 2.32,
      2.06, 2.23, 2.21, 2.56, 3.99, 2.24, 2.50, 4.15, 2.37, 2.24, 4.22, 2.28, 2.12, 2.38, 2.08}},
    {"InterleavedModule30Turned105",
     {2.08, 11.88, 1.88, 10.10, 4.02, 5.06, 2.94, 2.93, 8.35, 2.80, 8.35, 8.57, 8.37, 8.56, 2.91,
      2.83, 2.86,  2.71, 2.76,  2.91, 2.95, 2.49, 2.92, 8.56, 8.36, 8.54, 2.92, 2.85, 8.44, 8.19,
      2.92, 2.85,  2.87, 8.32,  2.99, 2.77, 3.15, 1.40, 1.60, 1.00, 1.84, 3.16, 2.00, 1.27, 1.73}},
};

class DataBarLimitedForeignRows : public ::testing::TestWithParam<ForeignRow> {};

TEST_P(DataBarLimitedForeignRows, AreNotRead) {
    const ForeignRow& r = GetParam();
    ASSERT_EQ(r.widths.size(), 45u);
    auto d = dbt::decoderWith(r.widths);
    float decodability = 0;
    bool checkOk = false;
    EXPECT_EQ(d->decodeRSS_L(decodability, checkOk), -1);
    d = dbt::decoderWith(r.widths);
    EXPECT_EQ(d->decodeRSS_L_(decodability), -1);
}

INSTANTIATE_TEST_SUITE_P(Rows, DataBarLimitedForeignRows, ::testing::ValuesIn(kForeignRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A Limited row seen in steep perspective: the module grows steadily along the row, to 1.4 times its
// first width at the last element, so the parts' module widths differ by a fifth. It still reads.
TEST(DataBarLimitedWidths, RowInPerspectiveReads) {
    constexpr float kGrowth = 1.4f;
    std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_LTD, "1501234567890"), 0);
    for (size_t k = 0; k < w.size(); ++k)
        w[k] *= 1 + (kGrowth - 1) * static_cast<float>(k) / static_cast<float>(w.size() - 1);
    for (bool reverse : {false, true}) {
        auto d = dbt::decoderWith(w, reverse);
        float decodability = 0;
        ASSERT_EQ(d->decodeRSS_L_(decodability), LT_RSS_LIMITED);
        EXPECT_TRUE(d->CheckCSum_RSS_L_(d->RSSVotes[3].value, 3));
        d->decodation_RSS_L_(d->RSSVotes[3].value, 3);
        EXPECT_EQ(dbt::text(*d), "0115012345678907");
    }
}

// GS1 data through every Expanded encodation method, and general-purpose data of each kind.
const std::vector<std::string> kExpandedData = {
    "[01]98898765432106",
    "[01]90012345678908[3103]001750",
    "[01]90012345678908[3202]001750",
    "[01]90012345678908[3203]010750",
    "[01]90012345678908[3922]795",
    "[01]90012345678908[3922]1234",
    "[01]90012345678908[3932]0401234",
    "[01]90012345678908[3932]97812345[10]AB12",
    "[01]90012345678908[3102]001750[11]100312",
    "[01]90012345678908[3202]001750[11]100312",
    "[01]90012345678908[3102]001750[13]100312",
    "[01]90012345678908[3202]001750[13]100312",
    "[01]90012345678908[3102]001750[15]100312",
    "[01]90012345678908[3202]001750[15]100312",
    "[01]90012345678908[3102]001750[17]100312",
    "[01]90012345678908[3202]001750[17]100312",
    "[01]98898765432106[10]ABC123",
    "[10]123",
    "[10]1234",
    "[10]A",
    "[21]abc!def%&'()*+,[10]-./:;<=>?_xyz",
    "[10]ABC[21]XYZ789",
    "[90]*,-./ABCZ0129",
    "[01]98898765432106[15]991231[3103]001750[10]12A[422]123[21]123456[423]012345678901",
    "[15]991231[3103]001750[10]12A[422]123[21]123456[423]0123456789012",
};

class ExpandedWidths : public ::testing::TestWithParam<std::string> {};

TEST_P(ExpandedWidths, WholeSymbolReadsBothWays) {
    const std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_EXP, GetParam()), 0);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "right to left" : "left to right");
        auto d = dbt::decoderWith(w, reverse);
        float decodability = 0;
        bool checkOk = false;
        EXPECT_EQ(d->decodeRSS_E(decodability, checkOk), LT_RSS_EXPANDED);
        EXPECT_TRUE(checkOk);
        EXPECT_EQ(dbt::text(*d), dbt::plain(GetParam()));
        EXPECT_EQ(d->Reversed, reverse);
    }
}

TEST_P(ExpandedWidths, StackedRowsVoteIntoTheirLength) {
    for (int columns : {1, 2, 3, 4}) {
        SCOPED_TRACE(columns);
        const auto rows = dbt::distinctRows(dbt::symbol(BARCODE_DBAR_EXPSTK, GetParam(), columns));
        std::unique_ptr<T_L_Decoder> d;
        for (size_t r = 0; r < rows.size(); ++r) {
            d = dbt::decoderWith(rows[r], r % 2 == 1, std::move(d));
            float decodability = -1;
            d->decodeRSS_E_(decodability);
        }
        const int L = d->CalcRSS_cntWord();
        ASSERT_GE(L, 4);
        EXPECT_TRUE(d->CheckCSum_RSS_E_(d->RSSVotes[L].value, L));
        d->decodation_RSS_E_(d->RSSVotes[L].value, L);
        EXPECT_EQ(dbt::text(*d), dbt::plain(GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Data, ExpandedWidths, ::testing::ValuesIn(kExpandedData),
                         [](const auto& info) { return "d" + std::to_string(info.index); });

// A line that starts in the separator above the second row of a two-row symbol and enters the row
// inside its first character: before the character, the dark ground and one space (the quiet zone and
// the separator's blank start) in place of the row's one-module guard bar and space; then the
// separator's bar over modules 4 to 6 and the row's own space from module 7. Those widths make a valid
// character of another value, measured over 15 modules as 17. The rest of the row votes; that
// character does not.
TEST(ExpandedWidths, FirstCharacterEnteredFromTheSeparatorDoesNotVote) {
    const float module = 3;
    const auto rows = dbt::distinctRows(
        dbt::symbol(BARCODE_DBAR_EXPSTK, "[01]90012345678908[3922]1234[10]ABC-123", 3), module);
    const std::vector<float>& row = rows.back();
    ASSERT_GT(row.size(), 5u);
    ASSERT_EQ(std::vector<float>(row.begin(), row.begin() + 5),
              (std::vector<float>{module, module, module, 6 * module, 3 * module}));
    constexpr int kLength = 11, kFirstPlace = 6; // the symbol's characters; the row's first place
    float decodability = -1;
    auto whole = dbt::decoderWith(row);
    EXPECT_EQ(whole->decodeRSS_E_(decodability), LT_RSS_EXPANDED);
    EXPECT_EQ(whole->RSSVotes[kLength].votes[kFirstPlace], 1);

    std::vector<float> entered = {2 * module, 5.5f * module, 3 * module, 2 * module};
    entered.insert(entered.end(), row.begin() + 4, row.end());
    auto d = dbt::decoderWith(entered);
    EXPECT_EQ(d->decodeRSS_E_(decodability), LT_RSS_EXPANDED);
    EXPECT_EQ(d->RSSVotes[kLength].votes[kFirstPlace], 0);
    for (int p = kFirstPlace + 1; p < kLength; ++p) {
        EXPECT_EQ(d->RSSVotes[kLength].votes[p], 1) << p;
        EXPECT_EQ(d->RSSVotes[kLength].value[p], whole->RSSVotes[kLength].value[p]) << p;
    }
}

TEST(ExpandedWidths, NoVotesNoLength) {
    auto d = dbt::decoderWith({1, 1, 1});
    EXPECT_EQ(d->CalcRSS_cntWord(), 0);
}

TEST(ExpandedWidths, RowWithMoreFindersThanAnySymbolIsRefused) {
    // The first two pairs of a symbol repeated: thirteen readable finders, more than the finder list
    // of a row holds.
    const std::vector<float> w = dbt::rowWidths(dbt::symbol(BARCODE_DBAR_EXP, kExpandedData[0]), 0);
    std::vector<float> repeated = {w[0]};
    while (repeated.size() < 280)
        repeated.push_back(w[1 + (repeated.size() - 1) % 42]);
    repeated.push_back(w[0]);
    auto d = dbt::decoderWith(repeated);
    int finders[kRssKeys];
    EXPECT_EQ(d->readExpandedFinders(9, true, finders), -1);
    float decodability;
    bool checkOk;
    EXPECT_EQ(d->decodeRSS_E(decodability, checkOk), -1);
    EXPECT_EQ(d->decodeRSS_E_(decodability), -1);
    // Eleven of them are a row the list holds.
    repeated.resize(9 + 10 * 21 + 5);
    d = dbt::decoderWith(repeated);
    EXPECT_EQ(d->readExpandedFinders(9, true, finders), 11);
}

} // namespace
