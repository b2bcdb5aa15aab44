#include "qr/bch.h"

#include <array>

namespace {

constexpr int GF10 = 0x537; // the generator polynomial, bit i the coefficient of x^i

constexpr int encode(int data) {
    int rem = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (rem & (1 << bit)) rem ^= GF10 << (bit - 10);
    return (data << 10) | rem;
}

constexpr std::array<int, 32> makeCodewords() {
    std::array<int, 32> words{};
    for (int d = 0; d < 32; ++d)
        words[d] = encode(d);
    return words;
}

// The 32 codewords (level L, mask 0 prints as 0x77C4 after the 0x5412 mask); with minimum distance 7 at most
// one lies within three bits of any word, so the nearest one is the bounded-distance decoding.
constexpr std::array<int, 32> codewords = makeCodewords();
static_assert(codewords[1] == 0x0537 && (codewords[8] ^ 0x5412) == 0x77C4);

int popcount15(int v) {
    int n = 0;
    for (; v != 0; v &= v - 1)
        ++n;
    return n;
}

} // namespace

int BCH_15_5_DeCodeF(int k, int r, uint8_t* bits, uint8_t& data, int& res) {
    res = -13;
    int word = 0;
    for (int i = 0; i < k + r && i < 15; ++i)
        word |= (bits[i] & 1) << i;
    for (int d = 0; d < 32; ++d) {
        const int distance = popcount15(word ^ codewords[d]);
        if (distance <= 3) {
            for (int i = 0; i < 15; ++i)
                bits[i] = static_cast<uint8_t>((codewords[d] >> i) & 1);
            res = distance;
            break;
        }
    }
    data = static_cast<uint8_t>(bits[10] | bits[11] << 1 | bits[12] << 2 | bits[13] << 3 | bits[14] << 4);
    return res;
}
