// The 2D component above an EAN/UPC or GS1-128 symbol: once the ordinary scan has read the linear symbol,
// lines parallel to it are laid across the band above it (above as the symbol reads upright), first to
// find the component's rows and the size they vote for, then to gather its codewords; the matrix decode
// appends "|" and the component's text to the linear text.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// Modules the component may stand out beyond either end of the linear symbol: a 3-column component
// over an EAN-8 symbol is 5 modules wider, a CC-A over a short GS1-128 symbol a few more. Longer lines
// cost time on every linear symbol read and reach further into neighbouring print.
constexpr float kSideReach = 16;
// The first component row lies within this many modules above the linear symbol: the EAN/UPC separator
// is 6 modules high. Plain EAN/UPC and GS1-128 symbols pay for this walk with lines of paper.
constexpr float kSeparatorReach = 12;
// Modules without a component row that end the component: a CC row is 2 modules high, so one faulty row
// does not end it.
constexpr float kRowGapEnd = 5;
// The tallest component: 44 rows of 2 modules with its separator.
constexpr float kMaxComponentHeight = 100;
// Lines that must show a component row before the band counts as holding a component: one stray RAP
// in print above a plain symbol is no component.
constexpr int kMinRowLines = 2;
// Pixels from the image border the lines keep: the sampler keeps two.
constexpr float kBorder = 3;
// Lines across the host above and below the line that read it, this many modules away at most (halved
// while they miss the bars), find how the bars slant: rows of the component run square to the bars.
constexpr float kBarProbe = 16;
constexpr float kMinBarProbe = 2;
constexpr float kEdgeSearchReach = 6;  // modules of quiet zone those lines start and end in
constexpr float kMaxSlant = 0.5f;      // tangent of the largest slant of the bars to the reading line
constexpr float kSpanTolerance = 1.5f; // modules by which such a line may cross the bars longer or shorter
// Cosine of the angle within which the line that read the host counts as square to its bars: the bar
// direction measured from edges a few modules apart is good to a degree or two only.
constexpr float kSquareCosine = 0.9976f; // 4 degrees
constexpr float kOneDirection = 0.9998f; // 1 degree: two directions this close are one
// Modules by which the upper corners of the host may stand too high.
constexpr float kCornerDoubt = 8;
// Offsets, in line steps, of the gatherings over the rows found: each adds the votes of lines between
// those before it until the component decodes.
constexpr float kGatherings[] = {0.0f, 0.5f};
constexpr float kMinLineLength = 20; // pixels: a shorter clipped line crosses no component row

// Modules from the first to the last edge of a host symbol of `elements` elements.
float hostModules(int type, int elements) {
    switch (type) {
    case LT_EAN13:
        return 95;
    case LT_EAN8:
        return 67;
    case LT_UPCE:
        return 51;
    default:
        // Code 128: 6 elements in 11 modules per character, the stop 7 in 13.
        return elements >= 13 ? static_cast<float>(11 * ((elements - 7) / 6) + 13) : 0;
    }
}

// Clips the segment (x1, y1)-(x2, y2) to the rectangle [lo, xhi] x [lo, yhi]; false when nothing is left.
bool clipSegment(float& x1, float& y1, float& x2, float& y2, float lo, float xhi, float yhi) {
    float t0 = 0, t1 = 1;
    const float dx = x2 - x1, dy = y2 - y1;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x1 - lo, xhi - x1, y1 - lo, yhi - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
    const float ax = x1 + t0 * dx, ay = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = ax;
    y1 = ay;
    return true;
}

} // namespace

bool T_L_Decoder::hostEdges(float x1, float y1, float x2, float y2, int thr, AbsPos& firstEdge,
                            AbsPos& lastEdge) {
    if (!clipSegment(x1, y1, x2, y2, kBorder, static_cast<float>(cols) - 1 - kBorder,
                     static_cast<float>(rows) - 1 - kBorder))
        return false;
    int length = 0;
    ScanLen = getScanLine_oth(Lin_Round(x1), Lin_Round(y1), Lin_Round(x2), Lin_Round(y2), 0, 0, length);
    if (length <= 0 || ScanLen <= 0 || !searchborders(10 * length * thr, length)) return false;
    int f = -1, l = -1;
    for (int i = 0; i < BorderCount; ++i)
        if (Borders[i].Strong && Borders[i].Pos >= 0) {
            if (f < 0) f = i;
            l = i;
        }
    if (f < 0 || l <= f) return false;
    const int a = std::min(Trunc(Borders[f].Pos + 0.5f), ScanLen - 1);
    const int b = std::min(Trunc(Borders[l].Pos + 0.5f), ScanLen - 1);
    firstEdge = {ScanRow[a], ScanCol[a]};
    lastEdge = {ScanRow[b], ScanCol[b]};
    return true;
}

bool T_L_Decoder::hostBarDirection(AbsPos first, AbsPos last, float module, int thr, float& bc, float& br) {
    const float dc = static_cast<float>(last.col - first.col), dr = static_cast<float>(last.row - first.row);
    const float span = Norma(dc, dr);
    const float uc = dc / span, ur = dr / span;
    const float reach = kEdgeSearchReach * module;
    AbsPos low[2] = {first, last}, high[2] = {first, last};
    float lowAt = 0, highAt = 0;
    for (float h = kBarProbe * module; h >= kMinBarProbe * module; h /= 2) {
        for (int side : {-1, 1}) {
            const float oc = -ur * h * static_cast<float>(side), orr = uc * h * static_cast<float>(side);
            AbsPos f, l;
            if (!hostEdges(static_cast<float>(first.col) + oc - uc * reach,
                           static_cast<float>(first.row) + orr - ur * reach,
                           static_cast<float>(last.col) + oc + uc * reach,
                           static_cast<float>(last.row) + orr + ur * reach, thr, f, l))
                continue;
            // The same symbol: its ends where the host's are, give or take the slant of the bars.
            const float moved = std::fabs((static_cast<float>(f.col - first.col) * uc +
                                           static_cast<float>(f.row - first.row) * ur)) +
                                std::fabs((static_cast<float>(l.col - last.col) * uc +
                                           static_cast<float>(l.row - last.row) * ur));
            // Lines parallel to the one that read the host cross its bars over the same length: a line
            // that also crossed the separator or the component is longer.
            const float probeSpan =
                Norma(static_cast<float>(l.col - f.col), static_cast<float>(l.row - f.row));
            if (moved > kMaxSlant * 2 * h || std::fabs(probeSpan - span) > kSpanTolerance * module) continue;
            if (side < 0 && h > lowAt) {
                low[0] = f, low[1] = l, lowAt = h;
            } else if (side > 0 && h > highAt) {
                high[0] = f, high[1] = l, highAt = h;
            }
        }
        if (lowAt > 0 && highAt > 0) break;
    }
    if (lowAt + highAt <= 0) return false;
    bc = static_cast<float>(low[0].col - high[0].col + low[1].col - high[1].col);
    br = static_cast<float>(low[0].row - high[0].row + low[1].row - high[1].row);
    const float n = Norma(bc, br);
    if (n < 1) return false;
    bc /= n;
    br /= n;
    return true;
}

bool T_L_Decoder::isCompositeHost(int type) {
    return type == LT_EAN13 || type == LT_EAN8 || type == LT_UPCE || type == LT_GS1_128;
}

int T_L_Decoder::readComponentLine(const HostBand& band, float distance, int thr) {
    float x1 = band.x1 + band.nc * distance, y1 = band.y1 + band.nr * distance;
    float x2 = band.x2 + band.nc * distance, y2 = band.y2 + band.nr * distance;
    if (!clipSegment(x1, y1, x2, y2, kBorder, static_cast<float>(cols) - 1 - kBorder,
                     static_cast<float>(rows) - 1 - kBorder))
        return -3;
    if (std::max(std::fabs(x2 - x1), std::fabs(y2 - y1)) < kMinLineLength) return -3;
    int length = 0;
    ScanLen = getScanLine_oth(Lin_Round(x1), Lin_Round(y1), Lin_Round(x2), Lin_Round(y2), 0, 0, length);
    if (length <= 0 || ScanLen <= 0) return -2;
    int limit = 10 * length * thr;
    if (!searchborders(limit, length)) return -2;
    float decodability = -1;
    bool quietZoneOk = false, checkOk = false;
    return makelin(limit, length, decodability, quietZoneOk, checkOk);
}

int T_L_Decoder::readHostComponent(int type, int elements, AbsPos first, AbsPos last, int* corners, int thr) {
    const float dc = static_cast<float>(last.col - first.col), dr = static_cast<float>(last.row - first.row);
    const float span = Norma(dc, dr);
    const float modules = hostModules(type, elements);
    if (span < 1 || modules <= 0) return 0;
    const float module = span / modules;
    // Upwards as the symbol reads upright: the reading direction turned a quarter to the left.
    float ways[2][2] = {{dr / span, -dc / span}, {0, 0}};
    int wayCount = 1;
    // A read line square to the bars gives their direction best; a slanted one is replaced by the
    // direction measured beside it. When the component does not decode, the other one is tried.
    float bc = 0, br = 0;
    if (hostBarDirection(first, last, module, thr, bc, br) &&
        bc * ways[0][0] + br * ways[0][1] < kOneDirection) {
        const bool square = bc * ways[0][0] + br * ways[0][1] >= kSquareCosine;
        ways[1][0] = bc;
        ways[1][1] = br;
        if (!square) std::swap(ways[0], ways[1]);
        wayCount = 2;
    }
    const int savedMask = TypeMask;
    const int savedLen = TextLen;
    HostCCC = type == LT_GS1_128;
    char saved[sizeof(Text)];
    std::memcpy(saved, Text, sizeof(saved));
    // Only the component reader reads these lines.
    TypeMask = 0;
    int outcome = 0;
    for (int w = 0; w < wayCount && outcome != 1; ++w) {
        std::memcpy(Text, saved, sizeof(saved));
        TextLen = savedLen;
        const int along = readComponentAlong(ways[w][0], ways[w][1], first, last, module, corners, thr);
        if (along == 0) break; // no component row in sight
        outcome = along;
    }
    if (outcome != 1) {
        std::memcpy(Text, saved, sizeof(saved));
        TextLen = savedLen;
    }
    CompositeState = 0;
    HostCCC = 0;
    TypeMask = savedMask;
    return outcome;
}

int T_L_Decoder::readComponentAlong(float nc, float nr, AbsPos first, AbsPos last, float module, int* corners,
                                    int thr) {
    const float span =
        Norma(static_cast<float>(last.col - first.col), static_cast<float>(last.row - first.row));
    auto up = [&](int k) {
        return static_cast<float>(corners[2 * k + 1]) * nc + static_cast<float>(corners[2 * k]) * nr;
    };
    // Corners 0 and 1 lie on the first edge, 2 and 3 on the last: the upper one of each pair.
    const int a = up(0) >= up(1) ? 0 : 1, b = up(3) >= up(2) ? 3 : 2;
    HostBand band;
    band.nc = nc;
    band.nr = nr;
    // Along the rows: the upward direction turned a quarter to the right.
    const float uc = -nr, ur = nc;
    // The lines start from the line that read the host. The corner walk can run on from the end bars
    // into the separator's and component's bars, so the walk starts some way below the corners it
    // found and also goes down when its first line already crosses a component row.
    const float midC = static_cast<float>(first.col + last.col) / 2;
    const float midR = static_cast<float>(first.row + last.row) / 2;
    const float above = std::min(up(a), up(b)) - (midC * band.nc + midR * band.nr);
    const float base = std::max(above - kCornerDoubt * module, 0.0f);
    const float half = span / 2 + kSideReach * module;
    band.x1 = midC - uc * half;
    band.y1 = midR - ur * half;
    band.x2 = midC + uc * half;
    band.y2 = midR + ur * half;
    const float step = std::max(module / 2, 1.0f);

    ClearPDFStructure();
    ClearCCC();
    CccLines = 0;
    int lo = 0, hi = -1, rowLines = 0;
    auto distance = [&](float k) { return base + step * k; };
    const int lines = static_cast<int>(kMaxComponentHeight * module / step);
    for (int k = 0; k < lines; ++k) {
        const int r = readComponentLine(band, distance(static_cast<float>(k)), thr);
        if (r == -3) break;
        if (r == 32 || r == 33) {
            if (hi < 0) lo = k;
            hi = k;
            ++rowLines;
        } else if (hi < 0 ? step * static_cast<float>(k) > (kSeparatorReach + kCornerDoubt) * module
                          : step * static_cast<float>(k - hi) > kRowGapEnd * module) {
            break;
        }
    }
    if (hi >= 0 && lo == 0)
        for (int k = -1; distance(static_cast<float>(k)) > 0; --k) {
            const int r = readComponentLine(band, distance(static_cast<float>(k)), thr);
            if (r == 32 || r == 33) {
                lo = k;
                ++rowLines;
            } else if (step * static_cast<float>(lo - k) > kRowGapEnd * module) {
                break;
            }
        }
    int outcome = 0;
    auto takeIn = [&] {
        // The outline takes in the component: its upper corners move up to the last row.
        const float top = distance(static_cast<float>(hi + 1)) - above;
        for (int k : {a, b}) {
            corners[2 * k] += Trunc(band.nr * top);
            corners[2 * k + 1] += Trunc(band.nc * top);
        }
    };
    if (CccLines >= kMinRowLines) {
        // Rows of PDF417 structure: a CC-C component, whose lines voted as they were read.
        const int savedLen = TextLen;
        for (float between : kGatherings) {
            if (between > 0)
                for (int k = lo; k <= hi; ++k)
                    readComponentLine(band, distance(static_cast<float>(k) + between), thr);
            if (decodeCCCMatrix() == 32) {
                takeIn();
                return 1;
            }
            TextLen = savedLen;
            Text[TextLen] = 0;
        }
        return -1;
    }
    if (rowLines >= kMinRowLines) {
        outcome = -1;
        if (PDF417_CheckMatrixType() >= 0) {
            CompositeState = 2;
            const int savedLen = TextLen;
            // Codewords from the lines of the first walk, then from lines between them.
            for (float between : kGatherings) {
                for (int k = lo; k <= hi; ++k)
                    readComponentLine(band, distance(static_cast<float>(k) + between), thr);
                if (PDF417_Decode_Matrix() == 32) {
                    outcome = 1;
                    takeIn();
                    break;
                }
                TextLen = savedLen;
                Text[TextLen] = 0;
            }
        }
    }
    return outcome;
}
