// Generic four-state symbols: 10 to 99 bars sorted into full, ascender, descender and tracker, written as
// letters; 69-bar and 37-bar symbols are corrected with their Reed-Solomon layouts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "linear/decoder.h"
#include "linear/postal/fourstate.h"

namespace {

constexpr int kAnyCount = 99; // TADFNum 99 accepts any bar count
constexpr int kLeastBars = 10;
constexpr char kStateLetter[] = "TADF";
// A tracker reaches a little way to either side of the centre line; an ascender or descender reaches on
// its long side as far as a full bar, half a full bar's length. On small modules the bar walks measure
// every bar a pixel or two long at each end, and a diagonal step longer still, so the trackers' lengths
// spread over a factor of two: the length ranks leave many unsorted, and the ratio of their two short
// halves then passes them for ascenders or descenders, or fits no state. A bar neither of whose halves
// reaches 1 / sqrt(kTrackerHalf) of the second-longest bar (0.35 of a full bar, where an ascender's long
// half reaches 0.5 and a tracker's about 0.15 plus the walk's overshoot) is a tracker. Lower sends
// long-measured trackers back to the ratio test; higher takes ascenders whose long half falls short.
constexpr int kTrackerHalf = 8;

// The letters read the other way round: bar order reversed, ascender and descender exchanged.
void turn(char* letters, int n) {
    std::reverse(letters, letters + n);
    for (int i = 0; i < n; ++i)
        letters[i] = letters[i] == 'A' ? 'D' : letters[i] == 'D' ? 'A' : letters[i];
}

bool customerFrame(const char* l) {
    return l[0] == 'A' && l[1] == 'T' && l[kAupBars - 2] == 'A' && l[kAupBars - 1] == 'T';
}

bool uprightFrame(const char* l) {
    return std::strncmp(l, "FAT", 3) == 0 && std::strncmp(l + kNzpBars - 3, "TAF", 3) == 0;
}

} // namespace

// Walk 0 of the bar sampling runs to the left of the scan direction: a scan that runs right to left (or,
// on a steep line, top to bottom) meets the bars against their reading order.
bool T_L_Decoder::scanRunsBackward() const {
    int dR, dC, M, L;
    if (!scanGeometry(dR, dC, M, L)) return true;
    return std::abs(dC) >= std::abs(dR) ? dC < 0 : dR > 0;
}

int T_L_Decoder::decodeTADF(float& decodability, bool& checkOk, int) {
    if (TADFNum < kAnyCount && ElemCount != 2 * TADFNum - 1) return -1;
    const int n = (ElemCount + 1) / 2;
    TADFBarCount = n;
    if (n < kLeastBars || n > kAnyCount || EdgePosCount < ElemCount + 1) return -1;
    SpanFirst = 0;
    SpanLast = ElemCount;
    decodability = -1;
    checkOk = true;
    if (!evenPitch()) return -1;
    searchborders_IMB();
    if (BReason > 0) return -1;
    sortLengths(n);
    const int(*L)[2] = SortedLengths;
    const int S1 = L[1][0], S2 = L[n - 2][0];
    if (S1 < 3 * S2) return -1;
    unsigned char* states = BarStates;
    std::memset(states, 0xFF, static_cast<size_t>(n));
    int j = 1;
    while (j < n - 2 && !(L[j][0] - L[j + 1][0] > S1 / 9 || L[j][0] < (S1 + S2) / 2))
        ++j;
    for (int r = 0; r <= j; ++r)
        states[L[r][1]] = 3;
    j = n - 2;
    while (j > 1 && !(L[j][0] - L[j + 1][0] > S2 / 2 || L[j][0] > 3 * S2 / 2))
        --j;
    for (int r = j + 1; r < n; ++r)
        states[L[r][1]] = 0;
    if (L[n - 1][0] == 0) return -1;
    if (centreLine(states, n) < 0) return -1;
    for (int k = 0; k < n; ++k) {
        if (states[k] != 0xFF) continue;
        const double* P = crossPoints[k];
        const int d0 =
            static_cast<int>(std::pow(barEnds[2 * k][0] - P[0], 2) + std::pow(barEnds[2 * k][1] - P[1], 2));
        const int d1 = static_cast<int>(std::pow(barEnds[2 * k + 1][0] - P[0], 2) +
                                        std::pow(barEnds[2 * k + 1][1] - P[1], 2));
        if (std::max(d0, d1) <= S1 / kTrackerHalf)
            states[k] = 0;
        else if (d1 > 2 * d0)
            states[k] = 2;
        else if (d0 > 2 * d1)
            states[k] = 1;
        else if (d0 > S2 && d1 > S2)
            states[k] = 3;
        else if (d0 > S2 / 2.0 || d1 > S2 / 2.0)
            return -1;
        else
            states[k] = 0;
    }
    if (ParamQ) {
        getBarInks(std::sqrt(static_cast<float>(S1)) + 0.5f, states, n);
        if (BReason > 0) return -1;
    }
    // The reading direction: from the scan geometry, unless the start and stop bars of a 69-bar or
    // 37-bar symbol show it upright only the other way round (a symbol turned half a turn).
    char letters[kTextRoom];
    bool backward = scanRunsBackward();
    for (int k = 0; k < n; ++k)
        letters[k] = kStateLetter[states[backward ? n - 1 - k : k]];
    if (backward)
        for (int k = 0; k < n; ++k)
            letters[k] = letters[k] == 'A' ? 'D' : letters[k] == 'D' ? 'A' : letters[k];
    if (n == kNzpBars || n == kAupBars) {
        bool (*upright)(const char*) = n == kNzpBars ? uprightFrame : customerFrame;
        if (!upright(letters)) {
            turn(letters, n);
            if (!upright(letters)) return -1;
            backward = !backward;
        }
    }
    Reversed = 0;
    if (backward) readingOrder(states, n);
    TOutline o;
    if (outline(states, n, Widths[ElemCount - 1], o) < 0) return -1;
    if (ParamQ) {
        if (quietZones(o) < 0 || bottomOffsets(states, n) < 0) return -1;
        measureBars(states, n);
    }
    letters[n] = 0;
    int length = n;
    if (n == kNzpBars) {
        if (Normalize_NZP(letters) != 0) return -1;
        if (DecodeRS_NZP(letters) < 0) {
            setRejReason(RR_RS_FAILED);
            return -1;
        }
        length = Format_NZP(letters);
        setRejReason(RR_OK);
    } else if (n == kAupBars) {
        if (DecodeRS_AUP(letters) < 0) {
            setRejReason(RR_RS_FAILED);
            return -1;
        }
    }
    std::memcpy(Text, letters, static_cast<size_t>(length) + 1);
    TextLen = length;
    storeCorners(o);
    return LT_FOURSTATE;
}
