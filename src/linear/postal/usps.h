#pragma once

#include <cstdint>

// Intelligent Mail codeword layer: 65 bar states to the 20-digit tracking code and the routing code,
// with a bounded repair of damaged characters and a choice of reading direction.

// A 104-bit value as 13 base-256 digits, most significant first; the data value of a symbol has 102 bits.
struct TBinaryData {
    static constexpr int kDigits = 13;
    int Digit[kDigits];

    void Zero_Int();
    void Add_Int(int v);
    void Mul_Int(int v);
    int Div_Int(int v); // the quotient replaces the value; answers the remainder
    int Compare_Int(int v) const;
    bool operator==(const unsigned char* b) const;
    void Set_Int_To(unsigned char* b) const;
    void Set_Int_From(const unsigned char* b);
    uint16_t CalcCRC() const;
};

// Ten characters or codewords A..J, the frame check sequence and each character's count of ones.
struct TCodeWords {
    uint16_t Word[10];
    uint16_t FCS;
    int16_t Count[10];
    void Zero();
};

// One looked-up character.
struct TCWT {
    uint8_t Inverted;  // the character was the complement of a table entry
    uint8_t High;      // codeword A only: 659 was taken off (frame-check bit 10)
    uint16_t CodeWord; // 0xFFFF: no valid character
};

// Reason codes of the last decode; the engine does not read them.
enum UspsReason {
    rr_USPS_Ok = 0,
    rr_USPS_WrongA = 12, // .. rr_USPS_WrongJ: character A .. J is no valid character (or J is odd)
    rr_USPS_WrongJ = 21,
    rr_USPS_Wrong_CRC = 22,
    rr_USPS_Wrong_1 = 23,
    rr_USPS_Barcode = 24,
    rr_USPS_Restore = 25,
};

constexpr int kImbBars = 65;
constexpr int kImbMaxWrong = 4; // a repair of k characters tests up to 13^k candidates

struct TDecodeUSPS {
    uint8_t Reversed = 0; // 1: read in reverse bar order with ascender and descender exchanged
    int Reason = rr_USPS_Ok;
    int WrongCount = 0;
    char BarcodeId[3] = {};
    char ServiceTypeId[4] = {};
    char MailerId[7] = {};
    char SerialNumber[10] = {};
    char RoutingCode[12] = {};
    uint8_t Bars[kImbBars + 1] = {};  // index 1..65, in the given order
    uint8_t RBars[kImbBars + 1] = {}; // reverse order, ascender and descender exchanged
    TCodeWords Chars = {};
    TCodeWords CodeWords = {};
    TCWT CWT[10] = {};
    uint8_t BinData[TBinaryData::kDigits] = {};
    int WrongList[10] = {}; // indices into Chars.Word, in the order J .. A
    TBinaryData FirstSolution = {};
    uint8_t SolutionFound = 0;
    int MaxWrongCount = 1;

    void SetMaxWrongCount(int n) { MaxWrongCount = n < 0 ? 0 : n > kImbMaxWrong ? kImbMaxWrong : n; }
    // bars[0..64]: 0 tracker, 1 ascender, 2 descender, 3 full, in scan order.
    bool Decode(const unsigned char* bars);

  private:
    bool Init(const unsigned char* bars);
    bool Check_CodeWords();
    bool Find_CodeWord_J_From_Table();
    bool Find_CodeWords_From_Table();
    bool Find_FCS();
    bool Repair(int level, int wrong, bool& remembered, uint16_t* chosen);
    bool Find_CodeWords_From_Table_Correct(int wrong);
    bool TestDecode();
    bool Restore_Zip_Code();
};

// Table lookups and conversions of the codeword layer, shared with the tests.
void ScanBar(TCodeWords& cw, const unsigned char* bars); // bars[1..65]
void BaseFromCodeWords(const TCodeWords& cw, TBinaryData& b);
void CodeWordsFromBase(TCodeWords& cw, const TBinaryData& b);
uint16_t CalcCRC(const int* digits);
bool ToTableD(uint16_t c, uint16_t& index, bool& inverted);
bool TestTableD(uint16_t c);
bool TestNeg(uint16_t c, TCWT& r);
bool TestNegA(uint16_t c, TCWT& r);
int TestCount(int ones);
uint16_t TableD(int index); // 13-bit character of codeword index 0..1364
// Which bit of which character (0 = A .. 9 = J) the descender or the ascender of a bar sets.
struct ImbBarBit {
    uint8_t character;
    uint8_t bit;
};
extern const ImbBarBit kImbDescender[kImbBars];
extern const ImbBarBit kImbAscender[kImbBars];
