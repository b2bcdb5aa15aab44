// Intelligent Mail codeword layer: bars to characters, characters to codewords, the frame check, the data
// value to the tracking and routing codes, and the repair of characters with a wrong count of ones.
#include <array>
#include <cstring>

#include "linear/postal/usps.h"

namespace {

constexpr int kCharBits = 13;
constexpr int kPatterns = 1 << kCharBits;
// The 5-of-13 and 2-of-13 tables together hold 1365 entries, equal to kRadix, so any table index
// is a codeword value for A..I.
constexpr int kTable5 = 1287; // 13 choose 5
constexpr int kTable2 = 78;   // 13 choose 2
constexpr int kTableD = kTable5 + kTable2;
constexpr int kRadix = 1365;          // codewords A..I
constexpr int kRadixJ = 636;          // codeword J, doubled in the symbol to carry the orientation
constexpr int kHighA = 659;           // codeword A carries frame-check bit 10 as this offset
// 1287 minus the 15 five-of-13 values that are their own reversal (middle bit set plus two of six
// mirrored bit pairs).
constexpr int kJOrientedLimit = 1272; // below it the 5-of-13 characters come in mirror pairs
constexpr uint16_t kNone = 0xFFFF;
// Set in a Table_DMinus entry when the pattern is the complement of the table entry.
constexpr uint16_t kInvertedFlag = 0x8000;

// Mirrors the 13 bits, so bit 0 goes to bit 12. For example, 1 becomes 4096.
constexpr int reverse13(int v) {
    int r = 0;
    for (int i = 0; i < kCharBits; ++i)
        if ((v >> i) & 1) r |= 1 << (kCharBits - 1 - i);
    return r;
}

// Each pass clears the lowest set bit, so n counts the ones.
constexpr int ones(int v) {
    int n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

// The N-of-13 character tables are built by the published rule: every 13-bit value with N ones, in
// increasing order, taken once with its bit-reversal; a value and its distinct reversal go pairwise to the
// front, a value that is its own reversal to the back.
constexpr void buildNof13(std::array<uint16_t, kTableD>& t, int n, int first, int length) {
    // lower fills from the front and upper from the back of this table's slice.
    int lower = first, upper = first + length - 1;
    for (int c = 0; c < kPatterns; ++c) {
        if (ones(c) != n) continue;
        const int r = reverse13(c);
        // A value whose reversal is smaller was already placed together with that reversal.
        if (r < c) continue;
        if (r == c) {
            t[static_cast<size_t>(upper--)] = static_cast<uint16_t>(c);
        } else {
            // The smaller value lands on an even index and its mirror on the following odd index;
            // Find_CodeWord_J_From_Table reads orientation from that parity.
            t[static_cast<size_t>(lower++)] = static_cast<uint16_t>(c);
            t[static_cast<size_t>(lower++)] = static_cast<uint16_t>(r);
        }
    }
}

// 5-of-13 entries take indices 0..1286 and 2-of-13 entries take 1287..1364.
constexpr std::array<uint16_t, kTableD> makeTableD() {
    std::array<uint16_t, kTableD> t{};
    buildNof13(t, 5, 0, kTable5);
    buildNof13(t, 2, kTable5, kTable2);
    return t;
}
constexpr std::array<uint16_t, kTableD> Table_D = makeTableD();

// Inverse lookup over all 8192 patterns. A complement has 8 or 11 ones, so it never collides with
// a table entry, and these four counts are the ones TestCount accepts. Any other pattern holds
// kNone.
constexpr std::array<uint16_t, kPatterns> makeTableDMinus() {
    std::array<uint16_t, kPatterns> t{};
    for (auto& e : t)
        e = kNone;
    for (int i = 0; i < kTableD; ++i) {
        const int c = Table_D[static_cast<size_t>(i)];
        t[static_cast<size_t>(c)] = static_cast<uint16_t>(i);
        t[static_cast<size_t>(~c & (kPatterns - 1))] = static_cast<uint16_t>(i | kInvertedFlag);
    }
    return t;
}
constexpr std::array<uint16_t, kPatterns> Table_DMinus = makeTableDMinus();

// The 11-bit frame check sequence over the 102 bits of a 13-byte value (the two high bits of byte 0 are
// not part of it): generator 0xF35, initial value 0x7FF.
constexpr int kFcsGenerator = 0xF35;
constexpr int kFcsInitial = 0x7FF;
constexpr int kFcsTop = 0x400;
constexpr int kFcsMask = 0x7FF;

// Shifts the bits in most significant first, feeding each into bit 10 of the register.
constexpr int fcsOfBytes(const int* bytes) {
    int fcs = kFcsInitial;
    for (int i = 0; i < TBinaryData::kDigits; ++i) {
        // Each byte is placed at bits 10..3. For byte 0, starting at bit 2 and shifting by a
        // further 2 feeds only its low six bits, giving 6 + 12 * 8 = 102 bits.
        int data = (bytes[i] & 0xFF) << 3;
        for (int bit = i == 0 ? 2 : 0; bit < 8; ++bit) {
            const int top = i == 0 ? (data << 2) : data;
            fcs = ((fcs ^ top) & kFcsTop) ? (fcs << 1) ^ kFcsGenerator : fcs << 1;
            fcs &= kFcsMask;
            data <<= 1;
        }
    }
    return fcs;
}

// Check of a value whose only nonzero byte is value at position.
constexpr int fcsOfByte(int position, int value) {
    int bytes[TBinaryData::kDigits] = {};
    bytes[position] = value;
    return fcsOfBytes(bytes);
}

constexpr int kFcsOfZero = fcsOfByte(0, 0);

// The check is linear in the value: each byte adds its own contribution to the check of zero.
constexpr std::array<std::array<uint16_t, 256>, TBinaryData::kDigits> makeTableCRC() {
    std::array<std::array<uint16_t, 256>, TBinaryData::kDigits> t{};
    for (int i = 0; i < TBinaryData::kDigits; ++i)
        for (int v = 0; v < 256; ++v)
            t[static_cast<size_t>(i)][static_cast<size_t>(v)] =
                static_cast<uint16_t>(fcsOfByte(i, v) ^ kFcsOfZero);
    return t;
}
// Built on first use: the whole table is beyond some compilers' limit on compile-time evaluation.
const std::array<std::array<uint16_t, 256>, TBinaryData::kDigits>& Table_CRC() {
    static const std::array<std::array<uint16_t, 256>, TBinaryData::kDigits> table = makeTableCRC();
    return table;
}

// Routing codes of 5, 9 and 11 digits are stored above these offsets, so that the lengths cannot collide.
constexpr int kRouting5 = 1;
constexpr int kRouting9 = 100001;
constexpr int kRouting11 = 1000100001;

// Peels count decimal digits from the low end of b, writing right to left, so leading zeros are
// kept. field needs count + 1 chars for the terminator.
void writeDigits(TBinaryData& b, char* field, int count) {
    for (int i = count - 1; i >= 0; --i)
        field[i] = static_cast<char>('0' + b.Div_Int(10));
    field[count] = 0;
}

} // namespace

// Bar positions 1..65 to character bits (0 = A .. 9 = J), descender and ascender; derived from symbols
// of the postal service's encoder rules and checked against an independent encoder's renders.
const ImbBarBit kImbDescender[kImbBars] = {
    {7, 2}, {1, 10}, {9, 12}, {5, 5},  {8, 9}, {0, 1}, {2, 5},  {4, 4},  {6, 3},  {3, 9},  {5, 11},
    {8, 5}, {9, 10}, {7, 1},  {3, 6},  {0, 3}, {6, 4}, {1, 1},  {7, 10}, {4, 0},  {6, 2},  {8, 11},
    {9, 8}, {2, 6},  {5, 1},  {1, 12}, {7, 3}, {5, 8}, {4, 6},  {3, 4},  {8, 4},  {7, 11}, {6, 0},
    {0, 6}, {2, 1},  {5, 9},  {4, 11}, {9, 5}, {3, 3}, {0, 7},  {1, 3},  {6, 10}, {8, 7},  {2, 11},
    {0, 8}, {4, 2},  {5, 10}, {9, 3},  {6, 5}, {7, 8}, {5, 0},  {2, 3},  {6, 12}, {3, 11}, {8, 8},
    {5, 4}, {1, 5},  {9, 1},  {8, 3},  {7, 0}, {4, 7}, {0, 12}, {2, 9},  {6, 8},  {3, 10},
};
const ImbBarBit kImbAscender[kImbBars] = {
    {4, 3},  {0, 0}, {2, 8},  {6, 11}, {3, 1}, {5, 12}, {1, 8},  {9, 11}, {8, 10}, {7, 6}, {1, 4},
    {2, 12}, {0, 2}, {6, 7},  {4, 9},  {8, 6}, {2, 7},  {9, 9},  {5, 2},  {3, 8},  {0, 4}, {1, 0},
    {3, 12}, {7, 7}, {4, 10}, {6, 9},  {8, 0}, {9, 7},  {2, 10}, {0, 5},  {5, 7},  {1, 9}, {9, 6},
    {4, 8},  {3, 2}, {8, 12}, {6, 1},  {7, 4}, {1, 2},  {2, 0},  {4, 1},  {3, 5},  {9, 4}, {5, 6},
    {7, 12}, {8, 1}, {3, 0},  {0, 9},  {2, 4}, {1, 7},  {4, 5},  {0, 10}, {9, 2},  {1, 6}, {7, 9},
    {0, 11}, {2, 2}, {4, 12}, {6, 6},  {3, 7}, {7, 5},  {1, 11}, {9, 0},  {5, 3},  {8, 2},
};

void TBinaryData::Zero_Int() {
    std::memset(Digit, 0, sizeof(Digit));
}

// Adds at the least significant digit and carries upward. The r < 0 branch borrows, which makes
// subtraction by a negative v work. Digit[0] is left unreduced.
void TBinaryData::Add_Int(int v) {
    Digit[kDigits - 1] += v;
    for (int i = kDigits - 1; i >= 1; --i) {
        int q = Digit[i] / 256, r = Digit[i] % 256;
        if (r < 0) {
            r += 256;
            --q;
        }
        Digit[i] = r;
        Digit[i - 1] += q;
    }
}

// Multiplies every digit first and then carries from the low end up.
void TBinaryData::Mul_Int(int v) {
    for (int& d : Digit)
        d *= v;
    for (int i = kDigits - 1; i >= 1; --i) {
        Digit[i - 1] += Digit[i] / 256;
        Digit[i] %= 256;
    }
}

// Long division from the most significant digit. Example: digits ..., 3, 232 (1000) divided by 10
// become ..., 0, 100 with remainder 0.
int TBinaryData::Div_Int(int v) {
    int rem = 0;
    for (int& d : Digit) {
        const int cur = rem * 256 + d;
        d = cur / v;
        rem = cur % v;
    }
    return rem;
}

// Builds v as a 13-digit value and compares digit by digit from the top, which needs both sides
// carried to 0..255.
int TBinaryData::Compare_Int(int v) const {
    TBinaryData other;
    other.Zero_Int();
    other.Add_Int(v);
    for (int i = 0; i < kDigits; ++i) {
        if (Digit[i] > other.Digit[i]) return 1;
        if (Digit[i] < other.Digit[i]) return -1;
    }
    return 0;
}

bool TBinaryData::operator==(const unsigned char* b) const {
    for (int i = 0; i < kDigits; ++i)
        if (Digit[i] != b[i]) return false;
    return true;
}

void TBinaryData::Set_Int_To(unsigned char* b) const {
    for (int i = 0; i < kDigits; ++i)
        b[i] = static_cast<unsigned char>(Digit[i]);
}

void TBinaryData::Set_Int_From(const unsigned char* b) {
    for (int i = 0; i < kDigits; ++i)
        Digit[i] = b[i];
}

uint16_t TBinaryData::CalcCRC() const {
    return ::CalcCRC(Digit);
}

void TCodeWords::Zero() {
    std::memset(this, 0, sizeof(*this));
}

uint16_t TableD(int index) {
    return index >= 0 && index < kTableD ? Table_D[static_cast<size_t>(index)] : kNone;
}

// Zeroes the characters, then for bars 1..65 sets one character bit per descender (value bit 2)
// and one per ascender (value bit 1). A full bar sets both, and Count tallies the ones set.
void ScanBar(TCodeWords& cw, const unsigned char* bars) {
    cw.Zero();
    for (int i = 1; i <= kImbBars; ++i) {
        const unsigned v = bars[i];
        if (v & 2) {
            const ImbBarBit& d = kImbDescender[i - 1];
            cw.Word[d.character] = static_cast<uint16_t>(cw.Word[d.character] | (1u << d.bit));
            ++cw.Count[d.character];
        }
        if (v & 1) {
            const ImbBarBit& a = kImbAscender[i - 1];
            cw.Word[a.character] = static_cast<uint16_t>(cw.Word[a.character] | (1u << a.bit));
            ++cw.Count[a.character];
        }
    }
}

// Mixed radix: ((A * 1365 + B) * 1365 + ... + I) * 636 + J, with J already halved.
void BaseFromCodeWords(const TCodeWords& cw, TBinaryData& b) {
    b.Zero_Int();
    b.Add_Int(cw.Word[0]);
    for (int i = 1; i <= 8; ++i) {
        b.Mul_Int(kRadix);
        b.Add_Int(cw.Word[i]);
    }
    b.Mul_Int(kRadixJ);
    b.Add_Int(cw.Word[9]);
}

// Inverse of BaseFromCodeWords, taking J first as the lowest digit. FCS is computed from the whole
// value first.
void CodeWordsFromBase(TCodeWords& cw, const TBinaryData& b) {
    TBinaryData v = b;
    cw.Zero();
    cw.FCS = v.CalcCRC();
    cw.Word[9] = static_cast<uint16_t>(v.Div_Int(kRadixJ));
    for (int i = 8; i >= 0; --i)
        cw.Word[i] = static_cast<uint16_t>(v.Div_Int(kRadix));
}

uint16_t CalcCRC(const int* digits) {
    int fcs = kFcsOfZero;
    for (int i = 0; i < TBinaryData::kDigits; ++i)
        fcs ^= Table_CRC()[static_cast<size_t>(i)][static_cast<size_t>(digits[i] & 0xFF)];
    return static_cast<uint16_t>(fcs);
}

// c is masked before the lookup, which keeps the index inside the table; a c of 8192 or more is
// then rejected.
bool ToTableD(uint16_t c, uint16_t& index, bool& inverted) {
    const uint16_t e = Table_DMinus[c & (kPatterns - 1)];
    if (c >= kPatterns || e == kNone) return false;
    index = e & (kPatterns - 1);
    inverted = (e & kInvertedFlag) != 0;
    return true;
}

bool TestTableD(uint16_t c) {
    return c < kPatterns && Table_DMinus[c] != kNone;
}

// r.High is cleared even on failure, so only TestNegA sets it.
bool TestNeg(uint16_t c, TCWT& r) {
    uint16_t index;
    bool inverted;
    r.High = 0;
    if (!ToTableD(c, index, inverted)) {
        r.CodeWord = kNone;
        r.Inverted = 0;
        return false;
    }
    r.CodeWord = index;
    r.Inverted = inverted;
    return true;
}

// For A, an index from 659 upward is taken down by 659, with High recording frame-check bit 10.
// For example, 700 becomes 41.
bool TestNegA(uint16_t c, TCWT& r) {
    if (!TestNeg(c, r)) return false;
    if (r.CodeWord >= kHighA) {
        r.CodeWord = static_cast<uint16_t>(r.CodeWord - kHighA);
        r.High = 1;
    }
    return true;
}

// 2 and 5 ones, and their complements 11 and 8, are valid and answer 0. 0 or 13 ones answer 2,
// which Check_CodeWords treats as fatal. Any other count answers 1, marking the character for
// repair.
int TestCount(int n) {
    if (n == 2 || n == 5 || n == 8 || n == 11) return 0;
    if (n == 0 || n == kCharBits) return 2;
    return 1;
}

// Bars is 1-based. RBars holds the same bars in reverse order with ascender and descender
// exchanged, so bar 1 as an ascender becomes RBars[65] = 2.
bool TDecodeUSPS::Init(const unsigned char* bars) {
    Reason = rr_USPS_Barcode;
    for (int i = 1; i <= kImbBars; ++i) {
        const uint8_t v = bars[i - 1];
        if (v > 3) return false;
        Bars[i] = v;
        RBars[kImbBars + 1 - i] = static_cast<uint8_t>(v == 1 ? 2 : v == 2 ? 1 : v);
    }
    return true;
}

// Gathers the characters with a repairable count, from J down to A. It fails on a fatal count or
// on more than MaxWrongCount of them.
bool TDecodeUSPS::Check_CodeWords() {
    WrongCount = 0;
    Reason = rr_USPS_Wrong_1;
    for (int i = 9; i >= 0; --i) {
        const int t = TestCount(Chars.Count[i]);
        if (t == 2) return false;
        if (t == 1) WrongList[WrongCount++] = i;
    }
    return WrongCount <= MaxWrongCount;
}

// J is accepted, complemented or not, only as a paired 5-of-13 entry. An odd index, the mirrored
// member, sets Reversed.
bool TDecodeUSPS::Find_CodeWord_J_From_Table() {
    Reason = rr_USPS_WrongJ;
    const uint16_t J = Chars.Word[9];
    uint16_t index;
    bool inverted;
    if (ToTableD(J, index, inverted) && index < kJOrientedLimit) {
        Reversed = index & 1;
        return true;
    }
    // The middle bar feeds both J (ascender, bit 6) and G (descender, bit 0): a bar read on the wrong side
    // of the centre line damages J, and G's bit stands in for it.
    const uint16_t alt = static_cast<uint16_t>((J & ~(1u << 6)) | ((Chars.Word[6] & 1u) << 6));
    if (alt != J && ToTableD(alt, index, inverted) && index < kJOrientedLimit) {
        Reversed = index & 1;
        return true;
    }
    return false;
}

// Reason names each character as it is tried, so a failure leaves the first bad one from J down. J
// must have an even index, which is then halved.
bool TDecodeUSPS::Find_CodeWords_From_Table() {
    for (int i = 9; i >= 0; --i) {
        Reason = rr_USPS_WrongA + i;
        const bool found = i == 0 ? TestNegA(Chars.Word[i], CWT[i]) : TestNeg(Chars.Word[i], CWT[i]);
        if (!found) return false;
        if (i == 9) {
            if (CWT[9].CodeWord & 1) return false;
            CWT[9].CodeWord = static_cast<uint16_t>(CWT[9].CodeWord / 2);
        }
    }
    return true;
}

// expected has bit i set when character i was read as a complement, and bit 10 set from A's High.
// For example, only C and J inverted give 4 + 512 = 516.
bool TDecodeUSPS::Find_FCS() {
    for (int i = 9; i >= 0; --i)
        if (CWT[i].CodeWord == kNone) return false;
    int expected = 0;
    TCodeWords cw;
    cw.Zero();
    for (int i = 0; i < 10; ++i) {
        if (CWT[i].Inverted) expected |= 1 << i;
        cw.Word[i] = CWT[i].CodeWord;
    }
    if (CWT[0].High) expected |= 1 << 10;
    TBinaryData b;
    BaseFromCodeWords(cw, b);
    if (b.CalcCRC() != expected) {
        Reason = rr_USPS_Wrong_CRC;
        return false;
    }
    Reason = rr_USPS_Restore;
    TCodeWords back;
    // The round trip rejects a codeword that is not below its radix. For example, J = 640 decodes
    // back as 4 with the next digit one higher.
    CodeWordsFromBase(back, b);
    for (int i = 0; i < 10; ++i)
        if (back.Word[i] != cw.Word[i]) return false;
    CodeWords = cw;
    CodeWords.FCS = static_cast<uint16_t>(expected);
    b.Set_Int_To(BinData);
    return true;
}

// Tries every valid single-bit change of wrong character `level` and of the ones after it; false at once
// when two repairs that pass the frame check give different data values.
bool TDecodeUSPS::Repair(int level, int wrong, bool& remembered, uint16_t* chosen) {
    // Depth-first over the wrong characters: each level tries every single-bit change that lands
    // in the table. The last level runs the full lookup and frame check, so up to 13^wrong
    // candidates are tried. Each exit restores the character.
    uint16_t& c = Chars.Word[WrongList[level]];
    const uint16_t read = c;
    for (int bit = kCharBits - 1; bit >= 0; --bit) {
        const uint16_t changed = static_cast<uint16_t>(read ^ (1u << bit));
        if (!TestTableD(changed)) continue;
        c = changed;
        if (level + 1 < wrong) {
            if (!Repair(level + 1, wrong, remembered, chosen)) {
                c = read;
                return false;
            }
            continue;
        }
        if (!Find_CodeWords_From_Table() || !Find_FCS()) continue;
        // Keeps the first passing data value and its characters; a later pass with a different
        // value makes the repair ambiguous.
        if (!SolutionFound) {
            FirstSolution.Set_Int_From(BinData);
            SolutionFound = 1;
            remembered = true;
            for (int k = 0; k < wrong; ++k)
                chosen[k] = Chars.Word[WrongList[k]];
        } else if (!(FirstSolution == BinData)) {
            c = read;
            return false;
        }
    }
    c = read;
    return true;
}

// On success, writes back the chosen characters and decodes once more. The search left CWT,
// CodeWords and BinData from whichever candidate it tried last.
bool TDecodeUSPS::Find_CodeWords_From_Table_Correct(int wrong) {
    uint16_t read[10], chosen[10];
    for (int k = 0; k < wrong; ++k)
        read[k] = Chars.Word[WrongList[k]];
    bool remembered = false;
    const bool unambiguous = Repair(0, wrong, remembered, chosen);
    if (!unambiguous || !remembered) {
        for (int k = 0; k < wrong; ++k)
            Chars.Word[WrongList[k]] = read[k];
        return false;
    }
    for (int k = 0; k < wrong; ++k)
        Chars.Word[WrongList[k]] = chosen[k];
    return Find_CodeWords_From_Table() && Find_FCS();
}

bool TDecodeUSPS::TestDecode() {
    if (!Check_CodeWords()) return false;
    if (WrongCount == 0) {
        if (!Find_CodeWords_From_Table() || !Find_FCS()) return false;
    } else if (!Find_CodeWords_From_Table_Correct(WrongCount)) {
        return false;
    }
    return Restore_Zip_Code();
}

// Peels fields from the low end of the value: serial, mailer, service type, then the barcode id's
// second digit in base 5 and first in base 10. What remains is the routing code, taken from the
// largest offset it reaches. For example, 12346 gives "12345".
bool TDecodeUSPS::Restore_Zip_Code() {
    TBinaryData b;
    b.Set_Int_From(BinData);
    writeDigits(b, SerialNumber, 9);
    writeDigits(b, MailerId, 6);
    writeDigits(b, ServiceTypeId, 3);
    BarcodeId[1] = static_cast<char>('0' + b.Div_Int(5));
    BarcodeId[0] = static_cast<char>('0' + b.Div_Int(10));
    BarcodeId[2] = 0;
    if (b.Compare_Int(kRouting11) >= 0) {
        b.Add_Int(-kRouting11);
        writeDigits(b, RoutingCode, 11);
    } else if (b.Compare_Int(kRouting9) >= 0) {
        b.Add_Int(-kRouting9);
        writeDigits(b, RoutingCode, 9);
    } else if (b.Compare_Int(kRouting5) >= 0) {
        b.Add_Int(-kRouting5);
        writeDigits(b, RoutingCode, 5);
    } else {
        RoutingCode[0] = 0;
    }
    Reason = rr_USPS_Ok;
    return true;
}

// J's parity picks a direction first. Otherwise both directions are tried, and a symbol that
// decodes both ways is rejected.
bool TDecodeUSPS::Decode(const unsigned char* bars) {
    SolutionFound = 0;
    if (!Init(bars)) return false;
    WrongCount = 0;
    ScanBar(Chars, Bars);
    if (Find_CodeWord_J_From_Table()) {
        if (Reversed == 1) ScanBar(Chars, RBars);
        if (TestDecode()) return true;
    }
    WrongCount = 0;
    Reversed = 0;
    ScanBar(Chars, Bars);
    // After a forward decode, the reverse is tried as well. The text fields keep the forward
    // result when the reverse fails, since only Restore_Zip_Code writes them.
    if (TestDecode()) {
        Reversed = 1;
        WrongCount = 0;
        ScanBar(Chars, RBars);
        if (TestDecode()) return false;
        Reversed = 0;
        return true;
    }
    // Forward failed: reverse order alone decides.
    Reversed = 1;
    WrongCount = 0;
    ScanBar(Chars, RBars);
    return TestDecode();
}
