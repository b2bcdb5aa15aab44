// GS1 composite component data (ISO/IEC 24723): the encodation method prefix, the compressed
// fields of methods 10 and 11, and the general-purpose bit fields shared with GS1 DataBar Expanded.
#include "PDF417/convert.h"

namespace {

// Written into the text wherever the bit stream holds a separator; Decodation drops one left at
// the very end.
constexpr char FNC1 = 0x0F;

// Method 10: a 9-bit value of 15 right after the date field marks the end of the data.
constexpr int Method10EndMarker = 15;
constexpr int Method10NoDate = 3;
// Method 11 data identifiers: 31 escapes to a 10-bit number and an optional letter.
constexpr int Method11LongIdentifier = 31;
constexpr const char* Table3 = "BDHIJKLNPQRSTVWZ";
constexpr const char* Table3A = "*,-./";
// ISO/IEC 646 mode, 8-bit values 232..252.
constexpr const char* IsoPunctuation = "!\"%&'()*+,-./:;<=>?_ ";

enum GeneralMode { Numeric, AlphaNumeric, Iso646 };

} // namespace

void TConvert::Put(char c) {
    // One slot is kept for the terminating 0; characters beyond it are dropped silently.
    if (OutLength < OutCapacity - 1) OutPtr[OutLength++] = c;
}

// Decimal without leading zeros (0 gives "0").
void TConvert::PutNumber(int value) {
    // Digits are gathered least significant first and written in reverse: 407 gathers 7, 0, 4 and
    // prints "407".
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 12);
    while (count > 0)
        Put(digits[--count]);
}

// Appends after the first length characters of out, clamped to fit, and rereads the bit stream
// from its start. It always 0-terminates and writes the new length back. It relies on Bytes,
// ByteTotal, BitTotal, Linkage and Variant being left by a preceding codeword conversion.
void TConvert::Decodation(char* out, int& length, int capacity) {
    if (out == nullptr || capacity <= 0) return;
    OutPtr = out;
    OutCapacity = capacity;
    OutLength = length < 0 ? 0 : (length > capacity - 1 ? capacity - 1 : length);
    BitPos = 0;
    BitsEnded = BitTotal <= 0;
    if (!Linkage && !Variant) {
        Decode_Standard();
    } else {
        const int start = OutLength;
        Decode_Variant();
        // An odd last digit is encoded with FNC1 as its partner; a separator at the very end ends nothing.
        if (OutLength > start && OutPtr[OutLength - 1] == FNC1) --OutLength;
    }
    OutPtr[OutLength] = 0;
    length = OutLength;
}

void TConvert::Decode_Standard() {
    for (int i = 0; i < ByteTotal; ++i)
        Put(static_cast<char>(Bytes[i]));
}

// This is the encodation method prefix: 0 is general-purpose data starting in numeric mode, 11 is
// method 11 and 10 is method 10.
void TConvert::Decode_Variant() {
    if (GetBit() == 0) {
        Decode_Variant_General_Decodation(0);
    } else if (GetBit() == 1) {
        Decode_11_Decodation();
    } else {
        Decode_10_Decodation();
    }
}

// The value is year * 384 + (month - 1) * 32 + day, printed as YYMMDD. For example, 9347 gives 24,
// then 131 / 32 + 1 = 5, then 3, so the output is "240503".
void TConvert::decodation_RSS_Date(int value) {
    const int fields[3] = {value / 384, (value % 384) / 32 + 1, value % 32};
    for (int f : fields) {
        Put(static_cast<char>('0' + f / 10 % 10));
        Put(static_cast<char>('0' + f % 10));
    }
}

void TConvert::Decode_10_Decodation() {
    // A 2-bit head of 3 means no date. Heads 0..2 are the top bits of a 16-bit date, followed by
    // one bit that chooses AI 17 over AI 11.
    const int head = GetBits(2);
    const bool dated = head != Method10NoDate;
    if (!dated) {
        Put('1');
        Put('0');
    } else {
        const int date = GetBits(head, 14);
        const int ai17 = GetBit();
        Put('1');
        Put(ai17 ? '7' : '1');
        decodation_RSS_Date(date);
    }
    // The nine bits are only peeked: any value other than the end marker is rewound and read again
    // as general-purpose data.
    if (GetBits(9) == Method10EndMarker) return;
    BackBits(9);
    // What follows the date is the batch number: its AI 10 is implied, as it is without a date.
    if (dated) {
        Put('1');
        Put('0');
    }
    Decode_Variant_General_Decodation(0);
}

void TConvert::Decode_11_Decodation() {
    Put('9');
    Put('0');
    enum { Alnum, Num, Alpha } compaction = Alnum;
    // The compaction bits are 0 for alphanumeric, 10 for numeric and 11 for alphabetic.
    if (GetBit() == 1) compaction = GetBit() == 1 ? Alpha : Num;
    // An optional leading AI follows: 0 means none, 10 gives 21 and 11 gives 8004.
    if (GetBit() == 1) {
        if (GetBit() == 1) {
            Put('8');
            Put('0');
            Put('0');
            Put('4');
        } else {
            Put('2');
            Put('1');
        }
    }
    const int n = GetBits(5);
    if (n == Method11LongIdentifier) {
        PutNumber(GetBits(10));
        const int letter = GetBits(5);
        if (letter < 26) Put(static_cast<char>('A' + letter));
    } else {
        if (n > 0) PutNumber(n);
        Put(Table3[GetBits(4)]);
    }
    switch (compaction) {
    case Alpha:
        Decode_11_Alpha_Decodation();
        break;
    case Num:
        Decode_11_Numeric_Decodation();
        break;
    default:
        Decode_11_AlphaNumeric_Decodation();
        break;
    }
}

void TConvert::Decode_11_Numeric_Decodation() {
    Decode_Variant_General_Decodation(0);
}

void TConvert::Decode_11_AlphaNumeric_Decodation() {
    Decode_Variant_General_Decodation(1);
}

void TConvert::Decode_11_Alpha_Decodation() {
    // Five bits give a letter below 26, or end the data at 31. Values 26..30 take one more bit
    // into 52..61 for a digit: 27 and bit 1 give 55, which is "3".
    while (!BitsEnded) {
        const int v = GetBits(5);
        if (v < 26) {
            Put(static_cast<char>('A' + v));
        } else if (v == 31) {
            return;
        } else {
            const int w = GetBits(v, 1);
            if (w > 61) return;
            Put(static_cast<char>('0' + w - 52));
        }
    }
}

// Numeric mode reads 4 bits: 0 latches to alphanumeric; otherwise 3 more bits make v = head * 8 +
// rest, and v - 8 splits as 11 * d1 + d2, so 45 gives "34". The other modes read 3 bits: 0 returns
// to numeric; otherwise 2 more bits make v, where 4 swaps alphanumeric and ISO/IEC 646, 5..14 are
// digits and 15 is FNC1.
void TConvert::Decode_Variant_General_Decodation(int alphanumericStart) {
    GeneralMode mode = alphanumericStart == 1 ? AlphaNumeric : Numeric;
    while (!BitsEnded) {
        if (mode == Numeric) {
            const int head = GetBits(4);
            if (head == 0) {
                mode = AlphaNumeric;
                continue;
            }
            const int v = GetBits(head, 3);
            if (v == 18) return;
            // Two digits 0..10 as 11 d1 + d2; 10 is FNC1.
            const int pair[2] = {(v - 8) / 11, (v - 8) % 11};
            for (int d : pair)
                Put(d == 10 ? FNC1 : static_cast<char>('0' + d));
            continue;
        }
        const int head = GetBits(3);
        if (head == 0) {
            mode = Numeric;
            continue;
        }
        const int v = GetBits(head, 2);
        if (v == 4) {
            mode = mode == AlphaNumeric ? Iso646 : AlphaNumeric;
        } else if (v <= 14) {
            Put(static_cast<char>('0' + v - 5));
        } else if (v == 15) {
            Put(FNC1);
            if (mode == AlphaNumeric) mode = Numeric;
        } else if (mode == AlphaNumeric) {
            // w = 2v + bit lies in 32..63: 32..57 map to 'A'..'Z', 58..62 map to Table3A, and 63
            // writes nothing.
            const int w = GetBits(v, 1);
            if (w <= 57)
                Put(static_cast<char>(w + 33));
            else if (w <= 62)
                Put(Table3A[w - 58]);
        } else {
            // w = 4v + 2 bits lies in 64..127: 64..89 give 'A'..'Z' and 90..115 give 'a'..'z'. The
            // rest take one more bit into 232..255, for punctuation or, at 253, a latch to
            // numeric.
            const int w = GetBits(v, 2);
            if (w <= 89) {
                Put(static_cast<char>(w + 1));
            } else if (w <= 115) {
                Put(static_cast<char>(w + 7));
            } else {
                const int x = GetBits(w, 1);
                if (x <= 252)
                    Put(IsoPunctuation[x - 232]);
                else if (x == 253)
                    mode = Numeric;
            }
        }
    }
}
