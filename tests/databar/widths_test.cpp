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
