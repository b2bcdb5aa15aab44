// Intelligent Mail: 65 bars sorted into full, tracker, ascender and descender by their lengths and by the
// side of the centre line they reach, then read by the codeword layer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// Bars alternate with the spaces between them, so a complete row of n bars has 2n − 1 elements.
constexpr int kImbElements = 2 * kImbBars - 1;
constexpr int kFullRanks = 31;   // full bars are found among the 32 longest
constexpr int kTrackerFrom = 32; // trackers among the shorter half

// The rank among [from, to] with the largest positive drop to the next rank, or -1.
int largestDrop(const int (*sorted)[2], int from, int to) {
    // Lengths arrive sorted longest first, so every drop is non-negative. The strict comparison
    // keeps the first of equal drops, and equal lengths throughout leave -1. Entry to + 1 is read,
    // so to must stay below the last rank.
    int best = -1, drop = 0;
    for (int j = from; j <= to; ++j) {
        const int d = sorted[j][0] - sorted[j + 1][0];
        if (d > drop) {
            drop = d;
            best = j;
        }
    }
    return best;
}

} // namespace

// Insertion sort, longest first, of (length, bar index) pairs. A new length goes before equal ones
// already placed: lengths 5, 9, 5 give (9,1), (5,2), (5,0).
int T_L_Decoder::sortLengths(int n) {
    for (int k = 0; k < n; ++k) {
        int at = 0;
        while (at < k && SortedLengths[at][0] > barLength2[k])
            ++at;
        std::memmove(SortedLengths[at + 1], SortedLengths[at],
                     sizeof(SortedLengths[0]) * static_cast<size_t>(k - at));
        SortedLengths[at][0] = barLength2[k];
        SortedLengths[at][1] = k;
    }
    return n;
}

// Outline corners are (column, row); each is turned into area coordinates and handed on as a row,
// column pair.
void T_L_Decoder::storeCorners(const TOutline& o) {
    int corners[8];
    for (int k = 0; k < 4; ++k) {
        int row = o.corner[k][1], col = o.corner[k][0];
        RowColToArea(row, col);
        corners[2 * k] = row;
        corners[2 * k + 1] = col;
    }
    Results[ResCount].setRects(corners);
}

int T_L_Decoder::decodeIMB(float& decodability, bool& checkOk, int) {
    Reversed = 0;
    if (ElemCount != kImbElements || EdgePosCount != ElemCount + 1) return -1;
    SpanFirst = 0;
    SpanLast = ElemCount;
    decodability = -1;
    checkOk = true;
    if (!evenPitch()) return -1;
    searchborders_IMB();
    if (BReason > 0) return -1;
    sortLengths(kImbBars);
    // 0xFF marks a bar not yet classed. Full bars become 3 and trackers 0; the rest become 1 or 2
    // below.
    unsigned char* states = BarStates;
    std::memset(states, 0xFF, kImbBars);
    // Ranks 0 through the largest drop among ranks 1..31 are full bars, so at least two bars are
    // marked whenever a drop exists.
    const int full = largestDrop(SortedLengths, 1, kFullRanks);
    for (int j = 0; j <= full; ++j)
        states[SortedLengths[j][1]] = 3;
    const int tracker = largestDrop(SortedLengths, kTrackerFrom, kImbBars - 3);
    for (int j = tracker < 0 ? 0 : tracker + 1; j < kImbBars; ++j)
        states[SortedLengths[j][1]] = 0;
    if (SortedLengths[kImbBars - 1][0] == 0) return -1;
    if (centreLine(states, kImbBars) < 0) return -1;
    for (int k = 0; k < kImbBars; ++k) {
        // Only bars still undecided are classed here. The end lying farther from the bar's cross
        // point decides its side, and equal distances give 1.
        if (states[k] != 0xFF) continue;
        const double* P = crossPoints[k];
        const double d0 = std::pow(barEnds[2 * k][0] - P[0], 2) + std::pow(barEnds[2 * k][1] - P[1], 2);
        const double d1 =
            std::pow(barEnds[2 * k + 1][0] - P[0], 2) + std::pow(barEnds[2 * k + 1][1] - P[1], 2);
        states[k] = d1 > d0 ? 2 : 1;
    }
    Usps.SetMaxWrongCount(EC_Factor);
    if (!Usps.Decode(states)) return -1;
    if (ParamQ) {
        getBarInks(std::sqrt(static_cast<float>(SortedLengths[1][0])) + 0.5f, states, kImbBars);
        if (BReason > 0) return -1;
    }
    // States are put into reading order before the outline and the bar measurements use them.
    if (Usps.Reversed) readingOrder(states, kImbBars);
    TOutline o;
    if (outline(states, kImbBars, Widths[ElemCount - 1], o) < 0) return -1;
    if (ParamQ) {
        if (quietZones(o) < 0 || bottomOffsets(states, kImbBars) < 0) return -1;
        measureBars(states, kImbBars);
        if (Reversed) Swap(Widths, 0, ElemCount - 1);
    }
    const TDecodeUSPS& u = Usps;
    // The five fields are joined with hyphens in a fixed order, and snprintf cuts the text at the
    // buffer size.
    TextLen = std::snprintf(Text, sizeof(Text), "%s-%s-%s-%s-%s", u.BarcodeId, u.ServiceTypeId, u.MailerId,
                            u.SerialNumber, u.RoutingCode);
    storeCorners(o);
    return LT_IMB;
}
