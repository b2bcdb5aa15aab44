#pragma once

#include <immintrin.h>

#include "wide_vectors.h"

// The eight-lane pieces of the finder's line integral. They are compiled for AVX2 alone and called only
// where the processor has it (HasWideVectors), so the library still runs on any x86-64.
#define PDF_WIDE __attribute__((target("avx2")))

// The truncated quotients a / D of not negative numerators whose quotients lie within one of the
// float estimate a x inverse (below: D - 1). For every divisor 32 N (N <= 32) and every quotient up to
// 21,000 the estimate is exact or, from quotients of about 10,600 on, one too high; the correction
// both ways costs two operations.
PDF_WIDE inline __m256i QuotientWide(__m256i a, __m256 inverse, __m256i divisor, __m256i below) {
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(a), inverse));
    const __m256i r = _mm256_sub_epi32(a, _mm256_mullo_epi32(q, divisor));
    // One down where the remainder is negative, one up where it is the divisor or more.
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), r));
    return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, below));
}
