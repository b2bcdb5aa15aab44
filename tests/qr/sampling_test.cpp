// Sampling, version search and the shifted-grid retry on rendered symbols whose outline is set by hand,
// so that each check is seen without the locator in front of it.
#include <gtest/gtest.h>

#include "grid_reader.h"
#include "support/render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float ModulePx = 4;

class Sampling : public testing::Test {
  protected:
    void SetUp() override { decoder = std::make_unique<TQRDecoder>(0, 0); }

    // Renders the symbol upright and gives the decoder its outline and finder centres, shifted by
    // (dx, dy) modules when asked.
    void show(const zt::ModuleMatrix& m, float dx = 0, float dy = 0) {
        zt::Placement placement;
        placement.moduleSize = ModulePx;
        placement.quietZone = 4;
        rendered = zt::renderAlone(m, placement);
        rows = rendered.image.rowPointers();
        ASSERT_EQ(decoder->InitBits(rendered.image.height, rendered.image.width, rows.data()), 0);
        const zt::Point tl = rendered.corners[0];
        const float n = static_cast<float>(m.rows), ox = tl.x + dx * ModulePx, oy = tl.y + dy * ModulePx;
        auto at = [&](float col, float row) {
            return cr_item_float{ox + col * ModulePx, oy + row * ModulePx};
        };
        SymbolGeometry& g = decoder->geom;
        g.outerCorners[0] = at(0, n);
        g.outerCorners[1] = at(0, 0);
        g.outerCorners[2] = at(n, 0);
        g.outerCorners[3] = at(n, n);
        auto centre = [&](float col, float row) {
            const cr_item_float p = at(col, row);
            return cr_item{static_cast<int16_t>(std::lround(p.col)),
                           static_cast<int16_t>(std::lround(p.row))};
        };
        g.finderCentres[0] = centre(3.5f, n - 3.5f);
        g.finderCentres[1] = centre(3.5f, 3.5f);
        g.finderCentres[2] = centre(n - 3.5f, 3.5f);
        const cr_item_float* c = g.outerCorners;
        decoder->proector.init(c[1].col, c[1].row, c[2].col, c[2].row, c[0].col, c[0].row, c[3].col,
                               c[3].row);
    }

    Proection& block() { return *decoder->block; }

    // The grid's size and the grey levels of ink and paper, as the version search of the symbol leaves
    // them for the fourth-corner search.
    void foundGrid(const zt::ModuleMatrix& m) {
        block().Dim = m.rows;
        decoder->darkLevel = 20;
        decoder->lightLevel = 235;
    }

    std::unique_ptr<TQRDecoder> decoder;
    zt::Rendered rendered;
    std::vector<uint8_t*> rows;
};

zt::ModuleMatrix encode(int version, int level = 1, const std::string& data = "SAMPLING 123") {
    zt::SymbolSpec spec;
    spec.option1 = level;
    spec.option2 = version;
    spec.data = data;
    return zt::encodeOrFail(spec);
}

class VersionSearch : public Sampling, public testing::WithParamInterface<int> {};

TEST_P(VersionSearch, FindsTheVersionFromTheFinderGeometry) {
    const zt::ModuleMatrix m = encode(GetParam());
    show(m);
    ASSERT_EQ(decoder->buildProection(), 0);
    EXPECT_EQ(block().Version, GetParam());
    EXPECT_EQ(block().Dim, m.rows);
    EXPECT_EQ(block().PatternMismatch, 0);
    EXPECT_EQ(block().ECLevel, '?');
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            ASSERT_EQ(block().Grid[r][c], m.at(r, c) ? 1 : 0) << r << "," << c;
    EXPECT_EQ(block().VersionSource, GetParam() >= 7 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionSearch, testing::Values(1, 2, 6, 7, 14, 25, 40));

// An outline with no extent, or turned inside out, gives no module size: refused, never cast.
TEST_F(Sampling, DegenerateOutlineIsRefused) {
    show(encode(2));
    for (cr_item_float& c : decoder->geom.outerCorners)
        c = {10, 10};
    EXPECT_EQ(decoder->buildProection(), 3);
    decoder->geom.outerCorners[1] = {std::nanf(""), 10};
    EXPECT_EQ(decoder->buildProection(), 3);
}

// Version 1 tolerates 202 / 3 wrong function-pattern cells: 67 pass, 68 do not.
TEST_F(Sampling, MismatchLimitOfVersionOne) {
    const zt::ModuleMatrix clean = encode(1);
    qrtest::GridReader reader;
    ASSERT_EQ(reader.readQR(clean), 0);
    for (int wrong : {67, 68}) {
        zt::ModuleMatrix m = clean;
        for (int k = 0; k < wrong; ++k) {
            const ProectionCell& cell = reader.block().PatternCells[k];
            qrtest::flip(m, {static_cast<uint8_t>(cell.row), static_cast<uint8_t>(cell.col)});
        }
        show(m);
        const int r = decoder->buildProection();
        if (wrong == 67) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(block().PatternMismatch, 67);
        } else {
            EXPECT_EQ(r, 3);
        }
    }
}

// Timing lines: a line fails when more than a quarter of its modules are wrong; the check fails only
// when both lines do.
TEST_F(Sampling, TimingCheckNeedsOneGoodLine) {
    qrtest::GridReader reader;
    const zt::ModuleMatrix clean = encode(3);
    for (int damaged : {1, 2}) {
        ASSERT_EQ(reader.readQR(clean), 0);
        Proection& p = reader.block();
        for (int j = 8; j <= p.Dim - 9; ++j) {
            p.Grid[j][6] ^= 1;
            if (damaged == 2) p.Grid[6][j] ^= 1;
        }
        EXPECT_EQ(reader.decoder().checkTimingPatterns(), damaged == 1 ? 0 : 3);
    }
}

// Version information: a block within 6 bits of a code is taken; block 2 is read when block 1 is not
// exact and wins when it is nearer.
TEST_F(Sampling, VersionInformationBlocks) {
    struct Case {
        int wrong1, wrong2;
        int source;
        int result;
    };
    // Flipping bits 0..6 of version 7's code brings it within 5 bits of version 22's.
    const Case cases[] = {{0, 7, 1, 0}, {6, 0, 2, 0}, {7, 2, 2, 0}, {3, 7, 1, 0}, {7, 7, 1, 3}};
    const zt::ModuleMatrix clean = encode(7);
    qrtest::GridReader reader;
    for (const Case& c : cases) {
        ASSERT_EQ(reader.readQR(clean), 0);
        Proection& p = reader.block();
        const int n = p.Dim;
        for (int k = 0; k < c.wrong1; ++k)
            p.Grid[k / 3][n - 11 + k % 3] ^= 1;
        for (int k = 0; k < c.wrong2; ++k)
            p.Grid[n - 11 + k % 3][k / 3] ^= 1;
        EXPECT_EQ(reader.decoder().checkVersionInformation(), c.result) << c.wrong1 << "/" << c.wrong2;
        EXPECT_EQ(p.VersionSource, c.source) << c.wrong1 << "/" << c.wrong2;
    }
}

// Level and mask come from the copy that decoded with fewer corrected bits.
TEST_F(Sampling, FormatCopies) {
    const zt::ModuleMatrix clean = encode(2, 3); // level Q
    qrtest::GridReader reader;
    ASSERT_EQ(reader.readQR(clean), 0);
    const int mask = reader.block().Mask;
    struct Case {
        int wrong1, wrong2, result;
    };
    for (const Case& c : {Case{5, 2, 0}, Case{1, 2, 0}, Case{3, 0, 0}, Case{4, 5, 3}}) {
        ASSERT_EQ(reader.readQR(clean), 0);
        Proection& p = reader.block();
        for (int k = 0; k < c.wrong1; ++k)
            p.Grid[p.FormatRows[0][k]][p.FormatCols[0][k]] ^= 1;
        for (int k = 0; k < c.wrong2; ++k)
            p.Grid[p.FormatRows[1][14 - k]][p.FormatCols[1][14 - k]] ^= 1;
        ASSERT_EQ(reader.decoder().definMaskLevel(0), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(p.ECLevel, 'Q');
        EXPECT_EQ(p.Mask, mask);
        EXPECT_EQ(p.FormatErrors[0], c.wrong1 <= 3 ? c.wrong1 : -13);
        EXPECT_EQ(p.FormatErrors[1], c.wrong2);
    }
}

// An outline half a module off along the columns samples every module from its neighbour; the retry
// finds an offset that puts the samples back and the symbol decodes.
TEST_F(Sampling, ShiftedGridRetryRecoversAnOffsetOutline) {
    const zt::ModuleMatrix m = encode(4, 2, "SHIFTED GRID 0123456789");
    show(m, 0.55f, 0);
    Proection& p = block();
    p.Version = 4;
    p.Dim = m.rows;
    ASSERT_EQ(decoder->makeProection(0, 0), 0);
    ASSERT_EQ(decoder->makeStandard(), 0);
    p.PatternMismatch = decoder->checkProection();
    ASSERT_GT(p.PatternMismatch, 0);
    EXPECT_NE(decoder->runProection(), 0);
    ASSERT_EQ(decoder->correctProection(), 0);
    EXPECT_EQ(p.PatternMismatch, 0);
    ASSERT_EQ(decoder->runProection(), 0);
    EXPECT_EQ(std::u16string(p.TextUnits, p.TextUnits + p.TextLength), u"]Q1SHIFTED GRID 0123456789");
}

// Once a decode's module sampling is spent, a false triple samples no further versions and no further
// grid offsets, so that a single triple cannot run far past the bound (a grid of a large version costs
// more than the whole bound of a small image).
TEST_F(Sampling, SpentSamplingStopsTheVersionSearchAndTheRetry) {
    const zt::ModuleMatrix m = encode(4, 2, "SHIFTED GRID 0123456789");
    show(m, 0.55f, 0.55f);
    Proection& p = block();
    auto gridWork = [&] { return static_cast<long long>(p.Dim) * (p.Dim + 2 * gridLineLevelWork); };

    long long before = decoder->sampleWork;
    ASSERT_NE(decoder->buildProection(), 0);
    ASSERT_GT(decoder->sampleWork - before, gridWork()) << "the open search tries several versions";
    decoder->sampleBudget = 0;
    before = decoder->sampleWork;
    EXPECT_NE(decoder->buildProection(), 0);
    EXPECT_EQ(decoder->sampleWork - before, gridWork()) << "the estimated version only";

    p.Version = 4;
    p.Dim = m.rows;
    ASSERT_EQ(decoder->makeProection(0, 0), 0);
    ASSERT_EQ(decoder->makeStandard(), 0);
    p.PatternMismatch = decoder->checkProection();
    ASSERT_GT(p.PatternMismatch, 0);
    before = decoder->sampleWork;
    ASSERT_EQ(decoder->correctProection(), 0);
    EXPECT_EQ(decoder->sampleWork - before, gridWork()) << "the grid as it was, no offset tried";
    EXPECT_GT(p.PatternMismatch, 0);
}

// The outline must lie inside the image, to the last fraction of a pixel.
TEST_F(Sampling, OutlineCornersMustLieInTheImage) {
    show(encode(1));
    EXPECT_TRUE(decoder->isCorrectBorder());
    decoder->geom.outerCorners[0].col = -0.5f;
    EXPECT_FALSE(decoder->isCorrectBorder());
    decoder->geom.outerCorners[0].col = 0;
    decoder->geom.outerCorners[3].row = static_cast<float>(rendered.image.height);
    EXPECT_FALSE(decoder->isCorrectBorder());
}

// Samples that the map refuses or that fall outside the image read as dark, never out of bounds.
TEST_F(Sampling, OutlineOutsideTheImageSamplesSafely) {
    const zt::ModuleMatrix m = encode(1);
    show(m, -30, 200);
    block().Version = 1;
    block().Dim = m.rows;
    ASSERT_EQ(decoder->makeProection(0, 0), 0);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            EXPECT_EQ(block().Grid[r][c], 1);
}

// The fourth corner, which no finder marks, is searched for where the sampled grid is sharpest: from two
// modules off along one side and one and a half along the other it comes back within half a module of
// the grid's corner, and a corner already there stays.
TEST_F(Sampling, FourthCornerComesBackWhereTheGridIsSharpest) {
    const zt::ModuleMatrix m = encode(7);
    show(m);
    foundGrid(m);
    cr_item_float* c = decoder->geom.outerCorners;
    const cr_item_float truth = c[3];
    EXPECT_FALSE(decoder->refineFourthCorner());
    c[3] = {truth.col + 2 * ModulePx, truth.row - 1.5f * ModulePx};
    ASSERT_TRUE(decoder->refineFourthCorner());
    EXPECT_NEAR(c[3].col, truth.col, ModulePx / 2);
    EXPECT_NEAR(c[3].row, truth.row, ModulePx / 2);
}

// Once the sampling bound is spent, the fourth corner is not searched: on a false triple of a large
// version each place tried samples half a grid.
TEST_F(Sampling, SpentSamplingSearchesNoFourthCorner) {
    const zt::ModuleMatrix m = encode(7);
    show(m);
    foundGrid(m);
    cr_item_float* c = decoder->geom.outerCorners;
    const cr_item_float off = {c[3].col + 2 * ModulePx, c[3].row - 1.5f * ModulePx};
    c[3] = off;
    decoder->sampleBudget = 0;
    decoder->sampleWork = 1;
    EXPECT_FALSE(decoder->refineFourthCorner());
    EXPECT_EQ(decoder->sampleWork, 1);
    EXPECT_EQ(c[3].col, off.col);
    EXPECT_EQ(c[3].row, off.row);
}

// An image that ends two pixels (half a module) short of the symbol's right edge: the sharpest grid has
// its fourth corner beyond the image, where no QR Code outline may lie; the search keeps to the image.
TEST_F(Sampling, FourthCornerStaysInTheImage) {
    const zt::ModuleMatrix m = encode(7);
    show(m);
    cr_item_float outline[4];
    std::copy(decoder->geom.outerCorners, decoder->geom.outerCorners + 4, outline);
    const cr_item_float truth = outline[3];
    const int cols = static_cast<int>(truth.col) - 1;
    ASSERT_EQ(decoder->InitBits(rendered.image.height, cols, rows.data()), 0);
    cr_item_float* c = decoder->geom.outerCorners;
    std::copy(outline, outline + 4, c);
    c[2].col = static_cast<float>(cols - 1);
    c[3] = {truth.col - 2 * ModulePx, truth.row - 1.5f * ModulePx};
    foundGrid(m);
    ASSERT_TRUE(decoder->refineFourthCorner());
    EXPECT_TRUE(decoder->isCorrectBorder()) << "fourth corner " << c[3].col << ", " << c[3].row;
    EXPECT_NEAR(c[3].col, truth.col, ModulePx);
    EXPECT_NEAR(c[3].row, truth.row, ModulePx);
}

// A grid that is found but does not decode (a version 7 symbol with two blocks of data modules
// inverted), its fourth corner a module off and its finder centres set so that the version estimate is 8:
// the version search finds 7 one step on. The corner search spends the sampling bound, so the retry on
// the corner it finds stops its version search at 8; the outline's decode, which stands, is decoded again
// as it was the first time and tells the same: the Reed-Solomon failure of version 7 on the same corner.
TEST_F(Sampling, FailedCornerRetryLeavesTheOutlineDecodeAsItWas) {
    zt::ModuleMatrix m = encode(7, 1, "CORNER RETRY 0123456789");
    for (const int top : {9, 25})
        for (int r = top; r < top + 11; ++r)
            for (int c = 9; c < 20; ++c)
                m.dark[static_cast<size_t>(r) * m.cols + c] ^= 1;
    show(m);
    SymbolGeometry& g = decoder->geom;
    g.finderCentres[0].row = static_cast<int16_t>(g.finderCentres[0].row + 3);
    g.finderCentres[2].col = static_cast<int16_t>(g.finderCentres[2].col + 3);
    g.outerCorners[3].col += ModulePx;
    g.outerCorners[3].row -= ModulePx;
    const cr_item_float fitted = g.outerCorners[3];
    constexpr long long budget = 100000;
    decoder->sampleBudget = budget;
    const int read = decoder->decodeOutline();
    ASSERT_EQ(read, 4);
    ASSERT_TRUE(decoder->gridFound);
    ASSERT_EQ(block().Version, 7);
    ASSERT_LE(decoder->sampleWork, budget) << "the outline's decode ran within the bound";
    const long long spent = decoder->sampleWork;
    auto grid = [&] {
        std::vector<uint8_t> cells;
        for (int r = 0; r < m.rows; ++r)
            cells.insert(cells.end(), block().Grid[r], block().Grid[r] + m.cols);
        return cells;
    };
    const std::vector<uint8_t> decoded = grid();

    EXPECT_EQ(decoder->decodeRefinedCorner(read), read);
    ASSERT_GT(decoder->cornerWork, budget) << "the corner search spent the bound";
    EXPECT_EQ(decoder->sampleWork, spent);
    EXPECT_EQ(g.outerCorners[3].col, fitted.col);
    EXPECT_EQ(g.outerCorners[3].row, fitted.row);
    EXPECT_EQ(block().Version, 7);
    EXPECT_EQ(grid(), decoded);
}

// A module centre that the map refuses (a perspective too strong to trust) reads no pixel: not the pixel
// at row 0, column 0, which the refused position names. It counts as dark, as a centre outside the image.
TEST(SamplingRefusedPoints, ReadNoPixel) {
    constexpr int side = 60, n = 21;
    std::vector<uint8_t> image(side * side, 100);
    image[0] = 250;
    std::vector<uint8_t*> rows;
    for (int r = 0; r < side; ++r)
        rows.push_back(image.data() + r * side);
    auto decoder = std::make_unique<TQRDecoder>(0, 0);
    ASSERT_EQ(decoder->InitBits(side, side, rows.data()), 0);
    decoder->proector.init(10, 10, 50, 10, 10, 50, 50, 50);
    // w = 1 + u / 2 leaves the accepted band 0.8..1.3 past u = 0.6: the right 8 columns are refused.
    decoder->proector.g = 0.5f;
    decoder->block->Dim = n;
    ASSERT_EQ(decoder->makeProection(0, 0), 0);
    EXPECT_EQ(decoder->maxModuleSample, 100);
    EXPECT_EQ(decoder->quality.SymbolContrast, 0);
    for (int r = 0; r < n; ++r)
        for (int c = 13; c < n; ++c)
            EXPECT_EQ(decoder->block->Grid[r][c], 1) << "row " << r << " column " << c;
}

} // namespace
