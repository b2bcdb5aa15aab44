// EAN-13 (with UPC-A), EAN-8 and UPC-E (ISO/IEC 15420): guard proportions, digits by their
// edge-to-similar-edge distances, parity patterns and check digits.
#include <algorithm>
#include <cmath>

#include "linear/decoder.h"

namespace {

// Set A digit widths (space, bar, space, bar) of ISO/IEC 15420:2009 Table 1; set B is set A reversed
// and set C has the widths of set A, bar first.
constexpr uint8_t kSetA[10][4] = {{3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1}, {1, 1, 3, 2},
                                  {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2}};

// A digit as the reader sees it, bar first: rows 0..9 set A read from its last element, rows 10..19 set B
// (and set C) likewise.
struct EanRow {
    uint8_t w[4];
    uint8_t e1, e2, bars;
};

struct EanTable {
    EanRow rows[20];
};

constexpr EanTable buildEanTable() {
    EanTable t{};
    for (int d = 0; d < 10; ++d) {
        for (int k = 0; k < 4; ++k) {
            t.rows[d].w[k] = kSetA[d][3 - k];
            t.rows[d + 10].w[k] = kSetA[d][k];
        }
    }
    for (EanRow& r : t.rows) {
        r.e1 = static_cast<uint8_t>(r.w[0] + r.w[1]);
        r.e2 = static_cast<uint8_t>(r.w[1] + r.w[2]);
        r.bars = static_cast<uint8_t>(r.w[0] + r.w[2]);
    }
    return t;
}

constexpr EanTable kEan = buildEanTable();

// Parities of the six left digits giving the leading EAN-13 digit (first digit in bit 5, 1 for set B).
constexpr uint8_t kParityEan[10] = {0, 11, 13, 14, 19, 25, 28, 21, 22, 26};
// UPC-E number system 0: parity of the six digits (1 for even) by check digit.
constexpr uint8_t kParityUpce[10] = {56, 52, 50, 49, 44, 38, 35, 42, 41, 37};

constexpr uint8_t reverse6(uint8_t v) {
    uint8_t r = 0;
    for (int b = 0; b < 6; ++b)
        if (v & (1 << b)) r = static_cast<uint8_t>(r | (1 << (5 - b)));
    return r;
}

int position(const uint8_t* table, int value, bool reversedBits) {
    for (int d = 0; d < 10; ++d)
        if ((reversedBits ? reverse6(table[d]) : table[d]) == value) return d;
    return -1;
}

// Element counts by which a symbol with a two-digit or five-digit add-on exceeds the symbol alone.
constexpr int kShortAddOn = 14;
constexpr int kLongestAddOn = 32;
// Narrowest gap to an add-on believed, in modules (the symbology asks 7 to 12): a narrower wide space
// after the guard is part of something else.
constexpr float kAddOnGap = 5;

// Largest ink spread believed, in modules per bar: beyond it the guards were measured wrong, not printed.
constexpr float kMaxInkSpread = 0.5f;

int modulesOf(float e, float m, int lowest, int highest) {
    for (int k = lowest; k <= highest; ++k)
        if (e >= (k - 0.5f) * m && e < (k + 0.5f) * m) return k;
    return -1;
}

} // namespace

bool T_L_Decoder::guardPairs(int from, int pairs, float S, int slot, int distOffset) {
    for (int k = 0; k < pairs; ++k) {
        const float e = Widths[from + k] + Widths[from + k + 1];
        if (!(1.5f * S <= 7 * e && 7 * e < 2.5f * S)) return false;
        if (distOffset + k < 4) charEdgeDist[slot][distOffset + k] = e;
    }
    charWidth[slot] = S;
    return true;
}

bool T_L_Decoder::patternEAN(int first, int h) {
    const int c = first + 3 + 4 * h; // centre guard
    const int r = c + 5 + 4 * h;     // right guard
    return guardPairs(first, 2, digitWidth(first + 3), 0, 0) &&
           guardPairs(c, 2, digitWidth(c - 4), h + 1, 0) &&
           guardPairs(c + 2, 2, digitWidth(c + 5), h + 2, 0) &&
           guardPairs(r, 2, digitWidth(r - 4), 2 * h + 3, 0);
}

bool T_L_Decoder::patternUPCE(int first, bool reversed) {
    if (!reversed)
        return guardPairs(first, 2, digitWidth(first + 3), 0, 0) &&
               guardPairs(first + 27, 5, digitWidth(first + 23), 7, 0);
    return guardPairs(first, 5, digitWidth(first + 6), 7, 0) &&
           guardPairs(first + 30, 2, digitWidth(first + 26), 0, 0);
}

int T_L_Decoder::decodeSymbEAN(bool barFirstForward, int index, int slot, unsigned char& parity) {
    parity = static_cast<unsigned char>(parity << 1);
    float w[4];
    for (int k = 0; k < 4; ++k)
        w[k] = barFirstForward ? Widths[index + k] : Widths[index + 3 - k];
    const float S = w[0] + w[1] + w[2] + w[3];
    if (!(S > 0)) return -1;
    const float m = S / 7;
    const float e1 = w[0] + w[1], e2 = w[1] + w[2];
    const float B = 7 * (w[0] + w[2]) / S;
    charWidth[slot] = S;
    charBarWidth[slot] = B;
    charEdgeDist[slot][0] = e1;
    charEdgeDist[slot][1] = e2;
    int row = -1;
    const int m1 = modulesOf(e1, m, 2, 5), m2 = modulesOf(e2, m, 2, 5);
    if (m1 > 0 && m2 > 0) {
        for (int r = 0; r < 20 && row < 0; ++r)
            if (kEan.rows[r].e1 == m1 && kEan.rows[r].e2 == m2) row = r;
        // 1 and 7, 2 and 8 share their distances; their bars tell them apart. Ink spread moves the bars
        // and not the distances: the bars as measured and the bars less the symbol's spread must agree.
        if (row == 1 || row == 2 || row == 11 || row == 12) {
            const float corrected = B - 2 * InkSpread;
            const bool seven = row < 10 ? B > 4.0f : B <= 3.0f;
            if (seven != (row < 10 ? corrected > 4.0f : corrected <= 3.0f)) return -1;
            if (seven) row += 6;
        }
    }
    if (row < 0) {
        int mods[4];
        for (int k = 0; k < 4; ++k) {
            mods[k] = modulesOf(w[k], m, 1, 4);
            if (mods[k] < 0) return -1;
        }
        for (int r = 0; r < 20 && row < 0; ++r)
            if (std::equal(mods, mods + 4, kEan.rows[r].w)) row = r;
        if (row < 0) return -1;
    }
    charBarModules[slot] = row < 10 ? 4 : 3;
    if (row >= 10) parity |= 1;
    digitValue[slot] = static_cast<uint8_t>(row % 10);
    return row % 10;
}

float T_L_Decoder::guardSpread(const int* bars, const float* modules, int count) const {
    float sum = 0;
    for (int k = 0; k < count; ++k) {
        if (!(modules[k] > 0)) return 0;
        sum += Widths[bars[k]] / modules[k] - 1;
    }
    return std::min(std::max(sum / static_cast<float>(count), -kMaxInkSpread), kMaxInkSpread);
}

bool T_L_Decoder::cutAddOnRun(int L, int kind) const {
    const int x = ElemCount - L;
    return kind != LT_EAN8 && x >= 1 && x < kLongestAddOn && x != kShortAddOn;
}

int T_L_Decoder::searchEanPosition(int L, int kind) {
    CutAddOnSide = 0;
    const int n = ElemCount;
    if (n < L) return -1;
    const int x = n - L;
    const int q = SmartMode >= 0 ? SmartMode : x;
    auto fits = [&](int c) {
        if (kind == LT_EAN13) return patternEAN(c, 6);
        if (kind == LT_EAN8) return patternEAN(c, 4);
        return readUpceDigits(c, Reversed != 0);
    };
    if (SmartMode < 0 || x <= 2 * SmartMode) {
        for (int c = x / 2; c >= 0 && x - c <= q; --c)
            if (fits(c)) return c;
        if (x > 0 && x < 2 * q)
            for (int c = x / 2 + 1; c <= q && c <= x; ++c)
                if (fits(c)) return c;
    }
    // An add-on cut by the image edge leaves a run longer than the symbol but no symbol with add-on:
    // the main symbol alone, at the end where its gap to the add-on lies.
    if (!cutAddOnRun(L, kind)) return -1;
    const bool forward = kind == LT_UPCE ? Reversed == 0 : true;
    const bool backward = kind == LT_UPCE ? Reversed != 0 : true;
    if (forward && Widths[L] >= kAddOnGap * digitWidth(L - 7) / 7 && fits(0)) {
        CutAddOnSide = 2;
        return 0;
    }
    if (backward && Widths[x - 1] >= kAddOnGap * digitWidth(x + 3) / 7 && fits(x)) {
        CutAddOnSide = 1;
        return x;
    }
    return -1;
}

int T_L_Decoder::decodeEANHalves(int L, int h, int kind, float& decodability, bool& checkOk) {
    Reversed = 0;
    checkOk = true;
    decodability = -1.0f;
    const int first = searchEanPosition(L, kind);
    if (first < 0 || !readEanHalves(first, h, kind, checkOk)) return -1;
    // Beside a cut add-on the reading direction is known: the add-on follows the symbol.
    const int slack = ElemCount - L;
    if (SmartMode >= 0 && slack > 2 * SmartMode && Reversed != (first != 0)) return -1;
    SpanFirst = first;
    SpanLast = first + L;
    if (ParamQ) decodability = eanMainDecodability(h);
    return kind;
}

bool T_L_Decoder::readEanHalves(int first, int h, int kind, bool& checkOk) {
    // Every guard bar is one module wide: against the neighbouring digits they show the ink spread.
    const int c = first + 3 + 4 * h, r = c + 5 + 4 * h;
    const int guardBars[6] = {first, first + 2, c + 1, c + 3, r, r + 2};
    const float mLeft = digitWidth(first + 3) / 7, mCentre = (digitWidth(c - 4) + digitWidth(c + 5)) / 14,
                mRight = digitWidth(r - 4) / 7;
    const float guardModules[6] = {mLeft, mLeft, mCentre, mCentre, mRight, mRight};
    InkSpread = guardSpread(guardBars, guardModules, 6);
    unsigned char p1 = 0, p2 = 0;
    int digits[12];
    for (int k = 0; k < h; ++k) {
        digits[k] = decodeSymbEAN(false, first + 3 + 4 * k, 1 + k, p1);
        if (digits[k] < 0) return false;
    }
    const int right = first + 3 + 4 * h + 5;
    for (int k = 0; k < h; ++k) {
        digits[h + k] = decodeSymbEAN(true, right + 4 * k, h + 3 + k, p2);
        if (digits[h + k] < 0) return false;
    }
    const int all = (1 << h) - 1;
    const bool ean13 = kind != LT_EAN8;
    int lead = 0;
    if (p1 == all && (ean13 || p2 == 0)) {
        Reversed = 1;
        if (ean13) lead = position(kParityEan, p2, true);
    } else if (p2 == all && (ean13 || p1 == 0)) {
        Reversed = 0;
        if (ean13) lead = position(kParityEan, p1, false);
    } else {
        return false;
    }
    if (lead < 0) return false;
    if (Reversed) std::reverse(digits, digits + 2 * h);
    TextLen = 0;
    if (ean13) Text[TextLen++] = static_cast<char>('0' + lead);
    for (int k = 0; k < 2 * h; ++k)
        Text[TextLen++] = static_cast<char>('0' + digits[k]);
    Text[TextLen] = 0;
    // Weights 3 and 1 counted from the check digit leftward.
    int sum = 0;
    for (int k = 0; k < TextLen - 1; ++k)
        sum += (Text[k] - '0') * (((TextLen - 1 - k) % 2) ? 3 : 1);
    checkOk = (10 - sum % 10) % 10 == Text[TextLen - 1] - '0';
    return true;
}

float T_L_Decoder::eanMainDecodability(int h) const {
    const int guards[4] = {0, h + 1, h + 2, 2 * h + 3};
    const int dists[4] = {1, 2, 2, 1};
    return eanDecodability(guards, dists, 4, 1, 2 * h + 2, h);
}

int T_L_Decoder::decodeEAN13(float& decodability, bool& checkOk) {
    return decodeEANHalves(59, 6, LT_EAN13, decodability, checkOk);
}

int T_L_Decoder::decodeEAN8(float& decodability, bool& checkOk) {
    return decodeEANHalves(43, 4, LT_EAN8, decodability, checkOk);
}

bool T_L_Decoder::readUpceDigits(int first, bool reversed) {
    upceParity = 0;
    if (!patternUPCE(first, reversed)) return false;
    // The three bars of the end guard and the two of the start guard, each one module wide.
    const int start = reversed ? first + 30 : first, end = reversed ? first : first + 28;
    const int guardBars[5] = {start, start + 2, end, end + 2, end + 4};
    const float startModule = digitWidth(reversed ? first + 26 : first + 3) / 7;
    const float endModule = digitWidth(reversed ? first + 6 : first + 23) / 7;
    const float guardModules[5] = {startModule, startModule, endModule, endModule, endModule};
    InkSpread = guardSpread(guardBars, guardModules, 5);
    for (int k = 0; k < 6; ++k) {
        const int index = reversed ? first + 26 - 4 * k : first + 3 + 4 * k;
        if (decodeSymbEAN(reversed, index, 1 + k, upceParity) < 0) return false;
    }
    return true;
}

int T_L_Decoder::subdecodeUPCE(bool reversed, bool& checkOk) {
    Reversed = reversed;
    const int first = searchEanPosition(33, LT_UPCE);
    if (first < 0) return -1;
    return upceText(first, AdditionOption != 0, checkOk);
}

int T_L_Decoder::subdecodeUPCEEx(bool reversed, int first, bool& checkOk) {
    Reversed = reversed;
    if (!readUpceDigits(first, reversed)) return -1;
    return upceText(first, true, checkOk) < 0 ? -1 : LT_UPCE_ADDON;
}

int T_L_Decoder::upceText(int first, bool upcA, bool& checkOk) {
    const int check = position(kParityUpce, upceParity, false);
    if (check < 0) return -1;
    int d[7];
    for (int k = 1; k <= 6; ++k)
        d[k] = digitValue[k];
    int a[12] = {0, d[1], d[2], 0, 0, 0, 0, 0, 0, 0, 0, check};
    if (d[6] <= 2) {
        a[3] = d[6];
        a[8] = d[3];
        a[9] = d[4];
        a[10] = d[5];
    } else if (d[6] == 3) {
        a[3] = d[3];
        a[9] = d[4];
        a[10] = d[5];
    } else if (d[6] == 4) {
        a[3] = d[3];
        a[4] = d[4];
        a[10] = d[5];
    } else {
        a[3] = d[3];
        a[4] = d[4];
        a[5] = d[5];
        a[10] = d[6];
    }
    int sum = 0;
    for (int k = 0; k < 12; ++k)
        sum += a[k] * (k % 2 == 0 ? 3 : 1);
    checkOk = sum % 10 == 0;
    SpanFirst = first;
    SpanLast = first + 33;
    TextLen = 0;
    if (upcA) {
        for (int k = 0; k < 12; ++k)
            Text[TextLen++] = static_cast<char>('0' + a[k]);
    } else {
        Text[TextLen++] = '0';
        for (int k = 1; k <= 6; ++k)
            Text[TextLen++] = static_cast<char>('0' + d[k]);
        Text[TextLen++] = static_cast<char>('0' + check);
    }
    Text[TextLen] = 0;
    return LT_UPCE;
}

int T_L_Decoder::decodeUPCE(float& decodability, bool& checkOk) {
    Reversed = 0;
    checkOk = true;
    decodability = -1.0f;
    const int n = ElemCount;
    if (n < 33 || (SmartMode >= 0 && n > 33 + 2 * SmartMode && !cutAddOnRun(33, LT_UPCE))) return -1;
    if (subdecodeUPCE(false, checkOk) < 0 || !checkOk) {
        checkOk = true;
        if (subdecodeUPCE(true, checkOk) < 0 || !checkOk) return -1;
    }
    if (ParamQ) decodability = upceDecodability();
    return LT_UPCE;
}

float T_L_Decoder::upceDecodability() const {
    const int guards[2] = {0, 7};
    const int dists[2] = {1, 2};
    return eanDecodability(guards, dists, 2, 1, 6, -1);
}

float T_L_Decoder::eanDecodability(const int* guards, const int* dists, int guardCount, int firstDigit,
                                   int lastDigit, int h) const {
    float result = 10000.0f;
    auto nearest = [](float e, float S, int kFrom, int kTo) {
        float d = 8000.0f;
        for (int k = kFrom; k <= kTo; ++k)
            d = std::min(d, std::fabs(e - (k + 0.5f) * S / 7));
        return d;
    };
    for (int g = 0; g < guardCount; ++g) {
        const int slot = guards[g];
        const float S = charWidth[slot];
        if (!(S > 0)) return 0.0f;
        float d = 8000.0f;
        for (int k = 0; k < dists[g]; ++k)
            d = std::min(d, nearest(charEdgeDist[slot][k], S, 1, 2));
        result = std::min(result, d / (S / 14));
    }
    for (int slot = firstDigit; slot <= lastDigit; ++slot) {
        // EAN digit slots skip the two centre-guard slots.
        if (h > 0 && (slot == h + 1 || slot == h + 2)) continue;
        const float S = charWidth[slot];
        if (!(S > 0)) return 0.0f;
        float v = std::min(nearest(charEdgeDist[slot][0], S, 1, 5), nearest(charEdgeDist[slot][1], S, 1, 5)) /
                  (S / 14);
        const int digit = digitValue[slot];
        if (digit == 1 || digit == 2 || digit == 7 || digit == 8)
            v = std::min(v, 13 * std::fabs(charBarWidth[slot] - charBarModules[slot]) / 15);
        result = std::min(result, v);
    }
    return result;
}
