// Outline correction: each side of a cell-accurate outline is moved onto the edge of the ink and
// neighbouring sides are re-intersected, in steps from coarse to fine.

#include <algorithm>
#include <array>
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

namespace {

// The band is looked for on lines parallel to each side, every half pixel up to three pixels inside it:
// a quiet zone that lets the cell marking join the symbol to the ground is narrower than the marking's
// reach of about six pixels, and the outline, refined with the band's colour taken for ink, lies on the
// band's outer edge.
constexpr float bandStep = 0.5f;
constexpr int bandSteps = 6;
// Only the middle of a side is read: the corners of a quiet zone meet the ground at its rounded or
// cut corners.
constexpr float bandEnds = 0.1f;
// The share of a line's samples in the band that makes it one: a line inside an alternating side of
// the symbol itself holds about half; blur and noise leave gaps in a band of two pixels.
constexpr int bandShare = 80; // percent
// Weight2 samples a line only from this length on.
constexpr int leastSampled = 11;

} // namespace

bool TDMDecoder::QuietZoneInside() {
    if (CornerCount != 4) return false;
    TDMPoint* P = LCorners;
    const float midRow = (P[0].row + P[1].row + P[2].row + P[3].row) / 4;
    const float midCol = (P[0].col + P[1].col + P[2].col + P[3].col) / 4;
    int lo, hi;
    InkBandForL(lo, hi);
    std::array<TVector, 4> band;
    for (int i = 0; i < 4; i++) {
        const TDMPoint a = P[i], b = P[(i + 1) % 4];
        const float dr = b.row - a.row, dc = b.col - a.col, len = Eu_norm(dr, dc);
        const int samples = static_cast<int>((1 - 2 * bandEnds) * len);
        if (samples < leastSampled) return false;
        // The unit normal towards the outline's middle.
        float nr = -dc / len, nc = dr / len;
        if ((midRow - a.row) * nr + (midCol - a.col) * nc < 0) {
            nr = -nr;
            nc = -nc;
        }
        // The deepest line in the band, away from the ground at its outer edge.
        const int need = (bandShare * samples + 99) / 100;
        float depth = 0;
        for (int k = bandSteps; k >= 1 && depth == 0; k--) {
            const float d = static_cast<float>(k) * bandStep;
            const TVector line{a.row + bandEnds * dr + d * nr, a.col + bandEnds * dc + d * nc,
                               (1 - 2 * bandEnds) * dr, (1 - 2 * bandEnds) * dc};
            if (Weight2Reaches(WorkRows, line, lo, hi, samples, need)) depth = d;
        }
        if (depth == 0) return false;
        band[static_cast<size_t>(i)] = TVector{a.row + depth * nr, a.col + depth * nc, dr, dc};
    }
    // Corner k joins side k - 1 to side k.
    TDMPoint moved[4];
    for (int k = 0; k < 4; k++) {
        const TVector& before = band[static_cast<size_t>((k + 3) % 4)];
        const TVector& after = band[static_cast<size_t>(k)];
        const float t = lenfactor(before, after);
        moved[k] = TDMPoint{before.row + t * before.dRow, before.col + t * before.dCol};
        AdjustRowColToArea(moved[k].row, moved[k].col);
    }
    std::copy(moved, moved + 4, P);
    return true;
}
