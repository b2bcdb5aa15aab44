#pragma once

#include <climits>
#include <cstdint>

// Perspective map from the unit square (u along the module columns, v along the module rows) onto
// a located symbol: (0, 0) goes to corner 0, (1, 0) to corner 1, (0, 1) to corner 2 and (1, 1) to
// corner 3, the corner diagonally opposite corner 0. x is the image column, y the image row.
class Proector {
  public:
    float a = 0, b = 0, g = 0; // coefficients of u in the numerators of x, y and in the denominator
    float d = 0, e = 0, h = 0; // coefficients of v
    float cx = 0, cy = 0;      // image position of corner 0
    uint8_t degenerate = 1;    // 1 when the corners admit no map
    float corners[8] = {};

    void init(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
    int ReCalc();
    // Image position of (u, v); returns the denominator w, or 0 with (0, 0) when the point is refused
    // (a degenerate outline, or a perspective so strong that w leaves 0.8..1.3).
    float Calc(float u, float v, float& x, float& y) const;
    // The same rounded to the nearest pixel; a position beyond the int range is refused too.
    float Calc(float u, float v, int& x, int& y) const;
};

// Inline: the grid sampling maps every module centre, and a call costs over a third as much as the map.
inline float Proector::Calc(float u, float v, float& x, float& y) const {
    x = y = 0;
    if (degenerate) return 0;
    const float w = g * u + h * v + 1;
    // Written so that a NaN w is refused as well.
    if (!(static_cast<double>(w) >= 0.8 && static_cast<double>(w) <= 1.3)) return 0;
    x = (a * u + d * v + cx) / w;
    y = (b * u + e * v + cy) / w;
    return w;
}

inline float Proector::Calc(float u, float v, int& x, int& y) const {
    float fx = 0, fy = 0;
    x = y = 0;
    const float w = Calc(u, v, fx, fy);
    if (w == 0) return 0;
    const double rx = static_cast<double>(fx) + 0.5, ry = static_cast<double>(fy) + 0.5;
    if (!(rx > INT_MIN && rx < INT_MAX && ry > INT_MIN && ry < INT_MAX)) return 0;
    x = static_cast<int>(rx);
    y = static_cast<int>(ry);
    return w;
}
