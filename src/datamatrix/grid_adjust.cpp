// Grid-line adjustment: every second row and column of the module grid is moved so that its
// module on the timing border reads as ink; the lines in between follow their neighbours.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "datamatrix/TDMDecoder.h"

namespace {

// Probe pattern and candidate moves: the centre and eight points around it.
constexpr int kPattern[9][2] = {{0, 0}, {3, 0}, {0, 3}, {2, 2}, {-2, 2}, {2, -2}, {-3, 0}, {0, -3}, {-2, -2}};

// Starting error of the searches: above any nine-probe error (9 x 255) and any reach sum along
// a side of 144 modules (142 x 255 = 36210).
constexpr float kNoError = 36864.0f;

// Grey of the working image at symbol coordinates (u, v), clamped into the image.
int greyAt(const TDMDecoder& d, float u, float v) {
    const float* h = d.Homography;
    const float w = h[2] * u + h[5] * v + h[8];
    if (w == 0.0f) return d.PaperLevel;
    const float fr = (h[0] * u + h[3] * v + h[6]) / w;
    const float fc = (h[1] * u + h[4] * v + h[7]) / w;
    if (!std::isfinite(fr) || !std::isfinite(fc)) return d.PaperLevel;
    int r = static_cast<int>(std::clamp(fr, -1.0f, static_cast<float>(d.WorkHeight)));
    int c = static_cast<int>(std::clamp(fc, -1.0f, static_cast<float>(d.WorkWidth)));
    d.moverowcolIn(r, c, 0);
    return d.WorkRows[r][c];
}

// The symbol coordinates of module (r, c), r counted from the bottom, with extra offsets in
// module units.
struct GridFrame {
    int rows, cols;
    float ua, va, ub, vb;

    float u(float c, float du) const { return (c * ub + (cols - c) * ua + du) / cols; }
    float v(float r, float dv) const { return (r * vb + (rows - r) * va + dv) / rows; }
};

GridFrame frameOf(const TDMDecoder& d) {
    GridFrame f{};
    f.rows = d.GridRows;
    f.cols = d.GridCols;
    f.ua = 0.5f / f.cols + d.SampleShift[0];
    f.va = d.SampleShift[1] + 1 - 0.5f / f.rows;
    f.ub = f.ua + 1;
    f.vb = f.va - 1;
    return f;
}

int probeSum(const TDMDecoder& d, const GridFrame& f, int r, int c, float du, float dv, float probe) {
    int sum = 0;
    for (const auto& p : kPattern)
        sum += greyAt(d, f.u(c, du + p[0] * probe), f.v(r, dv + p[1] * probe));
    return sum;
}

// Entries between two adjusted lines take their mean.
void fillBetween(TDMLineShift& shift, int i) {
    if (i < 2) return;
    shift.u[i - 1] = (shift.u[i] + shift.u[i - 2]) / 2;
    shift.v[i - 1] = (shift.v[i] + shift.v[i - 2]) / 2;
}

// How far the ink of a solid finder side reaches outwards: true when it spreads past the module
// edge gradually (grown print), so the timing search may move further.
bool solidReachIsWide(const TDMDecoder& d, const GridFrame& f, bool leftColumn) {
    const int count = (leftColumn ? f.rows : f.cols) - 2;
    float previous = kNoError;
    float current = kNoError;
    bool wide = false;
    for (int t = -16; t <= -6; ++t) {
        const float x = 0.05f * t;
        int sum = 0;
        for (int i = 1; i <= count; ++i) {
            if (leftColumn)
                sum += greyAt(d, ((f.cols + x) * f.ua + x * f.ub) / f.cols, f.v(i, 0));
            else
                sum += greyAt(d, f.u(i, 0), ((f.rows - x) * f.va - x * f.vb) / f.rows);
        }
        previous = current;
        current = std::fabs(static_cast<float>(d.InkLevel) * count - sum);
        if (previous < 64.0f * count && current < 32.0f * count) {
            wide = true;
            break;
        }
    }
    if (wide && 6 * current < previous) wide = false;
    return wide;
}

} // namespace

void TDMDecoder::SetDVerHor() {
    if (GridRows <= 7 || GridCols <= 7 || GridRows > dm::maxSymbolSide || GridCols > dm::maxSymbolSide)
        return;
    const GridFrame f = frameOf(*this);
    for (int pass = 0; pass < 2; ++pass) {
        const bool rowsPass = pass == 0;
        const int count = rowsPass ? f.rows : f.cols;
        TDMLineShift& shift = rowsPass ? RowShift : ColShift;
        for (int i = 0; i < count; i += 2) {
            const int r = rowsPass ? i : f.rows - 1;
            const int c = rowsPass ? f.cols - 1 : i;
            float du = 0, dv = 0, s = 1.0f;
            for (int iteration = 0; iteration < 7; ++iteration) {
                int best = 0;
                int bestErr = 1 << 30;
                for (int k = 0; k < 9; ++k) {
                    const float mu = kPattern[k][0] * 0.027f * s;
                    const float mv = -kPattern[k][1] * 0.027f * s;
                    const int mean = probeSum(*this, f, r, c, du + mu, dv + mv, 0.067f) / 9;
                    const int err = std::abs(InkLevel - mean);
                    if (err < bestErr) {
                        bestErr = err;
                        best = k;
                    }
                    if (err == 0) break;
                }
                du = du * 1.1f + 0.7f * kPattern[best][0] * 0.027f * s;
                dv = dv * 1.1f + 0.7f * -kPattern[best][1] * 0.027f * s;
                if (bestErr == 0) break;
                du = std::clamp(du, -0.3f, 0.3f);
                dv = std::clamp(dv, -0.3f, 0.3f);
                if (best != 0 || s >= 2.0f)
                    s *= 0.8f;
                else
                    s *= 1.0f / (iteration + 2) + 1.3f;
            }
            shift.u[i] = du;
            shift.v[i] = dv;
            fillBetween(shift, i);
        }
    }
}

void TDMDecoder::SetDVerHor_AdjustGrid() {
    if (GridRows <= 7 || GridCols <= 7 || GridRows > dm::maxSymbolSide || GridCols > dm::maxSymbolSide)
        return;
    const GridFrame f = frameOf(*this);
    for (int pass = 0; pass < 2; ++pass) {
        const bool rowsPass = pass == 0;
        const int count = rowsPass ? f.rows : f.cols;
        TDMLineShift& shift = rowsPass ? RowShift : ColShift;
        const bool wide = solidReachIsWide(*this, f, rowsPass);
        float du = 0, dv = 0;
        for (int i = 0; i < count; i += 2) {
            const int r = rowsPass ? i : f.rows - 1;
            const int c = rowsPass ? f.cols - 1 : i;
            if (!wide) du = dv = 0;
            float s = 1.0f;
            bool growing = true;
            float previousBest = kNoError;
            for (int iteration = 0; iteration < 2; ++iteration) {
                int best = 0;
                int bestErr = 1 << 30;
                for (int k = 0; k < 9; ++k) {
                    const float mu = kPattern[k][0] * 0.095f * s;
                    const float mv = -kPattern[k][1] * 0.095f * s;
                    const int err =
                        std::abs(9 * InkLevel - probeSum(*this, f, r, c, du + mu, dv + mv, 0.047f));
                    if (err < bestErr) {
                        bestErr = err;
                        best = k;
                    }
                    if (err == 0) break;
                }
                if (previousBest < bestErr) break;
                previousBest = static_cast<float>(bestErr);
                du = std::clamp(0.8f * du + kPattern[best][0] * 0.095f * s, -0.9f, 0.9f);
                dv = std::clamp(0.8f * dv - kPattern[best][1] * 0.095f * s, -0.9f, 0.9f);
                if (bestErr == 0) break;
                if (growing) {
                    s += 0.5f;
                    if (s >= 2.1f) {
                        growing = false;
                        s *= 0.7f;
                    }
                } else {
                    s *= 0.7f;
                }
            }
            // A grown solid side pulls the lines across it; only a third of that move is kept.
            shift.u[i] = rowsPass && wide ? du / 3 : du;
            shift.v[i] = !rowsPass && wide ? dv / 3 : dv;
            fillBetween(shift, i);
        }
        shift.u[0] = shift.v[0] = 0;
        shift.u[count - 1] = shift.v[count - 1] = 0;
    }

    for (TDMLineShift* shift : {&RowShift, &ColShift}) {
        const int n = shift == &RowShift ? f.rows : f.cols;
        for (float* table : {shift->u, shift->v}) {
            float before[dm::maxSymbolSide];
            std::copy(table, table + n, before);
            for (int i = 1; i <= n - 2; ++i) {
                const float lo = std::min(before[i - 1], before[i]);
                const float hi = std::max(before[i - 1], before[i]);
                table[i] = (std::max(lo, before[i + 1]) + hi) / 2;
            }
        }
    }
}
