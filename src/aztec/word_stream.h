#pragma once

// A bit stream over an array of codewords of 1 to 16 bits, and the text decoder that reads the
// corrected data codewords back from it.

#include "aztec/az_types.h"

namespace az {

class T_AZ_WordStream {
  public:
    bool fill = true;      // value of the bits of a freshly started word and of bits read past the end
    bool useH = false;     // H variants: append from the top bit down, read from bit 0 up; L the reverse
    bool stuffing = false; // reading drops the stuffed bit of a word whose other bits are all equal

    void Init(unsigned short* w, int b);
    void Clear();
    int Seek(int offset, int whence);
    bool EndOfStream() const { return pos >= length; }
    void Truncate() { length = pos; }
    void AppendBit(bool bit) {
        if (useH)
            AppendBitH(bit);
        else
            AppendBitL(bit);
    }
    void AppendBitH(bool bit);
    void AppendBitL(bool bit);
    bool GetBit();
    bool GetBitH() const;
    bool GetBitL() const;
    int GetBitsL(int n);
    // True once a read has gone past the end (and taken fill bits).
    bool Overrun() const { return overrun; }

    int Length() const { return length; }
    int BitsPerWord() const { return bitsPerWord; }
    // Words the stream may touch: the appends stop here so that a bad layer count cannot run past the
    // array (it holds capacity words plus the look-ahead word).
    void SetCapacity(int words) { capacity = words; }

  private:
    void SetPos(int p);
    void Preset();

    unsigned short* words = nullptr;
    int bitsPerWord = 1;
    int length = 0;
    int pos = 0;
    int wordIndex = 0;
    int bitIndex = 0;
    unsigned int mask = 1;
    unsigned int stuffMask = 0;
    int capacity = 0;
    bool overrun = false;
};

// The five text modes of ISO/IEC 24778 with their latches and shifts, byte runs, FNC1 and ECI flags.
class AZParseMap {
  public:
    ovBaseString<char> text;
    T_AZ_WordStream* stream = nullptr;
    int mode = 0; // 0 Upper, 1 Lower, 2 Mixed, 3 Punct, 4 Digit
    bool One = false;

    int ParseMap();

  private:
    enum Mode { Upper = 0, Lower = 1, Mixed = 2, Punct = 3, Digit = 4 };
    void ParseUpper();
    void ParseLower();
    void ParseMixed();
    void ParsePunct();
    void ParseDigit();
    void ParseBytes();
    // The next n bits; sets `cut` when the stream ended inside them. Such a code is the padding of the
    // last codeword completed by fill bits, not data, and is never turned into a character or byte.
    int Read(int n);
    bool cut = false;
    // After a character: true when a one-character shift ends here.
    bool ShiftDone();
    // The text of a table entry.
    void Emit(const char* entry);
};

} // namespace az
