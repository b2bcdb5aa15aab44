/*
 * Converts a corrected PDF417 codeword array, held in Codewords, into the byte buffer Bytes, or
 * into a packed bit stream for the micro variant. An entry point resets the output, and
 * ConvertPDFArray_Run walks the codewords, letting each mode codeword choose a converter for the
 * data codewords behind it. Each converter stops at the next mode codeword and leaves its index to
 * the run loop. ECI and macro fields are stepped over without output. GetBit, GetBits and BackBits
 * then read Bytes as a bit stream up to BitTotal.
 */
#include "PDF417/convert.h"

#include <cstdint>

namespace {

// Text compaction sub-modes of ISO/IEC 15438. An entry above 7 is the character; 0..7 are
// the controls al, ll, ml, pl (latches to alpha, lower, mixed, punctuation) and as, ls, ms, ps (shifts
// for one character to the same): control c selects sub-mode c mod 4 and latches when c < 4.
enum TextSubMode { SubAlpha = 0, SubLower = 1, SubMixed = 2, SubPunctuation = 3 };
constexpr int TextControlLimit = 7;
constexpr int TextLatchLimit = 4;
constexpr int TextValuesPerCodeword = 30;

constexpr unsigned char al = 0, ll = 1, ml = 2, pl = 3, as = 4, ps = 7;

constexpr unsigned char PDFtextAlpha[30] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                            'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T',
                                            'U', 'V', 'W', 'X', 'Y', 'Z', ' ', ll,  ml,  ps};
constexpr unsigned char PDFtextLower[30] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                                            'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't',
                                            'u', 'v', 'w', 'x', 'y', 'z', ' ', as,  ml,  ps};
constexpr unsigned char PDFtextMixed[30] = {'0', '1',  '2',  '3', '4', '5', '6', '7', '8', '9',
                                            '&', '\r', '\t', ',', ':', '#', '-', '.', '$', '/',
                                            '+', '%',  '*',  '=', '^', pl,  ' ', ll,  al,  ps};
constexpr unsigned char PDFtextPunctuation[30] = {';', '<',  '>',  '@', '[', '\\', ']', '_', '`',  '~',
                                                  '!', '\r', '\t', ',', ':', '\n', '-', '.', '$',  '/',
                                                  '"', '|',  '*',  '(', ')', '?',  '{', '}', '\'', al};
// Indexed first by sub-mode, then by a base-30 value 0..29.
constexpr const unsigned char* PDFtextTables[4] = {PDFtextAlpha, PDFtextLower, PDFtextMixed,
                                                   PDFtextPunctuation};

constexpr int ModeCodewordFirst = 900;
constexpr int NumericGroupMax = 15; // 15 base-900 codewords carry up to 44 digits after the leading 1
constexpr int ByteGroupCodewords = 5;
constexpr int ByteGroupBytes = 6;
constexpr int MacroSegmentIndexCodewords = 2;
constexpr int MacroFileIdMax = 101;
constexpr int VariantGroupCodewords = 7; // 928^7 < 2^69: seven codewords fill 69 bits
constexpr int VariantGroupBits = 69;
constexpr int VariantLimbs = 5; // 80 bits of 16-bit limbs hold a group's value
constexpr int VariantBase = 928;

// Codewords 0..899 carry data; 900..928 are mode codewords. Anything else never comes from a symbol and
// ends the conversion like a reserved codeword.
bool IsData(int codeword) {
    return codeword >= 0 && codeword < ModeCodewordFirst;
}

// A numeric group below 100 is only valid as "1" and one digit: the last group of a run whose digit count
// leaves one over after groups of 44.
constexpr int OneDigitGroupFirst = 10;
constexpr int OneDigitGroupLast = 19;

// Mode of a codeword of 900 or more; 0 for the reserved values and anything above 928.
int ModeOf(int codeword) {
    switch (codeword) {
    case TConvert::PDFTextLatch:
        return TConvert::encPDFText;
    case TConvert::PDFByteLatch901:
        return TConvert::encPDFByte901;
    case TConvert::PDFNumericLatch:
        return TConvert::encPDFNumeric;
    case TConvert::PDFByteShift:
        return TConvert::encPDFByte913;
    case TConvert::PDF_918:
        return TConvert::enc918;
    case TConvert::PDF_920:
        return TConvert::enc920;
    case TConvert::PDFByteLatch924:
        return TConvert::encPDFByte924;
    case TConvert::PDF_ECI_925:
        return TConvert::encPDFECI_925;
    case TConvert::PDF_ECI_926:
        return TConvert::encPDFECI_926;
    case TConvert::PDF_ECI_927:
        return TConvert::encPDFECI_927;
    case TConvert::PDF_Macro:
        return TConvert::encMacro;
    default:
        return 0;
    }
}

} // namespace

// Applies Horner's rule in base 900 over a little-endian decimal array, where digits[0] is the
// units. Codewords {1, 624} give 1524: digits 4, 2, 5, 1 and a count of 4. A value below 100,
// including an empty group, returns -1.
int w900to10(const int* codewords, int m, int* digits) {
    for (int i = 0; i < CV_NumericDigits; ++i)
        digits[i] = 0;
    for (int k = 0; k < m; ++k) {
        int carry = codewords[k];
        for (int i = 0; i < CV_NumericDigits; ++i) {
            const int v = digits[i] * 900 + carry;
            digits[i] = v % 10;
            carry = v / 10;
        }
    }
    int count = CV_NumericDigits;
    while (count > 0 && digits[count - 1] == 0)
        --count;
    return count < 3 ? -1 : count;
}

// Five base-900 codewords are summed in 64 bits, since 900^5 is about 5.9e14. The sum is split
// big-endian into six bytes, the last byte taking the lowest eight bits.
void w900to256(const int* codewords, unsigned char* bytes) {
    uint64_t value = 0;
    for (int k = 0; k < ByteGroupCodewords; ++k)
        value = value * 900 + static_cast<uint64_t>(codewords[k]);
    for (int i = ByteGroupBytes - 1; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

void TConvert::SwapPDFWords(int last) {
    if (last >= RS_MaxCodewords) last = RS_MaxCodewords - 1;
    for (int i = 0, j = last; i < j; ++i, --j) {
        const int t = Codewords[i];
        Codewords[i] = Codewords[j];
        Codewords[j] = t;
    }
}

// Bytes past CV_MaxBytes are dropped, and only the low eight bits of the value are stored.
void TConvert::PutByte(int value) {
    if (ByteTotal < CV_MaxBytes) Bytes[ByteTotal++] = static_cast<unsigned char>(value & 0xFF);
}

// Codewords[0] is taken as the count of codewords including itself, so conversion runs over
// indexes 1..Codewords[0]-1.
int TConvert::ConvertPDFArray() {
    Variant = false;
    return ConvertPDFArray_Run(Codewords[0], 1);
}

// The caller gives the codeword count, and conversion starts at index 0 with no length codeword.
int TConvert::ConvertPDFArrayMicro(int n) {
    Variant = false;
    return ConvertPDFArray_Run(n, 0);
}

// As above, but the run starts in the bit-packed micro-variant mode, which takes every codeword.
int TConvert::ConvertPDFArrayMicroVariant(int n) {
    Variant = true;
    return ConvertPDFArray_Run(n, 0);
}

// Returns 0 when n is out of range or a reserved codeword appears, and 1 otherwise. The mode
// persists across data codewords, so data left by a converter that stopped is handed back under
// the same mode. ECI designators, 918 and 920 fall back to the initial mode; macro control and the
// micro variant end the run.
int TConvert::ConvertPDFArray_Run(int n, int start) {
    ByteTotal = 0;
    BitTotal = 0;
    BitPos = 0;
    BitsEnded = false;
    Linkage = false;
    Bytes[0] = 0;
    if (n < 0 || n > RS_MaxCodewords || start < 0) return 0;

    const int initial = Variant ? encPDFMicroVariant : encPDFText;
    int mode = initial;
    int p = start;
    bool done = false;
    while (p < n && !done) {
        const int codeword = Codewords[p];
        if (!IsData(codeword)) {
            mode = ModeOf(codeword);
            if (mode == 0) return 0;
            // A shift with nothing after it has nothing to shift: the data ends there.
            if (mode == encPDFByte913 && p + 1 >= n) break;
            ++p;
        }
        switch (mode) {
        case encMacro:
            ConvertPDFMacroControl(n, p);
            done = true;
            break;
        case encPDFMicroVariant:
            ConvertMicroVariant(n, p);
            done = true;
            break;
        case encPDFText:
            ConvertPDFText(n, p);
            break;
        case encPDFByte924:
        case encPDFByte901:
            ConvertPDFBytes(n, p, mode);
            break;
        case encPDFNumeric:
            ConvertPDFNumeric(n, p);
            break;
        case encPDFByte913:
            --p; // the text converter takes the shift itself
            ConvertPDFText(n, p);
            break;
        case encPDFECI_927:
            ConvertPDFECI_927(n, p);
            mode = initial;
            break;
        case encPDFECI_926:
            ConvertPDFECI_926(n, p);
            mode = initial;
            break;
        case encPDFECI_925:
            ConvertPDFECI_925(n, p);
            mode = initial;
            break;
        case enc920:
            // Recorded so that Decodation reads the data as a bit stream instead of copying bytes.
            Linkage = true;
            mode = initial;
            break;
        default: // enc918
            mode = initial;
            break;
        }
    }
    Bytes[ByteTotal] = 0;
    // The micro variant sets its own bit count; every other path exposes all bytes at 8 bits each.
    if (BitTotal == 0) BitTotal = 8 * ByteTotal;
    return 1;
}

// Each codeword carries two base-30 values, the high one first: 237 gives 7 ('H' in alpha) and 27
// (latch to lower). The sub-mode restarts at alpha on every call, that is, after any mode
// codeword.
void TConvert::ConvertPDFText(int n, int& p) {
    int sub = SubAlpha;
    int latched = SubAlpha;
    bool shifted = false;
    while (p < n) {
        const int codeword = Codewords[p];
        if (!IsData(codeword)) {
            // A byte shift writes the next codeword as one byte and ends a pending one-character
            // shift. Any other mode codeword ends text, with p left on it for the caller.
            if (codeword != PDFByteShift || p + 1 >= n) return;
            PutByte(Codewords[p + 1]);
            if (shifted) sub = latched;
            shifted = false;
            p += 2;
            continue;
        }
        const int values[2] = {codeword / TextValuesPerCodeword, codeword % TextValuesPerCodeword};
        for (int v : values) {
            const unsigned char entry = PDFtextTables[sub][v];
            if (entry > TextControlLimit) {
                PutByte(entry);
                if (shifted) sub = latched;
                shifted = false;
            } else {
                // Controls 0..3 latch and 4..7 shift for one character; both pick entry % 4, so ps
                // (7) selects punctuation.
                sub = entry % 4;
                shifted = entry >= TextLatchLimit;
                if (!shifted) latched = sub;
            }
        }
        ++p;
    }
}

// Codewords go in groups of five: a full group becomes six bytes, while a shorter one gives one
// byte per codeword. With 901 and ten data codewords, only the first group is packed, giving 6 + 5
// = 11 bytes; with 924, both groups are packed into 12.
void TConvert::ConvertPDFBytes(int n, int& p, int mode) {
    while (p < n && IsData(Codewords[p])) {
        int m = 0;
        while (m < ByteGroupCodewords && p + m < n && IsData(Codewords[p + m]))
            ++m;
        // 901 packs only groups with more byte data behind them; its last five codewords are single bytes.
        const bool packed =
            m == ByteGroupCodewords && (mode == encPDFByte924 || (p + m < n && IsData(Codewords[p + m])));
        if (packed) {
            unsigned char bytes[ByteGroupBytes];
            w900to256(&Codewords[p], bytes);
            for (unsigned char b : bytes)
                PutByte(b);
        } else {
            for (int i = 0; i < m; ++i)
                PutByte(Codewords[p + i]);
        }
        p += m;
    }
}

// Each group of up to 15 codewords gives a decimal number whose leading 1 is dropped. A full group
// continues the run. After a shorter group, 913-and-byte pairs are written and numeric mode
// resumes; otherwise the converter returns with p past the group.
void TConvert::ConvertPDFNumeric(int n, int& p) {
    int digits[CV_NumericDigits];
    while (p < n) {
        int m = 0;
        while (m < NumericGroupMax && p + m < n && IsData(Codewords[p + m]))
            ++m;
        const int first = p;
        p += m;
        const int count = w900to10(&Codewords[first], m, digits);
        // A lone codeword 10..19 stands for one digit, so 13 gives "3". Any other small value ends
        // the run, including an empty group when a mode codeword comes first.
        if (count < 0) {
            // Below 100 the value is its last codeword.
            const int value = m > 0 ? Codewords[first + m - 1] : 0;
            if (value < OneDigitGroupFirst || value > OneDigitGroupLast) return;
            PutByte('0' + value - OneDigitGroupFirst);
        } else {
            // Every group starts with the digit 1 that keeps its leading zeros.
            if (digits[count - 1] != 1) return;
            for (int i = count - 2; i >= 0; --i)
                PutByte('0' + digits[i]);
        }
        if (m == NumericGroupMax) continue;
        if (p + 1 < n && Codewords[p] == PDFByteShift) {
            while (p + 1 < n && Codewords[p] == PDFByteShift) {
                PutByte(Codewords[p + 1]);
                p += 2;
            }
            continue;
        }
        return;
    }
}

// The ECI number is stepped over and not applied: one codeword here and for 925, two for 926.
void TConvert::ConvertPDFECI_927(int n, int& p) {
    if (p < n && IsData(Codewords[p])) ++p;
}

void TConvert::ConvertPDFECI_926(int n, int& p) {
    for (int i = 0; i < 2 && p < n && IsData(Codewords[p]); ++i)
        ++p;
}

void TConvert::ConvertPDFECI_925(int n, int& p) {
    if (p < n && IsData(Codewords[p])) ++p;
}

// Steps over the two segment-index codewords, whatever their values, and up to 101 file-ID data
// codewords. The run then ends, so nothing after them is converted.
void TConvert::ConvertPDFMacroControl(int n, int& p) {
    for (int i = 0; i < MacroSegmentIndexCodewords && p < n; ++i)
        ++p;
    for (int i = 0; i < MacroFileIdMax && p < n && IsData(Codewords[p]); ++i)
        ++p;
}

// Writes the low n bits of value most significant first from bitPos, where a byte's first bit is
// its 0x80 bit. Zero bits are cleared so that a write can overwrite, and positions outside Bytes
// are skipped.
void TConvert::ToBits(int bitPos, int n, unsigned long long value) {
    for (int i = n - 1; i >= 0; --i, ++bitPos) {
        if (bitPos < 0 || bitPos >= CV_MaxBytes * 8) continue;
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (bitPos % 8));
        if ((value >> i) & 1)
            Bytes[bitPos / 8] |= mask;
        else
            Bytes[bitPos / 8] &= static_cast<unsigned char>(~mask);
    }
}

// Reads every codeword from index 0, whatever p is, in groups of seven. Each group's value is
// built in base 928 in five 16-bit limbs, where limb * 928 + carry stays below 2^32. It is written
// as 10m - 1 bits at group * 69, so a last group of three codewords takes 29 bits.
void TConvert::ConvertMicroVariant(int n, int& p) {
    for (int i = 0; i <= CV_MaxBytes; ++i)
        Bytes[i] = 0;
    BitTotal = 0;
    for (int group = 0; group * VariantGroupCodewords < n; ++group) {
        const int first = group * VariantGroupCodewords;
        const int m = n - first < VariantGroupCodewords ? n - first : VariantGroupCodewords;
        uint32_t limbs[VariantLimbs] = {};
        for (int k = 0; k < m; ++k) {
            uint32_t carry = static_cast<uint32_t>(Codewords[first + k]);
            for (uint32_t& limb : limbs) {
                const uint32_t v = limb * VariantBase + carry;
                limb = v & 0xFFFF;
                carry = v >> 16;
            }
        }
        const int bits = 10 * m - 1;
        const int position = group * VariantGroupBits;
        // Slices of 16 bits from the least significant end; the top slice takes what is left.
        for (int limb = 0; limb * 16 < bits; ++limb) {
            const int width = bits - limb * 16 < 16 ? bits - limb * 16 : 16;
            ToBits(position + bits - limb * 16 - width, width, limbs[limb]);
        }
        BitTotal += bits;
    }
    ByteTotal = (BitTotal + 7) / 8;
    p = n;
}

// Bits are read most significant first. Reading the last bit already sets BitsEnded, so while
// (!BitsEnded) loops stop after it. Reading past the end returns 0.
int TConvert::GetBit() {
    if (BitsEnded || BitPos >= BitTotal || BitPos < 0) {
        BitsEnded = true;
        return 0;
    }
    const int bit = (Bytes[BitPos / 8] >> (7 - BitPos % 8)) & 1;
    ++BitPos;
    if (BitPos >= BitTotal) BitsEnded = true;
    return bit;
}

int TConvert::GetBits(int n) {
    return GetBits(0, n);
}

// Appends n bits below init: GetBits(2, 14) returns 2 * 16384 plus the 14 bits. Past the end, the
// missing bits read as zeros.
int TConvert::GetBits(int init, int n) {
    int value = init;
    for (int i = 0; i < n; ++i)
        value = value * 2 + GetBit();
    return value;
}

// Rewinds no further than 0 and recomputes BitsEnded, so a read that ran into the end can be
// undone.
void TConvert::BackBits(int n) {
    if (n < 0) n = 0;
    BitPos = BitPos - n < 0 ? 0 : BitPos - n;
    BitsEnded = BitPos >= BitTotal;
}
