// GF(2^m) arithmetic of the five fields and the Reed-Solomon decoder, against codewords made by a
// small systematic encoder written here.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "aztec/reed_solomon.h"

namespace {

// Checks that division undoes multiplication for every nonzero a. In fields up to 256 elements b
// takes every nonzero value; above that, b steps by 37, so GF(4096) tests 4095 × 111 pairs instead
// of about 16.7 million. The last three checks fix the zero conventions: 0 / 0 gives 0, a nonzero
// value over 0 gives 0xFFFF, and a product with 0 is 0.
template <typename F> void CheckField() {
    for (int a = 1; a < F::Size; ++a) {
        for (int b = 1; b < F::Size; b += (F::Size > 256 ? 37 : 1)) {
            const unsigned short p = F::Mul(a, b);
            ASSERT_LT(p, F::Size);
            ASSERT_EQ(F::Div(p, b), a) << a << " " << b;
        }
    }
    EXPECT_EQ(F::Div(0, 0), 0);
    EXPECT_EQ(F::Div(5, 0), 0xFFFF);
    EXPECT_EQ(F::Mul(0, 7), 0);
}

// Check codewords of `data` for generator roots alpha^1 .. alpha^nCheck; returns the whole word in
// the decoder's order (word[0] the last check codeword).
template <typename F>
std::vector<unsigned short> Encode(const std::vector<unsigned short>& data, int nCheck) {
    // Builds g(x) = (x + alpha)(x + alpha^2)...(x + alpha^nCheck), where g[k] is the coefficient
    // of x^k. Each pass shifts g up one place for the x term and adds g times the root for the
    // constant term; addition and subtraction are both XOR in GF(2^m). For example, nCheck = 1
    // gives g = {alpha, 1}.
    std::vector<unsigned short> g(1, 1);
    unsigned short root = 1;
    for (int i = 1; i <= nCheck; ++i) {
        root = F::Mul(root, F::Alpha);
        std::vector<unsigned short> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] ^= F::Mul(g[k], root);
        }
        g = next;
    }
    // Remainder of data(x) * x^nCheck divided by g(x); data[0] is the highest coefficient.
    std::vector<unsigned short> rem(nCheck, 0);
    // Shift-register division, which needs nCheck of at least 1 because rem[nCheck - 1] is read.
    // Each data symbol plus the top remainder coefficient forms the factor, and the remainder
    // shifts up by one while factor × g is subtracted. g is monic, so its top coefficient is never
    // read. With nCheck = 1, each step is rem[0] = (d ^ rem[0]) × alpha.
    for (unsigned short d : data) {
        const unsigned short factor = d ^ rem[nCheck - 1];
        for (int k = nCheck - 1; k > 0; --k)
            rem[k] = rem[k - 1] ^ F::Mul(factor, g[k]);
        rem[0] = F::Mul(factor, g[0]);
    }
    // word[i] is the coefficient of x^i: the remainder fills the low powers, and the data is
    // stored reversed. For example, data {d0, d1} with two check codewords gives {r0, r1, d1, d0}.
    std::vector<unsigned short> word(data.size() + nCheck);
    for (int k = 0; k < nCheck; ++k)
        word[k] = rem[k];
    for (size_t i = 0; i < data.size(); ++i)
        word[word.size() - 1 - i] = data[i];
    return word;
}

using Work = az::T_Galua_Polinom<1664>;

// The check-codeword count passed to the decoder is the word length minus nData, so every codeword
// of the word takes part.
template <typename F>
int Correct(Work& w, const std::vector<unsigned short>& word, int nData, int& corrected) {
    std::copy(word.begin(), word.end(), w.word);
    return w.RSDeCode_Berlecamp<F>(nData, static_cast<int>(word.size()) - nData, corrected);
}

// Shuffling the indices makes the damaged positions distinct, so exactly `errors` codewords
// change. A nonnegative `expected` demands that count as both the result and `corrected`, with the
// whole word restored. A negative one demands the refusal status -13.
template <typename F> void DamageAndCorrect(int nData, int nCheck, int errors, unsigned seed, int expected) {
    std::mt19937 rng(seed);
    std::vector<unsigned short> data(nData);
    for (auto& d : data)
        d = static_cast<unsigned short>(rng() % F::Size);
    const std::vector<unsigned short> good = Encode<F>(data, nCheck);
    std::vector<unsigned short> bad = good;
    std::vector<int> positions(good.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<int>(i);
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int e = 0; e < errors; ++e)
        bad[positions[e]] ^= static_cast<unsigned short>(1 + rng() % (F::Size - 1));
    auto w = std::make_unique<Work>();
    int corrected = 0;
    const int result = Correct<F>(*w, bad, nData, corrected);
    if (expected >= 0) {
        ASSERT_EQ(result, expected);
        EXPECT_EQ(corrected, expected);
        for (size_t i = 0; i < good.size(); ++i)
            ASSERT_EQ(w->word[i], good[i]) << i;
    } else {
        EXPECT_EQ(result, -13);
    }
}

} // namespace

TEST(GaloisFields, MulAndDivAreInverse) {
    CheckField<az::Galua_xor_4>();
    CheckField<az::Galua_xor_6>();
    CheckField<az::Galua_xor_8>();
    CheckField<az::Galua_xor_10>();
    CheckField<az::Galua_xor_12>();
}

// Alpha_of maps an exponent to its field element and Index_of maps an element back to its
// exponent. Zero has no exponent, so its entry holds 0xFFFF.
TEST(GaloisFields, TablesFollowThePrimitivePolynomial) {
    // alpha^4 = alpha + 1 in GF(16) with x^4 + x + 1; alpha^8 = x^5 + x^3 + x^2 + 1 in GF(256) with 301.
    EXPECT_EQ(az::Galua_xor_4::Alpha_of[4], 3);
    EXPECT_EQ(az::Galua_xor_8::Alpha_of[8], 301 ^ 256);
    EXPECT_EQ(az::Galua_xor_12::Index_of[0], 0xFFFF);
}

TEST(ReedSolomon, ACodewordIsLeftAsItIs) {
    DamageAndCorrect<az::Galua_xor_8>(20, 10, 0, 1, 0);
}

// `corrected` starts at -1, so the test sees that the decoder writes 0 into it even when it
// changes nothing.
TEST(ReedSolomon, NoCheckWordsFormNoSyndrome) {
    auto w = std::make_unique<Work>();
    w->word[0] = 5;
    int corrected = -1;
    EXPECT_EQ(w->RSDeCode_Berlecamp<az::Galua_xor_6>(3, 1, corrected), 0);
    EXPECT_EQ(corrected, 0);
    EXPECT_EQ(w->word[0], 5);
}

// Over 20 seeds, GF(16) words of 4 + 6 and 2 + 5 codewords are damaged at floor(6 / 2) = 3 and
// floor(5 / 2) = 2 positions, the most each can correct.
TEST(ReedSolomon, ModeMessagesCorrectUpToTheirLimit) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        DamageAndCorrect<az::Galua_xor_4>(4, 6, 3, seed, 3); // full-range mode message
        DamageAndCorrect<az::Galua_xor_4>(2, 5, 2, seed, 2); // compact mode message
    }
}

// 1400 + 264 = 1664 codewords, the same number as Work's template argument.
TEST(ReedSolomon, OneWrongCodewordOfTheLargestSymbol) {
    DamageAndCorrect<az::Galua_xor_12>(1400, 264, 1, 3, 1);
}

// Each case damages nCheck / 2 codewords (11 → 5, 36 → 18, 288 → 144, 664 → 332). Every word stays
// no longer than its field allows: 21 ≤ 63, 76 ≤ 255, 588 ≤ 1023 and 1664 ≤ 4095.
TEST(ReedSolomon, HalfTheCheckWordsInEveryField) {
    DamageAndCorrect<az::Galua_xor_6>(10, 11, 5, 4, 5);
    DamageAndCorrect<az::Galua_xor_8>(40, 36, 18, 5, 18);
    DamageAndCorrect<az::Galua_xor_10>(300, 288, 144, 6, 144);
    DamageAndCorrect<az::Galua_xor_12>(1000, 664, 332, 7, 332);
}

// 30 + 10 codewords can correct 5 errors. Six errors land at positions 1, 4, ..., 16, hitting both
// check codewords (0–9) and data codewords. At least 19 of the 20 seeds must be refused.
TEST(ReedSolomon, OnePastTheLimitIsRefused) {
    int refused = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::vector<unsigned short> data(30);
        for (auto& d : data)
            d = static_cast<unsigned short>(rng() % 256);
        std::vector<unsigned short> word = Encode<az::Galua_xor_8>(data, 10);
        for (int e = 0; e < 6; ++e)
            word[3 * e + 1] ^= static_cast<unsigned short>(1 + e);
        auto w = std::make_unique<Work>();
        int corrected = 0;
        if (Correct<az::Galua_xor_8>(*w, word, 30, corrected) == -13) ++refused;
    }
    EXPECT_GE(refused, 19); // a rare miscorrection to another codeword cannot be told apart
}

// One data codeword and 1663 check codewords: the error locator times the syndromes reaches degree
// 2 x 1663, twice the word length, and must fit the work arrays.
TEST(ReedSolomon, LongestCheckRunWithTwoDamagedCodewords) {
    // 1 + 1663 = 1664 codewords again; 831 is 1663 / 2 rounded down.
    DamageAndCorrect<az::Galua_xor_12>(1, 1663, 2, 8, 2);
    DamageAndCorrect<az::Galua_xor_12>(1, 1663, 831, 9, 831);
}

// Random words of 3 to 62 symbols, each below 64, are decoded twice. The first call uses no check
// codewords and its result is ignored; the second works on the word as the first left it, with
// nData in 1 .. n - 2, so there are at least two check codewords. Each outcome must be -13 or
// nonnegative, with every symbol still inside GF(64).
TEST(ReedSolomon, GarbageNeverLeavesTheField) {
    std::mt19937 rng(11);
    auto w = std::make_unique<Work>();
    for (int round = 0; round < 200; ++round) {
        const int n = 3 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i)
            w->word[i] = static_cast<unsigned short>(rng() % 64);
        int corrected = 0;
        const int result =
            w->RSDeCode_Berlecamp<az::Galua_xor_6>(1 + static_cast<int>(rng() % (n - 1)), 0, corrected);
        (void)result;
        const int nData = 1 + static_cast<int>(rng() % (n - 2));
        const int r = w->RSDeCode_Berlecamp<az::Galua_xor_6>(nData, n - nData, corrected);
        EXPECT_TRUE(r == -13 || r >= 0);
        for (int i = 0; i < n; ++i)
            ASSERT_LT(w->word[i], 64);
    }
}

// 64 is one past the largest GF(64) element.
TEST(ReedSolomon, WordsOutsideTheFieldAreRefused) {
    auto w = std::make_unique<Work>();
    w->word[0] = 64;
    int corrected = 0;
    EXPECT_EQ(w->RSDeCode_Berlecamp<az::Galua_xor_6>(2, 4, corrected), -13);
}
