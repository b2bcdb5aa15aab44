// Interleaved 2 of 5 (ISO/IEC 16390): digit pairs, the first digit in the five bars, the second in the
// five interleaved spaces; narrow and wide are judged against the widest bar and space of each pair.
#include <algorithm>

#include "linear/decoder.h"

namespace {

// Digit patterns of ISO/IEC 16390:2007 Table 1, first element in the highest bit, 1 for wide.
constexpr uint8_t kI25[10] = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};
constexpr float kPairThreshold = 7.0f / 64.0f; // reference threshold as a fraction of a pair's width

// 0 narrow (below 0.7 m), 1 wide (0.7 m up to 1.7 m), 2 and more wider still.
int widthClass(float w, float m) {
    // Example: a widest width of 6 puts width 2 at 0.63, class 0, and width 5 at 1.13, class 1.
    return static_cast<int>(w / m + 0.3f);
}

// Returns the digit whose pattern matches, or −1 for a pattern of no digit.
int i25Digit(int pattern) {
    for (int d = 0; d < 10; ++d)
        if (kI25[d] == pattern) return d;
    return -1;
}

} // namespace

// SmartMode 0 needs 7 plus a multiple of 10 elements: four start and three stop elements around
// ten per digit pair. A failed forward read is retried on reversed widths, restored afterwards,
// and a success maps the span back, [first, last) becoming [n − last, n − first).
int T_L_Decoder::decodeInterleaved(float& decodability, bool& checkOk) {
    const int n = ElemCount;
    if (SmartMode == 0 && (n - 7) % 10 != 0) return -1;
    Reversed = 0;
    int r = subdecodeInterleaved(decodability, checkOk);
    if (r != -1) return r;
    std::reverse(Widths, Widths + n);
    Reversed = 1;
    r = subdecodeInterleaved(decodability, checkOk);
    std::reverse(Widths, Widths + n);
    if (r > 0) {
        const int first = SpanFirst;
        SpanFirst = n - SpanLast;
        SpanLast = n - first;
    }
    return r;
}

int T_L_Decoder::subdecodeInterleaved(float& decodability, bool& checkOk) {
    decodability = -1.0f;
    checkOk = true;
    clearClassStats();
    SpanFirst = SpanLast = -1;
    const int n = ElemCount;
    if (n < 17) return -1;
    // At least 17 elements: start, one pair and stop. L bounds how many elements may precede the
    // start or follow the stop; a negative SmartMode allows any number.
    const int L = SmartMode < 0 ? n - 17 : std::min(SmartMode, n - 17);
    const float* W = Widths;
    auto widest = [W](int from, int step, int count) {
        float m = 0;
        for (int k = 0; k < count; ++k)
            m = std::max(m, W[from + k * step]);
        return m;
    };

    // The start is four narrow elements, judged against the widest bar and space of the pair that
    // follows it.
    int first = -1;
    for (int i = 0; i <= L && first < 0; ++i) {
        const float mb = widest(i + 4, 2, 5), ms = widest(i + 5, 2, 5);
        if (mb <= 0 || ms <= 0) continue;
        if (widthClass(W[i], mb) == 0 && widthClass(W[i + 2], mb) == 0 && widthClass(W[i + 1], ms) == 0 &&
            widthClass(W[i + 3], ms) == 0)
            first = i;
    }
    if (first < 0) return -1;
    sumNarrowBar += W[first] + W[first + 2];
    sumNarrowSpace += W[first + 1] + W[first + 3];
    cntNarrowBar += 2;
    cntNarrowSpace += 2;

    // A stop ends whole pairs, so its last index is first + 6 + 10m: four start elements, m pairs,
    // three stop elements. Its first bar must not be narrow and its last two elements not of class
    // 1.
    const int lowest = std::max(n - 1 - L, first + 16);
    int j = n - 1;
    while (j >= lowest && (j - first - 6) % 10 != 0)
        --j;
    int stop = -1;
    for (; j >= lowest && stop < 0; j -= 10) {
        const float mb = widest(j - 12, 2, 5), ms = widest(j - 11, 2, 5);
        if (mb <= 0 || ms <= 0) continue;
        if (widthClass(W[j], mb) != 1 && widthClass(W[j - 1], ms) != 1 && widthClass(W[j - 2], mb) != 0)
            stop = j;
    }
    if (stop < 0) return -1;
    sumNarrowBar += W[stop];
    sumNarrowSpace += W[stop - 1];
    sumWideBar += W[stop - 2];
    ++cntNarrowBar;
    ++cntNarrowSpace;
    ++cntWideBar;

    TextLen = 0;
    int slot = 0;
    for (int p = first + 4; p + 10 <= stop - 2 && slot < kMaxEdges && TextLen < 254; p += 10, ++slot) {
        const float mb = widest(p, 2, 5), ms = widest(p + 1, 2, 5);
        charWidth[slot] = 0;
        charMaxNarrow[slot] = 0;
        charMinWide[slot] = 8000;
        float c[4] = {}, s[4] = {}, q[4] = {}; // wide bar, wide space, narrow bar, narrow space
        int bars = 0, spaces = 0;
        for (int e = 0; e < 10; ++e) {
            const float w = W[p + e];
            const bool bar = e % 2 == 0;
            const bool wide = widthClass(w, bar ? mb : ms) == 1;
            int& pattern = bar ? bars : spaces;
            pattern = (pattern << 1) | (wide ? 1 : 0);
            charWidth[slot] += w;
            const int cls = tallyElement(slot, w, wide, bar);
            c[cls] += 1;
            s[cls] += w;
            q[cls] += w * w;
        }
        charThreshold[slot] = charWidth[slot] * kPairThreshold;
        // c·q − s² is c² times a class's variance, so wide classes are refused once their variance
        // passes 2% of the squared mean, narrow ones once it passes 0.2 × mean plus 1% of the
        // squared mean.
        for (int cls = 0; cls < 2; ++cls)
            if (s[cls] * s[cls] * 1.02f < c[cls] * q[cls]) return -1;
        for (int cls = 2; cls < 4; ++cls)
            if ((0.2f * c[cls] + 1.01f * s[cls]) * s[cls] < c[cls] * q[cls]) return -1;
        const int d1 = i25Digit(bars), d2 = i25Digit(spaces);
        if (d1 < 0 || d2 < 0) return -1;
        Text[TextLen++] = static_cast<char>('0' + d1);
        Text[TextLen++] = static_cast<char>('0' + d2);
    }
    if (slot == 0) return -1;
    // With SmartMode negative a single pair must fill the whole element run.
    if (SmartMode < 0 && slot == 1 && (first != 0 || stop + 1 != n)) return -1;
    SpanFirst = first;
    SpanLast = stop + 1;
    if (ParamQ) {
        if (cntWideBar == 0 || cntWideSpace == 0 || cntNarrowBar == 0 || cntNarrowSpace == 0) return -1;
        // Z is the mean narrow width and R the wide-to-narrow ratio; each pair scores how far its
        // widest narrow and narrowest wide element sit from its threshold. Example: T 7, Z 4, R
        // 2.5, widest narrow 5 and narrowest wide 9 give a = b = 2/3.
        const float Z = (sumNarrowBar / cntNarrowBar + sumNarrowSpace / cntNarrowSpace) / 2;
        const float R = (sumWideBar / cntWideBar + sumWideSpace / cntWideSpace) / (2 * Z);
        decodability = 1000.0f;
        for (int k = 0; k < slot; ++k) {
            const float T = charThreshold[k];
            const float dn = T - Z, dw = R * Z - T;
            const float a = dn > 0 ? (T - charMaxNarrow[k]) / dn : 0.0f;
            const float b = dw > 0 ? (charMinWide[k] - T) / dw : 0.0f;
            decodability = std::min(decodability, std::min(a, b));
        }
    }
    // Digits at even positions weigh 3 and the rest 1, over all but the last; a wrong check digit
    // clears checkOk yet the read stands. Example: 123 weighs to 14, so the check digit is 6.
    int sum = 0;
    for (int k = 0; k < TextLen - 1; ++k)
        sum += (Text[k] - '0') * (k % 2 == 0 ? 3 : 1);
    if ((10 - sum % 10) % 10 != Text[TextLen - 1] - '0') checkOk = false;
    Text[TextLen] = 0;
    return LT_I25;
}
