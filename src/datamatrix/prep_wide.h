// The 32-byte forms of the image preparation's per-pixel loops, for processors that have them. Each
// gives exactly what the plain form gives.
#pragma once

#include <cstdint>

namespace dm {

// Whether this processor runs the 32-byte forms.
bool HasWideVectors() noexcept;

// Maps pixels first..last of a row (first <= last + 1), each through the ramp of its column: 0 below
// low, 255 above high, otherwise v x slope + base modulo 256 (the ramp columns as the equalisation
// keeps them). 32 pixels at a time while 32 are left; answers the first pixel left to do.
int MapRampsWide(uint8_t* row, const int16_t* low, const int16_t* high, const uint16_t* base,
                 const uint16_t* slope, int first, int last) noexcept;

// The histogram entries of `width` pixels of row p (q the row below): offsets[x] plus the pixel's bin,
// (p[x] + q[x] + p[x + 1] + q[x + 1]) / 16, 32 pixels at a time while 32 are left (each reads one pixel
// past its 32); answers the first pixel left to do.
int BinEntriesWide(const uint8_t* p, const uint8_t* q, int width, const uint16_t* offsets,
                   uint16_t* entries) noexcept;

} // namespace dm
