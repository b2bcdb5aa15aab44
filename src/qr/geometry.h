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
