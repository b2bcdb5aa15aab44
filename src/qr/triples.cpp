// Finder triple selection: grey levels and centre squares of the candidates, triples of candidates that
// can be one symbol's finders, their orientation and the checks of their geometry and surroundings.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "qr/TQRDecoder.h"
#include "qr/geometry.h"

namespace {

constexpr int stageTriple = 20;
// Each axis of the corner finder's centre square (through the midpoints of opposite sides) runs along one
// of the triple's sides within this cosine (14 degrees): the finders of one symbol are turned alike, and a
// candidate whose square is turned otherwise belongs to no symbol of the other two.
constexpr double spotAxisCosine = 0.97;
// How far the axes of a finder's centre square may lean off the triple's sides on the path that tries
// the leaning triples: by spotAxisSlack pixels whatever their length, or within the cosine
// leaningAxisCosine (20 degrees). The square's corners are single extreme pixels of a blurred fill, the
// first of equal ones met: with modules of 2 or 3 pixels they lie a pixel or so in from the true corners,
// pulled towards the pixel axes, and the axis through two side midpoints of a square 5 to 8 pixels wide
// leans by up to 2.5 pixels (17 to 27 degrees) on symbols turned by any angle; on a photo's square of 11
// pixels with a rounded corner, which pixel of the flat end is met first changes with the image's quarter
// turn, and the axis leans by 15 degrees. Looser bounds let through more triples whose corner is no
// finder's square, each costing an outline walk.
constexpr double spotAxisSlack = 2.5;
constexpr double leaningAxisCosine = 0.94;

// Sizes within a factor of 1.5 of each other.
bool compatible(int a, int b) {
    return 2 * a <= 3 * b && 2 * b <= 3 * a;
}

// Twice the signed area of the quadrilateral p1..p4 (points as column, row).
long long doubleArea(const cr_item& p1, const cr_item& p2, const cr_item& p3, const cr_item& p4) {
    auto cross = [](long long ac, long long ar, long long bc, long long br) { return ac * br - ar * bc; };
    return cross(p1.col - p2.col, p1.row - p2.row, p3.col - p2.col, p3.row - p2.row) +
           cross(p3.col - p4.col, p3.row - p4.row, p1.col - p4.col, p1.row - p4.row);
}

} // namespace

int TQRDecoder::makeHist(int bins, int pixels, int* histogram, int& mid, int& light, int& dark) {
    dark = bins - 1;
    int cumulative = 0;
    for (int i = 0; i < bins; ++i) {
        cumulative += histogram[i];
        if (pixels < 16 * cumulative) {
            dark = i;
            break;
        }
    }
    light = dark;
    cumulative = 0;
    for (int i = bins - 1; i > dark; --i) {
        cumulative += histogram[i];
        if (pixels < 16 * cumulative) {
            light = i;
            break;
        }
    }
    mid = (dark + light) / 2;
    return 1;
}

void TQRDecoder::detectAxes(Area* a) {
    const int r0 = std::max(a->row - a->size, 0);
    const int r1 = std::min(a->row + a->size, workRows - 1);
    const int c0 = std::max(a->column - a->size, 0);
    const int c1 = std::min(a->column + a->size, workCols - 1);
    int histogram[64] = {};
    int pixels = 0;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            ++histogram[image[r][c] / 4];
            ++pixels;
        }
    int mid = 0, light = 0, dark = 0;
    makeHist(64, pixels, histogram, mid, light, dark);
    a->threshold = static_cast<uint8_t>(4 * mid);
    a->lightLevel = static_cast<uint8_t>(4 * light);
    a->darkLevel = static_cast<uint8_t>(4 * dark);
    getSpotCorners(a);
}

// Four-connected fill of the dark centre square from the candidate's centre, within a box of the
// candidate's size; the square's corners are its extreme points along the axes or the diagonals.
void TQRDecoder::getSpotCorners(Area* a) {
    const int half = std::min<int>(a->size, 39);
    const int r0 = a->row;
    const int c0 = a->column;
    if (r0 < 0 || r0 >= workRows || c0 < 0 || c0 >= workCols || half < 0) return;
    std::memset(fillMap, 0, sizeof fillMap);
    const cr_item centre = {static_cast<int16_t>(c0), static_cast<int16_t>(r0)};
    cr_item top = centre, left = centre, bottom = centre, right = centre;
    cr_item minSum = centre, maxSum = centre, minDiff = centre, maxDiff = centre;
    int topRow = r0, leftCol = c0, bottomRow = r0, rightCol = c0;
    int depth = 0;
    fillRows[depth] = static_cast<int16_t>(r0);
    fillCols[depth] = static_cast<int16_t>(c0);
    ++depth;
    int counted = 0;
    // Locals rather than members: the visited map's byte stores may alias them, which would reload them
    // for every neighbour.
    unsigned char* const* const rows = image;
    const int rowCount = workRows, cols = workCols, threshold = a->threshold;
    while (depth > 0) {
        if (depth > fillStackSize - 8) return;
        --depth;
        const int r = fillRows[depth];
        const int c = fillCols[depth];
        const int dr = r - r0;
        const int dc = c - c0;
        fillMap[dr + 40][dc + 40] = 1;
        if (std::abs(dr) > half || std::abs(dc) > half) continue;
        ++counted;
        const cr_item p = {static_cast<int16_t>(c), static_cast<int16_t>(r)};
        if (r + c < minSum.row + minSum.col)
            minSum = p;
        else if (r + c > maxSum.row + maxSum.col)
            maxSum = p;
        if (c - r < minDiff.col - minDiff.row)
            minDiff = p;
        else if (c - r > maxDiff.col - maxDiff.row)
            maxDiff = p;
        static constexpr int steps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}}; // right, left, below, above
        for (const auto& s : steps) {
            const int nr = r + s[0];
            const int nc = c + s[1];
            if (nr < 0 || nr >= rowCount || nc < 0 || nc >= cols) continue;
            if (fillMap[nr - r0 + 40][nc - c0 + 40] != 0 || rows[nr][nc] >= threshold) continue;
            fillRows[depth] = static_cast<int16_t>(nr);
            fillCols[depth] = static_cast<int16_t>(nc);
            ++depth;
            const cr_item n = {static_cast<int16_t>(nc), static_cast<int16_t>(nr)};
            if (nc > rightCol) {
                rightCol = nc;
                right = n;
            } else if (nc < leftCol) {
                leftCol = nc;
                left = n;
            }
            if (nr > bottomRow) {
                bottomRow = nr;
                bottom = n;
            } else if (nr < topRow) {
                topRow = nr;
                top = n;
            }
        }
    }
    if (counted < 9) return;
    if (doubleArea(top, left, bottom, right) <= doubleArea(minSum, minDiff, maxSum, maxDiff)) {
        a->corners[0] = minSum;
        a->corners[1] = minDiff;
        a->corners[2] = maxSum;
        a->corners[3] = maxDiff;
    } else {
        a->corners[0] = top;
        a->corners[1] = left;
        a->corners[2] = bottom;
        a->corners[3] = right;
    }
}

bool TQRDecoder::spotSquare(const Area& a, cr_item_float* corners) {
    Area fill = a;
    getSpotCorners(&fill);
    const int half = std::min<int>(a.size, 39);
    const int r0 = a.row, c0 = a.column;
    if (r0 < 0 || r0 >= workRows || c0 < 0 || c0 >= workCols || half < 0) return false;
    // The fill's pixels: visited, inside its box and dark (the centre is visited whatever its grey).
    auto filled = [&](int dr, int dc) {
        return fillMap[dr + 40][dc + 40] != 0 && std::abs(dr) <= half && std::abs(dc) <= half &&
               image[r0 + dr][c0 + dc] < a.threshold;
    };
    double count = 0, sr = 0, sc = 0;
    for (int dr = -half; dr <= half; ++dr)
        for (int dc = -half; dc <= half; ++dc)
            if (filled(dr, dc)) {
                ++count;
                sr += dr;
                sc += dc;
            }
    if (count < spotFewest) return false;
    const double mr = sr / count, mc = sc / count;
    // The fourth angular harmonic of the pixels about the centroid, weighted by the fourth power of
    // their distance, peaks towards the square's corners whatever its turn.
    double cosine = 0, sine = 0;
    for (int dr = -half; dr <= half; ++dr)
        for (int dc = -half; dc <= half; ++dc)
            if (filled(dr, dc)) {
                const double y = dr - mr, x = dc - mc;
                const double c2 = x * x - y * y, s2 = 2 * x * y; // r^2 cos 2phi, r^2 sin 2phi
                cosine += c2 * c2 - s2 * s2;
                sine += 2 * c2 * s2;
            }
    const double corner = std::atan2(sine, cosine) / 4;
    // A square of count pixels whose outermost pixel centres lie half a pixel inside its sides.
    const double reach = (std::sqrt(count) - 1) / std::sqrt(2.0);
    constexpr double quarter = 1.5707963267948966;
    for (int i = 0; i < 4; ++i) {
        // From the corner nearest the top, against the screen's turning: top, left, bottom, right.
        const double phi = corner - quarter * (i + 1);
        corners[i] = {static_cast<float>(c0 + mc + reach * std::cos(phi)),
                      static_cast<float>(r0 + mr + reach * std::sin(phi))};
    }
    return true;
}

void TQRDecoder::orderPairs() {
    // Every pair of further candidates whose sizes fit candidate 0, the smallest triples first: a
    // symbol's own finders lie closer together than finders of neighbouring symbols, so on a page of
    // many symbols the true triple comes before the false ones that span several symbols. Equal
    // triples keep the order of the list.
    const Area& a = candidates[0];
    auto d2 = [](const Area& p, const Area& q) {
        const long long dr = p.row - q.row, dc = p.column - q.column;
        return dr * dr + dc * dc;
    };
    long long extent[maxPairs];
    pairCount = 0;
    for (int j = 1; j < candidateCount - 1; ++j) {
        if (!compatible(a.size, candidates[j].size)) continue;
        for (int k = j + 1; k < candidateCount; ++k) {
            if (!compatible(a.size, candidates[k].size) ||
                !compatible(candidates[j].size, candidates[k].size))
                continue;
            extent[pairCount] =
                d2(a, candidates[j]) + d2(a, candidates[k]) + d2(candidates[j], candidates[k]);
            pairs[pairCount][0] = static_cast<int16_t>(j);
            pairs[pairCount][1] = static_cast<int16_t>(k);
            ++pairCount;
        }
    }
    int order[maxPairs];
    for (int i = 0; i < pairCount; ++i)
        order[i] = i;
    std::sort(order, order + pairCount,
              [&extent](int x, int y) { return extent[x] < extent[y] || (extent[x] == extent[y] && x < y); });
    int16_t sorted[maxPairs][2];
    for (int i = 0; i < pairCount; ++i) {
        sorted[i][0] = pairs[order[i]][0];
        sorted[i][1] = pairs[order[i]][1];
    }
    std::memcpy(pairs, sorted, sizeof(sorted[0]) * pairCount);
    nextPair = 0;
    leadFailures = 0;
    pairsOrdered = true;
}

int TQRDecoder::selectionPretendSquare() {
    while (candidateCount >= 3) {
        if (!pairsOrdered) orderPairs();
        // A candidate whose triples kept failing is given up after maxLeadFailures of them.
        while (nextPair < pairCount && leadFailures < maxLeadFailures) {
            if (checkTimeOutTerminated(stageTriple, 1, 64) != 0) return -1;
            const int j = pairs[nextPair][0];
            const int k = pairs[nextPair][1];
            ++nextPair;
            triple[0] = candidates[0];
            triple[1] = candidates[j];
            triple[2] = candidates[k];
            tripleIndex[0] = 0;
            tripleIndex[1] = j;
            tripleIndex[2] = k;
            defineOrientation(triple);
            if (leaningPath ? !checkCorrect(triple) && checkCorrect(triple, true) : checkCorrect(triple))
                return 0;
        }
        // Candidate 0 makes no triple: it is set aside for the Micro QR path.
        const int slot = candidateSlots - 1 - microCount;
        if (microCount < microListSize && slot >= candidateCount) {
            candidates[slot] = candidates[0];
            microList[microCount++] = &candidates[slot];
        }
        removeCandidate(0);
        pairsOrdered = false;
    }
    return 2;
}

void TQRDecoder::defineOrientation(Area* t) {
    auto d2 = [](const Area& p, const Area& q) {
        const long long dr = p.row - q.row;
        const long long dc = p.column - q.column;
        return dr * dr + dc * dc;
    };
    long long sums[3];
    for (int i = 0; i < 3; ++i)
        sums[i] = d2(t[i], t[(i + 1) % 3]) + d2(t[i], t[(i + 2) % 3]);
    int c = 0;
    for (int i = 1; i < 3; ++i)
        if (sums[i] < sums[c]) c = i;
    const Area corner = t[c];
    const Area A = t[(c + 2) % 3];
    const Area B = t[(c + 1) % 3];
    const long long cross = static_cast<long long>(A.column - corner.column) * (B.row - corner.row) -
                            static_cast<long long>(B.column - corner.column) * (A.row - corner.row);
    t[0] = cross < 1 ? A : B;
    t[1] = corner;
    t[2] = cross < 1 ? B : A;
}

bool TQRDecoder::checkCorrect(Area* t, bool leaning) {
    const Area& F = t[0];
    const Area& K = t[1];
    const Area& T = t[2];
    const long long uc = F.column - K.column, ur = F.row - K.row;
    const long long vc = K.column - T.column, vr = K.row - T.row;
    const long long cross = uc * vr - ur * vc;
    const long long dot = uc * vc + ur * vr;
    if (cross < 2 * std::llabs(dot)) return false;
    const long long u2 = uc * uc + ur * ur;
    const long long v2 = vc * vc + vr * vr;
    const int factor = options.GeometryMode == 1 ? 3 : 4;
    if (u2 > factor * v2 || v2 > factor * u2) return false;
    const long long L = K.size + (options.GeometryMode == 1 ? 6 : 0);
    const long long tc = T.column - F.column, tr = T.row - F.row;
    if (u2 <= L * L || tc * tc + tr * tr <= L * L || v2 <= L * L) return false;

    cr_item m[4];
    for (int i = 0; i < 4; ++i) {
        const cr_item& p = K.corners[i];
        const cr_item& q = K.corners[(i + 1) % 4];
        m[i] = {static_cast<int16_t>((p.col + q.col) / 2), static_cast<int16_t>((p.row + q.row) / 2)};
    }
    const double un = std::sqrt(static_cast<double>(u2));
    const double vn = std::sqrt(static_cast<double>(v2));
    for (int i = 0; i < 2; ++i) {
        const long long ac = m[i + 2].col - m[i].col;
        const long long ar = m[i + 2].row - m[i].row;
        const double an = std::sqrt(static_cast<double>(ac * ac + ar * ar));
        if (an < 2) return false;
        const double slack = leaning ? spotAxisSlack : 0;
        const double cosine = leaning ? leaningAxisCosine : spotAxisCosine;
        const bool alongU =
            std::llabs(uc * ac + ur * ar) >= cosine * un * an || std::llabs(uc * ar - ur * ac) <= slack * un;
        const bool alongV =
            std::llabs(vc * ac + vr * ar) >= cosine * vn * an || std::llabs(vc * ar - vr * ac) <= slack * vn;
        if (!alongU && !alongV) return false;
    }
    return true;
}

// The ground beyond the finders, away from the symbol, must be light. Dark ground beside one finder
// alone is forgiven: a thumb, a label's edge or a frame often touches one corner of a real symbol,
// while a triple that is no symbol (finders of two symbols, a pattern inside the data) meets dark
// ground beyond two finders or more.
int TQRDecoder::check_OutCorners() {
    if (options.GeometryMode == 1) return 0;
    long long p[4][2]; // (row, column)
    for (int i = 0; i < 3; ++i) {
        p[i][0] = triple[i].row;
        p[i][1] = triple[i].column;
    }
    p[3][0] = p[0][0] + p[2][0] - p[1][0];
    p[3][1] = p[0][1] + p[2][1] - p[1][1];
    auto pixelAt = [&](long long r, long long c, int& value) {
        if (r < 0 || r >= workRows || c < 0 || c >= workCols) return false;
        value = image[r][c];
        return true;
    };
    int dark = 0, darkest = 0;
    for (int i = 0; i < 3; ++i) {
        const int before = dark;
        long long dir[2][2];
        long long len[2];
        for (int k = 0; k < 2; ++k) {
            const int other = k == 0 ? (i + 3) % 4 : (i + 1) % 4;
            dir[k][0] = p[i][0] - p[other][0];
            dir[k][1] = p[i][1] - p[other][1];
            len[k] = static_cast<long long>(
                std::sqrt(static_cast<double>(dir[k][0] * dir[k][0] + dir[k][1] * dir[k][1])));
            if (len[k] <= 9) return 2;
        }
        const long long s = triple[i].size;
        const int t = triple[i].threshold;
        int start[2] = {6, 6};
        long long base[2][2];
        for (int k = 0; k < 2; ++k) {
            const long long* d = dir[k];
            const long long* e = dir[1 - k];
            int previous = 0;
            for (int m = 6; m <= 12; ++m) {
                base[k][0] = p[i][0] + d[0] * (s * m) / (8 * len[k]);
                base[k][1] = p[i][1] + d[1] * (s * m) / (8 * len[k]);
                int sum = 0;
                for (int o = -1; o <= 1; ++o) {
                    int v = 0;
                    if (pixelAt(base[k][0] + e[0] * (s * o) / (4 * len[1 - k]),
                                base[k][1] + e[1] * (s * o) / (4 * len[1 - k]), v))
                        sum += v;
                }
                if (sum < previous - 10 && sum < 3 * t) {
                    start[k] = m;
                    break;
                }
                previous = sum;
            }
        }
        for (int k = 0; k < 2; ++k) {
            const long long* d = dir[k];
            const long long* e = dir[1 - k];
            for (int m = 5; m <= 8; ++m) {
                const long long r = base[k][0] + d[0] * (s * m) / (8 * len[k]);
                const long long c = base[k][1] + d[1] * (s * m) / (8 * len[k]);
                for (int step = 0; step <= start[1 - k] + 4; ++step) {
                    int v = 0;
                    if (pixelAt(r + e[0] * (s * step) / (8 * len[1 - k]),
                                c + e[1] * (s * step) / (8 * len[1 - k]), v) &&
                        v < t)
                        ++dark;
                }
            }
        }
        darkest = std::max(darkest, dark - before);
    }
    return dark - darkest >= 13 ? 2 : 0;
}

// The timing line from finder `from` towards finder `to` runs a module's width inside the line through
// their centres, three modules towards finder `side`, and alternates dark and light module by module
// between the two finders. Runs much longer than a module cover most of it when the triple is no
// symbol: the line then crosses the quiet zones and the page between neighbouring symbols' finders.
// The share of the line, `offset` modules inside, that such runs cover; -1 when the line leaves the
// image or is too short to judge.
float TQRDecoder::timingLineShare(const Area& from, const Area& to, const Area& side, float module,
                                  int threshold, float offset) const {
    const float dx = static_cast<float>(to.column - from.column), dy = static_cast<float>(to.row - from.row);
    const float length = Eu_norm(dx, dy);
    const float sx = static_cast<float>(side.column - from.column),
                sy = static_cast<float>(side.row - from.row);
    const float sideLength = Eu_norm(sx, sy);
    const float start = timingLineSkip * module, end = length - timingLineSkip * module;
    if (!(module > 0) || !(sideLength > 0) || !(end - start > timingLineShortest * module)) return -1;
    const float ux = dx / length, uy = dy / length;
    const float ox = from.column + offset * module * sx / sideLength;
    const float oy = from.row + offset * module * sy / sideLength;
    const float longRun = timingLongRun * module;
    float runStart = start, longRuns = 0;
    bool runDark = false;
    for (float at = start; at <= end; at += timingLineStep) {
        const int x = roundHalfAway(ox + ux * at), y = roundHalfAway(oy + uy * at);
        if (x < 0 || y < 0 || x >= workCols || y >= workRows) return -1;
        const bool dark = image[y][x] < threshold;
        if (at == start) runDark = dark;
        if (dark == runDark) continue;
        if (at - runStart > longRun) longRuns += at - runStart;
        runStart = at;
        runDark = dark;
    }
    if (end - runStart > longRun) longRuns += end - runStart;
    return longRuns / (end - start);
}

// A line fails when it is mostly long runs at each of the offsets, so that a finder centre or module
// size a little off does not make a true timing pattern fail. The offsets stop at the first one that
// passes the lower bound: no bound can fail the line then.
float TQRDecoder::timingLineCover(const Area& from, const Area& to, const Area& side, float module,
                                  int threshold) const {
    float least = std::numeric_limits<float>::infinity();
    for (const float offset : timingLineOffsets) {
        const float covered = timingLineShare(from, to, side, module, threshold, offset);
        if (!(covered > timingLongShare)) return 0;
        least = std::min(least, covered);
    }
    return least;
}

bool TQRDecoder::checkTimingLines() const {
    const Area& F = triple[0];
    const Area& K = triple[1];
    const Area& T = triple[2];
    const float module = static_cast<float>(F.size + K.size + T.size) / 9;
    const int threshold = (darkLevel + lightLevel + 1) / 2;
    const float span =
        std::max(Eu_norm(static_cast<float>(F.column - K.column), static_cast<float>(F.row - K.row)),
                 Eu_norm(static_cast<float>(T.column - K.column), static_cast<float>(T.row - K.row)));
    const bool wide = span >= timingBrokenSpan * module;
    const float first = timingLineCover(K, T, F, module, threshold);
    if (!(first > timingLongShare) && !wide) return true;
    const float second = timingLineCover(K, F, T, module, threshold);
    if (first > timingLongShare && second > timingLongShare) return false;
    return !(wide && (first > timingBrokenShare || second > timingBrokenShare));
}

void TQRDecoder::QRImageCreate(Area* t) {
    for (int i = 0; i < 3; ++i) {
        geom.finderCentres[i] = {t[i].column, t[i].row};
        geom.finders[i] = &t[i];
        geom.finderSizes[i] = t[i].size;
    }
    geom.finders[3] = nullptr;
    geom.fourthPoint = {static_cast<int16_t>(t[0].column + t[2].column - t[1].column),
                        static_cast<int16_t>(t[0].row + t[2].row - t[1].row)};
    geom.meanSize = (geom.finderSizes[0] + geom.finderSizes[2]) / 2;
    geom.finderSizes[3] = geom.meanSize;
    geom.moduleSize = geom.meanSize / 3;
    geom.centre = {static_cast<int16_t>((t[0].column + t[2].column) / 2),
                   static_cast<int16_t>((t[0].row + t[2].row) / 2)};
    std::memset(geom.outerCorners, 0, sizeof geom.outerCorners);
}

float TQRDecoder::getDistance(const float* p, const float* q) {
    return Eu_norm(p[0] - q[0], p[1] - q[1]);
}

float TQRDecoder::getDistance(const short* p, const short* q) {
    return Eu_norm(static_cast<float>(p[0] - q[0]), static_cast<float>(p[1] - q[1]));
}

void TQRDecoder::movePoint(const short* from, const short* to, float distance, short* out) {
    const float dx = static_cast<float>(to[0] - from[0]);
    const float dy = static_cast<float>(to[1] - from[1]);
    const float length = getDistance(to, from);
    if (!(length > 0)) {
        out[0] = to[0];
        out[1] = to[1];
        return;
    }
    out[0] = truncShort(to[0] + dx * distance / length);
    out[1] = truncShort(to[1] + dy * distance / length);
}
