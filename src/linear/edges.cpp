// Edge search: the swings of a grey profile become borders placed where each swing crosses its middle
// level; the strong ones form the alternating edge list, the weak ones are ranked for later promotion.
#include <algorithm>
#include <cstdlib>

#include "linear/decoder.h"

namespace {

// Second reading of a line. Least swing kept, per unit of line length (a grey level is 5): 3 grey levels,
// below which lies sensor noise even on a faint print.
constexpr int kLeastSwing = 15;
// The least swing kept is this fraction of the local envelope (1 / share): a tenth of the contrast.
constexpr int kMinSwingShare = 10;
// A strong edge spans this share (percent) of the local envelope once the profile is sharpened: thin
// elements under blur reach it again, the ringing of the sharpening beside wide ones does not.
constexpr int kStrongShare = 60;
// Reach of the envelope around each sample, in narrowest widths of the failed first reading: enough to
// take in a wide bar and a wide space of most symbologies.
constexpr float kEnvelopeReach = 3;
constexpr int kLeastReach = 4; // samples
constexpr int kMostReach = 60; // samples
// Reach of the wider envelope that stands in on paper and wide bars, in envelope reaches: past a quiet
// zone to the symbol's bars.
constexpr int kWideReach = 8;

struct WeakTracker {
    int value;
    int index;
};

} // namespace

bool T_L_Decoder::searchborders(int thr, int len) {
    const int* S = ScanVal;
    for (int& e : EdgeList)
        e = -1;
    BorderCount = EdgeCount = WeakCount = 0;
    PQ.PeakCount = 0;
    if (ScanLen < 3) return false;
    PQ.addPeak(0, S[0]);
    int m = 50 * len; // the minimum swing: 10 grey levels (a second reading's follows the contrast)
    // Judged against the bars and spaces around it (the second reading of a line), a swing is strong
    // when it spans a share of the local envelope, and the least swing kept shrinks with the contrast.
    auto localLimits = [&](int at) {
        const int envelope = EnvHigh[at] - EnvLow[at];
        m = std::max(kLeastSwing * len, envelope / kMinSwingShare);
        return std::max(m, static_cast<int>(static_cast<long long>(envelope) * kStrongShare / 100));
    };
    const int resetValue = LocalSwings ? 0 : m;
    WeakTracker rising{resetValue, -1}, falling{resetValue, -1};
    int pending = 0;

    // Initial trend: the pass looks first for a maximum when the profile starts by rising.
    bool lookMax = false;
    for (int i = 1; i < ScanLen; ++i)
        if (S[i] != S[i - 1]) {
            lookMax = S[i] > S[i - 1];
            break;
        }

    // Read once: the stores into the border table below could alias them for the compiler.
    const int scanLen = ScanLen;
    const bool anyMarked = AnyMarked != 0, localSwings = LocalSwings != 0;
    // The counts live in registers through the walk: stored into the tables beside them, they would be
    // reloaded after every border written.
    int borderCount = 0, edgeCount = 0;
    int prev = S[0], cur = S[1];
    int low = S[0], high = S[0], lowIdx = 0, highIdx = 0;
    bool seenUnmarked = false, inMarked = false;
    for (int i = 1; i <= scanLen - 2; ++i) {
        int next;
        // A symbol already read is one neutral sample: no edges inside it.
        if (anyMarked && Marked(ScanRow[i + 1], ScanCol[i + 1])) {
            if (!seenUnmarked || inMarked) continue;
            inMarked = true;
            next = (low + high) / 2;
        } else {
            seenUnmarked = true;
            inMarked = false;
            next = S[i + 1];
        }
        if (cur < low) {
            low = cur;
            lowIdx = i;
        } else if (cur > high) {
            high = cur;
            highIdx = i;
        }
        const bool last = i == scanLen - 2;
        const bool record =
            lookMax ? ((prev <= cur && next < cur) || last) : ((cur <= prev && cur < next) || last);
        if (record) {
            int n = borderCount;
            if (n > kMaxBorders - 2) break;
            PQ.addPeak(i, cur);
            const int c = std::abs(high - low);
            const int strongLimit = localSwings ? localLimits(i) : thr;
            if (c < m) {
                Borders[n].Pos = -1.0f;
                ++pending;
            } else {
                borderCount = std::max(borderCount - (pending / 2) * 2, 0);
                pending = 0;
                n = borderCount;
                TBorder& b = Borders[n];
                float v = lookMax ? (low + cur) / 2.0f : (high + cur) / 2.0f;
                // A thin element that does not reach the envelope keeps its width when its edge sits
                // at the envelope's middle, not at the middle of its own smaller swing.
                if (localSwings) {
                    const float mid = (EnvHigh[i] + EnvLow[i]) / 2.0f;
                    const float lo = static_cast<float>(lookMax ? low : cur),
                                hi = static_cast<float>(lookMax ? cur : high);
                    if (mid > lo && mid < hi) v = mid;
                }
                const int stopIdx = lookMax ? lowIdx : highIdx;
                int j = std::min(i, scanLen - 2);
                while (j >= stopIdx && (lookMax ? S[j] > v : S[j] < v))
                    --j;
                if (j >= stopIdx) {
                    const int d = S[j + 1] - S[j];
                    b.Pos = d != 0 ? static_cast<float>(j) +
                                         (v - static_cast<float>(S[j])) / static_cast<float>(d)
                                   : static_cast<float>(j);
                } else {
                    b.Pos = static_cast<float>(stopIdx - 1);
                }
            }
            TBorder& b = Borders[n];
            b.Contrast = c;
            b.Rank = -1;
            b.Strong = c > strongLimit;
            if (edgeCount > kMaxEdges - 3) break;
            if (!b.Strong) {
                WeakTracker& t = lookMax ? rising : falling;
                if (c > t.value && c >= m) t = {c, n};
            } else {
                if (edgeCount == 0) {
                    const bool even = (n % 2) == 0;
                    if (lookMax) {
                        EdgePolarity = even ? 0 : 1;
                    } else {
                        EdgePolarity = even ? 1 : 0;
                    }
                    if (!even) edgeCount = 1;
                    EdgeList[edgeCount++] = n;
                } else if ((n % 2) == (edgeCount % 2)) {
                    EdgeList[edgeCount++] = n;
                } else {
                    // Two edges of one kind in a row: the opposite edge between them is missing.
                    WeakTracker& t = lookMax ? falling : rising;
                    if (t.index >= 0) {
                        Borders[t.index].Strong = 1;
                        EdgeList[edgeCount++] = t.index;
                        EdgeList[edgeCount++] = n;
                    } else {
                        const int q = EdgeList[edgeCount - 1];
                        if (c < Borders[q].Contrast) {
                            Borders[q].Contrast += c;
                            borderCount = q;
                            n = q;
                        } else {
                            b.Contrast += Borders[q].Contrast;
                            Borders[q].Contrast = 0;
                            Borders[q].Strong = 0;
                            EdgeList[edgeCount - 1] = n;
                        }
                    }
                }
                rising = {resetValue, -1};
                falling = {resetValue, -1};
            }
            if (c < 1) {
                pending = 0;
            } else {
                borderCount = n + 1;
            }
            if (lookMax) {
                low = high;
                lowIdx = highIdx;
            } else {
                high = low;
                highIdx = lowIdx;
            }
            lookMax = !lookMax;
        }
        prev = cur;
        cur = next;
    }
    BorderCount = borderCount;
    EdgeCount = edgeCount;
    if (EdgeCount < 4) return false;

    // Weak borders in ascending order of contrast; of equal contrasts the later border comes first (the
    // order of inserting each border at the lower bound of its contrast). One key per border sorts both.
    int weakCount = 0;
    for (int k = 0; k < borderCount; ++k) {
        TBorder& b = Borders[k];
        b.Rank = -1;
        if (!b.Strong && b.Pos != -1.0f)
            WeakKeys[weakCount++] =
                (static_cast<uint64_t>(b.Contrast) << 16) | static_cast<uint64_t>(0xFFFF - k);
    }
    WeakCount = weakCount;
    // The retries of the element-width stage make at most EdgeCount / 2 tries, each taking one entry from the
    // strong end and cancelling at most one more: only the last EdgeCount entries need their order.
    const int ordered = EdgeCount;
    uint64_t* end = WeakKeys + WeakCount;
    uint64_t* top = WeakCount > ordered ? end - ordered : WeakKeys;
    if (top != WeakKeys) std::nth_element(WeakKeys, top, end);
    std::sort(top, end);
    for (int w = 0; w < WeakCount; ++w) {
        WeakBorders[w] = 0xFFFF - static_cast<int>(WeakKeys[w] & 0xFFFF);
        WeakContrasts[w] = static_cast<int>(WeakKeys[w] >> 16);
    }
    for (int w = 0; w < WeakCount; ++w)
        Borders[WeakBorders[w]].Rank = w;
    return true;
}

bool T_L_Decoder::search(const int* list, int n, int value, int& position) {
    int lo = 0, hi = n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (list[mid] < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    position = lo;
    return lo < n && list[lo] == value;
}

namespace {

// Sliding minimum and maximum of v over [i - reach, i + reach] (clipped to the profile) into low and high.
// The profile is cut into blocks as long as the window: every window then spans at most two blocks, and
// its extremes are those of the first block's tail from the window's start and the second block's head up
// to its end. Both are running extremes, so each sample costs a few branch-free steps whatever the data;
// the tails are kept in low and high themselves and read before they are overwritten (the answers are
// written from the end backward), the heads in headLow and headHigh (n ints each). Both extremes in one
// pass share the reads and the loop.
void slidingRange(const int* v, int n, int reach, int* low, int* high, int* headLow, int* headHigh) {
    if (n <= 0) return;
    const int w = 2 * reach + 1;
    for (int b = 0; b < n; b += w) {
        const int e = std::min(b + w, n);
        int lo = v[b], hi = v[b];
        headLow[b] = lo;
        headHigh[b] = hi;
        for (int i = b + 1; i < e; ++i) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
            headLow[i] = lo;
            headHigh[i] = hi;
        }
        lo = hi = v[e - 1];
        low[e - 1] = lo;
        high[e - 1] = hi;
        for (int i = e - 2; i >= b; --i) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
            low[i] = lo;
            high[i] = hi;
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        // A window wholly inside the profile is w samples long: in one block only when it starts one, and
        // then that block's tail and head both hold its extremes. The pair serves it without divisions.
        if (i >= reach && i + reach < n) {
            low[i] = std::min(low[i - reach], headLow[i + reach]);
            high[i] = std::max(high[i - reach], headHigh[i + reach]);
            continue;
        }
        const int from = std::max(i - reach, 0), to = std::min(i + reach, n - 1);
        // In one block only when the window starts it (or starts the profile), or ends the profile.
        if (from / w != to / w) {
            low[i] = std::min(low[from], headLow[to]);
            high[i] = std::max(high[from], headHigh[to]);
        } else if (from % w == 0) {
            low[i] = headLow[to];
            high[i] = headHigh[to];
        } else {
            low[i] = low[from];
            high[i] = high[from];
        }
    }
}

} // namespace

void T_L_Decoder::prepareSecondReading() {
    const int n = ScanLen;
    std::copy(ScanVal, ScanVal + n, ScanOrig);
    // One unsharp step: each sample plus half its difference from its two neighbours. Thin elements
    // that blur kept from their bars' and spaces' levels swing out again.
    for (int i = 1; i + 1 < n; ++i)
        ScanVal[i] = ScanOrig[i] + (2 * ScanOrig[i] - ScanOrig[i - 1] - ScanOrig[i + 1]) / 2;
    const float narrow = Narrowest > 0 && Narrowest < static_cast<float>(kMostReach) ? Narrowest : 1;
    const int reach =
        std::min(std::max(static_cast<int>(kEnvelopeReach * narrow + 0.5f), kLeastReach), kMostReach);
    // The wider envelope first, its heads kept where the envelope goes next; only its span is needed
    // (kept in WideSpan), which frees WideHigh for the envelope's heads.
    slidingRange(ScanOrig, n, kWideReach * reach, WideSpan, WideHigh, EnvLow, EnvHigh);
    for (int i = 0; i < n; ++i)
        WideSpan[i] = WideHigh[i] - WideSpan[i];
    slidingRange(ScanVal, n, reach, EnvLow, EnvHigh, EnvScratch, WideHigh);
    // Paper or a wide bar alone holds only noise: there the envelope is that of the bars and spaces
    // farther around, kept at the local middle level.
    for (int i = 0; i < n; ++i) {
        const int floor = WideSpan[i];
        if (EnvHigh[i] - EnvLow[i] < floor) {
            const int mid = (EnvHigh[i] + EnvLow[i]) / 2;
            EnvLow[i] = mid - floor / 2;
            EnvHigh[i] = mid + floor / 2;
        }
    }
}

void T_L_Decoder::restoreProfile() {
    std::copy(ScanOrig, ScanOrig + ScanLen, ScanVal);
    // The extremes keep their places; the grading reads their levels from the profile as sampled.
    for (int k = 0; k < PQ.PeakCount; ++k) {
        const int at = PQ.Peaks[k].index;
        if (at >= 0 && at < ScanLen) PQ.Peaks[k].value = ScanVal[at];
    }
}
