// Outline correction: each side of a cell-accurate outline is moved onto the edge of the ink and
// neighbouring sides are re-intersected, in steps from coarse to fine.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "datamatrix/TDMDecoder.h"

void TDMDecoder::AdjustRowColToArea(float& row, float& col) const {
    const float maxRow = static_cast<float>(WorkHeight - 2), maxCol = static_cast<float>(WorkWidth - 2);
    if (row < 1)
        row = 1;
    else if (row > maxRow)
        row = maxRow;
    if (col < 1)
        col = 1;
    else if (col > maxCol)
        col = maxCol;
}

int CheckAngle(int ur, int uc, int wr, int wc) {
    // 64-bit: the sides of an outline on a large image square past 32 bits.
    const int64_t nu = int64_t(ur) * ur + int64_t(uc) * uc;
    const int64_t nw = int64_t(wr) * wr + int64_t(wc) * wc;
    const int64_t cross = int64_t(uc) * wr - int64_t(ur) * wc;
    if (nu > 64 * nw || nw > 64 * nu || nu < 180 || nw < 180 || cross < 180) return -1;
    const int64_t dot = int64_t(uc) * wc + int64_t(ur) * wr;
    return static_cast<int>(1 - (dot < 0 ? -dot : dot) / cross);
}

bool TDMDecoder::GetStartCorners() {
    const TDMPoint* p = LCorners;
    for (int i = 0; i < 4; i++)
        if (!rowcolInside(static_cast<int>(p[i].row), static_cast<int>(p[i].col), 5)) {
            CornerCount = 0;
            return false;
        }
    for (int k = 0; k < 4; k++) {
        const TDMPoint &a = p[k], &b = p[(k + 1) % 4], &c = p[(k + 2) % 4], &e = p[(k + 3) % 4];
        const int r0 = static_cast<int>(a.row), c0 = static_cast<int>(a.col);
        const int r1 = static_cast<int>(b.row), c1 = static_cast<int>(b.col);
        const int dr =
            static_cast<int>((c.row + e.row - static_cast<float>(r0) - static_cast<float>(r1)) / 2);
        const int dc =
            static_cast<int>((c.col + e.col - static_cast<float>(c0) - static_cast<float>(c1)) / 2);
        const int m = std::max(std::abs(dr), std::abs(dc));
        if (m < 8) return false;
        const int sr = (64 * dr) / m, sc = (64 * dc) / m;
        int hits = 0;
        for (int j = 1; j <= 15; j += 2) {
            const int br = (j * r1 + (16 - j) * r0) / 16, bc = (j * c1 + (16 - j) * c0) / 16;
            for (int t = 0; t <= 5; t++) {
                const int r = br + (sr * t) / 64, c = bc + (sc * t) / 64;
                if (rowcolInside(r, c, 0) && WorkRows[r][c] == InkLevel) {
                    hits++;
                    break;
                }
            }
        }
        if (hits >= 4) return true;
    }
    return false;
}

int TDMDecoder::CorrectCorners(float step, float range, float density, int first, int* papered) {
    int result = 1;
    PaperLevel = static_cast<uint8_t>(~InkLevel);
    const int n = CornerCount;
    if (n != 4) return -1;
    TDMPoint* P = LCorners;
    for (int i = first; i < n; i++) {
        const int j = (i + 1) % n, k = (i + 2) % n, l = (i + 3) % n;
        TVector side{P[i].row, P[i].col, P[j].row - P[i].row, P[j].col - P[i].col};
        const float midR = (P[k].row + P[l].row) / 2, midC = (P[k].col + P[l].col) / 2;
        const TVector direction{midR, midC, (P[i].row + P[j].row) / 2 - midR,
                                (P[i].col + P[j].col) / 2 - midC};
        const float r = CorrectLine(side, direction, 0.95f * density, step, range);
        if (papered != nullptr && r > 0 && r <= range) ++*papered;
        if (!(r >= range && range > 50))
            CorrectLine(side, direction, density, -0.67f * step, range / 2 + (r > 0 ? r / 0.67f : 0.0f));
        const float t =
            lenfactor(TVector{P[i].row, P[i].col, P[l].row - P[i].row, P[l].col - P[i].col}, side);
        const float t2 =
            lenfactor(TVector{P[j].row, P[j].col, P[k].row - P[j].row, P[k].col - P[j].col}, side);
        P[i] = TDMPoint{P[i].row + t * (P[l].row - P[i].row), P[i].col + t * (P[l].col - P[i].col)};
        P[j] = TDMPoint{P[j].row + t2 * (P[k].row - P[j].row), P[j].col + t2 * (P[k].col - P[j].col)};
        AdjustRowColToArea(P[i].row, P[i].col);
        AdjustRowColToArea(P[j].row, P[j].col);
        const int a =
            CheckAngle(static_cast<int>(P[l].row - P[i].row), static_cast<int>(P[l].col - P[i].col),
                       static_cast<int>(P[j].row - P[i].row), static_cast<int>(P[j].col - P[i].col));
        if (a <= result) {
            result = a;
            if (a <= 0) return a;
        }
    }
    return result;
}

int TDMDecoder::LocateCorner3() {
    TDMPoint* P = LCorners;
    for (int j = 0; j <= 2; j += 2) {
        const int o = (j + 2) % 4;
        TVector line{P[j].row, P[j].col, P[3].row - P[j].row, P[3].col - P[j].col};
        const float midR = (P[1].row + P[o].row) / 2, midC = (P[1].col + P[o].col) / 2;
        const TVector direction{midR, midC, (P[3].row + P[j].row) / 2 - midR,
                                (P[3].col + P[j].col) / 2 - midC};
        CorrectLine3(line, direction, 0.95f * LineDensity, 1.0f, 10.0f);
        const float t =
            lenfactor(TVector{P[o].row, P[o].col, P[3].row - P[o].row, P[3].col - P[o].col}, line);
        P[3] = TDMPoint{P[o].row + t * (P[3].row - P[o].row), P[o].col + t * (P[3].col - P[o].col)};
        AdjustRowColToArea(P[3].row, P[3].col);
    }
    return 0;
}
