// ISO/IEC 15415 grades on renders whose contrast and geometry are known, with the expected values
// worked out from the formulas.
#include <cstring>

#include "qr_image_read.h"

namespace {

constexpr float moduleSize = 4;

zt::SymbolSpec version2() {
    zt::SymbolSpec spec;
    spec.data = "GRADE ME 0123456789";
    spec.option1 = 2;
    spec.option2 = 2;
    return spec;
}

zt::Placement upright() {
    zt::Placement p;
    p.moduleSize = moduleSize;
    p.quietZone = 4;
    return p;
}

const TQR_OptMode graded = qrt::options(1, 1, 3, 1);

struct ContrastCase {
    const char* name;
    int ink, paper;
    float contrast; // 100 (paper - ink) / 255
    float grade;
};

void PrintTo(const ContrastCase& c, std::ostream* os) {
    *os << c.name;
}

class SymbolContrast : public testing::TestWithParam<ContrastCase> {};

// An upright print with exact module centres: every grade but symbol contrast is A, and the overall
// grade is the symbol contrast grade.
TEST_P(SymbolContrast, GradesFromInkAndPaper) {
    const ContrastCase& c = GetParam();
    zt::Finish finish;
    finish.ink = c.ink;
    finish.paper = c.paper;
    const qrt::Read r = qrt::renderAndRead(version2(), upright(), finish, graded);
    ASSERT_EQ(r.run.image.Status, 0);
    const TQR_Quality& q = r.run.records[0].info.Quality;
    EXPECT_NEAR(q.SymbolContrast, c.contrast, 0.01f);
    EXPECT_EQ(q.SymbolContrastGrade, c.grade);
    EXPECT_EQ(q.AxialNonUniformity, 0.0f);
    EXPECT_EQ(q.AxialNonUniformityGrade, 4);
    EXPECT_EQ(q.UnusedErrorCorrection, 1.0f);
    EXPECT_EQ(q.UnusedErrorCorrectionGrade, 4);
    EXPECT_LE(q.GridNonUniformity, 0.38f);
    EXPECT_EQ(q.GridNonUniformityGrade, 4);
    EXPECT_EQ(q.ModulationGrade, 4);
    EXPECT_EQ(q.FixedPatternDamageGrade, 4);
    EXPECT_EQ(q.FormatInfoGrade, 4);
    EXPECT_EQ(q.VersionInfoGrade, 4);
    EXPECT_EQ(q.DecodeGrade, 4);
    EXPECT_EQ(q.OverallGrade, c.grade);
}

INSTANTIATE_TEST_SUITE_P(Prints, SymbolContrast,
                         testing::Values(ContrastCase{"Crisp", 20, 235, 84.3137f, 4},
                                         ContrastCase{"JustAboveGradeB", 50, 191, 55.2941f, 3},
                                         ContrastCase{"ExactlyGradeC", 60, 162, 40.0f, 2},
                                         ContrastCase{"Faint", 100, 160, 23.5294f, 1}),
                         [](const testing::TestParamInfo<ContrastCase>& info) { return info.param.name; });

// A grid stretched to 100 x 112 pixels: the outline's sides differ by 12 pixels, 12 / 106 = 0.11,
// grade 1 (over 0.10, at most 0.12).
TEST(Grades, AxialNonUniformityOfAStretchedGrid) {
    const zt::ModuleMatrix m = zt::encodeOrFail(version2());
    zt::Canvas canvas(180, 190, 235);
    zt::Placement p;
    p.quietZone = 4;
    p.quad = zt::Corners{zt::Point{40, 40}, zt::Point{140, 40}, zt::Point{140, 152}, zt::Point{40, 152}};
    canvas.place(m, p);
    const zt::QrRun run = zt::runQr(canvas.finish(), graded);
    ASSERT_EQ(run.image.Status, 0);
    const TQR_Quality& q = run.records[0].info.Quality;
    EXPECT_NEAR(q.AxialNonUniformity, 0.11f, 0.011f);
    EXPECT_EQ(q.AxialNonUniformityGrade, 1);
    EXPECT_EQ(q.OverallGrade, 1);
}

// Two quiet-zone modules above the top-left finder printed dark: that finder's template has two damaged
// cells, grade 4 - 2.
TEST(Grades, FixedPatternDamageInTheQuietZone) {
    const qrt::Read clean = qrt::renderAndRead(version2(), upright(), zt::Finish(), graded);
    zembra_tools::GrayImage image = clean.rendered.image;
    const int x0 = static_cast<int>(clean.rendered.corners[0].x);
    const int y0 = static_cast<int>(clean.rendered.corners[0].y);
    const int size = static_cast<int>(moduleSize);
    for (int y = y0 - 2 * size; y < y0 - size; ++y)
        for (int x = x0 + 3 * size; x < x0 + 5 * size; ++x)
            image.row(y)[x] = 20;
    const zt::QrRun run = zt::runQr(image, graded);
    ASSERT_EQ(run.image.Status, 0);
    const TQR_Quality& q = run.records[0].info.Quality;
    EXPECT_EQ(q.FixedPatternDamageGrade, 2);
    EXPECT_EQ(q.OverallGrade, 2);
}

// Two wrong modules among five consecutive timing modules fail the fixed patterns outright.
TEST(Grades, DamagedTimingPattern) {
    zt::ModuleMatrix m = zt::encodeOrFail(version2());
    for (int col : {10, 12})
        m.dark[static_cast<size_t>(6) * m.cols + col] ^= 1;
    const zt::QrRun run = zt::runQr(zt::renderAlone(m, upright(), zt::Finish(), 8).image, graded);
    ASSERT_EQ(run.image.Status, 0);
    EXPECT_EQ(run.records[0].info.Quality.FixedPatternDamageGrade, 0);
    EXPECT_EQ(run.records[0].info.Quality.OverallGrade, 0);
}

TEST(Grades, NotMeasuredWithoutQualityMask) {
    const qrt::Read r = qrt::renderAndRead(version2(), upright(), zt::Finish(), qrt::options());
    ASSERT_EQ(r.run.image.Status, 0);
    const TQR_Quality zero{};
    EXPECT_EQ(std::memcmp(&r.run.records[0].info.Quality, &zero, sizeof zero), 0);
}

} // namespace
