// Print-quality grades of rendered symbols whose contrast and unused error correction are known.
#include <gtest/gtest.h>

#include <ostream>

#include "support/pdf417_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// One contrast case: ink and paper grey levels of the rendered symbol (0 to 255) and the contrast
// grade they should earn.
struct ContrastCase {
    int ink, paper;
    float scGrade; // from SC = (paper - ink) / 2.55 against 20, 40, 55, 70 %
};
// Names each instance in test output by its levels, for example ink20_paper235.
void PrintTo(const ContrastCase& c, std::ostream* os) {
    *os << "ink" << c.ink << "_paper" << c.paper;
}

class Pdf417Grades : public ::testing::TestWithParam<ContrastCase> {};

TEST_P(Pdf417Grades, ContrastAndUnusedCorrectionFollowTheFormulas) {
    const ContrastCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "GRADING 0123456789";
    spec.option1 = 2;
    spec.option2 = 3;
    zt::Placement p;
    p.moduleSize = 4;
    p.quietZone = 4;
    zt::Finish f;
    f.ink = c.ink;
    f.paper = c.paper;
    // Setting PDF417_Property_CalcGrade to 1 asks for the grades; without it,
    // NoGradesWithoutCalcGrade expects SC and SCGrade of -1.
    const zt::Pdf417Run run = zt::runPdf417(zt::renderAlone(zt::encodeOrFail(spec), p, f, 8).image,
                                            {{PDF417_Property_CalcGrade, 1}});
    ASSERT_EQ(run.returned, 1);
    const TPDF417_Quality& q = run.records[0].info.Quality;
    // Dividing by 2.55 turns a 0..255 level into a percentage; the 2-point tolerance absorbs
    // rendering and sampling error.
    const float sc = (c.paper - c.ink) / 2.55f;
    EXPECT_NEAR(q.SC, sc, 2.0f);
    EXPECT_NEAR(q.Rmin, c.ink / 2.55f, 2.0f);
    EXPECT_NEAR(q.Rmax, c.paper / 2.55f, 2.0f);
    // The threshold lies midway between Rmin and Rmax: (ink + paper) / 2 / 2.55. For ink 60 and
    // paper 220 that is 280 / 5.1, about 54.9.
    EXPECT_NEAR(q.GlobalThreshold, (c.ink + c.paper) / 5.1f, 2.0f);
    EXPECT_EQ(q.SCGrade, c.scGrade);
    EXPECT_EQ(q.DecodeGrade, 4);
    // A clean symbol spends no error correction: all of it is unused.
    EXPECT_FLOAT_EQ(q.UEC, 1.0f);
    EXPECT_EQ(q.UECGrade, 4);
    EXPECT_GE(q.Decodability, 0.5f);
    EXPECT_LE(q.Decodability, 1.0f);
    EXPECT_GE(q.MOD, 0.0f);
    EXPECT_GT(q.ModuleRowRatio, 0.0f);
    // Starts above the top grade of 4. Negative grades mark values left uncomputed and are
    // skipped, so the overall grade is the lowest computed one.
    float lowest = 5;
    for (float g : {q.DecodeGrade, q.SCGrade, q.RminGrade, q.ECminGrade, q.MODGrade, q.DefectsGrade,
                    q.DecodabilityGrade, q.UECGrade})
        if (g >= 0 && g < lowest) lowest = g;
    EXPECT_EQ(q.OverallGrade, lowest);
}

// For ink 20 and paper 235, SC = 215 / 2.55, about 84 %, which is above 70 and gives grade 4. For
// ink 100 and paper 185, 85 / 2.55 is about 33 %, which lies between 20 and 40 and gives grade 1.
INSTANTIATE_TEST_SUITE_P(Contrasts, Pdf417Grades,
                         ::testing::Values(ContrastCase{20, 235, 4}, ContrastCase{60, 220, 3},
                                           ContrastCase{80, 200, 2}, ContrastCase{100, 185, 1}));

TEST(Pdf417Grades, NoGradesWithoutCalcGrade) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "NO GRADES";
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    const zt::Pdf417Run run =
        zt::runPdf417(zt::renderAlone(zt::encodeOrFail(spec), p, zt::Finish(), 8).image);
    ASSERT_EQ(run.returned, 1);
    const TPDF417_Quality& q = run.records[0].info.Quality;
    EXPECT_EQ(q.SC, -1);
    EXPECT_EQ(q.SCGrade, -1);
    EXPECT_EQ(q.DecodeGrade, 4);
    EXPECT_EQ(q.OverallGrade, 4);
}

} // namespace
