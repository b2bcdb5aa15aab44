// Height-modulated bar sampling: every bar of the current line is walked out to both of its ends, straight
// lines are fitted through points, and, for grading, the ink of each bar is measured against the area its
// state should cover.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// Answers -1, 0 or 1 by the sign of v. The walk below uses it to turn a signed displacement into a
// one-pixel step.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// The sample index of an edge position, kept on the line.
int nearSample(float e, int scanLen) {
    // Adding 0.5 before the cast rounds a non-negative position to the nearest sample, so 7.6
    // gives 8. The clamp makes a position past either end read the first or last sample.
    const int s = static_cast<int>(static_cast<double>(e) + 0.5);
    return std::min(std::max(s, 0), scanLen - 1);
}

// Scales (a, b) to unit length so that a*x + b*y + c is the signed distance of (x, y) from the
// line. All three are then negated when c is positive, so c ends zero or negative. Example: (3, 4,
// 10) scales by 0.2 to (0.6, 0.8, 2) and flips to (-0.6, -0.8, -2).
void normalise(double& a, double& b, double& c) {
    const double k = 1.0 / std::sqrt(a * a + b * b);
    a *= k;
    b *= k;
    c *= k;
    if (c > 0) {
        a = -a;
        b = -b;
        c = -c;
    }
}

// Expected ink per state as fractions of the cell area: tracker, ascender, descender, full.
constexpr int kInkMinNum[4] = {630, 1320, 1320, 2010};
constexpr int kInkMaxNum[4] = {2000, 3875, 3875, 5750};
constexpr float kInkMinDen = 11500;
constexpr float kInkMaxDen = 9568;
// inkPercent given to a bar whose expected range is empty; being above 99, it also sets that bar's
// high grade to 0.
constexpr int kInkNoArea = 999;
constexpr int kInkLeast = 30; // inkPercent of the least expected ink; 100 is the most

// Seed search offsets (row, column), nearest first.
constexpr int er[25] = {0, -1, 0, 1, 0, -1, -1, 1, 1, 2, 0, -2, 0, 1, 2, 2, 1, -1, -2, -2, -1, 2, 2, -2, -2};
// Together with er, these 25 pairs cover each offset of the 5 by 5 square around the seed exactly
// once, so the seed search looks at most two pixels away in each axis.
constexpr int ec[25] = {0, 0, 1, 0, -1, -1, 1, 1, -1, 0, -2, 0, 2, 2, 1, -1, -2, -2, -1, 1, 2, 2, -2, -2, 2};

} // namespace

// Least-squares line through n points (x, y), answered as a*x + b*y + c = 0 in normalise's form; 0
// on success.
int LineAprox(const int (*points)[2], int n, double& a, double& b, double& c) {
    double Sx = 0, Sy = 0, Sxx = 0, Syy = 0, Sxy = 0;
    for (int i = 0; i < n; ++i) {
        const int x = points[i][0], y = points[i][1];
        Sx += x;
        Sy += y;
        Sxx += x * x;
        Syy += y * y;
        Sxy += x * y;
    }
    // Dx and Dy are n squared times the variances of x and y. Both are zero when n is 0 or every
    // point is the same, and then no direction exists.
    const double Dx = n * Sxx - Sx * Sx, Dy = n * Syy - Sy * Sy;
    if (Dx * Dx + Dy * Dy == 0) return -1;
    const double N = n * Sxy - Sx * Sy;
    double na, nb, nc;
    // Regresses on the axis with the wider spread, so a near-vertical line gets finite
    // coefficients. Points (0,0) and (2,2) give Dx = Dy = 4, take the second branch with (1, -1,
    // 0), and normalise to (0.707, -0.707, 0), the line x = y.
    if (std::fabs(Dx) > std::fabs(Dy)) {
        na = -N / Dx;
        nb = 1;
        nc = -(Sxx * Sy - Sx * Sxy) / Dx;
    } else {
        na = 1;
        nb = -N / Dy;
        nc = -(Syy * Sx - Sy * Sxy) / Dy;
    }
    normalise(na, nb, nc);
    a = na;
    b = nb;
    c = nc;
    return 0;
}

// Same fit, with the coefficients written to abc[0], abc[1] and abc[2].
int LineAprox(const int (*points)[2], int n, double* abc) {
    return LineAprox(points, n, abc[0], abc[1], abc[2]);
}

// Substituting either point into a*x + b*y + c gives zero. For example, (0,0) and (4,0) give (0,
// 4, 0), which normalises to (0, 1, 0).
void getCoeff(double x1, double y1, double x2, double y2, double* abc) {
    abc[0] = y1 - y2;
    abc[1] = x2 - x1;
    abc[2] = x1 * y2 - y1 * x2;
    normalise(abc[0], abc[1], abc[2]);
}

// Intersects the line through the two points with abc by Cramer's rule. A zero or non-finite
// determinant answers -1; success answers 1, unlike LineAprox's 0. Example: (0,0), (4,0) against
// (1, 0, -2), the line x = 2, gives det 1 and the point (2, 0).
int getCrossPoint(double x1, double y1, double x2, double y2, const double* abc, double& x, double& y) {
    double m[3];
    getCoeff(x1, y1, x2, y2, m);
    const double det = m[1] * abc[0] - abc[1] * m[0];
    if (det == 0 || !std::isfinite(det)) return -1;
    x = (m[2] * abc[1] - abc[2] * m[1]) / det;
    y = (m[0] * abc[2] - abc[0] * m[2]) / det;
    return 1;
}

// dR and dC are the pixel displacement between the samples of the first and last edges. M is the
// larger of their sizes, which is the step count of the walk. L is Trunc of their Euclidean
// length. Example: dR = 3, dC = 40 gives M = 40, L = 40.
bool T_L_Decoder::scanGeometry(int& dR, int& dC, int& M, int& L) const {
    if (EdgePosCount < 2 || ScanLen < 1) return false;
    const int s0 = nearSample(EdgePos[0], ScanLen), sL = nearSample(EdgePos[EdgePosCount - 1], ScanLen);
    dR = ScanRow[sL] - ScanRow[s0];
    dC = ScanCol[sL] - ScanCol[s0];
    M = std::max(std::abs(dR), std::abs(dC));
    L = Trunc(std::sqrt(static_cast<float>(dR * dR + dC * dC)));
    // A run whose first and last edge sit on one pixel gives no direction to walk across it.
    return M > 0 && L > 0;
}

// For each bar, walks from the scan pixel of its leading edge along the perpendicular to the scan,
// once each way. The two stopping points go to barEnds[j] and barEnds[j + 1], and their squared
// distance goes to barLength2[j / 2].
void T_L_Decoder::searchborders_IMB() {
    int dR, dC, M, L;
    if (!scanGeometry(dR, dC, M, L)) {
        // Zero ends and zero lengths stand for bars that were not measured.
        std::memset(barEnds, 0, sizeof(barEnds));
        std::memset(barLength2, 0, sizeof(barLength2));
        return;
    }
    // A unit step along the scan's major axis, used to take side candidates one pixel before and
    // after the walk point. For dR = 3, dC = 40, this is (0, 1).
    const int qRow = std::abs(dR) == M ? sign(dR) : 0, qCol = std::abs(dC) == M ? sign(dC) : 0;
    // The perpendicular (-dC, dR) scaled to about 2 and 1.5 pixels by integer division. For dR =
    // 3, dC = 40, u2 = (-2, 0) and u15 = (-120 / 80, 9 / 80) = (-1, 0).
    const int u2Row = 2 * -dC / M, u2Col = 2 * dR / M;
    const int u15Row = 3 * -dC / (2 * M), u15Col = 3 * dR / (2 * M);
    auto inside = [this](int row, int col, int margin) {
        return col >= margin && col < cols - margin && row >= margin && row < rows - margin;
    };
    // Mean of seven pixel() reads: the point, the point plus and minus the walk's last two-step
    // displacement, and plus and minus u2 and u15. All of these offsets lie along the bar, so the
    // mean is smoothed along it.
    auto avg = [&](int row, int col, int dRow, int dCol) {
        return (pixel(row, col) + pixel(row + dRow, col + dCol) + pixel(row - dRow, col - dCol) +
                pixel(row + u2Row, col + u2Col) + pixel(row - u2Row, col - u2Col) +
                pixel(row + u15Row, col + u15Col) + pixel(row - u15Row, col - u15Col)) /
               7;
    };
    // Edge pairs, counting a trailing odd edge as a bar, capped at kMaxEdges/2+1. For example, 131
    // edges give 66.
    const int bars = std::min(EdgePosCount / 2 + (EdgePosCount & 1), kMaxEdges / 2 + 1);
    for (int j = 0; j < EdgePosCount && j / 2 < bars; j += 2) {
        for (int w = 0; w < 2; ++w) {
            // Signs of the perpendicular (-dC, dR); w = 1 walks the opposite way.
            const int sR = w == 0 ? sign(-dC) : -sign(-dC), sC = w == 0 ? sign(dR) : -sign(dR);
            const int s = nearSample(EdgePos[j], ScanLen);
            int pRow = ScanRow[s], pCol = ScanCol[s];
            // h1 and h2 are the positions of the last two steps, and dRow/dCol is the walk's
            // displacement over two steps. It is zero on the first step, so avg starts with three
            // reads of the same point.
            int h1Row = pRow, h1Col = pCol, h2Row = pRow, h2Col = pCol, dRow = 0, dCol = 0;
            int aR = 0, aC = 0, runMax = 0, runSpread = 0;
            for (;;) {
                // Bresenham-style accumulators: each iteration adds |dR| and |dC| and steps once
                // an accumulator passes M. With dR = 3, dC = 40, M = 40, the first iteration stays
                // put (40 is not above 40). After that the row advances every iteration and the
                // column about once in 14.
                aC += std::abs(dR);
                if (aC > M) {
                    aC -= M;
                    pCol += sC;
                }
                aR += std::abs(dC);
                if (aR > M) {
                    aR -= M;
                    pRow += sR;
                }
                // Ends the walk before the point, or any side candidate at margin 4, could leave
                // the image.
                if (!inside(pRow, pCol, 3)) break;
                const int cpRow = pRow + qRow, cpCol = pCol + qCol, cmRow = pRow - qRow, cmCol = pCol - qCol;
                if (!inside(cpRow, cpCol, 4) || !inside(cmRow, cmCol, 4) ||
                    !inside(pRow + dRow, pCol + dCol, 4) || !inside(cpRow + dRow, cpCol + dCol, 4) ||
                    !inside(cmRow + dRow, cmCol + dCol, 4))
                    break;
                // ap and am average the neighbours one pixel before and after the walk point along
                // the scan, and a0 averages the point itself. lo and hi are the least and greatest
                // of the three.
                const int ap = avg(cpRow, cpCol, dRow, dCol), am = avg(cmRow, cmCol, dRow, dCol);
                const int a0 = avg(pRow, pCol, dRow, dCol);
                const int lo = std::min(std::min(ap, am), a0), hi = std::max(std::max(ap, am), a0);
                // dRow and dCol are taken before h2 shifts, so they span the last two steps.
                dRow = pRow - h2Row;
                dCol = pCol - h2Col;
                h2Row = h1Row;
                h2Col = h1Col;
                h1Row = pRow;
                h1Col = pCol;
                // runMax is the lightest level met so far and runSpread the widest contrast
                // between the three candidates.
                runMax = std::max(runMax, hi);
                runSpread = std::max(runSpread, hi - lo);
                // Stops when even the darkest candidate is near the lightest level met, which is
                // paper past the bar's end. Example: runMax 200, runSpread 150 stop once lo
                // reaches 150.
                if (lo >= runMax - runSpread / 3) break;
                // Follow a bar that leans: step sideways toward the darker side while the middle is light.
                if (a0 > (5 * hi + 3 * lo) / 8) {
                    if (ap == lo) {
                        pRow = cpRow;
                        pCol = cpCol;
                    } else if (am == lo) {
                        pRow = cmRow;
                        pCol = cmCol;
                    }
                }
                // A side candidate as light as the end of a bar is paper: stepping there would end the
                // walk at the bar's side, half way along a bar that the scan line crosses a degree or
                // two off its perpendicular.
                if (am < runSpread / 4 && hi < runMax - runSpread / 3) {
                    if (am == hi) {
                        pRow = cmRow;
                        pCol = cmCol;
                    } else if (ap == hi) {
                        pRow = cpRow;
                        pCol = cpCol;
                    }
                }
            }
            // Stored as (column, row), the x, y order that LineAprox and getCoeff take. After a
            // paper stop, h2 is the position one step back; after an edge-of-image stop, it is two
            // steps back.
            barEnds[j + w][0] = h2Col;
            barEnds[j + w][1] = h2Row;
        }
        const int k = j / 2;
        // Squared distance between the two ends found for bar k. For example, (10, 5) and (10, 45)
        // give 1600.
        const int er0 = barEnds[j][1] - barEnds[j + 1][1], ec0 = barEnds[j][0] - barEnds[j + 1][0];
        barLength2[k] = er0 * er0 + ec0 * ec0;
    }
}

// QF estimates a cell's area as Trunc(cellPitch * h), smoothed 1:3 with the previous bar's QF and
// rounded. So bars must be done in order. Example: pitch 12 and h 40 give 480; with a previous QF
// of 400, this gives (480 + 1200 + 2) / 4 = 420.
void TForBarInks::RecalcQF(float h, int i) {
    const int v = Trunc(cellPitch[i] * h);
    QF[i] = i == 0 ? v : (v + 3 * QF[i - 1] + 2) / 4;
}

// A state above 3 leaves inkMin[i] and inkMax[i] as they were. Otherwise the product is formed in
// int before the cast. Example: QF 420 and state 3 give min Trunc(844200 / 11500) = 73 and max
// Trunc(2415000 / 9568) = 252.
void TForBarInks::CalcMinMax(unsigned char state, int i) {
    if (state > 3) return;
    inkMin[i] = Trunc(static_cast<float>(QF[i] * kInkMinNum[state]) / kInkMinDen);
    inkMax[i] = Trunc(static_cast<float>(QF[i] * kInkMaxNum[state]) / kInkMaxDen);
}

// For each of the first n bars, sets a dark threshold from nearby pixels and flood-fills dark
// pixels connected to the bar's middle inside a box. It then grades the count against the range
// expected for states[i]. Nothing is written when fewer than 2n edges or no geometry exist.
void T_L_Decoder::getBarInks(float h, const unsigned char* states, int n) {
    int dR, dC, M, L;
    n = std::min(n, kMaxPostalBars);
    if (n < 2 || 2 * n > EdgePosCount || !scanGeometry(dR, dC, M, L)) return;
    TForBarInks& k = inks;
    // Cleared once. Bar i marks with i + 1 and treats only marks above i as visited, so marks left
    // by earlier bars read as unvisited and no per-bar clearing is needed.
    std::memset(k.visited, 0, sizeof(k.visited));
    const float* e = EdgePos;
    // Truncates and clamps a sample position to its pixel on the scan line. Callers add half
    // before dividing, which makes the truncation round.
    auto point = [this](float sample) {
        const int s = std::min(std::max(Trunc(sample), 0), ScanLen - 1);
        return AbsPos{ScanRow[s], ScanCol[s]};
    };
    // Greatest and least pixel of the cross at p, over the pixels that lie in the image.
    auto cross = [this](AbsPos p, int& hi, int& lo) {
        // hi and lo accumulate over calls, so the three crosses give one range.
        static constexpr int dr[5] = {0, -1, 1, 0, 0}, dc[5] = {0, 0, 0, -1, 1};
        for (int t = 0; t < 5; ++t) {
            const int r = p.row + dr[t], c = p.col + dc[t];
            if (r < 0 || r >= rows || c < 0 || c >= cols) continue;
            hi = std::max(hi, static_cast<int>(image[r][c]));
            lo = std::min(lo, static_cast<int>(image[r][c]));
        }
    };
    for (int i = 0; i < n; ++i) {
        k.inkCount[i] = k.inkThreshold[i] = k.QF[i] = 0;
        // Pc is the middle of bar i, between its two edges.
        const AbsPos Pc = point((e[2 * i] + e[2 * i + 1] + 1) / 2);
        AbsPos Pp, Pn;
        float spacing;
        if (i > 0 && i < n - 1) {
            // Pp and Pn lie half way between the middles of bar i and its neighbours. spacing is
            // half the distance between the neighbours' middles. Example: edges 10, 14 | 22, 26 |
            // 34, 38 give spacing (72 - 24) / 4 = 12.
            Pp = point((e[2 * i - 2] + e[2 * i - 1] + e[2 * i] + e[2 * i + 1] + 2) / 4);
            Pn = point((e[2 * i] + e[2 * i + 1] + e[2 * i + 2] + e[2 * i + 3] + 2) / 4);
            spacing = (e[2 * i + 2] + e[2 * i + 3] - e[2 * i - 1] - e[2 * i - 2]) / 4;
        } else if (i == 0) {
            // An end bar has one neighbour: Pn is the middle of the gap after bar 0, Pp is its
            // mirror through Pc, and spacing is the full distance between the two middles.
            Pn = point((e[1] + e[2] + 1) / 2);
            Pp = {2 * Pc.row - Pn.row, 2 * Pc.col - Pn.col};
            spacing = (e[2] + e[3] - e[0] - e[1]) / 2;
        } else {
            Pp = point((e[2 * i - 1] + e[2 * i] + 1) / 2);
            Pn = {2 * Pc.row - Pp.row, 2 * Pc.col - Pp.col};
            spacing = (e[2 * i] + e[2 * i + 1] - e[2 * i - 1] - e[2 * i - 2]) / 2;
        }
        // Scales samples to pixels by L / M. For example, dR = 30, dC = 40 give M 40 and L 50, so
        // spacing 12 becomes 15.
        k.cellPitch[i] = spacing * static_cast<float>(L) / static_cast<float>(M);

        // Pp and Pn are sampled only when they are true gaps; a mirrored point of an end bar is
        // not read.
        int hi = 0, lo = 255;
        cross(Pc, hi, lo);
        if (i < n - 1) cross(Pn, hi, lo);
        if (i > 0) cross(Pp, hi, lo);
        if (hi < lo) hi = lo = 0; // no cross pixel in the image
        // The first bar takes the rounded middle of the range. Each later bar moves a quarter of
        // the way from the previous threshold toward its own middle. Example: previous 120, hi
        // 200, lo 40 give (720 + 244) / 8 = 120.
        const int t = i == 0 ? (hi + lo + 1) / 2 : (6 * k.inkThreshold[i - 1] + hi + lo + 4) / 8;
        k.inkThreshold[i] = t;

        // Half the bar height projected on rows and columns; bars run perpendicular to the scan.
        // Example: h 40, dR 4, dC 40, L 40 give reachRow 20 and reachCol 2.
        const int reachRow = Trunc(static_cast<float>(std::abs(dC)) * h / static_cast<float>(2 * L));
        const int reachCol = Trunc(static_cast<float>(std::abs(dR)) * h / static_cast<float>(2 * L));
        int r0 = std::min(Pp.row, Pn.row) - reachRow, r1 = std::max(Pp.row, Pn.row) + reachRow;
        int c0 = std::min(Pp.col, Pn.col) - reachCol, c1 = std::max(Pp.col, Pn.col) + reachCol;
        // Measured before clipping. A larger box leaves the bar's inkCount and QF at 0 and skips
        // RecalcQF, so CalcMinMax later gives an empty range and inkPercent 999. The threshold is
        // kept for the next bar.
        if (static_cast<unsigned>(r1 - r0) * static_cast<unsigned>(c1 - c0) > kInkBoxArea) continue;
        r0 = std::max(r0, 0);
        c0 = std::max(c0, 0);
        r1 = std::min(r1, rows - 1);
        c1 = std::min(c1, cols - 1);
        int count = 0;
        // visited is laid out with rows of W + 1 cells, the clipped box width.
        const int W = c1 - c0;
        // Searches nearest first from half way between Pp and Pn for a pixel inside the box that
        // is darker than t. With no such pixel, the count stays 0.
        const int seedRow = (Pp.row + Pn.row) / 2, seedCol = (Pp.col + Pn.col) / 2;
        int seed = -1;
        if (r0 <= r1 && c0 <= c1) {
            for (int s = 0; s < 25 && seed < 0; ++s) {
                const int r = seedRow + er[s], c = seedCol + ec[s];
                if (r >= r0 && r <= r1 && c >= c0 && c <= c1 && image[r][c] < t) seed = s;
            }
        }
        if (seed >= 0) {
            const uint8_t mark = static_cast<uint8_t>(i + 1);
            int sp = 0;
            k.stackRow[sp] = static_cast<int16_t>(seedRow + er[seed]);
            k.stackCol[sp++] = static_cast<int16_t>(seedCol + ec[seed]);
            // The seed is marked here, so the fill never adds it to count; count covers the pixels
            // reached from it.
            k.visited[(k.stackRow[0] - r0) * (W + 1) + (k.stackCol[0] - c0)] = mark;
            while (sp > 0) {
                // Once more than kInkStackLimit entries are pending, the fill stops and kInkStack
                // is added to what was counted.
                if (sp - 1 > kInkStackLimit) {
                    count += kInkStack;
                    break;
                }
                --sp;
                const int r = k.stackRow[sp], c = k.stackCol[sp];
                static constexpr int nr[4] = {-1, 1, 0, 0}, nc[4] = {0, 0, -1, 1};
                for (int q = 0; q < 4; ++q) {
                    const int rr = r + nr[q], cc = c + nc[q];
                    if (rr < r0 || rr > r1 || cc < c0 || cc > c1) continue;
                    uint8_t& v = k.visited[(rr - r0) * (W + 1) + (cc - c0)];
                    // Skips a pixel already marked by this bar, or one not darker than the
                    // threshold.
                    if (v > i || image[rr][cc] >= t) continue;
                    v = mark;
                    ++count;
                    k.stackRow[sp] = static_cast<int16_t>(rr);
                    k.stackCol[sp++] = static_cast<int16_t>(cc);
                }
            }
        }
        k.inkCount[i] = count;
        k.RecalcQF(h, i);
    }
    // A second pass, because CalcMinMax needs each bar's final QF.
    for (int i = 0; i < n; ++i) {
        k.CalcMinMax(states[i], i);
        BarInfo.inkHighGrade[i] = BarInfo.inkLowGrade[i] = 4;
        // An empty or inverted range cannot be scaled. This includes a skipped bar, whose QF of 0
        // gives min = max = 0.
        if (k.inkMax[i] <= k.inkMin[i]) {
            BarInfo.inkPercent[i] = kInkNoArea;
        } else {
            // Maps inkMin to 30 and inkMax to 100, linearly and truncated. Example: count 163, min
            // 73, max 252 give 90 * 70 / 179 + 30 = 65.
            BarInfo.inkPercent[i] =
                (k.inkCount[i] - k.inkMin[i]) * 70 / (k.inkMax[i] - k.inkMin[i]) + kInkLeast;
        }
        // Grades start at 4 and drop to 0 when the count falls below the expected least or above
        // the expected most.
        if (BarInfo.inkPercent[i] < kInkLeast) BarInfo.inkLowGrade[i] = 0;
        if (BarInfo.inkPercent[i] > 99) BarInfo.inkHighGrade[i] = 0;
    }
}
