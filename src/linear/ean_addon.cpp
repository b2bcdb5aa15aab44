// EAN/UPC add-ons (ISO/IEC 15420): two or five digits after EAN-13/UPC-A or UPC-E, in the same element
// run as the main symbol; when the run lies reversed the add-on comes first.
#include "linear/decoder.h"

namespace {

// Parities of a five-digit add-on by its check value (first digit in bit 4, 1 for even).
constexpr uint8_t kParityAddOn5[10] = {24, 20, 18, 17, 12, 6, 3, 10, 9, 5};

bool modules(float pair, float S, float lo, float hi) {
    return lo * S <= 7 * pair && 7 * pair < hi * S;
}

} // namespace

bool T_L_Decoder::patternEx(int first, int N) {
    const float* W = Widths;
    const float S = digitWidth(first + 3);
    if (!modules(W[first] + W[first + 1], S, 1.5f, 2.5f) ||
        !modules(W[first + 1] + W[first + 2], S, 2.5f, 3.5f))
        return false;
    for (int k = 0; k < N - 1; ++k) {
        const int d = first + 7 + 6 * k;
        if (!modules(W[d] + W[d + 1], digitWidth(d + 2), 1.5f, 2.5f)) return false;
    }
    return true;
}

bool T_L_Decoder::patternExR(int first, int N) {
    const float* W = Widths;
    const float S = digitWidth(first - 6);
    if (!modules(W[first] + W[first - 1], S, 1.5f, 2.5f) ||
        !modules(W[first - 1] + W[first - 2], S, 2.5f, 3.5f))
        return false;
    for (int k = 0; k < N - 1; ++k) {
        const int d = first - 7 - 6 * k;
        if (!modules(W[d] + W[d - 1], digitWidth(d - 5), 1.5f, 2.5f)) return false;
    }
    return true;
}

bool T_L_Decoder::addOnGapAt(int e) {
    // Forward: the add-on's guard follows the gap, the main symbol's guard ends before it. Reversed (the
    // add-on first on the line): the add-on's guard, read backward, ends before the gap.
    // The gap is kAddOnGapBars times as wide as the guard bars beside it, and the add-on guard's second
    // bar wider than its first (two modules against one): tests of a few widths that most wide elements
    // of a line fail before the guards are measured.
    const float* W = Widths;
    if (e < 1 || e + 1 >= ElemCount || kAddOnGapBars * W[e - 1] > W[e] || kAddOnGapBars * W[e + 1] > W[e])
        return false;
    if (e >= 2 && e + 7 < ElemCount && W[e + 3] > W[e + 1] && patternEx(e + 1, 1) &&
        modules(W[e - 2] + W[e - 1], digitWidth(e + 4), 1.5f, 2.5f))
        return true;
    return e >= 7 && e + 2 < ElemCount && W[e - 3] > W[e - 1] && patternExR(e - 1, 1) &&
           modules(W[e + 1] + W[e + 2], digitWidth(e - 7), 1.5f, 2.5f);
}

bool T_L_Decoder::addOnGuardBeside(int e) const {
    if (e < 3 || e + 3 >= ElemCount) return false;
    const float* W = Widths;
    // The main symbol's guard on the side away from `step`, the add-on's guard towards it, both in
    // modules of the main symbol's guard.
    auto guards = [W, e](int step) {
        const float m = (W[e - step] + W[e - 2 * step] + W[e - 3 * step]) / 3;
        for (int k = 1; k <= 3; ++k)
            if (!modules(W[e - k * step], 7 * m, 0.5f, 1.5f)) return false;
        return modules(W[e + step] + W[e + 2 * step], 7 * m, 1.5f, 2.5f) &&
               modules(W[e + 2 * step] + W[e + 3 * step], 7 * m, 2.5f, 3.5f);
    };
    return guards(1) || guards(-1);
}

bool T_L_Decoder::CheckEx(int N) {
    const char* digits = Text + TextLen - N;
    auto d = [digits](int k) { return digits[k - 1] - '0'; };
    auto even = [this](int k) { return charBarModules[12 + k] == 3 ? 1 : 0; };
    if (N == 2) return (10 * d(1) + d(2)) % 4 == 2 * even(1) + even(2);
    if (N != 5) return false;
    const int c = (3 * (d(1) + d(3) + d(5)) + 9 * (d(2) + d(4))) % 10;
    int pattern = 0;
    for (int k = 1; k <= 5; ++k)
        pattern = (pattern << 1) | even(k);
    return pattern == kParityAddOn5[c];
}

bool T_L_Decoder::readAddOn(int mainEnd, int N) {
    // Forward the guard follows the main symbol and its gap; reversed it ends just before the gap.
    const bool ok = Reversed ? patternExR(6 * N, N) : patternEx(mainEnd + 1, N);
    if (!ok || TextLen + N > 255) return false;
    unsigned char parity = 0;
    for (int k = 1; k <= N; ++k) {
        const int index = Reversed ? 6 * N - 6 - 6 * (k - 1) : mainEnd + 4 + 6 * (k - 1);
        const int digit = decodeSymbEAN(Reversed, index, 12 + k, parity);
        if (digit < 0) return false;
        Text[TextLen++] = static_cast<char>('0' + digit);
    }
    Text[TextLen] = 0;
    return true;
}

int T_L_Decoder::decodeEAN13Ex(float& decodability, bool& checkOk) {
    Reversed = 0;
    checkOk = true;
    decodability = -1.0f;
    const int n = ElemCount;
    if (SmartMode >= 1) return -1;
    const int N = n == 73 ? 2 : n == 91 ? 5 : 0;
    if (N == 0) return -1;
    int first = 0;
    if (!patternEAN(0, 6)) {
        first = 6 * N + 2;
        if (!patternEAN(first, 6)) return -1;
    }
    if (!readEanHalves(first, 6, LT_EAN13, checkOk)) return -1;
    if (!readAddOn(59, N) || !CheckEx(N)) return -1;
    SpanFirst = 0;
    SpanLast = n;
    if (ParamQ) decodability = eanMainDecodability(6);
    return LT_EAN13_ADDON;
}

int T_L_Decoder::decodeUPCEEx(float& decodability, bool& checkOk) {
    Reversed = 0;
    checkOk = true;
    decodability = -1.0f;
    const int n = ElemCount;
    if (SmartMode >= 1) return -1;
    const int N = n == 47 ? 2 : n == 65 ? 5 : 0;
    if (N == 0) return -1;
    if (subdecodeUPCEEx(false, 0, checkOk) < 0 || !checkOk) {
        checkOk = true;
        if (subdecodeUPCEEx(true, n - 33, checkOk) < 0 || !checkOk) return -1;
    }
    if (!readAddOn(33, N)) return -1;
    SpanFirst = 0;
    SpanLast = n;
    if (ParamQ) decodability = upceDecodability();
    return LT_UPCE_ADDON;
}
