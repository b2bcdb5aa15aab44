// Four-state symbol geometry: the centre line with the point where each bar crosses it, the reading order,
// the outline and its corners, and, for grading, the quiet zones of the four sides and the bar
// measurements of the postal record.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

enum { kLeft, kBottom, kRight, kTop };

constexpr double kDegrees = 57.2957763671875; // 180 / pi in single precision
// Corners further out than this are no geometry but nearly parallel lines.
constexpr double kCornerLimit = 1e6;

double distance(const double* line, double x, double y) {
    return line[0] * x + line[1] * y + line[2];
}

// The meeting point of two outline lines, rounded half up; false when they are parallel or meet far away.
bool meet(const double* Lk, const double* Lj, int& x, int& y) {
    const double det = Lj[1] * Lk[0] - Lk[1] * Lj[0];
    if (det == 0) return false;
    const double fx = (Lj[2] * Lk[1] - Lk[2] * Lj[1]) / det + 0.5;
    const double fy = (Lj[0] * Lk[2] - Lk[0] * Lj[2]) / det + 0.5;
    if (!(std::fabs(fx) < kCornerLimit && std::fabs(fy) < kCornerLimit)) return false;
    x = static_cast<int>(fx);
    y = static_cast<int>(fy);
    return true;
}

bool opposite(const double* p, const double* q) {
    return p[0] * q[0] < 0 && p[1] * q[1] < 0;
}

} // namespace

int T_L_Decoder::centreLine(const unsigned char* states, int n) {
    // The line runs through the middle of every full bar and tracker, which reach equally far to either
    // side of it. Fitted through the bar ends themselves, which spread across the line by the bars'
    // whole height, the least-squares slope of a row turned towards 45 degrees comes out a degree or two
    // flat (a third of a degree on an Intelligent Mail row), which leaves the line pixels off the middle
    // of the bars at the ends of the row. Each bar's two ends summed (twice its middle, exact in whole
    // pixels) give the same line where the two ends share a column, and an unbiased one at any turn;
    // the line is then scaled back to the image.
    int m = 0;
    for (int k = 0; k < n; ++k) {
        if (states[k] == 0xFF) continue;
        fitPoints[m][0] = barEnds[2 * k][0] + barEnds[2 * k + 1][0];
        fitPoints[m][1] = barEnds[2 * k][1] + barEnds[2 * k + 1][1];
        ++m;
    }
    double line[3];
    if (LineAprox(fitPoints, m, line) < 0) return -1;
    line[2] /= 2;
    for (int k = 0; k < n; ++k) {
        // A bar along the centre line crosses it nowhere: no state can be read from it.
        if (getCrossPoint(barEnds[2 * k][0], barEnds[2 * k][1], barEnds[2 * k + 1][0], barEnds[2 * k + 1][1],
                          line, crossPoints[k][0], crossPoints[k][1]) < 0)
            return -1;
    }
    return 0;
}

void T_L_Decoder::readingOrder(unsigned char* states, int n) {
    for (int k = 0; k < n / 2; ++k) {
        Swap(states[k], states[n - 1 - k]);
        Swap(crossPoints[k][0], crossPoints[n - 1 - k][0]);
        Swap(crossPoints[k][1], crossPoints[n - 1 - k][1]);
    }
    for (int i = 0; i < n; ++i) {
        Swap(barEnds[i][0], barEnds[2 * n - 1 - i][0]);
        Swap(barEnds[i][1], barEnds[2 * n - 1 - i][1]);
    }
    for (int k = 0; k < n; ++k)
        if (states[k] == 1 || states[k] == 2) states[k] = static_cast<unsigned char>(3 - states[k]);
    Reversed = 1;
}

int T_L_Decoder::outline(const unsigned char* states, int n, float w, TOutline& o) {
    // Top and bottom through the upper ends of full and ascending bars and the lower ends of full and
    // descending bars, then moved out through the outermost of those ends.
    double minD[2] = {8000, 8000}, maxD[2] = {-8000, -8000};
    for (int side = 0; side < 2; ++side) {
        const int other = side == 0 ? 1 : 2; // ascender for the top, descender for the bottom
        int m = 0;
        for (int k = 0; k < n; ++k)
            if (states[k] == 3 || states[k] == other)
                std::memcpy(fitPoints[m++], barEnds[2 * k + side], sizeof(fitPoints[0]));
        double* line = o.line[side == 0 ? kTop : kBottom];
        if (LineAprox(fitPoints, m, line) < 0) return -1;
        for (int i = 0; i < m; ++i) {
            const double d = distance(line, fitPoints[i][0], fitPoints[i][1]);
            minD[side] = std::min(minD[side], d);
            maxD[side] = std::max(maxD[side], d);
        }
    }
    const int* l0 = barEnds[0];
    const int* l1 = barEnds[1];
    const int* r0 = barEnds[2 * n - 1];
    const int* r1 = barEnds[2 * n - 2];
    // A bar whose two ends fell on one pixel fixes no side line.
    if ((l0[0] == l1[0] && l0[1] == l1[1]) || (r0[0] == r1[0] && r0[1] == r1[1])) return -1;
    getCoeff(l0[0], l0[1], l1[0], l1[1], o.line[kLeft]);
    getCoeff(r0[0], r0[1], r1[0], r1[1], o.line[kRight]);
    double* left = o.line[kLeft];
    double* right = o.line[kRight];
    double* top = o.line[kTop];
    double* bottom = o.line[kBottom];
    o.sidesAgree = !opposite(right, left);
    o.capsAgree = !opposite(top, bottom);
    if (o.capsAgree && bottom[2] <= top[2]) {
        bottom[2] -= maxD[1];
        top[2] -= minD[0];
    } else if (o.capsAgree) {
        bottom[2] -= minD[1];
        top[2] -= maxD[0];
    } else {
        bottom[2] -= maxD[1];
        top[2] -= maxD[0];
    }
    // The walks start on each bar's leading edge: the side of the bar last in scan order moves out by the
    // width of the last element.
    double* trailing = Reversed ? left : right;
    const double sign = !o.sidesAgree ? -1 : (left[2] <= right[2]) == !Reversed ? 1 : -1;
    trailing[2] += sign * w;
    for (int k = 0; k < 4; ++k)
        if (!meet(o.line[k], o.line[(k + 3) % 4], o.corner[k][0], o.corner[k][1])) return -1;
    return 0;
}

int T_L_Decoder::quietZones(const TOutline& o) {
    const float p = 2 * (EdgePos[EdgePosCount - 1] - EdgePos[0]) / static_cast<float>(ElemCount);
    double wide[4][3];
    std::memcpy(wide, o.line, sizeof(wide));
    auto pushApart = [](bool agree, double* lo, double* hi, double by) {
        if (agree && lo[2] <= hi[2]) {
            hi[2] += by;
            lo[2] -= by;
        } else if (agree) {
            hi[2] -= by;
            lo[2] += by;
        } else {
            hi[2] -= by;
            lo[2] -= by;
        }
    };
    pushApart(o.sidesAgree, wide[kLeft], wide[kRight], 3 * p);
    pushApart(o.capsAgree, wide[kBottom], wide[kTop], p);
    int top[2], bottom[2], left[2], right[2];
    // Far-off targets only mean a zone that runs off the image: the walk then stops at the border.
    if (!meet(o.line[kLeft], wide[kTop], top[0], top[1]) ||
        !meet(o.line[kLeft], wide[kBottom], bottom[0], bottom[1]) ||
        !meet(o.line[kBottom], wide[kLeft], left[0], left[1]) ||
        !meet(o.line[kTop], wide[kRight], right[0], right[1]))
        return -1;
    const int(*c)[2] = o.corner;
    BarInfo.qzGradeTop =
        defineQZ(top[0], top[1], c[0][0], c[0][1], c[3][0], c[3][1], BarInfo.qzStepsTop) ? 4 : 0;
    BarInfo.qzGradeBottom =
        defineQZ(bottom[0], bottom[1], c[1][0], c[1][1], c[2][0], c[2][1], BarInfo.qzStepsBottom) ? 4 : 0;
    if (BReason > 0) return -1;
    BarInfo.qzGradeLeft =
        defineQZ(left[0], left[1], c[1][0], c[1][1], c[0][0], c[0][1], BarInfo.qzStepsLeft) ? 4 : 0;
    if (BReason > 0) return -1;
    BarInfo.qzGradeRight =
        defineQZ(right[0], right[1], c[3][0], c[3][1], c[2][0], c[2][1], BarInfo.qzStepsRight) ? 4 : 0;
    if (BReason > 0) return -1;
    return 0;
}

bool T_L_Decoder::defineQZ(int tx, int ty, int sx, int sy, int ex, int ey, int& steps) const {
    const int N1 = std::max(std::abs(tx - sx), std::abs(ty - sy));
    const int N2 = std::max(std::abs(ex - sx), std::abs(ey - sy));
    const int ox = (tx > sx) - (tx < sx), oy = (ty > sy) - (ty < sy);
    const int ix = (ex > sx) - (ex < sx), iy = (ey > sy) - (ey < sy);
    int ax = 0, ay = 0, bx = 0, by = 0;
    int x = sx, y = sy;
    int prevRange = 255, prevSlope = 255, prevMean = 0;
    auto inImage = [this](int col, int row) { return col >= 0 && col < cols && row >= 0 && row < rows; };
    int k = 0;
    for (; k <= N1; ++k) {
        ax += std::abs(tx - sx);
        if (ax > N1) {
            ax -= N1;
            x += ox;
        }
        ay += std::abs(ty - sy);
        if (ay > N1) {
            ay -= N1;
            y += oy;
        }
        if (!inImage(x, y)) break;
        int g = image[y][x], sum = g, lo = g, hi = g, range = 0, up = 0, down = 0, slopeRange = 0;
        int px = x, py = y;
        bool early = false;
        for (int j = 0; j <= N2; ++j) {
            bx += std::abs(ex - sx);
            if (bx >= N2) {
                bx -= N2;
                px += ix;
            }
            by += std::abs(ey - sy);
            if (by >= N2) {
                by -= N2;
                py += iy;
            }
            if (!inImage(px, py)) {
                early = true;
                break;
            }
            const int q = image[py][px];
            sum += q;
            up = std::max(up, q - g);
            down = std::min(down, q - g);
            lo = std::min(lo, g);
            hi = std::max(hi, g);
            range = std::max(range, hi - lo);
            slopeRange = std::max(slopeRange, up - down);
            g = q;
        }
        const int mean = sum / (N2 + 1);
        if (early) break;
        // Something dark and structured has entered the zone.
        if (range > prevRange + 2 && slopeRange > prevSlope + 2 && prevMean > mean + 4) break;
        prevRange = range;
        prevSlope = slopeRange;
        prevMean = mean;
    }
    steps = k;
    return k > N1;
}

int T_L_Decoder::bottomOffsets(const unsigned char* states, int n) {
    for (int group = 0; group < 2; ++group) {
        auto inGroup = [group](unsigned char s) {
            return group == 0 ? (s == 2 || s == 3) : (s == 0 || s == 1);
        };
        int m = 0;
        for (int k = 0; k < n; ++k)
            if (inGroup(states[k])) std::memcpy(fitPoints[m++], barEnds[2 * k + 1], sizeof(fitPoints[0]));
        double line[3];
        if (LineAprox(fitPoints, m, line) < 0) return -1;
        for (int k = 0; k < n; ++k)
            if (inGroup(states[k]))
                BarInfo.bottomOffset[k] =
                    static_cast<float>(distance(line, barEnds[2 * k + 1][0], barEnds[2 * k + 1][1]));
    }
    return 0;
}

void T_L_Decoder::measureBars(const unsigned char* states, int n) {
    if (Reversed) {
        Swap(Widths, 0, ElemCount - 1);
        for (int k = 0; k < n / 2; ++k)
            Swap(barLength2[k], barLength2[n - 1 - k]);
    }
    for (int k = 0; k < n; ++k) {
        const double* R = crossPoints[k < n / 2 ? n - 1 : 0];
        const double* P = crossPoints[k];
        const double ux = barEnds[2 * k][0], uy = barEnds[2 * k][1];
        const double d1 = (ux - P[0]) * (ux - P[0]) + (uy - P[1]) * (uy - P[1]);
        const double d2 = (R[0] - P[0]) * (R[0] - P[0]) + (R[1] - P[1]) * (R[1] - P[1]);
        const double d3 = (R[0] - ux) * (R[0] - ux) + (R[1] - uy) * (R[1] - uy);
        // A bar end on its own cross point, or the reference on it, leaves the angle open: call it upright.
        double q = d1 * d2 > 0 ? (d1 + d2 - d3) / (2 * std::sqrt(d1 * d2)) : 0;
        q = std::min(std::max(q, -1.0), 1.0);
        BarInfo.barAngle[k] = static_cast<float>(std::asin(k < n / 2 ? -q : q) * kDegrees);
    }
    for (int j = 0; j < n; ++j) {
        BarInfo.barWidth[j] = Widths[2 * j];
        BarInfo.spaceWidth[j] = j < n - 1 ? Widths[2 * j + 1] : 0;
        if (j < n - 1) BarInfo.barPitch[j] = (Widths[2 * j] + Widths[2 * j + 2]) / 2 + Widths[2 * j + 1];
    }
    BarInfo.barCount = n;
    static constexpr char kLetter[] = "TADF";
    for (int k = 0; k < n; ++k) {
        BarInfo.barLetter[k] = kLetter[states[k] & 3];
        const int s = std::min(
            std::max(static_cast<int>((EdgePos[2 * k + 1] + EdgePos[2 * k]) / 2 + 0.5f), 0), ScanLen - 1);
        const int at = Reversed ? n - 1 - k : k;
        BarInfo.barCol[at] = ScanCol[s];
        BarInfo.barRow[at] = ScanRow[s];
    }
    BarInfo.countT = BarInfo.countA = BarInfo.countD = BarInfo.countF = 0;
    for (int k = 0; k < n; ++k) {
        const float len = std::sqrt(static_cast<float>(barLength2[k]));
        BarInfo.barLength[k] = len;
        switch (states[k]) {
        case 0:
            BarInfo.lengthT[BarInfo.countT++] = len;
            break;
        case 1:
            BarInfo.lengthA[BarInfo.countA++] = len;
            break;
        case 2:
            BarInfo.lengthD[BarInfo.countD++] = len;
            break;
        default:
            BarInfo.lengthF[BarInfo.countF++] = len;
            break;
        }
    }
}
