#pragma once

// The projective map from module coordinates to image pixels, and the small least-squares solver that
// fits the sides of the bullseye rings.

#include "aztec/az_types.h"

namespace az {

class T_Proector {
  public:
    xFloat Coef[3][3]; // (c0 c1 c2) multiply u, (c3 c4 c5) multiply v, (c6 c7 c8) are constant
    int Orient[4] = {1, 0, 0, 1};
    unsigned char Valid = 0;
    T_xFloat_Point P[4]; // image points of the unit corners (0,0), (1,0), (0,1), (1,1)
    T_xFloat_Point Origin;
    T_xFloat_Point Far;

    bool SetFPoint(const T_xFloat_Point& p0, const T_xFloat_Point& p1, const T_xFloat_Point& p2,
                   const T_xFloat_Point& p3);
    bool SetPoint(int y0, int x0, int y1, int x1);
    bool ReCalc();
    T_xFloat_Point Calc(const T_xFloat_Point& q) const;
    T_xFloat_Point CalcFloat(int i, int j) const;
    T_int_Point CalcInt(int i, int j) const;

    void RotL0() { SetOrient(1, 0, 0, 1); }
    void RotL0T() { SetOrient(0, 1, 1, 0); }
    void RotL90() { SetOrient(0, 1, -1, 0); }
    void RotL90T() { SetOrient(-1, 0, 0, 1); }
    void RotL180() { SetOrient(-1, 0, 0, -1); }
    void RotL180T() { SetOrient(0, -1, -1, 0); }
    void RotL270() { SetOrient(0, -1, 1, 0); }
    void RotL270T() { SetOrient(1, 0, 0, -1); }

  private:
    void SetOrient(int a, int b, int c, int d) {
        Orient[0] = a;
        Orient[1] = b;
        Orient[2] = c;
        Orient[3] = d;
    }
};

// The least-squares line w = slope * u + constant through n points, `at(i, u, w)` giving point i: modified
// Gram-Schmidt on the rows (u, 1, w), taken as two passes over the points that keep only the sums (the
// reduced rows are never needed again), each sum over the points in order and each step rounded to
// float as the row-by-row form rounds it, so the line is the same to the last bit. False when a
// reduced column comes out exactly zero: no points, all u zero, or all with one u where 1 - (n u / n u^2) u
// rounds to zero. All with one other u (41 is one) leave a rounding residue and give a line through
// the origin and the points' mean instead; a caller that fits both forms keeps the other, whose slope
// is then nearly zero. Points are whole pixels unless `Coord` says otherwise.
template <typename PointAt, typename Coord = int>
bool FitLine(int n, PointAt at, xFloat& slope, xFloat& constant) {
    if (n <= 0) return false;
    float s0 = 0, t01 = 0, t02 = 0;
    for (int i = 0; i < n; ++i) {
        Coord u = 0;
        Coord w = 0;
        at(i, u, w);
        const float a0 = static_cast<float>(u);
        s0 += a0 * a0;
        t01 += a0; // the constant column is 1
        t02 += static_cast<float>(w) * a0;
    }
    if (!(s0 > 0)) return false;
    const float r1 = t01 / s0;
    const float r2 = t02 / s0;
    float s1 = 0, t12 = 0;
    for (int i = 0; i < n; ++i) {
        Coord u = 0;
        Coord w = 0;
        at(i, u, w);
        const float a0 = static_cast<float>(u);
        const float a1 = 1.0f - r1 * a0;
        const float a2 = static_cast<float>(w) - r2 * a0;
        s1 += a1 * a1;
        t12 += a2 * a1;
    }
    if (!(s1 > 0)) return false;
    const float x1 = t12 / s1;
    slope = r2 - r1 * x1;
    constant = x1;
    return true;
}

// Both least-squares lines through n points `at(i, x, y)`: y = slope * x + constant (form 0) and
// x = slope * y + constant (form 1), each to the last bit as FitLine gives it, from two passes over the
// points instead of four (one cross sum serves both: a product of two floats does not depend on their
// order). `fitted`[f] says whether form f was fitted; the line of a form not fitted is left as it was.
template <typename PointAt, typename Coord = int>
void FitBothLines(int n, PointAt at, bool fitted[2], xFloat slope[2], xFloat constant[2]) {
    fitted[0] = fitted[1] = false;
    if (n <= 0) return;
    float sxx = 0, sx = 0, syy = 0, sy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        Coord x = 0;
        Coord y = 0;
        at(i, x, y);
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        sxx += fx * fx;
        sx += fx;
        syy += fy * fy;
        sy += fy;
        sxy += fy * fx;
    }
    const bool solvable[2] = {sxx > 0, syy > 0};
    if (!solvable[0] && !solvable[1]) return;
    // A form whose first column is all zero takes no part below: its factors are never used.
    const float r1[2] = {solvable[0] ? sx / sxx : 0, solvable[1] ? sy / syy : 0};
    const float r2[2] = {solvable[0] ? sxy / sxx : 0, solvable[1] ? sxy / syy : 0};
    float s1[2] = {0, 0}, t12[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        Coord x = 0;
        Coord y = 0;
        at(i, x, y);
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        const float a1x = 1.0f - r1[0] * fx;
        const float a2x = fy - r2[0] * fx;
        s1[0] += a1x * a1x;
        t12[0] += a2x * a1x;
        const float a1y = 1.0f - r1[1] * fy;
        const float a2y = fx - r2[1] * fy;
        s1[1] += a1y * a1y;
        t12[1] += a2y * a1y;
    }
    for (int f = 0; f < 2; ++f) {
        if (!solvable[f] || !(s1[f] > 0)) continue;
        const float x1 = t12[f] / s1[f];
        slope[f] = r2[f] - r1[f] * x1;
        constant[f] = x1;
        fitted[f] = true;
    }
}

} // namespace az
