// ISO/IEC 15415 grades of decoded symbols on renders whose contrast, shape and damage are known,
// with the expected values worked out from the grading formulas.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"
#include "dm_matrix.h"
#include "handle_registry.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

constexpr int kAllMeasurements = 15;

zt::DmSymbol gradeOne(const zt::ModuleMatrix& m, const zt::Finish& finish, int qualityMask = kAllMeasurements,
                      float moduleSize = 6) {
    zt::Placement p;
    p.moduleSize = moduleSize;
    p.quietZone = 2;
    zt::Rendered r = zt::renderAlone(m, p, finish, 6);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, 0, 1, qualityMask));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.image.Status, 0);
    return run.symbols.empty() ? zt::DmSymbol{} : run.symbols[0];
}

zt::Finish inkOn(int ink, int paper) {
    zt::Finish f;
    f.ink = ink;
    f.paper = paper;
    return f;
}

TEST(DmGrades, CleanPrintGradesAEverywhere) {
    const zt::DmSymbol s = gradeOne(encodeDm("Clean print", 4), inkOn(20, 235));
    const TDM_Quality& q = s.info.Quality;
    // Block levels come in steps of four grey levels: 232 - 20 = 212, (212 + 4) x 100 / 256.
    EXPECT_EQ(q.SC, 84.0f);
    EXPECT_EQ(q.SC_Grade, 4.0f);
    EXPECT_LT(q.AN, 0.02f);
    EXPECT_EQ(q.AN_Grade, 4.0f);
    EXPECT_LT(q.GN, 0.2f);
    EXPECT_EQ(q.GN_Grade, 4.0f);
    EXPECT_EQ(q.UEC, 1.0f);
    EXPECT_EQ(q.UEC_Grade, 4.0f);
    EXPECT_EQ(q.FPD, 4.0f);
    EXPECT_EQ(q.FPD_Grade, 4.0f);
    EXPECT_EQ(q.MOD_Grade, 4.0f);
    EXPECT_NEAR(q.PrintGrowth0, 0.0f, 0.5f);
    EXPECT_NEAR(q.PrintGrowth1, 0.0f, 0.5f);
    EXPECT_EQ(q.Decode_Grade, 4.0f);
    EXPECT_EQ(q.Overall_Grade, 4.0f);
}

TEST(DmGrades, MaskSelectsTheMeasurements) {
    const zt::ModuleMatrix m = encodeDm("Mask", 3);
    {
        const TDM_Quality q = gradeOne(m, inkOn(20, 235), 0).info.Quality;
        EXPECT_EQ(q.SC, 0.0f);
        EXPECT_EQ(q.AN, -1.0f);
        EXPECT_EQ(q.SC_Grade, 0.0f);
        EXPECT_EQ(q.AN_Grade, 0.0f);
        EXPECT_EQ(q.Decode_Grade, 0.0f);
        EXPECT_EQ(q.Overall_Grade, 0.0f);
    }
    {
        const TDM_Quality q = gradeOne(m, inkOn(20, 235), 1 + 4 + 8).info.Quality;
        EXPECT_EQ(q.PrintGrowth0, -1.0f);
        EXPECT_EQ(q.PrintGrowth1, -1.0f);
        EXPECT_EQ(q.FPD_Grade, 4.0f);
        EXPECT_EQ(q.Overall_Grade, 4.0f);
    }
    {
        // Without grid measurements nothing of them is reported, and GN grades 0.
        const TDM_Quality q = gradeOne(m, inkOn(20, 235), 1 + 4).info.Quality;
        EXPECT_EQ(q.GN, -1.0f);
        EXPECT_EQ(q.FPD, -1.0f);
        EXPECT_EQ(q.MOD_Grade, -1.0f);
        EXPECT_EQ(q.Overall_Grade, 0.0f);
    }
}

struct ContrastCase {
    const char* name;
    int ink, paper;
    float sc;
    float grade;
};

class DmContrast : public ::testing::TestWithParam<ContrastCase> {};

// SC = (4 floor(paper / 4) - 4 floor(ink / 4) + 4) x 100 / 256, in whole percent.
INSTANTIATE_TEST_SUITE_P(Levels, DmContrast,
                         ::testing::Values(ContrastCase{"Strong", 20, 235, 84, 4},
                                           ContrastCase{"Grey", 60, 200, 56, 3},
                                           ContrastCase{"Dim", 90, 190, 40, 2},
                                           ContrastCase{"Faint", 100, 160, 25, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DmContrast, SymbolContrastFromBlockLevels) {
    const ContrastCase& c = GetParam();
    const TDM_Quality q = gradeOne(encodeDm("Contrast", 4), inkOn(c.ink, c.paper)).info.Quality;
    EXPECT_EQ(q.SC, c.sc);
    EXPECT_EQ(q.SC_Grade, c.grade);
    EXPECT_LE(q.Overall_Grade, c.grade);
}

TEST(DmGrades, AxialNonUniformityOfStretchedModules) {
    const zt::ModuleMatrix m = encodeDm("Axial non-uniformity of a stretched symbol", 10); // 32 x 32
    ASSERT_EQ(m.rows, 32);
    // Modules 6.6 pixels wide and 6.0 high: |6.6 - 6.0| / 6.3 = 0.095, graded 2 (9 or 10 hundredths).
    zt::Canvas canvas(290, 270, 235);
    zt::Placement p;
    p.quad =
        zt::Corners{zt::Point{40, 40}, zt::Point{251.2f, 40}, zt::Point{251.2f, 232}, zt::Point{40, 232}};
    canvas.place(m, p);
    zembra_tools::GrayImage image = canvas.finish();
    const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(1, 0, 1, kAllMeasurements));
    ASSERT_EQ(run.result, 1);
    const TDM_Quality& q = run.symbols[0].info.Quality;
    EXPECT_NEAR(q.AN, 0.6f / 6.3f, 0.01f);
    EXPECT_EQ(q.AN_Grade, 2.0f);
    EXPECT_LE(q.Overall_Grade, 2.0f);
}

// (row, column) in libzint's matrix of every module of codeword k, from the placement walk.
std::vector<std::pair<int, int>> codewordModules(const zt::ModuleMatrix& m, int k) {
    auto grid = std::make_unique<bool[][DM_MATRIX_STRIDE]>(DM_MAX_MODULES);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            grid[r][c] = m.at(m.rows - 1 - r, c);
    auto parser = std::make_unique<TDMParser>();
    parser->Make_ecc200_MappingMatrix(grid.get(), m.rows, m.cols);
    parser->ecc200();
    std::vector<std::pair<int, int>> modules;
    for (int b = 0; b < 8; ++b)
        modules.emplace_back(m.rows - 1 - parser->ModuleOrigin[k][b][0], parser->ModuleOrigin[k][b][1]);
    return modules;
}

void flip(zt::ModuleMatrix& m, int r, int c) {
    uint8_t& v = m.dark[static_cast<size_t>(r) * m.cols + c];
    v = v ? 0 : 1;
}

struct UecCase {
    int errors;
    float uec;
    float grade;
};

class DmUnusedCorrection : public ::testing::TestWithParam<UecCase> {};

// 16 x 16: one block with 12 error-correction codewords; UEC = 1 - 2 errors / 12.
INSTANTIATE_TEST_SUITE_P(Errors, DmUnusedCorrection,
                         ::testing::Values(UecCase{0, 1.0f, 4}, UecCase{1, 10.0f / 12, 4},
                                           UecCase{3, 0.5f, 3}, UecCase{4, 4.0f / 12, 1},
                                           UecCase{5, 2.0f / 12, 0}),
                         [](const auto& info) { return std::to_string(info.param.errors) + "Errors"; });

TEST_P(DmUnusedCorrection, FollowsTheCorrectedCodewords) {
    const UecCase& c = GetParam();
    zt::ModuleMatrix m = encodeDm("Unused EC", 4);
    ASSERT_EQ(m.rows, 16);
    for (int k = 0; k < c.errors; ++k) {
        const auto modules = codewordModules(m, 2 * k);
        flip(m, modules[3].first, modules[3].second);
    }
    const zt::DmSymbol s = gradeOne(m, inkOn(20, 235));
    EXPECT_EQ(s.text, "Unused EC");
    EXPECT_EQ(s.info.Corrected, c.errors);
    EXPECT_NEAR(s.info.Quality.UEC, c.uec, 1e-5);
    EXPECT_EQ(s.info.Quality.UEC_Grade, c.grade);
}

struct DamageCase {
    const char* name;
    int firstColumn, secondColumn;
    float fpd;
    float grade;
};

class DmPatternDamage : public ::testing::TestWithParam<DamageCase> {};

// Two paper modules in the solid bottom row of a 16 x 16 symbol. Fewer than four columns apart
// they fail the row outright: segments 4, 0, 4, 4, 4 give 3.2, graded 2 and lowered to 0.
// Further apart they only count: 2 of 16 modules graded 0 (12.5 %) grade the row 2, so
// 3.6 is graded 3 and lowered to 2.
INSTANTIATE_TEST_SUITE_P(SolidRow, DmPatternDamage,
                         ::testing::Values(DamageCase{"ThreeApart", 5, 8, 3.2f, 0},
                                           DamageCase{"FiveApart", 5, 10, 3.6f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DmPatternDamage, SolidRowSegment) {
    const DamageCase& c = GetParam();
    zt::ModuleMatrix m = encodeDm("Damage", 4);
    flip(m, m.rows - 1, c.firstColumn);
    flip(m, m.rows - 1, c.secondColumn);
    const zt::DmSymbol s = gradeOne(m, inkOn(20, 235));
    EXPECT_EQ(s.text, "Damage");
    EXPECT_NEAR(s.info.Quality.FPD, c.fpd, 1e-5);
    EXPECT_EQ(s.info.Quality.FPD_Grade, c.grade);
    EXPECT_EQ(s.info.Quality.MOD_Grade, 4.0f);
}

class DmGridTurned : public ::testing::TestWithParam<float> {};

INSTANTIATE_TEST_SUITE_P(Angles, DmGridTurned, ::testing::Values(10.0f, 45.0f, 200.0f), [](const auto& info) {
    return "Turn" + std::to_string(static_cast<int>(info.param));
});

// Three-pixel modules turned off the pixel grid: module centres land within a pixel of the
// nominal grid, a third of a module at most, so the grid stays graded A.
TEST_P(DmGridTurned, SmallModulesStayUniform) {
    const zt::ModuleMatrix m = encodeDm("Grid non-uniformity", 20); // 96 x 96
    zt::Placement p;
    p.moduleSize = 3;
    p.angle = GetParam();
    p.quietZone = 2;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, 0, 1, kAllMeasurements));
    ASSERT_EQ(run.result, 1);
    const TDM_Quality& q = run.symbols[0].info.Quality;
    EXPECT_LE(q.GN, 0.38f);
    EXPECT_EQ(q.GN_Grade, 4.0f);
}

// A 16 x 16 symbol of 8-pixel modules whose dark modules grow (or shrink) by `grow` pixels on
// every side, on paper with a quiet zone of three modules.
zembra_tools::GrayImage grownPrint(const zt::ModuleMatrix& m, int grow) {
    const int module = 8, margin = 3 * module;
    zembra_tools::GrayImage image;
    image.width = m.cols * module + 2 * margin;
    image.height = m.rows * module + 2 * margin;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 235);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            bool ink = false;
            for (int r = 0; r < m.rows && !ink; ++r)
                for (int c = 0; c < m.cols && !ink; ++c)
                    ink = m.at(r, c) && y >= margin + r * module - grow &&
                          y < margin + (r + 1) * module + grow && x >= margin + c * module - grow &&
                          x < margin + (c + 1) * module + grow;
            if (ink) image.row(y)[x] = 20;
        }
    return image;
}

struct GrowthCase {
    const char* name;
    int grow;
    float low, high; // ideal: dark share of the alternating border (8 + 2 grow) / 16, less 50 %, over 15
};

class DmPrintGrowth : public ::testing::TestWithParam<GrowthCase> {};

INSTANTIATE_TEST_SUITE_P(Ink, DmPrintGrowth,
                         ::testing::Values(GrowthCase{"Shrunk", -1, -1.0f, -0.6f},
                                           GrowthCase{"Exact", 0, -0.2f, 0.2f},
                                           GrowthCase{"Grown", 1, 0.6f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DmPrintGrowth, AlongBothAlternatingBorders) {
    const GrowthCase& c = GetParam();
    const zt::ModuleMatrix m = encodeDm("Growth", 4);
    zembra_tools::GrayImage image = grownPrint(m, c.grow);
    const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(1, 0, 1, 2));
    ASSERT_EQ(run.result, 1);
    const TDM_Quality& q = run.symbols[0].info.Quality;
    EXPECT_GE(q.PrintGrowth0, c.low);
    EXPECT_LE(q.PrintGrowth0, c.high);
    EXPECT_GE(q.PrintGrowth1, c.low);
    EXPECT_LE(q.PrintGrowth1, c.high);
}

class DmMirroredGrades : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Sizes, DmMirroredGrades, ::testing::Values(4, 25, 30),
                         [](const auto& info) { return "SizeIndex" + std::to_string(info.param); });

// A mirrored symbol is read transposed: its grades, and which border each print growth belongs
// to, are those of the same symbol seen the right way round.
TEST_P(DmMirroredGrades, SameAsTheUprightSymbol) {
    const zt::ModuleMatrix m = encodeDm("Mir", GetParam());
    TDM_Quality quality[2];
    for (int mirror = 0; mirror < 2; ++mirror) {
        zt::Placement p;
        p.moduleSize = 6;
        p.quietZone = 2;
        p.mirror = mirror == 1;
        zt::Rendered r = zt::renderAlone(m, p, inkOn(20, 235), 6);
        const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, 0, 3, kAllMeasurements));
        ASSERT_EQ(run.result, 1);
        EXPECT_EQ(run.symbols[0].info.Mirrored, mirror);
        quality[mirror] = run.symbols[0].info.Quality;
    }
    const TDM_Quality& q = quality[1];
    EXPECT_EQ(q.GN_Grade, 4.0f);
    EXPECT_EQ(q.AN_Grade, 4.0f);
    EXPECT_EQ(q.FPD_Grade, 4.0f);
    EXPECT_EQ(q.Overall_Grade, 4.0f);
    EXPECT_NEAR(q.PrintGrowth0, quality[0].PrintGrowth0, 0.15f);
    EXPECT_NEAR(q.PrintGrowth1, quality[0].PrintGrowth1, 0.15f);
}

TEST(DmCellProbe, HorizonAndImageEdgeAnswerFalse) {
    std::vector<uint8_t> white(50 * 50, 255);
    std::vector<uint8_t*> rows(50);
    for (int r = 0; r < 50; ++r)
        rows[r] = white.data() + r * 50;
    auto d = std::make_unique<TDMDecoder>(50, 50);
    ASSERT_EQ(d->InitBits(50, 50, rows.data()), 0);
    d->SymbolRows = d->SymbolCols = 10;
    const float upright[9] = {40, 0, 0, 0, 40, 0, 5, 5, 1}; // the symbol covers pixels 5 .. 45
    std::copy(upright, upright + 9, d->Homography);
    int grey = -1;
    EXPECT_TRUE(d->GetCellBright(0, 0, grey));
    EXPECT_EQ(grey, 255);
    EXPECT_TRUE(d->GetCellBright(-1, 4, grey)); // the quiet zone beside the solid row

    d->Homography[6] = d->Homography[7] = 0; // now the symbol starts at the image edge
    EXPECT_FALSE(d->GetCellBright(4, -1, grey));

    std::copy(upright, upright + 9, d->Homography);
    d->Homography[2] = -20; // w = 1 - 20 u vanishes at u = 0.05, column 0's centre
    EXPECT_FALSE(d->GetCellBright(3, 0, grey));

    EXPECT_TRUE(CheckFloatMaxMin(3.4028234663852886e38));
    EXPECT_FALSE(CheckFloatMaxMin(-3.4028234663852886e38));
    EXPECT_FALSE(CheckFloatMaxMin(3.5e38));
}

TEST(DmCellProbe, CellDescriptionOfTheLastSymbol) {
    const zt::ModuleMatrix m = encodeDm("Cells", 4); // 16 x 16
    zt::Placement p;
    p.moduleSize = 6;
    p.quietZone = 2;
    zt::Rendered r = zt::renderAlone(m, p, inkOn(20, 235), 6);
    std::vector<uint8_t*> rows = r.image.rowPointers();
    Connect_Total_Decoder();
    void* handle = Connect_DM_Decoder(r.image.height, r.image.width);
    void* options = Create_DM_OptionsP(handle, 1, 3, 1, 0, 8, 0, 0, 0, 0);
    ASSERT_EQ(DecodeDM_Bits(options, r.image.height, r.image.width, rows.data()), 1);
    auto* decoder = static_cast<TDMDecoder*>(LookupHandle(handle, HandleKind::DmDecoder));
    ASSERT_NE(decoder, nullptr);
    TDMDecoder& d = *decoder;
    // Module (0, 0) is the vertex of the solid L: ideal ink, read as ink, at the bottom-left corner.
    const TDMCellDesc* cell = d.GetCellDesc(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ideal, d.InkLevel);
    EXPECT_LT(std::abs(cell->grey - d.InkLevel), 64);
    EXPECT_NEAR(cell->row, r.corners[3].y - 3, 2);
    EXPECT_NEAR(cell->col, r.corners[3].x + 3, 2);
    // The module right of it on the alternating top row is paper.
    cell = d.GetCellDesc(15, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ideal, d.PaperLevel);
    EXPECT_EQ(d.GetCellDesc(16, 0), nullptr);
    EXPECT_EQ(d.GetCellDesc(0, -1), nullptr);
    d.OptMode.QualityMask = 0;
    EXPECT_EQ(d.GetCellDesc(0, 0), nullptr);
    Disconnect_DM_Decoder(&handle);
}

} // namespace
