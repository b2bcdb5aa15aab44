// DataBar Expanded data: the encodation methods of ISO/IEC 24724:2011 clause 7.2.5 turn the data
// characters into application identifiers and their data, written without parentheses or FNC1.
#include <cstring>

#include "linear/databar/values.h"
#include "linear/decoder.h"

namespace {

constexpr int kTextCapacity = 255; // the text buffer holds 256 bytes with its terminator
constexpr int kNoDate = 38400;     // a date field of this value carries no date

// General-purpose characters with no rule of their own.
constexpr char kAlphaPunct[] = "*,-./";                   // 6-bit values 58..62
constexpr char kIso646Punct[] = "!\"%&'()*+,-./:;<=>?_ "; // 8-bit values 232..252

enum class GpMode { Numeric, Alpha, Iso646 };

} // namespace

void T_L_Decoder::appendChar(char c) {
    if (TextLen < kTextCapacity) Text[TextLen++] = c;
}

void T_L_Decoder::appendText(const char* s) {
    for (; *s != 0; ++s)
        appendChar(*s);
}

void T_L_Decoder::appendDigits(int value, int digits) {
    for (int d = digits - 1; d >= 0; --d) {
        int p = 1;
        for (int k = 0; k < d; ++k)
            p *= 10;
        appendChar(static_cast<char>('0' + value / p % 10));
    }
}

int T_L_Decoder::decodation_RSS_E_(const int* values, int count) {
    const int* data = values + 1;
    const int dataCount = count - 1;
    RSSLinked = dataCount > 0 ? (data[0] >> 11) & 1 : 0;
    std::memset(Text, 0, sizeof(Text));
    TextLen = 0;
    if (dataCount > 0) {
        const int first = data[0];
        auto bit = [first](int b) { return (first >> b) & 1; };
        if (bit(10))
            decodation_RSS_E_1(data, dataCount, 1);
        else if (!bit(9))
            decodation_RSS_E_00(data, dataCount, 0);
        else if (!bit(8))
            decodation_RSS_E_010x(data, dataCount, (first >> 7) & 15);
        else if (bit(7))
            decodation_RSS_E_0111xxx(data, dataCount, (first >> 4) & 127);
        else
            decodation_RSS_E_0110x(data, dataCount, (first >> 6) & 31);
    }
    Text[TextLen] = 0;
    return RSSLinked;
}

void T_L_Decoder::decodation_RSS_E_1(const int* data, int dataCount, int) {
    TextLen = 0;
    int cursor = 2;
    int v;
    if (!bitsToInt(data, dataCount, cursor, 2, v)) return; // variable-length symbol field
    appendText("01");
    if (!bitsToInt(data, dataCount, cursor, 4, v)) return;
    appendChar(static_cast<char>('0' + v));
    for (int i = 0; i < 4; ++i) {
        if (!bitsToInt(data, dataCount, cursor, 10, v)) return;
        appendDigits(v, 3);
    }
    appendChar(gtinCheckDigit(Text + 2, 13));
    decode_generalpurpose(data, dataCount, 0, cursor);
}

void T_L_Decoder::decodation_RSS_E_00(const int* data, int dataCount, int) {
    TextLen = 0;
    int cursor = 3;
    int v;
    if (!bitsToInt(data, dataCount, cursor, 2, v)) return; // variable-length symbol field
    decode_generalpurpose(data, dataCount, 0, cursor);
}

bool T_L_Decoder::decode_compressed(const int* data, int dataCount, int& cursor) {
    TextLen = 0;
    appendText("019");
    for (int i = 0; i < 4; ++i) {
        int v;
        if (!bitsToInt(data, dataCount, cursor, 10, v)) return false;
        appendDigits(v, 3);
    }
    appendChar(gtinCheckDigit(Text + 2, 13));
    return true;
}

void T_L_Decoder::decodation_RSS_E_010x(const int* data, int dataCount, int method) {
    int cursor = 5;
    if (!decode_compressed(data, dataCount, cursor)) return;
    int weight;
    if (!bitsToInt(data, dataCount, cursor, 15, weight)) return;
    if (method == 4) {
        appendText("3103");
    } else {
        appendText("320");
        if (weight > 9999) {
            appendChar('3');
            weight -= 10000;
        } else {
            appendChar('2');
        }
    }
    appendDigits(weight, 6);
}

void T_L_Decoder::decodation_RSS_E_0110x(const int* data, int dataCount, int method) {
    int cursor = 6;
    int v;
    if (!bitsToInt(data, dataCount, cursor, 2, v)) return; // variable-length symbol field
    if (!decode_compressed(data, dataCount, cursor)) return;
    appendText(method == 12 ? "392" : "393");
    if (!bitsToInt(data, dataCount, cursor, 2, v)) return; // decimal point position
    appendChar(static_cast<char>('0' + v));
    if (method == 13) {
        if (!bitsToInt(data, dataCount, cursor, 10, v)) return; // ISO 4217 currency
        appendDigits(v, 3);
    }
    // The price, and whatever follows it, is general-purpose data.
    decode_generalpurpose(data, dataCount, 0, cursor);
}

void T_L_Decoder::decodation_RSS_E_0111xxx(const int* data, int dataCount, int method) {
    int cursor = 8;
    if (!decode_compressed(data, dataCount, cursor)) return;
    appendText(method % 2 == 0 ? "310" : "320");
    int weight;
    if (!bitsToInt(data, dataCount, cursor, 20, weight)) return;
    appendChar(static_cast<char>('0' + weight / 100000));
    appendChar('0');
    appendDigits(weight % 100000, 5);
    int date;
    if (!bitsToInt(data, dataCount, cursor, 16, date)) return;
    if (date == kNoDate) return;
    static constexpr char kDateAi[4] = {'1', '3', '5', '7'}; // 11 production, 13 packaging, 15, 17
    appendChar('1');
    appendChar(kDateAi[(method - 56) / 2]);
    decodation_RSS_Date(date);
}

void T_L_Decoder::decodation_RSS_Date(int date) {
    appendDigits(date / 384, 2);
    appendDigits(date % 384 / 32 + 1, 2);
    appendDigits(date % 32, 2);
}

void T_L_Decoder::decode_generalpurpose(const int* data, int dataCount, int, int& cursor) {
    const int size = 12 * dataCount;
    GpMode mode = GpMode::Numeric;
    bool afterAlphaFnc1 = false;
    for (;;) {
        int v;
        int peek = cursor;
        if (mode == GpMode::Numeric) {
            // FNC1 in alphanumeric mode latches to numeric. Some printers keep alphanumeric mode after
            // it and latch to numeric with 000 before the next field's digits. Read as numeric, that is
            // 0000 and a latch back to alphanumeric, which no printer writes there: the next field
            // starts with its application identifier, digits that numeric mode holds. So 0000 right
            // after that FNC1, with a digit pair behind it, is the 000 latch.
            const bool redundantLatch =
                afterAlphaFnc1 && cursor + 3 + 7 <= size && bitsToInt(data, dataCount, peek, 4, v) && v == 0;
            afterAlphaFnc1 = false;
            if (redundantLatch) {
                cursor += 3;
                continue;
            }
            peek = cursor;
            if (cursor + 7 > size) {
                // Fewer than 7 bits left: a last odd digit d is packed in 4 bits as d + 1.
                if (!bitsToInt(data, dataCount, cursor, 4, v)) return;
                if (v >= 1 && v <= 10) appendChar(static_cast<char>('0' + v - 1));
                return;
            }
            bitsToInt(data, dataCount, peek, 4, v);
            if (v == 0) {
                cursor = peek;
                mode = GpMode::Alpha;
                continue;
            }
            bitsToInt(data, dataCount, cursor, 7, v);
            const int d1 = (v - 8) / 11, d2 = (v - 8) % 11;
            if (d1 != 10) appendChar(static_cast<char>('0' + d1));
            if (d2 != 10) appendChar(static_cast<char>('0' + d2));
            continue;
        }
        if (mode == GpMode::Alpha) {
            if (!bitsToInt(data, dataCount, peek, 1, v)) return;
            if (v == 1) {
                if (!bitsToInt(data, dataCount, cursor, 6, v)) return;
                if (v <= 57)
                    appendChar(static_cast<char>(v + 33));
                else if (v <= 62)
                    appendChar(kAlphaPunct[v - 58]);
                continue;
            }
            peek = cursor;
            if (bitsToInt(data, dataCount, peek, 3, v) && v == 0) {
                cursor = peek;
                mode = GpMode::Numeric;
                continue;
            }
            if (!bitsToInt(data, dataCount, cursor, 5, v)) return;
            if (v == 4) {
                mode = GpMode::Iso646;
            } else if (v == 15) {
                mode = GpMode::Numeric;
                afterAlphaFnc1 = true;
            } else {
                appendChar(static_cast<char>(v + 43));
            }
            continue;
        }
        if (bitsToInt(data, dataCount, peek, 3, v) && v == 0) {
            cursor = peek;
            mode = GpMode::Numeric;
            continue;
        }
        peek = cursor;
        if (!bitsToInt(data, dataCount, peek, 5, v)) return;
        if (v <= 15) {
            cursor = peek;
            if (v == 4)
                mode = GpMode::Alpha;
            else if (v == 15)
                mode = GpMode::Numeric;
            else
                appendChar(static_cast<char>(v + 43));
        } else if (v <= 28) {
            if (!bitsToInt(data, dataCount, cursor, 7, v)) return;
            appendChar(static_cast<char>(v <= 89 ? v + 1 : v + 7));
        } else {
            if (!bitsToInt(data, dataCount, cursor, 8, v)) return;
            if (v >= 232 && v <= 252) appendChar(kIso646Punct[v - 232]);
        }
    }
}
