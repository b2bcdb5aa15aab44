// Micro QR: from one finder candidate to the symbol's corners and format (M1..M4), and its function
// patterns and masks.
#include "qr/TQRDecoder.h"

#include "qr/bch.h"
#include "qr/qr_tables.h"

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

Pt fromItem(const cr_item& p) {
    return {static_cast<float>(p.row), static_cast<float>(p.col)};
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

// Walks from start in steps of d (coordinates truncated) with a parallel probe shifted by e and answers
// the first step where either probe turns from dark to light.
bool findOuterEdge(const View& v, Pt start, Pt d, Pt e, int steps, int contrast, int t, Pt& edge) {
    int prev = -1, prevShifted = -1;
    for (int k = 0; k < steps; ++k) {
        const Pt p = start + static_cast<float>(k) * d;
        if (!(std::fabs(p.row) < 1e6f && std::fabs(p.col) < 1e6f)) return false;
        const int r = static_cast<int>(p.row), c = static_cast<int>(p.col);
        const int rs = r + static_cast<int>(e.row), cs = c + static_cast<int>(e.col);
        if (!v.inside(r, c) || !v.inside(rs, cs)) return false;
        const int g = v.at(r, c), gs = v.at(rs, cs);
        if (k >= 1 && (prev + contrast < g || prevShifted + contrast < gs) && (t < g || t < gs)) {
            edge = {static_cast<float>(r), static_cast<float>(c)};
            return true;
        }
        prev = g;
        prevShifted = gs;
    }
    return false;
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
    if (checkTimeOutTerminated0(38)) return -1;
    const View v{image, workRows, workCols};
    const int contrast = (finder->lightLevel - finder->darkLevel) / 4;
    const int s = finder->size;
    const int t = finder->threshold;
    if (contrast < 5 || s < 3 || workRows < 3 || workCols < 3) return 2;

    std::memset(&geom, 0, sizeof geom);
    std::memset(moduleGrid, 0, sizeof moduleGrid);
    geom.finderCentres[1] = {finder->column, finder->row};
    geom.finderSizes[1] = static_cast<float>(s);
    geom.meanSize = static_cast<float>(s);
    geom.moduleSize = static_cast<float>(s / 3);

    Pt q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = fromItem(finder->corners[i]);
    auto Q = [&](int i) { return q[(i % 4 + 4) % 4]; };

    // Outer edge of the dark ring on each side of the centre spot, found at both ends of the side.
    cr_item_float segments[4][2];
    for (int i = 0; i < 4; ++i) {
        const Pt d = ((Q(i) + Q(i + 1)) - (Q(i - 1) + Q(i + 2))) / (2.0f * s);
        if (d.row * d.row + d.col * d.col < 0.1f) return 2;
        const cr_item& a0 = finder->corners[i % 4];
        const cr_item& a1 = finder->corners[(i + 3) % 4];
        const cr_item& b0 = finder->corners[(i + 1) % 4];
        const cr_item& b1 = finder->corners[(i + 2) % 4];
        const Pt e = {static_cast<float>((a0.row + a1.row - b0.row - b1.row) / 8),
                      static_cast<float>((a0.col + a1.col - b0.col - b1.col) / 8)};
        const Pt start1 = Q(i) + (Q(i) - Q(i - 1)) / 2.5f;
        const Pt start2 = Q(i + 1) + (Q(i + 1) - Q(i + 2)) / 2.5f;
        Pt e1, e2;
        if (!findOuterEdge(v, start1, d, e, s, contrast, t, e1) ||
            !findOuterEdge(v, start2, d, -1.0f * e, s, contrast, t, e2))
            return 2;
        segments[i][0] = {e1.col, e1.row};
        segments[i][1] = {e2.col, e2.row};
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
    for (Pt& p : x)
        p = v.clamp(p);

    // Tilt each side about its middle until as many light pixels lie beside each half.
    cr_item_float refined[4][2];
    for (int i = 0; i < 4; ++i) {
        const Pt a = X(i) - X(i - 1), b = X(i + 1) - X(i + 2);
        float la = std::max(std::fabs(a.row), std::fabs(a.col)),
              lb = std::max(std::fabs(b.row), std::fabs(b.col));
        if (!(la >= 1 && lb >= 1)) return 2;
        int best = 25600, m = 0;
        refined[i][0] = {X(i).col, X(i).row};
        refined[i][1] = {X(i + 1).col, X(i + 1).row};
        for (int round = 0; round < 3; ++round) {
            int c1 = 0, c2 = 0;
            for (int o = -1; o <= 1; ++o) {
                const float tilt = static_cast<float>(m + o);
                const Pt p = X(i) + (tilt / la) * a;
                const Pt qq = X(i + 1) - (tilt / lb) * b;
                c1 = c2 = 0;
                for (int j = 0; j < 20; ++j) {
                    const Pt u = v.clamp(((40.0f - j) * p + static_cast<float>(j) * qq) / 40.0f);
                    const Pt w = v.clamp(((40.0f - j) * qq + static_cast<float>(j) * p) / 40.0f);
                    c1 += v.at(static_cast<int>(u.row), static_cast<int>(u.col)) > t;
                    c2 += v.at(static_cast<int>(w.row), static_cast<int>(w.col)) > t;
                }
                if (std::abs(c1 - c2) <= best) {
                    best = std::abs(c1 - c2);
                    refined[i][0] = {p.col, p.row};
                    refined[i][1] = {qq.col, qq.row};
                }
            }
            if (std::min(c1, c2) >= 17)
                --m;
            else if (std::max(c1, c2) <= 9)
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
        if (!v.within(t1) || !v.within(t2)) return 2;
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
