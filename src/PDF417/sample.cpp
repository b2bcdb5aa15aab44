// Codeword sampling: 17 module levels of one cell in shifted and tilted variants, a vote among the
// variants whose symbol character belongs to the row's cluster, and the line integrals of the finder.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include <emmintrin.h>

#include "PDF417/decoder.h"
#include "PDF417/gf929.h"
#include "PDF417/wide.h"

namespace {

// Variant k: shift across the row (perpendicular steps), shift of the start and of the end point
// along the codeword (along-steps).
constexpr int Variants[15][3] = {{0, 0, 0},  {1, 0, 0},  {-1, 0, 0}, {0, 1, 0},   {0, -1, 0},
                                 {0, 0, 1},  {0, 0, -1}, {0, 1, 1},  {0, -1, -1}, {0, 1, -1},
                                 {0, -1, 1}, {2, 0, 0},  {-2, 0, 0}, {3, 0, 0},   {-3, 0, 0}};
// Sampling offset within a module, 0.11 module along and across the codeword.
constexpr float ModuleOffset = 0.11f;
// Fixed point of the codeword sampler: 1/256 pixel.
constexpr int Scale = 256;
// Samples of one line integral.
constexpr int MaxWeightSamples = 32;
// A bounded line integral tests its partial sum after this many samples: more often costs a test per
// few samples, less often reads samples a test would have spared.
constexpr int WeightCheckSamples = 8;
// The early end of a bounded integral is sought this many steps up from its estimate (a float
// estimate lands within one or two of the exact bound), and only for estimates of this size or less.
constexpr int MaxStopSteps = 8;
constexpr float MaxBoundedIntegral = 1 << 30;
// A line integral is read eight samples at a time where its fixed-point coordinates times the sample
// count stay below this, so that the lanes' numerators fit 32 bits (larger ones take the one-sample
// form). The quotients are coordinates inside the frame, small enough for a float estimate of each to
// land within one of it.
constexpr long long MaxWideNumerator = 1LL << 30;
// The eight-lane form tests a bounded integral after each eight samples, as the one-sample form does.
static_assert(WeightCheckSamples == 8, "the partial-sum tests of the two forms differ");
// The eight-lane form takes lines shorter than this: their integrals (at most 255 x length) stay inside
// the int range, so its early end can be tested without dividing.
constexpr long long MaxWideLength = 1LL << 23;
// An unreadable cell keeps a grading contrast this high until a readable one lowers it.
constexpr float NoContrast = 100000;

struct TSavCodeWors {
    static constexpr int SavSize = 60;
    struct Sample {
        float r1, c1, r2, c2;
        int pattern;
        int minLevel, maxLevel;
        float contrast;
    };
    Sample samples[SavSize];
    int patterns[SavSize][2];
    int count = 0, distinct = 0;

    bool Add(float r1, float c1, float r2, float c2, int pattern, float contrast, const int* mins,
             const int* maxs) {
        if (count >= SavSize) return false;
        Sample& s = samples[count++];
        s = {r1, c1, r2, c2, pattern, -1, -1, contrast};
        if (mins != nullptr && maxs != nullptr) {
            s.minLevel = *std::min_element(mins, mins + 17);
            s.maxLevel = *std::max_element(maxs, maxs + 17);
        }
        for (int i = 0; i < distinct; ++i)
            if (patterns[i][0] == pattern) {
                patterns[i][1]++;
                return true;
            }
        patterns[distinct][0] = pattern;
        patterns[distinct][1] = 1;
        ++distinct;
        return true;
    }
    // Whether the vote is decided with `remaining` variants still to come: the leading pattern has more
    // votes than any other could reach.
    bool Decided(int remaining) const {
        int lead = 0, second = 0;
        for (int i = 0; i < distinct; ++i) {
            const int votes = patterns[i][1];
            if (votes > lead) {
                second = lead;
                lead = votes;
            } else if (votes > second) {
                second = votes;
            }
        }
        return lead > second + remaining;
    }
    int Index() const {
        int best = -1, bestCount = 0;
        for (int i = 0; i < distinct; ++i)
            if (patterns[i][1] > bestCount) best = i, bestCount = patterns[i][1];
        if (best < 0) return -1;
        for (int i = 0; i < count; ++i)
            if (samples[i].pattern == patterns[best][0]) return i;
        return -1;
    }
};

// The first 16 module levels of a cell, eight modules at a time: module k's weighted mean of the pixels
// at (R[k] + dr) / 256, (C[k] + dc) / 256 over the taps (dr, dc, weight), and with grading its darkest
// and lightest pixel. The coordinates are not negative and every pixel lies inside the frame; each is
// read as four bytes, the low one kept (see LineIntegralWide on the bytes past a row's end). The weights
// sum to at most 18, so every sum is far below 2^24 and its float quotient truncates exactly.
template <bool grading>
PDF_WIDE void ModuleLevelsWide(const unsigned char* origin, ptrdiff_t stride, const int* R, const int* C,
                               const int (*taps)[3], int tapCount, int weight, int* levels, int* mins,
                               int* maxs) {
    const __m256i rowStride = _mm256_set1_epi32(static_cast<int>(stride)), byte = _mm256_set1_epi32(0xff);
    const __m256 divisor = _mm256_set1_ps(static_cast<float>(weight));
    for (int h = 0; h < 16; h += 8) {
        const __m256i rows = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(R + h));
        const __m256i cols = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(C + h));
        __m256i sum = _mm256_setzero_si256(), mn = _mm256_set1_epi32(1000), mx = _mm256_setzero_si256();
        for (int t = 0; t < tapCount; ++t) {
            const __m256i r = _mm256_srli_epi32(_mm256_add_epi32(rows, _mm256_set1_epi32(taps[t][0])), 8);
            const __m256i c = _mm256_srli_epi32(_mm256_add_epi32(cols, _mm256_set1_epi32(taps[t][1])), 8);
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(r, rowStride), c);
            const __m256i v = _mm256_and_si256(
                _mm256_i32gather_epi32(reinterpret_cast<const int*>(origin), index, 1), byte);
            sum = _mm256_add_epi32(sum, taps[t][2] == 2 ? _mm256_add_epi32(v, v) : v);
            if (grading) {
                mn = _mm256_min_epi32(mn, v);
                mx = _mm256_max_epi32(mx, v);
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + h),
                            _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), divisor)));
        if (grading) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(mins + h), mn);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(maxs + h), mx);
        }
    }
}

// Eight truncated quotients n / 17 of numerators in 0..2^32 - 1: a multiply by ceil(2^36 / 17) and a
// shift, exact for every such numerator.
PDF_WIDE __m256i DivideBy17Wide(__m256i n) {
    const __m256i magic = _mm256_set1_epi32(static_cast<int>(0xF0F0F0F1u));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(n, magic), 36);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), magic), 36);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xaa);
}

// Sixteen truncated quotients (17 x first + half + k (last - first)) / 17, k = 0..15, into out; false
// (out untouched) when an end's numerator is negative, where the unsigned division would differ. The
// numerators run straight in k, so the two ends bound them all.
PDF_WIDE bool ModuleCentresWide(int first, int last, int half, int* out) {
    const int start = 17 * first + half, step = last - first;
    if (start < 0 || start + 15 * step < 0) return false;
    const __m256i low = _mm256_add_epi32(
        _mm256_set1_epi32(start),
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
    const __m256i high = _mm256_add_epi32(low, _mm256_set1_epi32(8 * step));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), DivideBy17Wide(low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), DivideBy17Wide(high));
    return true;
}

} // namespace

int T_Embeded_Decoder_PDF417::GetLevs(int scale, int r1, int c1, int r2, int c2, int pr, int pc, int ar,
                                      int ac, bool half) {
    const int hr = half ? (r2 - r1) / 2 : 0, hc = half ? (c2 - c1) / 2 : 0;
    const bool extra = std::abs(2 * pr) > scale;
    const int er = 3 * pr / 2, ec = 3 * pc / 2;
    int spread = 0;
    SampleBudget -= 17 * (extra ? 11 : 9);
    // The module centres run straight from the first to the last, and no sample lies further from its
    // centre than twice the larger step (3/2 pr for the extra pair): when that box lies at or right of and
    // below the origin and inside the frame, every sample is read without a test, its truncating
    // division a floor.
    const int reachR = 2 * std::max(std::abs(pr), std::abs(ar)),
              reachC = 2 * std::max(std::abs(pc), std::abs(ac));
    const int firstR = (17 * r1 + hr) / 17, lastR = (r1 + 16 * r2 + hr) / 17;
    const int firstC = (17 * c1 + hc) / 17, lastC = (c1 + 16 * c2 + hc) / 17;
    const int lowR = std::min(firstR, lastR) - reachR, highR = std::max(firstR, lastR) + reachR;
    const int lowC = std::min(firstC, lastC) - reachC, highC = std::max(firstC, lastC) + reachC;
    const bool direct = lowR >= 0 && lowC >= 0 && rowcolIn(highR / scale, highC / scale, 0);
    // Only grading keeps each module's darkest and lightest sample: without it the two are not tracked.
    // The steps are copied by value: a store into the decoder each module would otherwise make the
    // compiler read every captured step again after it.
    auto levels = [&, r1, c1, r2, c2, hr, hc, pr, pc, ar, ac, er, ec, extra](auto pixel, auto grading,
                                                                             int from) {
        for (int k = from; k < 17; ++k) {
            const int R = ((17 - k) * r1 + k * r2 + hr) / 17, C = ((17 - k) * c1 + k * c2 + hc) / 17;
            int sum = 0, weight = 0, mn = 1000, mx = 0;
            auto take = [&](int dr, int dc, int w) {
                const int v = pixel(R + dr, C + dc);
                sum += w * v;
                weight += w;
                if constexpr (decltype(grading)::value) {
                    mn = std::min(mn, v);
                    mx = std::max(mx, v);
                }
            };
            take(0, 0, 2);
            take(pr, pc, 2), take(-pr, -pc, 2);
            take(ar, ac, 2), take(-ar, -ac, 2);
            take(2 * pr, 2 * pc, 1), take(-2 * pr, -2 * pc, 1);
            take(2 * ar, 2 * ac, 1), take(-2 * ar, -2 * ac, 1);
            if (extra) take(er, ec, 2), take(-er, -ec, 2);
            Levels17[k] = sum / weight;
            if constexpr (decltype(grading)::value) {
                LevelMax17[k] = mx;
                LevelMin17[k] = mn;
                spread = std::max(spread, mx - mn);
            }
        }
    };
    auto run = [&](auto pixel, int from = 0) {
        if (Grading)
            levels(pixel, std::true_type{}, from);
        else
            levels(pixel, std::false_type{}, from);
    };
    auto direct256 = [&](int r, int c) {
        return Pixel(static_cast<int>(static_cast<unsigned>(r) / Scale),
                     static_cast<int>(static_cast<unsigned>(c) / Scale));
    };
    // The sampler's own scale divides by a constant.
    if (direct && scale == Scale && HasWideVectors()) {
        // Sixteen modules eight at a time, the last one alone.
        alignas(32) int R[16], C[16];
        if (!ModuleCentresWide(r1, r2, hr, R) || !ModuleCentresWide(c1, c2, hc, C)) {
            for (int k = 0; k < 16; ++k) {
                R[k] = ((17 - k) * r1 + k * r2 + hr) / 17;
                C[k] = ((17 - k) * c1 + k * c2 + hc) / 17;
            }
        }
        const int taps[11][3] = {{0, 0, 2},
                                 {pr, pc, 2},
                                 {-pr, -pc, 2},
                                 {ar, ac, 2},
                                 {-ar, -ac, 2},
                                 {2 * pr, 2 * pc, 1},
                                 {-2 * pr, -2 * pc, 1},
                                 {2 * ar, 2 * ac, 1},
                                 {-2 * ar, -2 * ac, 1},
                                 {er, ec, 2},
                                 {-er, -ec, 2}};
        const int tapCount = extra ? 11 : 9, weight = extra ? 18 : 14;
        const ptrdiff_t stride = RowTable[1] - RowTable[0];
        if (Grading) {
            ModuleLevelsWide<true>(RowBase[0], stride, R, C, taps, tapCount, weight, Levels17, LevelMin17,
                                   LevelMax17);
            for (int k = 0; k < 16; ++k)
                spread = std::max(spread, LevelMax17[k] - LevelMin17[k]);
        } else {
            ModuleLevelsWide<false>(RowBase[0], stride, R, C, taps, tapCount, weight, Levels17, nullptr,
                                    nullptr);
        }
        run(direct256, 16);
    } else if (direct && scale == Scale) {
        run(direct256);
    } else if (scale == Scale) {
        run([&](int r, int c) { return SafePixel(r / Scale, c / Scale); });
    } else {
        run([&](int r, int c) { return SafePixel(r / scale, c / scale); });
    }
    return spread;
}

int T_Embeded_Decoder_PDF417::DecodeWord17(int cluster, float aspect, float spread, float& r1, float& c1,
                                           float& r2, float& c2) {
    const float ar = (r2 - r1) * spread / 17, ac = (c2 - c1) * spread / 17;
    const float pr = ac * aspect, pc = -ar * aspect;
    const float m0 = 1 + 4 * std::max(std::fabs(r2 - r1), std::fabs(c2 - c1)) / 17;
    const int margin0 = static_cast<int>(m0);
    if (!rowcolIn(static_cast<int>(r1), static_cast<int>(c1), margin0) ||
        !rowcolIn(static_cast<int>(r2), static_cast<int>(c2), margin0))
        return -1;
    const int gr = Round(Scale * (r2 - r1) * ModuleOffset / 17),
              gc = Round(Scale * (c2 - c1) * ModuleOffset / 17);
    const int qr = Round(gc * aspect), qc = -Round(gr * aspect);
    int last = 6, w = 1;
    switch (Options.CurveMode) {
    case 0:
        last = 3;
        break;
    case 1:
        last = 6;
        break;
    case 2:
        last = 12, w = 2;
        break;
    case 3:
        last = 14, w = 3;
        break;
    default:
        break;
    }
    if (cluster < 0) last = 0, w = 0;
    const float m1 = 2.0f * (std::abs(gr) + std::abs(qr)) / Scale + (std::fabs(pr) + std::fabs(ar)) * w + 1;
    const float m2 = 2.0f * (std::abs(gc) + std::abs(qc)) / Scale + (std::fabs(pc) + std::fabs(ac)) * w + 1;
    for (int margin : {static_cast<int>(m1), static_cast<int>(m2)})
        if (!rowcolIn(static_cast<int>(r1), static_cast<int>(c1), margin) ||
            !rowcolIn(static_cast<int>(r2), static_cast<int>(c2), margin))
            return -1;
    TSavCodeWors store;
    for (int v = 0; v <= last; ++v) {
        const int A = Variants[v][0], B = Variants[v][1], C = Variants[v][2];
        const int sr = Round(Scale * (r1 + A * pr + B * ar)), sc = Round(Scale * (c1 + A * pc + B * ac));
        const int er = Round(Scale * (r2 + A * pr + C * ar)), ec = Round(Scale * (c2 + A * pc + C * ac));
        GetLevs(Scale, sr, sc, er, ec, qr, qc, gr, gc, true);
        float contrast = 0;
        int pattern;
        if (Grading) {
            contrast = NoContrast;
            pattern = DecodeLevels17(&contrast);
        } else {
            pattern = DecodeLevels17(nullptr);
        }
        const int entry = Word_PDFCode[pattern & 0x7FFF];
        const int found = entry == 0xFFFF ? -1 : entry >> 13;
        if (found != cluster) continue;
        store.Add((static_cast<float>(sr) / Scale + r1) / 2, (static_cast<float>(sc) / Scale + c1) / 2,
                  (static_cast<float>(er) / Scale + r2) / 2, (static_cast<float>(ec) / Scale + c2) / 2,
                  pattern, contrast, Grading ? LevelMin17 : nullptr, Grading ? LevelMax17 : nullptr);
        // Once no later variant can change the winner (nor its first sample) the rest are not read.
        if (!Options.Voting || store.Decided(last - v)) break;
    }
    const int best = store.Index();
    if (best < 0) return -1;
    const auto& s = store.samples[best];
    r1 = s.r1, c1 = s.c1, r2 = s.r2, c2 = s.c2;
    if (Grading) {
        SetMinGrade(CurrentGrade.RminLevel, s.minLevel);
        SetMaxGrade(CurrentGrade.RmaxLevel, s.maxLevel);
        SetMinGrade(CurrentGrade.ECmin, s.contrast);
    }
    return s.pattern;
}

namespace {

PDF_WIDE long long SumWide(__m256i sums) {
    const __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    const __m128i t = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    return static_cast<long long>(_mm_cvtsi128_si32(_mm_add_epi32(t, _mm_shuffle_epi32(t, 0xb1))));
}

// The integral of N samples (N > 0) with not negative numerators: sample n is the pixel at
// origin[row n x stride + column n], row n = (R1 N + n dR) / 32N and column n likewise, truncated; the
// pixels read must lie inside the frame. Eight quotients at a time from a float estimate, which lies
// within one of the exact quotient, made exact by its remainder. With stopAt, the value after each
// eight samples that reaches it is answered, as the one-sample form does; len lies below MaxWideLength.
// Each pixel is read as four bytes, the low one kept. At the frame's last column the three extra bytes
// can pass the buffer row's end (images Size - 1 or Size - 2 wide) into the next buffer row, which
// always exists: images are cut to Size - 1 rows, so the last buffer row is never sampled.
PDF_WIDE int LineIntegralWide(const unsigned char* origin, ptrdiff_t stride, int R1, int C1, int dR, int dC,
                              int N, long long len, int stopAt) {
    const int D = 32 * N;
    const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(D));
    const __m256i divisor = _mm256_set1_epi32(D), below = _mm256_set1_epi32(D - 1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i rows =
        _mm256_add_epi32(_mm256_set1_epi32(R1 * N), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dR)));
    __m256i cols =
        _mm256_add_epi32(_mm256_set1_epi32(C1 * N), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dC)));
    const __m256i rowStep = _mm256_set1_epi32(8 * dR), colStep = _mm256_set1_epi32(8 * dC);
    const __m256i rowStride = _mm256_set1_epi32(static_cast<int>(stride)), byte = _mm256_set1_epi32(0xff);
    __m256i sums = _mm256_setzero_si256();
    long long sum = 0;
    // The answer is len x sum / N truncated, and no part of it is negative: it reaches stopAt exactly
    // when len x sum reaches stopAt x N, a test without a division.
    const long long stopSum = static_cast<long long>(stopAt) * N;
    for (int n = 0; n < N; n += 8) {
        const __m256i index =
            _mm256_add_epi32(_mm256_mullo_epi32(QuotientWide(rows, inverse, divisor, below), rowStride),
                             QuotientWide(cols, inverse, divisor, below));
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(N - n), lanes);
        const __m256i pixels = _mm256_mask_i32gather_epi32(
            _mm256_setzero_si256(), reinterpret_cast<const int*>(origin), index, live, 1);
        sums = _mm256_add_epi32(sums, _mm256_and_si256(pixels, byte));
        rows = _mm256_add_epi32(rows, rowStep);
        cols = _mm256_add_epi32(cols, colStep);
        if (stopAt != INT_MAX && n + 8 < N) {
            sum = SumWide(sums);
            if (len * sum >= stopSum) break;
        }
    }
    sum = SumWide(sums);
    return static_cast<int>(len * sum / N);
}

// LineIntegralWide of two lines of N samples each, read together without an early end: their gathers
// do not wait on each other. ends holds R1, C1, R2, C2 of the first line and then of the second.
PDF_WIDE void LineIntegralPairWide(const unsigned char* origin, ptrdiff_t stride, const int* ends, int N,
                                   long long len, int* out) {
    const int D = 32 * N;
    const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(D));
    const __m256i divisor = _mm256_set1_epi32(D), below = _mm256_set1_epi32(D - 1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i rowStride = _mm256_set1_epi32(static_cast<int>(stride)), byte = _mm256_set1_epi32(0xff);
    __m256i rows[2], cols[2], rowStep[2], colStep[2], sums[2];
    for (int k = 0; k < 2; ++k) {
        const int* e = ends + 4 * k;
        const int dR = e[2] - e[0], dC = e[3] - e[1];
        rows[k] =
            _mm256_add_epi32(_mm256_set1_epi32(e[0] * N), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dR)));
        cols[k] =
            _mm256_add_epi32(_mm256_set1_epi32(e[1] * N), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dC)));
        rowStep[k] = _mm256_set1_epi32(8 * dR), colStep[k] = _mm256_set1_epi32(8 * dC);
        sums[k] = _mm256_setzero_si256();
    }
    for (int n = 0; n < N; n += 8) {
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(N - n), lanes);
        for (int k = 0; k < 2; ++k) {
            const __m256i index = _mm256_add_epi32(
                _mm256_mullo_epi32(QuotientWide(rows[k], inverse, divisor, below), rowStride),
                QuotientWide(cols[k], inverse, divisor, below));
            const __m256i pixels = _mm256_mask_i32gather_epi32(
                _mm256_setzero_si256(), reinterpret_cast<const int*>(origin), index, live, 1);
            sums[k] = _mm256_add_epi32(sums[k], _mm256_and_si256(pixels, byte));
            rows[k] = _mm256_add_epi32(rows[k], rowStep[k]);
            cols[k] = _mm256_add_epi32(cols[k], colStep[k]);
        }
    }
    for (int k = 0; k < 2; ++k)
        out[k] = static_cast<int>(len * SumWide(sums[k]) / N);
}

// Round (floor of v + 0.5) of 32 r1, 32 c1, 32 r2 and 32 c2 at once: four one-value roundings cost more
// than the rest of a short integral's set-up. A value past the int range gives INT_MIN, as the
// one-value conversion does on this processor.
__m128i RoundFour(float r1, float c1, float r2, float c2) {
    const __m128 x =
        _mm_add_ps(_mm_mul_ps(_mm_setr_ps(r1, c1, r2, c2), _mm_set1_ps(32.0f)), _mm_set1_ps(0.5f));
    const __m128i t = _mm_cvttps_epi32(x);
    // Truncation moves a negative value with a fraction up: one down there. Past 2^24 every float is
    // whole, so the truncated value converts back exactly where it matters.
    const __m128i up = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), x));
    const __m128i outside = _mm_cmpeq_epi32(t, _mm_set1_epi32(INT_MIN));
    return _mm_add_epi32(t, _mm_andnot_si128(outside, up));
}

// The largest rounded end of a line of N samples that takes the eight-lane integral: (MaxWideNumerator - 1)
// / N, looked up rather than divided.
struct WideEndTable {
    int value[MaxWeightSamples + 1];
    constexpr WideEndTable() : value() {
        for (int n = 1; n <= MaxWeightSamples; ++n)
            value[n] = static_cast<int>((MaxWideNumerator - 1) / n);
    }
    constexpr int operator[](int n) const { return value[n]; }
};
constexpr WideEndTable LargestWideEnd;

// The integrals of N samples of two lines whose ends (r1, c1, r2, c2 of the first, then of the second)
// are `ends`, into sides, when both lines' rounded ends (RoundFour) pass Weight's test for the eight-lane
// integral (LineIntegralPairWide); false otherwise, sides untouched.
PDF_WIDE inline bool PairIntegralsWide(__m256 ends, const int* bounds, const unsigned char* origin,
                                       ptrdiff_t stride, int N, long long len, int* sides) {
    const __m256 x = _mm256_add_ps(_mm256_mul_ps(ends, _mm256_set1_ps(32.0f)), _mm256_set1_ps(0.5f));
    const __m256i t = _mm256_cvttps_epi32(x);
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), x, _CMP_GT_OQ));
    const __m256i outside = _mm256_cmpeq_epi32(t, _mm256_set1_epi32(INT_MIN));
    const __m256i r = _mm256_add_epi32(t, _mm256_andnot_si256(outside, up));
    // Not negative, each pixel inside the frame (rows in the even lanes, columns in the odd ones), and
    // each value times N below MaxWideNumerator.
    const __m256i pixels = _mm256_srai_epi32(r, 5);
    const __m256i frame =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds)));
    const __m256i low = _mm256_shuffle_epi32(frame, _MM_SHUFFLE(0, 2, 0, 2));
    const __m256i high = _mm256_shuffle_epi32(frame, _MM_SHUFFLE(1, 3, 1, 3));
    const __m256i largest = _mm256_set1_epi32(LargestWideEnd[N]);
    const __m256i below =
        _mm256_or_si256(_mm256_or_si256(r, _mm256_cmpgt_epi32(low, pixels)), _mm256_cmpgt_epi32(r, largest));
    const __m256i within = _mm256_cmpgt_epi32(high, pixels);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(below)) != 0 ||
        _mm256_movemask_ps(_mm256_castsi256_ps(within)) != 0xff)
        return false;
    alignas(32) int rounded[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(rounded), r);
    LineIntegralPairWide(origin, stride, rounded, N, len, sides);
    return true;
}

// PairIntegralsWide of the two lines whose eight ends are at `ends`.
PDF_WIDE bool LinePairIntegralsWide(const float* ends, const int* bounds, const unsigned char* origin,
                                    ptrdiff_t stride, int N, long long len, int* sides) {
    return PairIntegralsWide(_mm256_loadu_ps(ends), bounds, origin, stride, N, len, sides);
}

// The two sides of a terminator score: the ends of the line (r1, c1, r2, c2 at `line`) moved by
// (orow, ocol) and by its opposite, each clamped to the image's last row and column, into sideEnds (the
// plus side's four, then the minus side's); then PairIntegralsWide of the two sides.
PDF_WIDE bool SideIntegralsWide(const float* line, float orow, float ocol, float lastRow, float lastCol,
                                const int* bounds, const unsigned char* origin, ptrdiff_t stride, int N,
                                long long len, float* sideEnds, int* sides) {
    const __m128 ends = _mm_loadu_ps(line);
    const __m256 centre = _mm256_set_m128(ends, ends);
    const __m256 offset = _mm256_setr_ps(orow, ocol, orow, ocol, -orow, -ocol, -orow, -ocol);
    const __m256 v = _mm256_add_ps(centre, offset);
    // As std::clamp: below zero gives zero, above the last gives the last, anything else (NaN too) stays.
    const __m256 zero = _mm256_setzero_ps();
    const __m256 last =
        _mm256_setr_ps(lastRow, lastCol, lastRow, lastCol, lastRow, lastCol, lastRow, lastCol);
    __m256 clamped = _mm256_blendv_ps(v, zero, _mm256_cmp_ps(v, zero, _CMP_LT_OQ));
    clamped = _mm256_blendv_ps(clamped, last, _mm256_cmp_ps(last, v, _CMP_LT_OQ));
    _mm256_storeu_ps(sideEnds, clamped);
    return PairIntegralsWide(clamped, bounds, origin, stride, N, len, sides);
}

} // namespace

int T_Embeded_Decoder_PDF417::Weight(float r1, float c1, float r2, float c2, float len, int stopAt) {
    const int N = len < MaxWeightSamples ? static_cast<int>(len) : MaxWeightSamples;
    if (N <= 0) return 0;
    SampleBudget -= N;
    const __m128i rounded = RoundFour(r1, c1, r2, c2);
    alignas(16) int ends[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ends), rounded);
    const long long R1 = ends[0], C1 = ends[1], R2 = ends[2], C2 = ends[3];
    const long long length = static_cast<long long>(len);
    // Both ends inside the frame, tested on the four values at once: at or above zero, each pixel
    // (value / 32) at or above the frame's low bound and below its high one.
    const __m128i pixels = _mm_srai_epi32(rounded, 5);
    const __m128i below = _mm_cmpgt_epi32(_mm_setr_epi32(Bounds[2], Bounds[0], Bounds[2], Bounds[0]), pixels);
    const __m128i within =
        _mm_cmpgt_epi32(_mm_setr_epi32(Bounds[3], Bounds[1], Bounds[3], Bounds[1]), pixels);
    const bool inFrame = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(rounded, below))) == 0 &&
                         _mm_movemask_ps(_mm_castsi128_ps(within)) == 0xf;
    if (inFrame && std::max(std::max(R1, C1), std::max(R2, C2)) * N < MaxWideNumerator &&
        length < MaxWideLength && HasWideVectors())
        return LineIntegralWide(RowBase[0], RowTable[1] - RowTable[0], ends[0], ends[1], ends[2] - ends[0],
                                ends[3] - ends[1], N, length, stopAt);
    long long sum = 0;
    auto value = [&] { return static_cast<int>(length * sum / N); };
    // Sample n at (R1 + n (R2 - R1) / N) / 32, and likewise the column.
    TruncatedSteps r(R1 * N, R2 - R1, 32LL * N), c(C1 * N, C2 - C1, 32LL * N);
    // The samples run monotonically from the first point towards (R2, C2) / 32: with both inside the
    // frame every sample is, and is read without a test.
    const long long lastR = R2 / 32, lastC = C2 / 32;
    const bool inside = rowcolIn(r.Value(), c.Value(), 0) && lastR >= INT_MIN && lastR <= INT_MAX &&
                        lastC >= INT_MIN && lastC <= INT_MAX &&
                        rowcolIn(static_cast<int>(lastR), static_cast<int>(lastC), 0);
    // Ends at or right of and below the origin keep every numerator between them at or above zero.
    const bool nonNegative = inside && R1 >= 0 && C1 >= 0 && R2 >= 0 && C2 >= 0;
    // Pixels are never negative, so a partial sum whose value already reaches stopAt only grows: the
    // caller learns no more from the rest.
    for (int n = 0; n < N;) {
        const int end = std::min(N, n + WeightCheckSamples);
        if (nonNegative) {
            for (; n < end; ++n, r.Next(), c.Next())
                sum += Pixel(r.Floor(), c.Floor());
        } else if (inside) {
            for (; n < end; ++n, r.Next(), c.Next())
                sum += Pixel(r.Value(), c.Value());
        } else {
            for (; n < end; ++n, r.Next(), c.Next())
                sum += SafePixel(r.Value(), c.Value());
        }
        if (stopAt != INT_MAX && n < N && value() >= stopAt) break;
    }
    return value();
}

int T_Embeded_Decoder_PDF417::AverageGrad(const TVECTOR& seg, float width, int beat) {
    const float L = norma(seg.Row2 - seg.Row, seg.Col2 - seg.Col);
    if (L < 3) return 0;
    const float ur = (seg.Row2 - seg.Row) / L, uc = (seg.Col2 - seg.Col) / L;
    const float orow = uc * width / 2, ocol = -ur * width / 2;
    const float lastRow = static_cast<float>(ImageRows - 1), lastCol = static_cast<float>(ImageCols - 1);
    // The plus side's ends, then the minus side's, clamped to the image.
    float sideEnds[8];
    // Both sides read together where both take the eight-lane form, the minus side to its end: its
    // early end only spares reads, and the line's own score is at or below the mark whenever the
    // early end would have answered one there.
    const int N = L < MaxWeightSamples ? static_cast<int>(L) : MaxWeightSamples;
    const long long length = static_cast<long long>(L);
    if (length < MaxWideLength && HasWideVectors()) {
        const float line[4] = {seg.Row, seg.Col, seg.Row2, seg.Col2};
        int sides[2];
        if (SideIntegralsWide(line, orow, ocol, lastRow, lastCol, Bounds, RowBase[0],
                              RowTable[1] - RowTable[0], N, length, sideEnds, sides)) {
            SampleBudget -= 2 * N;
            return static_cast<int>((sides[0] - sides[1]) / L);
        }
    } else {
        auto clampR = [&](float r) { return std::clamp(r, 0.0f, lastRow); };
        auto clampC = [&](float c) { return std::clamp(c, 0.0f, lastCol); };
        const float ends[8] = {clampR(seg.Row + orow),  clampC(seg.Col + ocol), clampR(seg.Row2 + orow),
                               clampC(seg.Col2 + ocol), clampR(seg.Row - orow), clampC(seg.Col - ocol),
                               clampR(seg.Row2 - orow), clampC(seg.Col2 - ocol)};
        std::copy(ends, ends + 8, sideEnds);
    }
    const float* plusEnds = sideEnds;
    const float* minusEnds = sideEnds + 4;
    const int plus = Weight(plusEnds[0], plusEnds[1], plusEnds[2], plusEnds[3], L);
    auto score = [&](int minus) { return static_cast<int>((plus - minus) / L); };
    // The score falls as the minus side's integral grows: the least integral at which it can no longer
    // beat the caller's mark ends that integral early, and the score then answered is at or below the
    // mark, though not the line's own. Found from an estimate, then by the score itself.
    int stopAt = INT_MAX;
    if (beat != INT_MAX) {
        const float estimate = static_cast<float>(plus) - (static_cast<float>(beat) + 1) * L;
        if (std::fabs(estimate) < MaxBoundedIntegral) {
            int m = std::max(0, static_cast<int>(estimate) - 2);
            for (int tries = 0; tries < MaxStopSteps && stopAt == INT_MAX; ++tries, ++m)
                if (score(m) <= beat) stopAt = m;
        }
    }
    const int minus = Weight(minusEnds[0], minusEnds[1], minusEnds[2], minusEnds[3], L, stopAt);
    return score(minus);
}

void T_Embeded_Decoder_PDF417::ChargeAverageGrad(const TVECTOR& seg) {
    const float L = norma(seg.Row2 - seg.Row, seg.Col2 - seg.Col);
    if (L < 3) return;
    SampleBudget -= 2 * (L < MaxWeightSamples ? static_cast<int>(L) : MaxWeightSamples);
}

void T_Embeded_Decoder_PDF417::AverageBrPair(const float* first, const float* second, int* out) {
    // Each line as AverageBrF takes it: converted to the image's orientation, its length between the ends.
    float ends[8], len[2];
    bool plain = false;
    for (int k = 0; k < 2; ++k) {
        const float* l = k == 0 ? first : second;
        float* e = ends + 4 * k;
        plain = plain || !ConvertRowCol(l[1], l[0], e[0], e[1]) || !ConvertRowCol(l[3], l[2], e[2], e[3]);
        if (!plain) len[k] = norma(e[0] - e[2], e[1] - e[3]);
    }
    // Both integrals read together where the two lines are as long and take the eight-lane form.
    if (!plain && len[0] >= 2 && len[1] >= 2 && len[0] < MaxWideLength && len[1] < MaxWideLength &&
        static_cast<int>(len[0]) == static_cast<int>(len[1]) && HasWideVectors()) {
        const int N = len[0] < MaxWeightSamples ? static_cast<int>(len[0]) : MaxWeightSamples;
        const long long length = static_cast<long long>(len[0]);
        int sides[2];
        if (LinePairIntegralsWide(ends, Bounds, RowBase[0], RowTable[1] - RowTable[0], N, length, sides)) {
            SampleBudget -= 2 * N;
            out[0] = sides[0] / static_cast<int>(length);
            out[1] = sides[1] / static_cast<int>(length);
            return;
        }
    }
    out[0] = AverageBrF(first[0], first[1], first[2], first[3]);
    out[1] = AverageBrF(second[0], second[1], second[2], second[3]);
}
