// Code 128 (ISO/IEC 15417): start and stop search, symbol characters by edge-to-similar-edge distances,
// the modulo-103 check and the code sets A, B and C.
#include <algorithm>
#include <cmath>

#include "linear/code128_tables.h"
#include "linear/decoder.h"

namespace {

enum CodeSet { SET_A = 1, SET_B = 2, SET_C = 3 };

constexpr int kShift = 98, kCodeC = 99, kCodeB = 100, kCodeA = 101, kFnc1 = 102;
constexpr int kFnc4InA = 101, kFnc4InB = 100;
constexpr char kGroupSeparator = 29;

struct Measure {
    float S;      // sum of the six widths: 11 modules
    float barSum; // sum of the three bar widths
    float e[4];   // edge-to-similar-edge distances
};

bool barModulesOk(const Measure& m, int M) {
    const double s = m.S, bars = 11.0 * m.barSum;
    return s * (M - 1.75) < bars && bars < s * (M + 1.75);
}

// Modules of a distance, 2..7; classes closed below in the first pass, closed above in the second.
int classify(float e11, float S, bool closedBelow) {
    static const float bounds[7] = {1.4f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.6f};
    for (int k = 0; k < 6; ++k) {
        const float lo = bounds[k] * S, hi = bounds[k + 1] * S;
        if (closedBelow ? (e11 >= lo && e11 < hi) : (e11 > lo && e11 <= hi)) return k + 2;
    }
    return -1;
}

int lookup(const int (&e)[4]) {
    const int f = code128::kSort.first[e[0] - 2][e[1] - 2], l = code128::kSort.last[e[0] - 2][e[1] - 2];
    for (int r = f; r <= l; ++r) {
        const code128::SortRow& row = code128::kSort.rows[r];
        if (row.e[2] == e[2] && row.e[3] == e[3]) return r;
    }
    return -1;
}

} // namespace

bool T_L_Decoder::measure128(int index, bool reversed, float* S, float* barSum, float* e) const {
    const int step = reversed ? -1 : 1;
    const int lastIndex = index + 5 * step;
    if (index < 0 || index >= ElemCount || lastIndex < 0 || lastIndex >= ElemCount) return false;
    float w[6];
    for (int k = 0; k < 6; ++k)
        w[k] = Widths[index + k * step];
    *S = w[0] + w[1] + w[2] + w[3] + w[4] + w[5];
    *barSum = w[0] + w[2] + w[4];
    for (int j = 0; j < 4; ++j)
        e[j] = w[j] + w[j + 1];
    return *S > 0;
}

void T_L_Decoder::store128(int slot, float S, float barSum, const float* e, int barModules) {
    charWidth[slot] = S;
    charBarWidth[slot] = barSum;
    for (int j = 0; j < 4; ++j)
        charEdgeDist[slot][j] = e[j];
    charBarModules[slot] = barModules;
}

int T_L_Decoder::decodeSymbCode128(int index, int slot, bool reversed) {
    Measure m;
    if (!measure128(index, reversed, &m.S, &m.barSum, m.e)) return -1;
    store128(slot, m.S, m.barSum, m.e, 0);
    for (int pass = 0; pass < 2; ++pass) {
        int e[4];
        for (int j = 0; j < 4; ++j) {
            e[j] = classify(11.0f * m.e[j], m.S, pass == 0);
            if (e[j] < 0) return -1;
        }
        const int r = lookup(e);
        if (r < 0) continue;
        const code128::SortRow& row = code128::kSort.rows[r];
        charBarModules[slot] = row.barModules;
        if (barModulesOk(m, row.barModules)) return row.value;
    }
    return -1;
}

namespace {

bool measureStartStop(const T_L_Decoder& d, int index, bool reversed, Measure& m) {
    if (!d.measure128(index, reversed, &m.S, &m.barSum, m.e)) return false;
    // The start's first bar and the stop's last bar are two modules wide, the other five elements nine.
    // Either may be the run's outer element cut by the image edge: narrower than printed, it is taken at
    // the width the other five give it.
    if (index == (reversed ? d.ElemCount - 1 : 0)) {
        const float outer = d.Widths[index];
        const float printed = 2.0f * (m.S - outer) / 9.0f;
        if (outer < printed) {
            const float added = printed - outer;
            m.S += added;
            m.barSum += added;
            m.e[0] += added;
        }
    }
    return true;
}

// The start character's value (or the stop's) of a measured character, stored in `slot`; -1 when it is
// none.
int startStopValue(T_L_Decoder& d, Measure m, int slot, bool isStart) {
    // Class of each distance as (modules, lower limit, upper limit) in elevenths of S.
    struct Class {
        int modules;
        float lo, hi;
    };
    const Class c3{3, 2.5f, 3.5f}, c2{2, 1.4f, 2.5f}, c5{5, 4.5f, 5.5f}, c4{4, 3.5f, 4.5f};
    int boundary = 0; // -1 an earlier distance sat at a low boundary, +1 at a high one
    int modules[4];
    auto fit = [&](int j, const Class& c) {
        const float v = 11.0f * m.e[j];
        const float lo = c.lo * m.S, hi = c.hi * m.S;
        if (v < lo || v > hi) return false;
        const int at = v == lo ? -1 : v == hi ? 1 : 0;
        if (at != 0 && boundary == -at) return false;
        if (at != 0) boundary = at;
        modules[j] = c.modules;
        return true;
    };
    if (!fit(0, c3) || !fit(1, c2)) return -1;
    int value;
    int M;
    if (isStart) {
        for (int j = 2; j < 4; ++j)
            if (!fit(j, c3) && !fit(j, c5)) return -1;
        if (modules[2] == 5 && modules[3] == 5)
            value = code128::kStartA;
        else if (modules[2] == 3 && modules[3] == 3)
            value = code128::kStartA + 1;
        else if (modules[2] == 3 && modules[3] == 5)
            value = code128::kStartC;
        else
            return -1;
        M = value == code128::kStartC ? 6 : 4;
    } else {
        if (!fit(2, c2) || !fit(3, c4)) return -1;
        value = code128::kStop;
        M = 6;
    }
    if (!barModulesOk(m, M)) return -1;
    d.store128(slot, m.S, m.barSum, m.e, M);
    return value;
}

} // namespace

int T_L_Decoder::decodeStartStopSymbCode128(int index, int slot, bool reversed, bool isStart) {
    Measure m;
    if (!measureStartStop(*this, index, reversed, m)) return -1;
    return startStopValue(*this, m, slot, isStart);
}

bool T_L_Decoder::decodeStartStopCode128(bool& reversed, int& startIndex, int& stopIndex, int& startSet) {
    const int n = ElemCount;
    const int L = SmartMode < 0 ? n - 25 : std::min(SmartMode, n - 25);
    reversed = false;
    int i = 0;
    bool found = false;
    for (; i <= L && !found; ++i) {
        // A start read forwards and a stop read backwards begin at the same element: one measure serves both.
        Measure m;
        if (!measureStartStop(*this, i, false, m)) continue;
        int v = startStopValue(*this, m, 0, true);
        if (v >= 0) {
            startIndex = i;
            startSet = v - 102;
            found = true;
        } else if (startStopValue(*this, m, 1, false) >= 0) {
            stopIndex = i;
            reversed = true;
            found = true;
        }
    }
    if (!found) return false;
    --i;
    const int lowest = std::max(i + 24, n - 1 - L);
    int j = n - 1;
    while (j >= lowest && (j - i) % 6 != 0)
        --j;
    for (; j >= lowest; j -= 6) {
        if (!reversed) {
            if (decodeStartStopSymbCode128(j, 1, true, false) >= 0) {
                stopIndex = j;
                return true;
            }
        } else {
            int v = decodeStartStopSymbCode128(j, 0, true, true);
            if (v >= 0) {
                startIndex = j;
                startSet = v - 102;
                return true;
            }
        }
    }
    return false;
}

int T_L_Decoder::decodeCode128(float& decodability, bool& checkOk) {
    decodability = -1.0f;
    checkOk = true;
    const int n = ElemCount;
    if (n < 25) return -1;
    if (SmartMode == 0 && (n - 1) % 6 != 0) return -1;
    bool reversed = false;
    int startIndex = 0, stopIndex = 0, startSet = 0;
    if (!decodeStartStopCode128(reversed, startIndex, stopIndex, startSet)) return -1;
    Reversed = reversed;
    if (BReason > 0) return -1;
    SpanFirst = reversed ? stopIndex : startIndex;
    SpanLast = reversed ? startIndex + 1 : stopIndex + 1;
    const int m = (SpanLast - SpanFirst - 1) / 6;
    if (m < 4 || m >= kMaxEdges) return -1;
    store128(m, charWidth[1], charBarWidth[1], charEdgeDist[1], charBarModules[1]);
    const int step = reversed ? -6 : 6;
    int pos = startIndex + step;
    for (int s = 1; s <= m - 2; ++s, pos += step) {
        const int v = decodeSymbCode128(pos, s, reversed);
        if (v < 0) return -1;
        charValue[s] = static_cast<uint8_t>(v);
    }
    if (decodeSymbCode128(pos, m - 1, reversed) != code128::kStop) return -1;
    // Slots 1..m-3 are data, m-2 the check character.
    const int data = m - 3;
    long sum = startSet + 102;
    for (int k = 1; k <= data; ++k)
        sum += static_cast<long>(charValue[k]) * k;
    if (sum % 103 != charValue[m - 2]) checkOk = false;
    const bool gs1 = charValue[1] == kFnc1;
    interp128(charValue + 1, data, static_cast<unsigned char>(startSet));
    if (ParamQ) decodability = decodability128(m);
    return gs1 ? LT_GS1_128 : LT_CODE128;
}

float T_L_Decoder::decodability128(int m) const {
    float result = 10000.0f;
    for (int s = 0; s <= m; ++s) {
        const float S = charWidth[s];
        if (!(S > 0)) return 0.0f;
        float d = 8000.0f;
        for (int j = 0; j < 4; ++j)
            for (int k = 1; k <= 7; ++k)
                d = std::min(d, std::fabs(charEdgeDist[s][j] - (static_cast<float>(k) + 0.5f) * S / 11.0f));
        const float v1 = d / (S / 22.0f);
        const float v2 =
            (1.75f - std::fabs(11.0f * charBarWidth[s] / S - static_cast<float>(charBarModules[s]))) / 1.75f;
        result = std::min(result, std::min(v1, v2));
    }
    return result;
}

void T_L_Decoder::interp128(const unsigned char* values, int count, unsigned char startSet) {
    int set = startSet;
    bool shift = false;
    // FNC4 marks the next character, or with two in a row every following one, as extended (+128).
    bool extendedLatch = false, extendedNext = false;
    int prevFnc4 = -2;
    TextLen = 0;
    auto put = [this, &extendedLatch, &extendedNext](int c) {
        if (extendedLatch != extendedNext) c += 128;
        extendedNext = false;
        if (TextLen < 255) Text[TextLen++] = static_cast<char>(c);
    };
    for (int k = 0; k < count; ++k) {
        const int v = values[k];
        const int cur = shift ? (set == SET_A ? SET_B : SET_A) : set;
        shift = false;
        const bool lastValue = k == count - 1;
        if (cur == SET_C) {
            if (v < 100) {
                // Digit pairs are never extended: FNC4 exists only in sets A and B.
                if (TextLen < 254) {
                    Text[TextLen++] = static_cast<char>('0' + v / 10);
                    Text[TextLen++] = static_cast<char>('0' + v % 10);
                }
                continue;
            }
        } else if (v < 64 || (cur == SET_B && v < 96)) {
            put(32 + v);
            continue;
        } else if (cur == SET_A && v < 96) {
            put(v - 64); // control characters NUL..US
            continue;
        }
        if (lastValue) break;
        if (v == kFnc1) {
            if (k > 0) put(kGroupSeparator);
        } else if ((cur == SET_A && v == kFnc4InA) || (cur == SET_B && v == kFnc4InB)) {
            if (prevFnc4 == k - 1) {
                extendedLatch = !extendedLatch;
                extendedNext = false;
                prevFnc4 = -2;
            } else {
                extendedNext = true;
                prevFnc4 = k;
            }
        } else if (v == kShift && cur != SET_C) {
            shift = true;
        } else if (v == kCodeC) {
            set = SET_C;
        } else if (v == kCodeB) {
            set = SET_B;
        } else if (v == kCodeA) {
            set = SET_A;
        }
        // FNC2 and FNC3 carry no data.
    }
    Text[TextLen] = 0;
}
