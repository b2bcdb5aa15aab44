// Edge search: the swings of a grey profile become borders placed where each swing crosses its middle
// level; the strong ones form the alternating edge list, the weak ones are ranked for later promotion.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <immintrin.h>
#include <type_traits>

#include "linear/decoder.h"
#include "wide_vectors.h"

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

// The slopes of a profile of n samples as bits: bit i of rises is set where s[i + 1] > s[i], of falls
// where s[i + 1] < s[i], for i in 0..n - 2 (the bits past them clear), and a word of ones after them.
// Four samples a compare, sixty-four a word.
void slopeBits(const int* s, int n, uint64_t* rises, uint64_t* falls) {
    const int pairs = n - 1;
    const int words = (pairs + 63) / 64;
    for (int w = 0; w < words; ++w) {
        const int base = w * 64;
        uint64_t up = 0, down = 0;
        if (base + 64 < n) {
            for (int g = 0; g < 64; g += 4) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base + g));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base + g + 1));
                up |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(b, a)))) << g;
                down |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(a, b)))) << g;
            }
        } else {
            for (int i = base; i < pairs; ++i) {
                up |= static_cast<uint64_t>(s[i + 1] > s[i]) << (i - base);
                down |= static_cast<uint64_t>(s[i + 1] < s[i]) << (i - base);
            }
        }
        rises[w] = up;
        falls[w] = down;
    }
    rises[words] = falls[words] = ~uint64_t{0};
}

// The first set bit at or after `from`; the word of ones after the profile's words ends the search
// there (an index past the profile's last slope) when none of theirs is left.
int nextBit(const uint64_t* bits, int from) {
    int w = from >> 6;
    uint64_t b = bits[w] & (~uint64_t{0} << (from & 63));
    while (b == 0)
        b = bits[++w];
    return (w << 6) | __builtin_ctzll(b);
}

template <bool toMax> int crossingPlain(const int* s, int stop, int j, float v) {
    while (j >= stop && (toMax ? s[j] > v : s[j] < v))
        --j;
    return j;
}

// Eight samples a compare, from the top of the swing down: a swing is mostly shorter than eight, so the
// loop runs once and the place comes from the highest lane not past the level, where a step per sample
// mispredicts at a place that varies from swing to swing. The first eight samples of a profile are read
// whole (they are in the profile's buffer) and the lanes outside stop..j masked off.
template <bool toMax>
__attribute__((target("avx2"))) int crossingWide(const int* s, int stop, int j, float v) {
    if (j < stop) return j;
    const __m256 level = _mm256_set1_ps(v);
    for (;;) {
        const int base = std::max(j - 7, 0);
        const __m256 x = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + base)));
        const __m256 notPast =
            toMax ? _mm256_cmp_ps(x, level, _CMP_NGT_UQ) : _mm256_cmp_ps(x, level, _CMP_NLT_UQ);
        const unsigned inside = ((2u << (j - base)) - 1) & ~((1u << std::max(stop - base, 0)) - 1);
        const unsigned hits = static_cast<unsigned>(_mm256_movemask_ps(notPast)) & inside;
        if (hits != 0) return base + 31 - __builtin_clz(hits);
        if (base <= stop) return stop - 1;
        j = base - 1;
    }
}

} // namespace

int T_L_Decoder::swingCrossing(const int* s, int stop, int from, float v, bool toMax) {
    return toMax ? crossingPlain<true>(s, stop, from, v) : crossingPlain<false>(s, stop, from, v);
}

int T_L_Decoder::swingCrossingWide(const int* s, int stop, int from, float v, bool toMax) {
    return toMax ? crossingWide<true>(s, stop, from, v) : crossingWide<false>(s, stop, from, v);
}

bool T_L_Decoder::searchborders(int thr, int len) {
    const int* S = ScanVal;
    for (int& e : EdgeList)
        e = -1;
    BorderCount = EdgeCount = WeakCount = 0;
    PQ.PeakCount = 0;
    if (ScanLen < 3) return false;
    // The extremes are stored for grading only: no one reads them otherwise.
    const bool graded = ParamQ != 0;
    if (graded) PQ.addPeak(0, S[0]);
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

    // Read once: the stores into the border table below could alias them for the compiler.
    const int scanLen = ScanLen;
    const bool wide = HasWideVectors();
    slopeBits(S, scanLen, RiseBits, FallBits);
    // Initial trend: the pass looks first for a maximum when the profile starts by rising.
    bool lookMax = nextBit(RiseBits, 0) < nextBit(FallBits, 0);
    // The counts live in registers through the walk: stored into the tables beside them, they would be
    // reloaded after every border written.
    int borderCount = 0, edgeCount = 0, peakCount = PQ.PeakCount;
    int low = S[0], high = S[0], lowIdx = 0, highIdx = 0;

    // A swing ends at sample i (an extreme of level cur): its border, placed where the swing crosses its
    // middle level, joins the table, and a strong one the alternating edge list. The kind of extreme is
    // a type (std::true_type: a maximum), and so is whether the swings are judged locally (a second
    // reading), so each body is compiled without the other's tests. Answers false when the tables are
    // full.
    auto record = [&](auto maxKind, auto localKind, int i, int cur) __attribute__((always_inline)) {
        constexpr bool atMax = decltype(maxKind)::value;
        constexpr bool localSwings = decltype(localKind)::value;
        int n = borderCount;
        if (n > kMaxBorders - 2) return false;
        if (graded && peakCount < kMaxPeaks) PQ.Peaks[peakCount++] = {i, cur};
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
            float v = atMax ? (low + cur) / 2.0f : (high + cur) / 2.0f;
            // A thin element that does not reach the envelope keeps its width when its edge sits
            // at the envelope's middle, not at the middle of its own smaller swing.
            if (localSwings) {
                const float mid = (EnvHigh[i] + EnvLow[i]) / 2.0f;
                const float lo = static_cast<float>(atMax ? low : cur),
                            hi = static_cast<float>(atMax ? cur : high);
                if (mid > lo && mid < hi) v = mid;
            }
            const int stopIdx = atMax ? lowIdx : highIdx;
            const int from = std::min(i, scanLen - 2);
            const int j =
                wide ? crossingWide<atMax>(S, stopIdx, from, v) : crossingPlain<atMax>(S, stopIdx, from, v);
            // The border lies between samples j and j + 1, and never before the line's first sample.
            // Where the walk passes a symbol already read, a swing may start or end at the neutral level
            // that stands for that symbol's samples, which the profile itself does not cross there: the
            // crossing measured on the samples beside it then falls outside them (a line starting in such
            // a symbol put its first border before sample 0, and the element from it reached over the
            // whole symbol). Elsewhere the walk stops where the swing crosses its middle, and the
            // clamps change nothing.
            if (j >= stopIdx) {
                const int d = S[j + 1] - S[j];
                const float t = d != 0 ? (v - static_cast<float>(S[j])) / static_cast<float>(d) : 0.0f;
                b.Pos = static_cast<float>(j) + std::min(std::max(t, 0.0f), 1.0f);
            } else {
                b.Pos = static_cast<float>(std::max(stopIdx - 1, 0));
            }
        }
        TBorder& b = Borders[n];
        b.Contrast = c;
        b.Rank = -1;
        b.Strong = c > strongLimit;
        if (edgeCount > kMaxEdges - 3) return false;
        if (!b.Strong) {
            WeakTracker& t = atMax ? rising : falling;
            if (c > t.value && c >= m) t = {c, n};
        } else {
            if (edgeCount == 0) {
                const bool even = (n % 2) == 0;
                EdgePolarity = even == atMax ? 0 : 1;
                if (!even) edgeCount = 1;
                EdgeList[edgeCount++] = n;
            } else if ((n % 2) == (edgeCount % 2)) {
                EdgeList[edgeCount++] = n;
            } else {
                // Two edges of one kind in a row: the opposite edge between them is missing.
                WeakTracker& t = atMax ? falling : rising;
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
        if (atMax) {
            low = high;
            lowIdx = highIdx;
        } else {
            high = low;
            highIdx = lowIdx;
        }
        lookMax = !atMax;
        return true;
    };

    const int lastIdx = scanLen - 2;
    if (AnyMarked == 0 || !crossesMarked(2, scanLen - 1)) {
        // Between two extremes the profile only rises (or only falls): the next maximum is the first
        // fall after the last minimum, reached where its level was first reached, and the profile's
        // next-to-last sample closes the last swing. Found from the slope bits, the walk visits only the
        // extremes.
        auto firstOfLevel = [S](int i) {
            const int level = S[i];
            while (i > 0 && S[i - 1] == level)
                --i;
            return i;
        };
        // Maxima and minima alternate: each pass of the loop takes one of each, the first pass entering
        // at the kind the profile starts with, and neither step chooses its bits or its kind.
        auto walk = [&](auto localKind) __attribute__((always_inline)) {
            auto maxAt = [&](int& i) __attribute__((always_inline)) {
                const int r = std::min(nextBit(FallBits, i), lastIdx);
                high = S[r];
                highIdx = firstOfLevel(r);
                i = r + 1;
                return record(std::true_type{}, localKind, r, high);
            };
            auto minAt = [&](int& i) __attribute__((always_inline)) {
                const int r = std::min(nextBit(RiseBits, i), lastIdx);
                low = S[r];
                lowIdx = firstOfLevel(r);
                i = r + 1;
                return record(std::false_type{}, localKind, r, low);
            };
            // The profile holds at least three samples: the first step has a sample to look at.
            int i = 1;
            bool more = lookMax || minAt(i);
            while (more && i <= lastIdx)
                more = maxAt(i) && (i > lastIdx || minAt(i));
        };
        if (LocalSwings)
            walk(std::true_type{});
        else
            walk(std::false_type{});
    } else {
        // Sample by sample: a symbol already read is one neutral sample, no edges inside it.
        auto walk = [&](auto localKind) {
            int prev = S[0], cur = S[1];
            bool seenUnmarked = false, inMarked = false;
            for (int i = 1; i <= lastIdx; ++i) {
                int next;
                if (Marked(ScanRow[i + 1], ScanCol[i + 1])) {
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
                const bool last = i == lastIdx;
                if (lookMax ? ((prev <= cur && next < cur) || last) : ((cur <= prev && cur < next) || last)) {
                    if (!(lookMax ? record(std::true_type{}, localKind, i, cur)
                                  : record(std::false_type{}, localKind, i, cur)))
                        break;
                }
                prev = cur;
                cur = next;
            }
        };
        if (LocalSwings)
            walk(std::true_type{});
        else
            walk(std::false_type{});
    }
    BorderCount = borderCount;
    EdgeCount = edgeCount;
    PQ.PeakCount = peakCount;
    if (EdgeCount < 4) return false;

    // Weak borders in ascending order of contrast; of equal contrasts the later border comes first (the
    // order of inserting each border at the lower bound of its contrast). One key per border sorts both.
    // Every key is written and the count moves past it only for a weak border: which borders are weak
    // follows the profile, and a branch on it mispredicts about one border in three.
    int weakCount = 0;
    for (int k = 0; k < borderCount; ++k) {
        TBorder& b = Borders[k];
        b.Rank = -1;
        WeakKeys[weakCount] = (static_cast<uint64_t>(b.Contrast) << 16) | static_cast<uint64_t>(0xFFFF - k);
        weakCount += static_cast<int>(b.Strong == 0) & static_cast<int>(b.Pos != -1.0f);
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

namespace {

// The least and greatest of rows[first..] and cols[first..], eight samples a step while eight are left
// before `last`; answers the first sample not yet taken in.
__attribute__((target("avx2"))) int boundsWide(const int* rows, const int* cols, int first, int last,
                                               int& rowLow, int& rowHigh, int& colLow, int& colHigh) {
    if (last - first + 1 < 8) return first;
    __m256i rl = _mm256_set1_epi32(INT_MAX), rh = _mm256_set1_epi32(INT_MIN);
    __m256i cl = rl, ch = rh;
    int i = first;
    for (; i + 8 <= last + 1; i += 8) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + i));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i));
        rl = _mm256_min_epi32(rl, r);
        rh = _mm256_max_epi32(rh, r);
        cl = _mm256_min_epi32(cl, c);
        ch = _mm256_max_epi32(ch, c);
    }
    alignas(32) int v[4][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(v[0]), rl);
    _mm256_store_si256(reinterpret_cast<__m256i*>(v[1]), rh);
    _mm256_store_si256(reinterpret_cast<__m256i*>(v[2]), cl);
    _mm256_store_si256(reinterpret_cast<__m256i*>(v[3]), ch);
    for (int k = 0; k < 8; ++k) {
        rowLow = std::min(rowLow, v[0][k]);
        rowHigh = std::max(rowHigh, v[1][k]);
        colLow = std::min(colLow, v[2][k]);
        colHigh = std::max(colHigh, v[3][k]);
    }
    return i;
}

} // namespace

bool T_L_Decoder::crossesMarked(int first, int last) const {
    // Most lines pass beside the symbols read: the samples' bounds, a few instructions a sample, clear
    // them of every marked cell at once.
    int rowLow = INT_MAX, rowHigh = INT_MIN, colLow = INT_MAX, colHigh = INT_MIN;
    int i = first;
    if (HasWideVectors()) i = boundsWide(ScanRow, ScanCol, first, last, rowLow, rowHigh, colLow, colHigh);
    for (; i <= last; ++i) {
        rowLow = std::min(rowLow, ScanRow[i]);
        rowHigh = std::max(rowHigh, ScanRow[i]);
        colLow = std::min(colLow, ScanCol[i]);
        colHigh = std::max(colHigh, ScanCol[i]);
    }
    if (first > last || (rowHigh >> 2) < MarkedFirst.row || (rowLow >> 2) > MarkedLast.row ||
        (colHigh >> 2) < MarkedFirst.col || (colLow >> 2) > MarkedLast.col)
        return false;
    for (int i = first; i <= last; ++i)
        if (Marked(ScanRow[i], ScanCol[i])) return true;
    return false;
}

bool T_L_Decoder::search(const int* list, int n, int value, int& position) {
    // The first place whose entry is not below value. The range halves whatever the comparison says, so
    // the loop runs a count of steps fixed by n and the comparison moves the range without a branch.
    int lo = 0;
    for (int len = n; len > 0;) {
        const int half = len / 2;
        lo += (len - half) & -static_cast<int>(list[lo + half] < value);
        len = half;
    }
    position = lo;
    return lo < n && list[lo] == value;
}

namespace {

// The answers of slidingRange for the windows wholly inside the profile, samples i down to reach, eight
// at a time while eight are left; answers the sample below the last one written. The tails read lie
// below the eight written, or among them when the reach is under eight: each step loads before it
// stores, so none is read after it is written.
__attribute__((target("avx2"))) int wholeWindowsWide(int* low, int* high, const int* headLow,
                                                     const int* headHigh, int reach, int i) {
    for (; i - 7 >= reach; i -= 8) {
        const int at = i - 7;
        const auto* tailLow = reinterpret_cast<const __m256i*>(low + at - reach);
        const auto* tailHigh = reinterpret_cast<const __m256i*>(high + at - reach);
        const auto* nextLow = reinterpret_cast<const __m256i*>(headLow + at + reach);
        const auto* nextHigh = reinterpret_cast<const __m256i*>(headHigh + at + reach);
        const __m256i lo = _mm256_min_epi32(_mm256_loadu_si256(tailLow), _mm256_loadu_si256(nextLow));
        const __m256i hi = _mm256_max_epi32(_mm256_loadu_si256(tailHigh), _mm256_loadu_si256(nextHigh));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + at), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(high + at), hi);
    }
    return i;
}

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
    // Each answer reads a tail at or before its own sample, so the answers are written from the end
    // backward: the windows past the profile's end, those wholly inside it, then those past its start.
    auto partial = [&](int i) {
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
    };
    int i = n - 1;
    for (; i >= 0 && i + reach >= n; --i)
        partial(i);
    // A window wholly inside the profile is w samples long: in one block only when it starts one, and
    // then that block's tail and head both hold its extremes. The pair serves it without divisions.
    if (HasWideVectors()) i = wholeWindowsWide(low, high, headLow, headHigh, reach, i);
    for (; i >= reach; --i) {
        low[i] = std::min(low[i - reach], headLow[i + reach]);
        high[i] = std::max(high[i - reach], headHigh[i + reach]);
    }
    for (; i >= 0; --i)
        partial(i);
}

// Where the envelope low..high spans less than span, the envelope becomes span wide round its middle, eight
// samples a step while eight are left; answers the first sample not yet taken. The middle is halved as
// whole numbers divide, toward zero (a negative sum is raised by one before the shift); span is never
// negative.
__attribute__((target("avx2"))) int widenWide(int* low, int* high, const int* span, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high + i));
        const __m256i floor = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(span + i));
        const __m256i narrow = _mm256_cmpgt_epi32(floor, _mm256_sub_epi32(hi, lo));
        const __m256i sum = _mm256_add_epi32(hi, lo);
        const __m256i mid = _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(sum, 31)), 1);
        const __m256i half = _mm256_srai_epi32(floor, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + i),
                            _mm256_blendv_epi8(lo, _mm256_sub_epi32(mid, half), narrow));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(high + i),
                            _mm256_blendv_epi8(hi, _mm256_add_epi32(mid, half), narrow));
    }
    return i;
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
    int i = 0;
    if (HasWideVectors()) i = widenWide(EnvLow, EnvHigh, WideSpan, n);
    for (; i < n; ++i) {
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
