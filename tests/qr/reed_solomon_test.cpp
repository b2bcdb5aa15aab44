/*
 * Tests the QR Reed-Solomon decoder and the GF(256) arithmetic under it. Each trial draws random
 * data, encodes it with rsEncodeBlock into k data and r check codewords, and corrupts a chosen
 * number of distinct codewords. It then decodes in place with RSDeCode_BerlecampQR, which returns
 * the count it corrected or -13. Separate tests check the exponent and logarithm tables,
 * multiplication and division, and the generator polynomials built by GFPolinom.
 */
#include <gtest/gtest.h>

#include "grid_reader.h"
#include "qr/reed_solomon.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

using qrtest::rsEncodeBlock;

struct RSCase {
    const char* name;
    int k, r, errors;
    // Correction is expected up to floor(r / 2) errors: r = 7 corrects 3 but not 4, and r = 30
    // corrects 15 but not 16.
    int expected; // corrected count, or -13
};

void PrintTo(const RSCase& c, std::ostream* os) {
    *os << c.name;
}

class RSCorrection : public testing::TestWithParam<RSCase> {};

TEST_P(RSCorrection, CorrectsUpToHalfTheCheckCodewords) {
    const RSCase& tc = GetParam();
    // Fixed seed, so every trial repeats exactly.
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<uint8_t> data(tc.k);
        for (auto& d : data)
            d = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> good = rsEncodeBlock(data, tc.r);
        std::vector<uint8_t> c = good;
        std::vector<int> positions(c.size());
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = static_cast<int>(i);
        // After the shuffle the first `errors` positions are distinct, so each error hits a
        // different codeword.
        std::shuffle(positions.begin(), positions.end(), rng);
        for (int e = 0; e < tc.errors; ++e)
            c[positions[e]] ^= static_cast<uint8_t>(1 + rng() % 255);
        int res = 0;
        const int ret = RSDeCode_BerlecampQR(tc.k, tc.r, c.data(), res);
        // The return value and the res output must agree.
        EXPECT_EQ(ret, res);
        if (tc.expected >= 0) {
            EXPECT_EQ(ret, tc.expected) << "trial " << trial;
            EXPECT_EQ(c, good) << "trial " << trial;
        } else {
            // Past the limit the block is refused, or (rarely) lands on another codeword; never on a
            // polynomial that is not a codeword.
            if (ret >= 0)
                EXPECT_NE(c, good);
            else
                EXPECT_EQ(ret, -13);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RSCorrection,
                         testing::Values(RSCase{"V1L_clean", 19, 7, 0, 0}, RSCase{"V1L_three", 19, 7, 3, 3},
                                         RSCase{"V1L_four", 19, 7, 4, -13}, RSCase{"V1H_eight", 9, 17, 8, 8},
                                         RSCase{"V40L_fifteen", 118, 30, 15, 15},
                                         RSCase{"V40L_sixteen", 118, 30, 16, -13},
                                         RSCase{"M1_one", 3, 2, 1, -13}, RSCase{"M4Q_seven", 10, 14, 7, 7}),
                         [](const testing::TestParamInfo<RSCase>& info) { return info.param.name; });

TEST(GF256, ArithmeticFollowsTheField) {
    // x^8 reduces by x^8 + x^4 + x^3 + x^2 + 1, giving 0x1D.
    EXPECT_EQ(Pow2arQR[8], 0x1D); // x^8 = x^4 + x^3 + x^2 + 1
    // The logarithm of 1 is stored as 255, not 0, so the check below reduces it modulo 255.
    EXPECT_EQ(LN2arQR[1], 255);
    for (int a = 1; a < 256; ++a) {
        EXPECT_EQ(Pow2arQR[LN2arQR[a] % 255], a);
        EXPECT_EQ(Mul_LnQR(static_cast<uint8_t>(a), Div_LnQR(1, static_cast<uint8_t>(a))), 1);
    }
    // A zero operand gives 0 for division and multiplication alike.
    EXPECT_EQ(Div_LnQR(7, 0), 0);
    EXPECT_EQ(Mul_LnQR(0, 9), 0);
}

TEST(GF256, GeneratorsVanishAtTheirRoots) {
    uint8_t g[MaxGeneratorDegree + 1];
    for (int r : {2, 7, 30, 68}) {
        // The generator of degree r is monic, with roots alpha^0 to alpha^(r-1); alpha^r must not
        // be a root.
        GFPolinom(g, r);
        EXPECT_EQ(g[r], 1);
        for (int i = 0; i < r; ++i)
            EXPECT_EQ(GornerQR(g, r, Pow2arQR[i]), 0) << "r " << r << " root " << i;
        EXPECT_NE(GornerQR(g, r, Pow2arQR[r]), 0);
    }
}

TEST(ReedSolomon, RefusesBlocksLongerThanTheField) {
    std::vector<uint8_t> c(300, 1);
    int res = 0;
    // 250 + 30 = 280 codewords is more than GF(256)'s 255 nonzero positions, so the block is
    // refused.
    EXPECT_EQ(RSDeCode_BerlecampQR(250, 30, c.data(), res), -13);
}

} // namespace
