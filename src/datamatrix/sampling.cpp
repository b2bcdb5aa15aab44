// Module sampling: a mean grey per module from nine probes through the projective map, and an
// ink or paper decision against a threshold that follows the neighbourhood and the print growth.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "datamatrix/reach.h"
#include "datamatrix/TDMDecoder.h"

namespace {

// Offsets across a side, from the current position outwards and inwards alternately.
constexpr int kOffsets[11] = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
// Sample weights for the edge probes, read through EdgeProbe::weight: corner probes use entries
// 0..12 from the corner along the side, and middle probes mirror negative steps onto the same
// table.
constexpr int kCornerWeightsAt3[13] = {1, 1, 1, 2, 3, 2, 1, 1, 1, 1, 1, 1, 1};
constexpr int kCornerWeights[13] = {1, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kMiddleWeights[13] = {2, 2, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};

struct FPoint {
    float row;
    float col;
};

// One edge search across a side of the outline: from the point `base`, samples run along `a`
// (a third of a module along the side) at offsets k x p across it.
struct EdgeProbe {
    const TDMDecoder& d;
    FPoint base;
    FPoint a;
    FPoint p;
    int jFirst;
    int jLast;
    const int* weights;
    bool middle;

    // Negative steps mirror onto the table: j = -1 reads weights[0] and j = -12 reads weights[11],
    // so a -12..12 middle probe is symmetric except for weights[12], which only j = 12 reads.
    int weight(int j) const { return j >= 0 ? weights[j] : weights[-j - 1]; }
    int weightSum() const {
        int s = 0;
        for (int j = jFirst; j <= jLast; ++j)
            s += weight(j);
        return s;
    }
    // Weighted grey sum of the samples jFirst..jLast along the side, shifted k units of p across
    // it; each sample position is truncated to int and passed through moverowcolIn before the
    // read.
    int sum(float k) const {
        int s = 0;
        for (int j = jFirst; j <= jLast; ++j) {
            int r = static_cast<int>(base.row + k * p.row + j * a.row);
            int c = static_cast<int>(base.col + k * p.col + j * a.col);
            d.moverowcolIn(r, c, 1);
            s += weight(j) * d.WorkRows[r][c];
        }
        return s;
    }

    // Offset across the side (in units of p) where the edge lies, or false when none stands out.
    bool find(float factor, float& where) const {
        // means[i] is the weighted mean grey at offset kOffsets[i], so the search works outward
        // alternately on both sides of the base.
        const int ws = weightSum();
        int means[11];
        for (int i = 0; i < 11; ++i)
            means[i] = sum(static_cast<float>(kOffsets[i])) / ws;
        float h = 0;
        int K = 0;
        int sign = 0;
        int lastD = 0;
        for (int i = 1; i < 11; ++i) {
            const int k = kOffsets[i];
            // Each offset is compared with the one a step nearer the base on its own side: i = 4
            // (k = -2) gives mean(-2) - mean(-1), while i = 1 and i = 2 both compare with offset
            // 0.
            const int dv = means[i] - means[i >= 2 ? i - 2 : 0];
            // h never drops below this floor, which is a little higher from |k| = 3 outward; every
            // accepted step also raises h to its own size, so a later step must beat it.
            const float floor = middle ? (std::abs(k) < 3 ? 5.5f : 6.0f) * factor
                                       : static_cast<float>((std::abs(k) < 3 ? 11 : 12)) * factor;
            if (h < floor) h = floor;
            if (std::abs(dv) < h) continue;
            const int dSign = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
            // Middle probes take any step strong enough; corner probes take a step of the other
            // sign only when it lies on the other side of the base from the last one (or at it)
            // and is at least twice as strong.
            const bool take =
                middle || sign == 0 || dSign == sign || (K * k <= 0 && std::abs(dv) >= 2 * std::abs(lastD));
            if (!take) continue;
            h = static_cast<float>(std::abs(dv));
            K = k;
            sign = dSign;
            lastD = dv;
        }
        // No step passed the thresholds.
        if (K == 0) return false;
        const float kSign = K > 0 ? 1.0f : -1.0f;
        // Five sums a quarter unit apart over the last unit step before K, from K back to K - 1
        // toward the base.
        int S[5];
        for (int m = 0; m < 5; ++m)
            S[m] = sum(K - m * 0.25f * kSign);
        float G[4];
        float total = 0;
        for (int i = 0; i < 4; ++i) {
            G[i] = static_cast<float>(S[4 - i] - S[3 - i]) / ws;
            // A quarter step against the edge's direction is noise.
            if ((G[i] > 0 && sign > 0) || (G[i] < 0 && sign < 0)) G[i] = 0;
            total += G[i];
        }
        const float Z = std::fabs(total);
        if (!(Z > (middle ? 5.9f : 11.8f) * factor)) return false;
        // The weights are the distances from K of each quarter step's midpoint (0.875 for the one
        // nearest K - 1, 0.125 for the one at K), so fr weights each distance by its share of the
        // swing Z.
        const float fr = (0.875f * G[0] + 0.625f * G[1] + 0.375f * G[2] + 0.125f * G[3]) / Z;
        where = K - fr;
        return true;
    }
};

} // namespace

namespace {

// The outline's four sides fitted to the image edges: first the corners, then the bow of each
// side at its middle, which the sampling spreads over the side's modules.
void fitBorders(TDMDecoder& d, int rows, int cols, int margin) {
    FPoint P[4];
    for (int i = 0; i < 4; ++i)
        P[i] = {d.Corners[i].row, d.Corners[i].col};
    std::memset(d.BorderBow, 0, sizeof d.BorderBow);
    // a is a third of a module along side s (sides 0 and 2 span rows modules, 1 and 3 span cols)
    // and p is square to it at half its length, a sixth of a module.
    auto sideFrame = [&](int s, FPoint& a, FPoint& p) {
        const int n = s % 2 == 0 ? rows : cols;
        const FPoint& from = P[s];
        const FPoint& to = P[(s + 1) % 4];
        a = {(to.row - from.row) / (3 * n), (to.col - from.col) / (3 * n)};
        p = {-a.col / 2, a.row / 2};
    };
    for (int s = 0; s < 4; ++s) {
        FPoint a{}, p{};
        sideFrame(s, a, p);
        const float factor = s < 2 ? 12.0f : 6.0f;
        // A side tries its first corner and then its second; only the first edge found moves a
        // corner, and a corner moved here is probed again as the next side's first corner.
        for (int e = 0; e < 2; ++e) {
            const int q = (s + e) % 4;
            // Thirteen samples a third of a module apart: about four modules along the side from
            // the corner.
            const EdgeProbe probe{d, P[q], a, p, 0, 12, q == 3 ? kCornerWeightsAt3 : kCornerWeights, false};
            float where = 0;
            if (!probe.find(factor, where)) continue;
            float r = P[q].row + where * p.row;
            float c = P[q].col + where * p.col;
            d.moverowcolInf(r, c, margin);
            P[q] = {r, c};
            break;
        }
    }
    // bow[s] stays zero for a side whose middle probe finds no edge.
    FPoint bow[4] = {};
    for (int s = 0; s < 4; ++s) {
        FPoint a{}, p{};
        sideFrame(s, a, p);
        const FPoint M = {(P[s].row + P[(s + 1) % 4].row) / 2, (P[s].col + P[(s + 1) % 4].col) / 2};
        const EdgeProbe probe{d, M, a, p, -12, 12, kMiddleWeights, true};
        float where = 0;
        if (!probe.find(s < 2 ? 12.0f : 6.0f, where)) continue;
        float r = M.row + where * p.row;
        float c = M.col + where * p.col;
        d.moverowcolInf(r, c, margin);
        bow[s] = {r - M.row, c - M.col};
    }
    for (int i = 0; i < 4; ++i)
        d.Corners[i] = {P[i].row, P[i].col};
    // The bow is spread as a tent: entry k and entry n-1-k get k*2/n of it, so both ends get 0;
    // with n = 10, k = 5 puts the full bow at indices 4 and 5.
    for (int s = 0; s < 4; ++s) {
        const int n = s % 2 == 0 ? rows : cols;
        for (int k = 0; k <= n / 2; ++k) {
            const TDMPoint v = {k * 2 * bow[s].row / n, k * 2 * bow[s].col / n};
            d.BorderBow[s][n - 1 - k] = v;
            d.BorderBow[s][k] = v;
        }
    }
}

} // namespace

// Samples a mean grey per module through Homography and decides ink per interior module into
// ModuleMatrix. Fails on sizes outside 8..dm::maxSymbolSide, on a corner outside the image in
// modes 1 and 2, on a point with W <= 0, or when ink covers at most 20% or at least 80% of the
// interior.
bool TDMDecoder::MakeMappingMatrix(int mode) {
    SymbolRows = GridRows;
    SymbolCols = GridCols;
    const int rows = SymbolRows;
    const int cols = SymbolCols;
    if (rows < 8 || cols < 8 || rows > dm::maxSymbolSide || cols > dm::maxSymbolSide) return false;
    if (WorkHeight < 1 || WorkWidth < 1 || !MapWithinReach(*this) || !OutlineWithinReach(*this, LCorners))
        return false;

    // Print growth: the shares of light and dark on the timing borders. Small symbols give the
    // paper side a little more weight.
    float L = static_cast<float>(TimingLight[0] + TimingLight[1]);
    float D = static_cast<float>(TimingDark[0] + TimingDark[1]);
    // e is 3 for 8..11 rows, 2 for 12..23, 1 for 24..35 and 0 at 36; each count is capped at 9.
    if (rows <= 36) {
        const int e = 3 - rows / 12;
        L = static_cast<float>(std::min(9, static_cast<int>(L) + (PaperLevel != 0 ? e : 0)));
        D = static_cast<float>(std::min(9, static_cast<int>(D) + (InkLevel != 0 ? e : 0)));
    }
    // Shares normalised to sum about 2: L = 5, D = 3 give about 1.25 and 0.75, so m = 0.75.
    const float norm = 2.0f / (L + D + 0.01f);
    L *= norm;
    D *= norm;
    const float m = std::min(L, D);

    // Scaled integer grid: T near 16384 across the symbol.
    const float ms = (ModuleWidth + ModuleHeight) / 2;
    // T becomes the largest multiple of itself not above 16384, after first being made a multiple
    // of cols when rows*cols exceeds 16383: 10x10 gives 100*163 = 16300, and 144x144 gives 144*113
    // = 16272.
    int64_t T = static_cast<int64_t>(rows) * cols;
    if (T > 16383) T = cols * (16384 / cols);
    if (T < 16385) T = T * (16384 / T);
    const double Td = static_cast<double>(T);
    const int64_t r19 = static_cast<int64_t>(Td * ms * m * 0.19);
    const int64_t r13 = static_cast<int64_t>(Td * ms * m * 0.13);
    // Module centres: u starts half a module in and rises by T across the columns, while v starts
    // half a module below 1 and falls by T across the rows.
    const int64_t us = static_cast<int64_t>(Td * (SampleShift[0] + 0.5 / cols));
    const int64_t ue = T + us;
    const int64_t vs = static_cast<int64_t>(Td * (SampleShift[1] + 1 - 0.5 / rows));
    const int64_t ve = vs - T;

    // One more than half a module in pixels, taken from the longer of the two measures along the
    // sides.
    const int margin =
        1 +
        std::max(
            static_cast<int>(Eu_norm(LCorners[2].row - LCorners[3].row, LCorners[2].col - LCorners[3].col)) /
                (2 * rows),
            static_cast<int>(Eu_norm(LCorners[0].row - LCorners[3].row, LCorners[0].col - LCorners[3].col)) /
                (2 * cols));
    bool inside = true;
    for (const TDMPoint& p : LCorners)
        if (!rowcolInside(static_cast<int>(p.row), static_cast<int>(p.col), margin)) inside = false;
    if (inside) {
        std::memset(&RowShift, 0, sizeof RowShift);
        std::memset(&ColShift, 0, sizeof ColShift);
        if (OptMode.FilterMode >= 5)
            SetDVerHor();
        else if (mode == 1 || mode == 2)
            SetDVerHor_AdjustGrid();
    } else if (mode == 1 || mode == 2) {
        return false;
    }
    if (mode == 2) fitBorders(*this, rows, cols, margin);

    const bool adjusted = OptMode.FilterMode >= 5 || mode == 1 || mode == 2;
    const float* h = Homography;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int64_t su = 0, sv = 0;
            if (adjusted) {
                su = static_cast<int64_t>(Td * RowShift.u[r]) + static_cast<int64_t>(Td * ColShift.u[c]);
                sv = static_cast<int64_t>(Td * RowShift.v[r]) + static_cast<int64_t>(Td * ColShift.v[c]);
            }
            // Linear in c: with T = 16300 and cols = 10, U grows by 1630 a column.
            const int64_t U = ((cols - c) * us + c * ue + su) / cols;
            const int64_t V = ((rows - r) * vs + r * ve + sv) / rows;
            const double Ud = static_cast<double>(U), Vd = static_cast<double>(V);
            const int64_t W = static_cast<int64_t>(Td * h[8] + h[2] * Ud + h[5] * Vd);
            // A point at or behind the projection's horizon fails the whole map.
            if (W <= 0) return false;
            double X = Td * h[6] + h[0] * Ud + h[3] * Vd;
            double Y = Td * h[7] + h[1] * Ud + h[4] * Vd;
            // The four side bows blended by distance from opposite sides and scaled by W, so that
            // after the division they are pixel offsets; sides 2 and 3 are read reversed because
            // their tables run the other way.
            if (mode == 2) {
                const TDMPoint b0 = BorderBow[0][r], b1 = BorderBow[1][c], b2 = BorderBow[2][rows - 1 - r],
                               b3 = BorderBow[3][cols - 1 - c];
                const float bR = ((rows - 1 - r) * b1.row + r * b3.row) / (rows - 1) +
                                 ((cols - 1 - c) * b0.row + c * b2.row) / (cols - 1);
                const float bC = ((rows - 1 - r) * b1.col + r * b3.col) / (rows - 1) +
                                 ((cols - 1 - c) * b0.col + c * b2.col) / (cols - 1);
                X += static_cast<double>(static_cast<int64_t>(static_cast<double>(W) * bR));
                Y += static_cast<double>(static_cast<int64_t>(static_cast<double>(W) * bC));
            } else {
                X = static_cast<double>(static_cast<int64_t>(X));
                Y = static_cast<double>(static_cast<int64_t>(Y));
            }
            const double Wd = static_cast<double>(W);
            auto grey = [&](int64_t dr, int64_t dc) {
                const double fr = (X + static_cast<double>(dr)) / Wd;
                const double fc = (Y + static_cast<double>(dc)) / Wd;
                // Clamped into -1..size first, so the cast cannot overflow on a far projection.
                int pr = static_cast<int>(std::clamp(fr, -1.0, static_cast<double>(WorkHeight)));
                int pc = static_cast<int>(std::clamp(fc, -1.0, static_cast<double>(WorkWidth)));
                moverowcolIn(pr, pc, 0);
                return static_cast<int>(WorkRows[pr][pc]);
            };
            // Centre, four probes at r19 along the axes and four diagonal at r13 in each axis;
            // r13*sqrt(2) is about 0.184, so all eight lie close to one radius.
            const int sum = grey(0, 0) + grey(0, -r19) + grey(0, r19) + grey(-r19, 0) + grey(r19, 0) +
                            grey(-r13, -r13) + grey(-r13, r13) + grey(r13, -r13) + grey(r13, r13);
            CellGrey[r * cols + c] = static_cast<uint8_t>(sum / 9);
        }
    }

    // Gaps for overruling the threshold shrink with the module size.
    int inkGap = 64, paperGap = 64;
    if (ms < 4.0f) {
        inkGap = L >= 1.0f ? 12 : 16;
        paperGap = D >= 1.0f ? 16 : 12;
    } else if (ms < 9.0f) {
        inkGap = L >= 1.0f ? 24 : 32;
        paperGap = D >= 1.0f ? 32 : 24;
    }
    // Equal shares give 127; L = 1.25, D = 0.75 give 0.5*200 + 127 = 227.
    const int base = std::clamp(static_cast<int>((L - D) * 200 + 127), 1, 254);

    int inkCount = 0;
    // Border modules are not decided here.
    for (int r = 1; r <= rows - 2; ++r) {
        for (int c = 1; c <= cols - 2; ++c) {
            const int n = (CellGrey[(r - 1) * cols + c] + CellGrey[(r + 1) * cols + c] +
                           CellGrey[r * cols + c - 1] + CellGrey[r * cols + c + 1]) /
                          4;
            // Threshold: five eighths of the global base and three eighths of the four neighbours'
            // mean.
            const int t = (5 * base + 3 * n) / 8;
            int g = CellGrey[r * cols + c];
            bool ink;
            // With InkLevel 0, ink is the darker side; otherwise it is the lighter.
            if (InkLevel == 0) {
                // A module much lighter than its neighbours is paper whatever the threshold says.
                if (g > inkGap + n) g = 255;
                ink = g <= t;
            } else {
                if (g < n - paperGap) g = 0;
                ink = g > t;
            }
            ModuleMatrix[r][c] = ink;
            if (ink) ++inkCount;
        }
    }
    const int interior = (rows - 2) * (cols - 2);
    return inkCount > 0.2 * interior && inkCount < 0.8 * interior;
}
