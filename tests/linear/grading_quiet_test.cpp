// The grading profile of a read keeps the quiet zones of the read symbology itself, whatever quiet zone
// the caller asks for: a mark printed beyond them is no element of the profile, one printed inside them
// is a defect of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "linear_reads.h"

namespace {

// The symbol with a dark mark `markWidth` modules wide printed `left` modules before its first bar and
// `right` modules after its last (0: no mark on that side). The grading profile runs along the line and
// does not examine the quiet zone the line meets first: a failing mark is printed on both sides.
zt::ModuleMatrix withMarks(const zt::ModuleMatrix& m, int left, int right, int markWidth = 2) {
    const int before = left > 0 ? left + markWidth : 0, after = right > 0 ? right + markWidth : 0;
    zt::ModuleMatrix out;
    out.rows = m.rows;
    out.cols = m.cols + before + after;
    out.dark.assign(static_cast<size_t>(out.rows) * out.cols, 0);
    for (int r = 0; r < m.rows; ++r) {
        uint8_t* line = out.dark.data() + static_cast<size_t>(r) * out.cols;
        for (int c = 0; c < m.cols; ++c)
            line[before + c] = m.at(r, c);
        for (int k = 0; k < markWidth; ++k) {
            if (left > 0) line[k] = 1;
            if (right > 0) line[before + m.cols + right + k] = 1;
        }
    }
    return out;
}

struct MarkCase {
    const char* name;
    int symbology;
    const char* data;
    std::string text;
    int left, right;  // modules from the symbol to the mark on each side, 0 for none
    int markWidth;    // modules
    bool defectsPass; // the grading profile keeps the mark out
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

class OwnQuietZone : public ::testing::TestWithParam<MarkCase> {};

TEST_P(OwnQuietZone, GradesTheMarkOnlyInsideIt) {
    const MarkCase& c = GetParam();
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 6;
    zt::Rendered r =
        zt::renderAlone(withMarks(lt::symbol(c.symbology, c.data), c.left, c.right, c.markWidth), p);
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn ? "180 degrees" : "0 degrees");
        if (turn == 1) std::reverse(r.image.pixels.begin(), r.image.pixels.end());
        // A mark closer than ten narrow widths joins the symbol's run of elements: the decoders look for
        // the symbol anywhere in it.
        TL_OptMode options = zt::linearDefaults();
        options.SmartMode = -1;
        const zt::LinearRun run = zt::runLinear(r.image, options);
        ASSERT_EQ(run.count, 1);
        const zt::LinearSymbol& s = run.symbols[0];
        EXPECT_EQ(s.text, c.text);
        printf("%s defects %.2f grade %.0f avg %.2f overall %.0f avg %.2f\n", c.name, s.quality.Defects,
               s.quality.DefectsGrade, s.quality.AvgDefectsGrade, s.quality.OverallGrade,
               s.quality.AvgOverallGrade);
        if (c.defectsPass) {
            EXPECT_LE(s.quality.Defects, 0.05f);
            EXPECT_EQ(s.quality.DefectsGrade, 4);
            EXPECT_EQ(s.quality.AvgDefectsGrade, 4);
        } else {
            EXPECT_LT(s.quality.DefectsGrade, 4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Marks, OwnQuietZone,
    ::testing::Values(MarkCase{"Code128MarkAt12", BARCODE_CODE128, "Quiet 128", "Quiet 128", 0, 12, 2, true},
                      MarkCase{"Code128MarksAt8", BARCODE_CODE128, "Quiet 128", "Quiet 128", 8, 8, 2, false},
                      MarkCase{"ItfMarkAt12", BARCODE_C25INTER, "0123456789", "0123456789", 0, 12, 2, true},
                      MarkCase{"ItfMarksAt8", BARCODE_C25INTER, "0123456789", "0123456789", 8, 8, 2, false},
                      MarkCase{"UpcAMarksAt9", BARCODE_UPCA, "72527270270", "0725272702703", 9, 9, 1, true},
                      MarkCase{"UpcAMarksAt8", BARCODE_UPCA, "72527270270", "0725272702703", 8, 8, 1, false},
                      MarkCase{"Ean13MarksAt11And7", BARCODE_EANX, "501234567890", "5012345678900", 11, 7, 1,
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
