/*
 * Maps module coordinates to image pixels through a projective transform. SetFPoint fixes the
 * image points of the unit square's corners, and ReCalc derives the coefficients from them.
 * SetPoint resets the orientation and fixes which module rectangle spans that square. CalcFloat
 * and CalcInt then turn oriented module indices into pixels. Until ReCalc has produced valid
 * coefficients, Calc gives only a default point.
 */
#include "aztec/projective.h"

namespace az {

bool T_Proector::SetFPoint(const T_xFloat_Point& p0, const T_xFloat_Point& p1, const T_xFloat_Point& p2,
                           const T_xFloat_Point& p3) {
    P[0] = p0;
    P[1] = p1;
    P[2] = p2;
    P[3] = p3;
    // Reset to the unit square, so CalcFloat maps (i, j) straight onto (u, v) until SetPoint sets
    // another span.
    Origin = T_xFloat_Point(0, 0);
    Far = T_xFloat_Point(1, 1);
    return ReCalc();
}

bool T_Proector::SetPoint(int y0, int x0, int y1, int x1) {
    RotL0();
    // A zero width or height would divide by zero in CalcFloat, so the unit square stands instead.
    if (x1 == x0 || y1 == y0) {
        Origin = T_xFloat_Point(0, 0);
        Far = T_xFloat_Point(1, 1);
        return false;
    }
    Origin = T_xFloat_Point(x0, y0);
    Far = T_xFloat_Point(x1, y1);
    return true;
}

// The square-to-quadrilateral transform taking (0,0), (1,0), (0,1), (1,1) to P0, P1, P2, P3.
bool T_Proector::ReCalc() {
    Coef[2][0] = P[0].x;
    Coef[2][1] = P[0].y;
    Coef[2][2] = 1;
    const T_xFloat_Delta_Point d1 = P[2] - P[3];
    const T_xFloat_Delta_Point d3 = P[1] - P[3];
    const T_xFloat_Delta_Point d2 = P[1] - P[0];
    const T_xFloat_Delta_Point d4 = P[2] - P[0];
    const T_xFloat_Delta_Point s(d2.dx + d1.dx, d2.dy + d1.dy);
    const xFloat det = d3.dx * d1.dy - d1.dx * d3.dy;
    // A zero det means P1, P2 and P3 lie on one line; with Valid 0, Calc returns a default point
    // for every input.
    if (det == 0) {
        Valid = 0;
        return true;
    }
    Valid = 1;
    Coef[0][2] = (s.dy * d1.dx - s.dx * d1.dy) / det;
    Coef[0][0] = d2.dx + P[1].x * Coef[0][2];
    Coef[0][1] = d2.dy + P[1].y * Coef[0][2];
    Coef[1][2] = (s.dx * d3.dy - s.dy * d3.dx) / det;
    Coef[1][0] = d4.dx + P[2].x * Coef[1][2];
    Coef[1][1] = d4.dy + P[2].y * Coef[1][2];
    return true;
}

T_xFloat_Point T_Proector::Calc(const T_xFloat_Point& q) const {
    T_xFloat_Point out;
    if (Valid != 1) return out;
    const xFloat w = (Coef[0][2] * q.x + Coef[1][2] * q.y) + Coef[2][2];
    if (w == 0) return out;
    out.x = ((Coef[0][0] * q.x + Coef[1][0] * q.y) + Coef[2][0]) / w;
    out.y = ((Coef[0][1] * q.x + Coef[1][1] * q.y) + Coef[2][1]) / w;
    return out;
}

T_xFloat_Point T_Proector::CalcFloat(int i, int j) const {
    const xFloat w = Far.x - Origin.x;
    const xFloat h = Far.y - Origin.y;
    // Example: with Origin (0,0), Far (10,10) and the identity orientation, (5, 5) gives u = v =
    // 0.5, the middle of the quadrilateral's parameter square.
    const xFloat u = (xFloat(Orient[0] * i + Orient[2] * j) - Origin.x) / w;
    const xFloat v = (xFloat(Orient[1] * i + Orient[3] * j) - Origin.y) / h;
    return Calc(T_xFloat_Point(u, v));
}

T_int_Point T_Proector::CalcInt(int i, int j) const {
    T_int_Point p;
    p = CalcFloat(i, j);
    return p;
}

} // namespace az
