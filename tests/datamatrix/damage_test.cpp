// Damaged symbols: codewords flipped in the module grid are corrected and counted up to the
// symbol's capacity; one more leaves the symbol undecoded with the correction stage reported.

#include <gtest/gtest.h>

#include <memory>

#include "datamatrix/TDMParser.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// Flips one module of each of the first `count` codewords, found through the placement walk.
zt::ModuleMatrix FlipCodewords(zt::ModuleMatrix m, int count) {
    static bool grid[DM_MAX_MODULES][DM_MATRIX_STRIDE];
    for (int r = 0; r < m.rows; r++)
        for (int c = 0; c < m.cols; c++)
            grid[r][c] = m.at(m.rows - 1 - r, c); // the parser counts rows from the bottom
    auto parser = std::make_unique<TDMParser>();
    EXPECT_TRUE(parser->Make_ecc200_MappingMatrix(grid, m.rows, m.cols));
    parser->ecc200();
    EXPECT_GE(parser->CodewordCount, count);
    for (int k = 0; k < count; k++) {
        // Every third codeword, so that data and check codewords are both hit.
        const int codeword = (3 * k) % parser->CodewordCount;
        const int row = m.rows - 1 - parser->ModuleOrigin[codeword][k % 8][0];
        const int col = parser->ModuleOrigin[codeword][k % 8][1];
        uint8_t& module = m.dark[static_cast<size_t>(row) * m.cols + col];
        module = module ? 0 : 1;
    }
    return m;
}

struct FlipCase {
    int sizeIndex;
    int flips;
    int expectedCorrected; // -1: beyond the capacity
};

std::string FlipName(const ::testing::TestParamInfo<FlipCase>& info) {
    return "Size" + std::to_string(info.param.sizeIndex) + "Flips" + std::to_string(info.param.flips);
}

class DmFlips : public ::testing::TestWithParam<FlipCase> {};

TEST_P(DmFlips, CorrectedCountsTheFlippedCodewords) {
    const FlipCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = "FLIP 0123";
    spec.option2 = c.sizeIndex;
    zt::ModuleMatrix clean;
    ASSERT_TRUE(zt::encode(spec, clean));
    const zt::ModuleMatrix m = FlipCodewords(clean, c.flips);
    zt::Placement p;
    p.moduleSize = 6;
    p.quietZone = 2;
    p.angle = 5;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions());
    if (c.expectedCorrected >= 0) {
        ASSERT_EQ(run.result, 1);
        EXPECT_EQ(run.image.Status, 0);
        EXPECT_EQ(run.symbols[0].text, spec.data);
        EXPECT_EQ(run.symbols[0].info.Corrected, c.expectedCorrected);
    } else {
        EXPECT_EQ(run.image.Status, 5);
        ASSERT_EQ(run.result, 1); // the best rejected candidate, with its outline
        EXPECT_LT(run.symbols[0].info.Corrected, 0);
        EXPECT_EQ(run.symbols[0].identifier, "N/A");
        EXPECT_EQ(run.symbols[0].info.Length, 0);
        EXPECT_GT(run.symbols[0].info.SymbolRows, 0);
    }
}

// 16 x 16 (index 4): one block of 12 check codewords, 6 correctable.
// 32 x 32 (index 10): two blocks of 18 check codewords, 9 correctable in each.
INSTANTIATE_TEST_SUITE_P(Capacity, DmFlips,
                         ::testing::Values(FlipCase{4, 1, 1}, FlipCase{4, 3, 3}, FlipCase{4, 6, 6},
                                           FlipCase{4, 7, -1}, FlipCase{10, 12, 12}, FlipCase{10, 18, 18}),
                         FlipName);

} // namespace

namespace {

// A 10 x 10 symbol needing 2 corrections under heavy blur: every reading of it fits the grid
// too poorly to be believed. It must end as a rejected candidate, not as a success without
// a record.
TEST(DmDoubtful, PoorlyFittingSmallSymbolIsRejected) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = "1234";
    spec.option2 = 1;
    zt::ModuleMatrix clean;
    ASSERT_TRUE(zt::encode(spec, clean));
    zt::Placement p;
    p.moduleSize = 6;
    p.quietZone = 2;
    zt::Finish f;
    f.blur = 2.5f;
    zt::Rendered r = zt::renderAlone(FlipCodewords(clean, 2), p, f, 6);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions());
    EXPECT_EQ(run.image.Status, 3);
    ASSERT_EQ(run.result, 1);
    EXPECT_LT(run.symbols[0].info.Corrected, 0);
    EXPECT_EQ(run.symbols[0].identifier, "N/A");
}

} // namespace
