#pragma once

#include <cmath>
#include <cstdint>

// Float-to-integer conversions of geometric quantities. A value computed from image content can be
// NaN, infinite or far outside the image; converting such a value directly is undefined behaviour.

// True when v can be truncated to an int coordinate (finite and well inside the int range).
inline bool fitsCoordinate(float v) {
    return std::isfinite(v) && std::fabs(v) < 1.0e9f;
}

// Truncation toward zero, saturated to the int16 range; NaN gives 0.
inline int16_t truncShort(float v) {
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

// Truncation toward zero, saturated to +-1e9; NaN gives 0.
inline int truncInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 1.0e9f) return 1000000000;
    if (v <= -1.0e9f) return -1000000000;
    return static_cast<int>(v);
}

// Rounding to the nearest int, halves away from zero: static_cast<int>(std::lround(v)) without a library
// call in the loops that step along lines. Below 2^31 the float and the half add exactly in double, and
// truncation toward zero of v +- 0.5 rounds halves away from zero; NaN, infinities and larger values take
// the call.
inline int roundHalfAway(float v) {
    if (!(std::fabs(v) < 2147483520.0f)) return static_cast<int>(std::lround(v));
    const double d = v;
    return static_cast<int>(d + std::copysign(0.5, d));
}
