// Symbol corners: from the first and last edge of a read line, follow the outer bar edges along the bars
// in both directions until the edge ends.
#include <algorithm>
#include <cstdlib>

#include "linear/decoder.h"
#include "linear/numeric.h"

// Every corner starts at the line's point, and searchborder takes that point as the direction
// toward the symbol's inside. The two walks follow the perpendiculars of the line from its first
// and last edge. The result is always true.
bool T_L_Decoder::searchcorners(TLine line, AbsPos first, AbsPos last, AbsPos* corners) {
    const AbsPos centre{line.y, line.x};
    for (int k = 0; k < 4; ++k)
        corners[k] = centre;
    const TLine up{0, 0, -line.dy, line.dx};
    const TLine down{0, 0, line.dy, -line.dx};
    const TLine& dir0 = Reversed ? down : up;
    const TLine& dir1 = Reversed ? up : down;
    searchborder(dir0, first, corners[0].row, corners[0].col);
    searchborder(dir0, last, corners[3].row, corners[3].col);
    searchborder(dir1, first, corners[1].row, corners[1].col);
    searchborder(dir1, last, corners[2].row, corners[2].col);
    // Cross product of the vectors from the line point to corners 3 and 0; a positive turn swaps
    // both pairs, so the corners always come out in one winding order.
    const long turn = static_cast<long>(corners[3].col - line.x) * (corners[0].row - line.y) -
                      static_cast<long>(corners[3].row - line.y) * (corners[0].col - line.x);
    if (turn > 0) {
        std::swap(corners[3], corners[2]);
        std::swap(corners[0], corners[1]);
    }
    return true;
}

// Walks from `start` along `dir` and samples the pixel there plus one and two offsets toward and
// away from the inside. Running sums over up to five steps hold the outer (A) and inner (B)
// brightness. The point moves one offset in or out to stay on the edge. The walk stops when the
// contrast fades, when the point stops moving, or at the image border, and the result is clamped
// into the image.
void T_L_Decoder::searchborder(TLine dir, AbsPos start, int& row, int& col) {
    // The direction is scaled by 256. Each step moves one pixel along the larger component and
    // moves the smaller one by error accumulation: Dx = 256 and Dy = 128 step the column every
    // time and the row every second time.
    const int Dx = Trunc(dir.dx * 256), Dy = Trunc(dir.dy * 256);
    const int sx = (Dx > 0) - (Dx < 0), sy = (Dy > 0) - (Dy < 0);
    const int M = std::max(std::abs(Dx), std::abs(Dy));
    AbsPos p = start;
    if (M == 0) {
        row = p.row;
        col = p.col;
        return;
    }
    const int vcol = col - start.col, vrow = row - start.row;
    const int m = std::max(std::max(std::abs(256 * vcol), std::abs(256 * vrow)), 1);
    // The offset toward the inside is scaled so its larger component is ±1; truncation drops small
    // components. For example, vcol = 10 and vrow = 3 give o1 = (1, 0) and o2 = (2, 0).
    const int o1c = 256 * vcol / m, o1r = 256 * vrow / m;
    const int o2c = 512 * vcol / m, o2r = 512 * vrow / m;
    int A[5] = {}, B[5] = {};
    // After the first step w is 2n, the number of pixels summed in A[0], so w·pixel is comparable
    // with A[0]. While w is 0, no contrast test can stop the walk.
    int n = 1, w = 0, mid = 0, diff = 0;
    int prevW[5] = {};
    int ex = 0, ey = 0;
    auto step = [&](AbsPos q) {
        ex += std::abs(Dx);
        ey += std::abs(Dy);
        if (ex >= M) {
            ex -= M;
            q.col += sx;
        }
        if (ey >= M) {
            ey -= M;
            q.row += sy;
        }
        return q;
    };
    // At most one step per pixel of the longer image side: the walk always ends.
    for (int guard = std::max(rows, cols); guard > 0; --guard) {
        const AbsPos before = p;
        p = step(p);
        // Within 3 pixels of the border the offsets of up to 2 pixels could leave the image.
        if (p.col < 3 || p.col >= cols - 3 || p.row < 3 || p.row >= rows - 3) {
            // The edge still runs where the image ends: the bars are cut there, and so is the corner.
            for (AbsPos q = step(p); q.col >= 0 && q.col < cols && q.row >= 0 && q.row < rows; q = step(q))
                p = q;
            break;
        }
        const int c0 = image[p.row][p.col];
        const int i1 = pixel(p.row + o1r, p.col + o1c), i2 = pixel(p.row + o2r, p.col + o2c);
        const int u1 = pixel(p.row - o1r, p.col - o1c), u2 = pixel(p.row - o2r, p.col - o2c);
        const int d = std::abs(diff / 128);
        const int lower = std::max(A[0], B[0]) - d;
        const int upper = std::min(A[0], B[0]) + d;
        const int cur[5] = {w * i1, w * i2, w * u1, w * u2, w * c0};
        bool allAbove = true, allBelow = true;
        for (int k = 0; k < 5; ++k) {
            allAbove = allAbove && cur[k] > lower && prevW[k] > lower;
            allBelow = allBelow && cur[k] < upper && prevW[k] < upper;
        }
        // All samples of this step and the previous one lie on one side of the band around the
        // sums, so no edge runs between them any more.
        if (allAbove || allBelow) break;
        int outer = u1 + u2, inner = c0 + i1;
        if (w > 0) {
            const bool inward =
                EdgePolarity == 0 ? (w * i1 > mid && w * c0 < mid) : (w * i1 < mid && w * c0 > mid);
            const bool outward =
                EdgePolarity == 0 ? (w * u1 > std::max(A[0], B[0])) : (w * u1 < std::min(A[0], B[0]));
            if (inward) {
                outer = u1 + c0;
                p.row += o1r;
                p.col += o1c;
            } else if (outward) {
                inner = u1 + c0;
                p.row -= o1r;
                p.col -= o1c;
            }
        }
        if (p.row == before.row && p.col == before.col) break;
        for (int k = 0; k < n; ++k) {
            A[k] += outer;
            B[k] += inner;
        }
        diff = A[0] - B[0];
        mid = (A[0] + B[0]) / 2;
        // After the first step, outer and inner sums closer than 20 mean the edge has no contrast
        // left.
        if (w > 0 && diff > -20 && diff < 20) break;
        w = 2 * n;
        for (int k = 0; k < 5; ++k)
            prevW[k] = cur[k];
        if (n < 5) {
            ++n;
        } else {
            // Once five steps are summed, the oldest sum is dropped and a fresh one is started, so
            // A[0] always covers the last five steps.
            for (int k = 0; k < 4; ++k) {
                A[k] = A[k + 1];
                B[k] = B[k + 1];
            }
            A[4] = B[4] = 0;
        }
    }
    row = std::min(std::max(p.row, 0), rows - 1);
    col = std::min(std::max(p.col, 0), cols - 1);
}
