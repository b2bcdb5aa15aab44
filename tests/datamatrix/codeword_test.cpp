// From module matrices of libzint to corrected codewords and text: every ECC 200 size, errors up
// to the correction limit and one past it, the mirrored reading and the older 144 x 144 block
// arrangement.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"
#include "dm_matrix.h"
#include "support/symbol.h"

namespace {

// Lays the matrix into the engine as the sampler leaves it: row 0 is the symbol's bottom row.
// Transposed, it is the matrix of a symbol seen mirrored.
void load(TDMDecoder& d, const zt::ModuleMatrix& m, bool transposed = false) {
    d.SymbolRows = transposed ? m.cols : m.rows;
    d.SymbolCols = transposed ? m.rows : m.cols;
    d.CornerCount = 4;
    for (int r = 0; r < d.SymbolRows; ++r)
        for (int c = 0; c < d.SymbolCols; ++c)
            d.ModuleMatrix[r][c] = transposed ? m.at(m.rows - 1 - c, r) : m.at(m.rows - 1 - r, c);
}

std::unique_ptr<TDMDecoder> makeDecoder(int mirror = 1) {
    auto d = std::make_unique<TDMDecoder>(16, 16);
    d->OptMode.Mirror = mirror;
    return d;
}

std::string textOf(const TDMParser& p) {
    return std::string(p.Text + 3, static_cast<size_t>(p.TextLength - 3));
}

// Flips one module of codeword k (its fourth bit).
void damage(TDMDecoder& d, int k) {
    const unsigned char* origin = d.Parser->ModuleOrigin[k][3];
    d.ModuleMatrix[origin[0]][origin[1]] = !d.ModuleMatrix[origin[0]][origin[1]];
}

class CodewordSize : public ::testing::TestWithParam<Ecc200Size> {};

INSTANTIATE_TEST_SUITE_P(Ecc200, CodewordSize, ::testing::ValuesIn(ecc200Sizes()), ecc200SizeName);

TEST_P(CodewordSize, CorrectsUpToTheLimitAndRefusesOneMore) {
    const Ecc200Size& c = GetParam();
    const TDMSymbolDef* def = FindECC200Def(c.rows, c.cols);
    ASSERT_NE(def, nullptr);
    const std::string data = def->dataPerBlock < 20 ? "1234" : "Codewords of " + std::to_string(c.rows);
    const zt::ModuleMatrix m = encodeDm(data, c.sizeIndex);
    ASSERT_EQ(m.rows, c.rows);
    ASSERT_EQ(m.cols, c.cols);
    const int total = def->blocks * (def->dataPerBlock + def->eccPerBlock) - (def->blocks == 10 ? 2 : 0);

    auto d = makeDecoder();
    load(*d, m);
    ASSERT_EQ(d->DecodeMappingMatrix(), 0);
    EXPECT_EQ(d->Parser->CodewordCount, total);
    EXPECT_EQ(textOf(*d->Parser), data);
    EXPECT_EQ(std::string(d->Parser->Text, 3), "]d1");
    EXPECT_FLOAT_EQ(d->Parser->UEC, 1.0f);
    EXPECT_EQ(d->Mirrored, 0);
    EXPECT_EQ(d->Status, 0);

    // The first t x blocks codewords hold exactly t of every block: the most each can take.
    const int t = def->eccPerBlock / 2;
    const int limit = t * def->blocks;
    load(*d, m);
    for (int k = 0; k < limit; ++k)
        damage(*d, k);
    EXPECT_EQ(d->DecodeMappingMatrix(), limit);
    EXPECT_EQ(textOf(*d->Parser), data);
    EXPECT_NEAR(d->Parser->UEC, 1.0f - 2.0f * t / def->eccPerBlock, 1e-6);

    // Reload to find the origins again (a decode rewrites them), then one more error in block 0.
    load(*d, m);
    ASSERT_EQ(d->DecodeMappingMatrix(), 0);
    load(*d, m);
    for (int k = 0; k <= limit; ++k)
        damage(*d, k);
    d->Rejected.stage = 1;
    EXPECT_EQ(d->DecodeMappingMatrix(), -1);
    EXPECT_EQ(d->Rejected.stage, 5);
    EXPECT_FLOAT_EQ(d->Parser->UEC, 0.0f);
}

TEST(CodewordMirror, TransposedMatrixReadsMirroredWhenAllowed) {
    const zt::ModuleMatrix square = encodeDm("MIRROR", 3);
    const zt::ModuleMatrix wide = encodeDm("WIDE", 25); // 8 x 18

    struct Case {
        const zt::ModuleMatrix* m;
        bool transposed;
        int mirror;
        int result;
    };
    const Case cases[] = {
        {&square, true, 3, 0},  {&square, true, 2, 0}, {&square, true, 1, -1}, {&square, false, 2, -1},
        {&square, false, 3, 0}, {&wide, true, 3, 0},   {&wide, true, 1, -1},   {&wide, false, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.m->rows << "x" << c.m->cols << " transposed " << c.transposed
                                          << " mirror " << c.mirror);
        auto d = makeDecoder(c.mirror);
        load(*d, *c.m, c.transposed);
        EXPECT_EQ(d->DecodeMappingMatrix(), c.result);
        if (c.result < 0) continue;
        EXPECT_EQ(d->Mirrored, c.transposed ? 1 : 0);
        EXPECT_EQ(d->SymbolRows, c.m->rows);
        EXPECT_EQ(d->SymbolCols, c.m->cols);
    }
}

TEST(CodewordSizes, SizeOutsideEcc200IsStageThree) {
    const zt::ModuleMatrix dmre = encodeDm("DMRE", 31); // 8 x 48, an extended rectangle
    ASSERT_EQ(dmre.cols, 48);
    auto d = makeDecoder(3);
    load(*d, dmre);
    d->Rejected.stage = 1;
    EXPECT_EQ(d->DecodeMappingMatrix(), -1);
    EXPECT_EQ(d->Rejected.stage, 3);

    d->CornerCount = 0; // no outline: refused before anything is recorded
    d->Rejected.stage = 1;
    EXPECT_EQ(d->DecodeMappingMatrix(), -1);
    EXPECT_EQ(d->Rejected.stage, 1);
}

// Rewrites the error-correction codewords of a 144 x 144 matrix so that block b's k-th one lies
// at 1558 + 10 k + b, the arrangement without the two-block rotation.
void rearrangeSimply(TDMDecoder& d) {
    const TDMParser& p = *d.Parser;
    unsigned char codewords[2178];
    std::copy(p.Codewords, p.Codewords + 2178, codewords);
    for (int k = 0; k < 62; ++k)
        for (int b = 0; b < 10; ++b) {
            const int value = p.Codewords[1558 + 10 * k + (b + 2) % 10];
            codewords[1558 + 10 * k + b] = static_cast<unsigned char>(value);
        }
    for (int k = 1558; k < 2178; ++k)
        for (int bit = 0; bit < 8; ++bit) {
            const unsigned char* o = p.ModuleOrigin[k][bit];
            d.ModuleMatrix[o[0]][o[1]] = (codewords[k] >> (7 - bit)) & 1;
        }
}

TEST(Codeword144, SimpleBlockArrangementDecodesOnTheSecondAttempt) {
    const std::string data = "Simple arrangement";
    const zt::ModuleMatrix m = encodeDm(data, 24);
    auto d = makeDecoder();
    load(*d, m);
    ASSERT_EQ(d->DecodeMappingMatrix(), 0);
    load(*d, m);
    rearrangeSimply(*d);
    EXPECT_EQ(d->DecodeMappingMatrix(), 0);
    EXPECT_EQ(textOf(*d->Parser), data);

    // With errors too, in the short blocks 8 and 9 only.
    load(*d, m);
    ASSERT_EQ(d->DecodeMappingMatrix(), 0);
    load(*d, m);
    rearrangeSimply(*d);
    for (int k : {8, 9, 18, 19, 28})
        damage(*d, k);
    EXPECT_EQ(d->DecodeMappingMatrix(), 5);
    EXPECT_EQ(textOf(*d->Parser), data);
}

} // namespace
