// 2D composite components: row address patterns, row layouts and codeword votes, and whole composite
// symbols drawn by libzint read through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "databar/databar_test_util.h"
#include "linear/databar/composite_rows.h"
#include "linear/linear_types.h"
#include "support/linear_run.h"
#include "support/render.h"

namespace {

TEST(CompositeRows, RowAddressPatterns) {
    bool centre = true;
    int number = 0;
    EXPECT_EQ(PDF417_RAP(4, 3, 4, 4, 2, centre, number), 1);
    EXPECT_EQ(number, 1);
    EXPECT_FALSE(centre);
    EXPECT_EQ(PDF417_RAP(2, 3, 4, 5, 4, centre, number), 1);
    EXPECT_EQ(number, 1);
    EXPECT_TRUE(centre);
    EXPECT_EQ(PDF417_RAP(2, 2, 2, 2, 2, centre, number), 0);
    EXPECT_EQ(number, -1);
}

TEST(CompositeRows, Rotations) {
    int rotation = 0, delta = 5;
    EXPECT_EQ(ValidRotLR(50, 6, rotation, delta), 1);
    EXPECT_EQ(rotation, 8);
    EXPECT_EQ(delta, 0);
    EXPECT_EQ(ValidRotLR(50, 7, rotation, delta), 1);
    EXPECT_EQ(delta, -1);
    EXPECT_EQ(DClust(0, 1), 1);
    EXPECT_EQ(DClust(0, 2), -1);
    EXPECT_EQ(DClust(2, 0), 1);
}

TEST(CompositeRows, OneColumnRowVotesForTheSizesItFits) {
    TRowType rowTypes[rtCount];
    int lineMatrixType[M_Count];
    auto voteFor = [&](int L, int R) {
        RowTypeClear(rowTypes, lineMatrixType);
        TRowType& row = rowTypes[rtLWR];
        row.first = 0;
        row.L = L;
        row.R = R;
        row.slot[0][0] = 100;
        row.slot[0][1] = (L - 1) % 3 * 3;
        std::vector<int> voted;
        if (row.Test(1, lineMatrixType))
            for (int m = 0; m < M_Count; ++m)
                if (lineMatrixType[m]) voted.push_back(m);
        return voted;
    };
    EXPECT_EQ(voteFor(10, 18), (std::vector<int>{0, 4})); // M_1_11 and M_1_24
    EXPECT_EQ(voteFor(1, 9), (std::vector<int>{0}));
}

TEST(CompositeRows, TwoColumnRowWithoutLeftRapGivesNoCodewords) {
    TRowType rowTypes[rtCount];
    int lineMatrixType[M_Count];
    RowTypeClear(rowTypes, lineMatrixType);
    TRowType& row = rowTypes[rtLWWR];
    row.first = 0;
    row.R = 19;
    row.slot[0][0] = 5, row.slot[0][1] = 0;
    row.slot[1][0] = 6, row.slot[1][1] = 0;
    EXPECT_EQ(row.TestMT_and_(34), 1); // M_2_05v: right RAPs 19..23
    EXPECT_EQ(row.slot[0][0], -1);
    EXPECT_EQ(row.slot[1][0], -1);
}

TEST(CompositeRows, CellsKeepTheMajorityCode) {
    T_ViM votes;
    votes.Clear();
    for (int code : {5, 5, 7, 7, 7})
        votes.SetCode(3, 2, code);
    EXPECT_EQ(votes.GetCode(3, 2), 7);
    EXPECT_EQ(votes.count[3][2], 2);
    for (int code : {5, 5, 7})
        votes.SetCode(4, 1, code);
    EXPECT_EQ(votes.GetCode(4, 1), 5);
    EXPECT_EQ(votes.count[4][1], 1);
    votes.SetCode(60, 1, 3); // outside the matrix: no vote
    votes.SetCode(4, 9, 3);
    EXPECT_EQ(votes.GetCode(60, 1), -1);
}

struct CompositeCase {
    const char* name;
    int symbology;
    std::string primary;
    int cc; // 1 CC-A, 2 CC-B
    int columns;
    int type;
    std::string text;
};

void PrintTo(const CompositeCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kComponent = "[10]ABC123[21]XYZ";
// FNC1 between the component's variable-length fields is written as byte 0x0F.
const std::string kComponentText = std::string("10ABC123") + '\x0F' + "21XYZ";

zt::ModuleMatrix composite(const CompositeCase& c) {
    zt::SymbolSpec spec;
    spec.symbology = c.symbology;
    spec.primary = c.primary;
    spec.data = kComponent;
    spec.inputMode = GS1_MODE;
    spec.option1 = c.cc;
    spec.option2 = c.columns;
    return zt::encodeOrFail(spec);
}

TL_OptMode dataBarOptions() {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = kDataBarMask;
    return o;
}

// A line that starts on the paper beside a component (its darker ground cut off by the image border)
// gives a run whose first element is the quiet zone: the row is read from its first bar, whichever way
// the line crosses it.
TEST(CompositeRowReader, RunStartingOnThePaperIsReadFromItsFirstBar) {
    const CompositeCase omniCCA{"OmniCCA", BARCODE_DBAR_OMN_CC, "1234567890123", 1, 0, LT_RSS14, ""};
    const std::vector<float> row = dbt::rowWidths(composite(omniCCA), 0);
    std::vector<float> run{18};
    run.insert(run.end(), row.begin(), row.end());
    run.push_back(18);
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        auto d = dbt::decoderWith(run, reverse);
        d->ClearPDFStructure();
        d->EdgePolarity = 0;
        float decodability = -1;
        bool checkOk = true;
        EXPECT_EQ(d->dispatchDataBar(decodability, checkOk), 32);
        EXPECT_EQ(d->SpanFirst, 1);
    }
}

// A two-column row read from its right end alone gives no codeword. A line that starts on the dark
// ground beside the component holds the ground and the quiet zone before the row: the forward search
// stops there, and the row is read again without them so that its codewords vote.
TEST(CompositeRowReader, RowBehindADarkFlankVotesItsCodewords) {
    const CompositeCase stackedCCB{"StackedCCB", BARCODE_DBAR_STK_CC, "1234567890123", 2, 0, LT_RSS14, ""};
    const std::vector<float> row = dbt::rowWidths(composite(stackedCCB), 0);
    std::vector<float> run{30, 9};
    run.insert(run.end(), row.begin(), row.end());
    auto d = dbt::decoderWith(run);
    d->ClearPDFStructure();
    d->CompositeState = 2;
    d->CompositeVariant = 7; // M_2_11
    d->CompositeColumns = 2;
    d->CompositeRows = 11;
    d->DirectionCounter = -1;
    float decodability = -1;
    bool checkOk = true;
    EXPECT_EQ(d->dispatchDataBar(decodability, checkOk), 32);
    for (int c = 1; c <= 2; ++c) {
        int votes = 0;
        for (int r = 0; r < kViMRows; ++r)
            votes += d->CompositeVotes.count[r][c];
        EXPECT_GT(votes, 0) << "column " << c;
    }
}

// A right RAP must not be followed by a two-module element, and a component drawn with a quiet zone of
// two modules before a darker ground has just that: the forward search reads the row's left RAP and
// codewords but not its end, which voted for no size, so the component was never read. The row read
// again without the flank votes, whichever way the line crosses it.
TEST(CompositeRowReader, RowBeforeATwoModuleQuietZoneVotesForItsSize) {
    const CompositeCase stackedOmniCCA{
        "StackedOmniCCA", BARCODE_DBAR_OMNSTK_CC, "1234567890123", 1, 0, LT_RSS14, ""};
    const float module = 3;
    std::vector<float> run = dbt::rowWidths(composite(stackedOmniCCA), 0, module);
    run.push_back(2 * module);
    run.push_back(4 * module);
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        auto d = dbt::decoderWith(run, reverse);
        d->ClearPDFStructure();
        float decodability = -1;
        bool checkOk = true;
        EXPECT_EQ(d->dispatchDataBar(decodability, checkOk), 32);
        EXPECT_GE(d->PDF417_CheckMatrixType(), 0);
    }
}

class DataBarComposites : public ::testing::TestWithParam<CompositeCase> {};

TEST_P(DataBarComposites, DataBarDataBarAndComponent) {
    const CompositeCase& c = GetParam();
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 12;
    zt::Rendered r = zt::renderAlone(composite(c), p, zt::Finish(), 6);
    const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
    ASSERT_EQ(run.count, 1);
    EXPECT_EQ(run.symbols[0].type, c.type);
    EXPECT_EQ(run.symbols[0].text, c.text + "|" + kComponentText);
    EXPECT_EQ(run.symbols[0].rreason, RR_OK);
}

TEST_P(DataBarComposites, ComponentPaintedOverLeavesTheDataBarWithItsReason) {
    const CompositeCase& c = GetParam();
    zt::ModuleMatrix m = composite(c);
    // The component stands above the linear part, each of its rows two modules high; the first row of a
    // single module is the separator. Paint over all of the component but its last row, more than its
    // error correction restores.
    auto sameRows = [&m](int a, int b) {
        return std::equal(m.dark.begin() + static_cast<long>(a) * m.cols,
                          m.dark.begin() + static_cast<long>(a + 1) * m.cols,
                          m.dark.begin() + static_cast<long>(b) * m.cols);
    };
    int separator = 0;
    while (separator + 1 < m.rows &&
           ((separator > 0 && sameRows(separator, separator - 1)) || sameRows(separator, separator + 1)))
        ++separator;
    ASSERT_GT(separator, 2);
    for (int row = 0; row < separator - 2; ++row)
        for (int col = 0; col < m.cols; ++col)
            m.dark[static_cast<size_t>(row) * m.cols + col] = 0;
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 12;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
    const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
    ASSERT_EQ(run.count, 1);
    EXPECT_EQ(run.symbols[0].text, c.text);
    EXPECT_EQ(run.symbols[0].rreason, RR_NO_COMPOSITE);
}

// Every turn the component's crossing direction can take: the quarter turns and small tilts off them.
TEST_P(DataBarComposites, ReadsAtQuarterTurnsAndTilts) {
    const CompositeCase& c = GetParam();
    const zt::ModuleMatrix m = composite(c);
    for (float angle : {0.0f, 90.0f, 180.0f, 270.0f, 4.0f, 93.0f, 176.0f, 266.0f}) {
        SCOPED_TRACE(angle);
        zt::Placement p;
        p.moduleSize = 3;
        p.quietZone = 12;
        p.angle = angle;
        zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
        const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].type, c.type);
        EXPECT_EQ(run.symbols[0].text, c.text + "|" + kComponentText);
        EXPECT_EQ(run.symbols[0].rreason, RR_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DataBarComposites,
    ::testing::Values(
        CompositeCase{"OmniCCA", BARCODE_DBAR_OMN_CC, "1234567890123", 1, 0, LT_RSS14, "0112345678901231"},
        CompositeCase{"OmniCCB", BARCODE_DBAR_OMN_CC, "1234567890123", 2, 0, LT_RSS14, "0112345678901231"},
        CompositeCase{"LimitedCCA", BARCODE_DBAR_LTD_CC, "1234567890123", 1, 0, LT_RSS_LIMITED,
                      "0112345678901231"},
        CompositeCase{"LimitedCCB", BARCODE_DBAR_LTD_CC, "1234567890123", 2, 0, LT_RSS_LIMITED,
                      "0112345678901231"},
        CompositeCase{"ExpandedCCA", BARCODE_DBAR_EXP_CC, "[01]12345678901231", 1, 0, LT_RSS_EXPANDED,
                      "0112345678901231"},
        CompositeCase{"ExpandedCCB", BARCODE_DBAR_EXP_CC, "[01]12345678901231", 2, 0, LT_RSS_EXPANDED,
                      "0112345678901231"},
        CompositeCase{"StackedCCA", BARCODE_DBAR_STK_CC, "1234567890123", 1, 0, LT_RSS14, "0112345678901231"},
        CompositeCase{"StackedCCB", BARCODE_DBAR_STK_CC, "1234567890123", 2, 0, LT_RSS14, "0112345678901231"},
        CompositeCase{"StackedOmniCCA", BARCODE_DBAR_OMNSTK_CC, "1234567890123", 1, 0, LT_RSS14,
                      "0112345678901231"},
        CompositeCase{"StackedOmniCCB", BARCODE_DBAR_OMNSTK_CC, "1234567890123", 2, 0, LT_RSS14,
                      "0112345678901231"},
        CompositeCase{"ExpandedStackedCCA", BARCODE_DBAR_EXPSTK_CC, "[01]12345678901231", 1, 2,
                      LT_RSS_EXPANDED, "0112345678901231"},
        CompositeCase{"ExpandedStackedCCB", BARCODE_DBAR_EXPSTK_CC, "[01]12345678901231", 2, 2,
                      LT_RSS_EXPANDED, "0112345678901231"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
