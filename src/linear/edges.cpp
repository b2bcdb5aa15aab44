// Edge search: the swings of a grey profile become borders placed where each swing crosses its middle
// level; the strong ones form the alternating edge list, the weak ones are ranked for later promotion.
#include <algorithm>
#include <cstdlib>

#include "linear/decoder.h"

namespace {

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
    const int m = 50 * len; // the minimum swing: 10 grey levels
    WeakTracker rising{m, -1}, falling{m, -1};
    int pending = 0;

    // Initial trend: the pass looks first for a maximum when the profile starts by rising.
    bool lookMax = false;
    for (int i = 1; i < ScanLen; ++i)
        if (S[i] != S[i - 1]) {
            lookMax = S[i] > S[i - 1];
            break;
        }

    int prev = S[0], cur = S[1];
    int low = S[0], high = S[0], lowIdx = 0, highIdx = 0;
    bool seenUnmarked = false, inMarked = false;
    for (int i = 1; i <= ScanLen - 2; ++i) {
        int next;
        // A symbol already read is one neutral sample: no edges inside it.
        if (AnyMarked && Marked(ScanRow[i + 1], ScanCol[i + 1])) {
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
        const bool last = i == ScanLen - 2;
        const bool record =
            lookMax ? ((prev <= cur && next < cur) || last) : ((cur <= prev && cur < next) || last);
        if (record) {
            int n = BorderCount;
            if (n > kMaxBorders - 2) break;
            PQ.addPeak(i, cur);
            const int c = std::abs(high - low);
            if (c < m) {
                Borders[n].Pos = -1.0f;
                ++pending;
            } else {
                BorderCount = std::max(BorderCount - (pending / 2) * 2, 0);
                pending = 0;
                n = BorderCount;
                TBorder& b = Borders[n];
                const float v = lookMax ? (low + cur) / 2.0f : (high + cur) / 2.0f;
                const int stopIdx = lookMax ? lowIdx : highIdx;
                int j = std::min(i, ScanLen - 2);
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
            b.Strong = c > thr;
            if (EdgeCount > kMaxEdges - 3) break;
            if (!b.Strong) {
                WeakTracker& t = lookMax ? rising : falling;
                if (c > t.value && c >= m) t = {c, n};
            } else {
                if (EdgeCount == 0) {
                    const bool even = (n % 2) == 0;
                    if (lookMax) {
                        EdgePolarity = even ? 0 : 1;
                    } else {
                        EdgePolarity = even ? 1 : 0;
                    }
                    if (!even) EdgeCount = 1;
                    EdgeList[EdgeCount++] = n;
                } else if ((n % 2) == (EdgeCount % 2)) {
                    EdgeList[EdgeCount++] = n;
                } else {
                    // Two edges of one kind in a row: the opposite edge between them is missing.
                    WeakTracker& t = lookMax ? falling : rising;
                    if (t.index >= 0) {
                        Borders[t.index].Strong = 1;
                        EdgeList[EdgeCount++] = t.index;
                        EdgeList[EdgeCount++] = n;
                    } else {
                        const int q = EdgeList[EdgeCount - 1];
                        if (c < Borders[q].Contrast) {
                            Borders[q].Contrast += c;
                            BorderCount = q;
                            n = q;
                        } else {
                            b.Contrast += Borders[q].Contrast;
                            Borders[q].Contrast = 0;
                            Borders[q].Strong = 0;
                            EdgeList[EdgeCount - 1] = n;
                        }
                    }
                }
                rising = {m, -1};
                falling = {m, -1};
            }
            if (c < 1) {
                pending = 0;
            } else {
                BorderCount = n + 1;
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
    if (EdgeCount < 4) return false;

    // Weak borders in ascending order of contrast; of equal contrasts the later border comes first (the
    // order of inserting each border at the lower bound of its contrast). One key per border sorts both.
    for (int k = 0; k < BorderCount; ++k) {
        TBorder& b = Borders[k];
        b.Rank = -1;
        if (!b.Strong && b.Pos != -1.0f)
            WeakKeys[WeakCount++] =
                (static_cast<uint64_t>(b.Contrast) << 16) | static_cast<uint64_t>(0xFFFF - k);
    }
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
