// L-shape check: finds the two adjacent solid sides of an outline and turns the corner list so
// that corner 1 is the vertex of the L; then lengthens the arms while ink continues.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "datamatrix/TDMDecoder.h"

namespace {

void Rotate(TDMPoint (&p)[4], int first) {
    TDMPoint copy[4];
    std::memcpy(copy, p, sizeof copy);
    for (int m = 0; m < 4; m++)
        p[m] = copy[(first + m) % 4];
}

// The L check takes a side as one arm of the L once more than 24/64 of its length is ink within a few
// pixels inside it (score < 48); the coarse outline asks the same of two neighbouring sides. A lower
// share would keep more texture for the finer corrections; a higher one would drop symbols whose coarse
// outline still sits a little off their arms.
constexpr float kArmShare = 0.375f;
// Samples along a side for the coarse test: enough for a share well inside its bound; more only cost
// time on large outlines.
constexpr int kLikelySamples = 64;
// A side is taken for a clock track once a line at most kClockDepth pixels inside it crosses between
// ink and paper this often. The shortest clock track (8 modules) crosses 7 times and every symbol of
// the corpus showed at least 9 on one of its two; texture boxes and text blocks that pass for an L
// mostly show 0-4. A higher count would drop more texture and symbols with a scratched track.
constexpr int kClockChanges = 5;
// Inward shifts of the clock lines, in pixels: the outline after the second correction lies within
// a pixel or two of the symbol's edge.
constexpr float kClockDepth[] = {0.0f, 1.0f, 2.0f};
// A corner this close to the working image's edge (or, in the framed retry, to the image's own edge
// inside the frame) may still move inward with the finer corrections: its outline is not judged early.
constexpr int kNearBorder = 4;

} // namespace

void TDMDecoder::InkBandForL(int& lo, int& hi) const {
    if (RecognitionPass == 2) {
        lo = InkLevel == 0 ? 0 : 237;
        hi = InkLevel == 0 ? 18 : 255;
    } else {
        lo = hi = InkLevel == 0 ? 0 : 255;
    }
}

bool TDMDecoder::LShapeLikely() const {
    int lo, hi;
    InkBandForL(lo, hi);
    const TDMPoint* P = LCorners;
    bool arm[4] = {false, false, false, false};
    for (int i = 0; i < 4; i++) {
        const TDMPoint &a = P[i], &b = P[(i + 1) % 4], &c = P[(i + 2) % 4], &e = P[(i + 3) % 4];
        const float dr = b.row - a.row, dc = b.col - a.col;
        const int len = static_cast<int>(Eu_norm(dr, dc));
        const float nr = (c.row - b.row) + (e.row - a.row), nc = (c.col - b.col) + (e.col - a.col);
        const int nlen = static_cast<int>(Eu_norm(nr, nc));
        // Too short to judge here: the L check decides.
        if (len <= 11 || nlen <= 11) return true;
        const int samples = std::min(len, kLikelySamples);
        const float armNeed = kArmShare * static_cast<float>(samples);
        // The same inward lines as the L check walks, stopping at the first that carries an arm.
        const float ur = 0.8f * nr / static_cast<float>(nlen), uc = 0.8f * nc / static_cast<float>(nlen);
        // The least whole weight that reaches the share.
        const int need = static_cast<int>(std::ceil(armNeed));
        bool reached = false;
        float f = 1.0f;
        for (int k = 0; k <= 4 && !reached; k++) {
            const float shift = static_cast<float>(k) * f;
            reached = Weight3Reaches(WorkRows, TVector{a.row + shift * ur, a.col + shift * uc, dr, dc}, lo,
                                     hi, samples, need);
            f *= 1.2f;
        }
        arm[i] = reached;
        if (i > 0 && arm[i] && arm[i - 1]) return true;
    }
    return arm[3] && arm[0];
}

bool TDMDecoder::ScoreArms(int (&score)[4], int& solidCount) const {
    for (int& v : score)
        v = 100;
    solidCount = 0;
    int lo, hi;
    InkBandForL(lo, hi);
    const TDMPoint* P = LCorners;
    for (int i = 0; i < 4; i++) {
        const TDMPoint &a = P[i], &b = P[(i + 1) % 4], &c = P[(i + 2) % 4], &e = P[(i + 3) % 4];
        if (!rowcolInside(static_cast<int>(a.row), static_cast<int>(a.col), kNearBorder)) return false;
        const float dr = b.row - a.row, dc = b.col - a.col;
        const int len = static_cast<int>(Eu_norm(dr, dc));
        if (len <= 11) continue;
        const float nr = (c.row - b.row) + (e.row - a.row), nc = (c.col - b.col) + (e.col - a.col);
        const int nlen = static_cast<int>(Eu_norm(nr, nc));
        if (nlen <= 11) continue;
        const float ur = 0.8f * nr / static_cast<float>(nlen), uc = 0.8f * nc / static_cast<float>(nlen);
        const int need = static_cast<int>(0.8f * static_cast<float>(len));
        const int tol = len / 16 + 1;
        int best = 0;
        float f = 1.0f;
        for (int k = 0; k <= 4; k++) {
            const float shift = static_cast<float>(k) * f;
            const int w =
                Weight3(WorkRows, TVector{a.row + shift * ur, a.col + shift * uc, dr, dc}, lo, hi, len);
            if (w >= need) {
                score[i] = k;
                if (k <= 3) solidCount++;
                break;
            }
            if (w > best) {
                best = w;
                score[i] = 72 - (64 * best) / len;
            } else if (w < best - tol) {
                break;
            }
            f *= 1.2f;
        }
    }
    return true;
}

bool TDMDecoder::PickArms(const int (&score)[4], int solidCount, int& first, int& second) {
    if (solidCount == 4) return false;
    first = second = -1;
    for (int i = 0; i < 4; i++) {
        if (score[i] >= 48) continue;
        if (first < 0 || score[i] < score[first]) {
            second = first;
            first = i;
        } else if (second < 0 || score[i] < score[second]) {
            second = i;
        }
    }
    return second >= 0 && (first + 2) % 4 != second;
}

int TDMDecoder::ClockChanges(int side, int lo, int hi) const {
    const TDMPoint* P = LCorners;
    const TDMPoint &a = P[side], &b = P[(side + 1) % 4], &c = P[(side + 2) % 4], &e = P[(side + 3) % 4];
    const float dr = b.row - a.row, dc = b.col - a.col;
    const int n = static_cast<int>(Eu_norm(dr, dc));
    const float nr = (c.row - b.row) + (e.row - a.row), nc = (c.col - b.col) + (e.col - a.col);
    const float nlen = Eu_norm(nr, nc);
    if (n < 4 || nlen < 1) return 0;
    const float ur = nr / nlen, uc = nc / nlen;
    int most = 0;
    for (float depth : kClockDepth) {
        int changes = 0, previous = -1;
        for (int k = 0; k < n; k++) {
            const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
            const int r = std::clamp(static_cast<int>(a.row + t * dr + depth * ur), 0, WorkHeight - 1);
            const int col = std::clamp(static_cast<int>(a.col + t * dc + depth * uc), 0, WorkWidth - 1);
            const int p = WorkRows[r][col];
            const int ink = static_cast<int>(p >= lo) & static_cast<int>(p <= hi);
            changes += static_cast<int>(previous >= 0 && ink != previous);
            previous = ink;
        }
        most = std::max(most, changes);
    }
    return most;
}

bool TDMDecoder::ArmsAndClockLikely(bool* allSolid) const {
    int score[4], solidCount, first, second;
    if (allSolid != nullptr) *allSolid = false;
    // A corner near the border may still move inward: the L check decides.
    if (!ScoreArms(score, solidCount)) return true;
    if (allSolid != nullptr) *allSolid = solidCount == 4;
    // Inside the paper frame the image's own border lies FrameMargin pixels in: an arm that border
    // cuts scores thin on this outline, and the L check after the finer corrections decides.
    if (FrameWidth != 0)
        for (const TDMPoint& p : LCorners)
            if (!rowcolInside(static_cast<int>(p.row), static_cast<int>(p.col), FrameMargin + kNearBorder))
                return true;
    if (!PickArms(score, solidCount, first, second)) return false;
    const int arm = (first + 1) % 4 == second ? first : second;
    int lo, hi;
    InkBandForL(lo, hi);
    return ClockChanges((arm + 2) % 4, lo, hi) >= kClockChanges ||
           ClockChanges((arm + 3) % 4, lo, hi) >= kClockChanges;
}

bool TDMDecoder::Check_L_shape() {
    PaperLevel = InkLevel == 0 ? 255 : 0;
    GridFitError = 9999.0f;
    std::memcpy(Corners, LCorners, sizeof Corners);
    GridRows = GridCols = -1;
    std::memset(SolidSide, 0, sizeof SolidSide);
    int score[4], solidCount, first, second;
    if (!ScoreArms(score, solidCount)) {
        CornerCount = 0;
        return false;
    }
    if (!PickArms(score, solidCount, first, second)) return false;
    SolidSide[first] = SolidSide[second] = 1;
    int s = 0;
    while (!(SolidSide[s] && SolidSide[(s + 1) % 4]))
        s++;
    Rotate(LCorners, s);
    Rotate(Corners, s);
    const uint8_t arms[4] = {1, 1, 0, 0};
    std::memcpy(SolidSide, arms, sizeof SolidSide);
    return true;
}

namespace {

// A straight line through a point, direction scaled long enough for the intersection test of
// lenfactor, whose determinant threshold is absolute.
struct FittedLine {
    bool valid = false;
    float residual = 0;
    TVector line{};
};

FittedLine FitLine(const TDMPoint* samples, int n) {
    FittedLine fit;
    if (n < 5) return fit;
    float mr = 0, mc = 0;
    for (int i = 0; i < n; i++) {
        mr += samples[i].row;
        mc += samples[i].col;
    }
    mr /= static_cast<float>(n);
    mc /= static_cast<float>(n);
    float srr = 0, scc = 0, src = 0;
    for (int i = 0; i < n; i++) {
        const float r = samples[i].row - mr, c = samples[i].col - mc;
        srr += r * r;
        scc += c * c;
        src += r * c;
    }
    if ((scc > srr && scc < 16) || (scc <= srr && srr < 16)) return fit;
    constexpr float scale = 100.0f;
    float residual = 0;
    if (scc <= srr) {
        const float b = src / srr;
        for (int i = 0; i < n; i++)
            residual += std::fabs(samples[i].col - (mc - b * mr) - b * samples[i].row);
        fit.line = TVector{mr, mc, scale, scale * b};
    } else {
        const float b = src / scc;
        for (int i = 0; i < n; i++)
            residual += std::fabs(samples[i].row - (mr - b * mc) - b * samples[i].col);
        fit.line = TVector{mr, mc, scale * b, scale};
    }
    fit.valid = true;
    fit.residual = residual;
    return fit;
}

TDMPoint PointOn(TVector line, float t) {
    return TDMPoint{line.row + t * line.dRow, line.col + t * line.dCol};
}

} // namespace

bool TDMDecoder::Check_L_shape1() {
    if (OptMode.LocateMode != 1) return Check_L_shape();
    if (Check_L_shape()) return true;
    PaperLevel = InkLevel == 0 ? 255 : 0;
    std::memcpy(Corners, LCorners, sizeof Corners);
    GridRows = GridCols = -1;
    std::memset(SolidSide, 0, sizeof SolidSide);
    if (CornerCount < 4) return false;
    TDMPoint* P = LCorners;
    TDMPoint samples[4][12];
    int sampleCount[4] = {0, 0, 0, 0};
    static constexpr float offsets[7] = {0.0f, -0.5f, 1.0f, -1.5f, 2.0f, -2.5f, 3.0f};
    for (int i = 0; i < 4; i++) {
        const TDMPoint &a = P[i], &b = P[(i + 1) % 4], &c = P[(i + 2) % 4], &e = P[(i + 3) % 4];
        if (!rowcolInside(static_cast<int>(a.row), static_cast<int>(a.col), 4)) {
            CornerCount = 0;
            return false;
        }
        if (Eu_norm(b.row - a.row, b.col - a.col) < 12) continue;
        const float nr = ((c.row - b.row) + (e.row - a.row)) / 2,
                    nc = ((c.col - b.col) + (e.col - a.col)) / 2;
        const float nlen = Eu_norm(nr, nc);
        if (nlen <= 12) break;
        const float ur = nr / nlen, uc = nc / nlen;
        for (int j = 0; j < 12; j++) {
            const float br = (static_cast<float>(19 - j) * b.row + static_cast<float>(j + 6) * a.row) / 25;
            const float bc = (static_cast<float>(19 - j) * b.col + static_cast<float>(j + 6) * a.col) / 25;
            for (float o : offsets) {
                const float pr = br + o * ur, pc = bc + o * uc;
                const int r = static_cast<int>(pr), col = static_cast<int>(pc);
                if (!rowcolInside(r, col, 1) || pr < 0 || pc < 0) break;
                if (WorkRows[r][col] == InkLevel) {
                    samples[i][sampleCount[i]++] = TDMPoint{pr, pc};
                    break;
                }
            }
        }
    }
    FittedLine fits[4];
    int i1 = -1, i2 = -1, i3 = -1;
    float r1 = 10000.0f, r2 = 10000.0f, r3 = 10000.0f;
    for (int i = 0; i < 4; i++) {
        fits[i] = FitLine(samples[i], sampleCount[i]);
        if (!fits[i].valid) continue;
        const float r = fits[i].residual;
        if (r < r1) {
            i3 = i2, r3 = r2;
            i2 = i1, r2 = r1;
            i1 = i, r1 = r;
        } else if (r < r2) {
            i3 = i2, r3 = r2;
            i2 = i, r2 = r;
        } else if (r < r3) {
            i3 = i, r3 = r;
        }
    }
    if (i2 < 0) return false;
    if ((i1 + 2) % 4 == i2) {
        if (i3 < 0) return false;
        i2 = i3;
    }
    if (i1 == (i2 + 1) % 4) {
        const int t = i1;
        i1 = i2;
        i2 = t;
    }
    const TVector L1 = fits[i1].line, L2 = fits[i2].line;
    auto through = [&](int from, int to) {
        return TVector{P[from].row, P[from].col, P[to].row - P[from].row, P[to].col - P[from].col};
    };
    const TDMPoint vertex = PointOn(L1, lenfactor(L1, L2));
    const TDMPoint arm2 = PointOn(L2, lenfactor(L2, through((i2 + 2) % 4, (i2 + 1) % 4)));
    const TDMPoint arm1 = PointOn(L1, lenfactor(L1, through((i1 + 3) % 4, i1)));
    P[i2] = vertex;
    P[(i2 + 1) % 4] = arm2;
    P[i1] = arm1;
    for (int k : {i2, (i2 + 1) % 4, i1})
        AdjustRowColToArea(P[k].row, P[k].col);
    std::memcpy(Corners, LCorners, sizeof Corners);
    Rotate(LCorners, i1);
    Rotate(Corners, i1);
    const uint8_t arms[4] = {1, 1, 0, 0};
    std::memcpy(SolidSide, arms, sizeof SolidSide);
    return true;
}

int TDMDecoder::Extend_L_Bounds() {
    for (int e = 0; e <= 2; e += 2) {
        const int o = 2 - e;
        const int er = static_cast<int>(LCorners[e].row), ec = static_cast<int>(LCorners[e].col);
        const int vr = static_cast<int>(LCorners[1].row), vc = static_cast<int>(LCorners[1].col);
        const int orow = static_cast<int>(LCorners[o].row), ocol = static_cast<int>(LCorners[o].col);
        const int dr = er - vr, dc = ec - vc, ld = std::max(std::abs(dr), std::abs(dc));
        const int wr = orow - vr, wc = ocol - vc, lw = std::max(std::abs(wr), std::abs(wc));
        if (lw < 5) return 0;
        int k = 1;
        for (; k < ld / 4; k++) {
            const int xr = er + (k * dr) / ld, xc = ec + (k * dc) / ld;
            if (!rowcolInside(xr, xc, 1) || !rowcolInside(xr + (5 * wr) / lw, xc + (5 * wc) / lw, 1)) break;
            bool ink = false;
            for (int t = 0; t <= 4 && !ink; t++)
                ink = WorkRows[xr + (t * wr) / lw][xc + (t * wc) / lw] == InkLevel;
            if (!ink) break;
        }
        const int x = k - 1;
        if (x > 0) {
            LCorners[e].row += static_cast<float>((x * dr) / ld);
            LCorners[e].col += static_cast<float>((x * dc) / ld);
        }
    }
    return 1;
}
