/*
 * Tests the Data Matrix Reed-Solomon decoder on blocks made by a local systematic encoder. Random
 * data is encoded for each ECC 200 block shape and random codewords are corrupted.
 * RSDeCode_Berlecamp must then restore the block and count the errors up to half the check
 * codewords, and refuse or miscorrect past that. Further tests put errors at both ends of a block
 * and check the GF(256) multiply and divide.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "datamatrix/reed_solomon.h"

namespace {

// Systematic encoder for the test blocks: remainder of data x^k by the generator with roots
// 2^1 .. 2^k. Returns the block as the decoder takes it (block[i] is the coefficient of x^i).
std::vector<unsigned char> encodeBlock(const std::vector<unsigned char>& data, int ecc) {
    std::vector<unsigned char> gen(static_cast<size_t>(ecc) + 1, 0);
    gen[0] = 1;
    unsigned char root = 1;
    // Multiplies gen by (x + 2^i) for each root in turn. j runs downward so that gen[j - 1] is
    // still the old coefficient when it is read. After i = 1, gen is {2, 1}.
    for (int i = 1; i <= ecc; ++i) {
        root = DM::Mul_Ln(root, 2);
        for (int j = i; j > 0; --j)
            gen[j] = static_cast<unsigned char>(gen[j - 1] ^ DM::Mul_Ln(gen[j], root));
        gen[0] = DM::Mul_Ln(gen[0], root);
    }
    const int n = static_cast<int>(data.size()) + ecc;
    std::vector<unsigned char> block(static_cast<size_t>(n), 0);
    // Data goes to the top coefficients in reverse order: with 3 data and 5 check codewords,
    // data[0] lands at block[7] and data[2] at block[5].
    for (size_t k = 0; k < data.size(); ++k)
        block[static_cast<size_t>(n - 1) - k] = data[k];
    std::vector<unsigned char> rem(block);
    // Long division runs from the top degree down to ecc. gen is monic, so XORing f times gen,
    // shifted by i - ecc, clears rem[i].
    for (int i = n - 1; i >= ecc; --i) {
        const unsigned char f = rem[static_cast<size_t>(i)];
        if (f == 0) continue;
        for (int j = 0; j <= ecc; ++j)
            rem[static_cast<size_t>(i - ecc + j)] ^= DM::Mul_Ln(f, gen[static_cast<size_t>(j)]);
    }
    // The remainder fills the low ecc slots, so the block is the data times x^k plus its
    // remainder, which gen divides exactly.
    for (int i = 0; i < ecc; ++i)
        block[static_cast<size_t>(i)] = rem[static_cast<size_t>(i)];
    return block;
}

struct BlockShape {
    const char* name;
    int data;
    int ecc;
};

class ReedSolomonBlock : public ::testing::TestWithParam<BlockShape> {};

// Every block shape of the ECC 200 sizes worth a row: the smallest, an odd error-correction
// count, and the two blocks of the largest symbol.
INSTANTIATE_TEST_SUITE_P(Shapes, ReedSolomonBlock,
                         ::testing::Values(BlockShape{"s10x10", 3, 5}, BlockShape{"s12x12", 5, 7},
                                           BlockShape{"r8x32", 10, 11}, BlockShape{"s52x52", 102, 42},
                                           BlockShape{"s144full", 156, 62}, BlockShape{"s144short", 155, 62}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ReedSolomonBlock, CorrectsUpToHalfTheCheckCodewordsAndRefusesOneMore) {
    const BlockShape shape = GetParam();
    std::mt19937 rng(1234);
    std::vector<unsigned char> data(static_cast<size_t>(shape.data));
    for (auto& d : data)
        d = static_cast<unsigned char>(rng() & 0xFF);
    const std::vector<unsigned char> clean = encodeBlock(data, shape.ecc);
    const int n = shape.data + shape.ecc;
    // An odd check count rounds down: 5 check codewords correct at most 2 errors.
    const int t = shape.ecc / 2;

    for (int errors = 0; errors <= t + 1; ++errors) {
        for (int trial = 0; trial < 4; ++trial) {
            std::vector<unsigned char> block(clean);
            std::vector<int> positions(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                positions[static_cast<size_t>(i)] = i;
            // Shuffled positions make each error land on a different codeword.
            std::shuffle(positions.begin(), positions.end(), rng);
            // XOR with a value from 1 to 255 is never zero, so every chosen codeword really
            // changes.
            for (int e = 0; e < errors; ++e)
                block[static_cast<size_t>(positions[static_cast<size_t>(e)])] ^=
                    static_cast<unsigned char>(1 + rng() % 255);
            // 99 is no possible count, so a result left unwritten shows.
            int result = 99;
            const int answer = DM::RSDeCode_Berlecamp(shape.data, shape.ecc, block.data(), result);
            EXPECT_EQ(answer, result);
            if (errors <= t) {
                EXPECT_EQ(result, errors) << "errors " << errors << " trial " << trial;
                EXPECT_EQ(block, clean) << "errors " << errors << " trial " << trial;
            } else {
                // Past the limit the block is refused or, rarely, lands on another codeword.
                EXPECT_TRUE(result == -13 || block != clean) << "trial " << trial;
            }
        }
    }
}

TEST(ReedSolomon, ErrorsAtBothEndsOfTheBlock) {
    const std::vector<unsigned char> data = {'H' + 1, 'I' + 1, 129};
    const std::vector<unsigned char> clean = encodeBlock(data, 5);
    std::vector<unsigned char> block(clean);
    block[0] ^= 0x5A; // last error-correction codeword
    block[7] ^= 0x01; // first data codeword
    int result = 0;
    // Three data and five check codewords allow 2 errors, so one error at each end sits exactly at
    // the limit.
    DM::RSDeCode_Berlecamp(3, 5, block.data(), result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(block, clean);
}

TEST(ReedSolomon, FieldArithmetic) {
    EXPECT_EQ(DM::Mul_Ln(0x80, 2), 0x2D); // x^8 reduces by 301
    EXPECT_EQ(DM::Mul_Ln(0, 77), 0);
    EXPECT_EQ(DM::Div_Ln(0, 77), 0);
    // Zero has no inverse, so the round trips run over the 255 nonzero elements.
    for (int a = 1; a < 256; ++a) {
        const auto ua = static_cast<unsigned char>(a);
        ASSERT_EQ(DM::Div_Ln(DM::Mul_Ln(ua, 0xB3), 0xB3), ua);
        ASSERT_EQ(DM::Mul_Ln(ua, DM::Div_Ln(1, ua)), 1);
    }
}

} // namespace
