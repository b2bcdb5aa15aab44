// Format information (level and mask) and removal of the data mask.
#include "qr/TQRDecoder.h"

#include "qr/bch.h"

#include <cstring>
#include <utility>

namespace {

// XORed onto the 15 format bits as read, before BCH decoding, and again onto the corrected word
// before it is kept in FormatWord.
constexpr int FormatMask = 0x5412;

// Module (row, column) of format bits 14 down to 0 of copy 1.
constexpr uint8_t copy1Cells[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                       {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};

// True where data mask `mask` inverts the module at row i, column j. Any value outside 0..6 takes
// the last formula. Example: mask 2 is true in columns 0, 3, 6 and so on, in every row.
bool maskBit(int mask, int i, int j) {
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return (i / 2 + j / 3) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

} // namespace

// Returns -1 when the timeout check fires, 3 when the size is out of range or neither copy
// decodes, and 0 once ECIndex, ECLevel and Mask are set. With m == 1 Grid is transposed in place,
// and the transposed grid stays for every later reader.
int TQRDecoder::definMaskLevel(int m) {
    if (checkTimeOutTerminated0(33)) return -1;
    Proection& p = *block;
    const int n = p.Dim;
    if (n < 21 || n > MaxProectionRowCount) return 3;
    if (m == 1)
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                std::swap(p.Grid[i][j], p.Grid[j][i]);

    for (int k = 0; k < 15; ++k) {
        p.FormatRows[0][k] = copy1Cells[k][0];
        p.FormatCols[0][k] = copy1Cells[k][1];
        // Copy 2 runs up column 8 from row n-1 to n-7 for k 0..6, then along row 8 from column n-8
        // to n-1. Example n = 21: k 0 is (20,8), k 7 is (8,13), k 14 is (8,20).
        const bool vertical = k < 7; // bits 14..8 run up column 8 from the bottom
        p.FormatRows[1][k] = static_cast<uint8_t>(vertical ? n - 1 - k : 8);
        p.FormatCols[1][k] = static_cast<uint8_t>(vertical ? 8 : n - 8 + (k - 7));
    }

    uint8_t data[2] = {0, 0};
    for (int copy = 0; copy < 2; ++copy) {
        int word = 0;
        // Cell k gives bit 14 - k, so cell 0 is the top bit.
        for (int k = 0; k < 15; ++k)
            word |= (p.Grid[p.FormatRows[copy][k]][p.FormatCols[copy][k]] & 1) << (14 - k);
        word ^= FormatMask;
        uint8_t bits[15];
        for (int i = 0; i < 15; ++i)
            bits[i] = static_cast<uint8_t>((word >> i) & 1);
        int res = 0;
        // bits[i] is bit i of the unmasked word. The word is rebuilt from bits after the call, so
        // any change the decoder makes there reaches FormatWord.
        BCH_15_5_DeCodeF(5, 10, bits, data[copy], res);
        p.FormatErrors[copy] = res;
        int corrected = 0;
        for (int i = 0; i < 15; ++i)
            corrected |= bits[i] << i;
        p.FormatWord[copy] = corrected ^ FormatMask;
    }
    if (p.FormatErrors[0] < 0 && p.FormatErrors[1] < 0) return 3;
    // Copy 1 is used when copy 0 failed, or when copy 1 decoded with strictly fewer corrections.
    // Ties go to copy 0. Example: errors {2,1} use copy 1; {1,1} use copy 0.
    const int use =
        p.FormatErrors[0] < 0 || (p.FormatErrors[1] >= 0 && p.FormatErrors[1] < p.FormatErrors[0]);
    static constexpr int levelIndex[4] = {1, 0, 3, 2}; // level bits 00 M, 01 L, 10 H, 11 Q
    // data >> 3 is the level pair and the low three bits are the mask. Example: data 0b01101 gives
    // pair 01, index 0, 'L', and mask 5.
    p.ECIndex = levelIndex[data[use] >> 3];
    p.ECLevel = "LMQH"[p.ECIndex];
    p.Mask = data[use] & 7;
    return 0;
}

// Starts with every module as data (1). It then clears each in-grid cell of PatternCells, reading
// no more than MaxModelRowCount entries.
void TQRDecoder::startDataMap() {
    Proection& p = *block;
    const int n = p.Dim;
    for (int i = 0; i < n; ++i)
        std::memset(p.DataMap[i], 1, static_cast<size_t>(n));
    for (int k = 0; k < p.PatternCellCount && k < MaxModelRowCount; ++k) {
        const ProectionCell& cell = p.PatternCells[k];
        if (cell.row >= 0 && cell.row < n && cell.col >= 0 && cell.col < n) p.DataMap[cell.row][cell.col] = 0;
    }
}

// Needs Mask from definMaskLevel. Only modules still marked in DataMap get Unmasked = Grid XOR
// mask bit. Every other Unmasked entry keeps whatever it held before.
void TQRDecoder::buildMaskPatterns() {
    Proection& p = *block;
    const int n = p.Dim;
    if (n < 21 || n > MaxProectionRowCount) return;
    startDataMap();
    // Format information beside the three finders, the dark module included.
    for (int k = 0; k <= 8; ++k)
        p.DataMap[k][8] = p.DataMap[8][k] = 0;
    // Column 8 from row n-1 to n-8, and row 8 from column n-1 to n-8.
    for (int k = 1; k <= 8; ++k)
        p.DataMap[n - k][8] = p.DataMap[8][n - k] = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (p.DataMap[i][j])
                p.Unmasked[i][j] = static_cast<uint8_t>(p.Grid[i][j] ^ (maskBit(p.Mask, i, j) ? 1 : 0));
}
