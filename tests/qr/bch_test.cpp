/*
 * Checks the BCH(15,5) decoder against codewords built here by polynomial division, stored one bit
 * per byte with the least significant bit first. Every pattern of up to three flips must be
 * repaired in place, with the flip count returned and in res. Four flips must be refused with -13
 * or land on another codeword.
 */
#include <gtest/gtest.h>

#include "qr/bch.h"

namespace {

// Appends the 10-bit remainder of data shifted up 10 places and divided by 0x537, reducing from
// bit 14 down. For data 1, rem = 0x400 ^ 0x537 = 0x137, so the codeword is 0x537.
int codeword(int data) {
    int rem = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (rem & (1 << bit)) rem ^= 0x537 << (bit - 10);
    return (data << 10) | rem;
}

void toBits(int word, uint8_t* bits) {
    for (int i = 0; i < 15; ++i)
        bits[i] = static_cast<uint8_t>((word >> i) & 1);
}

int fromBits(const uint8_t* bits) {
    int w = 0;
    for (int i = 0; i < 15; ++i)
        w |= bits[i] << i;
    return w;
}

int popcount(int v) {
    return __builtin_popcount(static_cast<unsigned>(v));
}

// Every codeword with every pattern of up to three flipped bits is restored, data bits included.
TEST(BCH15_5, CorrectsEveryPatternOfUpToThreeErrors) {
    for (int data = 0; data < 32; ++data) {
        const int good = codeword(data);
        for (int e = 0; e < (1 << 15); ++e) {
            if (popcount(e) > 3) continue;
            // out starts at 0xFF, outside 0..31, so a decoder that never writes it fails the data
            // check.
            uint8_t bits[15], out = 0xFF;
            int res = 0;
            toBits(good ^ e, bits);
            ASSERT_EQ(BCH_15_5_DeCodeF(5, 10, bits, out, res), popcount(e)) << data << " " << e;
            ASSERT_EQ(res, popcount(e));
            ASSERT_EQ(out, data);
            ASSERT_EQ(fromBits(bits), good);
        }
    }
}

TEST(BCH15_5, FourErrorsAreRefusedOrLandWithinThreeOfAnotherCodeword) {
    int refused = 0;
    for (int e = 0; e < (1 << 15); ++e) {
        if (popcount(e) != 4) continue;
        uint8_t bits[15], out = 0;
        int res = 0;
        toBits(codeword(0x0A) ^ e, bits);
        const int r = BCH_15_5_DeCodeF(5, 10, bits, out, res);
        if (r < 0) {
            EXPECT_EQ(r, -13);
            ++refused;
        } else {
            EXPECT_NE(out, 0x0A);
            EXPECT_EQ(fromBits(bits), codeword(out));
            EXPECT_LE(popcount(fromBits(bits) ^ (codeword(0x0A) ^ e)), 3);
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(BCH15_5, AllZeroWordIsACodeword) {
    uint8_t bits[15] = {}, out = 9;
    int res = 5;
    EXPECT_EQ(BCH_15_5_DeCodeF(5, 10, bits, out, res), 0);
    EXPECT_EQ(out, 0);
}

} // namespace
