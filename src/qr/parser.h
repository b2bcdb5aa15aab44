#pragma once

#include "qr/Proection.h"

#include <cstdint>

// Mode indicators of QR Code (4 bits).
enum QRMode {
    MODE_TERMINATOR = 0,
    MODE_NUMERIC = 1,
    MODE_ALFANUMERIC = 2,
    MODE_STRUCTURED_APPEND = 3,
    MODE_8BIT_BYTE = 4,
    MODE_FNC1_FIRST = 5,
    MODE_ECI_BASIC = 7,
    MODE_KANJI = 8,
    MODE_FNC1_SECOND = 9,
    MODE_ECI_BEGIN = 14,
    MODE_ECI_END = 15
};

// Turns the corrected data codewords of a QR Code or Micro QR symbol into 16-bit text units behind
// the three-unit symbology identifier ]Q1 (]Q3/]Q5 with FNC1 in first/second position, one higher
// with ECI).
class TQRParser {
  public:
    uint8_t EciFlag = 0;
    int32_t DataCodewords = 0; // the stream holds 8 x DataCodewords bits

    // Parses the whole stream from BitPos 0 into TextUnits (the caller writes the terminating 0 at
    // TextLength). 0 success, 5 invalid stream, 10 structured append, -5 reserved Micro QR mode.
    int convert2res(Proection* p);
    // Converts one segment of count characters (mode 1, 2, 4 or 8) at TextLength and advances
    // TextLength by the units written; 0, or 5 when the stream runs out or holds an invalid value.
    int converter(int mode, int count, Proection* p);
    // The len-bit big-endian value at bit pos (bit 0 the most significant bit of data[0]).
    static int bitsToInt(const uint8_t* data, int pos, int len);

  private:
    int streamBits() const;
    // Reads len bits at BitPos into value; false when they run past the stream.
    bool read(Proection* p, int len, int& value) const;
    int readEciDesignator(Proection* p);
    int qrRound(Proection* p, bool& end, bool& eciPending);
    int microRound(Proection* p, bool& end);
    int segment(Proection* p, int mode, int countBits);
};
