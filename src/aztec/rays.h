#pragma once

// The 512 rays cast from a bullseye centre: their directions and the pixels they walk.

#include "aztec/az_types.h"

namespace az {

constexpr int raysPerOctant = 64;
// Most pixels a ray walks along its major axis: the seventh edge of a bullseye lies 6.5 modules from
// its centre, so this reaches every edge for modules of up to 78 pixels.
constexpr int maxRaySteps = 512;

// The ray direction of ray r, in 64ths of a pixel: ray 0 points right, 128 down, 256 left, 384 up.
constexpr void RayDirection(int r, int& dx, int& dy) {
    const int o = r / raysPerOctant;
    const int j = r % raysPerOctant;
    const int n = raysPerOctant;
    switch (o) {
    case 0:
        dx = n, dy = j;
        break;
    case 1:
        dx = n - j, dy = n;
        break;
    case 2:
        dx = -j, dy = n;
        break;
    case 3:
        dx = -n, dy = n - j;
        break;
    case 4:
        dx = -n, dy = -j;
        break;
    case 5:
        dx = j - n, dy = -n;
        break;
    case 6:
        dx = j, dy = -n;
        break;
    default:
        dx = n, dy = j - n;
        break;
    }
}

// The pixel step t of a ray in direction (dx, dy) from c reaches: each coordinate t * d / 64, truncated
// toward zero.
inline T_int_Point RayPixel(const T_int_Point& c, int dx, int dy, int t) {
    const unsigned u = static_cast<unsigned>(t);
    return T_int_Point(
        c.x + (dx < 0 ? -1 : 1) *
                  static_cast<int>(u * static_cast<unsigned>(dx < 0 ? -dx : dx) / raysPerOctant),
        c.y + (dy < 0 ? -1 : 1) *
                  static_cast<int>(u * static_cast<unsigned>(dy < 0 ? -dy : dy) / raysPerOctant));
}

} // namespace az
