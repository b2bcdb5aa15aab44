// Pharmacode (one-track): narrow and wide bars whose sequence is a binary value. The symbol has no start,
// stop or check, so the reading direction comes from the option and the line's orientation in the image.
#include <algorithm>
#include <cstdio>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

struct ClassStats {
    float sum = 0, squares = 0, widest = 0, narrowest = 8000;
    int count = 0;
    void add(float w) {
        sum += w;
        squares += w * w;
        ++count;
        widest = std::max(widest, w);
        narrowest = std::min(narrowest, w);
    }
    float mean() const { return sum / static_cast<float>(count); }
};

} // namespace

int T_L_Decoder::decodePHARMA(float& decodability, bool& checkOk) {
    const int n = ElemCount;
    if (n < 5 || n > 32) return -1;
    decodability = 0;
    checkOk = true;
    SpanFirst = 0;
    SpanLast = n;
    const float* W = Widths;
    float maxSpace = 0, minSpace = 8000, maxBar = 0, minBar = 8000;
    for (int i = 1; i < n - 1; i += 2) {
        maxSpace = std::max(maxSpace, W[i]);
        minSpace = std::min(minSpace, W[i]);
    }
    for (int i = 0; i < n; i += 2) {
        maxBar = std::max(maxBar, W[i]);
        minBar = std::min(minBar, W[i]);
    }
    if (maxSpace > 2.3f * minSpace || maxBar > 8 * minBar || maxSpace > 6 * minBar) return -1;

    int classes[kMaxEdges];
    ClassStats narrow, wide, spaces;
    bool firstBar = true;
    for (int i = 0; i < n; i += 2) {
        const float w = W[i];
        // A sliver of a bar has no class, and every bar carries a power of two: refuse the run.
        if (w <= 0.2f * maxSpace) return -1;
        const bool isNarrow = w <= 0.4f * maxBar || w <= 0.7f * maxSpace || maxBar <= 0.7f * maxSpace;
        classes[i / 2] = isNarrow ? 1 : 2;
        (isNarrow ? narrow : wide).add(w);
        if (!firstBar) spaces.add(W[i - 1]);
        firstBar = false;
    }
    if (narrow.count > 0 && wide.count > 0) {
        if (wide.widest / narrow.narrowest > 6 || 15 * narrow.widest > 9 * wide.narrowest) return -1;
    }
    if (spaces.count > 0) {
        if (narrow.count > 0 && (narrow.mean() > spaces.mean() || spaces.mean() > 6 * narrow.mean()))
            return -1;
        if (wide.count > 0 && (spaces.mean() > 2 * wide.mean() || wide.mean() > 3 * spaces.mean())) return -1;
    }
    auto uneven = [](const ClassStats& c, float bound) { return c.count * c.squares > bound; };
    if (uneven(wide, wide.sum * wide.sum * 1.02f) ||
        uneven(narrow, (0.2f * narrow.count + 1.01f * narrow.sum) * narrow.sum) ||
        uneven(spaces, spaces.sum * spaces.sum * 1.2f))
        return -1;

    // The direction in which the line was sampled, from its first and last edge.
    const int a = std::min(std::max(roundHalfUp(EdgePos[0]), 0), ScanLen - 1);
    const int b = std::min(std::max(roundHalfUp(EdgePos[std::min(n, EdgePosCount - 1)]), 0), ScanLen - 1);
    bool fromLast;
    switch (PharmacodeDir) {
    case 1:
    case 5:
        fromLast = ScanRow[a] > ScanRow[b];
        break;
    case 2:
        fromLast = ScanCol[a] < ScanCol[b];
        break;
    case 3:
        fromLast = ScanRow[a] < ScanRow[b];
        break;
    default:
        fromLast = ScanCol[a] > ScanCol[b];
        break;
    }
    Reversed = fromLast;
    const int bars = (n + 1) / 2;
    auto value = [&](bool last) {
        long v = 0;
        for (int k = 0; k < bars; ++k)
            v = 2 * v + classes[last ? bars - 1 - k : k];
        return v;
    };
    if (PharmacodeDir == 4 || PharmacodeDir == 5)
        TextLen = std::snprintf(Text, sizeof(Text), "%ld %ld", value(fromLast), value(!fromLast));
    else
        TextLen = std::snprintf(Text, sizeof(Text), "%ld", value(fromLast));
    decodability = 1;
    return LT_PHARMA;
}
