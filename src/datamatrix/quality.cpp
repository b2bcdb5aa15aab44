// Print-quality measurements of a decoded symbol: axial and grid non-uniformity, symbol contrast,
// unused error correction and print growth along the two timing borders.
#include <algorithm>
#include <cmath>

#include "datamatrix/reach.h"
#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"

namespace {

constexpr int kAxialMask = 1;
constexpr int kGrowthMask = 2;
constexpr int kContrastMask = 4;
constexpr int kGridMask = 8;

constexpr float kNotMeasured = -1.0f;
constexpr float kTooSmall = -100.0f;
// BestPos answer when its probe would leave the image.
constexpr float kProbeOutside = 255.0f;

struct Pt {
    float row;
    float col;
};

// Modules along the map's u axis (corner 0 to corner 3) and v axis (corner 0 to corner 1): a
// mirrored symbol was read transposed, so its rows lie along u.
int modulesAlongU(const TDMDecoder& d) {
    return d.Mirrored ? d.SymbolRows : d.SymbolCols;
}
int modulesAlongV(const TDMDecoder& d) {
    return d.Mirrored ? d.SymbolCols : d.SymbolRows;
}

float distance(Pt a, Pt b) {
    return TDMDecoder::Eu_norm(a.row - b.row, a.col - b.col);
}

// Image point of symbol coordinates (u, v) through the candidate's projective map.
Pt mapPoint(const TDMDecoder& d, float u, float v) {
    const float* h = d.Homography;
    const float w = h[2] * u + h[5] * v + h[8];
    const Pt p = {(h[0] * u + h[3] * v + h[6]) / w, (h[1] * u + h[4] * v + h[7]) / w};
    // Under the map's horizon: a point far outside, which every probe treats as such.
    if (w == 0.0f || !WithinReach(d, p.row, p.col)) return {-1.0e6f, -1.0e6f};
    return p;
}

} // namespace

float TDMDecoder::AxialNU() {
    if (!(OptMode.QualityMask & kAxialMask) || SymbolRows <= 7 || SymbolCols <= 7 ||
        !OutlineWithinReach(*this, Corners))
        return kNotMeasured;
    const int na = Mirrored ? SymbolCols : SymbolRows;
    const int nb = Mirrored ? SymbolRows : SymbolCols;
    const Pt c0{Corners[0].row, Corners[0].col}, c1{Corners[1].row, Corners[1].col},
        c2{Corners[2].row, Corners[2].col};
    const float d0 = distance(c0, c1) / na;
    const float d1 = distance(c2, c1) / nb;
    if (d0 < 1 || d1 < 1) return kNotMeasured;
    return std::fabs(d0 - d1) / ((d0 + d1) / 2);
}

int TDMDecoder::GetSymbolContrast() {
    if (!(OptMode.QualityMask & kContrastMask) || BlockSize <= 0 || BlockRows <= 0 || BlockCols <= 0 ||
        !OutlineWithinReach(*this, Corners))
        return 0;
    int low = 255, high = 0;
    auto lerp = [](int a, int b, int i) { return ((20 - i) * a + i * b) / 20; };
    for (int i = 0; i <= 20; ++i) {
        const float ar = ((20 - i) * Corners[1].row + i * Corners[0].row) / 20;
        const float ac = ((20 - i) * Corners[1].col + i * Corners[0].col) / 20;
        const float br = ((20 - i) * Corners[2].row + i * Corners[3].row) / 20;
        const float bc = ((20 - i) * Corners[2].col + i * Corners[3].col) / 20;
        const int Ar = static_cast<int>(ar), Ac = static_cast<int>(ac);
        const int Br = static_cast<int>(br), Bc = static_cast<int>(bc);
        for (int j = 0; j <= 20; ++j) {
            const int pr = lerp(Br, Ar, j);
            const int pc = lerp(Bc, Ac, j);
            const int r = std::clamp(pr / BlockSize, 0, BlockRows - 1);
            const int c = std::clamp(pc / BlockSize, 0, BlockCols - 1);
            const int k = r * BlockCols + c;
            if (k < 0 || k >= dm::lomaxrow * dm::lomaxcol || BlockMax[k] <= BlockMin[k]) continue;
            low = std::min(low, static_cast<int>(BlockMin[k]));
            high = std::max(high, static_cast<int>(BlockMax[k]));
        }
    }
    if (high <= low) return 1;
    return (high - low + 4) * 100 / 256;
}

float TDMDecoder::GetUEC() {
    if (SymbolRows <= 6 || SymbolCols <= 6 || !Parser) return kNotMeasured;
    return Parser->UEC;
}

float TDMDecoder::PrintGrowth(int side) {
    if (!(OptMode.QualityMask & kGrowthMask)) return kNotMeasured;
    if (SymbolRows <= 6 || SymbolCols <= 6 || (side != 0 && side != 1)) return kTooSmall;
    const int nu = modulesAlongU(*this), nv = modulesAlongV(*this);
    // The module where the two alternating borders meet.
    const float uS = 1 + SampleShift[0] - 0.5f / nu;
    const float vS = SampleShift[1] + 0.5f / nv;
    const Pt P = mapPoint(*this, uS, vS);
    // Side 0 spans the symbol's module rows: the map's last column, or its first row when the
    // symbol was read transposed.
    const bool downLastColumn = (side == 0) != (Mirrored != 0);
    const Pt Q = downLastColumn ? mapPoint(*this, uS, 1 + SampleShift[1] - 0.5f / nv)
                                : mapPoint(*this, SampleShift[0] + 0.5f / nu, vS);
    const float length = distance(P, Q);
    // A border longer than the image is no border of a symbol in it.
    if (!(length >= 1.0f && length <= static_cast<float>(WorkHeight + WorkWidth))) return kTooSmall;
    const int n = static_cast<int>(length);
    int k = Weight2(WorkRows, TVector{P.row, P.col, Q.row - P.row, Q.col - P.col}, 0, 127, n);
    if (InkLevel == 255) k = n - k;
    return (k * 100.0f / n - 50) / 15;
}

float TDMDecoder::BestPos(float centreRow, float nextRow, float centreColumn, float nextColumn,
                          TPOINT& point) {
    const Pt C{centreRow, centreColumn};
    const Pt d{nextRow - centreRow, nextColumn - centreColumn};
    const Pt S{C.row + 2 * d.row, C.col + 2 * d.col};
    const Pt E{C.row - 2 * d.row, C.col - 2 * d.col};
    const int len = static_cast<int>(distance(S, E));
    if (len < 4) return 1.0f;
    auto outside = [&](float r, float c) { return !InCallerImage(r, c); };
    const TPOINT fallback{C.row + d.row, C.col + d.col};
    if (outside(S.row, S.col) || outside(E.row, E.col)) {
        point = fallback;
        return kProbeOutside;
    }
    // The ink run nearest to the middle of the probe marks the module.
    bool found = false, inRun = false, tooLong = false;
    int t0 = 0;
    int centre = -1;
    float bestDist = 0;
    int firstR = 0, firstC = 0, lastR = 0, lastC = 0;
    for (int t = 0; t <= len; ++t) {
        const int r = static_cast<int>(((len - t) * S.row + t * E.row) / len);
        const int c = static_cast<int>(((len - t) * S.col + t * E.col) / len);
        if (!InCallerImage(static_cast<float>(r), static_cast<float>(c))) break;
        const bool ink = std::abs(WorkRows[r][c] - InkLevel) < 129;
        if (ink) {
            if (!inRun) {
                inRun = true;
                t0 = t;
                firstR = r;
                firstC = c;
            }
            lastR = r;
            lastC = c;
            if (t >= 3 * len / 4 + t0) {
                tooLong = true;
                break;
            }
            centre = (t + t0) / 2;
        } else if (inRun) {
            inRun = false;
            const float dist = std::fabs(centre - len / 2.0f);
            if (!found || dist < bestDist) {
                found = true;
                bestDist = dist;
                point = TPOINT{(firstR + lastR) / 2.0f, (firstC + lastC) / 2.0f};
            }
        }
    }
    // A run that only begins on the probe's last pixel says nothing about this module, so only a
    // run too long to be one module discards the best one.
    if (!found || tooLong) point = fallback;
    return 0.0f;
}

float TDMDecoder::GridNU() {
    if (!(OptMode.QualityMask & kGridMask)) return kNotMeasured;
    if (SymbolRows <= 6 || SymbolCols <= 6) return kTooSmall;
    const int nu = modulesAlongU(*this), nv = modulesAlongV(*this);
    const float uS = 1 + SampleShift[0] - 0.5f / nu;
    const float vS = SampleShift[1] + 0.5f / nv;
    float deviation = 0;
    for (int side = 0; side < 2; ++side) {
        const int n = side == 0 ? nv : nu;
        const float stepU = side == 0 ? 0.0f : -1.0f / n;
        const float stepV = side == 0 ? 1.0f / n : 0.0f;
        const int segments = n < 32 ? 1 : n < 64 ? 2 : n < 120 ? 4 : 6;
        const int q = n / segments;
        for (int m = 0; m < segments; ++m) {
            const int from = m * n / segments;
            const int to = (m + 1) * n / segments;
            const Pt A = mapPoint(*this, uS + from * stepU, vS + from * stepV);
            const Pt B = mapPoint(*this, uS + to * stepU, vS + to * stepV);
            const float len = distance(A, B);
            const Pt d{(B.row - A.row) / q, (B.col - A.col) / q};
            for (int j = 1; j < q; j += 2) {
                const Pt N{((q - j) * B.row + j * A.row) / q, ((q - j) * B.col + j * A.col) / q};
                TPOINT point{N.row, N.col};
                if (BestPos(N.row, N.row + d.row, N.col, N.col + d.col, point) > 245.0f) return 1.0f;
                const float off = Eu_norm(static_cast<float>(static_cast<int>(point.x - N.row)),
                                          static_cast<float>(static_cast<int>(point.y - N.col)));
                if (len > 0) deviation = std::max(deviation, off / (len / q));
            }
        }
    }
    return deviation;
}
