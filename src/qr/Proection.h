#pragma once

#include <cstdint>

// Side of the largest symbol, version 40 (17 + 4 x 40 modules).
constexpr int MaxProectionRowCount = 177;
// Function-pattern cells listed for the version 40 check: 3 finders x 64 + 2 timing lines x 161 +
// 46 alignment patterns x 25 + 2 version blocks x 18 = 1700, rounded up.
constexpr int MaxModelRowCount = 1800;
// Codewords of a version 40 symbol.
constexpr int MaxDataCapacity = 3706;
// Longest text of one symbol: the 7089 digits of a numeric version 40-L symbol.
constexpr int MaxResLen = 7089;
// Text buffer: the three-unit symbology identifier, MaxResLen units and the terminating 0 unit.
constexpr int MaxTextUnits = MaxResLen + 4;

struct ProectionCell {
    int32_t col;
    int32_t row;
};

struct ModuleCell {
    uint8_t row;
    uint8_t col;
};

// One symbol on its way from the sampled image to the decoded text: the module grid with its expected
// function patterns, the codewords before and after correction, the text and the symbol parameters.
// The decoder owns exactly one; nothing clears it between candidates.
struct Proection {
    int32_t Version;
    int32_t ECIndex; // QR 0 L, 1 M, 2 Q, 3 H; Micro QR 0 L, 1 M, 2 Q
    char ECLevel;    // 'L', 'M', 'Q', 'H', or '?' before the format information is read
    int32_t Mask;    // -1 before the format information is read
    int32_t Dim;     // modules per side
    uint8_t Grid[MaxProectionRowCount][MaxProectionRowCount]; // grey values while sampling, then 1 dark
    uint8_t Unmasked[MaxProectionRowCount][MaxProectionRowCount];
    uint8_t Standard[MaxProectionRowCount][MaxProectionRowCount]; // expected function modules, 1 dark
    ProectionCell PatternCells[MaxModelRowCount];
    int32_t PatternMismatch;
    int32_t Corrected; // corrected codewords; -13 uncorrectable; -1 before correction ran
    int32_t PatternCellCount;
    uint8_t DataMap[MaxProectionRowCount][MaxProectionRowCount]; // 1 where a module carries codeword bits
    uint8_t RawCodewords[MaxDataCapacity];                       // in placement order
    int32_t BlockCapacity;                                       // error-correction codewords per block / 2
    int32_t MaxBlockCorrections; // most codewords corrected in one block; -1 none or failed
    uint8_t MeanGray;
    uint8_t GrayGrid[MaxProectionRowCount][MaxProectionRowCount]; // grey value at each module centre
    uint8_t CodewordBlock[MaxDataCapacity];                       // block number + 1, placement order
    ModuleCell BitCells[MaxDataCapacity * 8];                     // module of bit b of codeword i at 8 i + b
    int32_t FormatWord[2];     // corrected 15-bit word of each copy, masked as printed
    int32_t FormatErrors[2];   // bits corrected (0..3) or -13
    uint8_t FormatRows[2][15]; // module of each format bit, index 14 - bit number
    uint8_t FormatCols[2][15];
    uint8_t VersionSource; // 0 none, 1 top-right block, 2 bottom-left block
    int32_t VersionCode[2];
    uint8_t Codewords[MaxDataCapacity]; // data codewords of every block, then their check codewords
    int32_t TotalCodewords;
    uint16_t TextUnits[MaxTextUnits]; // symbology identifier in units 0..2, then the data
    int32_t BitPos;
    int32_t TextLength; // identifier included
    uint8_t AppIndicator;
    int8_t MicroModeBits;
    int8_t MicroTermBits;
    int32_t MicroDataBits;
    uint8_t Micro;
    uint8_t Mirrored;
};
