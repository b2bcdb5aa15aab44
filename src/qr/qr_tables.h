#pragma once

// Symbol tables of QR Code and Micro QR, checked against ISO/IEC 18004:2015 (tables 1, 7, 9 and
// Annex D, E). Lookup forms are derived here from the tables as the standard prints them.

#include <array>
#include <cstdint>

namespace qr_tables {

// Total codewords per version 1..40 (ISO/IEC 18004 table 1).
inline constexpr int32_t dataCapacity[40] = {26,   44,   70,   100,  134,  172,  196,  242,  292,  346,
                                             404,  466,  532,  581,  655,  733,  815,  901,  991,  1085,
                                             1156, 1258, 1364, 1474, 1588, 1706, 1828, 1921, 2051, 2185,
                                             2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};

// Error-correction codewords per block, by level L, M, Q, H and version (table 9).
inline constexpr int32_t ecPerBlock[4][40] = {
    {7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}};

// Error-correction blocks (both groups together), by level and version (table 9).
inline constexpr int32_t blockCount[4][40] = {
    {1, 1, 1, 1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81}};

// One row of the block tables: E total check codewords; B1 blocks of C1 codewords with K1 data
// codewords; B2 blocks of C1 + 1 codewords with K1 + 1 data codewords.
struct BlockLayout {
    int32_t E, B1, C1, K1, B2;
};

constexpr std::array<std::array<BlockLayout, 4>, 40> makeNumerr() {
    std::array<std::array<BlockLayout, 4>, 40> t{};
    for (int v = 0; v < 40; ++v)
        for (int l = 0; l < 4; ++l) {
            const int bt = blockCount[l][v], ec = ecPerBlock[l][v], total = dataCapacity[v];
            const int b2 = total % bt, c1 = total / bt;
            t[v][l] = {ec * bt, bt - b2, c1, c1 - ec, b2};
        }
    return t;
}

// QR Code block table [version - 1][level L, M, Q, H].
inline constexpr auto numerr = makeNumerr();
static_assert(numerr[4][2].E == 72 && numerr[4][2].B1 == 2 && numerr[4][2].C1 == 33 &&
              numerr[4][2].K1 == 15 && numerr[4][2].B2 == 2);
static_assert(numerr[39][0].B1 == 19 && numerr[39][0].C1 == 148 && numerr[39][0].B2 == 6);

// Micro QR: total codewords of M1..M4 and check codewords by level L, M, Q (table 9); one block each.
inline constexpr int32_t dataCapacityMicro[4] = {5, 10, 17, 24};
inline constexpr int32_t ecMicro[4][3] = {{2, 0, 0}, {5, 6, 0}, {6, 8, 0}, {8, 10, 14}};

constexpr std::array<std::array<BlockLayout, 4>, 4> makeNumerrMicro() {
    std::array<std::array<BlockLayout, 4>, 4> t{};
    for (int v = 0; v < 4; ++v)
        for (int l = 0; l < 3; ++l)
            if (ecMicro[v][l] > 0)
                t[v][l] = {ecMicro[v][l], 1, dataCapacityMicro[v], dataCapacityMicro[v] - ecMicro[v][l], 0};
    return t;
}

// Micro QR block table [version - 1][level L, M, Q]; rows of levels a version lacks are zero.
inline constexpr auto numerrMicro = makeNumerrMicro();
static_assert(numerrMicro[3][2].E == 14 && numerrMicro[3][2].C1 == 24 && numerrMicro[3][2].K1 == 10);

// Data bits of Micro QR symbols [version - 1][level] (table 7); M1 and M3 end on a 4-bit codeword.
inline constexpr int32_t dataBitsMicro[4][3] = {{20, 0, 0}, {40, 32, 0}, {84, 68, 0}, {128, 112, 80}};

// Modules per side.
constexpr int QRdim(int version) {
    return 17 + 4 * version;
}
inline constexpr int32_t QRdimMicro[4] = {11, 13, 15, 17};

// Version information codewords of versions 7..40 (Annex D): 6 version bits and their BCH(18,6) check.
inline constexpr int32_t versions[34] = {0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847,
                                         0x0E60D, 0x0F928, 0x10B78, 0x1145D, 0x12A17, 0x13532, 0x149A6,
                                         0x15683, 0x168C9, 0x177EC, 0x18EC4, 0x191E1, 0x1AFAB, 0x1B08E,
                                         0x1CC1A, 0x1D33F, 0x1ED75, 0x1F250, 0x209D5, 0x216F0, 0x228BA,
                                         0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69};

constexpr bool versionsAreCodewords() {
    for (int i = 0; i < 34; ++i) {
        int rem = (i + 7) << 12;
        for (int bit = 17; bit >= 12; --bit)
            if (rem & (1 << bit))
                rem ^= 0x1F25 << (bit - 12); // generator x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1
        if (versions[i] != (((i + 7) << 12) | rem)) return false;
    }
    return true;
}
static_assert(versionsAreCodewords());

// Alignment pattern centres per version (Annex E): element 0 the number of patterns, then the
// row/column coordinates.
inline constexpr int32_t alignPattern[40][8] = {{0},
                                                {1, 6, 18},
                                                {1, 6, 22},
                                                {1, 6, 26},
                                                {1, 6, 30},
                                                {1, 6, 34},
                                                {6, 6, 22, 38},
                                                {6, 6, 24, 42},
                                                {6, 6, 26, 46},
                                                {6, 6, 28, 50},
                                                {6, 6, 30, 54},
                                                {6, 6, 32, 58},
                                                {6, 6, 34, 62},
                                                {13, 6, 26, 46, 66},
                                                {13, 6, 26, 48, 70},
                                                {13, 6, 26, 50, 74},
                                                {13, 6, 30, 54, 78},
                                                {13, 6, 30, 56, 82},
                                                {13, 6, 30, 58, 86},
                                                {13, 6, 34, 62, 90},
                                                {22, 6, 28, 50, 72, 94},
                                                {22, 6, 26, 50, 74, 98},
                                                {22, 6, 30, 54, 78, 102},
                                                {22, 6, 28, 54, 80, 106},
                                                {22, 6, 32, 58, 84, 110},
                                                {22, 6, 30, 58, 86, 114},
                                                {22, 6, 34, 62, 90, 118},
                                                {33, 6, 26, 50, 74, 98, 122},
                                                {33, 6, 30, 54, 78, 102, 126},
                                                {33, 6, 26, 52, 78, 104, 130},
                                                {33, 6, 30, 56, 82, 108, 134},
                                                {33, 6, 34, 60, 86, 112, 138},
                                                {33, 6, 30, 58, 86, 114, 142},
                                                {33, 6, 34, 62, 90, 118, 146},
                                                {46, 6, 30, 54, 78, 102, 126, 150},
                                                {46, 6, 24, 50, 76, 102, 128, 154},
                                                {46, 6, 28, 54, 80, 106, 132, 158},
                                                {46, 6, 32, 58, 84, 110, 136, 162},
                                                {46, 6, 26, 54, 82, 110, 138, 166},
                                                {46, 6, 30, 58, 86, 114, 142, 170}};

// Codewords left for data after the function patterns, from the module counts of each version;
// it must agree with dataCapacity.
constexpr bool capacityMatchesLayout() {
    for (int v = 1; v <= 40; ++v) {
        const int n = QRdim(v);
        int modules = n * n - 3 * 64 - 2 * (n - 16) - 31; // finders with separators, timing, format, dark
        const int count = alignPattern[v - 1][0];
        if (count > 0) {
            int k = 2;
            while (k * k - 3 < count)
                ++k;
            modules -= 25 * count - 10 * (k - 2); // patterns crossing the timing lines share 5 modules
        }
        if (v >= 7) modules -= 36;
        if (modules / 8 != dataCapacity[v - 1]) return false;
    }
    return true;
}
static_assert(capacityMatchesLayout());

// The 7 x 7 finder (1 dark) with the light separator as an eighth column and row.
inline constexpr uint8_t Pattern[8][8] = {
    {1, 1, 1, 1, 1, 1, 1, 0}, {1, 0, 0, 0, 0, 0, 1, 0}, {1, 0, 1, 1, 1, 0, 1, 0}, {1, 0, 1, 1, 1, 0, 1, 0},
    {1, 0, 1, 1, 1, 0, 1, 0}, {1, 0, 0, 0, 0, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};

inline constexpr uint8_t alpatt[5][5] = {
    {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}};

// Function-pattern mismatch limit per version: 3 x mismatches must not exceed it (about a third of
// the listed cells may be wrong before a grid is refused).
inline constexpr int32_t patt[40] = {202,  235,  243,  251,  259,  267,  456,  464,  472,  480,
                                     488,  496,  504,  707,  715,  723,  731,  739,  747,  755,
                                     1008, 1016, 1024, 1032, 1040, 1048, 1056, 1359, 1367, 1375,
                                     1383, 1391, 1399, 1407, 1760, 1768, 1776, 1784, 1792, 1800};

} // namespace qr_tables
