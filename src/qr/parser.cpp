/*
 * Decodes the data bit stream of a QR or Micro QR symbol into 16-bit text units that begin with a
 * three-unit symbology identifier. convert2res writes the identifier and then repeats rounds. Each
 * round reads one mode indicator through qrRound or microRound and passes character segments to
 * segment, which reads the character count and lets converter append the characters. Every read
 * goes through read, which advances the bit position shared in the Proection and fails once the
 * clamped codeword stream runs out. The third identifier unit records FNC1 and ECI use, and
 * EciFlag carries the ECI state from one segment to the next.
 */
#include "qr/parser.h"

#include "qr/qr_tables.h"
#include "qr/sjis_tables.h"

namespace {

// Alphanumeric character table; a decoded value from 0 to 44 indexes it, so 10 is 'A' and 36 is
// the space.
const char AlphaNums[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr int AlphaCount = 45;

// Units TextUnits may hold, the terminating 0 unit left out.
constexpr int TextCapacity = MaxTextUnits - 1;

// A hostile stream of 4-bit ECI-end indicators would take 5900 rounds in a version 40 symbol; real
// data never needs more than a few hundred segments.
constexpr int MaxRounds = 4000;

// ASCII group separator, which is written out for a single % in FNC1 alphanumeric data.
constexpr int GroupSeparator = 0x1D;

// Character-count bits of QR Code by mode (numeric, alphanumeric, byte, Kanji) and version range
// 1-9, 10-26, 27-40 (ISO/IEC 18004 table 3).
constexpr int countBitsQR[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
// The same for Micro QR M1..M4; 0 where the version lacks the mode.
constexpr int countBitsMicro[4][4] = {{3, 4, 5, 6}, {0, 3, 4, 5}, {0, 0, 4, 5}, {0, 0, 3, 4}};
// Width of the Micro QR mode indicator for M1 to M4; M1 reads zero bits, so its mode value is
// always 0, which is numeric.
constexpr int8_t modeBitsMicro[4] = {0, 1, 2, 3};
// Terminator widths for M1 to M4; microRound ends the data when the next bits of this width are
// all zero.
constexpr int8_t termBitsMicro[4] = {3, 5, 7, 9};

int modeIndex(int mode) {
    switch (mode) {
    case MODE_NUMERIC:
        return 0;
    case MODE_ALFANUMERIC:
        return 1;
    case MODE_8BIT_BYTE:
        return 2;
    case MODE_KANJI:
        return 3;
    default:
        return -1;
    }
}

// Maps a Shift JIS code to a Unicode unit through the recode table for its range; codes outside
// every range, including those in the gaps between ranges, give U+FFFD.
uint16_t kanjiToUnicode(int code) {
    struct Range {
        int first, last;
        const uint16_t* table;
    };
    static const Range ranges[] = {{0x8140, 0x83D6, recode8140_83D6},
                                   {0x8440, 0x84BE, recode8440_84BE},
                                   {0x889F, 0x8FFC, recode889F_8FFC},
                                   {0x9040, 0x9FFC, recode9040_9FFC},
                                   {0xE040, 0xEAA4, recodeE040_EAA4}};
    for (const Range& r : ranges)
        if (code >= r.first && code <= r.last) return r.table[code - r.first];
    return 0xFFFD;
}

// True once an FNC1 mode has raised the third identifier unit from '1' or '2' to a value from '3'
// to '6'.
bool fnc1(const Proection* p) {
    return p->TextUnits[2] >= '3';
}

} // namespace

// Reads len bits most significant first, starting at bit pos, where bit 0 is the top bit of
// data[0]; with data[0] = 0xA5, pos 0 and len 4 the result is 0b1010 = 10. There is no bounds
// check here; read does it.
int TQRParser::bitsToInt(const uint8_t* data, int pos, int len) {
    int v = 0;
    for (int i = 0; i < len; ++i, ++pos)
        v = (v << 1) | ((data[pos >> 3] >> (7 - (pos & 7))) & 1);
    return v;
}

// Clamping DataCodewords to the range 0 to MaxDataCapacity keeps every checked read inside
// Codewords, even when the count is bad.
int TQRParser::streamBits() const {
    const int n = DataCodewords < 0 ? 0 : (DataCodewords > MaxDataCapacity ? MaxDataCapacity : DataCodewords);
    return 8 * n;
}

// On failure BitPos and value stay unchanged, so qrRound can treat a short mode read as the end of
// the data.
bool TQRParser::read(Proection* p, int len, int& value) const {
    if (p->BitPos < 0 || p->BitPos + len > streamBits()) return false;
    value = bitsToInt(p->Codewords, p->BitPos, len);
    p->BitPos += len;
    return true;
}

// Returns the first nonzero result of a round, or 0 when a round sets end; if MaxRounds pass
// without an end, it returns 5.
int TQRParser::convert2res(Proection* p) {
    p->TextUnits[0] = ']';
    p->TextUnits[1] = 'Q';
    p->TextUnits[2] = '1';
    p->TextLength = 3;
    EciFlag = 0;
    bool eciPending = false;
    for (int round = 0; round < MaxRounds; ++round) {
        bool end = false;
        const int r = p->Micro ? microRound(p, end) : qrRound(p, end, eciPending);
        if (r != 0 || end) return r;
    }
    return 5;
}

// An odd third unit ('1', '3' or '5') moves to the next even one to mark ECI. A lead of 0, 10 or
// 110 is followed by 7, 14 or 21 designator bits, and the value is written as a backslash and six
// digits, so 26 becomes \000026.
int TQRParser::readEciDesignator(Proection* p) {
    if (p->TextUnits[2] & 1) ++p->TextUnits[2];
    int lead = 0, a = 0, b = 0, c = 0, value = 0;
    if (!read(p, 1, lead)) return 5;
    if (lead == 0) {
        if (!read(p, 7, value)) return 5;
    } else {
        if (!read(p, 1, lead)) return 5;
        if (lead == 0) {
            if (!read(p, 6, a) || !read(p, 8, b)) return 5;
            value = a * 256 + b;
        } else {
            if (!read(p, 1, lead)) return 5;
            if (lead == 0) {
                if (!read(p, 5, a) || !read(p, 8, b) || !read(p, 8, c)) return 5;
                value = a * 65536 + b * 256 + c;
            }
        }
    }
    if (p->TextLength + 7 > TextCapacity) return 5;
    uint16_t* out = p->TextUnits + p->TextLength;
    out[0] = '\\';
    for (int i = 6, v = value; i >= 1; --i, v /= 10)
        out[i] = static_cast<uint16_t>('0' + v % 10);
    p->TextLength += 7;
    return 0;
}

// Fewer than 4 remaining bits end the data, because the terminator may be cut short. An ECI mode
// only sets eciPending, so its designator is read at the start of the next round, before the next
// mode indicator.
int TQRParser::qrRound(Proection* p, bool& end, bool& eciPending) {
    const int bits = streamBits();
    if (p->BitPos > bits) return 5;
    if (p->BitPos + 4 > bits) {
        end = true;
        return 0;
    }
    if (eciPending) {
        eciPending = false;
        const int r = readEciDesignator(p);
        if (r != 0) return r;
    }
    int mode = 0;
    if (!read(p, 4, mode)) {
        end = true;
        return 0;
    }
    switch (mode) {
    case MODE_TERMINATOR:
        end = true;
        return 0;
    case MODE_STRUCTURED_APPEND:
        return 10;
    case MODE_FNC1_FIRST:
        // FNC1 in first position turns '1' into '3' and '2' (ECI) into '4'; in second position it
        // turns them into '5' and '6' and also keeps the 8-bit application indicator.
        p->TextUnits[2] = (p->TextUnits[2] & 1) ? '3' : '4';
        return 0;
    case MODE_FNC1_SECOND: {
        int indicator = 0;
        if (!read(p, 8, indicator)) return 5;
        p->AppIndicator = static_cast<uint8_t>(indicator);
        p->TextUnits[2] = (p->TextUnits[2] & 1) ? '5' : '6';
        return 0;
    }
    case MODE_ECI_BASIC:
    case MODE_ECI_BEGIN:
        EciFlag = 1;
        eciPending = true;
        return 0;
    case MODE_ECI_END:
        EciFlag = 0;
        eciPending = false;
        return 0;
    case MODE_NUMERIC:
    case MODE_ALFANUMERIC:
    case MODE_8BIT_BYTE:
    case MODE_KANJI: {
        if (p->Version < 1 || p->Version > 40) return 5;
        // Selects the count-bits column for versions 1-9, 10-26 and 27-40.
        const int range = p->Version <= 9 ? 0 : (p->Version <= 26 ? 1 : 2);
        return segment(p, mode, countBitsQR[modeIndex(mode)][range]);
    }
    default:
        return 5;
    }
}

int TQRParser::microRound(Proection* p, bool& end) {
    if (p->Version < 1 || p->Version > 4 || p->ECIndex < 0 || p->ECIndex > 2) return 5;
    const int v = p->Version - 1;
    p->MicroDataBits = qr_tables::dataBitsMicro[v][p->ECIndex];
    p->MicroModeBits = modeBitsMicro[v];
    p->MicroTermBits = termBitsMicro[v];
    if (p->MicroDataBits == 0) return 5;
    // A terminator cut short by the end of the data capacity ends the data too.
    if (p->BitPos + p->MicroModeBits >= p->MicroDataBits ||
        p->BitPos + p->MicroTermBits >= p->MicroDataBits || p->BitPos + p->MicroTermBits > streamBits() ||
        bitsToInt(p->Codewords, p->BitPos, p->MicroTermBits) == 0) {
        end = true;
        return 0;
    }
    int m = 0;
    if (!read(p, p->MicroModeBits, m)) return 5;
    // Mode values above 3 return -5 rather than the 5 used for other failures.
    if (m > 3) return -5;
    static constexpr int modes[4] = {MODE_NUMERIC, MODE_ALFANUMERIC, MODE_8BIT_BYTE, MODE_KANJI};
    const int countBits = countBitsMicro[m][v];
    if (countBits == 0) return 5;
    return segment(p, modes[m], countBits);
}

int TQRParser::segment(Proection* p, int mode, int countBits) {
    int count = 0;
    if (!read(p, countBits, count)) return 5;
    if (p->TextLength + count > TextCapacity) return 5;
    return converter(mode, count, p);
}

int TQRParser::converter(int mode, int count, Proection* p) {
    // Every unit written here stays within the count checked against the text capacity.
    uint16_t* out = p->TextUnits;
    int& n = p->TextLength;
    int v = 0;
    switch (mode) {
    case MODE_NUMERIC:
        // Digits come in groups of three packed into 10 bits, and the remainder is two digits in 7
        // bits or one digit in 4 bits; a count of 7 reads 10+10+4 = 24 bits, and v = 123 gives
        // '1', '2', '3'.
        for (int left = count; left > 0; left -= 3) {
            if (left >= 3) {
                if (!read(p, 10, v)) return 5;
                out[n++] = static_cast<uint16_t>('0' + v / 100);
                out[n++] = static_cast<uint16_t>('0' + v % 100 / 10);
                out[n++] = static_cast<uint16_t>('0' + v % 10);
            } else if (left == 2) {
                if (!read(p, 7, v)) return 5;
                out[n++] = static_cast<uint16_t>('0' + v / 10);
                out[n++] = static_cast<uint16_t>('0' + v % 10);
            } else {
                if (!read(p, 4, v)) return 5;
                out[n++] = static_cast<uint16_t>('0' + v);
            }
        }
        return 0;
    case MODE_ALFANUMERIC: {
        // After FNC1, % stands for the group separator and %% for a percent sign.
        const bool gs1 = fnc1(p);
        bool percent = false;
        // percent holds a % that is not yet resolved: "%%" writes '%', "%A" writes the group
        // separator and then 'A', and a trailing lone % is flushed as a group separator after the
        // loop.
        auto put = [&](int index) {
            const uint16_t c = static_cast<uint16_t>(AlphaNums[index]);
            if (!gs1) {
                out[n++] = c;
            } else if (c == '%') {
                if (percent) out[n++] = '%';
                percent = !percent;
            } else {
                if (percent) out[n++] = GroupSeparator;
                percent = false;
                out[n++] = c;
            }
        };
        for (int left = count; left > 0; left -= 2) {
            if (left >= 2) {
                // Two characters are packed as 45*first+second in 11 bits, so 462 = 10*45+12 gives
                // 'A', 'C'; values of 2025 and above are rejected.
                if (!read(p, 11, v) || v >= AlphaCount * AlphaCount) return 5;
                put(v / AlphaCount);
                put(v % AlphaCount);
            } else {
                if (!read(p, 6, v) || v >= AlphaCount) return 5;
                put(v);
            }
        }
        if (percent) out[n++] = GroupSeparator;
        return 0;
    }
    case MODE_8BIT_BYTE:
        for (int i = 0; i < count; ++i) {
            if (!read(p, 8, v)) return 5;
            if (EciFlag && v == '\\') {
                // Under ECI a doubled backslash stands for one; a single one ends the ECI text.
                if (i + 1 < count && p->BitPos + 8 <= streamBits() &&
                    bitsToInt(p->Codewords, p->BitPos, 8) == '\\') {
                    p->BitPos += 8;
                    ++i;
                    out[n++] = '\\';
                } else {
                    // The lone backslash itself is dropped, and with EciFlag cleared any later
                    // backslash is copied through as it is.
                    EciFlag = 0;
                }
                continue;
            }
            out[n++] = static_cast<uint16_t>(v);
        }
        return 0;
    case MODE_KANJI:
        for (int i = 0; i < count; ++i) {
            if (!read(p, 13, v)) return 5;
            // The 13 bits hold high*0xC0+low of the Shift JIS code less its offset. For v = 0xD9F,
            // high is 0x12 and low is 0x1F, so w = 0x121F, and 0x121F+0x8140 = 0x935F is not above
            // 0x9FFC, so the 0x8140 offset applies.
            const int w = (v / 0xC0) * 256 + v % 0xC0;
            out[n++] = kanjiToUnicode(w + 0x8140 <= 0x9FFC ? w + 0x8140 : w + 0xC140);
        }
        return 0;
    default:
        return 5;
    }
}
