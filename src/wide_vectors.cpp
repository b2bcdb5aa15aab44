/*
 * Answers whether this processor runs AVX2, asking once and keeping the answer.
 */
#include "wide_vectors.h"

bool HasWideVectors() noexcept {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
