// Micro QR: from one finder candidate to the symbol's corners and format (M1..M4), and its function
// patterns and masks.
#include "qr/TQRDecoder.h"

#include "qr/bch.h"
#include "qr/qr_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int MicroFormatMask = 0x4445;

struct Pt {
    float row, col;
};

Pt operator+(Pt a, Pt b) {
    return {a.row + b.row, a.col + b.col};
}
Pt operator-(Pt a, Pt b) {
    return {a.row - b.row, a.col - b.col};
}
Pt operator*(float k, Pt a) {
    return {k * a.row, k * a.col};
}
Pt operator/(Pt a, float k) {
    return {a.row / k, a.col / k};
}

float clampTo(float v, int last) {
    if (!(v >= 0)) // NaN too
        return 0;
    return v > last ? static_cast<float>(last) : v;
}

// Everything here reads the working area through these bounds: a point is read only once it has been
// checked or clamped, and no float leaves for an int unless it lies inside the image.
struct View {
    unsigned char** image;
    int rows, cols;

    bool inside(int row, int col) const { return row >= 1 && row <= rows - 1 && col >= 1 && col <= cols - 1; }
    bool within(Pt p) const { return p.row >= 0 && p.row <= rows - 1 && p.col >= 0 && p.col <= cols - 1; }
    Pt clamp(Pt p) const { return {clampTo(p.row, rows - 1), clampTo(p.col, cols - 1)}; }
    int at(int row, int col) const { return image[row][col]; }
    // Pixel nearest to p, which must lie within the image.
    int nearest(Pt p) const {
        const int r = static_cast<int>(p.row + 0.5f), c = static_cast<int>(p.col + 0.5f);
        return image[r < rows ? r : rows - 1][c < cols ? c : cols - 1];
    }
};

// Walks from start in steps of d (coordinates truncated) and answers where the first dark-to-light step
// crosses the threshold, between the centres of the two pixels (a pixel's centre lies at its integer
// coordinates).
bool findOuterEdge(const View& v, Pt start, Pt d, int steps, int contrast, int t, Pt& edge) {
    int prev = -1;
    Pt prevAt{};
    for (int k = 0; k < steps; ++k) {
        const Pt p = start + static_cast<float>(k) * d;
        if (!(std::fabs(p.row) < 1e6f && std::fabs(p.col) < 1e6f)) return false;
        const int r = static_cast<int>(p.row), c = static_cast<int>(p.col);
        if (!v.inside(r, c)) return false;
        const int g = v.at(r, c);
        const Pt at = {static_cast<float>(r), static_cast<float>(c)};
        if (k >= 1 && prev + contrast < g && t < g) {
            const float f = prev < t ? static_cast<float>(t - prev) / static_cast<float>(g - prev) : 0.0f;
            edge = prevAt + f * (at - prevAt);
            return true;
        }
        prev = g;
        prevAt = at;
    }
    return false;
}

// A point in the middle of the dark ring beyond spot corner q, away from its neighbour corner p. The spot's
// corners are its outermost dark pixels, so its side measures up to two pixels short of three modules
// when modules are small: half the measured side plus one pixel reaches the ring's middle, a module and a
// half beyond the spot, where a fixed fraction of the side would stop short in the light ring.
Pt ringStart(Pt q, Pt p) {
    const Pt side = q - p;
    const float length = std::sqrt(side.row * side.row + side.col * side.col);
    if (!(length >= 1)) return q + side / 2.5f;
    return q + side / 2.0f + side / length;
}

// Light pixels among the 20 beside each half of a tilted side: at least this many in both halves means
// the side lies in the light beyond the finder, at most tiltAllDark in both that it lies on the ring.
constexpr int tiltAllLight = 17;
constexpr int tiltAllDark = 9;
// A tilted side replaces the fitted one only when it balances the halves this many times better: the
// fitted side already runs through the whole edge, and with small modules the counts of a side that
// lies on the edge differ by pixel rounding alone.
constexpr int tiltGain = 2;

// Spread of the side's start points along the spot's side: the spot's corners are 0 and 1, and the
// finder's ring runs two modules (two thirds of the spot) beyond each; the walks stay a third of a
// module short of the ring's ends, where the neighbouring side would be found instead.
constexpr float sideReach = 0.55f;
// Edge points further than this from the first fit (in pixels, at least) are left out of the second:
// a walk that crossed a scratch or ended on a neighbouring dark module.
constexpr float sideOutlier = 1.0f;
// Fewest edge points a side is fitted through.
constexpr int sideFewest = 4;

// The least-squares line through points[0..n) that are not rejected, as its centroid and unit direction
// (the principal axis of their scatter).
bool fitLine(const Pt* points, const bool* rejected, int n, Pt& centre, Pt& direction) {
    double sr = 0, sc = 0;
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!rejected[i]) {
            sr += points[i].row;
            sc += points[i].col;
            ++m;
        }
    if (m < sideFewest) return false;
    const double mr = sr / m, mc = sc / m;
    double rr = 0, cc = 0, rc = 0;
    for (int i = 0; i < n; ++i)
        if (!rejected[i]) {
            const double dr = points[i].row - mr, dc = points[i].col - mc;
            rr += dr * dr;
            cc += dc * dc;
            rc += dr * dc;
        }
    const double angle = 0.5 * std::atan2(2 * rc, cc - rr); // direction's angle from the column axis
    centre = {static_cast<float>(mr), static_cast<float>(mc)};
    direction = {static_cast<float>(std::sin(angle)), static_cast<float>(std::cos(angle))};
    return std::isfinite(direction.row) && std::isfinite(direction.col);
}

// The outer edge of the finder's dark ring along one side, fitted through the edge points of walks
// started at every pixel or so along the side: from a and b, the starts at the spot's two corners,
// outward in steps of d. Answers two points of the line, level with a and b.
bool fitRingSide(const View& v, Pt a, Pt b, Pt d, int steps, int contrast, int t, cr_item_float* segment) {
    constexpr int maxWalks = 256;
    Pt points[maxWalks];
    bool rejected[maxWalks] = {};
    const Pt ab = b - a;
    const float length = std::sqrt(ab.row * ab.row + ab.col * ab.col);
    if (!(length >= 1 && length < 1e4f)) return false;
    const int walks = std::min(maxWalks, static_cast<int>((1 + 2 * sideReach) * length) + 2);
    int n = 0;
    for (int w = 0; w < walks; ++w) {
        const float u = -sideReach + (1 + 2 * sideReach) * static_cast<float>(w) / (walks - 1);
        if (findOuterEdge(v, a + u * ab, d, steps, contrast, t, points[n])) ++n;
    }
    Pt centre, direction;
    if (!fitLine(points, rejected, n, centre, direction)) return false;
    for (int i = 0; i < n; ++i) {
        const Pt o = points[i] - centre;
        rejected[i] = std::fabs(o.row * direction.col - o.col * direction.row) > sideOutlier;
    }
    if (!fitLine(points, rejected, n, centre, direction)) return false;
    // Level with a and b: their projections on the line.
    const Pt ends[2] = {a, b};
    for (int e = 0; e < 2; ++e) {
        const Pt o = ends[e] - centre;
        const float along = o.row * direction.row + o.col * direction.col;
        const Pt p = centre + along * direction;
        segment[e] = {p.col, p.row};
    }
    return true;
}

} // namespace

void TQRDecoder::intersect(cr_item_float* line1, cr_item_float* line2, cr_item_float* out) {
    *out = line2[0];
    const float d1x = line1[1].col - line1[0].col, d1y = line1[1].row - line1[0].row;
    const float d2x = line2[1].col - line2[0].col, d2y = line2[1].row - line2[0].row;
    const float det = d2y * d1x - d2x * d1y;
    if (!(std::fabs(det) >= 1)) return;
    const float t = ((line2[0].col - line1[0].col) * d2y - (line2[0].row - line1[0].row) * d2x) / det;
    out->col = line1[0].col + t * d1x;
    out->row = line1[0].row + t * d1y;
}

int TQRDecoder::MicroImageCreate(Area* finder) {
    cr_item_float spot[4];
    for (int i = 0; i < 4; ++i)
        spot[i] = {static_cast<float>(finder->corners[i].col), static_cast<float>(finder->corners[i].row)};
    return MicroImageCreate(finder, spot);
}

int TQRDecoder::MicroImageCreate(Area* finder, const cr_item_float* spot) {
    microRingMissed = true;
    if (checkTimeOutTerminated0(38)) return -1;
    const View v{image, workRows, workCols};
    const int contrast = (finder->lightLevel - finder->darkLevel) / 4;
    const int s = finder->size;
    const int t = finder->threshold;
    if (contrast < 5 || s < 3 || workRows < 3 || workCols < 3) return 2;

    std::memset(&geom, 0, sizeof geom);
    geom.finderCentres[1] = {finder->column, finder->row};
    geom.finderSizes[1] = static_cast<float>(s);
    geom.meanSize = static_cast<float>(s);
    geom.moduleSize = static_cast<float>(s / 3);

    Pt q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = {spot[i].row, spot[i].col};
    auto Q = [&](int i) { return q[(i % 4 + 4) % 4]; };

    // Outer edge of the dark ring on each side of the centre spot, found at both ends of the side.
    cr_item_float segments[4][2];
    for (int i = 0; i < 4; ++i) {
        const Pt d = ((Q(i) + Q(i + 1)) - (Q(i - 1) + Q(i + 2))) / (2.0f * s);
        if (d.row * d.row + d.col * d.col < 0.1f) return 2;
        const Pt start1 = ringStart(Q(i), Q(i - 1));
        const Pt start2 = ringStart(Q(i + 1), Q(i + 2));
        if (!fitRingSide(v, start1, start2, d, s, contrast, t, segments[i])) return 2;
    }

    Pt x[4];
    for (int i = 0; i < 4; ++i) {
        cr_item_float out;
        intersect(segments[i], segments[(i + 1) % 4], &out);
        x[i] = {out.row, out.col};
    }
    auto X = [&](int i) -> Pt& { return x[(i % 4 + 4) % 4]; };
    for (int i = 0; i < 4; ++i) {
        const Pt side = X(i + 1) - X(i);
        if (!(std::fabs(side.row) < 1e6f && std::fabs(side.col) < 1e6f)) return 2;
        const long dr = static_cast<long>(side.row), dc = static_cast<long>(side.col);
        const long len2 = dr * dr + dc * dc;
        if (len2 < static_cast<long>(s) * s || len2 > 16L * s * s) return 2;
    }
    microRingMissed = false;
    for (Pt& p : x)
        p = v.clamp(p);

    // Tilt each side about its middle until as many light pixels lie beside each half. Tilts of both signs
    // are tried in every round, and a tilt replaces a smaller one only when it balances the halves better,
    // so a side that lies along the light separator is not traded for a tilted one that balances as well.
    cr_item_float refined[4][2];
    for (int i = 0; i < 4; ++i) {
        const Pt a = X(i) - X(i - 1), b = X(i + 1) - X(i + 2);
        float la = std::max(std::fabs(a.row), std::fabs(a.col)),
              lb = std::max(std::fabs(b.row), std::fabs(b.col));
        if (!(la >= 1 && lb >= 1)) return 2;
        int best = 25600, bestTilt = 0, level = 0, m = 0;
        refined[i][0] = {X(i).col, X(i).row};
        refined[i][1] = {X(i + 1).col, X(i + 1).row};
        // Light pixels beside each half of the side tilted by `tilt`.
        auto balance = [&](int tilt, int& c1, int& c2) {
            const Pt p = X(i) + (static_cast<float>(tilt) / la) * a;
            const Pt qq = X(i + 1) - (static_cast<float>(tilt) / lb) * b;
            c1 = c2 = 0;
            for (int j = 0; j < 20; ++j) {
                const Pt u = v.clamp(((40.0f - j) * p + static_cast<float>(j) * qq) / 40.0f);
                const Pt w = v.clamp(((40.0f - j) * qq + static_cast<float>(j) * p) / 40.0f);
                c1 += v.at(static_cast<int>(u.row), static_cast<int>(u.col)) > t;
                c2 += v.at(static_cast<int>(w.row), static_cast<int>(w.col)) > t;
            }
            // Halves that are both nearly all light (or all dark) balance trivially: such a side lies off
            // the edge, beside the finder, and tells nothing about its direction.
            const bool onEdge = std::min(c1, c2) < tiltAllLight && std::max(c1, c2) > tiltAllDark;
            const int score = std::abs(c1 - c2);
            if (tilt == 0) level = score;
            if ((tilt == 0 || (onEdge && tiltGain * score <= level)) &&
                (score < best || (score == best && std::abs(tilt) < std::abs(bestTilt)))) {
                best = score;
                bestTilt = tilt;
                refined[i][0] = {p.col, p.row};
                refined[i][1] = {qq.col, qq.row};
            }
        };
        int c1 = 0, c2 = 0;
        balance(0, c1, c2);
        for (int round = 0; round < 3; ++round) {
            for (int o = -1; o <= 1; ++o) {
                const int tilt = m + o;
                if (tilt != 0) balance(tilt, c1, c2);
                if (-tilt != 0 && -tilt != m - 1 && -tilt != m && -tilt != m + 1) balance(-tilt, c1, c2);
            }
            // The counts of the last tilt tried on the side of m.
            balance(m + 1, c1, c2);
            if (std::min(c1, c2) >= tiltAllLight)
                --m;
            else if (std::max(c1, c2) <= tiltAllDark)
                ++m;
            else
                break;
            la = la * 3 / 4;
            lb = lb * 3 / 4;
            if (!(la > 0 && lb > 0)) break;
        }
    }
    for (int i = 0; i < 4; ++i) {
        cr_item_float out;
        intersect(refined[i], refined[(i + 3) % 4], &out);
        x[i] = {out.row, out.col};
        if (!v.within(x[i])) x[i] = v.clamp(x[i]);
    }

    // Centres of the finder's corner modules; the symbol's corner is the one whose two neighbours
    // continue, two modules further on, into the dark first modules of the timing patterns.
    Pt y[4];
    for (int i = 0; i < 2; ++i) {
        const Pt step = (X(i + 2) - X(i)) / 14.0f;
        y[i] = X(i) + step;
        y[i + 2] = X(i + 2) - step;
    }
    auto Y = [&](int i) { return y[(i % 4 + 4) % 4]; };
    int k = -1;
    Pt t1, t2;
    for (int i = 0; i < 4 && k < 0; ++i) {
        t1 = Y(i - 1) + (Y(i - 1) - Y(i)) / 3.0f;
        t2 = Y(i + 1) + (Y(i + 1) - Y(i)) / 3.0f;
        // A probe outside the image rules out this corner only: the symbol's corner may still follow.
        if (!v.within(t1) || !v.within(t2)) continue;
        if (v.nearest(t1) < t && v.nearest(t2) < t) k = i;
    }
    if (k < 0) return 2;
    const Pt d = Y(k + 2) + (Y(k + 2) - Y(k)) / 3.0f; // module (8, 8)
    if (!v.within(d)) return 2;

    int word = 0;
    for (int j = 1; j <= 8; ++j)
        word |= (v.nearest((static_cast<float>(j) * d + static_cast<float>(8 - j) * t1) / 8.0f) < t)
                << (j - 1);
    for (int j = 1; j <= 7; ++j)
        word |= (v.nearest((static_cast<float>(j) * t2 + static_cast<float>(8 - j) * d) / 8.0f) < t)
                << (j + 7);
    word ^= MicroFormatMask;
    uint8_t bits[15], data = 0;
    for (int i = 0; i < 15; ++i)
        bits[i] = static_cast<uint8_t>((word >> i) & 1);
    int res = 0;
    if (BCH_15_5_DeCodeF(5, 10, bits, data, res) < 0) return 2;
    buildProectionMicro(data);
    Proection& p = *block;
    int corrected = 0;
    for (int i = 0; i < 15; ++i)
        corrected |= bits[i] << i;
    p.FormatWord[0] = corrected ^ MicroFormatMask;
    p.FormatErrors[0] = res;
    for (int bit = 0; bit < 15; ++bit) {
        p.FormatRows[0][14 - bit] = static_cast<uint8_t>(bit < 8 ? bit + 1 : 8);
        p.FormatCols[0][14 - bit] = static_cast<uint8_t>(bit < 8 ? 8 : 15 - bit);
    }

    // The 7-module finder scaled to the symbol as a parallelogram: outline corners 0 bottom-left,
    // 1 top-left, 2 top-right, 3 bottom-right.
    const float n = static_cast<float>(p.Dim);
    const Pt corner[4] = {X(k) + n * (X(k + 1) - X(k)) / 7.0f, X(k), X(k) + n * (X(k + 3) - X(k)) / 7.0f,
                          X(k) + n * (X(k + 2) - X(k)) / 7.0f};
    int sumRow = 0, sumCol = 0;
    for (int i = 0; i < 4; ++i) {
        geom.outerCorners[i] = {corner[i].col, corner[i].row};
        const Pt pref = v.clamp(corner[i] + (corner[i] - corner[(i + 2) % 4]) / n);
        geom.prefCorners[i] = {static_cast<int16_t>(pref.col), static_cast<int16_t>(pref.row)};
        sumRow += geom.prefCorners[i].row;
        sumCol += geom.prefCorners[i].col;
    }
    geom.centre = {static_cast<int16_t>(sumCol / 4), static_cast<int16_t>(sumRow / 4)};
    return 0;
}

int TQRDecoder::buildProectionMicro(int data) {
    Proection& p = *block;
    const int symbol = (data >> 2) & 7;
    static constexpr int versionOf[8] = {1, 2, 2, 3, 3, 4, 4, 4};
    p.Version = versionOf[symbol];
    p.ECIndex = symbol == 7 ? 2 : (symbol == 2 || symbol == 4 || symbol == 6) ? 1 : 0;
    p.ECLevel = "LMQ"[p.ECIndex];
    p.Dim = qr_tables::QRdimMicro[p.Version - 1];
    p.Mask = data % 4;
    return 0;
}

int TQRDecoder::makeStandardMicro() {
    Proection& p = *block;
    p.Micro = 1;
    const int n = p.Dim;
    int count = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            p.Standard[r][c] = qr_tables::Pattern[r][c];
            p.PatternCells[count++] = {c, r};
        }
    for (int j = 8; j < n && j < MaxProectionRowCount; ++j) {
        const uint8_t dark = j % 2 == 0;
        p.Standard[j][0] = p.Standard[0][j] = dark;
        p.PatternCells[count++] = {0, j};
        p.PatternCells[count++] = {j, 0};
    }
    p.PatternCellCount = count;
    return 0;
}

void TQRDecoder::buildMaskPatternsMicro() {
    Proection& p = *block;
    const int n = p.Dim;
    if (n < 11 || n > 17) return;
    startDataMap();
    for (int k = 0; k <= 8; ++k)
        p.DataMap[k][8] = p.DataMap[8][k] = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (!p.DataMap[i][j]) continue;
            bool m;
            switch (p.Mask) {
            case 0:
                m = i % 2 == 0;
                break;
            case 1:
                m = (i / 2 + j / 3) % 2 == 0;
                break;
            case 2:
                m = ((i * j) % 2 + (i * j) % 3) % 2 == 0;
                break;
            default:
                m = ((i + j) % 2 + (i * j) % 3) % 2 == 0;
                break;
            }
            p.Unmasked[i][j] = static_cast<uint8_t>(p.Grid[i][j] ^ (m ? 1 : 0));
        }
}
