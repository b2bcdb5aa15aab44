// Binarisation with one threshold per 32 x 32 block, a clean-up pass against isolated pixels, the
// blocks of noise, and the ring-depth map in which the bullseye centre is the deepest place (boundaries
// counted from the image border and from the noise blocks).

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "aztec/T_AZ_Options.h"
#include "aztec/binarize_wide.h"

namespace az {

namespace {

// Pixels at each end of a block's histogram ignored when its dark and light levels are taken
// (1/64 of the block): specks and glare do not set the range.
constexpr int outlierShare = 64;
// A block whose levels span no more than this has no contrast: it becomes wholly dark or light.
constexpr int flatSpan = 9;
// Offset that pushes a flat block to one side of its own range.
constexpr int flatOffset = 6;
// Half-width of the grey band around the threshold; grey pixels end light.
constexpr int greyBand = 5;
// Like neighbours (of eight) a pixel needs to keep its colour in the clean-up pass. Three keeps every
// pixel of a 2 x 2 block, so a symbol of 2-pixel modules survives; specks of one or two pixels go.
constexpr int minLikeNeighbours = 3;
// Deepest depth the map holds; deeper values keep their parity below the fill marks (200 and up).
constexpr int maxDepth = 199;
// Thin places per 64 pixels above which a 32 x 32 block is taken for noise; a pixel counts once for
// each direction (along the row, down the column) in which it differs from both its neighbours.
// Binarised noise has 15 to 27 of 64 (a few blocks down to 12); blocks of symbols down to 2-pixel
// modules, text and print texture rarely 5, and no read changes with the bound as low as 6. Lower
// bounds spare more of a noisy frame the depth map's sweeps but come closer to a blurred symbol.
constexpr int noiseThinPer64 = 10;
// Blocks cut this small at the image edge are never taken for noise: too few pixels to tell.
constexpr int minNoisePixels = 256;

constexpr unsigned char grey = 128;
// The clean-up pass tells dark pixels from the rest alone (grey ones end light whatever their
// neighbours): where it runs 32 pixels at a time, the binarisation writes grey pixels light at once,
// which spares it the light bound.
constexpr unsigned char wideGrey = 255;

constexpr int blockSize = 32;

// Loop bodies written out per step in the 32-byte passes (each use says what the loop's own count and
// test cost): more copies only lengthen the code once that cost is spread.
constexpr int blocksPerStep = 2;        // 32-pixel blocks a step along a row
constexpr int deepestBlocksPerStep = 4; // the same for the depth maximum, whose block is one instruction
constexpr int bitWordsPerStep = 4;      // 32-pixel words of light bits a step along a row

// The threshold between a block's dark and light level (each past its outliers).
int LevelsThreshold(int low, int high) {
    int t = (low + high) / 2 + 1;
    if (high - low <= flatSpan) t = t < 129 ? high + flatOffset : low - flatOffset;
    return t < 0 ? 0 : (t > 255 ? 255 : t);
}

} // namespace

// The 32-byte forms. They are compiled for AVX2 alone and called only where the processor has it
// (HasWideVectors), so the library still runs on any x86-64.
#define AZ_WIDE __attribute__((target("avx2")))

AZ_WIDE bool BlockRangeWide(const unsigned char* const* lines, int row, int rowEnd, int col, int colEnd,
                            unsigned char& darkest, unsigned char& lightest) noexcept {
    constexpr int lanes = 32;
    __m256i darkLanes = _mm256_set1_epi8(-1);
    __m256i lightLanes = _mm256_setzero_si256();
    unsigned char dark = 255;
    unsigned char light = 0;
    for (int r = row; r < rowEnd; ++r) {
        const unsigned char* line = lines[r];
        if (line == nullptr) return false;
        int c = col;
        for (; c + lanes <= colEnd; c += lanes) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + c));
            darkLanes = _mm256_min_epu8(darkLanes, p);
            lightLanes = _mm256_max_epu8(lightLanes, p);
        }
        for (; c < colEnd; ++c) {
            dark = std::min(dark, line[c]);
            light = std::max(light, line[c]);
        }
    }
    alignas(32) unsigned char lane[2][lanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane[0]), darkLanes);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane[1]), lightLanes);
    for (int i = 0; i < lanes; ++i) {
        dark = std::min(dark, lane[0][i]);
        light = std::max(light, lane[1][i]);
    }
    darkest = dark;
    lightest = light;
    return true;
}

AZ_WIDE void BlackWhiteRowsWide(const unsigned char* const* src, unsigned char* const* dst, int row,
                                int rowEnd, int cols, const unsigned char* thresholds, int band,
                                unsigned char greyLevel) noexcept {
    // A whole row at a time: each 32 pixels take their block's bounds (the threshold plus and minus the
    // band, saturating at the byte range's ends), so that the loop runs once a row, not once a block row.
    constexpr int lanes = 32;
    const __m256i bandLanes = _mm256_set1_epi8(static_cast<char>(band));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i allSet = _mm256_set1_epi8(-1);
    const __m256i greyLanes = _mm256_set1_epi8(static_cast<char>(greyLevel));
    const int whole = cols / lanes * lanes;
    for (int r = row; r < rowEnd; ++r) {
        const unsigned char* in = src[r];
        unsigned char* out = dst[r];
        const unsigned char* threshold = thresholds;
        if (greyLevel == 255) {
            // Grey as light: all bits set where not dark, the light bound not needed.
#pragma GCC unroll blocksPerStep
            for (int c = 0; c < whole; c += lanes, ++threshold) {
                const __m256i darkBound =
                    _mm256_subs_epu8(_mm256_set1_epi8(static_cast<char>(*threshold)), bandLanes);
                const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + c));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c),
                                    _mm256_cmpeq_epi8(_mm256_subs_epu8(darkBound, p), zero));
            }
        }
        // Two blocks a step: the loop's count and test were a sixth of a block's work.
#pragma GCC unroll blocksPerStep
        for (int c = greyLevel == 255 ? whole : 0; c < whole; c += lanes, ++threshold) {
            const __m256i t = _mm256_set1_epi8(static_cast<char>(*threshold));
            const __m256i lightBound = _mm256_adds_epu8(t, bandLanes);
            const __m256i darkBound = _mm256_subs_epu8(t, bandLanes);
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + c));
            const __m256i notLight = _mm256_cmpeq_epi8(_mm256_subs_epu8(p, lightBound), zero);
            const __m256i notDark = _mm256_cmpeq_epi8(_mm256_subs_epu8(darkBound, p), zero);
            // The light bound is never below the dark one, so a light pixel is never dark: grey where
            // not dark, then all bits set where light.
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(out + c),
                _mm256_or_si256(_mm256_xor_si256(notLight, allSet), _mm256_and_si256(notDark, greyLanes)));
        }
        if (whole < cols) {
            const int threshold = thresholds[whole / lanes];
            for (int c = whole; c < cols; ++c) {
                const int p = in[c];
                out[c] = p > threshold + band ? 255 : (p < threshold - band ? 0 : greyLevel);
            }
        }
    }
}

AZ_WIDE int DarkTriplesWide(const unsigned char* row, unsigned char* triples, int cols) noexcept {
    constexpr int lanes = 32;
    const __m256i zero = _mm256_setzero_si256();
    auto triplesAt = [&](int c) __attribute__((target("avx2"))) {
        auto dark = [&](const unsigned char* p) __attribute__((target("avx2"))) {
            return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), zero);
        };
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(triples + c),
            _mm256_add_epi8(_mm256_add_epi8(dark(row + c - 1), dark(row + c)), dark(row + c + 1)));
    };
    int c = 1;
    for (; c + lanes < cols; c += lanes)
        triplesAt(c);
    // The last few as the 32 ending at the last inner pixel, some taken twice.
    if (c < cols - 1 && cols - 1 - lanes >= 1) {
        triplesAt(cols - 1 - lanes);
        c = cols - 1;
    }
    return c;
}

AZ_WIDE int CleanUpRowWide(const unsigned char* row, const unsigned char* below,
                           const unsigned char* const triples[2], unsigned char* triplesBelow,
                           unsigned char* out, int cols, int minLike) noexcept {
    // Only a dark pixel can stay dark: a light one stays light and a grey one ends light whatever its
    // neighbours. A dark pixel keeps its colour with `minLike` or more dark neighbours, that is
    // `minLike` + 1 or more dark pixels in its 3 x 3 block: the sum of the rows' dark triples, of
    // which the row below's are taken here and kept for the two rows after.
    constexpr int lanes = 32;
    const __m256i zero = _mm256_setzero_si256();
    // Triples count each dark pixel as -1: a block of at most -(minLike + 1) keeps its dark centre.
    const __m256i fewer = _mm256_set1_epi8(static_cast<char>(-minLike));
    auto cleanAt = [&](int c) __attribute__((target("avx2"))) {
        auto dark = [&](const unsigned char* p) __attribute__((target("avx2"))) {
            return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), zero);
        };
        const __m256i midDark = dark(row + c);
        const __m256i belowTriples =
            _mm256_add_epi8(_mm256_add_epi8(dark(below + c - 1), dark(below + c)), dark(below + c + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(triplesBelow + c), belowTriples);
        const __m256i block = _mm256_add_epi8(
            _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(triples[0] + c)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(triples[1] + c))),
            belowTriples);
        const __m256i keep = _mm256_and_si256(midDark, _mm256_cmpgt_epi8(fewer, block));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), _mm256_cmpeq_epi8(keep, zero));
    };
    int c = 1;
    // Two blocks a step: the loop's count and test were a sixth of a block's work.
#pragma GCC unroll blocksPerStep
    for (; c + lanes < cols; c += lanes)
        cleanAt(c);
    // The last few as the 32 ending at the last inner pixel. A pixel taken twice comes out the same even
    // when the row is rewritten in place: one that stayed dark stays dark again, the rest are light.
    if (c < cols - 1 && cols - 1 - lanes >= 1) {
        cleanAt(cols - 1 - lanes);
        c = cols - 1;
    }
    return c;
}

namespace {

AZ_WIDE inline __m256i Load32(const unsigned char* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

} // namespace

AZ_WIDE void LightBitsWide(const unsigned char* const* rows, int first, int end, int cols, uint32_t* bits,
                           ptrdiff_t stride) noexcept {
    constexpr int lanes = 32;
    const int whole = cols / lanes;
    const int rest = cols - whole * lanes;
    for (int r = first; r < end; ++r, bits += stride) {
        const unsigned char* row = rows[r];
        const unsigned char* p = row;
        uint32_t* out = bits;
        // Four words a step: the loop's count and test were more than a word's own work.
#pragma GCC unroll bitWordsPerStep
        for (uint32_t* const wholeEnd = bits + whole; out != wholeEnd; ++out, p += lanes)
            *out = static_cast<uint32_t>(_mm256_movemask_epi8(Load32(p)));
        // The last few as the 32 ending at the row's end, shifted down to their place.
        if (rest > 0)
            *out = static_cast<uint32_t>(_mm256_movemask_epi8(Load32(row + cols - lanes))) >> (lanes - rest);
    }
}

AZ_WIDE void ThinPlacesBitsWide(const uint32_t* bits, ptrdiff_t stride, int rows, int cols,
                                int* counts) noexcept {
    // Eight blocks a step, a 32-bit lane each: the row's bits shifted by one with the neighbouring
    // block's end bit carried in give the left and right neighbours, the rows above and below the
    // upper and lower ones. The bits are counted a nibble at a time by table in byte lanes, which hold
    // at most 16 a row: they are summed into each block's count every 15 rows, before they overflow.
    constexpr int group = 8;
    constexpr int rowsPerFlush = 15;
    const int blocks = (cols + 31) / 32;
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i nibbleBits = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1,
                                                2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i ones8 = _mm256_set1_epi8(1);
    const __m256i ones16 = _mm256_set1_epi16(1);
    auto bitsPerByte = [&](__m256i v) __attribute__((target("avx2"))) {
        return _mm256_add_epi8(
            _mm256_shuffle_epi8(nibbleBits, _mm256_and_si256(v, nibble)),
            _mm256_shuffle_epi8(nibbleBits, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
    };
    auto perBlock = [&](__m256i bytes) __attribute__((target("avx2"))) {
        return _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, ones8), ones16);
    };
    auto load = [&](const uint32_t* p) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    };
    for (int b = 0; b < blocks; b += group) {
        // The columns counted in each block: those with a column on either side.
        alignas(32) uint32_t lane[group];
        for (int j = 0; j < group; ++j) {
            const int left = 32 * (b + j);
            const int from = std::max(left, 1) - left;
            const int to = std::min(left + 32, cols - 1) - left;
            lane[j] = to <= from ? 0u : (~0u >> (32 - (to - from))) << from;
        }
        const __m256i counted = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane));
        __m256i total = _mm256_setzero_si256();
        for (int k = 1; k + 1 < rows;) {
            __m256i bytes = _mm256_setzero_si256();
            for (const int flushAt = std::min(k + rowsPerFlush, rows - 1); k < flushAt; ++k) {
                const uint32_t* w = bits + k * stride + b;
                const __m256i mid = load(w);
                const __m256i left =
                    _mm256_or_si256(_mm256_slli_epi32(mid, 1), _mm256_srli_epi32(load(w - 1), 31));
                const __m256i right =
                    _mm256_or_si256(_mm256_srli_epi32(mid, 1), _mm256_slli_epi32(load(w + 1), 31));
                const __m256i across = _mm256_and_si256(
                    _mm256_and_si256(_mm256_xor_si256(mid, left), _mm256_xor_si256(mid, right)), counted);
                const __m256i along =
                    _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(mid, load(w - stride)),
                                                      _mm256_xor_si256(mid, load(w + stride))),
                                     counted);
                bytes = _mm256_add_epi8(bytes, _mm256_add_epi8(bitsPerByte(across), bitsPerByte(along)));
            }
            total = _mm256_add_epi32(total, perBlock(bytes));
        }
        alignas(32) int sums[group];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), total);
        for (int j = 0; j < group && b + j < blocks; ++j)
            counts[b + j] = sums[j];
    }
}

namespace {

// The least and the greatest of the 32 byte lanes.
AZ_WIDE int LaneMin(__m256i v) noexcept {
    __m128i m = _mm_min_epu8(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 1));
    return _mm_cvtsi128_si32(m) & 0xFF;
}
AZ_WIDE int LaneMax(__m256i v) noexcept {
    __m128i m = _mm_max_epu8(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 8));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_max_epu8(m, _mm_srli_si128(m, 1));
    return _mm_cvtsi128_si32(m) & 0xFF;
}

// The sum of the 32 byte lanes.
AZ_WIDE int LaneTotal(__m256i count) noexcept {
    const __m256i sums = _mm256_sad_epu8(count, _mm256_setzero_si256());
    alignas(32) long long lane[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), sums);
    return static_cast<int>(lane[0] + lane[1] + lane[2] + lane[3]);
}

} // namespace

AZ_WIDE bool BlockLevelsWide(const unsigned char* const* lines, int row, int col, int outliers, int& low,
                             int& high) noexcept {
    // Both levels by bisection on counts: first from pixels kept in registers, then, for the steps
    // they cannot answer, by passes over the 32 rows counting the pixels at or below the low candidate
    // and at or above the high one per lane (each row adds at most one to a lane's count, 32 in all),
    // summed across the lanes.
    const __m256i zero = _mm256_setzero_si256();
    // Each column's four darkest and three lightest pixels, in order (one register a rank), taken in
    // one pass (the light side is seldom left open by print; a fourth there costs more than it saves). Their
    // counts at or below a level bound the block's from below, and equal it for every level under each
    // column's last kept darkest pixel (likewise above for the lightest): most bisection steps are answered
    // from these registers without passing over the block again. A speck field spread over the columns is
    // answered whole; print running down a column leaves the steps near its level to the passes.
    constexpr int keptDark = 4;
    constexpr int keptLight = 3;
    // The ranks are plain locals through the rows, so that they stay in registers.
    static_assert(keptDark == 4 && keptLight == 3, "one local a kept rank");
    // A missing row: the 32 row pointers tested four at a time before any is read through.
    static_assert(sizeof(const unsigned char*) == 8, "four row pointers to 32 bytes");
    __m256i missing = zero;
    for (int r = row; r < row + 32; r += 4)
        missing = _mm256_or_si256(
            missing,
            _mm256_cmpeq_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines + r)), zero));
    if (!_mm256_testz_si256(missing, missing)) return false;
    __m256i dark0 = _mm256_set1_epi8(-1), dark1 = dark0, dark2 = dark0, dark3 = dark0;
    __m256i light0 = zero, light1 = zero, light2 = zero;
    // Four rows at a time: the four are sorted (five exchanges), then merged into the kept ranks by
    // taking the lesser (greater) of each rank and its opposite among the four, which leaves the
    // kept pixels in an order that rises then falls (falls then rises) and needs two more rounds of
    // exchanges on the dark side, two exchanges on the light side. 29 operations for the four rows
    // instead of 48 inserting them one by one. Written out: the loop's own count and test would be a
    // tenth of the pass.
    auto exchange = [](__m256i& lower, __m256i& higher) __attribute__((target("avx2"))) {
        const __m256i least = _mm256_min_epu8(lower, higher);
        higher = _mm256_max_epu8(lower, higher);
        lower = least;
    };
    static_assert(blockSize % 4 == 0, "rows taken four at a time");
#pragma GCC unroll blockSize
    for (int r = row; r < row + 32; r += 4) {
        __m256i s0 = Load32(lines[r] + col), s1 = Load32(lines[r + 1] + col);
        __m256i s2 = Load32(lines[r + 2] + col), s3 = Load32(lines[r + 3] + col);
        exchange(s0, s1);
        exchange(s2, s3);
        exchange(s0, s2);
        exchange(s1, s3);
        exchange(s1, s2);
        // The four darkest of the kept four (rising) and the sorted four read from s3 (falling).
        dark0 = _mm256_min_epu8(dark0, s3);
        dark1 = _mm256_min_epu8(dark1, s2);
        dark2 = _mm256_min_epu8(dark2, s1);
        dark3 = _mm256_min_epu8(dark3, s0);
        exchange(dark0, dark2);
        exchange(dark1, dark3);
        exchange(dark0, dark1);
        // This last exchange on either side changes no level: without it every pixel below the last
        // kept rank is still kept. It puts the greatest kept pixel last (the least on the light side),
        // where it bounds the levels the kept pixels count exactly, so more bisection steps are
        // answered without a pass.
        exchange(dark2, dark3);
        // The three lightest of the kept three (falling) and the four's lightest three read from s1
        // (rising): the lightest of them all lies at one end, the other two are put in order after it.
        light0 = _mm256_max_epu8(light0, s1);
        light1 = _mm256_max_epu8(light1, s2);
        light2 = _mm256_max_epu8(light2, s3);
        exchange(light2, light0);
        exchange(light2, light1);
    }
    const __m256i dark[keptDark] = {dark0, dark1, dark2, dark3};
    const __m256i light[keptLight] = {light0, light1, light2};
    const int darkest = LaneMin(dark[0]);
    const int lightest = LaneMax(light[0]);
    // Levels below `lowExact` (above `highExact`) are counted exactly by the kept pixels.
    const int lowExact = LaneMin(dark[keptDark - 1]);
    const int highExact = LaneMax(light[keptLight - 1]);
    auto keptAtOrBelow = [&](int level) __attribute__((target("avx2"))) {
        const __m256i bound = _mm256_set1_epi8(static_cast<char>(level));
        int n = 0;
        for (const __m256i& v : dark)
            n += __builtin_popcount(static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_subs_epu8(v, bound), zero))));
        return n;
    };
    auto keptAtOrAbove = [&](int level) __attribute__((target("avx2"))) {
        const __m256i bound = _mm256_set1_epi8(static_cast<char>(level));
        int n = 0;
        for (const __m256i& v : light)
            n += __builtin_popcount(static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_subs_epu8(bound, v), zero))));
        return n;
    };
    int lowFrom = darkest, lowTo = lightest;   // the low level lies in [lowFrom, lowTo]
    int highFrom = darkest, highTo = lightest; // the high level lies in [highFrom, highTo]
    // The columns' darkest pixels, one a lane, all lie at or below the greatest of them, and their
    // lightest at or above the least: with fewer outliers than lanes, each level lies on that side,
    // which spares the bisection its first steps on a block of even paper.
    if (outliers < 32) {
        lowTo = LaneMax(dark[0]);
        highFrom = LaneMin(light[0]);
    }
    // More than `outliers` kept pixels at or below a level put the low level at or below it at any
    // level; `outliers` or fewer put it above only where the count is exact. Each side is settled
    // from the kept pixels as far as they tell, then a pass over the block takes one step on each
    // side still open.
    auto settleLow = [&]() __attribute__((target("avx2"))) {
        while (lowFrom < lowTo) {
            const int mid = (lowFrom + lowTo) / 2;
            if (keptAtOrBelow(mid) > outliers)
                lowTo = mid;
            else if (mid < lowExact)
                lowFrom = mid + 1;
            else
                return;
        }
    };
    auto settleHigh = [&]() __attribute__((target("avx2"))) {
        while (highFrom < highTo) {
            const int mid = (highFrom + highTo + 1) / 2;
            if (keptAtOrAbove(mid) > outliers)
                highFrom = mid;
            else if (mid > highExact)
                highTo = mid - 1;
            else
                return;
        }
    };
    settleLow();
    settleHigh();
    // A pass counts only the sides still open: most blocks crossed by print leave only the low one.
    auto countPass = [&](int level, bool below) __attribute__((target("avx2"))) {
        const __m256i bound = _mm256_set1_epi8(static_cast<char>(level));
        __m256i count = zero;
        // Written out row by row, as the rank pass.
#pragma GCC unroll blockSize
        for (int r = row; r < row + 32; ++r) {
            const __m256i p = Load32(lines[r] + col);
            count = _mm256_sub_epi8(
                count,
                _mm256_cmpeq_epi8(below ? _mm256_subs_epu8(p, bound) : _mm256_subs_epu8(bound, p), zero));
        }
        return LaneTotal(count);
    };
    while (lowFrom < lowTo && highFrom < highTo) {
        const int lowMid = (lowFrom + lowTo) / 2;
        const int highMid = (highFrom + highTo + 1) / 2;
        const __m256i lowBound = _mm256_set1_epi8(static_cast<char>(lowMid));
        const __m256i highBound = _mm256_set1_epi8(static_cast<char>(highMid));
        __m256i atOrBelow = zero;
        __m256i atOrAbove = zero;
        // Written out row by row, as the rank pass.
#pragma GCC unroll blockSize
        for (int r = row; r < row + 32; ++r) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines[r] + col));
            atOrBelow = _mm256_sub_epi8(atOrBelow, _mm256_cmpeq_epi8(_mm256_subs_epu8(p, lowBound), zero));
            atOrAbove = _mm256_sub_epi8(atOrAbove, _mm256_cmpeq_epi8(_mm256_subs_epu8(highBound, p), zero));
        }
        if (LaneTotal(atOrBelow) > outliers)
            lowTo = lowMid;
        else
            lowFrom = lowMid + 1;
        settleLow();
        if (LaneTotal(atOrAbove) > outliers)
            highFrom = highMid;
        else
            highTo = highMid - 1;
        settleHigh();
    }
    while (lowFrom < lowTo) {
        const int mid = (lowFrom + lowTo) / 2;
        if (countPass(mid, true) > outliers)
            lowTo = mid;
        else
            lowFrom = mid + 1;
        settleLow();
    }
    while (highFrom < highTo) {
        const int mid = (highFrom + highTo + 1) / 2;
        if (countPass(mid, false) > outliers)
            highFrom = mid;
        else
            highTo = mid - 1;
        settleHigh();
    }
    low = lowFrom;
    high = highFrom;
    return true;
}

AZ_WIDE int RelaxLeftwardWide(unsigned char* d, const unsigned char* bw, int cols,
                              int unchangedBefore) noexcept {
    // The 16-byte form's prefix minimum on both halves at once, each half from its own end; then the
    // upper half takes the depth right of the 32 and the lower half the upper half's first depth.
    constexpr int lanes = 32;
    alignas(32) unsigned char fillBytes[4][lanes];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < lanes; ++i)
            fillBytes[k][i] = i % 16 >= 16 - (1 << k) ? 255 : 0;
    const __m256i f1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(fillBytes[0]));
    const __m256i f2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(fillBytes[1]));
    const __m256i f4 = _mm256_load_si256(reinterpret_cast<const __m256i*>(fillBytes[2]));
    const __m256i f8 = _mm256_load_si256(reinterpret_cast<const __m256i*>(fillBytes[3]));
    const __m256i one = _mm256_set1_epi8(1);
    int c = cols - 1 - lanes;
    __m256i carry = _mm256_set1_epi8(static_cast<char>(d[cols - 1]));
    // Left of `unchangedBefore` the row is already relaxed along itself: once the depth at `end` does
    // not lower the one before it, nothing further left changes.
    int settledFrom = unchangedBefore;
    auto settledBefore = [&](int end) {
        return end <= settledFrom && d[end - 1] <= d[end] + (bw[end - 1] != bw[end]);
    };
    // The second pass takes the few columns left as the 32 from column 0, which overlap depths
    // already final: relaxed already, the scan leaves them as they are.
    for (int pass = 0; pass < 2; ++pass) {
        // Two blocks a step: most blocks take the short way, of which the loop's count and test
        // were a sixth.
#pragma GCC unroll blocksPerStep
        for (; c >= 0; c -= lanes) {
            if (settledBefore(c + lanes)) return 0;
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + c));
            __m256i sum = _mm256_andnot_si256(
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bw + c)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bw + c + 1))),
                one);
            // No depth of the 32 above its right neighbour's (the one right of the 32 already final) plus
            // their change: the scan would leave them all as they are.
            const __m256i bound = _mm256_adds_epu8(Load32(d + c + 1), sum);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, bound), bound)) == -1) {
                carry = _mm256_set1_epi8(static_cast<char>(d[c]));
                continue;
            }
            v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_srli_si256(v, 1), f1), sum));
            sum = _mm256_adds_epu8(sum, _mm256_srli_si256(sum, 1));
            v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_srli_si256(v, 2), f2), sum));
            sum = _mm256_adds_epu8(sum, _mm256_srli_si256(sum, 2));
            v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_srli_si256(v, 4), f4), sum));
            sum = _mm256_adds_epu8(sum, _mm256_srli_si256(sum, 4));
            v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_srli_si256(v, 8), f8), sum));
            sum = _mm256_adds_epu8(sum, _mm256_srli_si256(sum, 8));
            const __m256i upper = _mm256_min_epu8(v, _mm256_adds_epu8(carry, sum));
            const __m256i upperFirst = _mm256_broadcastb_epi8(_mm256_extracti128_si256(upper, 1));
            const __m256i lower = _mm256_min_epu8(v, _mm256_adds_epu8(upperFirst, sum));
            const __m256i out = _mm256_blend_epi32(lower, upper, 0xF0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + c), out);
            carry = _mm256_broadcastb_epi8(_mm256_castsi256_si128(out));
        }
        const int left = c + lanes;
        if (left <= 0 || cols - 1 < lanes) break;
        if (settledBefore(left)) return 0;
        // The last of these 32 is final already: its test would say nothing of the rest.
        settledFrom = 0;
        c = 0;
        carry = _mm256_set1_epi8(static_cast<char>(d[lanes]));
    }
    return c + lanes;
}

namespace {

// 255 in the lowest (rightward) or highest (leftward) `shift` bytes of each 16-byte half, 1 << k for
// k = 0..3: the bytes the doubling step shifts in from outside the half.
struct WideFills {
    __m256i f[4];
};

AZ_WIDE WideFills MakeWideFills(bool toRight) noexcept {
    alignas(32) unsigned char bytes[4][32];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 32; ++i)
            bytes[k][i] = (toRight ? i % 16 < (1 << k) : i % 16 >= 16 - (1 << k)) ? 255 : 0;
    WideFills fills;
    for (int k = 0; k < 4; ++k)
        fills.f[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes[k]));
    return fills;
}

// The change between each pixel and its neighbour `bwNext`, 1 or 0 per lane.
AZ_WIDE inline __m256i ChangesWide(const unsigned char* bw, const unsigned char* bwNext) noexcept {
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(Load32(bw), Load32(bwNext)), _mm256_set1_epi8(1));
}

// The prefix minimum of 32 depths `v` with the colour changes `change` between them, rightward: the
// 16-byte form on both halves at once, then the lower half takes `carry` (the depth left of the 32 in
// every lane) and the upper half the lower half's last depth. `carry` becomes the last depth.
AZ_WIDE inline __m256i ScanRightWide(__m256i v, __m256i change, __m256i& carry,
                                     const WideFills& fills) noexcept {
    __m256i sum = change;
    v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_slli_si256(v, 1), fills.f[0]), sum));
    sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 1));
    v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_slli_si256(v, 2), fills.f[1]), sum));
    sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 2));
    v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_slli_si256(v, 4), fills.f[2]), sum));
    sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 4));
    v = _mm256_min_epu8(v, _mm256_adds_epu8(_mm256_or_si256(_mm256_slli_si256(v, 8), fills.f[3]), sum));
    sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 8));
    const __m256i lower = _mm256_min_epu8(v, _mm256_adds_epu8(carry, sum));
    const __m256i lowerLast = _mm256_broadcastb_epi8(_mm_srli_si128(_mm256_castsi256_si128(lower), 15));
    const __m256i upper = _mm256_min_epu8(v, _mm256_adds_epu8(lowerLast, sum));
    const __m256i out = _mm256_blend_epi32(lower, upper, 0xF0);
    carry = _mm256_broadcastb_epi8(_mm_srli_si128(_mm256_extracti128_si256(out, 1), 15));
    return out;
}

} // namespace

AZ_WIDE int DescendRowWide(unsigned char* d, const unsigned char* bw, const unsigned char* dUp,
                           const unsigned char* bwUp, int cols, int pastDeepest) noexcept {
    constexpr int lanes = 32;
    const WideFills fills = MakeWideFills(true);
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i past = _mm256_set1_epi8(static_cast<char>(pastDeepest));
    int c = 1;
    __m256i carry = _mm256_set1_epi8(static_cast<char>(d[0]));
    // The second pass takes the few columns left as the last 32 of the row: those it shares with the
    // block before come out as they did, each depth being a function of the row above, the colours
    // and the depth left of the 32.
    for (int pass = 0; pass < 2; ++pass) {
        // Two blocks a step: most blocks take the short way, of which the loop's count and test
        // were a sixth.
#pragma GCC unroll blocksPerStep
        for (; c + lanes <= cols; c += lanes) {
            const __m256i down = _mm256_adds_epu8(Load32(dUp + c), ChangesWide(bw + c, bwUp + c));
            const __m256i tooDeep = _mm256_cmpeq_epi8(_mm256_max_epu8(down, past), down);
            const __m256i start = _mm256_sub_epi8(down, _mm256_and_si256(tooDeep, two));
            const __m256i change = ChangesWide(bw + c, bw + c - 1);
            // No depth of the 32 above its left neighbour's (the carry for the first) plus their colour
            // change: the scan would leave them all as they are.
            const __m256i before =
                _mm256_alignr_epi8(start, _mm256_permute2x128_si256(start, carry, 0x02), 15);
            const __m256i bound = _mm256_adds_epu8(before, change);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(start, bound), bound)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + c), start);
                carry = _mm256_broadcastb_epi8(_mm_srli_si128(_mm256_extracti128_si256(start, 1), 15));
                continue;
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + c),
                                ScanRightWide(start, change, carry, fills));
        }
        if (c >= cols || cols - lanes < 1) break;
        c = cols - lanes;
        carry = _mm256_set1_epi8(static_cast<char>(d[c - 1]));
    }
    return c;
}

AZ_WIDE int DeepestWide(const unsigned char* d, int count) noexcept {
    constexpr int lanes = 32;
    __m256i m = _mm256_setzero_si256();
    int c = 0;
    // Four blocks a step: the loop's count and test were more than the block's own work.
#pragma GCC unroll deepestBlocksPerStep
    for (; c + lanes <= count; c += lanes)
        m = _mm256_max_epu8(m, Load32(d + c));
    // The last few as the last 32, read twice in part.
    if (c < count && count >= lanes) {
        m = _mm256_max_epu8(m, Load32(d + count - lanes));
        c = count;
    }
    int deepest = LaneMax(m);
    for (; c < count; ++c)
        deepest = std::max<int>(deepest, d[c]);
    return deepest;
}

AZ_WIDE int UnloweredWide(const unsigned char* d, const unsigned char* bw, const unsigned char* from,
                          const unsigned char* bwFrom, int cols) noexcept {
    constexpr int lanes = 32;
    int c = 0;
    // Two blocks a step: the loop's count and test were a quarter of a block's work.
#pragma GCC unroll blocksPerStep
    for (; c + lanes <= cols; c += lanes) {
        const __m256i old = Load32(d + c);
        const __m256i stepped =
            _mm256_min_epu8(old, _mm256_adds_epu8(Load32(from + c), ChangesWide(bw + c, bwFrom + c)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(stepped, old)) != -1) break;
    }
    return c;
}

AZ_WIDE int RelaxRightwardWide(unsigned char* d, const unsigned char* bw, const unsigned char* from,
                               const unsigned char* bwFrom, int c, int cols, int& last) noexcept {
    constexpr int lanes = 32;
    const WideFills fills = MakeWideFills(true);
    __m256i carry = _mm256_set1_epi8(static_cast<char>(d[c - 1]));
    bool carried = true; // carry holds d[c - 1]
    for (; c + lanes <= cols; c += lanes) {
        const __m256i old = Load32(d + c);
        const __m256i stepped =
            _mm256_min_epu8(old, _mm256_adds_epu8(Load32(from + c), ChangesWide(bw + c, bwFrom + c)));
        // The row is relaxed along itself already: 32 depths that the row beside lowers nowhere and
        // whose first the depth before them does not lower stay as they are.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(stepped, old)) == -1 &&
            d[c] <= d[c - 1] + (bw[c] != bw[c - 1])) {
            carried = false;
            continue;
        }
        if (!carried) carry = _mm256_set1_epi8(static_cast<char>(d[c - 1]));
        carried = true;
        const __m256i v = ScanRightWide(stepped, ChangesWide(bw + c, bw + c - 1), carry, fills);
        const unsigned changed = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, old)));
        if (changed & 0xFFFF0000u)
            last = c + lanes - 1;
        else if (changed != 0)
            last = c + lanes / 2 - 1;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + c), v);
    }
    return c;
}

#undef AZ_WIDE

int T_AZ_Options::FlatCalcThreshold(int col, int row, int size) {
    return FlatCalcThreshold0(col, row, size);
}

bool T_AZ_Options::BlockRange(int row, int rowEnd, int col, int colEnd, unsigned char& darkest,
                              unsigned char& lightest) const {
    constexpr int lanes = 16;
    __m128i darkLanes = _mm_set1_epi8(-1);
    __m128i lightLanes = _mm_setzero_si128();
    darkest = 255;
    lightest = 0;
    for (int r = row; r < rowEnd; ++r) {
        const unsigned char* line = SourceLines[r];
        if (line == nullptr) return false;
        int c = col;
        for (; c + lanes <= colEnd; c += lanes) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c));
            darkLanes = _mm_min_epu8(darkLanes, p);
            lightLanes = _mm_max_epu8(lightLanes, p);
        }
        for (; c < colEnd; ++c) {
            darkest = std::min(darkest, line[c]);
            lightest = std::max(lightest, line[c]);
        }
    }
    alignas(16) unsigned char lane[2][lanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane[0]), darkLanes);
    _mm_store_si128(reinterpret_cast<__m128i*>(lane[1]), lightLanes);
    for (int i = 0; i < lanes; ++i) {
        darkest = std::min(darkest, lane[0][i]);
        lightest = std::max(lightest, lane[1][i]);
    }
    return true;
}

int T_AZ_Options::FlatCalcThreshold0(int col, int row, int size) {
    const int colEnd = col + size < ImageCols ? col + size : ImageCols;
    const int rowEnd = row + size < ImageRows ? row + size : ImageRows;
    // A whole block: the two levels by bisection on counts, 32 pixels at a time. The histogram below
    // takes about four instructions a pixel; a bisection step about one for every eight, and a block
    // of paper and print needs a few steps.
    if (rowEnd - row == blockSize && colEnd - col == blockSize && HasWideVectors()) {
        int low = 0;
        int high = 0;
        if (!BlockLevelsWide(SourceLines, row, col, blockSize * blockSize / outlierShare, low, high))
            return -1;
        return LevelsThreshold(low, high);
    }
    // The block's darkest and lightest level first, 32 or sixteen pixels at a time.
    unsigned char darkest = 255;
    unsigned char lightest = 0;
    if (HasWideVectors()) {
        if (!BlockRangeWide(SourceLines, row, rowEnd, col, colEnd, darkest, lightest)) return -1;
    } else if (!BlockRange(row, rowEnd, col, colEnd, darkest, lightest)) {
        return -1;
    }
    int low = darkest;
    int high = lightest;
    // Four partial histograms, each set and read only between those two levels: on an even page most
    // pixels of a block share one or two levels, and counting them all in one table makes every
    // increment wait for the last.
    uint16_t partial[4][256];
    for (auto& table : partial)
        std::fill(table + darkest, table + lightest + 1, uint16_t{0});
    int n = 0;
    for (int r = row; r < rowEnd; ++r) {
        const unsigned char* line = SourceLines[r];
        int c = col;
        for (; c + 4 <= colEnd; c += 4) {
            ++partial[0][line[c]];
            ++partial[1][line[c + 1]];
            ++partial[2][line[c + 2]];
            ++partial[3][line[c + 3]];
        }
        for (; c < colEnd; ++c)
            ++partial[0][line[c]];
        n += colEnd > col ? colEnd - col : 0;
    }
    auto count = [&](int v) { return partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v]; };
    const int k = n / outlierShare;
    for (int sum = 0; low < 255; ++low) {
        sum += count(low);
        if (sum > k) break;
    }
    for (int sum = 0; high > 0; --high) {
        sum += count(high);
        if (sum > k) break;
    }
    return LevelsThreshold(low, high);
}

void T_AZ_Options::FlatBlackWhite(int col, int row, int size, int t) {
    const int colEnd = col + size < ImageCols ? col + size : ImageCols;
    const int rowEnd = row + size < ImageRows ? row + size : ImageRows;
    // Sixteen pixels at a time: a saturating difference is nonzero exactly where a pixel is above the
    // light bound (below the dark bound); bounds past the byte range select nothing.
    constexpr int lanes = 16;
    const __m128i lightBound = _mm_set1_epi8(static_cast<char>(std::min(t + greyBand, 255)));
    const __m128i darkBound = _mm_set1_epi8(static_cast<char>(std::max(t - greyBand, 0)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i greyLanes = _mm_set1_epi8(static_cast<char>(grey));
    for (int r = row; r < rowEnd; ++r) {
        const unsigned char* src = SourceLines[r];
        unsigned char* dst = BW[r];
        int c = col;
        for (; c + lanes <= colEnd; c += lanes) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
            const __m128i notLight = _mm_cmpeq_epi8(_mm_subs_epu8(p, lightBound), zero);
            const __m128i notDark = _mm_cmpeq_epi8(_mm_subs_epu8(darkBound, p), zero);
            // Light: all bits set; dark: none; between: grey.
            const __m128i light = _mm_xor_si128(notLight, _mm_set1_epi8(-1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c),
                             _mm_or_si128(light, _mm_and_si128(_mm_and_si128(notLight, notDark), greyLanes)));
        }
        for (; c < colEnd; ++c) {
            const int p = src[c];
            dst[c] = p > t + greyBand ? 255 : (p < t - greyBand ? 0 : grey);
        }
    }
}

bool T_AZ_Options::Binarize() {
    // One row of blocks at a time, each pass right behind the one before while the rows are still in
    // the cache: thresholds and binarisation of the block row, the clean-up of every row whose row below
    // is now binarised, then the noise test of the block row above, whose rows and the row below them
    // are now clean, and the depth map's first downward sweep over its rows. The results are those of
    // whole-image passes one after another.
    const int rows = ImageRows;
    const int cols = ImageCols;
    int cleaned = 0;
    const bool wide = HasWideVectors();
    for (int top = 0; top < rows; top += 32) {
        const int bottom = std::min(top + 32, rows);
        unsigned char* thresholds = BlockThreshold[top / 32];
        for (int col = 0; col < cols; col += 32) {
            const int t = FlatCalcThreshold(col, top, 32);
            if (t < 0) {
                if (wide)
                    BlackWhiteRowsWide(SourceLines, BW.Rows(), top, bottom, col, thresholds, greyBand,
                                       wideGrey);
                return false;
            }
            thresholds[col / 32] = static_cast<unsigned char>(t);
            // Where the processor has AVX2, the block row is binarised row by row once its thresholds
            // are all known.
            if (!wide) FlatBlackWhite(col, top, 32, t);
        }
        if (wide)
            BlackWhiteRowsWide(SourceLines, BW.Rows(), top, bottom, cols, thresholds, greyBand, wideGrey);
        const int cleanEnd = bottom == rows ? rows : bottom - 1;
        ReGray(cleaned, cleanEnd);
        cleaned = cleanEnd;
        if (top > 0) {
            MarkNoiseBlocks(top - 32);
            DescendRows(top - 32, top);
        }
    }
    if (rows > 0) {
        const int lastTop = (rows - 1) / 32 * 32;
        MarkNoiseBlocks(lastTop);
        DescendRows(lastTop, rows);
    }
    return true;
}

void T_AZ_Options::ReGray(int from, int end) {
    // Before this pass the image holds only 0, 128 and 255, so a neighbour is "like" when it equals the
    // pixel. Sixteen pixels at a time count their like neighbours (each equal neighbour's mask of -1
    // taken away from the count) and keep their colour when it is not grey and three or more
    // neighbours share it; the last few pixels of a row are counted one by one. Rows are rewritten
    // in place, in order from the first: the row above and the row itself are read from copies taken
    // before they were rewritten, the row below is still untouched. Grey pixels and specks end light;
    // border pixels are only told apart from grey.
    const int cols = ImageCols;
    if (ImageRows <= 0 || cols <= 0) return;
    // Where the processor has AVX2 the binarisation wrote no pixel grey, and rows of 34 or more are
    // cleaned whole 32 pixels at a time (CleanUpRowWide), which reads the row itself before rewriting
    // it and its neighbours only through the dark triples: nothing is left but that pass over each
    // inner row, with the triples' three rows turned round by pointer, and no row is copied aside.
    if (HasWideVectors() && cols >= 34) {
        const size_t n = static_cast<size_t>(cols);
        // The dark triples of the first two rows, as they are before the pass, for the first inner
        // row's 32-pixel blocks.
        if (from == 0 && ImageRows > 2) {
            TriplesAbove = 0;
            DarkTriplesWide(BW[0], DarkTriples.data(), cols);
            DarkTriplesWide(BW[1], DarkTriples.data() + n, cols);
        }
        unsigned char* rowTriples[3];
        for (int i = 0; i < 3; ++i)
            rowTriples[i] = DarkTriples.data() + static_cast<size_t>((TriplesAbove + i) % 3) * n;
        int cleanedRows = 0;
        for (int r = std::max(from, 1); r < std::min(end, ImageRows - 1); ++r, ++cleanedRows) {
            const unsigned char* const aboveTriples[2] = {rowTriples[0], rowTriples[1]};
            CleanUpRowWide(BW[r], BW[r + 1], aboveTriples, rowTriples[2], BW[r], cols, minLikeNeighbours);
            std::rotate(rowTriples, rowTriples + 1, rowTriples + 3);
        }
        TriplesAbove = (TriplesAbove + cleanedRows) % 3;
        return;
    }
    auto lightenGrey = [](unsigned char* line, int from, int to) {
        for (int c = from; c < to; ++c)
            if (line[c] == grey) line[c] = 255;
    };
    constexpr int lanes = 16;
    const __m128i greyLanes = _mm_set1_epi8(static_cast<char>(grey));
    const __m128i minLike = _mm_set1_epi8(minLikeNeighbours);
    const __m128i allSet = _mm_set1_epi8(-1);
    for (int r = from; r < end; ++r) {
        unsigned char* out = BW[r];
        unsigned char* above = RowCopies.data() + static_cast<size_t>(RowAbove) * cols;
        unsigned char* middle = RowCopies.data() + static_cast<size_t>(1 - RowAbove) * cols;
        if (r == 0) {
            std::memcpy(above, out, static_cast<size_t>(cols));
            lightenGrey(out, 0, cols);
            continue;
        }
        if (r == ImageRows - 1) {
            lightenGrey(out, 0, cols);
            continue;
        }
        std::memcpy(middle, out, static_cast<size_t>(cols));
        RowAbove = 1 - RowAbove;
        if (cols > 2) {
            const unsigned char* rows[3] = {above, middle, BW[r + 1]};
            int c = 1;
            auto cleanSixteen = [&](int at) {
                auto load = [&](int dr, int dc) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[dr] + at + dc));
                };
                const __m128i mid = load(1, 0);
                __m128i like = _mm_setzero_si128();
                for (int dr = 0; dr < 3; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        if (dr != 1 || dc != 0) like = _mm_sub_epi8(like, _mm_cmpeq_epi8(load(dr, dc), mid));
                const __m128i keep = _mm_andnot_si128(_mm_cmpeq_epi8(mid, greyLanes),
                                                      _mm_cmpeq_epi8(_mm_max_epu8(like, minLike), like));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                                 _mm_or_si128(mid, _mm_xor_si128(keep, allSet)));
            };
            for (; c + lanes < cols; c += lanes)
                cleanSixteen(c);
            // The last few pixels as the sixteen ending at the last inner one: each pixel is taken from
            // the copies and the untouched row below alone, so those done twice come out the same.
            if (c < cols - 1 && cols - 1 - lanes >= 1) {
                cleanSixteen(cols - 1 - lanes);
                c = cols - 1;
            }
            for (; c < cols - 1; ++c) {
                const unsigned char v = middle[c];
                int like = 0;
                for (int dr = 0; dr < 3; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        if (dr != 1 || dc != 0) like += rows[dr][c + dc] == v ? 1 : 0;
                out[c] = (v == grey || like < minLikeNeighbours) ? 255 : v;
            }
            lightenGrey(out, 0, 1);
            lightenGrey(out, cols - 1, cols);
        } else {
            lightenGrey(out, 0, cols);
        }
    }
}

namespace {

// Horizontal relaxation of one depth row: each depth becomes at most its neighbour's plus one where
// their colours differ and at most the neighbour's where they agree. Depths keep the parity of their
// colour (light odd, dark even), so this is the same as taking 2 away until a depth is at most its
// neighbour's plus one, and it is a running minimum: d[c] = min(d[c], d[c-1] + e[c]) left to right,
// the mirror right to left. On noise the colour changes at nearly every pixel, where a branch per
// pixel mispredicted half the time; sixteen pixels are taken at once instead, by a prefix minimum in
// four doubling steps (each lane takes the minimum over the lane 1, 2, 4 and 8 before it, plus the
// colour changes between) and then the last depth of the previous sixteen. Sums saturate at 255,
// above every depth, so a saturated candidate never wins.

constexpr int lanes = 16;

inline unsigned char Relax(unsigned char d, unsigned char neighbour, bool differ) {
    return std::min(d, static_cast<unsigned char>(neighbour + (differ ? 1 : 0)));
}

// The colour change between each pixel and its neighbour `bwNext`, 1 or 0 per lane.
inline __m128i Changes(const unsigned char* bw, const unsigned char* bwNext) {
    const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bw)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bwNext)));
    return _mm_andnot_si128(same, _mm_set1_epi8(1));
}

// 255 in the lowest (ToRight) or highest bytes the doubling step shifts in, so that no lane takes a
// depth from outside the sixteen.
template <int shift, bool toRight> inline __m128i Fill() {
    alignas(16) unsigned char bytes[lanes];
    for (int i = 0; i < lanes; ++i)
        bytes[i] = (toRight ? i < shift : i >= lanes - shift) ? 255 : 0;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

template <int shift, bool toRight> inline void Step(__m128i& d, __m128i& sum, __m128i fill) {
    const __m128i fromD = toRight ? _mm_slli_si128(d, shift) : _mm_srli_si128(d, shift);
    const __m128i fromSum = toRight ? _mm_slli_si128(sum, shift) : _mm_srli_si128(sum, shift);
    d = _mm_min_epu8(d, _mm_adds_epu8(_mm_or_si128(fromD, fill), sum));
    sum = _mm_adds_epu8(sum, fromSum);
}

template <bool toRight> struct Fills {
    __m128i f1 = Fill<1, toRight>(), f2 = Fill<2, toRight>(), f4 = Fill<4, toRight>(),
            f8 = Fill<8, toRight>();
};

template <bool toRight>
inline __m128i ScanBlock(__m128i d, __m128i change, __m128i carry, const Fills<toRight>& f) {
    __m128i sum = change;
    Step<1, toRight>(d, sum, f.f1);
    Step<2, toRight>(d, sum, f.f2);
    Step<4, toRight>(d, sum, f.f4);
    Step<8, toRight>(d, sum, f.f8);
    return _mm_min_epu8(d, _mm_adds_epu8(carry, sum));
}

// The last (ToRight) or the first byte of v in every lane, kept in registers: only this and the
// final minimum wait for the previous sixteen pixels.
template <bool toRight> inline __m128i Spread(__m128i v) {
    if (toRight) {
        const __m128i high = _mm_shufflehi_epi16(_mm_unpackhi_epi8(v, v), 0xFF);
        return _mm_unpackhi_epi64(high, high);
    }
    const __m128i low = _mm_shufflelo_epi16(_mm_unpacklo_epi8(v, v), 0);
    return _mm_unpacklo_epi64(low, low);
}

// The downward sweep's row: each depth from the one above, plus one where the colour changes (a depth
// past the deepest kept steps back by 2, keeping its parity), the first pixel reduced to 0 or 1, then
// relaxed rightward in the same pass over the row.
void DescendRow(unsigned char* d, const unsigned char* bw, const unsigned char* dUp,
                const unsigned char* bwUp, int cols) {
    auto vertical = [&](int c) {
        const int v = dUp[c] + (bw[c] != bwUp[c] ? 1 : 0);
        return static_cast<unsigned char>(v > maxDepth ? v - 2 : v);
    };
    d[0] = static_cast<unsigned char>(vertical(0) & 1);
    const Fills<true> fills;
    const __m128i pastDeepest = _mm_set1_epi8(static_cast<char>(maxDepth + 1));
    const __m128i two = _mm_set1_epi8(2);
    // 32 at a time first where the processor can.
    int c = HasWideVectors() ? DescendRowWide(d, bw, dUp, bwUp, cols, maxDepth + 1) : 1;
    __m128i carry = _mm_set1_epi8(static_cast<char>(d[c - 1]));
    for (; c + lanes <= cols; c += lanes) {
        const __m128i down = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dUp + c)),
                                           Changes(bw + c, bwUp + c));
        const __m128i tooDeep = _mm_cmpeq_epi8(_mm_max_epu8(down, pastDeepest), down);
        const __m128i start = _mm_sub_epi8(down, _mm_and_si128(tooDeep, two));
        const __m128i v = ScanBlock<true>(start, Changes(bw + c, bw + c - 1), carry, fills);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), v);
        carry = Spread<true>(v);
    }
    for (; c < cols; ++c)
        d[c] = Relax(vertical(c), d[c - 1], bw[c] != bw[c - 1]);
}

// d[c] = min(d[c], d[c+1] + (bw[c] != bw[c+1])) for c = cols-2 down to 0. Columns left of
// `unchangedBefore` hold a row already relaxed this way, which the pass may stop short of.
void RelaxLeftward(unsigned char* d, const unsigned char* bw, int cols, int unchangedBefore = 0) {
    // Depths from `done` on are final: 32 at a time first where the processor can.
    const int done = HasWideVectors() ? RelaxLeftwardWide(d, bw, cols, unchangedBefore) : cols - 1;
    const Fills<false> fills;
    int c = done - lanes;
    __m128i carry = _mm_set1_epi8(static_cast<char>(d[done]));
    for (; c >= 0; c -= lanes) {
        __m128i* at = reinterpret_cast<__m128i*>(d + c);
        const __m128i v = ScanBlock<false>(_mm_loadu_si128(at), Changes(bw + c, bw + c + 1), carry, fills);
        _mm_storeu_si128(at, v);
        carry = Spread<false>(v);
    }
    for (c += lanes - 1; c >= 0; --c)
        d[c] = Relax(d[c], d[c + 1], bw[c] != bw[c + 1]);
}

// Lowers each depth of row d to at most the depth of the same pixel in row `from` plus one when their
// colours differ, then along the row both ways. The row was already relaxed along itself, so nothing
// left of the first sixteen pixels that the row above or below lowers can change, and a row that it
// lowers nowhere (most rows of a page after the first upward sweep) stays as it is. From there the
// step and the rightward relaxation are one pass, and the leftward one starts at the last pixel
// that pass changed. Answers whether any depth of the row was lowered.
bool RelaxRow(unsigned char* d, const unsigned char* bw, const unsigned char* from,
              const unsigned char* bwFrom, int cols) {
    auto loadAt = [](const unsigned char* row, int c) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
    };
    auto stepped = [&](int c) {
        return _mm_min_epu8(loadAt(d, c), _mm_adds_epu8(loadAt(from, c), Changes(bw + c, bwFrom + c)));
    };
    auto steppedAt = [&](int c) { return Relax(d[c], from[c], bw[c] != bwFrom[c]); };
    const bool wide = HasWideVectors();
    int c = wide ? UnloweredWide(d, bw, from, bwFrom, cols) : 0;
    while (c + lanes <= cols && _mm_movemask_epi8(_mm_cmpeq_epi8(stepped(c), loadAt(d, c))) == 0xFFFF)
        c += lanes;
    if (c + lanes > cols) {
        while (c < cols && steppedAt(c) == d[c])
            ++c;
        if (c == cols) return false;
    }
    // Nothing left of here changes below but through the leftward relaxation.
    const int firstLowered = c;
    // Rows of the same colours, both already relaxed along them: their least is relaxed too, so
    // nothing but the step remains.
    if (std::memcmp(bw, bwFrom, static_cast<size_t>(cols)) == 0) {
        for (; c + lanes <= cols; c += lanes)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), _mm_min_epu8(loadAt(d, c), loadAt(from, c)));
        for (; c < cols; ++c)
            d[c] = std::min(d[c], from[c]);
        return true;
    }
    int last = -1;
    if (c == 0) {
        const unsigned char lowered = steppedAt(0);
        if (lowered != d[0]) last = 0;
        d[0] = lowered;
        c = 1;
    }
    if (wide) c = RelaxRightwardWide(d, bw, from, bwFrom, c, cols, last);
    const Fills<true> fills;
    __m128i carry = _mm_set1_epi8(static_cast<char>(d[c - 1]));
    for (; c + lanes <= cols; c += lanes) {
        const __m128i old = loadAt(d, c);
        const __m128i v = ScanBlock<true>(stepped(c), Changes(bw + c, bw + c - 1), carry, fills);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, old)) != 0xFFFF) last = c + lanes - 1;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), v);
        carry = Spread<true>(v);
    }
    for (; c < cols; ++c) {
        const unsigned char lowered = Relax(steppedAt(c), d[c - 1], bw[c] != bw[c - 1]);
        if (lowered != d[c]) last = c;
        d[c] = lowered;
    }
    if (last < 0) return false;
    RelaxLeftward(d, bw, std::min(last + 2, cols), firstLowered);
    return true;
}

// Sweeps after the first downward one: each pair lets the depth follow paths that turn once more
// between going down and going up.
constexpr int maxExtraSweeps = 2;

} // namespace

void T_AZ_Options::MarkNoiseBlocks(int top) {
    const int rows = ImageRows;
    const int cols = ImageCols;
    const int blockCols = (cols + 31) / 32;
    constexpr int groupLanes = 16;
    const __m128i one = _mm_set1_epi8(1);
    unsigned char* const* image = BW.Rows();
    const bool wide = HasWideVectors();
    auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const int bottom = std::min(top + 32, rows);
    // Only pixels with all four neighbours inside the image are looked at.
    const int first = std::max(top, 1);
    const int end = std::min(bottom, rows - 1);
    unsigned char* noise = NoiseBlock[top / 32];
    NoiseInBlockRow[top / 32] = 0;
    // Where the processor can, each row is read once, as bits (the clean-up pass left only 0 and 255, so
    // a bit tells a pixel's colour whole), and eight blocks are counted at a time;
    // else sixteen pixels at a time (at the image's edges moved inside, the lanes outside the group left
    // out), pixel by pixel only in images narrower than 18 columns.
    const bool bitRows = wide && cols >= 32;
    if (bitRows) {
        int* counts = ThinCounts.data();
        if (end > first) {
            const ptrdiff_t stride = ThinBitsStride;
            uint32_t* bits = ThinBits.data() + 1; // a word before each row: the first block's left neighbour
            LightBitsWide(image, first - 1, end + 1, cols, bits, stride);
            ThinPlacesBitsWide(bits, stride, end - first + 2, cols, counts);
        } else {
            std::fill_n(counts, blockCols, 0);
        }
    }
    for (int b = 0; b < blockCols; ++b) {
        int thin = bitRows ? ThinCounts[static_cast<size_t>(b)] : 0;
        for (int g = 32 * b; !bitRows && g < std::min(32 * b + 32, cols); g += groupLanes) {
            // Sixteen pixels from `at`, of which the lanes [from, to) are counted: at the image's edges
            // the sixteen are moved inside (from column 1, or ending at the last inner column) and the
            // lanes that are not the group's left out.
            int at = g;
            int from = 0;
            int to = groupLanes;
            bool lanesFit = g >= 1 && g + groupLanes < cols;
            if (!lanesFit && cols >= groupLanes + 2) {
                lanesFit = true;
                if (g == 0) {
                    at = 1;
                    to = groupLanes - 1;
                } else {
                    at = cols - 1 - groupLanes;
                    from = g - at;
                }
            }
            if (lanesFit) {
                // Sixteen pixels a row, counted per lane down the block (at most 64 a lane).
                static const unsigned char ramp[2 * groupLanes] = {
                    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
                const __m128i counted =
                    _mm_andnot_si128(load(ramp + groupLanes - to), load(ramp + groupLanes - from));
                __m128i count = _mm_setzero_si128();
                for (int r = first; r < end; ++r) {
                    const unsigned char* bw = image[r] + at;
                    const __m128i p = load(bw);
                    const __m128i across =
                        _mm_or_si128(_mm_cmpeq_epi8(p, load(bw - 1)), _mm_cmpeq_epi8(p, load(bw + 1)));
                    const __m128i along = _mm_or_si128(_mm_cmpeq_epi8(p, load(image[r - 1] + at)),
                                                       _mm_cmpeq_epi8(p, load(image[r + 1] + at)));
                    count = _mm_add_epi8(
                        count, _mm_add_epi8(_mm_andnot_si128(across, one), _mm_andnot_si128(along, one)));
                }
                const __m128i sums = _mm_sad_epu8(_mm_and_si128(count, counted), _mm_setzero_si128());
                thin += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
                continue;
            }
            for (int r = first; r < end; ++r) {
                const unsigned char* up = image[r - 1];
                const unsigned char* bw = image[r];
                const unsigned char* down = image[r + 1];
                for (int c = std::max(g, 1); c < std::min(g + groupLanes, cols - 1); ++c)
                    thin += (bw[c] != bw[c - 1] && bw[c] != bw[c + 1] ? 1 : 0) +
                            (bw[c] != up[c] && bw[c] != down[c] ? 1 : 0);
            }
        }
        const int pixels = (std::min(32 * b + 32, cols) - 32 * b) * (bottom - top);
        noise[b] = pixels >= minNoisePixels && 64 * thin > noiseThinPer64 * pixels ? 1 : 0;
        NoiseInBlockRow[top / 32] |= noise[b];
    }
}

namespace {

// The runs of one block row between its noise blocks, as (first, end) pairs: each run reaches one
// pixel into a noise block on either side, or to the image's border. Answers the number of runs.
int NoiseRuns(const unsigned char* noise, int blockCols, int cols, int* runEnds) {
    int count = 0;
    for (int b = 0; b < blockCols;) {
        if (noise[b]) {
            ++b;
            continue;
        }
        int e = b;
        while (e < blockCols && !noise[e])
            ++e;
        runEnds[2 * count] = b > 0 ? 32 * b - 1 : 0;
        runEnds[2 * count + 1] = std::min(32 * e + 1, cols);
        ++count;
        b = e;
    }
    return count;
}

} // namespace

void T_AZ_Options::DescendRows(int from, int end) {
    // The sweeps run along the columns between noise blocks. A pixel of a noise block keeps the depth
    // of a border pixel (0 dark, 1 light): boundaries are counted from the noise as from the image's
    // border, and the pixel beside it is the end of a run. On an image without noise every row is one
    // run, its ends the border pixels. All rows from `from` to `end` lie in one block row.
    const int cols = ImageCols;
    if (from >= end || cols <= 0) return;
    const int blockCols = (cols + 31) / 32;
    const int blockRow = from / 32;
    const unsigned char* noise = NoiseBlock[blockRow];
    const bool noisy = NoiseInBlockRow[blockRow] != 0;
    int* runEnds = RunEnds.get();
    int runCount = 1;
    runEnds[0] = 0;
    runEnds[1] = cols;
    if (noisy) runCount = NoiseRuns(noise, blockCols, cols, runEnds);
    if (from == 0) {
        const unsigned char* bw = BW[0];
        unsigned char* d = Depth[0];
        for (int c = 0; c < cols; ++c)
            d[c] = bw[c] >= grey ? 1 : 0;
        ++from;
    }
    for (int r = from; r < end; ++r) {
        const unsigned char* bw = BW[r];
        const unsigned char* bwUp = BW[r - 1];
        unsigned char* d = Depth[r];
        const unsigned char* dUp = Depth[r - 1];
        // Whether the row above was cut into the same runs.
        const bool runsAsAbove = r % 32 != 0 || (!noisy && NoiseInBlockRow[blockRow - 1] == 0);
        if (noisy) {
            for (int b = 0; b < blockCols;) {
                if (!noise[b]) {
                    ++b;
                    continue;
                }
                int e = b;
                while (e < blockCols && noise[e])
                    ++e;
                for (int c = 32 * b, stop = std::min(32 * e, cols); c < stop; ++c)
                    d[c] = static_cast<unsigned char>(bw[c] & 1);
                b = e;
            }
        }
        for (int i = 0; i < runCount; ++i) {
            const int lo = runEnds[2 * i];
            const int hi = runEnds[2 * i + 1];
            const size_t n = static_cast<size_t>(hi - lo);
            // A run of the same colours as the row above (blank paper, the inside of a large module)
            // takes the same depths: the row above is already relaxed along those colours, and the
            // run's ends are already 0 or 1 when the row above was cut into the same runs.
            if (runsAsAbove && std::memcmp(bw + lo, bwUp + lo, n) == 0) {
                std::memcpy(d + lo, dUp + lo, n);
                continue;
            }
            DescendRow(d + lo, bw + lo, dUp + lo, bwUp + lo, hi - lo);
            // At the border, 0 or 1.
            d[hi - 1] = static_cast<unsigned char>(d[hi - 1] & 1);
            RelaxLeftward(d + lo, bw + lo, hi - lo);
        }
    }
}

void T_AZ_Options::CalcColors() {
    // The first downward sweep was taken with the binarisation (DescendRows).
    FMaxx = 0;
    if (ImageRows <= 0 || ImageCols <= 0) return;
    const int cols = ImageCols;
    const int blockCols = (cols + 31) / 32;
    // The runs of the block row last asked for: each sweep asks 32 rows in turn.
    int* runEnds = RunEnds.get();
    int runsOf = -1;
    int runCount = 0;
    auto forRuns = [&](int r, auto&& run) {
        const int blockRow = r / 32;
        if (!NoiseInBlockRow[blockRow]) {
            run(0, cols);
            return;
        }
        if (blockRow != runsOf) {
            runsOf = blockRow;
            runCount = NoiseRuns(NoiseBlock[blockRow], blockCols, cols, runEnds);
        }
        for (int i = 0; i < runCount; ++i)
            run(runEnds[2 * i], runEnds[2 * i + 1]);
    };
    auto blockRowHasNoise = [&](int blockRow) { return NoiseInBlockRow[blockRow] != 0; };
    // The downward sweep alone lets any region open only toward the bottom look deep: in a large
    // symbol the pockets of the lower data layers then outrank the bullseye. Upward and further
    // downward sweeps count boundaries from the bottom border and along winding paths too, so that
    // only closed rings stay deep.
    {
        unsigned char* d = Depth[ImageRows - 1];
        for (int c = 0; c < cols; ++c)
            d[c] = static_cast<unsigned char>(d[c] & 1);
    }
    // The deepest place (rows from 1, all but the last column) is taken during the last sweep, which
    // runs downward, while each row is still in the cache; kept in a local so that the loop vectorises.
    static_assert(maxExtraSweeps % 2 == 0, "the last sweep runs downward");
    // After the first downward sweep every depth is at most the one above plus its step, and lowering
    // a row keeps that true against the row above it. A downward sweep can therefore lower a row only
    // where the row above was lowered since (by the upward sweep or earlier in the same sweep); the
    // other rows are passed over without reading them.
    std::vector<unsigned char>& lowered = RowLowered; // sized for the decoder's largest image
    std::fill_n(lowered.begin(), ImageRows, static_cast<unsigned char>(0));
    auto relax = [&](int r, int from) {
        bool any = false;
        forRuns(r, [&](int lo, int hi) {
            if (RelaxRow(Depth[r] + lo, BW[r] + lo, Depth[from] + lo, BW[from] + lo, hi - lo)) any = true;
        });
        if (any) lowered[r] = 1;
    };
    unsigned char deepest = 0;
    const bool wide = HasWideVectors();
    RowDeepest[0] = 1; // border depths only
    for (int sweep = 0; sweep < maxExtraSweeps; ++sweep) {
        const bool last = sweep == maxExtraSweeps - 1;
        if (sweep % 2 == 0) {
            for (int r = ImageRows - 2; r >= 0; --r)
                relax(r, r + 1);
        } else {
            for (int r = 1; r < ImageRows; ++r) {
                if (lowered[r - 1]) relax(r, r - 1);
                if (!last) continue;
                const unsigned char* d = Depth[r];
                // A noise pixel is 0 or 1 deep: looked at only while nothing deeper has been seen.
                unsigned char rowDeepest = 1; // the last column's and the noise pixels' bound
                auto deepestIn = [&](int lo, int hi) {
                    unsigned char m = 0;
                    const int end = std::min(hi, cols - 1);
                    if (wide && end > lo) {
                        m = static_cast<unsigned char>(DeepestWide(d + lo, end - lo));
                    } else {
                        for (int c = lo; c < end; ++c)
                            m = std::max(m, d[c]);
                    }
                    deepest = std::max(deepest, m);
                    rowDeepest = std::max(rowDeepest, m);
                };
                if (deepest < 1 && blockRowHasNoise(r / 32))
                    deepestIn(0, cols);
                else
                    forRuns(r, deepestIn);
                RowDeepest[r] = rowDeepest;
            }
        }
    }
    FMaxx = deepest;
}

} // namespace az
