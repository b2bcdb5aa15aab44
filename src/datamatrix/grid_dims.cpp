// Module-grid dimensions: which ECC 200 size fits the candidate's outline, the projective map
// from the unit square onto it and the sampling shift that fits its timing borders best.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <emmintrin.h>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/reach.h"

namespace {

// ECC 200 sizes, rows and columns: rectangles, squares, then the rectangles seen transposed
// (how the upright reading sees a mirrored rectangle). ISO/IEC 16022:2006 Table 7.
constexpr int kSizeCount = 36;
constexpr int dim1ECC200[kSizeCount] = {8,  8,  12,  12,  16,  16,  10, 12, 14, 16, 18, 20,
                                        22, 24, 26,  32,  36,  40,  44, 48, 52, 64, 72, 80,
                                        88, 96, 104, 120, 132, 144, 18, 32, 26, 36, 36, 48};
constexpr int dim2ECC200[kSizeCount] = {18, 32, 26,  36,  36,  48,  10, 12, 14, 16, 18, 20,
                                        22, 24, 26,  32,  36,  40,  44, 48, 52, 64, 72, 80,
                                        88, 96, 104, 120, 132, 144, 8,  8,  12, 12, 16, 16};
constexpr int kFirstSquare = 6;
constexpr int kFirstTransposed = 30;

constexpr float kDuplicateError = 101.0f;
constexpr float kNoSizeError = 102.0f;
constexpr float kGoodFit = 4.0f;

struct Vec {
    float row;
    float col;
};

Vec sub(TDMPoint a, TDMPoint b) {
    return {a.row - b.row, a.col - b.col};
}
float cross(Vec a, Vec b) {
    return a.row * b.col - b.row * a.col;
}

// Below this magnitude an integer is an exact double, and the quotient of two such, correctly
// rounded, reaches the next whole number only when it is one: a quotient a / w short of a whole
// number is short by at least 1 / w, more than the rounding can make up (half a unit in the last
// place, at most 2^-53 |a| / w). Truncating it then answers what the integer division answers.
constexpr int64_t kExactQuotient = int64_t{1} << 51;

// The row and the column of a probe, (a / w, b / w) truncated as the integer division answers them,
// for w > 0: a grid fit takes up to five such pairs a sample, and one division of a pair of doubles
// costs a fraction of two 64-bit integer divisions.
struct ProbeQuotient {
    int64_t row, col;
};
ProbeQuotient DivideBy(int64_t a, int64_t b, int64_t w) {
    if (a > -kExactQuotient && a < kExactQuotient && b > -kExactQuotient && b < kExactQuotient &&
        w < kExactQuotient) {
        const __m128d q = _mm_div_pd(_mm_set_pd(static_cast<double>(b), static_cast<double>(a)),
                                     _mm_set1_pd(static_cast<double>(w)));
        return {static_cast<int64_t>(_mm_cvtsd_f64(q)),
                static_cast<int64_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(q, q)))};
    }
    return {a / w, b / w};
}

} // namespace

bool TDMDecoder::GetProTransform() {
    const float x0 = Corners[0].row, y0 = Corners[0].col;
    const float x1 = Corners[1].row, y1 = Corners[1].col;
    const float x2 = Corners[2].row, y2 = Corners[2].col;
    const float x3 = Corners[3].row, y3 = Corners[3].col;
    const float dx1 = x2 - x1, dy1 = y2 - y1;
    const float dx2 = x3 - x2, dy2 = y3 - y2;
    const float det = dx2 * dy1 - dy2 * dx1;
    if (std::fabs(det) < 100.0f) return false;
    float* h = Homography;
    h[8] = 1.0f;
    h[6] = x0;
    h[7] = y0;
    h[2] = ((y3 - y0) * dx1 - (x3 - x0) * dy1) / det;
    h[5] = ((y1 - y0) * dx2 - (x1 - x0) * dy2) / det;
    h[0] = h[2] * x3 + (x3 - x0);
    h[1] = h[2] * y3 + (y3 - y0);
    h[3] = h[5] * x1 + (x1 - x0);
    h[4] = h[5] * y1 + (y1 - y0);
    return true;
}

bool TDMDecoder::CheckDuplicates() {
    const int f = DotPeenActive + 1;
    int64_t perimeter = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec d = sub(Corners[(i + 1) % 4], Corners[i]);
        const int64_t dr = static_cast<int64_t>(f * d.row);
        const int64_t dc = static_cast<int64_t>(f * d.col);
        perimeter += dr * dr + dc * dc;
    }
    if (Records == nullptr) return false;
    for (int n = 0; n < RecordCount; ++n) {
        if (n == 0 && Records[0].Corrected < 0) continue;
        int64_t distance = 0;
        for (int k = 0; k < 4; ++k) {
            const int64_t dr = static_cast<int64_t>(f * Corners[k].row - Records[n].Corners[k].Row);
            const int64_t dc = static_cast<int64_t>(f * Corners[k].col - Records[n].Corners[k].Col);
            distance += dr * dr + dc * dc;
        }
        if (distance < perimeter / 64) return true;
    }
    return false;
}

float TDMDecoder::BoundErr(int rows, int cols, float shiftU, float shiftV, float stopAt) {
    if (rows <= 0 || cols <= 0 || !MapWithinReach(*this) || WorkHeight < 1 || WorkWidth < 1) return 100.0f;
    // Scaled integer coordinates: S near 2048 across the symbol in both directions.
    int64_t S = static_cast<int64_t>(rows) * cols;
    if (S > 2047) S = cols * (2048 / cols);
    if (S < 2048) S = S * (2048 / S);
    const int64_t hu = S / (2 * cols);
    const int64_t hv = S / (2 * rows);
    const float* h = Homography;

    struct Line {
        bool used;
        int64_t us, vs, ue, ve;
        int n;
        bool alongV;
        int64_t alongR, alongC, acrossR, acrossC;
        bool wide;
    };
    Line lines[4] = {
        {cols >= 32, S / 2 - hu, S - hv, S / 2 - hu, -hv, rows, true, 0, 0, 0, 0, false},
        {rows >= 32, hu, S / 2 - hv, S + hu, S / 2 - hv, cols, false, 0, 0, 0, 0, false},
        {true, S - hu, S - hv, S - hu, -hv, rows, true, 0, 0, 0, 0, false},
        {true, hu, hv, S + hu, hv, cols, false, 0, 0, 0, 0, false},
    };
    const double su = static_cast<double>(S) * shiftU;
    const double sv = static_cast<double>(S) * shiftV;

    // The probe offsets of every line first: they give the greatest error the samples can reach, so
    // that a partial sum can tell when the error can no longer come out below `stopAt`.
    int64_t maximum = 0;
    for (Line& line : lines) {
        if (!line.used) continue;
        line.us = static_cast<int64_t>(su + line.us);
        line.ue = static_cast<int64_t>(su + line.ue);
        line.vs = static_cast<int64_t>(sv + line.vs);
        line.ve = static_cast<int64_t>(sv + line.ve);
        const int n = line.n;
        const double a0 = 0.31 * static_cast<double>(S);
        const double a1 = static_cast<double>(S / 4);
        const double alongU = line.alongV ? 0.0 : a0, alongV = line.alongV ? -a0 : 0.0;
        const double acrossU = line.alongV ? a1 : 0.0, acrossV = line.alongV ? 0.0 : -a1;
        line.alongR = static_cast<int64_t>(h[0] * alongU + h[3] * alongV);
        line.alongC = static_cast<int64_t>(h[1] * alongU + h[4] * alongV);
        line.acrossR = static_cast<int64_t>(h[0] * acrossU + h[3] * acrossV);
        line.acrossC = static_cast<int64_t>(h[1] * acrossU + h[4] * acrossV);
        const double ar = static_cast<double>(line.alongR) / static_cast<double>(S);
        const double ac = static_cast<double>(line.alongC) / static_cast<double>(S);
        line.wide = ar * ar + ac * ac >= static_cast<double>(n) * n;
        maximum += static_cast<int64_t>(n) * (TolerantFit != 0 ? 255 : line.wide ? 765 : 510);
    }
    auto errorOf = [maximum](int64_t total) {
        return static_cast<float>(static_cast<double>(total) * 100.0 / static_cast<double>(maximum));
    };
    // The least total whose error reaches `stopAt` (past `maximum` when none does). The error only
    // grows with the total, and a line end that leaves the image answers 100, so once the samples so
    // far reach it the error answered is at least `stopAt` whatever the rest would add.
    int64_t stopTotal = std::max<int64_t>(
        static_cast<int64_t>(static_cast<double>(stopAt) / 100.0 * static_cast<double>(maximum)) - 2, 0);
    while (stopTotal <= maximum && errorOf(stopTotal) < stopAt)
        stopTotal++;

    int64_t total = 0;
    for (const Line& line : lines) {
        if (!line.used) continue;
        const int n = line.n;
        const int64_t alongR = line.alongR, alongC = line.alongC;
        const int64_t acrossR = line.acrossR, acrossC = line.acrossC;
        const bool wide = line.wide;
        const double nS = static_cast<double>(n) * static_cast<double>(S);
        const int64_t wLow = static_cast<int64_t>(nS * h[8] / 2);
        const int64_t wHigh = static_cast<int64_t>(2 * nS * h[8]);

        int e = InkLevel;
        for (int k = 0; k < n; ++k) {
            const int64_t U = (n - k) * line.us + k * line.ue;
            const int64_t V = (n - k) * line.vs + k * line.ve;
            const int64_t X = static_cast<int64_t>(h[0] * static_cast<double>(U)) +
                              static_cast<int64_t>(h[3] * static_cast<double>(V)) +
                              static_cast<int64_t>(nS * h[6]);
            const int64_t Y = static_cast<int64_t>(h[1] * static_cast<double>(U)) +
                              static_cast<int64_t>(h[4] * static_cast<double>(V)) +
                              static_cast<int64_t>(nS * h[7]);
            const int64_t W = static_cast<int64_t>(h[2] * static_cast<double>(U)) +
                              static_cast<int64_t>(h[5] * static_cast<double>(V)) +
                              static_cast<int64_t>(nS * h[8]);
            if (k == 0 || k == n - 1) {
                if (std::llabs(W) < wLow || std::llabs(W) > wHigh || W == 0) return 100.0f;
                for (int sa = -1; sa <= 1; sa += 2)
                    for (int sc = -1; sc <= 1; sc += 2) {
                        const int64_t offR =
                            static_cast<int64_t>(1.25 * static_cast<double>(sa * alongR + sc * acrossR));
                        const int64_t offC =
                            static_cast<int64_t>(1.25 * static_cast<double>(sa * alongC + sc * acrossC));
                        if (!rowcolInside(static_cast<int>((X + offR) / W), static_cast<int>((Y + offC) / W),
                                          1))
                            return 100.0f;
                    }
            }
            if (W <= 0) return 100.0f;
            // Probes between the two checked line ends stay inside; the clamp only guards rounding.
            auto grey = [&](int64_t dr, int64_t dc) {
                const ProbeQuotient q = DivideBy(X + dr, Y + dc, W);
                const int64_t r = std::clamp<int64_t>(q.row, 0, WorkHeight - 1);
                const int64_t c = std::clamp<int64_t>(q.col, 0, WorkWidth - 1);
                return static_cast<int>(WorkRows[r][c]);
            };
            const int centre = grey(0, 0);
            if (TolerantFit == 0) {
                int err = std::abs(centre - e) +
                          std::abs(grey(-acrossR, -acrossC) + grey(acrossR, acrossC) - 2 * e) / 2;
                if (wide) err += std::abs(grey(-alongR, -alongC) + grey(alongR, alongC) - 2 * e) / 2;
                total += err;
            } else {
                auto d = [&](int64_t dr, int64_t dc) { return std::abs(grey(dr, dc) - e); };
                const int side = std::max(d(acrossR, acrossC), d(-acrossR, -acrossC));
                const int ahead = std::max({d(alongR, alongC), d(alongR + acrossR, alongC + acrossC),
                                            d(alongR - acrossR, alongC - acrossC)});
                const int behind = std::max({d(-alongR, -alongC), d(-alongR + acrossR, -alongC + acrossC),
                                             d(-alongR - acrossR, -alongC - acrossC)});
                total += std::min({std::min(std::abs(centre - e), side), ahead, behind});
            }
            if (total >= stopTotal) return errorOf(total);
            e = e == InkLevel ? PaperLevel : InkLevel;
        }
    }
    if (maximum == 0) return 100.0f;
    return errorOf(total);
}

namespace {

// Each corner moves outwards by 0, 0.2 or 0.4 pixel while the side beyond it still reads as part
// of the symbol; each is nudged twice, once from either side. False when a side is too short.
bool nudgeCorners(TDMDecoder& d, int lo, int hi) {
    TDMPoint* P = d.Corners;
    for (int i = 0; i < 4; ++i) {
        const int next = (i + 1) % 4;
        const Vec side = sub(P[next], P[i]);
        const int len = static_cast<int>(TDMDecoder::Eu_norm(side.row, side.col));
        if (len < 13) return false;
        const Vec step = {side.row * 0.2f / len, side.col * 0.2f / len};
        for (int dir = 0; dir < 2; ++dir) {
            const int corner = dir == 0 ? next : i;
            const int probeSide = dir == 0 ? (i + 1) % 4 : (i + 3) % 4;
            const Vec along = sub(P[(probeSide + 1) % 4], P[probeSide]);
            const Vec probe =
                dir == 0 ? Vec{along.row / 2, along.col / 2} : Vec{-along.row / 2, -along.col / 2};
            const int n = static_cast<int>(TDMDecoder::Eu_norm(probe.row, probe.col));
            if (n < 7) return false;
            const int threshold = static_cast<int>((d.SolidSide[probeSide] + 1) * d.LineDensity * n);
            const float sign = dir == 0 ? 1.0f : -1.0f;
            TDMPoint start = P[corner];
            for (int k = 0; k < 3; ++k) {
                start = {P[corner].row + sign * k * step.row, P[corner].col + sign * k * step.col};
                if (d.ProbeStops(TVector{start.row, start.col, probe.row, probe.col}, lo, hi, n, threshold,
                                 true))
                    break;
            }
            P[corner] = start;
        }
    }
    return true;
}

// The best and second-best size hypotheses of the search.
struct SizeFit {
    float bestErr = 100.0f, secondErr = 100.0f;
    int bestR = -1, bestC = -1, secondR = -1, secondC = -1;
    float bestH = 0, bestW = 0;
};

// Whether a poor best fit may be rescued by another size: only then is the runner-up looked at.
bool sizeRescued(const TDMDecoder& d) {
    return d.OptMode.SearchEffort > 4;
}

// A poor best fit: a square, or the runner-up, may describe the outline better. False when none
// does; the best size then stays in the members.
bool rescueSize(TDMDecoder& d, const SizeFit& fit, float L1, float L2) {
    if (!sizeRescued(d)) return false;
    const float rescueLimit = std::max(fit.bestErr + 7.0f, d.TolerantFit == 1 ? 34.0f : 46.0f);
    if (!(fit.secondErr < rescueLimit)) return false;
    auto within = [](float a, float b, float f) { return b * f > a && a * f > b; };
    int chosenR = fit.bestR, chosenC = fit.bestC;
    if (!within(fit.bestH, fit.bestW, 1.2f)) {
        const int side = std::max(fit.bestR, fit.bestC);
        if (fit.bestR != fit.bestC && within(L1 / side, L2 / side, 1.3f)) {
            chosenR = chosenC = side;
        } else {
            if (fit.secondR < 0) return false;
            if (within(L1 / fit.secondR, L2 / fit.secondC, 1.3f)) {
                chosenR = fit.secondR;
                chosenC = fit.secondC;
            } else {
                const int side2 = std::max(fit.secondR, fit.secondC);
                if (fit.secondR == fit.secondC || !within(L1 / side2, L2 / side2, 1.3f)) return false;
                chosenR = chosenC = side2;
            }
        }
    }
    d.GridRows = chosenR;
    d.GridCols = chosenC;
    d.ModuleHeight = L1 / chosenR;
    d.ModuleWidth = L2 / chosenC;
    return true;
}

// Print growth from the shares of ink and paper on the two timing borders: the outline grows or
// shrinks by the difference, and the sampling shift starts again from zero.
void correctPrintGrowth(TDMDecoder& d) {
    TDMPoint* P = d.Corners;
    for (int i = 2; i <= 3; ++i) {
        const int n = 2 * (i == 2 ? d.GridRows : d.GridCols);
        const TDMPoint a = P[i], b = P[(i + 3) % 4];
        const TDMPoint c = P[(i + 1) % 4], e = P[(i + 2) % 4];
        const TDMPoint start = {a.row + (b.row - a.row) / n, a.col + (b.col - a.col) / n};
        const TDMPoint end = {c.row + (e.row - c.row) / n, c.col + (e.col - c.col) / n};
        const TVector line{start.row, start.col, end.row - start.row, end.col - start.col};
        const int L = static_cast<int>(TDMDecoder::Eu_norm(line.dRow, line.dCol));
        if (L < 1) {
            d.TimingDark[i - 2] = d.TimingLight[i - 2] = 0;
            continue;
        }
        const int dark = d.Weight2(d.WorkRows, line, 0, 31, L);
        const int light = d.Weight2(d.WorkRows, line, 224, 255, L);
        d.TimingDark[i - 2] = dark * 10 / L;
        d.TimingLight[i - 2] = static_cast<int>(light * 10.0 / L);
    }
    const int sLight = d.TimingLight[0] + d.TimingLight[1];
    const int sDark = d.TimingDark[0] + d.TimingDark[1];
    const float growth = static_cast<float>(d.InkLevel == 0 ? sLight - sDark : sDark - sLight);
    auto stretch = [](TDMPoint& grow, TDMPoint& shrink, float g) {
        const Vec e = sub(grow, shrink);
        grow = {grow.row + g * e.row, grow.col + g * e.col};
        shrink = {shrink.row - g * e.row, shrink.col - g * e.col};
    };
    const float gRows = growth / (d.GridRows * 40.0f);
    stretch(P[3], P[2], gRows);
    stretch(P[0], P[1], gRows);
    const float gCols = growth / (d.GridCols * 40.0f);
    stretch(P[3], P[0], gCols);
    stretch(P[2], P[1], gCols);
    d.SampleShift[0] = d.SampleShift[1] = 0;
}

// Moves the sampling grid by fractions of a module while the fit improves; returns the error
// reached.
float refineShift(TDMDecoder& d, float err) {
    const float firstErr = err;
    const float a = 0.3f / d.GridRows;
    const float b = 0.3f / d.GridCols;
    static constexpr int kMoves[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    float s = 1.0f;
    int lastDir = -1, excluded = -1;
    for (;;) {
        float cur = 100.0f;
        bool accepted = false;
        for (int dir = 0; dir < 4; ++dir) {
            if (lastDir >= 0 && dir == excluded) continue;
            const float shift0 = d.SampleShift[0] + kMoves[dir][0] * s * a / 4.2f;
            const float shift1 = d.SampleShift[1] + kMoves[dir][1] * s * b / 4.2f;
            cur = d.BoundErr(d.GridRows, d.GridCols, shift0, shift1);
            if (cur < err - 0.21f) {
                err = cur;
                d.GridFitError = cur;
                d.SampleShift[0] = shift0;
                d.SampleShift[1] = shift1;
                lastDir = dir;
                excluded = (dir + 2) % 4;
                accepted = true;
                break;
            }
        }
        if (accepted) {
            if (err < 8.0f || err < firstErr / 4) break;
        } else {
            if (cur - err > 4 * s + 1.5f) break;
            lastDir = -1;
            if (s < 0.25f) break;
            s *= 0.67f;
        }
        if (!(std::fabs(d.SampleShift[0]) < a && std::fabs(d.SampleShift[1]) < b)) break;
    }
    return err;
}

} // namespace

void TDMDecoder::GetMappingMatrixDims() {
    if (!OutlineWithinReach(*this, Corners) || WorkHeight < 1 || WorkWidth < 1) return;
    const int entryTolerant = TolerantFit;
    // Pass 2 works on an equalised image whose ink may stop short of full saturation.
    int lo = InkLevel == 255 ? 255 : 0;
    int hi = lo;
    if (RecognitionPass == 2) {
        lo = InkLevel == 255 ? 241 : 0;
        hi = InkLevel == 255 ? 255 : 14;
    }
    PaperLevel = static_cast<uint8_t>(~InkLevel);
    Vec D[4];
    for (int i = 0; i < 4; ++i)
        D[i] = sub(Corners[(i + 1) % 4], Corners[i]);

    // A reversed or collapsed outline cannot be a symbol.
    for (int i = 0; i < 4; ++i)
        if (static_cast<int64_t>(static_cast<double>(D[i].row) * D[(i + 1) % 4].col -
                                 static_cast<double>(D[(i + 1) % 4].row) * D[i].col) < 90)
            return;
    if (!nudgeCorners(*this, lo, hi)) return;
    if (CheckDuplicates()) {
        GridFitError = kDuplicateError;
        return;
    }
    if (!GetProTransform()) return;

    const int area = static_cast<int>((std::fabs(cross(D[2], D[3])) + std::fabs(cross(D[0], D[1]))) / 2);
    const float L1 = Eu_norm(D[2].row, D[2].col);
    const float L2 = Eu_norm(D[3].row, D[3].col);
    int first = 0;
    int last = kSizeCount - 1;
    if (OptMode.Mirror == 1) last = kFirstTransposed - 1;
    if (OptMode.Mirror == 2) first = kFirstSquare;

    GridFitError = kNoSizeError;
    SizeFit fit;
    GridRows = GridCols = -1;
    const bool runnerUpWanted = sizeRescued(*this);
    for (int s = first; s <= last; ++s) {
        const int r = dim1ECC200[s];
        const int c = dim2ECC200[s];
        const float mh = L1 / r;
        const float mw = L2 / c;
        if (!(2 * r * c < area && mh < 2.6f * mw && mw < 2.6f * mh)) continue;
        // A size that cannot beat the runner-up (or the best, where the runner-up is never looked at)
        // changes nothing that is used: its fit may stop early.
        const float err = BoundErr(r, c, 0, 0, runnerUpWanted ? fit.secondErr : fit.bestErr);
        if (err < fit.bestErr) {
            fit.secondErr = fit.bestErr;
            fit.secondR = fit.bestR;
            fit.secondC = fit.bestC;
            fit.bestErr = err;
            fit.bestR = GridRows = r;
            fit.bestC = GridCols = c;
            fit.bestH = ModuleHeight = mh;
            fit.bestW = ModuleWidth = mw;
            if (err < kGoodFit) break;
        } else if (err < fit.secondErr) {
            fit.secondErr = err;
            fit.secondR = r;
            fit.secondC = c;
        }
    }
    GridFitError = fit.bestErr;
    if (fit.bestR < 0) return;

    float tolerance = TolerantFit == 1 ? 27.0f : 36.0f;
    if (fit.bestR * fit.bestC >= 313) tolerance += 3;
    if (fit.bestR * fit.bestC >= 1024) tolerance += 4;
    const bool poor = fit.bestErr > tolerance || fit.bestH > 2 * fit.bestW || fit.bestW > 2 * fit.bestH;
    if (poor && !rescueSize(*this, fit, L1, L2)) return;

    float err = fit.bestErr;
    if (OptMode.SearchEffort > 4 || TolerantFit == 1) {
        TolerantFit = 0;
        err = BoundErr(GridRows, GridCols, 0, 0);
    }
    GridFitError = err;
    correctPrintGrowth(*this);
    if (OptMode.SearchEffort != 1 && err >= kGoodFit && GetProTransform()) err = refineShift(*this, err);
    GridFitError = err;
    TolerantFit = entryTolerant;
}
