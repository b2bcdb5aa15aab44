#pragma once

#include "PDF417/reed_solomon.h"

// Conversion of corrected PDF417 and composite-component codewords into data: text, byte and numeric
// compaction with their shifts and latches, ECI designators (read and dropped), the Macro PDF417
// control block (read and dropped), the 918/920 linkage codewords and the base-928 bit packing of CC-A
// components. Decodation then turns the result into the caller's text: plain data as it is, GS1
// composite data (a linkage codeword or a CC-A component) through the composite bit-field encodation.

// Converted bytes: a PDF417 symbol yields at most about 2,720 (numeric compaction of 928 codewords).
constexpr int CV_MaxBytes = 6000;
// Digits of a numeric group: 15 base-900 codewords are below 10^45, plus two digits of headroom.
constexpr int CV_NumericDigits = 47;

// w900to10: the m base-900 codewords (most significant first) as decimal digits, least significant first
// (CV_NumericDigits slots); returns their count, or -1 when the value is below 100.
int w900to10(const int* codewords, int m, int* digits);
// w900to256: five base-900 codewords as six bytes, most significant first.
void w900to256(const int* codewords, unsigned char* bytes);

class TConvert {
  public:
    enum Codeword {
        PDFTextLatch = 900,
        PDFByteLatch901 = 901,
        PDFNumericLatch = 902,
        PDFByteShift = 913,
        PDF_918 = 918,
        PDF_920 = 920,
        PDFByteLatch924 = 924,
        PDF_ECI_925 = 925,
        PDF_ECI_926 = 926,
        PDF_ECI_927 = 927,
        PDF_Macro = 928,
    };
    enum Mode {
        encPDFText = 1,
        encPDFByte924 = 2,
        encPDFByte901 = 3,
        encPDFNumeric = 4,
        encPDFECI_927 = 5,
        encPDFECI_926 = 6,
        encPDFECI_925 = 7,
        encMacro = 8,
        encPDFMicroVariant = 9,
        encPDFByte913 = 13,
        enc918 = 18,
        enc920 = 20,
    };

    // The codeword sequence: filled and corrected in place by the readers, in reading order when
    // converted.
    int Codewords[RS_MaxCodewords] = {};

    // Reverses Codewords[0..last] (reading order <-> power order).
    void SwapPDFWords(int last);

    // PDF417: codewords 1 .. L-1, L = Codewords[0] (the symbol length descriptor). 1 success, 0 failure.
    int ConvertPDFArray();
    // Composite component of MicroPDF417 structure (CC-B): codewords 0 .. n-1.
    int ConvertPDFArrayMicro(int n);
    // CC-A component: codewords 0 .. n-1 packed in base 928.
    int ConvertPDFArrayMicroVariant(int n);
    // The conversion proper of Codewords[start .. n-1]: 1 success, 0 at a reserved or out-of-range mode
    // codeword (the bytes so far stay).
    int ConvertPDFArray_Run(int n, int start);

    // Appends the decoded text to out from out[length] on, terminates it and updates length; never writes
    // at or past out[capacity]. GS1 FNC1 is written as the byte 0x0F.
    void Decodation(char* out, int& length, int capacity);

    const unsigned char* ConvertedBytes() const { return Bytes; }
    int ByteCount() const { return ByteTotal; }
    int BitCount() const { return BitTotal; }
    bool IsVariant() const { return Variant; }
    bool HasLinkage() const { return Linkage; }

    // Writes the n (at most 64) low bits of value, most significant first, from bit position bitPos on.
    void ToBits(int bitPos, int n, unsigned long long value);

    // Bit reader over the converted bytes (bit 7 of a byte first). Reads at or past the bit count give 0
    // and leave the end flag set.
    int GetBit();
    int GetBits(int n);
    int GetBits(int init, int n);
    void BackBits(int n);
    bool EndOfBits() const { return BitsEnded; }

  private:
    void PutByte(int value);

    void ConvertPDFText(int n, int& p);
    void ConvertPDFBytes(int n, int& p, int mode);
    void ConvertPDFNumeric(int n, int& p);
    void ConvertPDFECI_927(int n, int& p);
    void ConvertPDFECI_926(int n, int& p);
    void ConvertPDFECI_925(int n, int& p);
    void ConvertPDFMacroControl(int n, int& p);
    void ConvertMicroVariant(int n, int& p);

    // GS1 composite decodation (composite_convert.cpp).
    void Put(char c);
    void PutNumber(int value);
    void Decode_Standard();
    void Decode_Variant();
    void Decode_10_Decodation();
    void Decode_11_Decodation();
    void Decode_11_Numeric_Decodation();
    void Decode_11_AlphaNumeric_Decodation();
    void Decode_11_Alpha_Decodation();
    void decodation_RSS_Date(int value);
    void Decode_Variant_General_Decodation(int alphanumericStart);

    bool Variant = false;
    unsigned char Bytes[CV_MaxBytes + 1] = {};
    int ByteTotal = 0;
    int BitTotal = 0;
    bool BitsEnded = false;
    int BitPos = 0;
    bool Linkage = false;
    char* OutPtr = nullptr;
    int OutLength = 0;
    int OutCapacity = 0;
};
