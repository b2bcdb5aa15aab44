// Scan-line measurement for grading: the profile of a read line becomes the symbol's reflectance range
// and one pair of extremes per element, on the scale 0..1275 (five units per grey level).
#include <algorithm>

#include "linear/decoder.h"
#include "linear/numeric.h"

// Rmin and Rmax are the lowest and highest profile samples from the first edge to just before the
// last, divided by div. Each element then takes the lowest and highest peak in [EdgePos[e],
// EdgePos[e + 1]); spaces keep the highest as ElemPeak and the lowest as ElemOpp, bars the
// reverse.
void T_L_Decoder::defQual(int div) {
    ParamQuality& q = PQ;
    q.ElemCount = 0;
    q.Rmin = q.Rmax = 0;
    const int E = EdgePosCount;
    if (div <= 0 || E < 2 || ScanLen < 1) return;
    const int first = std::min(std::max(roundHalfUp(EdgePos[0]), 0), ScanLen - 1);
    const int last = std::min(std::max(roundHalfUp(EdgePos[E - 1]) - 1, first), ScanLen - 1);
    int lo = ScanVal[first], hi = ScanVal[first];
    for (int i = first; i <= last; ++i) {
        lo = std::min(lo, ScanVal[i]);
        hi = std::max(hi, ScanVal[i]);
    }
    q.Rmin = lo / div;
    q.Rmax = hi / div;

    // Peaks and edges both ascend, so k only moves forward and never passes the last peak.
    int k = 0;
    for (int e = 0; e <= E - 2 && q.ElemCount < kMaxPeaks; ++e) {
        while (k < q.PeakCount - 1 && static_cast<float>(q.Peaks[k].index) < EdgePos[e])
            ++k;
        IndexValue mn{-1, div * 1275 + 1}, mx{-1, -1};
        while (k < q.PeakCount && static_cast<float>(q.Peaks[k].index) < EdgePos[e + 1]) {
            const IndexValue& p = q.Peaks[k];
            if (static_cast<float>(p.index) >= EdgePos[e]) {
                if (p.value < mn.value) mn = p;
                if (p.value > mx.value) mx = p;
            }
            if (k == q.PeakCount - 1) break;
            ++k;
        }
        // An element holding no peak takes the sample at the clamped end when it is the first or
        // last element and is dropped elsewhere, so ElemCount can fall below E − 1.
        if (mx.index < 0) {
            if (e == 0) {
                mn = mx = {first, ScanVal[first]};
            } else if (e == E - 2) {
                mn = mx = {last, ScanVal[last]};
            } else {
                continue;
            }
        }
        const bool space = (e & 1) != EdgePolarity;
        const IndexValue& peak = space ? mx : mn;
        const IndexValue& opp = space ? mn : mx;
        q.ElemPeak[q.ElemCount] = {peak.index, peak.value / div};
        q.ElemOpp[q.ElemCount] = {opp.index, opp.value / div};
        ++q.ElemCount;
    }
}

int T_L_Decoder::fillReflectance(bool reversed, int bars) {
    const int n = PQ.ElemCount;
    // The measurement block holds 100 entries per array and SpaceRefl uses entry `bars`.
    bars = std::min(std::max(bars, 0), 99);
    // Integer division by 5 turns the 0..1275 scale into grey levels: 1003 becomes 200.
    auto v = [this](int k) { return static_cast<float>(PQ.ElemPeak[k].value / 5); };
    int j = 0;
    if (!reversed) {
        for (int k = 0; k < n - 1 && j < 99; k += 2, ++j) {
            BarInfo.SpaceRefl[j] = v(k);
            BarInfo.BarRefl[j] = v(k + 1);
        }
        if (n > 0) BarInfo.SpaceRefl[j] = v(n - 1);
    } else {
        for (int k = n - 1; k > 0 && j < 99; k -= 2, ++j) {
            BarInfo.SpaceRefl[j] = v(k);
            BarInfo.BarRefl[j] = v(k - 1);
        }
        if (n > 0) BarInfo.SpaceRefl[j] = v(0);
    }
    // Each bar's contrast is taken against the lower of its two neighbouring spaces: spaces 200
    // and 180 around bar 40 give SpaceLow 180 and contrast 140.
    for (int i = 0; i < bars; ++i) {
        const float a = BarInfo.SpaceRefl[i], b = BarInfo.SpaceRefl[i + 1];
        BarInfo.SpaceLow[i] = b > a ? a : b;
        BarInfo.BarContrast[i] = BarInfo.SpaceLow[i] - BarInfo.BarRefl[i];
    }
    return bars;
}
