// Start and stop pattern search along parallel scan lines, and chaining of the hits into lines.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "PDF417/decoder.h"
#include "PDF417/locate.h"
#include "PDF417/qsort.h"
#include "PDF417/wide.h"

namespace {

// Pair sums (element k plus element k + 1, in modules) of the start pattern 8,1,1,1,1,1,1,3 and of
// the first eight elements of the stop pattern 7,1,1,3,1,1,1,2.
constexpr int StartPairs[7] = {9, 2, 2, 2, 2, 2, 4};
constexpr int StopPairs[7] = {8, 2, 4, 4, 2, 2, 3};
// Quiet space before the pattern, as a factor of the 0.9-module minimum: 1.8 modules before a start
// pattern, 0.9 before a stop pattern.
constexpr int StartQuietFactor = 2;
constexpr int StopQuietFactor = 1;
constexpr float MinQuietModules = 0.9f;
// One pair may be off by 1.5 modules (in halves: 3), the squared deviations of all seven sum to under
// 3 modules^2.
constexpr float PairTolerance = 1.5f;
constexpr int PairToleranceNumerator = 3;
// The branch-free first-pair sift and the pattern test must agree on the tolerance.
static_assert(PairToleranceNumerator == 2 * PairTolerance, "the tolerance in halves and in modules differ");
constexpr float SquaredTolerance = 3.0f;
// A line whose widest bar is under this many samples has modules under one sample: no hits.
constexpr int MinWidestBar = 8;
// The finder reads every line this many pixels apart first, and the lines between two of them only
// when one of the two has a start or stop hit. Wider spacing reads fewer lines on pages without symbols
// but misses more symbols that no line read crosses. A line gives a hit only where it crosses a whole
// start or stop pattern inside the symbol, and across a turned symbol it climbs over the pattern's
// width: the lowest symbol, three rows of three modules at two pixels a module, is 18 pixels high, but
// turned 8 to 12 degrees only a band of about 12 of them gives hits, and alone on a page it is missed
// where that band lies between two coarse lines. Beside another symbol whose hits open the lines
// between, those reads find it.
constexpr int CoarseLineSpacing = 16;
// The same for the smoothed and sharpened settings, which add only symbols too blurred or too faint for
// the nearest-pixel one: on pages without symbols most of their time was the coarse lines, so they read
// half as many and find such a symbol when it is at least this high.
constexpr int FilteredCoarseLineSpacing = 32;
// Samples read before and after the reach of a coarse line's hit on the lines between, so that the edge
// tracker has settled when it comes to the hit. Fewer read less but may place the first edges apart from
// where a whole line places them.
constexpr int WindowWarmUp = 16;
// Windows covering more than this share of the line are replaced by the whole line, read at once.
constexpr float MaxWindowedShare = 0.5f;
// Value of the virtual samples before the line start in the edge slope.
constexpr int OutsideSample = 256;
// Samples the lanes walk before the edges seen in them are placed, up to the 64 bits of a word. Each
// lane's placing mispredicts about once a stretch (where its last edge lies); longer stretches place
// from positions further back in the cache.
constexpr int WalkStretch = 64;
// A lane's edges in one stretch are gathered a bit per sample in a word of this many bits, from a byte
// per sample: the placing always reads this many bytes of a stretch and keeps those the stretch walked.
constexpr int StretchBits = 64;
static_assert(WalkStretch > 0 && WalkStretch <= StretchBits, "a lane's edges of a stretch fill one word");

int ComparePointsRow(const void* a, const void* b) {
    const auto* pa = static_cast<const TPOINT*>(a);
    const auto* pb = static_cast<const TPOINT*>(b);
    return static_cast<int>(std::fabs(pa->x) - std::fabs(pb->x));
}

} // namespace

void SortPoints_Row(T_POINTS& points) {
    QSORT(points.Items.get(), points.Count, sizeof(TPOINT), ComparePointsRow);
}

// Joins hits of successive scan lines that lie on one straight line into segments.
void PointsToLines(T_POINTS& points, T_VECTORS& lines, int gap) {
    if (points.Count <= 4) return;
    SortPoints_Row(points);
    for (int i = 0; i < points.Count; ++i) {
        TPOINT& first = points.Items[i];
        if (first.w <= 0) continue;
        lines.InitLast();
        lines.Last().setLeftTop(first);
        first.w = 0;
        const int x0 = Round(first.x), y0 = Round(first.y);
        int lastX = x0, lastY = y0;
        bool joined = false;
        for (int j = 0; j < points.Count - 1; ++j) {
            TPOINT& p = points.Items[j];
            if (p.w <= 0) continue;
            const int xj = Round(p.x), yj = Round(p.y);
            const int dx = xj - lastX, dy = yj - lastY;
            const int ax = std::abs(dx) + 1, ay = std::abs(dy) + 1;
            if (xj == x0 || ax >= gap || ay >= gap) continue;
            if (std::abs(dy - (yj - y0) * dx / (xj - x0)) > ax) continue;
            lines.Last().setRightBottom(p);
            p.w = 0;
            lastX = xj, lastY = yj;
            joined = true;
        }
        if (joined) {
            lines.CorrectLast();
            if (!lines.Add()) return;
        }
        lines.InitLast();
    }
}

TBarCols_PDF417::TBarCols_PDF417(int size) {
    Capacity = std::max(size / EdgeSpacing, 0);
    // A whole line (see GetAlternedBarsY) of up to the line buffer's 2 (size + 5) samples has at most one
    // edge per sample.
    Edges.reset(new int[static_cast<size_t>(std::max(Capacity, 2 * (std::max(size, 0) + 5))) + 2]());
}

void TBarCols_PDF417::Clear() {
    EdgeCount = WholeCount = 0;
    FinalRise = -1;
    OpenStart = false;
    OutsideEdge = -1;
    OpensDark = false;
    MaxBarWidth = 0;
}

namespace {

// Index of the steepest slope s[k] - s[k - 2] over k = from .. to - 1 (rising when sign is 1, falling
// when -1), or `fallback` when no slope of that sign occurs. Only asked for when the midpoint search of
// an edge finds no crossing, so the scan loop does not have to track it sample by sample.
int SteepestSlope(const int* s, int from, int to, int sign, int fallback) {
    int best = 0, at = fallback;
    for (int k = std::max(from, 1); k < to; ++k) {
        const int g = sign * (s[k] - (k >= 2 ? s[k - 2] : OutsideSample));
        if (g > best) best = g, at = k;
    }
    return at;
}

// Index of the last sample s[j] below `mid` (above it when `above` is set) for j = lo .. hi, or -1.
// Eight samples at a time, back from hi: the crossing an edge search looks for is mostly among the
// first eight, and a loop ending at a data-dependent sample mispredicted once per edge.
template <bool above> int LastBeyond(const int* s, int lo, int hi, int mid) {
    // Samples (0..255) and mid fit 16-bit lanes: a lane is two mask bits.
    const __m128i m = _mm_set1_epi16(static_cast<short>(mid));
    while (hi >= lo) {
        const int base = hi - 7;
        if (base < 0) break;
        const __m128i v = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base + 4)));
        const int mask = _mm_movemask_epi8(above ? _mm_cmpgt_epi16(v, m) : _mm_cmplt_epi16(v, m));
        if (mask != 0) {
            // Samples before lo are in the line too: the last one beyond mid lies before lo only when
            // lo is in these eight, so no sample from lo on is beyond it.
            const int j = base + (31 - __builtin_clz(static_cast<unsigned>(mask))) / 2;
            return j >= lo ? j : -1;
        }
        hi = base - 1;
    }
    for (int j = hi; j >= lo; --j)
        if (above ? s[j] > mid : s[j] < mid) return j;
    return -1;
}

// Index of the first sample from i on (before n) that lies more than `level` above the lowest sample
// before it; n when none. The lowest starts at `low` (first seen at lowAt) and follows the samples
// passed. Sign 1 seeks a rise of s, sign -1 a fall (as a rise of -s, with low the negated highest).
// Eight samples at a time: on textured pages an edge comes every few samples, and a loop ending at
// a data-dependent sample mispredicted at each. Samples lie in 0..255, so they fit 16-bit lanes.
template <int sign> int NextEdge(const int* s, int i, int n, int level, int& low, int& lowAt) {
    // The lanes hold y = 255 - s for a rise and y = s for a fall: the lowest of sign x s is then the
    // highest y, and as no y is negative the scan below can shift zeros into the lanes.
    const __m128i step = _mm_set1_epi16(static_cast<short>(level));
    const __m128i top = _mm_set1_epi16(sign > 0 ? 255 : 0);
    int high = sign > 0 ? 255 - low : -low;
    for (; i + 8 <= n; i += 8) {
        __m128i y = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4)));
        if (sign > 0) y = _mm_sub_epi16(top, y);
        // Highest up to each lane (Hillis-Steele scan; `high` is in every lane first). A sample below
        // the highest before it by more than the level is also below the highest up to itself by as much.
        __m128i p = _mm_max_epi16(y, _mm_set1_epi16(static_cast<short>(high)));
        p = _mm_max_epi16(p, _mm_slli_si128(p, 2));
        p = _mm_max_epi16(p, _mm_slli_si128(p, 4));
        p = _mm_max_epi16(p, _mm_slli_si128(p, 8));
        const unsigned hit =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_sub_epi16(p, y), step)));
        // Lanes passed: all eight, or those before the edge.
        const int passed = hit == 0 ? 8 : __builtin_ctz(hit) / 2;
        if (passed > 0) {
            alignas(16) short highs[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(highs), p);
            const int highest = highs[passed - 1];
            const unsigned first = static_cast<unsigned>(_mm_movemask_epi8(
                                       _mm_cmpeq_epi16(y, _mm_set1_epi16(static_cast<short>(highest))))) |
                                   0x10000u;
            lowAt = highest > high ? i + __builtin_ctz(first) / 2 : lowAt;
            high = highest;
        }
        if (hit != 0) {
            low = sign > 0 ? 255 - high : -high;
            return i + passed;
        }
    }
    low = sign > 0 ? 255 - high : -high;
    for (; i < n; ++i) {
        const int v = sign * s[i];
        if (v > low + level) return i;
        if (v < low) low = v, lowAt = i;
    }
    return n;
}

// A line's first samples, until they span more than the level: no edge can be placed there, only the
// extremes move. `end` is the first sample past that stretch (n when the line never spans the level).
struct OpeningStretch {
    int end, mn, mx, iMin, iMax;
};

OpeningStretch SpanToLevel(const int* s, int n, int level) {
    OpeningStretch o{1, s[0], s[0], 0, 0};
    for (; o.end < n && o.mn >= o.mx - level; ++o.end) {
        const int v = s[o.end];
        if (v < o.mn) {
            o.mn = v, o.iMin = o.end;
        } else if (v > o.mx) {
            o.mx = v, o.iMax = o.end;
        }
    }
    return o;
}

} // namespace

void TBarCols_PDF417::GetAlternedBarsY(const int* s, int n, bool whole) {
    if (n <= 0) return;
    const int level = Level;
    const OpeningStretch opening = SpanToLevel(s, n, level);
    int mn = opening.mn, mx = opening.mx, iMin = opening.iMin, iMax = opening.iMax;
    int i = opening.end;
    // From here on the span stays above the level: past a rising edge the maximum is the current
    // sample and the minimum lies a level below it, past a falling edge the other way round. So each
    // state only waits for its edge while moving its own extreme, in a loop of one or two comparisons
    // per sample.
    int segment = 1; // first sample since the last recorded edge
    int riseAt = 0, fallAt = 0;
    bool rising = false; // a rise was seen last (its fall placed): the line may end inside a bar
    // Last dark sample of the bar whose rise was seen before sample i. The extremes mn and mx are the
    // samples at iMin and iMax, in 0..255.
    auto risePosition = [&] {
        const int mid = (mx + mn + 1) >> 1;
        const int j = LastBeyond<false>(s, std::max(iMin, 0), iMax, mid);
        if (j >= 0) return j;
        return riseAt = SteepestSlope(s, segment, i, 1, riseAt);
    };
    const int limit = Capacity - 4;
    // The list and its counts are kept in locals: stores through the int list could change the int
    // members, so the compiler would read those back after each edge.
    int* const E = Edges.get();
    int count = EdgeCount, widest = MaxBarWidth;
    const int stop = whole ? INT_MAX : limit; // edges after which the line is left
    FinalRise = -1;
    // The two states alternate: a fall is placed when the rise after it is seen, a rise when the fall
    // after it is seen.
    while (i < n && count < stop) {
        i = NextEdge<1>(s, i, n, level, mn, iMin);
        if (i == n) break;
        const int j = LastBeyond<true>(s, std::max(iMax, 0), iMin, (mx + mn + 1) >> 1);
        const int fall = j >= 0 ? j + 1 : (fallAt = SteepestSlope(s, segment, i, -1, fallAt));
        E[count++] = fall;
        mx = s[i], iMax = i;
        segment = i++;
        rising = true;
        if (i == n || count >= stop) break;
        int low = -mx;
        i = NextEdge<-1>(s, i, n, level, low, iMax);
        mx = -low;
        if (i == n) {
            // The last bar's rise is never followed by a fall; only a backward reading needs it.
            if (count > 0) FinalRise = risePosition();
            break;
        }
        const int pos = risePosition();
        if (count < limit) widest = std::max(widest, pos - fall);
        E[count++] = pos;
        mn = s[i], iMin = i;
        segment = i++;
        rising = false;
    }
    // A rise seen on the last sample ends the last bar as surely as one seen before it.
    if (rising && i == n && FinalRise < 0 && count > 0) FinalRise = risePosition();
    MaxBarWidth = widest;
    WholeCount = count;
    E[count] = n;
    E[count + 1] = n;
    EdgeCount = std::min(count, std::max(limit, 0));
}

namespace {

// Last dark sample of the bar whose rise was seen at sample i (GetAlternedBarsY's risePosition): the
// lightest and darkest samples since the edge before are mx at iMax and mn at iMin.
int RisePosition(const int* s, int mn, int iMin, int mx, int iMax, int segment, int i, int& riseAt) {
    const int j = LastBeyond<false>(s, std::max(iMin, 0), iMax, (mx + mn + 1) >> 1);
    if (j >= 0) return j;
    return riseAt = SteepestSlope(s, segment, i, 1, riseAt);
}

// Sample k of lane l's line to out[8 k + l], eight samples of the eight lanes at a time.
PDF_WIDE void InterleaveLanes(const int* samples, size_t stride, int n, int* out) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i r[8];
        for (int l = 0; l < 8; ++l)
            r[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + l * stride + k));
        // Pairs, then quads of lanes per sample, then the two halves of each sample's eight joined.
        __m256i t[8], u[8];
        for (int l = 0; l < 8; l += 2) {
            t[l] = _mm256_unpacklo_epi32(r[l], r[l + 1]);
            t[l + 1] = _mm256_unpackhi_epi32(r[l], r[l + 1]);
        }
        for (int h = 0; h < 8; h += 4) {
            u[h] = _mm256_unpacklo_epi64(t[h], t[h + 2]);
            u[h + 1] = _mm256_unpackhi_epi64(t[h], t[h + 2]);
            u[h + 2] = _mm256_unpacklo_epi64(t[h + 1], t[h + 3]);
            u[h + 3] = _mm256_unpackhi_epi64(t[h + 1], t[h + 3]);
        }
        __m256i* o = reinterpret_cast<__m256i*>(out + 8 * k);
        for (int q = 0; q < 4; ++q) {
            _mm256_storeu_si256(o + q, _mm256_permute2x128_si256(u[q], u[q + 4], 0x20));
            _mm256_storeu_si256(o + q + 4, _mm256_permute2x128_si256(u[q], u[q + 4], 0x31));
        }
    }
    for (; k < n; ++k)
        for (int l = 0; l < 8; ++l)
            out[8 * k + l] = samples[l * stride + k];
}

PDF_WIDE inline __m256i load(const int* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
PDF_WIDE inline void store(int* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Places each lane's edges seen in samples from .. to - 1 of the walk (at most WalkStretch): bit l of
// seen[k - from] tells that lane l saw one at sample k, and extremes[8 k + l] where the extreme it
// followed up to it lay. A lane's edges are placed as GetAlternedBarsY places them, from that extreme and
// the one before it; its rises and falls alternate, where the edges of all lanes placed as they came
// were a rise or a fall at random.
PDF_WIDE void PlaceStretch(const int* extremes, const unsigned char* seen, int from, int to,
                           const int* samples, size_t stride, int* edges, int n, int stop, int limit,
                           int lanes, TBarLanes_PDF417::Walk& w) {
    // Lane l's edges in the stretch, a bit per sample: bit l of each byte, moved to the byte's top.
    const __m256i seenLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(seen));
    const __m256i seenHigh = _mm256_load_si256(reinterpret_cast<const __m256i*>(seen + 32));
    const unsigned long long inStretch = to - from == StretchBits ? ~0ull : (1ull << (to - from)) - 1;
    for (int l = 0; l < lanes; ++l) {
        const __m128i up = _mm_cvtsi32_si128(7 - l);
        const auto lowBits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_sll_epi16(seenLow, up)));
        const auto highBits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_sll_epi16(seenHigh, up)));
        unsigned long long bits = (static_cast<unsigned long long>(highBits) << 32 | lowBits) & inStretch;
        // A lane that never started or is finished walks on with whatever it holds: its edges are not taken.
        if (bits == 0 || w.from[l] == INT_MAX) continue;
        const int* const s = samples + l * stride;
        int* const E = edges + l * stride;
        int placed = w.count[l], otherAt = w.otherAt[l], segment = w.segment[l];
        for (; bits != 0; bits &= bits - 1) {
            const int k = from + __builtin_ctzll(bits);
            const int extremeAt = extremes[8 * static_cast<size_t>(k) + static_cast<size_t>(l)];
            if (placed % 2 == 0) {
                // A rise seen: the fall between the lightest at otherAt and the darkest after it.
                const int j = LastBeyond<true>(s, std::max(otherAt, 0), extremeAt,
                                               (s[otherAt] + s[extremeAt] + 1) >> 1);
                E[placed] = j >= 0 ? j + 1 : (w.fallAt[l] = SteepestSlope(s, segment, k, -1, w.fallAt[l]));
            } else {
                const int pos =
                    RisePosition(s, s[otherAt], otherAt, s[extremeAt], extremeAt, segment, k, w.riseAt[l]);
                if (placed < limit) w.widest[l] = std::max(w.widest[l], pos - E[placed - 1]);
                E[placed] = pos;
            }
            ++placed;
            otherAt = extremeAt;
            segment = k;
            if (placed >= stop && k < n - 1) {
                w.from[l] = INT_MAX;
                break;
            }
        }
        w.count[l] = placed, w.otherAt[l] = otherAt, w.segment[l] = segment;
    }
}

// The lanes' state while they walk (see TBarLanes_PDF417::Walk), and the walk of samples from .. to - 1:
// a lane's edge comes at the first sample whose t lies more than the level below the highest t since
// its last edge. With no branch on the samples: in place of each sample's eight values the walk leaves
// where each lane's extreme lay before it, and in edgeLanes[k - from] a byte with the lanes that saw an
// edge at sample k. Until every lane has started (`late`), a lane takes part only after its `from`.
struct LaneWalk {
    __m256i high, highAt, sign, after;
};

template <bool late>
PDF_WIDE inline void WalkSamples(LaneWalk& w, int* interleaved, int from, int to, int level,
                                 unsigned char* edgeLanes) {
    const __m256i step = _mm256_set1_epi32(level), one = _mm256_set1_epi32(1);
    __m256i high = w.high, highAt = w.highAt, sign = w.sign, at = _mm256_set1_epi32(from);
    for (int k = from; k < to; ++k, at = _mm256_add_epi32(at, one)) {
        int* const values = interleaved + 8 * static_cast<size_t>(k);
        const __m256i v = load(values);
        const __m256i t = _mm256_sub_epi32(_mm256_xor_si256(v, sign), sign);
        __m256i higher = _mm256_cmpgt_epi32(t, high), top = _mm256_max_epi32(high, t);
        __m256i edge = _mm256_cmpgt_epi32(_mm256_sub_epi32(top, t), step);
        if (late) {
            const __m256i live = _mm256_cmpgt_epi32(at, w.after);
            higher = _mm256_and_si256(higher, live);
            edge = _mm256_and_si256(edge, live);
            top = _mm256_blendv_epi8(high, t, higher);
        }
        // An edge lane's extreme did not move at its edge: the position before the sample is the one to
        // place the edge from.
        store(values, highAt);
        edgeLanes[k - from] = static_cast<unsigned char>(_mm256_movemask_ps(_mm256_castsi256_ps(edge)));
        // Each edge lane waits for the other edge, following the other extreme (-t) from this sample on.
        high = _mm256_blendv_epi8(top, _mm256_sub_epi32(_mm256_setzero_si256(), t), edge);
        highAt = _mm256_blendv_epi8(highAt, at, _mm256_or_si256(higher, edge));
        sign = _mm256_xor_si256(sign, edge);
    }
    w.high = high, w.highAt = highAt, w.sign = sign;
}

// The lanes' walk over samples first + 1 .. n - 1, a stretch at a time. The edges of a stretch are
// placed after the next one is walked, when its stores have long reached the cache (read at once, just
// after its 64 byte stores, the list made the 640 x 480 pages slower, not faster). A lane whose list
// reaches `stop` before the last sample is finished; one that sees an edge on the last sample is not, so
// that a rise seen there closes its last bar as a rise seen earlier does.
PDF_WIDE void WalkLanes(int* interleaved, const int* samples, size_t stride, int* edges, int n, int level,
                        int stop, int limit, int first, int lanes, TBarLanes_PDF417::Walk& w) {
    LaneWalk walk = {load(w.high), load(w.highAt), load(w.sign), load(w.from)};
    // The last lane to start; a lane that never starts walks unmasked and is not placed.
    int started = first;
    for (int l = 0; l < lanes; ++l)
        if (w.from[l] != INT_MAX) started = std::max(started, w.from[l]);
    // The edge lanes of two stretches: the one walked and the one before it, still to be placed.
    alignas(32) unsigned char seen[2][StretchBits] = {};
    int walked = 0;
    for (int from = first + 1; from < n; from += WalkStretch, ++walked) {
        const int to = std::min(n, from + WalkStretch);
        unsigned char* const edgeLanes = seen[walked % 2];
        // Up to the sample the last lane starts after, masked; past it, for every lane.
        const int masked = std::clamp(started + 1, from, to);
        WalkSamples<true>(walk, interleaved, from, masked, level, edgeLanes);
        WalkSamples<false>(walk, interleaved, masked, to, level, edgeLanes + (masked - from));
        if (walked > 0)
            PlaceStretch(interleaved, seen[(walked - 1) % 2], from - WalkStretch, from, samples, stride,
                         edges, n, stop, limit, lanes, w);
    }
    if (walked > 0) {
        const int from = first + 1 + (walked - 1) * WalkStretch;
        PlaceStretch(interleaved, seen[(walked - 1) % 2], from, n, samples, stride, edges, n, stop, limit,
                     lanes, w);
    }
    store(w.high, walk.high), store(w.highAt, walk.highAt), store(w.sign, walk.sign);
}

} // namespace

TBarLanes_PDF417::TBarLanes_PDF417(int longest) {
    // A lane holds a line's samples, their interleaved copy (which the walk overwrites with the positions
    // of the extremes) and its edges, at most one per sample (the end sentinels are only written to the
    // list a lane's edges are taken to).
    Stride = static_cast<size_t>(std::max(longest, 0));
    SampleBuffer.reset(new int[Lanes * Stride]());
    Interleaved.reset(new int[Lanes * Stride]());
    EdgeBuffer.reset(new int[Lanes * Stride]());
}

void TBarLanes_PDF417::Find(int lines, int n, bool whole, const TBarCols_PDF417& bars, bool wide) {
    const int level = bars.Level;
    Count = std::clamp(lines, 0, static_cast<int>(Lanes));
    LengthFound = n;
    Limit = bars.Capacity - 4;
    const int stop = whole ? INT_MAX : Limit;
    Walk& w = State;
    int first = INT_MAX;
    for (int l = 0; l < Lanes; ++l) {
        w.count[l] = 0, w.widest[l] = 0, w.finalRise[l] = -1, w.segment[l] = 1, w.riseAt[l] = 0,
        w.fallAt[l] = 0;
        w.from[l] = INT_MAX, w.high[l] = 0, w.highAt[l] = 0, w.sign[l] = 0, w.otherAt[l] = 0;
    }
    if (!wide) {
        FindOneByOne(n, whole, bars);
        return;
    }
    for (int l = 0; l < Lanes; ++l) {
        if (l >= Count || n <= 0 || stop <= 0) continue;
        const OpeningStretch o = SpanToLevel(Samples(l), n, level);
        if (o.end >= n) continue;
        // Each line waits for a rise first.
        w.from[l] = o.end - 1, w.high[l] = -o.mn, w.highAt[l] = o.iMin, w.sign[l] = -1, w.otherAt[l] = o.iMax;
        first = std::min(first, o.end - 1);
    }
    if (first >= n) return;
    InterleaveLanes(SampleBuffer.get(), Stride, n, Interleaved.get());
    WalkLanes(Interleaved.get(), SampleBuffer.get(), Stride, EdgeBuffer.get(), n, level, stop, Limit, first,
              Count, w);
    // A lane still waiting for a fall at the line's end closes its last bar there.
    for (int l = 0; l < Count; ++l)
        if (w.from[l] != INT_MAX && w.sign[l] == 0 && w.count[l] > 0)
            w.finalRise[l] = RisePosition(Samples(l), Samples(l)[w.otherAt[l]], w.otherAt[l], w.high[l],
                                          w.highAt[l], w.segment[l], n, w.riseAt[l]);
}

void TBarLanes_PDF417::FindOneByOne(int n, bool whole, const TBarCols_PDF417& bars) {
    // As large a list as `bars` holds, with its capacity: the largest size whose list has that capacity.
    const int size = TBarCols_PDF417::EdgeSpacing * (bars.Capacity + 1) - 1;
    if (!Alone || Alone->Capacity != bars.Capacity) Alone.reset(new TBarCols_PDF417(size));
    Alone->SetLevel(bars.Level);
    for (int l = 0; l < Count && n > 0; ++l) {
        Alone->Clear();
        Alone->GetAlternedBarsY(Samples(l), n, whole);
        std::copy(Alone->Edges.get(), Alone->Edges.get() + Alone->WholeCount,
                  EdgeBuffer.get() + static_cast<size_t>(l) * Stride);
        State.count[l] = Alone->WholeCount;
        State.widest[l] = Alone->MaxBarWidth;
        State.finalRise[l] = Alone->FinalRise;
    }
}

void TBarLanes_PDF417::Take(int lane, TBarCols_PDF417& bars) const {
    bars.Clear();
    if (LengthFound <= 0) return;
    const int count = State.count[lane];
    int* const E = bars.Edges.get();
    const int* const found = EdgeBuffer.get() + static_cast<size_t>(lane) * Stride;
    std::copy(found, found + count, E);
    bars.FinalRise = State.finalRise[lane];
    bars.MaxBarWidth = State.widest[lane];
    bars.WholeCount = count;
    E[count] = LengthFound;
    E[count + 1] = LengthFound;
    bars.EdgeCount = std::min(count, std::max(Limit, 0));
}

int TBarCols_PDF417::WholeLineMaxWidth() const {
    if (WholeCount >= Capacity - 4) return INT_MAX;
    const bool openBar = WholeCount % 2 == 1 && FinalRise >= 0;
    return openBar ? std::max(MaxBarWidth, FinalRise - Edges[WholeCount - 1]) : MaxBarWidth;
}

void TBarCols_PDF417::ReverseOf(const TBarCols_PDF417& forward, int n, int shift) {
    Clear();
    // A dark bar runs from a fall (even index: its first dark sample) to a rise (odd index: its last dark
    // sample); read backwards, each rise is a fall at the same sample and each fall a rise. The forward
    // list must hold the whole line: a backward scan keeps the edges nearest the line's far end. The
    // last bar closes with the rise kept apart.
    const int* E = forward.Edges.get();
    int last = forward.WholeCount / 2 * 2 - 1;
    const int limit = std::max(Capacity - 4, 0);
    // Counts in locals, as in GetAlternedBarsY.
    int* const R = Edges.get();
    int count = 0, widest = 0;
    if (last + 1 < forward.WholeCount && forward.FinalRise >= 0 && limit > 0) {
        R[count++] = n - 1 + shift - forward.FinalRise;
        ++last;
    }
    const int end = n - 1 + shift;
    int k = last;
    // Four edges at a time, reversed in a register.
    for (const __m128i top = _mm_set1_epi32(end); k >= 3 && count + 4 <= limit; k -= 4, count += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(E + k - 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(R + count),
                         _mm_sub_epi32(top, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3))));
    }
    for (; k >= 0 && count < limit; --k)
        R[count++] = end - E[k];
    for (int c = 1; c < count; c += 2)
        widest = std::max(widest, R[c] - R[c - 1]);
    R[count] = n;
    R[count + 1] = n;
    EdgeCount = count;
    MaxBarWidth = widest;
}

// Whether the eight elements from edge i, T samples wide, have the pair sums `pairs` and the quiet space
// before them.
bool TBarCols_PDF417::Matches(const int* pairs, int factor, int i, int T) const {
    const int* E = Edges.get();
    if (2 * (E[i + 2] - E[i]) + 1 <= 2 * pairs[0]) return false;
    // Each pair's deviation (17 x pair - modules x T) in whole numbers rejects most positions before the
    // quiet-space division is made.
    int d[7];
    for (int k = 0; k < 7; ++k) {
        d[k] = 17 * (E[i + k + 2] - E[i + k]) - pairs[k] * T;
        if (static_cast<float>(std::abs(d[k])) > PairTolerance * static_cast<float>(T)) return false;
    }
    const float Tf = static_cast<float>(T);
    // A line cut out of a longer one inside a bar shows only that bar's end as its first element, which
    // may pass for a pattern's first bar, with no quiet space before it.
    if (i == 0 && OpenStart && OpensDark) return false;
    if ((i > 0 || OpenStart) &&
        17.0f * (E[i] - (i > 0 ? E[i - 1] : OutsideEdge)) / (factor * Tf) < MinQuietModules)
        return false;
    float sum = 0;
    for (int k = 0; k < 7; ++k) {
        const float dk = static_cast<float>(d[k]);
        sum += dk * dk;
    }
    return sum < SquaredTolerance * Tf * Tf;
}

template <typename Sample> void TBarCols_PDF417::FindOpensDark(int n, Sample sample) {
    const int* E = Edges.get();
    OpensDark = false;
    if (!OpenStart || EdgeCount < 3) return;
    int dark = 255, light = 0, before = 0;
    for (int k = E[0]; k <= E[1] && k < n; ++k)
        dark = std::min(dark, sample(k));
    for (int k = E[1] + 1; k < E[2] && k < n; ++k)
        light = std::max(light, sample(k));
    for (int k = 0; k < E[0] && k < n; ++k)
        before = std::max(before, sample(k));
    OpensDark = 2 * before < dark + light;
}

void TBarCols_PDF417::FindPatterns(float line, float offset, T_POINTS& starts, T_POINTS& stops) const {
    const int* E = Edges.get();
    int nextStart = 0; // a start hit takes its eight elements and the space after them
    // Positions are first sifted without a branch each (a test per edge pair mispredicted on textured
    // pages; a branch per position that passes is cheap, as few do): both patterns open with a pair of
    // at least eight samples, within the pair tolerance of 8 or 9 modules of the 17.
    constexpr int Chunk = 256;
    int open[Chunk];
    const int lowShare = 2 * std::min(StartPairs[0], StopPairs[0]) - PairToleranceNumerator;
    const int highShare = 2 * std::max(StartPairs[0], StopPairs[0]) + PairToleranceNumerator;
    for (int from = 0; from < EdgeCount - 8; from += 2 * Chunk) {
        const int to = std::min(EdgeCount - 8, from + 2 * Chunk);
        int count = 0;
        int i = from;
        // Four positions at a time. The products stay far below 2^24, so in floats they are exact and
        // the tests the same as in whole numbers.
        const __m128 low = _mm_set1_ps(static_cast<float>(lowShare));
        const __m128 high = _mm_set1_ps(static_cast<float>(highShare));
        const __m128i shortest = _mm_set1_epi32(std::min(StartPairs[0], StopPairs[0]) - 1);
        // Edges k, k + 2, k + 4 and k + 6 (read up to edge k + 7, within the list and its end sentinels).
        auto even = [E](int k) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_loadu_ps(reinterpret_cast<const float*>(E + k)),
                                                   _mm_loadu_ps(reinterpret_cast<const float*>(E + k + 4)),
                                                   _MM_SHUFFLE(2, 0, 2, 0)));
        };
        for (; i + 6 < to; i += 8) {
            const __m128i e0 = even(i);
            const __m128i first = _mm_sub_epi32(even(i + 2), e0), T = _mm_sub_epi32(even(i + 8), e0);
            const __m128 f = _mm_mul_ps(_mm_set1_ps(2 * 17), _mm_cvtepi32_ps(first));
            const __m128 t = _mm_cvtepi32_ps(T);
            const __m128i wide =
                _mm_and_si128(_mm_cmpgt_epi32(first, shortest), _mm_cmpgt_epi32(T, _mm_setzero_si128()));
            const __m128 share =
                _mm_and_ps(_mm_cmpge_ps(f, _mm_mul_ps(low, t)), _mm_cmple_ps(f, _mm_mul_ps(high, t)));
            for (int bits = _mm_movemask_ps(_mm_and_ps(share, _mm_castsi128_ps(wide))); bits != 0;
                 bits &= bits - 1)
                open[count++] = i + 2 * __builtin_ctz(static_cast<unsigned>(bits));
        }
        for (; i < to; i += 2) {
            const int first = E[i + 2] - E[i], T = E[i + 8] - E[i];
            open[count] = i;
            count += (first >= std::min(StartPairs[0], StopPairs[0])) & (T > 0) &
                     (2 * 17 * first >= lowShare * T) & (2 * 17 * first <= highShare * T);
        }
        for (int k = 0; k < count; ++k) {
            const int i = open[k], T = E[i + 8] - E[i];
            if (i >= nextStart && Matches(StartPairs, StartQuietFactor, i, T)) {
                starts.Add(line, static_cast<float>(E[i]) - offset, static_cast<float>(T));
                nextStart = i + 10;
            }
            if (Matches(StopPairs, StopQuietFactor, i, T))
                stops.Add(line, static_cast<float>(E[i]) - offset, static_cast<float>(T));
        }
    }
}

void T_Embeded_Decoder_PDF417::PDFFindCorners_MT(bool backwardToo) {
    const int H = WorkHeight, mid = H / 2;
    // A step past the image height scans the middle row alone, as the image height itself does; bounding
    // it keeps the row arithmetic below from overflowing.
    const int step = std::clamp(Options.ScanStep, 1, std::max(H, 1));
    StartPoints.Clear();
    StopPoints.Clear();
    BackStartPoints.Clear();
    BackStopPoints.Clear();
    SetDistBetweenRows(2 * step);
    BarLevel = BarCols->GetLevel();
    // Lines are numbered j from the middle row (line mid + j * step), read upwards from j = 0 and then
    // downwards from j = -1. Every coarse-th line is read first; the lines between two of them only when
    // one of the two has a hit, only around those hits, and only as far as a chain through them can go
    // on. A chain of hits joins neighbouring lines and moves at most gap - 2 pixels along the line from
    // one to the next, so every chain that reaches a coarse line is read whole, its hits in reading
    // order; a chain that lies wholly between two coarse lines is not seen. Grading takes its
    // reflectance range from every line.
    const int spacing = SampleMode == 2 || SampleMode == 4 ? FilteredCoarseLineSpacing : CoarseLineSpacing;
    const int coarse = Grading ? 1 : std::max(1, spacing / step);
    const int lowest = -(mid / step), highest = (H - 1 - mid) / step;
    const int whole = GetLineEnds(mid);
    const int drift = (DistBetweenRows - 2) * coarse;
    T_POINTS* lists[4] = {&StartPoints, &StopPoints, &BackStartPoints, &BackStopPoints};
    T_POINTS* held[4] = {&HeldStartPoints, &HeldStopPoints, &HeldBackStartPoints, &HeldBackStopPoints};
    // A chain joins hits at most this many lines apart.
    const int chainSkip = std::max(1, (DistBetweenRows - 2) / step);
    std::vector<SampleSpan> nearSpans, farSpans;
    // A window, whether it holds hits of the near and of the far coarse line, the lines read since the
    // last one with a hit in it and the lines read from the near side. Vectors hold types of this
    // function only, so that no vector member of a standard type is instantiated and exported.
    struct Window {
        SampleSpan span;
        bool near, far;
        int sinceHit, nearRead;
    };
    std::vector<Window> windows;
    // Lines read whole come in runs fixed before the first of them is read: the coarse lines (0, coarse,
    // 2 coarse ... up to the highest, then -coarse, -2 coarse ... down to the lowest, whatever their
    // hits) and the lines between two coarse lines read whole. Their edges are found eight lines of a
    // run at a time, the group from line j on when line j is first read; coarse lines and lines between
    // alternate, so each kind keeps its own group.
    struct Group {
        TBarLanes_PDF417* lanes;
        int lines[TBarLanes_PDF417::Lanes];
        int count, length;
    };
    Group coarseGroup = {Lanes.get(), {}, 0, 0}, betweenGroup = {BetweenLanes.get(), {}, 0, 0};
    const bool useLanes = HasWideVectors() && whole <= Lanes->Longest();
    // Line j's lane in `group`, found with the next lines of its run: every stride-th line up to `last`.
    auto laneOf = [&](Group& group, int j, int stride, int last) {
        for (int t = 0; t < group.count; ++t)
            if (group.lines[t] == j) return t;
        group.count = 0;
        for (int line = j;
             group.count < TBarLanes_PDF417::Lanes && (stride > 0 ? line <= last : line >= last);
             line += stride) {
            group.lines[group.count] = line;
            // Lines of one orientation are all as long; one that is not is read alone.
            const int n = SampleFinderLine(mid + line * step, {0, whole}, group.lanes->Samples(group.count));
            if (group.count > 0 && n != group.length) break;
            group.length = n;
            ++group.count;
        }
        group.lanes->Find(group.count, group.length, backwardToo, *BarCols, HasWideVectors());
        return 0;
    };
    // Reads the whole line j into the hit lists, and the samples its hits cover into `spans`; false once
    // the decode is stopped. Line j is one of a run, every stride-th line up to `last`, whose edges
    // `group` finds.
    auto read = [&](int j, std::vector<SampleSpan>* spans, Group& group, int stride, int last) {
        if (CheckTerminated()) {
            ResultCode = -1;
            return false;
        }
        if (spans != nullptr) spans->clear();
        if (useLanes)
            PDFFindStartStop(mid + j * step, backwardToo, {0, whole}, spans, group.lanes,
                             laneOf(group, j, stride, last));
        else
            PDFFindStartStop(mid + j * step, backwardToo, {0, whole}, spans);
        return true;
    };
    // Reads the coarse line j into the held lists, so that its hits follow those of the lines before it
    // in reading order.
    auto readHeld = [&](int j) {
        for (int k = 0; k < 4; ++k) {
            held[k]->Clear();
            std::swap(*lists[k], *held[k]);
        }
        const bool going = j >= 0 ? read(j, &farSpans, coarseGroup, coarse, highest)
                                  : read(j, &farSpans, coarseGroup, -coarse, lowest);
        for (int k = 0; k < 4; ++k)
            std::swap(*lists[k], *held[k]);
        return going;
    };
    auto release = [&] {
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < held[k]->Count; ++i) {
                const TPOINT& p = held[k]->Items[i];
                lists[k]->Add(p.x, p.y, p.w);
            }
    };
    // The stretches of a line between two coarse lines that chains through their hits can reach, each
    // with room for the edge tracker to settle before and after; empty when the whole line is read.
    // A chain joins hits at most chainSkip lines apart, so a chain through a coarse line's hits goes on
    // into the lines between only while one of every chainSkip lines shows a hit in the window around
    // them. Each window is read from the near coarse line onwards while that holds for its near hits,
    // and from the far coarse line backwards while it holds for its far hits.
    struct Placed {
        SampleSpan span;
        bool far;
    };
    std::vector<Placed> placed;
    auto placeWindows = [&] {
        placed.clear();
        for (const std::vector<SampleSpan>* spans : {&nearSpans, &farSpans})
            for (const SampleSpan& h : *spans) {
                const int reach = drift + (h.to - h.from) + WindowWarmUp;
                placed.push_back(
                    {{std::max(h.from - reach, 0), std::min(h.to + reach, whole)}, spans == &farSpans});
            }
        std::sort(placed.begin(), placed.end(),
                  [](const Placed& a, const Placed& b) { return a.span.from < b.span.from; });
        windows.clear();
        int covered = 0;
        for (const Placed& w : placed) {
            if (windows.empty() || w.span.from > windows.back().span.to)
                windows.push_back({w.span, false, false, 0, 0});
            Window& last = windows.back();
            last.span.to = std::max(last.span.to, w.span.to);
            (w.far ? last.far : last.near) = true;
        }
        for (const Window& w : windows)
            covered += w.span.to - w.span.from;
        if (static_cast<float>(covered) > MaxWindowedShare * static_cast<float>(whole)) windows.clear();
    };
    // The lines between are read out of order; their hits are put back in reading order (line by line,
    // forward hits by window, backward ones from the last window, as a whole-line reading finds them)
    // by a key per hit.
    struct Keyed {
        long long key;
        int index;
    };
    std::vector<Keyed> keys[4];
    int tailFrom[4] = {};
    std::vector<TPOINT> reordered;
    auto readWindow = [&](int j, int lineIndex, size_t w) {
        int before[4];
        for (int k = 0; k < 4; ++k)
            before[k] = lists[k]->Count;
        PDFFindStartStop(mid + j * step, backwardToo, windows[w].span, nullptr);
        const long long slots = static_cast<long long>(windows.size()) + 1;
        bool hit = false;
        for (int k = 0; k < 4; ++k) {
            const long long slot = k < 2 ? static_cast<long long>(w) : slots - 2 - static_cast<long long>(w);
            for (int i = before[k]; i < lists[k]->Count; ++i)
                keys[k].push_back({lineIndex * slots + slot, i - tailFrom[k]});
            hit = hit || lists[k]->Count > before[k];
        }
        return hit;
    };
    auto putInOrder = [&] {
        for (int k = 0; k < 4; ++k) {
            T_POINTS& list = *lists[k];
            std::stable_sort(keys[k].begin(), keys[k].end(),
                             [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
            reordered.clear();
            for (const Keyed& o : keys[k])
                reordered.push_back(list.Items[tailFrom[k] + o.index]);
            std::copy(reordered.begin(), reordered.end(), list.Items.get() + tailFrom[k]);
        }
    };
    // Reads the `lines` lines after the coarse line c (in direction), whole or in the windows; false
    // once the decode is stopped.
    auto readBetween = [&](int c, int direction, int lines) {
        placeWindows();
        if (windows.empty()) {
            for (int i = 1; i <= lines; ++i)
                if (!read(c + i * direction, nullptr, betweenGroup, direction, c + lines * direction))
                    return false;
            return true;
        }
        for (int k = 0; k < 4; ++k) {
            keys[k].clear();
            tailFrom[k] = lists[k]->Count;
        }
        const size_t count = windows.size();
        for (int i = 0; i < lines; ++i) {
            if (CheckTerminated()) {
                ResultCode = -1;
                return false;
            }
            bool any = false;
            for (size_t w = 0; w < count; ++w) {
                Window& at = windows[w];
                if (!at.near || at.sinceHit >= chainSkip) continue;
                at.sinceHit = readWindow(c + (i + 1) * direction, i, w) ? 0 : at.sinceHit + 1;
                at.nearRead = i + 1;
                any = true;
            }
            if (!any) break;
        }
        for (Window& w : windows)
            w.sinceHit = 0;
        for (int i = lines - 1; i >= 0; --i) {
            if (CheckTerminated()) {
                ResultCode = -1;
                return false;
            }
            bool any = false;
            for (size_t w = 0; w < count; ++w) {
                Window& at = windows[w];
                if (!at.far || at.sinceHit >= chainSkip || i < at.nearRead) continue;
                at.sinceHit = readWindow(c + (i + 1) * direction, i, w) ? 0 : at.sinceHit + 1;
                any = true;
            }
            if (!any) break;
        }
        putInOrder();
        return true;
    };
    if (!read(0, &nearSpans, coarseGroup, coarse, highest)) return;
    const std::vector<SampleSpan> middleSpans = nearSpans;
    for (int direction : {1, -1}) {
        const int end = direction > 0 ? highest : lowest;
        nearSpans = middleSpans;
        for (int c = 0; c != end;) {
            const int next = direction > 0 ? std::min(c + coarse, end) : std::max(c - coarse, end);
            const bool nextCoarse = next == c + direction * coarse;
            farSpans.clear();
            if (nextCoarse && !readHeld(next)) return;
            // Up to the far coarse line, or to the last line when it is not one.
            const int between = std::abs(next - c) - (nextCoarse ? 1 : 0);
            if ((!nearSpans.empty() || !farSpans.empty()) && !readBetween(c, direction, between)) return;
            if (nextCoarse) release();
            std::swap(nearSpans, farSpans);
            c = next;
        }
    }
}

int T_Embeded_Decoder_PDF417::SampleFinderLine(int line, SampleSpan window, int* out) {
    GetLineEnds(line);
    // Samples window.from .. window.to - 1 of the whole line: its ends move along the line.
    const int direction = Mirror ? -1 : 1;
    int& first = Transp == TR_Rows ? LineEnds[1] : LineEnds[0];
    int& last = Transp == TR_Rows ? LineEnds[3] : LineEnds[2];
    last = first + direction * window.to;
    first += direction * window.from;
    return ScanOneRow(LineEnds[0], LineEnds[1], LineEnds[2], LineEnds[3], window.to - window.from, out);
}

void T_Embeded_Decoder_PDF417::PDFFindStartStop(int line, bool backwardToo, SampleSpan window,
                                                std::vector<SampleSpan>* spans, const TBarLanes_PDF417* lanes,
                                                int lane) {
    const int whole = GetLineEnds(line);
    const int n = lanes != nullptr ? lanes->Length() : SampleFinderLine(line, window, Line());
    // Sample k lies at working column k - ScanMargin forward, k + 1 - ScanMargin backward.
    const int offset = Mirror ? ScanMargin - 1 : ScanMargin;
    if (n <= 0) return;
    const int* s = lanes != nullptr ? lanes->Samples(lane) : Line();
    if (Grading && n > 2 * ScanMargin) {
        // Reflectance of the image only, not of the white frame the line reaches into.
        const auto [lo, hi] = std::minmax_element(s + ScanMargin, s + n - ScanMargin);
        SetMinGrade(CurrentGrade.RminLevel, *lo);
        SetMaxGrade(CurrentGrade.RmaxLevel, *hi);
    }
    // Each reading has its own widest bar: a backward reading also sees the forward one's last bar.
    auto collect = [&](TBarCols_PDF417& bars, T_POINTS& starts, T_POINTS& stops, int at) {
        if (bars.MaxWidth() < MinWidestBar) return;
        const int before[2] = {starts.Count, stops.Count};
        bars.FindPatterns(static_cast<float>(line), static_cast<float>(at), starts, stops);
        if (spans == nullptr) return;
        // The samples of the whole forward line each new hit covers.
        const bool back = &bars == BackCols.get();
        for (const T_POINTS* list : {&starts, &stops})
            for (int i = before[list == &stops]; i < list->Count; ++i) {
                const TPOINT& p = list->Items[i];
                const int k = static_cast<int>(p.y) + at, w = static_cast<int>(p.w);
                spans->push_back(back ? SampleSpan{window.to - 1 - k - w, window.to - k}
                                      : SampleSpan{window.from + k, window.from + k + w});
            }
    };
    if (lanes != nullptr) {
        lanes->Take(lane, *BarCols);
    } else {
        BarCols->Clear();
        BarCols->GetAlternedBarsY(s, n, backwardToo);
    }
    BarCols->OpenStart = window.from > 0;
    BarCols->FindOpensDark(n, [s](int k) { return s[k]; });
    collect(*BarCols, StartPoints, StopPoints, offset - window.from);
    // A backward reading with no bar wide enough finds no hit: it is not made.
    if (!backwardToo || BarCols->WholeLineMaxWidth() < MinWidestBar) return;
    // Nearest and sharpened samples read backwards are the forward ones reversed; a smoothed sample pairs
    // with its other neighbour, which is the forward sample one further on.
    const int shift = SampleMode == 2 ? 1 : 0;
    BackCols->ReverseOf(*BarCols, n, shift);
    // Read backwards, the window's end is the line's start; the first sample past it lands at shift - 1.
    BackCols->OpenStart = window.to < whole;
    BackCols->OutsideEdge = shift - 1;
    // Backward sample k is the forward one at n - 1 + shift - k (the smoothed one pairs with the next).
    BackCols->FindOpensDark(n, [s, n, shift](int k) { return s[std::clamp(n - 1 + shift - k, 0, n - 1)]; });
    collect(*BackCols, BackStartPoints, BackStopPoints, ScanMargin - 1 - (whole - window.to));
}

int T_Embeded_Decoder_PDF417::AverageBrF(float c1, float r1, float c2, float r2) {
    float R1, C1, R2, C2;
    if (!ConvertRowCol(r1, c1, R1, C1) || !ConvertRowCol(r2, c2, R2, C2)) return 255;
    const float len = norma(R1 - R2, C1 - C2);
    if (len < 2) return Pixel(static_cast<int>(R1), static_cast<int>(C1));
    return Weight(R1, C1, R2, C2, len) / static_cast<int>(len);
}

// Twice the signed area of the triangle (line start, line end, p).
float Area3(const TVECTOR& L, const TPOINT& p) {
    return (p.y - L.Col) * (p.x - L.Row2) - (p.y - L.Col2) * (p.x - L.Row);
}

// True when a lies on the positive side of b and b on the negative side of a: a start line facing a
// stop line from its left. d := distance between the starts plus distance between the ends.
bool DistBetweenVectors(const TVECTOR& a, const TVECTOR& b, float& d) {
    if (!(Area3(b, a.getLeftTop()) > 0 && Area3(b, a.getRightBottom()) > 0)) return false;
    if (!(Area3(a, b.getLeftTop()) < 0 && Area3(a, b.getRightBottom()) < 0)) return false;
    d = norma(a.Row, a.Col, b.Row, b.Col) + norma(a.Row2, a.Col2, b.Row2, b.Col2);
    return true;
}

// Least squares by modified Gram-Schmidt: n equations of m columns, the last being the right-hand side.
bool MGSN(float A[][3], float* x, int n, int m) {
    float R[3][3] = {};
    for (int k = 0; k < m; ++k) {
        float s = 0;
        for (int i = 0; i < n; ++i)
            s += A[i][k] * A[i][k];
        if (s <= 0) return false;
        for (int j = k + 1; j < m; ++j) {
            float dot = 0;
            for (int i = 0; i < n; ++i)
                dot += A[i][k] * A[i][j];
            R[k][j] = dot / s;
            for (int i = 0; i < n; ++i)
                A[i][j] -= R[k][j] * A[i][k];
        }
    }
    for (int k = m - 2; k >= 0; --k) {
        x[k] = R[k][m - 1];
        for (int j = k + 1; j <= m - 2; ++j)
            x[k] -= x[j] * R[k][j];
    }
    return true;
}
