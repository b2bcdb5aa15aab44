#pragma once

#include <cstdint>

struct Proection;

// Turns the corrected data codewords of a symbol into text.
class TQRParser {
  public:
    int convert2res(Proection* p);

    uint8_t EciFlag = 0;
    int32_t DataCodewords = 0;
};
