// ECC 200 data encodation: from corrected data codewords to the text with its AIM identifier.
#include <cstring>

#include "datamatrix/TDMParser.h"

namespace {

// Each Convert method returns the mode of the codewords that follow it. The loop in
// ConvertCharArray stops on ModeStop, and its default case also stops on any value not listed
// here.
enum Mode {
    ModeStop = 0,
    ModeASCII = 2,
    ModeC40 = 3,
    ModeBase256 = 4,
    ModeEDIFACT = 5,
    ModeText = 6,
    ModeX12 = 7
};

// For example, c1 = c2 = 255 packs to 255 * 256 + 255 - 1 = 65534, whose first value is 65534 /
// 1600 = 40, so that index must exist.
constexpr int kSetSize = 41; // values 0..39 and a NUL at 40, the largest value a pair can give

struct CodeSet {
    char c[kSetSize];
};

// The code sets of the C40, Text and X12 triplets, ISO/IEC 16022:2006 Annex C.
constexpr CodeSet makeBasic(bool lower) {
    // Value-initialisation zero-fills every entry not set below. Values 0..2 are shifts in C40 and
    // Text and are never looked up in those base sets, so '*' only holds their places.
    CodeSet s{};
    s.c[0] = s.c[1] = s.c[2] = '*';
    s.c[3] = ' ';
    for (int i = 0; i < 10; ++i)
        s.c[4 + i] = static_cast<char>('0' + i);
    for (int i = 0; i < 26; ++i)
        s.c[14 + i] = static_cast<char>((lower ? 'a' : 'A') + i);
    return s;
}

constexpr CodeSet makeX12() {
    // In X12 mode the Basic state always looks values up here, so values 0..2 give CR, '*' and '>'
    // instead of shifting.
    CodeSet s = makeBasic(false);
    s.c[0] = '\r';
    s.c[1] = '*';
    s.c[2] = '>';
    return s;
}

constexpr CodeSet makeShift1() {
    // Values 0..31 give the bytes 0..31, and entries 32..40 stay 0.
    CodeSet s{};
    for (int i = 0; i < 32; ++i)
        s.c[i] = static_cast<char>(i);
    return s;
}

constexpr CodeSet makeShift2() {
    CodeSet s{};
    // The three ranges hold 15 + 7 + 5 = 27 characters, so they fill values 0..26, and GS lands at
    // 27, as the static_assert below checks. Value 30 is taken as upper shift before any lookup.
    int v = 0;
    for (char ch = '!'; ch <= '/'; ++ch)
        s.c[v++] = ch;
    for (char ch = ':'; ch <= '@'; ++ch)
        s.c[v++] = ch;
    for (char ch = '['; ch <= '_'; ++ch)
        s.c[v++] = ch;
    s.c[v++] = 29; // FNC1 inside C40 and Text stands for GS
    for (; v < 40; ++v)
        s.c[v] = '*';
    return s;
}

constexpr CodeSet makeShift3(bool upperLetters) {
    // Text's shift 3 yields capitals and C40's yields small letters, mirroring their base sets.
    CodeSet s{};
    s.c[0] = '`';
    for (int i = 0; i < 26; ++i)
        s.c[1 + i] = static_cast<char>((upperLetters ? 'A' : 'a') + i);
    s.c[27] = '{';
    s.c[28] = '|';
    s.c[29] = '}';
    s.c[30] = '~';
    s.c[31] = 127;
    return s;
}

constexpr CodeSet C40codebase = makeBasic(false);
constexpr CodeSet textcodebase = makeBasic(true);
constexpr CodeSet X12codebase = makeX12();
constexpr CodeSet C40codeshift1 = makeShift1();
constexpr CodeSet textcodeshift1 = makeShift1();
constexpr CodeSet C40codeshift2 = makeShift2();
constexpr CodeSet textcodeshift2 = makeShift2();
constexpr CodeSet C40codeshift3 = makeShift3(false);
constexpr CodeSet textcodeshift3 = makeShift3(true);
static_assert(C40codeshift2.c[26] == '_' && C40codeshift2.c[27] == 29, "C40 shift 2 set");

// One of these headers starts the text when the first codeword is 236 or 237, and the bytes 30 and
// 4 close it.
constexpr char Macro_05_Header[7] = {'[', ')', '>', 30, '0', '5', 29};
constexpr char Macro_06_Header[7] = {'[', ')', '>', 30, '0', '6', 29};
// These are the codewords to skip when the unlatch value sits at place p of a triplet's four 6-bit
// values. Value 0 lies wholly in the first codeword, value 1 reaches into the second, and values 2
// and 3 into the third.
constexpr int EDIFACTtripletcharno[4] = {1, 2, 3, 3};

constexpr int kPad = 129;
constexpr int kUnlatch = 254;
constexpr int kUpperShiftValue = 30;
constexpr char kGS = 29;
// The text starts with the three-byte "]d1" identifier, and emit never writes below it. Only the
// digit at kModifierIndex is changed in place.
constexpr int kIdentifierLength = 3;
constexpr int kModifierIndex = 2;

// UpperShift comes from value 30 in shift 2 and adds 128 to the next character produced.
enum ShiftState { Basic, Shift1, Shift2, Shift3, UpperShift };

} // namespace

// Positions outside the codewords read as 0, so a look-ahead past the end yields 0 rather than
// failing.
unsigned char TDMParser::codewordAt(int pos) const {
    return pos >= 0 && pos < CodewordCapacity ? Codewords[pos] : 0;
}

// Appends one byte while a NUL still fits behind it; a full text stops the conversion.
bool TDMParser::emit(int& writeIndex, int byte) {
    // For example, with TextCapacity 10, bytes go to indices 3..8, and index 9 stays free for the
    // NUL.
    if (writeIndex < kIdentifierLength || writeIndex >= TextCapacity - 1) return false;
    Text[writeIndex++] = static_cast<char>(byte);
    return true;
}

unsigned char TDMParser::UnRandom(int pos) const {
    // For example, at pos 0 the pseudo value is 149 % 255 + 1 = 150, so codeword 10 yields (10 -
    // 150 + 256) % 256 = 116.
    const int pseudo = ((pos + 1) * 149) % 255 + 1;
    return static_cast<unsigned char>((codewordAt(pos) - pseudo + 256) % 256);
}

void TDMParser::ConvertCharArray() {
    TextLength = 0;
    ReaderProgramming = 0;
    // -1 marks that no structured-append header was read.
    StructTotal = StructPosition = FileId1 = FileId2 = -1;
    std::memset(Text, 0, sizeof(Text));
    std::memcpy(Text, "]d1", kIdentifierLength);
    int writeIndex = kIdentifierLength;
    int start = 0;
    bool macro = false;

    const int c0 = codewordAt(0);
    if (c0 == 234) {
        ReaderProgramming = 1;
        start = 1;
    } else if (c0 == 236 || c0 == 237) {
        const char* header = c0 == 236 ? Macro_05_Header : Macro_06_Header;
        for (int i = 0; i < 7; ++i)
            emit(writeIndex, header[i]);
        start = 1;
        macro = true;
    } else if (c0 == 233) {
        const int c1 = codewordAt(1);
        // The high nibble gives the position and the low nibble the total: c1 = 33 gives position
        // 33 / 16 + 1 = 3 and total 17 - 1 = 16.
        StructTotal = 17 - (c1 % 16);
        StructPosition = c1 / 16 + 1;
        FileId1 = codewordAt(2);
        FileId2 = codewordAt(3);
        start = 4;
    }

    // Each converter returns the next mode and advances readIndex. The loop ends at the end of the
    // data or on ModeStop.
    int mode = ModeASCII;
    int readIndex = start;
    while (readIndex < TotalData && mode != ModeStop) {
        switch (mode) {
        case ModeASCII:
            mode = ConvertASCII(readIndex, writeIndex);
            break;
        case ModeC40:
            mode = ConvertC40(readIndex, writeIndex);
            break;
        case ModeText:
            mode = ConvertText(readIndex, writeIndex);
            break;
        case ModeX12:
            mode = ConvertANSIX12(readIndex, writeIndex);
            break;
        case ModeEDIFACT:
            mode = ConvertEDIFACT(readIndex, writeIndex);
            break;
        case ModeBase256:
            mode = ConvertBase256(readIndex, writeIndex);
            break;
        default:
            mode = ModeStop;
            break;
        }
    }
    // The trailer is written only when both bytes and the NUL fit.
    if (macro && writeIndex + 2 < TextCapacity) {
        emit(writeIndex, 30);
        emit(writeIndex, 4);
    }
    Text[writeIndex] = 0;
    TextLength = writeIndex;
}

// The method returns on a latch, and returns ModeASCII when the data runs out, which ends the
// caller's loop.
int TDMParser::ConvertASCII(int& readIndex, int& writeIndex) {
    for (;;) {
        if (readIndex >= TotalData) return ModeASCII;
        const int c = codewordAt(readIndex++);
        if (c <= 128) {
            if (!emit(writeIndex, c - 1)) return ModeStop;
        } else if (c == kPad) {
            readIndex = TotalData;
        } else if (c <= 229) {
            // Digit pairs run from 130, giving "00", to 229, giving "99".
            const int v = c - 130;
            if (!emit(writeIndex, '0' + v / 10) || !emit(writeIndex, '0' + v % 10)) return ModeStop;
        } else if (c == 230) {
            return ModeC40;
        } else if (c == 231) {
            return ModeBase256;
        } else if (c == 232) {
            const int c0 = codewordAt(0);
            // readIndex is already past the FNC1 here. An FNC1 in first place, counted after any
            // four-codeword structured-append header, sets the modifier to 2, and one in second
            // place sets it to 3. Anywhere else it becomes GS.
            if (readIndex == 1 || (readIndex == 5 && c0 == 233)) {
                Text[kModifierIndex] = '2';
            } else if (readIndex == 2 || (readIndex == 6 && c0 == 233)) {
                Text[kModifierIndex] = '3';
            } else if (!emit(writeIndex, kGS)) {
                return ModeStop;
            }
        } else if (c == 235) {
            // Upper shift maps the next codeword 1..128 to the bytes 128..255.
            const int d = codewordAt(readIndex++);
            if (d > 128 || !emit(writeIndex, d + 127)) return ModeStop;
        } else if (c == 238) {
            return ModeX12;
        } else if (c == 239) {
            return ModeText;
        } else if (c == 240) {
            return ModeEDIFACT;
        } else if (c == 241) {
            const int c1 = codewordAt(readIndex++);
            long number = 0;
            if (c1 == 0) return ModeStop;
            if (c1 <= 127) {
                number = c1 - 1;
            } else if (c1 <= 191) {
                const int c2 = codewordAt(readIndex++);
                if (c2 == 0 || c2 == 255) return ModeStop;
                // For example, c1 = 130 and c2 = 10 give 2 * 254 + 10 + 126 = 644, written below
                // as "\000644".
                number = (c1 - 128) * 254L + c2 + 126;
            } else {
                const int c2 = codewordAt(readIndex++);
                if (c2 == 0 || c2 == 255) return ModeStop;
                const int c3 = codewordAt(readIndex++);
                if (c3 == 0 || c3 == 255 || c1 > 207) return ModeStop;
                number = (c1 - 192) * 64516L + (c2 - 1) * 254L + c3 + 16382;
            }
            // The escape is written whole or not at all.
            if (writeIndex + 7 > TextCapacity - 1) return ModeStop;
            // The seven bytes use writeIndex..writeIndex + 6, and the NUL goes at writeIndex + 7.
            emit(writeIndex, '\\');
            long divisor = 100000;
            for (int k = 0; k < 6; ++k, divisor /= 10)
                emit(writeIndex, static_cast<int>('0' + number / divisor % 10));
            // The first escape raises the modifier by 3, for example '1' to '4'. Once it is above
            // '3', later escapes leave it alone.
            if (Text[kModifierIndex] <= '3')
                Text[kModifierIndex] = static_cast<char>(Text[kModifierIndex] + 3);
        } else {
            return ModeStop;
        }
    }
}

int TDMParser::ConvertC40(int& readIndex, int& writeIndex) {
    CodeSets[0] = C40codebase.c;
    CodeSets[1] = C40codeshift1.c;
    CodeSets[2] = C40codeshift2.c;
    CodeSets[3] = C40codeshift3.c;
    return ConvertTextOrC40(ModeC40, readIndex, writeIndex);
}

int TDMParser::ConvertText(int& readIndex, int& writeIndex) {
    CodeSets[0] = textcodebase.c;
    CodeSets[1] = textcodeshift1.c;
    CodeSets[2] = textcodeshift2.c;
    CodeSets[3] = textcodeshift3.c;
    return ConvertTextOrC40(ModeText, readIndex, writeIndex);
}

int TDMParser::ConvertANSIX12(int& readIndex, int& writeIndex) {
    // X12 never leaves the Basic state, so these shift sets are not read in that mode.
    CodeSets[0] = X12codebase.c;
    CodeSets[1] = C40codeshift1.c;
    CodeSets[2] = C40codeshift2.c;
    CodeSets[3] = C40codeshift3.c;
    return ConvertTextOrC40(ModeX12, readIndex, writeIndex);
}

int TDMParser::ConvertTextOrC40(int mode, int& readIndex, int& writeIndex) {
    // A single remaining codeword cannot form a pair, so it is read in ASCII.
    if (readIndex == TotalData - 1) return ModeASCII;
    ShiftState state = Basic;
    bool upper = false;
    while (readIndex < TotalData - 1) {
        const int c1 = codewordAt(readIndex++);
        // 254 in first place of a pair returns to ASCII. The shift state is kept only within this
        // call.
        if (c1 == kUnlatch) return ModeASCII;
        const int c2 = codewordAt(readIndex++);
        // For example, c1 = 91 and c2 = 11 give 23306, which splits into values 14, 22 and 26,
        // giving "AIM" in C40.
        const int packed = c1 * 256 + c2 - 1;
        // A pair of zero codewords encodes no triplet; nothing sensible follows it.
        if (packed < 0) return ModeStop;
        const int values[3] = {packed / 1600, (packed % 1600) / 40, packed % 40};
        for (const int v : values) {
            // The upper flag covers only the value right after the upper shift. The shift state
            // carries over into the next pair.
            const int h = upper ? 128 : 0;
            upper = false;
            int out = -1;
            switch (state) {
            case Basic:
                if (v > 2 || mode == ModeX12)
                    out = CodeSets[0][v] + h;
                else
                    state = static_cast<ShiftState>(Shift1 + v);
                break;
            case Shift1:
                out = CodeSets[1][v] + h;
                state = Basic;
                break;
            case Shift3:
                out = CodeSets[3][v] + h;
                state = Basic;
                break;
            case Shift2:
                if (v == kUpperShiftValue) {
                    state = UpperShift;
                } else {
                    out = CodeSets[2][v] + h;
                    state = Basic;
                }
                break;
            case UpperShift:
                if (v <= 2) {
                    state = static_cast<ShiftState>(Shift1 + v);
                    upper = true;
                } else {
                    out = CodeSets[0][v] + 128;
                    state = Basic;
                }
                break;
            }
            // A shifted character plus 128 can exceed 255, hence the mask. An out of -1 means the
            // value only changed state.
            if (out >= 0 && !emit(writeIndex, out & 0xFF)) return ModeStop;
        }
    }
    return ModeASCII;
}

int TDMParser::ConvertEDIFACT(int& readIndex, int& writeIndex) {
    // EDIFACT needs three whole codewords, which hold four 6-bit values.
    if (readIndex >= TotalData - 2) return ModeASCII;
    while (readIndex < TotalData - 2) {
        const long packed = (static_cast<long>(codewordAt(readIndex)) << 16) |
                            (codewordAt(readIndex + 1) << 8) | codewordAt(readIndex + 2);
        for (int p = 0; p < 4; ++p) {
            const int v = static_cast<int>((packed >> (18 - 6 * p)) & 0x3F);
            if (v == 31) {
                // The remaining values of the triplet are dropped, and ASCII resumes at the next
                // whole codeword.
                readIndex += EDIFACTtripletcharno[p];
                return ModeASCII;
            }
            // Values 0..30 map to 64..94, for example 1 to 'A', and values 32..63 stand for
            // themselves.
            if (!emit(writeIndex, v < 32 ? v + 64 : v)) return ModeStop;
        }
        readIndex += 3;
    }
    return ModeASCII;
}

int TDMParser::ConvertBase256(int& readIndex, int& writeIndex) {
    if (readIndex >= TotalData - 1) return ModeASCII;
    int length = UnRandom(readIndex);
    ++readIndex;
    // A length of 0 runs to the end of the data. A length above 249 takes a second byte: 250
    // followed by 10 gives 260.
    if (length == 0) {
        length = TotalData - readIndex;
    } else if (length > 249) {
        length = (length - 249) * 250 + UnRandom(readIndex);
        ++readIndex;
    }
    int last = readIndex + length - 1;
    // A length beyond the data is cut at the last data codeword.
    if (last > TotalData - 1) last = TotalData - 1;
    for (; readIndex <= last; ++readIndex)
        if (!emit(writeIndex, UnRandom(readIndex))) return ModeStop;
    return ModeASCII;
}
