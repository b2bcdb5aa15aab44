// Acceptance geometry: crossings with stored symbols, repeats, plausible corners, the inspection band
// of ten parallel lines, and the mark grid of accepted symbols.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// Squared length (pixels) up to which a side of a symbol's outline is too short to lay inspection lines
// along: shorter sides come of outlines collapsed onto the read line.
constexpr int kShortestSide = 15;

// Corner k of an outline held as four (row, col) int pairs; k & 3 wraps, so corner(c, 4) is corner
// 0 and the four sides close.
AbsPos corner(const int* c, int k) {
    return {c[2 * (k & 3)], c[2 * (k & 3) + 1]};
}

} // namespace

// Cramer's rule on t·a0 + u·a1 = a2 and t·b0 + u·b1 = b2: both parameters in [0, 1] means the
// segments meet, endpoints included, while parallel or collinear segments (det 0) never count.
bool T_L_Decoder::Lin(const int* a, const int* b) {
    const int det = a[0] * b[1] - a[1] * b[0];
    if (det == 0) return false;
    const float t = static_cast<float>(a[2] * b[1] - a[1] * b[2]) / static_cast<float>(det);
    const float u = static_cast<float>(a[0] * b[2] - a[2] * b[0]) / static_cast<float>(det);
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// a holds the column terms and b the row terms of p1 + t(p2 − p1) = p3 + u(p4 − p3). Example:
// (row, col) p1 (0,0), p2 (2,2), p3 (0,2), p4 (2,0) give det −8 and t = u = 0.5, a crossing at
// (1,1).
bool T_L_Decoder::isCross(AbsPos p1, AbsPos p2, AbsPos p3, AbsPos p4) {
    const int a[3] = {p1.col - p2.col, p4.col - p3.col, p1.col - p3.col};
    const int b[3] = {p1.row - p2.row, p4.row - p3.row, p1.row - p3.row};
    return Lin(a, b);
}

bool T_L_Decoder::crossesCorners(const int* c, AbsPos a, AbsPos b) const {
    for (int k = 0; k < 4; ++k)
        if (isCross(corner(c, k), corner(c, k + 1), a, b)) return true;
    return false;
}

bool T_L_Decoder::markedPoint(AbsPos p) const {
    return p.row >= 0 && p.row < rows && p.col >= 0 && p.col < cols && Marked(p.row, p.col);
}

// Refuses a segment that meets a side of any accepted result's outline or has a marked endpoint;
// points between the endpoints are not looked up in the marks, and points outside the image count
// as unmarked.
bool T_L_Decoder::isCrossBarcodeLine(AbsPos a, AbsPos b) const {
    for (int r = 0; r < ResCount; ++r)
        if (crossesCorners(Results[r].Rects, a, b)) return true;
    return markedPoint(a) || markedPoint(b);
}

bool T_L_Decoder::isCrossCornsTemp(int n, AbsPos a, AbsPos b) const {
    for (int r = 0; r < std::min(n, kMaxResults); ++r)
        if (crossesCorners(ForeignCorners[r], a, b)) return true;
    return markedPoint(a) || markedPoint(b);
}

bool T_L_Decoder::isCrossBarcodeBarcode(const int* corners) const {
    for (int k = 0; k < 4; ++k)
        if (isCrossBarcodeLine(corner(corners, k), corner(corners, k + 1))) return true;
    return false;
}

// A corner of a stored result and the opposite corner of the candidate match within five
// Narrowest, the limit squared like getDistance2. Example: Narrowest 2 gives limit 100, so corners
// under 10 pixels apart match.
bool T_L_Decoder::isUniteBarcodeBarcode(const int* corners) const {
    const int limit = Trunc(25 * Narrowest * Narrowest);
    // Corner k of a stored symbol against the corner of the candidate read from the other side.
    static const int pairs[4][2] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};
    for (int r = 0; r < ResCount; ++r)
        for (const auto& p : pairs) {
            const AbsPos a = corner(Results[r].Rects, p[0]), c = corner(corners, p[1]);
            if (getDistance2(a.col, a.row, c.col, c.row) < limit) return true;
        }
    return false;
}

// Only Pharmacode outlines are tested; other types pass with 1. Bounds are on squared side
// lengths: sides 0-1 and 2-3 may differ fourfold in length and sides 0-3 and 1-2 twofold, while
// the longer of 0-1/2-3 may be at most eight times, and the longer of 0-3/1-2 at most thirty-two
// times, the longer side of the other pair.
int T_L_Decoder::checkCorners(int type, const AbsPos* c) {
    if (type != LT_PHARMA) return 1;
    auto d2 = [](AbsPos a, AbsPos b) { return getDistance2(a.col, a.row, b.col, b.row); };
    const int s01 = d2(c[0], c[1]), s23 = d2(c[2], c[3]), s03 = d2(c[0], c[3]), s12 = d2(c[1], c[2]);
    if (16 * s01 < s23 || 16 * s23 < s01) return -1;
    if (4 * s03 < s12 || 4 * s12 < s03) return -1;
    // Sides 0-1 and 2-3 must be longer than three pixels (squared above 9), sides 0-3 and 1-2
    // squared at least 15.
    if (s23 <= 9 || s01 <= 9 || s03 < 15 || s12 < 15) return -1;
    const int m1 = std::max(s01, s23), m2 = std::max(s03, s12);
    if (m1 > 64 * m2) return -1;
    return m2 <= 1024 * m1 ? 1 : -1;
}

bool T_L_Decoder::crossesImage(AbsPos a, AbsPos b) const {
    return (std::min(a.row, b.row) <= 0 && std::max(a.row, b.row) >= rows - 1) ||
           (std::min(a.col, b.col) <= 0 && std::max(a.col, b.col) >= cols - 1);
}

// Side A (corners 0-1 when first, else 3-2) is cut into n steps, and the anchor's place along it,
// measured on the larger step component, picks k and the read line's index line = k − 1. Points 0
// onward lie on side A through one anchor, points from 10 on the opposite side through the other.
// Returns −1 with line −1 on a short side, n ≤ 0 or a point off the image, else 1 if the rounded
// steps before and after the read line on side B differ, 0 if not.
int T_L_Decoder::defInspectBand(AbsPos a, AbsPos b, const AbsPos* corners, bool first, int n, int& line) {
    const AbsPos sA0 = first ? corners[0] : corners[3], sA1 = first ? corners[1] : corners[2];
    const AbsPos sB0 = first ? corners[3] : corners[0], sB1 = first ? corners[2] : corners[1];
    const AbsPos anchorA = first ? a : b, anchorB = first ? b : a;
    const float dAr = static_cast<float>(sA1.row - sA0.row), dAc = static_cast<float>(sA1.col - sA0.col);
    const float oAr = static_cast<float>(anchorA.row - sA0.row),
                oAc = static_cast<float>(anchorA.col - sA0.col);
    // A side under four pixels is too short for lines apart from each other, unless the side crosses
    // the whole image (a crop a few rows high): its lines then read the rows there are.
    if ((dAr * dAr + dAc * dAc <= kShortestSide && !crossesImage(sA0, sA1)) || n <= 0) {
        line = -1;
        return -1;
    }
    const float stepAr = dAr / static_cast<float>(n), stepAc = dAc / static_cast<float>(n);
    const float ratio = std::fabs(stepAc) > std::fabs(stepAr) ? oAc / stepAc : oAr / stepAr;
    // Read points outside the band put the read line at the first or the last place.
    int k = std::isfinite(ratio) ? static_cast<int>(std::max(std::min(ratio, 100.0f), -100.0f)) : 1;
    // The ±100 clamp keeps the int conversion in range and a non-finite ratio, as from a zero
    // step, gives 1; here k is held to 1..kInspectLines.
    k = std::min(std::max(k, 1), kInspectLines);
    line = k - 1;
    for (int i = 0; i < kInspectLines; ++i) {
        InspPoints[i][0] = Trunc(static_cast<float>(anchorA.col) - static_cast<float>(line - i) * stepAc);
        InspPoints[i][1] = Trunc(static_cast<float>(anchorA.row) - static_cast<float>(line - i) * stepAr);
    }
    const float dBr = static_cast<float>(sB1.row - sB0.row), dBc = static_cast<float>(sB1.col - sB0.col);
    const float oBr = static_cast<float>(anchorB.row - sB0.row),
                oBc = static_cast<float>(anchorB.col - sB0.col);
    // Side B is split at its anchor into k parts before and n − k (at least one) after, so the two
    // step sizes can differ.
    const float beforeR = oBr / static_cast<float>(k), beforeC = oBc / static_cast<float>(k);
    const int after = std::max(n - k, 1);
    const float afterR = (dBr - oBr) / static_cast<float>(after),
                afterC = (dBc - oBc) / static_cast<float>(after);
    for (int j = 0; j < kInspectLines; ++j) {
        float r, c;
        if (j <= line) {
            r = static_cast<float>(anchorB.row) - static_cast<float>(line - j) * beforeR;
            c = static_cast<float>(anchorB.col) - static_cast<float>(line - j) * beforeC;
        } else {
            r = static_cast<float>(anchorB.row) + static_cast<float>(j - line) * afterR;
            c = static_cast<float>(anchorB.col) + static_cast<float>(j - line) * afterC;
        }
        InspPoints[10 + j][0] = Trunc(c);
        InspPoints[10 + j][1] = Trunc(r);
    }
    for (const auto& p : InspPoints)
        if (p[1] < 0 || p[1] >= rows || p[0] < 0 || p[0] >= cols) {
            line = -1;
            return -1;
        }
    const bool differ =
        roundHalfUp(beforeR) != roundHalfUp(afterR) || roundHalfUp(beforeC) != roundHalfUp(afterC);
    return differ ? 1 : 0;
}

// Corners are divided by 4 into grid cells, and their bounding box is widened by two cells and
// clipped to the rows / 4 by cols / 4 grid. Example: corner (13, 42) lies in cell (3, 10).
void T_L_Decoder::MarkRect(const int* corners) {
    AbsPos q[4];
    int r0 = 1 << 30, r1 = -(1 << 30), c0 = 1 << 30, c1 = -(1 << 30);
    for (int k = 0; k < 4; ++k) {
        q[k] = {corners[2 * k] / 4, corners[2 * k + 1] / 4};
        r0 = std::min(r0, q[k].row);
        r1 = std::max(r1, q[k].row);
        c0 = std::min(c0, q[k].col);
        c1 = std::max(c1, q[k].col);
    }
    r0 = std::max(r0 - 2, 0);
    c0 = std::max(c0 - 2, 0);
    r1 = std::min(r1 + 2, rows / 4 - 1);
    c1 = std::min(c1 + 2, cols / 4 - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            int pos = 0, neg = 0;
            // A cell is inside when its cross products with all four edges share a sign, zero
            // counting as both, so a convex outline of either winding works; long keeps the
            // products from overflowing.
            for (int k = 0; k < 4; ++k) {
                const AbsPos a = q[k], b = q[(k + 1) & 3];
                const long e =
                    static_cast<long>(a.row - r) * (b.col - c) - static_cast<long>(b.row - r) * (a.col - c);
                pos += e >= 0;
                neg += e <= 0;
            }
            if (pos == 4 || neg == 4) {
                if (!AnyMarked) MarkedFirst = MarkedLast = {r, c};
                MarkedFirst = {std::min(MarkedFirst.row, r), std::min(MarkedFirst.col, c)};
                MarkedLast = {std::max(MarkedLast.row, r), std::max(MarkedLast.col, c)};
                MarkGrid[r][c] = 1;
                AnyMarked = 1;
            }
        }
}
