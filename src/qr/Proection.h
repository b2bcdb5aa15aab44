#pragma once

#include <cstdint>

constexpr int MaxProectionRowCount = 177; // side of version 40
constexpr int MaxModelRowCount = 1800;    // function-pattern cells of version 40
constexpr int MaxDataCapacity = 3706;     // codewords of version 40
constexpr int MaxResLen = 7089;           // digits of a version 40-L numeric symbol

// One sampled symbol from the module grid to the decoded text.
struct Proection {
    int32_t Version;
    int32_t ECIndex;
    char ECLevel;
    int32_t Mask;
    int32_t Dim;
    uint8_t Grid[MaxProectionRowCount][MaxProectionRowCount];
    uint8_t Unmasked[MaxProectionRowCount][MaxProectionRowCount];
    uint8_t Standard[MaxProectionRowCount][MaxProectionRowCount];
    int32_t PatternCells[MaxModelRowCount][2];
    int32_t PatternMismatch;
    int32_t Corrected;
    int32_t PatternCellCount;
    uint8_t DataMap[MaxProectionRowCount][MaxProectionRowCount];
    uint8_t RawCodewords[MaxDataCapacity];
    int32_t BlockCapacity;
    int32_t MaxBlockCorrections;
    uint8_t MeanGray;
    uint8_t GrayGrid[MaxProectionRowCount][MaxProectionRowCount];
    uint8_t CodewordBlock[MaxDataCapacity];
    uint8_t BitCells[MaxDataCapacity * 8][2]; // (row, column)
    int32_t FormatWord[2];
    int32_t FormatErrors[2];
    uint8_t FormatRows[2][15];
    uint8_t FormatCols[2][15];
    uint8_t VersionSource;
    int32_t VersionCode[2];
    uint8_t Codewords[MaxDataCapacity];
    int32_t TotalCodewords;
    uint16_t TextUnits[MaxResLen + 3];
    int32_t BitPos;
    int32_t TextLength;
    uint8_t AppIndicator;
    int8_t MicroModeBits;
    int8_t MicroTermBits;
    int32_t MicroDataBits;
    uint8_t Micro;
    uint8_t Mirrored;
};
