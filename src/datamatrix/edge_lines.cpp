// Edge lines: straight segments measured by counting the pixels along them that fall in a grey
// band, and the two edge-following searches built on those counts.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "datamatrix/TDMDecoder.h"

bool TDMDecoder::rowcolInside(int row, int col, int margin) const {
    return row >= margin && row < WorkHeight - margin && col >= margin && col < WorkWidth - margin;
}

void TDMDecoder::moverowcolIn(int& row, int& col, int margin) const {
    if (rowcolInside(row, col, margin)) return;
    if (row < margin) row = margin;
    if (col < margin) col = margin;
    if (row >= WorkHeight - margin) row = WorkHeight - 1 - margin;
    if (col >= WorkWidth - margin) col = WorkWidth - 1 - margin;
}

void TDMDecoder::moverowcolInf(float& row, float& col, int margin) const {
    const float m = static_cast<float>(margin);
    if (row < m) row = m;
    if (col < m) col = m;
    if (row >= static_cast<float>(WorkHeight - margin)) row = static_cast<float>(WorkHeight - 1 - margin);
    if (col >= static_cast<float>(WorkWidth - margin)) col = static_cast<float>(WorkWidth - 1 - margin);
}

float TDMDecoder::Eu_norm(float a, float b) {
    return std::sqrt(a * a + b * b);
}

namespace {

float ClampTo(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

} // namespace

void TDMDecoder::AdjustVectorToArea(TVector v, float& r0, float& c0, float& r1, float& c1) const {
    const float maxRow = static_cast<float>(WorkHeight - 2);
    const float maxCol = static_cast<float>(WorkWidth - 2);
    r0 = ClampTo(v.row, 1.0f, maxRow);
    c0 = ClampTo(v.col, 1.0f, maxCol);
    r1 = ClampTo(v.row + v.dRow, 1.0f, maxRow);
    c1 = ClampTo(v.col + v.dCol, 1.0f, maxCol);
}

namespace {

// Fixed-point walk with 64 sub-steps per pixel: one addition and one comparison per axis and
// pixel. The test is applied to every pixel; the positions where its answer changes feed the
// spread of the changes along the walk.
// `settled(count, remaining)` is asked after every `settleEvery` pixels whether the count so far
// decides what the caller wants to know whatever the `remaining` pixels hold; when it answers true
// the walk ends there and `info` is left as it was.
constexpr int settleEvery = 32; // often enough to end early, seldom enough to cost little
constexpr int settleFrom = 128; // shortest walk that is asked at all

struct NeverSettled {
    bool operator()(int, int) const { return false; }
};

// Settled once the count reaches `high`, or can no longer reach `low`.
struct CountBounds {
    int high, low;
    bool operator()(int count, int remaining) const { return count >= high || count + remaining < low; }
};

// Positions k of the colour changes along a walk: their sum, the sum of their squares, their number.
struct Changes {
    int64_t s = 0, q = 0, n = 0;
    int previous = 0;

    void first(int pass) { previous = pass; }
    // Branch-free: on textured lines the changes are too irregular to predict.
    void add(int k, int pass) {
        const int change = pass ^ previous;
        s += change * k;
        q += static_cast<int64_t>(change * k) * k;
        n += change;
        previous = pass;
    }
    void end() { n = -1; }
    bool ended() const { return n < 0; }
};

// Variance of the change positions in percent of the squared walk length; 0 without a change.
// 64-bit: on large images the squared positions overflow 32 bits.
int SpreadOf(const Changes& c, int len) {
    if (c.n == 0) return 0;
    return static_cast<int>(((c.q - (c.s * c.s) / c.n) * 100) / (c.n * static_cast<int64_t>(len) * len));
}

// The test's answer at every pixel, for walks shorter than `capacity` (len + 1 pixels): one store a
// pixel instead of tracking the changes, which are summed only for the walks whose count leaves the
// answer open (about half of the outline probes).
struct PassList {
    // An answer for every pixel of the walks listed: 1 KB of stack; outline probes on a 4000-pixel
    // frame walk half a side, seldom more than a few hundred pixels.
    static constexpr int capacity = 1024;
    static constexpr int padding = 8; // past the walk's end, where changes() repeats its last answer
    uint8_t at[capacity + padding];
    bool stopped = false;

    void first(int pass) { at[0] = static_cast<uint8_t>(pass); }
    void add(int k, int pass) { at[k] = static_cast<uint8_t>(pass); }
    void end() { stopped = true; }
    bool ended() const { return stopped; }

    // Out of line: called for about half of the probes, it would otherwise crowd the walk they share.
    __attribute__((noinline)) Changes changes(int len) {
        // 32-bit sums: below the capacity even the sum of all squared positions stays under 2^31.
        static_assert(static_cast<int64_t>(capacity) * capacity * (2 * capacity + 1) / 6 < INT32_MAX);
        // Eight positions a step in 16-bit lanes: a change is 0 or 1 and a position below the
        // capacity, so a change times its position still fits 16 bits; the products with the position
        // again are summed in pairs into 32 bits, and a lane counts at most one change a step.
        static_assert(capacity + padding < 1 << 15, "a position fits a 16-bit lane");
        // The walk's last answer repeated past its end changes nothing there, so the last step of eight
        // may reach past the end.
        std::memset(at + len + 1, at[len], padding);
        const __m128i zero = _mm_setzero_si128();
        __m128i positions = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
        __m128i sums = zero, squares = zero, counts = zero;
        for (int k = 1; k <= len; k += 8) {
            const __m128i now = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + k));
            const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + k - 1));
            const __m128i change = _mm_unpacklo_epi8(_mm_xor_si128(now, before), zero);
            counts = _mm_add_epi16(counts, change);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(change, positions));
            squares = _mm_add_epi32(squares, _mm_madd_epi16(_mm_mullo_epi16(change, positions), positions));
            positions = _mm_add_epi16(positions, _mm_set1_epi16(8));
        }
        auto total = [](__m128i v) {
            int32_t lanes[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
            return lanes[0] + lanes[1] + lanes[2] + lanes[3];
        };
        Changes c;
        c.s = total(sums);
        c.q = total(squares);
        c.n = total(_mm_madd_epi16(counts, _mm_set1_epi16(1)));
        return c;
    }
};

// Answers the count of passing pixels and gives the test's answers to `tally`; a walk that `settled`
// ends early answers the count so far and tells `tally` so.
template <typename Tally, typename Test, typename Settled = NeverSettled>
int Walk(uint8_t** img, float r0, float c0, float r1, float c1, int len, Tally& tally, Test passes,
         Settled settled = Settled{}) {
    const int dr = static_cast<int>(64.0f * (r1 - r0));
    const int dc = static_cast<int>(64.0f * (c1 - c0));
    const int L = 64 * len;
    const int pr = static_cast<int>(r0);
    const int firstCol = static_cast<int>(c0);
    const int fr = static_cast<int>(static_cast<float>(L) * (r0 - static_cast<float>(pr)));
    const int fc = static_cast<int>(static_cast<float>(L) * (c0 - static_cast<float>(firstCol)));
    // The column as wide as a pointer: read at every pixel, it then needs no widening there.
    ptrdiff_t pc = firstCol;
    const int adr = std::abs(dr);
    const int adc = std::abs(dc);
    // Each axis keeps what is left of its fraction before the next step, less one: L - 1 - fr walking
    // down or right, fr walking up or left (the fraction then counts from the other side of the
    // pixel). A step is due when the subtraction turns it negative, and its sign, spread over all 64
    // bits, is the mask that takes the step: no comparison with L and no widening of the mask. The
    // start is chosen by masks, not branches: the probes of a search go both ways in turn.
    const int64_t rowDown = -static_cast<int64_t>(dr < 0), colDown = -static_cast<int64_t>(dc < 0);
    int64_t leftR = (L - 1 - fr) + ((2 * static_cast<int64_t>(fr) - (L - 1)) & rowDown);
    int64_t leftC = (L - 1 - fc) + ((2 * static_cast<int64_t>(fc) - (L - 1)) & colDown);
    const int64_t whole = L;
    const ptrdiff_t stepRow = 1 | rowDown;
    const ptrdiff_t stepCol = 1 | colDown;
    uint8_t* const* rowAt = img + pr;
    const uint8_t* row = *rowAt;
    int count = passes(row[pc]);
    tally.first(count);
    auto visit = [&](int k) {
        const int pass = passes(row[pc]);
        count += pass;
        tally.add(k, pass);
    };
    // Each step is taken before the pixel it leads to is read, so no row past the last pixel is
    // looked up. Branch-free: along a slanting line the steps of the minor axis come in an irregular
    // rhythm that a branch on them mispredicts (the row is read again whether or not it moved).
    auto step = [&](int k) {
        leftR -= adr;
        leftC -= adc;
        const int64_t rowDue = leftR >> 63, colDue = leftC >> 63;
        leftR += whole & rowDue;
        rowAt += stepRow & rowDue;
        row = *rowAt;
        leftC += whole & colDue;
        pc += stepCol & colDue;
        visit(k);
    };
    if constexpr (std::is_same_v<Settled, NeverSettled>) {
        for (int k = 1; k <= len; k++)
            step(k);
    } else {
        for (int k = 1; k <= len;) {
            // A stretch of pixels without a question in between keeps the stepping loop tight.
            for (const int end = std::min(len, k + settleEvery - 1); k <= end; k++)
                step(k);
            if (k <= len && settled(count, len - k + 1)) {
                tally.end();
                return count;
            }
        }
    }
    return count;
}

// Sample k of len interpolated samples from x0 to x1 lies at (a len + (a' - a) k) / (64 len) with
// a = trunc(64 x0) and a' = trunc(64 x1), the division truncating. The coordinate is stepped from
// sample to sample with a whole and a remainder part instead of dividing at every sample; the
// quotient is kept floored, which equals the truncated one wherever the numerator is not negative
// (clamped end points are at least 1 pixel, so it never is).
struct Interpolated {
    int at;
    // The remainder is kept divisor below its true value, so that its sign alone says when the
    // coordinate moves on by one more.
    int64_t whole, carry, remainder, divisor;

    Interpolated(float x0, float x1, int len, int first) {
        const int64_t a = static_cast<int>(64.0f * x0), a1 = static_cast<int>(64.0f * x1);
        divisor = 64 * static_cast<int64_t>(len);
        whole = floorDiv(a1 - a, divisor);
        carry = a1 - a - whole * divisor;
        const int64_t numerator = a * len + (a1 - a) * first;
        const int64_t q = floorDiv(numerator, divisor);
        at = static_cast<int>(q);
        remainder = numerator - q * divisor - divisor;
    }

    // Branch-free for the same reason as the walk's steps: the extra moves come irregularly.
    void next() {
        remainder += carry;
        const int64_t due = ~(remainder >> 63);
        remainder -= divisor & due;
        at += static_cast<int>(whole) + static_cast<int>(due & 1);
    }

    static int64_t floorDiv(int64_t x, int64_t d) {
        const int64_t q = x / d;
        return q * d > x ? q - 1 : q;
    }
};

// 1 for a grey level inside lo..hi, with one unsigned comparison; the band must not be empty (an
// empty one would pass every level).
struct InBand {
    int lo;
    unsigned width;
    InBand(int lo, int hi) : lo(lo), width(static_cast<unsigned>(hi - lo)) {}
    int operator()(int p) const { return static_cast<int>(static_cast<unsigned>(p - lo) <= width); }
};

} // namespace

int TDMDecoder::Weight(uint8_t** img, TVector v, int value, int len, TLineInfo& info) const {
    info = TLineInfo{0, 0};
    if (len < 5) return 0;
    float r0, c0, r1, c1;
    AdjustVectorToArea(v, r0, c0, r1, c1);
    Changes changes;
    info.count = Walk(img, r0, c0, r1, c1, len, changes, [value](int p) { return p == value; });
    info.spread = SpreadOf(changes, len);
    return info.count;
}

int TDMDecoder::Weight2(uint8_t** img, TVector v, int lo, int hi, int len, TLineInfo& info) const {
    info = TLineInfo{0, 0};
    if (len < 5) return 0;
    float r0, c0, r1, c1;
    AdjustVectorToArea(v, r0, c0, r1, c1);
    // Bitwise, not a branch: on texture the pixels in the band follow no pattern.
    Changes changes;
    info.count = Walk(img, r0, c0, r1, c1, len, changes,
                      [lo, hi](int p) { return static_cast<int>(p >= lo) & static_cast<int>(p <= hi); });
    info.spread = SpreadOf(changes, len);
    return info.count;
}

int TDMDecoder::Weight2(uint8_t** img, TVector v, int lo, int hi, int len) const {
    if (len < 11 || lo > hi) return 0;
    const InBand inBand(lo, hi);
    float r0, c0, r1, c1;
    AdjustVectorToArea(v, r0, c0, r1, c1);
    Interpolated row(r0, r1, len, 0), col(c0, c1, len, 0);
    int hits = 0;
    for (int k = 0; k < len; k++, row.next(), col.next()) {
        const int p = img[row.at][col.at];
        hits += inBand(p);
    }
    return hits;
}

bool TDMDecoder::Weight2Reaches(uint8_t** img, TVector v, int lo, int hi, int len, int need) const {
    if (need <= 0) return true;
    // No line holds more samples in the band than it has.
    if (len < 11 || lo > hi || need > len) return false;
    const InBand inBand(lo, hi);
    float r0, c0, r1, c1;
    AdjustVectorToArea(v, r0, c0, r1, c1);
    Interpolated row(r0, r1, len, 0), col(c0, c1, len, 0);
    // The walk ends at the sample that leaves more misses than the line can afford.
    int missesLeft = len - need;
    for (int k = 0; k < len; k++, row.next(), col.next())
        if (!inBand(img[row.at][col.at]) && --missesLeft < 0) return false;
    return true;
}

int TDMDecoder::Weight3(uint8_t** img, TVector v, int lo, int hi, int len) const {
    if (len < 11 || lo > hi) return 0;
    const InBand inBand(lo, hi);
    float r0, c0, r1, c1;
    AdjustVectorToArea(v, r0, c0, r1, c1);
    Interpolated rowAt(r0, r1, len, 1), colAt(c0, c1, len, 1);
    // Samples 1 .. len - 2; those of the middle half (len / 4 <= k < 3 len / 4) count twice. The three
    // stretches are walked one after the other, so the loop asks nothing about k.
    const int middleFrom = std::max(len / 4, 1), middleEnd = std::min(3 * len / 4, len - 1);
    int hits = 0;
    auto stretch = [&](int from, int end, int weight) {
        int passed = 0;
        for (int k = from; k < end; k++, rowAt.next(), colAt.next()) {
            // No branch: on texture the pixels in the band follow no pattern.
            passed += inBand(img[std::max(rowAt.at, 0)][std::max(colAt.at, 0)]);
        }
        hits += passed * weight;
    };
    stretch(1, middleFrom, 1);
    stretch(middleFrom, middleEnd, 2);
    stretch(middleEnd, len - 1, 1);
    const int n = len - 2, m = middleEnd - middleFrom;
    return static_cast<int>((static_cast<int64_t>(hits) * n) / (n + m));
}

bool TDMDecoder::Weight3Reaches(uint8_t** img, TVector v, int lo, int hi, int len, int need) const {
    if (need <= 0) return true;
    if (len < 11 || lo > hi) return false;
    const InBand inBand(lo, hi);
    float r0, c0, r1, c1;
    AdjustVectorToArea(v, r0, c0, r1, c1);
    Interpolated rowAt(r0, r1, len, 1), colAt(c0, c1, len, 1);
    // Weight3's samples and weights, walked in the same order.
    const int middleFrom = std::max(len / 4, 1), middleEnd = std::min(3 * len / 4, len - 1);
    const int n = len - 2, m = middleEnd - middleFrom;
    // Weight3 (hits n / (n + m), rounded down) reaches `need` exactly when the weighted hits reach
    // this many.
    const int64_t wanted = (static_cast<int64_t>(need) * (n + m) + n - 1) / n;
    int64_t hits = 0;
    // The most the samples not yet read can add.
    int64_t open = std::max(middleFrom - 1, 0) + 2 * std::max(m, 0) + std::max(len - 1 - middleEnd, 0);
    // Every `settleEvery` samples: decided once the hits reach the wanted count, or can no longer.
    int decided = -1;
    auto stretch = [&](int from, int end, int weight) {
        for (int k = from; k < end && decided < 0;) {
            int passed = 0;
            const int stop = std::min(end, k + settleEvery);
            open -= static_cast<int64_t>(stop - k) * weight;
            for (; k < stop; k++, rowAt.next(), colAt.next()) {
                passed += inBand(img[std::max(rowAt.at, 0)][std::max(colAt.at, 0)]);
            }
            hits += passed * weight;
            if (hits >= wanted)
                decided = 1;
            else if (hits + open < wanted)
                decided = 0;
        }
    };
    stretch(1, middleFrom, 1);
    stretch(middleFrom, middleEnd, 2);
    stretch(middleEnd, len - 1, 1);
    return decided == 1 || hits >= wanted;
}

float lenfactor(TVector a, TVector b) {
    const float det = a.dCol * b.dRow - a.dRow * b.dCol;
    if (std::fabs(det) > 1.0f) return ((a.row - b.row) * b.dCol - (a.col - b.col) * b.dRow) / det;
    return 0.0f;
}

uint8_t TDMDecoder::Define_InV_OutV() {
    InkLevel = 127;
    const TDMPoint& v = LCorners[1];
    const float ar = LCorners[0].row - v.row, ac = LCorners[0].col - v.col;
    const float br = LCorners[2].row - v.row, bc = LCorners[2].col - v.col;
    const int lenA = static_cast<int>(Eu_norm(ar, ac));
    const int lenB = static_cast<int>(Eu_norm(br, bc));
    if (lenA <= 12 || lenB <= 12) return InkLevel;
    const float uar = ar / static_cast<float>(lenA), uac = ac / static_cast<float>(lenA);
    const float ubr = br / static_cast<float>(lenB), ubc = bc / static_cast<float>(lenB);
    // Light and dark counts along both arms shifted k pixels outward (k > 0) or inward (k < 0).
    auto probe = [&](float k, int& light, int& dark) {
        const TVector line1{v.row - k * ubr, v.col - k * ubc, ar, ac};
        const TVector line2{v.row - k * uar, v.col - k * uac, br, bc};
        const int w = Weight2(WorkRows, line1, 128, 255, lenA) + Weight2(WorkRows, line2, 128, 255, lenB);
        light += w;
        dark += lenA + lenB - w;
    };
    int sL = 0, sD = 0;
    probe(3.0f, sL, sD);
    probe(6.0f, sL, sD);
    if (sL > sD)
        InkLevel = 0;
    else if (sD > sL)
        InkLevel = 255;
    if (sL <= 2 * sD && sD <= 2 * sL) {
        int iL = 0, iD = 0;
        probe(-1.0f, iL, iD);
        probe(-4.0f, iL, iD);
        const int t = (sL + sD + 1) / 2;
        if (iL > std::max(5 * sL / 4, t))
            InkLevel = 255;
        else if (iD > std::max(5 * sD / 4, t))
            InkLevel = 0;
    }
    return InkLevel;
}

int TDMDecoder::OutBound(int len) const {
    return OptMode.FilterMode == 5 ? len / 8 : (len * 106) / 256;
}

int TDMDecoder::InBound(int len) const {
    return OptMode.FilterMode == 5 ? (len * 4) / 7 : len / 2;
}

bool TDMDecoder::StopLineOut(int count, int spread, int minCount, int len) const {
    return count < minCount || (spread <= 2 && count < OutBound(len));
}

bool TDMDecoder::StopLineIn(int count, int spread, int minCount, int len) const {
    return count > minCount && (spread > 3 || count > InBound(len));
}

namespace {

// The outline probes of one search: walks of the same length over the same grey band, judged against
// the same least count, that differ only in where they lie. Everything that depends on those alone
// (the clamping limits, the count bounds, the band test, the form of the walk) is worked out once for
// the search instead of once a probe; each probe answers what ProbeStops answers for it.
class ProbeSearch {
  public:
    ProbeSearch(const TDMDecoder& d, int lo, int hi, int len, int minCount, bool outward)
        : d_(d), rows_(d.WorkRows), maxRow_(static_cast<float>(d.WorkHeight - 2)),
          maxCol_(static_cast<float>(d.WorkWidth - 2)), len_(len), minCount_(minCount), outward_(outward),
          // An empty band (lo > hi) passes no pixel: no count, no change.
          walks_(len >= 5 && lo <= hi), band_(lo, walks_ ? hi : lo),
          countBound_(outward ? d.OutBound(len) : d.InBound(len)),
          // The count only grows along the walk: once it alone passes both bounds (outward: the probe is
          // kept; inward: it stops), or can no longer pass the least count (outward: it stops; inward: it
          // is kept), the spread of the colour changes cannot change the answer.
          bounds_(outward ? CountBounds{std::max(minCount, countBound_), minCount}
                          : CountBounds{std::max(minCount, countBound_) + 1, minCount + 1}),
          unwalked_(outward ? d.StopLineOut(0, 0, minCount, len) : d.StopLineIn(0, 0, minCount, len)) {}

    bool Stops(TVector probe) {
        if (!walks_) return unwalked_;
        // The probe clamped into the image as AdjustVectorToArea clamps it.
        const float r0 = ClampTo(probe.row, 1.0f, maxRow_), c0 = ClampTo(probe.col, 1.0f, maxCol_);
        const float r1 = ClampTo(probe.row + probe.dRow, 1.0f, maxRow_);
        const float c1 = ClampTo(probe.col + probe.dCol, 1.0f, maxCol_);
        // Short walks are not worth the questions: they seldom end early enough to repay them. Walks the
        // list holds keep the test's answers; longer ones keep the sums.
        int count;
        Changes summed;
        const bool list = len_ < PassList::capacity;
        listed_.stopped = false;
        if (len_ < settleFrom)
            count = Walk(rows_, r0, c0, r1, c1, len_, listed_, band_);
        else if (list)
            count = Walk(rows_, r0, c0, r1, c1, len_, listed_, band_, bounds_);
        else
            count = Walk(rows_, r0, c0, r1, c1, len_, summed, band_, bounds_);
        if (list ? listed_.ended() : summed.ended()) return count >= bounds_.high ? !outward_ : outward_;
        if (outward_) {
            if (count < minCount_) return true;
            if (count >= countBound_) return false;
        } else {
            if (count <= minCount_) return false;
            if (count > countBound_) return true;
        }
        // The spread (the sums and two 64-bit divisions) only where the count leaves the answer open;
        // the verdict is then the decoder's own, so its spread thresholds live in one place.
        const int spread = SpreadOf(list ? listed_.changes(len_) : summed, len_);
        return outward_ ? d_.StopLineOut(count, spread, minCount_, len_)
                        : d_.StopLineIn(count, spread, minCount_, len_);
    }

  private:
    const TDMDecoder& d_;
    uint8_t** rows_;
    float maxRow_, maxCol_;
    int len_, minCount_;
    bool outward_, walks_;
    InBand band_;
    int countBound_; // OutBound (outward) or InBound of the length
    CountBounds bounds_;
    bool unwalked_; // the answer without a walk
    PassList listed_;
};

} // namespace

bool TDMDecoder::ProbeStops(TVector probe, int lo, int hi, int len, int minCount, bool outward) const {
    return ProbeSearch(*this, lo, hi, len, minCount, outward).Stops(probe);
}

namespace {

void InkBand(uint8_t ink, int pass, int& lo, int& hi) {
    if (pass == 2) {
        lo = ink == 0 ? 0 : 241;
        hi = ink == 0 ? 14 : 255;
    } else {
        lo = hi = ink == 0 ? 0 : 255;
    }
}

} // namespace

float TDMDecoder::CorrectLine(TVector& line, TVector dir, float frac, float step, float range) {
    if ((std::fabs(line.dRow) < 10 && std::fabs(line.dCol) < 10) ||
        (std::fabs(dir.dRow) < 10 && std::fabs(dir.dCol) < 10))
        return -1.0f;
    float r0, c0, r1, c1;
    AdjustVectorToArea(line, r0, c0, r1, c1);
    PaperLevel = static_cast<uint8_t>(~InkLevel);
    const float hr = (r1 - r0) / 2, hc = (c1 - c0) / 2;
    const int halfLen = static_cast<int>(Eu_norm(hr, hc));
    if (halfLen <= 4) return -2.0f;
    const int span = static_cast<int>(std::fabs(dir.dRow) + std::fabs(dir.dCol));
    const float sr = dir.dRow * step / static_cast<float>(span);
    const float sc = dir.dCol * step / static_cast<float>(span);
    const bool outward = step > 0;
    const int kMax = static_cast<int>(range / std::fabs(step));
    if (kMax <= 0) return -3.0f;
    const int minIn = static_cast<int>(static_cast<float>(halfLen) * frac);
    const int minOut = std::max(minIn, 3);
    int lo, hi;
    InkBand(InkLevel, RecognitionPass, lo, hi);

    ProbeSearch probes(*this, lo, hi, halfLen, outward ? minOut : minIn, outward);
    // Walks probes of half the line from one end, moving sideways by k steps.
    auto search = [&](float br, float bc, float dr, float dc, float& er, float& ec) {
        int k = 1;
        er = br;
        ec = bc;
        while (k <= kMax) {
            const TVector probe{br + static_cast<float>(k) * sr, bc + static_cast<float>(k) * sc, dr, dc};
            er = probe.row;
            ec = probe.col;
            if (probes.Stops(probe)) break;
            k += k / 8 + 1;
        }
        return k;
    };
    float pr, pc, qr, qc;
    const int k1 = search(r0, c0, hr, hc, pr, pc);
    const int k2 = search(r1, c1, -hr, -hc, qr, qc);
    line = TVector{pr, pc, qr - pr, qc - pc};
    return outward ? static_cast<float>(std::max(k1, k2)) * step : 1.0f;
}

float TDMDecoder::CorrectLine3(TVector& line, TVector dir, float, float step, float range) {
    if ((std::fabs(line.dRow) < 10 && std::fabs(line.dCol) < 10) ||
        (std::fabs(dir.dRow) < 10 && std::fabs(dir.dCol) < 10))
        return -1.0f;
    float r0, c0, r1, c1;
    AdjustVectorToArea(line, r0, c0, r1, c1);
    const int len = static_cast<int>(Eu_norm(r1 - r0, c1 - c0));
    if (len <= 4) return -2.0f;
    line = TVector{r0, c0, r1 - r0, c1 - c0};
    PaperLevel = static_cast<uint8_t>(~InkLevel);
    const int span = static_cast<int>(std::fabs(dir.dRow) + std::fabs(dir.dCol));
    const float sr = dir.dRow * step / static_cast<float>(span);
    const float sc = dir.dCol * step / static_cast<float>(span);
    const int kMax = static_cast<int>(range / std::fabs(step));
    if (kMax <= 0) return -3.0f;
    int lo, hi;
    InkBand(InkLevel, RecognitionPass, lo, hi);
    int best = 0, kBest = 0;
    for (int k = 0; k <= kMax; k += 2) {
        const TVector probe{line.row, line.col, line.dRow + static_cast<float>(k) * sr,
                            line.dCol + static_cast<float>(k) * sc};
        TLineInfo info;
        const int score = Weight2(WorkRows, probe, lo, hi, len, info);
        if (score > best) {
            best = score;
            kBest = k;
        } else if (score < (3 * best) / 4) {
            break;
        }
    }
    if (kBest == kMax) return 0.0f;
    line.dRow += static_cast<float>(kBest) * sr;
    line.dCol += static_cast<float>(kBest) * sc;
    return static_cast<float>(kBest) * step;
}
