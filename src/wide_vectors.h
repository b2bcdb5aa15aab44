#pragma once

// Whether this processor runs AVX2. The 32-byte paths are compiled for AVX2 alone (a target attribute on
// each function) and taken only where this answers true, so the library still runs on any x86-64. Asked
// once per process (one answer for every unit: an inline function's static is shared); safe from several
// threads at once. Inline because some callers ask once per short line.
inline bool HasWideVectors() noexcept {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

// Whether this processor runs the AVX-512 foundation, byte-and-word and 256-bit-vector instructions, for
// paths compiled with a target attribute as the AVX2 ones are.
inline bool HasMaskedVectors() noexcept {
    static const bool has = __builtin_cpu_supports("avx512f") != 0 &&
                            __builtin_cpu_supports("avx512bw") != 0 &&
                            __builtin_cpu_supports("avx512vl") != 0;
    return has;
}
