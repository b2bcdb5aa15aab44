// Code 93: characters of six elements and nine modules, two modulo-47 check characters, and four shift
// characters that give full ASCII.
#include <algorithm>
#include <cmath>

#include "linear/code39_codabar_tables.h"
#include "linear/decoder.h"

namespace {

// Module patterns (1 for a bar module, first module in the highest bit) of the Code 93 symbology standard
// ANSI/AIM BC5-1995, Table 1: 0..9, A..Z, - . space $ / + %, the shifts ($) (%) (/) (+), start/stop.
constexpr uint16_t kCode93[48] = {0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A,
                                  0x1A8, 0x1A4, 0x1A2, 0x194, 0x192, 0x18A, 0x168, 0x164, 0x162, 0x134,
                                  0x11A, 0x158, 0x14C, 0x146, 0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6,
                                  0x196, 0x19A, 0x16C, 0x166, 0x136, 0x13A, 0x12E, 0x1D4, 0x1D2, 0x1CA,
                                  0x16E, 0x176, 0x1AE, 0x126, 0x1DA, 0x1D6, 0x132, 0x15E};
constexpr int kStartStop = 0x15E;
constexpr int kFirstShift = 43;

int code93Value(int pattern) {
    for (int v = 0; v < kFirstShift + 4; ++v)
        if (kCode93[v] == pattern) return v;
    return -1;
}

// Modulo-47 check over `count` values with weights 1..maxWeight counted from the last value.
int check47(const uint8_t* values, int count, int maxWeight) {
    int sum = 0;
    for (int k = 0; k < count; ++k)
        sum += values[count - 1 - k] * (k % maxWeight + 1);
    return sum % 47;
}

// Elements from `w` in the modules of the start/stop character (1 1 1 1 4 1), judged with the character
// reader's own sum and limits: the start search reads every position of a run, and only such a
// position needs the reader's measurements.
bool startStopAt(const float* w) {
    float S = 0;
    for (int k = 0; k < 6; ++k)
        S += w[k];
    const float one = 0.166667f * S;
    return w[0] < one && w[1] < one && w[2] < one && w[3] < one && w[5] < one && w[4] >= 0.388889f * S &&
           w[4] < 0.5f * S;
}

} // namespace

int T_L_Decoder::decodeCode93Symb(int, int index, int slot, bool lowBitFirst, int& pattern) {
    if (index < 0 || index + 6 > ElemCount || slot < 0 || slot >= kMaxEdges) return 0;
    const float* w = Widths + index;
    float S = 0;
    for (int k = 0; k < 6; ++k)
        S += w[k];
    charWidth[slot] = S;
    for (int k = 0; k < 5; ++k)
        charSums93[slot][k] = w[k] + w[k + 1];
    pattern = 0;
    int bits = 0;
    for (int k = 0; k < 6; ++k) {
        int m = 0;
        if (w[k] < 0.166667f * S)
            m = 1;
        else if (w[k] < 0.277778f * S)
            m = 2;
        else if (w[k] < 0.388889f * S)
            m = 3;
        else if (w[k] < 0.5f * S)
            m = 4;
        else
            return 0;
        for (int b = 0; b < m; ++b)
            pattern = (pattern << 1) | (k % 2 == 0 ? 1 : 0);
        bits += m;
    }
    if (lowBitFirst) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((pattern >> b) & 1) << (bits - 1 - b);
        pattern = r;
    }
    return 1;
}

int T_L_Decoder::decodeCode93(float& decodability, bool& checkOk) {
    // A symbol lying right to left is read from the reversed run.
    const int n = ElemCount;
    int r = subdecodeCode93(decodability, checkOk);
    if (r != -1) return r;
    std::reverse(Widths, Widths + n);
    r = subdecodeCode93(decodability, checkOk);
    std::reverse(Widths, Widths + n);
    if (r > 0) {
        Reversed = 1;
        const int first = SpanFirst;
        SpanFirst = n - SpanLast;
        SpanLast = n - first;
    }
    return r;
}

int T_L_Decoder::subdecodeCode93(float& decodability, bool& checkOk) {
    decodability = -1.0f;
    checkOk = true;
    Reversed = 0;
    SpanFirst = SpanLast = -1;
    const int n = ElemCount;
    if (n < 31) return -1;
    if (SmartMode == 0 && n % 6 != 1) return -1;
    const int L = SmartMode < 0 ? n - 31 : std::min(SmartMode, n - 31);
    int first = -1, pattern = 0;
    for (int i = 0; i <= L && first < 0; ++i)
        if (startStopAt(Widths + i) && decodeCode93Symb(LT_CODE93, i, 0, false, pattern) &&
            pattern == kStartStop)
            first = i;
    if (first < 0) return -1;
    int slot = 0, index = first, stop = -1;
    while (stop < 0) {
        index += 6;
        ++slot;
        if (index + 6 > n || slot >= kMaxEdges) return -1;
        if (!decodeCode93Symb(LT_CODE93, index, slot, false, pattern) || !widthFollows(slot)) return -1;
        if (pattern == kStartStop) {
            stop = index;
            break;
        }
        const int v = code93Value(pattern);
        if (v < 0) return -1;
        charValue[slot - 1] = static_cast<uint8_t>(v);
    }
    // The termination bar after the stop character must lie inside the run.
    if (stop + 7 > n || stop + 7 < n - L - 1 || slot < 4) return -1;
    const int values = slot - 1; // data, C and K
    SpanFirst = first;
    SpanLast = stop + 7;
    if (ParamQ) decodability = decodability93(slot);
    const int data = values - 2;
    if (check47(charValue, data, 20) != charValue[data]) checkOk = false;
    if (check47(charValue, data + 1, 15) != charValue[data + 1]) checkOk = false;
    interp93(data);
    return LT_CODE93;
}

void T_L_Decoder::interp93(int data) {
    static const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    TextLen = 0;
    int shift = 0;
    for (int k = 0; k < data && TextLen < 255; ++k) {
        const int v = charValue[k];
        if (v >= kFirstShift) {
            shift = v - kFirstShift + 1;
            continue;
        }
        const char c = chars[v];
        char out = c;
        if (c >= 'A' && c <= 'Z') {
            const int i = c - 'A';
            if (shift == 1) out = static_cast<char>(narrowwide::kAfterDollar[i]);
            if (shift == 2) out = static_cast<char>(narrowwide::kAfterPercent[i]);
            if (shift == 3) out = static_cast<char>(narrowwide::kAfterSlash[i]);
            if (shift == 4) out = static_cast<char>(c - 'A' + 'a');
        }
        Text[TextLen++] = out;
        shift = 0;
    }
    Text[TextLen] = 0;
}

float T_L_Decoder::decodability93(int lastSlot) const {
    float result = 10000.0f;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const float S = charWidth[slot];
        if (!(S > 0)) return 0.0f;
        float d = 8000.0f;
        for (int k = 0; k < 5; ++k)
            for (int m = 1; m <= 5; ++m)
                d = std::min(d, std::fabs(charSums93[slot][k] - (m + 0.5f) * S / 9));
        result = std::min(result, d / (S / 18));
    }
    return result;
}
