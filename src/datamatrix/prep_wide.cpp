// The 32-byte forms of the image preparation's per-pixel loops. They are compiled for AVX2 alone and
// called only where the processor has it (HasWideVectors), so the library still runs on any x86-64.

#include "datamatrix/prep_wide.h"

#include <immintrin.h>

#include <algorithm>
#include <utility>

#define DM_WIDE __attribute__((target("avx2")))

namespace dm {

namespace {

// Sixteen pixels (16-bit lanes) through their columns' ramps; the results in the low bytes.
DM_WIDE inline __m256i mapSixteen(__m256i v, const int16_t* low, const int16_t* high, const uint16_t* base,
                                  const uint16_t* slope) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(slope));
    const __m256i ramp = _mm256_add_epi16(_mm256_mullo_epi16(v, s), b);
    const __m256i below = _mm256_cmpgt_epi16(lo, v);
    const __m256i above = _mm256_cmpgt_epi16(v, hi);
    return _mm256_and_si256(_mm256_or_si256(_mm256_andnot_si256(below, ramp), above),
                            _mm256_set1_epi16(0xff));
}

} // namespace

DM_WIDE int MapRampsWide(uint8_t* row, const int16_t* low, const int16_t* high, const uint16_t* base,
                         const uint16_t* slope, int first, int last) noexcept {
    auto map32 = [&](int at) __attribute__((target("avx2"))) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + at));
        const __m256i a = mapSixteen(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(pixels)), low + at,
                                     high + at, base + at, slope + at);
        const __m256i b = mapSixteen(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(pixels, 1)), low + at + 16,
                                     high + at + 16, base + at + 16, slope + at + 16);
        // The pack works within 128-bit halves: put the quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8);
        return std::make_pair(pixels, packed);
    };
    int x = first;
    for (; x + 32 <= last + 1; x += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), map32(x).second);
    if (x <= last && last + 1 - first >= 32) {
        // The last pixels as the end of 32 pixels that overlap those done, which keep their mapped
        // values (they are mapped once only).
        const int at = last + 1 - 32;
        const auto [pixels, mapped] = map32(at);
        const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                              18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        const __m256i fresh = _mm256_cmpgt_epi8(lane, _mm256_set1_epi8(static_cast<char>(x - at - 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + at), _mm256_blendv_epi8(pixels, mapped, fresh));
        x = last + 1;
    }
    return x;
}

namespace {

// Sixteen bytes from `from` in 16-bit lanes.
DM_WIDE inline __m256i widen(const uint8_t* from) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

DM_WIDE inline void binSixteen(const uint8_t* p, const uint8_t* q, const uint16_t* offsets,
                               uint16_t* entries) {
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(widen(p), widen(q)), _mm256_add_epi16(widen(p + 1), widen(q + 1)));
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries), _mm256_add_epi16(o, _mm256_srli_epi16(sum, 4)));
}

} // namespace

DM_WIDE int BinEntriesWide(const uint8_t* p, const uint8_t* q, int width, const uint16_t* offsets,
                           uint16_t* entries) noexcept {
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        binSixteen(p + x, q + x, offsets + x, entries + x);
        binSixteen(p + x + 16, q + x + 16, offsets + x + 16, entries + x + 16);
    }
    if (x < width && width >= 32) {
        // The last pixels as the end of 32 that overlap those done: entries do not depend on each other.
        binSixteen(p + width - 32, q + width - 32, offsets + width - 32, entries + width - 32);
        binSixteen(p + width - 16, q + width - 16, offsets + width - 16, entries + width - 16);
        x = width;
    }
    return x;
}

namespace {

DM_WIDE inline __m256i load32(const uint8_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// |x - y| of unsigned bytes.
DM_WIDE inline __m256i absDiff(__m256i x, __m256i y) {
    return _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x));
}

// The truncated mean of two bytes: the rounded-up mean less one where the sum is odd.
DM_WIDE inline __m256i meanDown(__m256i a, __m256i b) {
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b),
                           _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

} // namespace

DM_WIDE int CloseRowWide(uint8_t* above, const uint8_t* mid, const uint8_t* below, int first,
                         int last) noexcept {
    int x = first;
    for (; x + 32 <= last + 1; x += 32) {
        const __m256i m = load32(mid + x);
        const __m256i m4 = _mm256_max_epu8(_mm256_max_epu8(load32(above + x), load32(below + x)),
                                           _mm256_max_epu8(load32(mid + x - 1), load32(mid + x + 1)));
        const __m256i d4 = _mm256_max_epu8(_mm256_max_epu8(load32(above + x - 1), load32(above + x + 1)),
                                           _mm256_max_epu8(load32(below + x - 1), load32(below + x + 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(above + x - 1), meanDown(m, meanDown(m4, d4)));
    }
    return x;
}

DM_WIDE int HalveRowWide(const uint8_t* p, const uint8_t* q, int width, uint8_t* out) noexcept {
    const __m256i ones = _mm256_set1_epi8(1);
    int c = 0;
    for (; c + 32 <= width; c += 32) {
        // Sums of neighbouring pixel pairs in 16-bit lanes (at most 510: nothing saturates).
        const __m256i low = _mm256_add_epi16(_mm256_maddubs_epi16(load32(p + 2 * c), ones),
                                             _mm256_maddubs_epi16(load32(q + 2 * c), ones));
        const __m256i high = _mm256_add_epi16(_mm256_maddubs_epi16(load32(p + 2 * c + 32), ones),
                                              _mm256_maddubs_epi16(load32(q + 2 * c + 32), ones));
        const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(low, 2), _mm256_srli_epi16(high, 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), _mm256_permute4x64_epi64(packed, 0xd8));
    }
    return c;
}

DM_WIDE void StepReversalsWide(ReversalLanes& lanes, int n) noexcept {
    StepReversals(lanes, n);
}

DM_WIDE int DiagonalEdgesWide(const uint8_t* a, const uint8_t* b, int n, uint8_t* out) noexcept {
    int c = 0;
    for (; c + 32 <= n; c += 32) {
        const __m256i falling = absDiff(load32(b + c), load32(a + c + 1));
        const __m256i rising = absDiff(load32(a + c), load32(b + c + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), meanDown(falling, rising));
    }
    return c;
}

namespace {

// Two 16-byte loads, `from` in the low half and `from + 48` in the high half: the high half's cells
// follow the low half's sixteen.
DM_WIDE inline __m256i loadPair(const uint8_t* from) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Every third pixel from `from`, 32 of them (pixels 0, 3, ..., 93): each half gathers its sixteen
// from its own three 16-byte pieces.
DM_WIDE inline __m256i everyThird(const uint8_t* from) {
    const __m256i a = _mm256_shuffle_epi8(
        loadPair(from), _mm256_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6,
                                         9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m256i b = _mm256_shuffle_epi8(
        loadPair(from + 16), _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1));
    const __m256i c = _mm256_shuffle_epi8(
        loadPair(from + 32), _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13));
    return _mm256_or_si256(_mm256_or_si256(a, b), c);
}

} // namespace

DM_WIDE int MarkCellsWide(const CellSample* samples, int count, int darkMax, int lightMin,
                          const uint8_t* flagsOf, bool keepZero, int first, int last, int width,
                          uint8_t* cells) noexcept {
    constexpr int reach = 3;   // a sample's column offset from its cell's centre, either way
    constexpr int counts = 13; // dark or light counts 0 to 12
    // The limits as bytes, and whether each band holds any grey level at all: a byte alone cannot say
    // that a limit lies off the grey scale (darkMax below 0 or lightMin above 255: an empty band).
    const __m256i darkTop = _mm256_set1_epi8(static_cast<char>(std::min(std::max(darkMax, 0), 255)));
    const __m256i lightBottom = _mm256_set1_epi8(static_cast<char>(std::min(std::max(lightMin, 0), 255)));
    const __m256i darkBand = _mm256_set1_epi8(static_cast<char>(darkMax < 0 ? 0 : -1));
    const __m256i lightBand = _mm256_set1_epi8(static_cast<char>(lightMin > 255 ? 0 : -1));
    const __m256i lowNibble = _mm256_set1_epi8(0x0f);
    int c = first;
    // 32 cells read pixels 3c - 3 .. 3c + 98 (the gather loads whole 16-byte pieces).
    for (; c + 31 <= last && 3 * c + 95 + reach < width; c += 32) {
        __m256i sum = _mm256_setzero_si256();
        for (int i = 0; i < count; ++i) {
            const CellSample& s = samples[i];
            const __m256i p = everyThird(s.row + 3 * c + s.dc);
            // Unsigned p <= darkMax and p >= lightMin; a pixel in both bands is dark.
            const __m256i dark =
                _mm256_and_si256(darkBand, _mm256_cmpeq_epi8(_mm256_min_epu8(p, darkTop), p));
            const __m256i light = _mm256_andnot_si256(
                dark, _mm256_and_si256(lightBand, _mm256_cmpeq_epi8(_mm256_max_epu8(p, lightBottom), p)));
            sum = _mm256_add_epi8(
                sum,
                _mm256_or_si256(_mm256_and_si256(dark, _mm256_set1_epi8(static_cast<char>(s.weight))),
                                _mm256_and_si256(light, _mm256_set1_epi8(static_cast<char>(16 * s.weight)))));
        }
        // flagsOf[sum]: the dark count picks within the 16 entries of each light count.
        const __m256i darkCount = _mm256_and_si256(sum, lowNibble);
        const __m256i lightCount = _mm256_and_si256(_mm256_srli_epi16(sum, 4), lowNibble);
        __m256i flags = _mm256_setzero_si256();
        for (int l = 0; l < counts; ++l) {
            const __m256i table = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(flagsOf + 16 * l)));
            const __m256i hit = _mm256_cmpeq_epi8(lightCount, _mm256_set1_epi8(static_cast<char>(l)));
            flags = _mm256_or_si256(flags, _mm256_and_si256(hit, _mm256_shuffle_epi8(table, darkCount)));
        }
        __m256i* to = reinterpret_cast<__m256i*>(cells + c);
        if (keepZero) {
            const __m256i old = _mm256_loadu_si256(to);
            flags = _mm256_andnot_si256(_mm256_cmpeq_epi8(old, _mm256_setzero_si256()), flags);
        }
        _mm256_storeu_si256(to, flags);
    }
    return c;
}

} // namespace dm
