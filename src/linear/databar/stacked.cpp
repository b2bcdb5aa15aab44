// The DataBar driver: each candidate region is crossed by a series of parallel scan lines; every line is
// read in stacked-row mode so that its row votes into the symbol's records, and the symbol is checked
// and decoded when the lines leave it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

constexpr int kRegionLimit = 80;      // regions asked of the block search
constexpr int kMinRegionWeight = 6;   // weaker regions hold too few bar-space transitions for a symbol
constexpr int kMinDirection = 10;     // a region direction shorter than this has no usable slope
constexpr int kRegionDirection = 256; // the larger component of a region's direction
constexpr int kLineSpacing = 8;       // pixels between crossing lines: two lines per row of 10 px or more
constexpr int kProfileMargin = 40;    // samples left out at each end of the contrast histogram
constexpr int kHistogramDivisor = 4;  // the contrast level from the darkest and lightest quarter
constexpr int kSparseHistogramDivisor = 16; // ... or sixteenth, when the bars are few on the line
constexpr int kMinRunExtrema = 14; // extrema of the shortest DataBar row: a top row holds 23 elements
constexpr int kMinExtrema = 11;
constexpr int kLargeImage = 1088; // from this size on the largest gap inside a symbol stays 135 pixels
constexpr int kLargeImageGap = 135;
constexpr int kWindowSlack = 8; // samples the edge window may move per line
// The median distance between a symbol's edges is one module or two; its widest element is 8 modules.
constexpr int kGapEdgeDistances = 12;
constexpr int kGapHistogram = 256; // distances counted to the pixel; longer ones count as the longest
constexpr int kMaxNewCrossDistance = kNewCrossMax + 1;
constexpr int kBorderPaper = 6;  // samples of paper laid beyond each end of a crossing line's profile
constexpr int kBorderReach = 12; // samples added at each end: the pixels up to the border, then paper
constexpr float kSeparatorGapModules = 2; // edgeless stretch a component walk crosses; wider ends it
constexpr double kPi = 3.14159265358979323846;
constexpr double kMinRowSide = 40;       // pixels: a row side shorter than this gives no better direction
constexpr double kSideReach = 0.175;     // radians (10 degrees): sides turned further belong to no row
constexpr double kSideAgreement = 0.025; // radians: sides this close to their median measure one direction
constexpr int kMinAgreeingSides = 2;
constexpr double kMinSideTurn = 0.01; // radians: a pixel over a hundred, what the sides measure at best
constexpr int kNewCrossShare = 80;    // percent of the row-end shifts that decide the new direction
constexpr int kFlankElements = 2;     // a dark ground beside a symbol and the quiet zone between them
constexpr int kTypeChangeRows = 2;    // rows of another type that change the type a DataBar pass found
constexpr int kMinDataBarRow = 17;    // elements of the shortest row read: an Expanded row of two characters
// A component crossed along a direction within this of the one whose lines missed it (radians, a
// quarter degree) would read what they read; a smaller turn across the bars is not tried.
constexpr double kMinBarTurn = 0.0044;
// Pixels of a symbol whose gradients are summed at most: a larger symbol is sampled on a coarser grid,
// still thousands of edge pixels.
constexpr long kBarSamples = 250000;
// A flank's space in modules: wider than the one-module guard space it would cut off a row.
constexpr float kFlankQuietModules = 1.5f;
// A DataBar-14 symbol ends in a guard bar, and so does a bottom row at both ends: one module of paper
// before a darker ground (a label trimmed close) leaves a flank space narrower than kFlankQuietModules.
// Such a space is given up only after every other reading of the run failed. Below one module, so that
// a quiet zone of one module that blur measures narrow still counts; no width tells that space from a
// symbol's own, so the row reader takes such a row only where a guard bar ends the symbol.
constexpr float kGuardBarFlankModules = 0.75f;
// Lines of one pass: a pass ends at the first line without edges (a component walk at the first few
// in a row), which the image border brings within rows + cols lines; the cap only guards against a
// direction that would never leave it.
constexpr int kMaxPassLines = kMaxRows + kMaxCols;

// Every row of the symbol crossed by a single line leaves no row-end shifts to turn the crossing
// direction by. The outline of each row has two sides running along its bars from end to end: they
// stand in for the shifts, turned the way the crossing lines moved (column A, row -B).
void addOutlineSides(T_L_Decoder& d, int A, int B) {
    const TStackedCorners& sc = d.StackedCorners;
    for (int k = 0; k < sc.rowCount; ++k) {
        const AbsPos* c = sc.corners[k];
        for (const auto& side : {std::make_pair(c[0], c[1]), std::make_pair(c[3], c[2])}) {
            int dc = side.second.col - side.first.col, dr = side.second.row - side.first.row;
            if (dc * A - dr * B < 0) {
                dc = -dc;
                dr = -dr;
            }
            if ((dc != 0 || dr != 0) && !d.AddForNewCross(dc, dr)) return;
        }
    }
}

// The crossing direction that the row-end shifts give is good to a degree or two: a shift spans the
// distance between two lines. A component's rows of two modules are crossed from end to end only by a line
// within a fraction of a degree of them (a degree drifts 4 pixels along a row of 96 modules of 2.5
// pixels). The long sides of the rows' outlines span the symbol's width: when most of them agree, their
// median direction crosses the component.
void alongRowSides(const TStackedCorners& sc, TScanlineInfo& cross) {
    const double reference = std::atan2(cross.DirRow, cross.DirCol);
    double turns[2 * kStackedRows];
    int n = 0;
    for (int k = 0; k < sc.rowCount; ++k) {
        const AbsPos* c = sc.corners[k];
        for (const auto& side : {std::make_pair(c[0], c[3]), std::make_pair(c[1], c[2])}) {
            const double dr = side.second.row - side.first.row, dc = side.second.col - side.first.col;
            if (std::hypot(dr, dc) < kMinRowSide) continue;
            double turn = std::atan2(dr, dc) - reference;
            while (turn > kPi / 2)
                turn -= kPi;
            while (turn < -kPi / 2)
                turn += kPi;
            if (std::abs(turn) <= kSideReach) turns[n++] = turn;
        }
    }
    if (n < kMinAgreeingSides) return;
    std::sort(turns, turns + n);
    const double median = turns[n / 2];
    int agreeing = 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        if (std::abs(turns[i] - median) <= kSideAgreement) {
            ++agreeing;
            sum += turns[i];
        }
    if (agreeing < kMinAgreeingSides || 2 * agreeing <= n) return;
    // A turn of less than the sides measure keeps the direction: the shifts' own is exact on a symbol
    // upright or at a quarter turn.
    const double turn = sum / agreeing;
    if (std::abs(turn) < kMinSideTurn) return;
    // Scaled as a region's direction, whose larger component the row-end shifts are measured against.
    const double r = std::sin(reference + turn), c = std::cos(reference + turn);
    const double scale = kRegionDirection / std::max(std::abs(r), std::abs(c));
    cross.DirRow = static_cast<int>(std::lround(scale * r));
    cross.DirCol = static_cast<int>(std::lround(scale * c));
}

// Whether (row, col) lies inside the quadrilateral of four corners in order, either way round.
bool insideQuad(const AbsPos* q, int row, int col) {
    bool left = false, right = false;
    for (int i = 0; i < 4; ++i) {
        const AbsPos& a = q[i];
        const AbsPos& b = q[(i + 1) % 4];
        const long turn = static_cast<long>(b.col - a.col) * (row - a.row) -
                          static_cast<long>(b.row - a.row) * (col - a.col);
        left = left || turn > 0;
        right = right || turn < 0;
    }
    return !(left && right);
}

// The bars of a DataBar symbol stand at right angles to its rows, and so do the bars of its component.
// The gradients over the symbol's rows, summed as their structure (the products of their components),
// give the direction across the bars to a fraction of a degree on modules of 2 pixels, where the row
// ends of the crossing lines and the outlines' sides are good to several degrees; the edges along the
// rows (their ends, the separators) are at right angles to the bars' and leave that direction as it is.
// Scharr's kernel keeps a diagonal edge's gradient at its angle, which a plain difference leans by up to
// 5 degrees. Turns `cross` to that direction, walked the way it was, when it differs by kMinBarTurn or
// more.
bool acrossBars(const T_L_Decoder& d, TScanlineInfo& cross) {
    const TStackedCorners& sc = d.StackedCorners;
    int top = d.rows, bottom = -1, left = d.cols, right = -1;
    for (int k = 0; k < sc.crossIndex; ++k)
        for (const AbsPos& p : sc.corners[k]) {
            top = std::min(top, p.row), bottom = std::max(bottom, p.row);
            left = std::min(left, p.col), right = std::max(right, p.col);
        }
    // Scharr's kernel reads the pixels around each one.
    top = std::max(top, 1), bottom = std::min(bottom, d.rows - 2);
    left = std::max(left, 1), right = std::min(right, d.cols - 2);
    if (top > bottom || left > right) return false;
    const long area = static_cast<long>(bottom - top + 1) * (right - left + 1);
    const int stride = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area) / kBarSamples)));
    double xx = 0, yy = 0, xy = 0;
    for (int r = top; r <= bottom; r += stride) {
        const unsigned char* above = d.image[r - 1];
        const unsigned char* at = d.image[r];
        const unsigned char* below = d.image[r + 1];
        for (int c = left; c <= right; c += stride) {
            bool inside = false;
            for (int k = 0; k < sc.crossIndex && !inside; ++k)
                inside = insideQuad(sc.corners[k], r, c);
            if (!inside) continue;
            const double gx = 3.0 * (above[c + 1] - above[c - 1] + below[c + 1] - below[c - 1]) +
                              10.0 * (at[c + 1] - at[c - 1]);
            const double gy = 3.0 * (below[c - 1] - above[c - 1] + below[c + 1] - above[c + 1]) +
                              10.0 * (below[c] - above[c]);
            xx += gx * gx;
            yy += gy * gy;
            xy += gx * gy;
        }
    }
    if (xx + yy <= 0) return false;
    const double across = 0.5 * std::atan2(2 * xy, xx - yy);
    double dc = std::cos(across), dr = std::sin(across);
    if (dc * cross.DirCol + dr * cross.DirRow < 0) {
        dc = -dc;
        dr = -dr;
    }
    double turn = std::atan2(dr, dc) - std::atan2(cross.DirRow, cross.DirCol);
    while (turn > kPi)
        turn -= 2 * kPi;
    while (turn < -kPi)
        turn += 2 * kPi;
    if (std::abs(turn) < kMinBarTurn) return false;
    const double scale = kRegionDirection / std::max(std::abs(dr), std::abs(dc));
    cross.DirRow = static_cast<int>(std::lround(scale * dr));
    cross.DirCol = static_cast<int>(std::lround(scale * dc));
    return true;
}

// Counts values[first .. end - 1] / scale (grey levels, clamped into 0 .. 255) in the histogram. One
// division per line: each quotient comes from the reciprocal and is set right where rounding left it
// one off the exact floor. Neighbouring samples mostly share a level, so they are counted in four
// interleaved histograms that do not wait on each other's counts.
void addToHistogram(const int* values, int first, int end, int scale, int* histogram) {
    const double reciprocal = 1.0 / scale;
    auto level = [&](int v) {
        int q = static_cast<int>(v * reciprocal);
        if (q * scale > v) {
            --q;
        } else if ((q + 1) * scale <= v) {
            ++q;
        }
        return std::min(std::max(q, 0), 255);
    };
    int part[4][256] = {};
    int i = first;
    for (; i + 3 < end; i += 4) {
        ++part[0][level(values[i])];
        ++part[1][level(values[i + 1])];
        ++part[2][level(values[i + 2])];
        ++part[3][level(values[i + 3])];
    }
    for (; i < end; ++i)
        ++part[0][level(values[i])];
    for (int k = 0; k < 256; ++k)
        histogram[k] += part[0][k] + part[1][k] + part[2][k] + part[3][k];
}

// A crossing line runs from image border to image border, but its profile stops a few pixels short of
// the border. A symbol cropped at the border (a photo cut through its quiet zone, a scan that ends at the
// outer guard bar) then loses its outer bar, or the edge after it. The profile is carried on to the
// border with the pixels the line crosses there, and paper laid beyond both ends gives a bar that runs
// into the border the edge it would have on paper.
void padWithPaper(T_L_Decoder& d) {
    const int dc = d.LineEnd.col - d.LineBeg.col, dr = d.LineEnd.row - d.LineBeg.row;
    const int L = std::max(std::abs(dc), std::abs(dr));
    if (d.ScanLen < 2 || L < 1 || L >= kMaxSamples / 2 || d.ScanLen + 2 * kBorderReach > kMaxSamples) return;
    const int scale = 5 * L;
    // Pixels past the end sample `from` in steps of `sign` along the line, up to the border.
    int head[kBorderReach][2], tail[kBorderReach][2];
    auto walk = [&](int from, int sign, int(*out)[2]) {
        int n = 0;
        for (int k = 1; n < kBorderReach - kBorderPaper; ++k) {
            const int row =
                d.ScanRow[from] + sign * static_cast<int>(std::lround(static_cast<double>(k) * dr / L));
            const int col =
                d.ScanCol[from] + sign * static_cast<int>(std::lround(static_cast<double>(k) * dc / L));
            if (row < 0 || row >= d.rows || col < 0 || col >= d.cols) break;
            out[n][0] = row;
            out[n][1] = col;
            ++n;
        }
        return n;
    };
    const int nHead = walk(0, -1, head), nTail = walk(d.ScanLen - 1, 1, tail);
    int paper = *std::max_element(d.ScanVal, d.ScanVal + d.ScanLen);
    for (int k = 0; k < nHead; ++k)
        paper = std::max(paper, d.image[head[k][0]][head[k][1]] * scale);
    for (int k = 0; k < nTail; ++k)
        paper = std::max(paper, d.image[tail[k][0]][tail[k][1]] * scale);
    const int lead = nHead + kBorderPaper;
    for (int* a : {d.ScanVal, d.ScanRow, d.ScanCol})
        std::memmove(a + lead, a, sizeof(int) * static_cast<size_t>(d.ScanLen));
    for (int k = 0; k < nHead; ++k) {
        const int at = lead - 1 - k;
        d.ScanRow[at] = head[k][0];
        d.ScanCol[at] = head[k][1];
        d.ScanVal[at] = d.image[head[k][0]][head[k][1]] * scale;
    }
    for (int at = kBorderPaper - 1; at >= 0; --at) {
        d.ScanRow[at] = d.ScanRow[at + 1];
        d.ScanCol[at] = d.ScanCol[at + 1];
        d.ScanVal[at] = paper;
    }
    int last = d.ScanLen + lead - 1;
    for (int k = 0; k < nTail; ++k) {
        ++last;
        d.ScanRow[last] = tail[k][0];
        d.ScanCol[last] = tail[k][1];
        d.ScanVal[last] = d.image[tail[k][0]][tail[k][1]] * scale;
    }
    for (int k = 0; k < kBorderPaper; ++k) {
        ++last;
        d.ScanRow[last] = d.ScanRow[last - 1];
        d.ScanCol[last] = d.ScanCol[last - 1];
        d.ScanVal[last] = paper;
    }
    d.ScanLen = last + 1;
}

// The sampler steps before it samples from both ends of a line and holds its interior walk where the
// two meet, so a pixel near the far end is sampled up to three times while the near end has each pixel
// once: a space beside a guard bar at the far end widened by two samples, and a symbol read at the
// start of its line upside down lost its first character. Each pixel is kept once, so the profile of a
// line is the profile of the same line walked the other way, reversed.
void dropRepeatedSamples(T_L_Decoder& d) {
    int kept = d.ScanLen > 0 ? 1 : 0;
    for (int i = 1; i < d.ScanLen; ++i) {
        if (d.ScanRow[i] == d.ScanRow[kept - 1] && d.ScanCol[i] == d.ScanCol[kept - 1]) continue;
        d.ScanVal[kept] = d.ScanVal[i];
        d.ScanRow[kept] = d.ScanRow[i];
        d.ScanCol[kept] = d.ScanCol[i];
        ++kept;
    }
    d.ScanLen = kept;
}

} // namespace

int T_L_Decoder::readDataBarRun(float& decodability, bool& checkOk, int type) {
    switch (type) {
    case LT_RSS14:
        return StackedMode ? decodeRSS_(decodability) : decodeRSS(decodability, checkOk);
    case LT_RSS_LIMITED:
        return StackedMode ? decodeRSS_L_(decodability) : decodeRSS_L(decodability, checkOk);
    default:
        return StackedMode ? decodeRSS_E_(decodability) : decodeRSS_E(decodability, checkOk);
    }
}

namespace {

// A symbol with a narrow quiet zone on a darker ground (a label on a box, a photo cropped close) leaves
// the ground beside the quiet zone in the run as one more bar. When the run as it stands gave nothing,
// it is read again without that bar and the quiet zone, at both ends first: an end that loses only its
// flank to a one-end reading keeps the other flank, which a stacked row's reader takes for the guard of
// another row. A flank space of `quietModules` or more is given up: by default wider than a guard space,
// so a row's own guard stays. A trim that a space of `triedModules` already allowed was tried before
// and is not tried again. The widths are left as the reading of the whole run left them.
template <typename Read>
int readWithoutFlanks(T_L_Decoder& d, Read read, float quietModules = kFlankQuietModules,
                      float triedModules = std::numeric_limits<float>::infinity()) {
    const int n = d.ElemCount;
    if (n < kMinDataBarRow + 2 * kFlankElements) return -1;
    float run[kMaxEdges], left[kMaxEdges];
    std::memcpy(run, d.SavedWidths, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(left, d.Widths, sizeof(float) * static_cast<size_t>(n));
    // The module: the lower quartile of the widths inside the flanks, which a blurred thin element
    // measured short does not move.
    float inner[kMaxEdges];
    const int innerCount = n - 2 * kFlankElements;
    std::memcpy(inner, run + kFlankElements, sizeof(float) * static_cast<size_t>(innerCount));
    std::nth_element(inner, inner + innerCount / 4, inner + innerCount);
    const float module = inner[innerCount / 4];
    const float leadSpace = run[kFlankElements - 1], trailSpace = run[n - kFlankElements];
    const bool lead = leadSpace >= quietModules * module;
    const bool trail = trailSpace >= quietModules * module;
    const bool leadTried = leadSpace >= triedModules * module;
    const bool trailTried = trailSpace >= triedModules * module;
    int result = -1;
    for (const auto& trim :
         {std::make_pair(lead, trail), std::make_pair(lead, false), std::make_pair(false, trail)}) {
        const int first = trim.first ? kFlankElements : 0;
        d.ElemCount = n - first - (trim.second ? kFlankElements : 0);
        if (d.ElemCount == n) continue;
        const bool narrowFirst = trim.first && !leadTried, narrowLast = trim.second && !trailTried;
        if (!narrowFirst && !narrowLast) continue;
        std::memcpy(d.Widths, run + first, sizeof(float) * static_cast<size_t>(d.ElemCount));
        d.savelinewid();
        d.RSSFlankTrimmed = 1;
        if (quietModules < kFlankQuietModules)
            d.RSSNarrowFlank = (narrowFirst ? kNarrowFlankFirst : 0) | (narrowLast ? kNarrowFlankLast : 0);
        result = read();
        d.RSSFlankTrimmed = 0;
        d.RSSNarrowFlank = 0;
        if (result != -1) {
            d.SpanFirst += first;
            d.SpanLast += first;
            break;
        }
    }
    d.ElemCount = n;
    std::memcpy(d.Widths, left, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(d.SavedWidths, run, sizeof(float) * static_cast<size_t>(n));
    return result;
}

// A line that starts on the paper beside a symbol (its darker ground cut off by the image border or
// too light to part from the paper) gives a run whose first element is the quiet zone: every bar of
// the row then stands where a row reader looks for a space. Such a run is read from its first bar to
// its last. The widths are left as the reading of the whole run left them.
template <typename Read> int readFromFirstBar(T_L_Decoder& d, Read read) {
    const int n = d.ElemCount;
    if (d.EdgePolarity != 0 || n < 3) return -1;
    float run[kMaxEdges], left[kMaxEdges];
    std::memcpy(run, d.SavedWidths, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(left, d.Widths, sizeof(float) * static_cast<size_t>(n));
    // Elements alternate: with an odd count the last one is a space too.
    d.ElemCount = n - 1 - n % 2;
    std::memcpy(d.Widths, run + 1, sizeof(float) * static_cast<size_t>(d.ElemCount));
    d.savelinewid();
    const int result = read();
    if (result != -1) {
        ++d.SpanFirst;
        ++d.SpanLast;
    }
    d.ElemCount = n;
    std::memcpy(d.Widths, left, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(d.SavedWidths, run, sizeof(float) * static_cast<size_t>(n));
    return result;
}

} // namespace

int T_L_Decoder::readDataBarFlanked(float& decodability, bool& checkOk, int type) {
    const int result = readDataBarRun(decodability, checkOk, type);
    if (result != -1 || CompositeState != 0 || !StackedMode) return result;
    const int trimmed = readWithoutFlanks(*this, [&] { return readDataBarRun(decodability, checkOk, type); });
    if (trimmed != -1) return trimmed;
    return readFromFirstBar(*this, [&] { return readDataBarRun(decodability, checkOk, type); });
}

int T_L_Decoder::dispatchDataBar(float& decodability, bool& checkOk) {
    savelinewid();
    int result = -1;
    if (CompositeState > 0) {
        result = decodePDF417_(decodability);
        // A row read from its right end only gives the codewords beside its right RAP at most (a row of
        // one or two columns none): a line whose forward search stopped at a flank or at the paper
        // before the left RAP reads the row again without them, and the rest of the row votes too.
        const bool rightEndOnly = CompositeState == 2 && result == 32 && !CompositeRowFromLeft;
        // A row seen but not read whole votes for no size: a right RAP must not be followed by a
        // two-module element, which a quiet zone of two modules before a darker ground is. The row is
        // read again without the flank, so that it votes.
        const bool notWhole = CompositeState == 1 && result == 33;
        if (result == -1 || rightEndOnly || notWhole) {
            int retry = readWithoutFlanks(*this, [&] { return decodePDF417_(decodability); });
            if (retry == -1) retry = readFromFirstBar(*this, [&] { return decodePDF417_(decodability); });
            if (retry != -1) result = retry;
        }
        if (result == 32) return result;
    }
    if (result == -1 && (TypeMask & (typeBit(LT_RSS14) | typeBit(LT_RSS_LIMITED)))) {
        result = readDataBarFlanked(decodability, checkOk, LT_RSS14);
        if (result == LT_RSS14 && TypeMask == typeBit(LT_RSS_LIMITED)) result = -1;
    }
    if (result == -1 && (TypeMask & typeBit(LT_RSS_LIMITED)))
        result = readDataBarFlanked(decodability, checkOk, LT_RSS_LIMITED);
    if (result == -1 && (TypeMask & typeBit(LT_RSS_EXPANDED)))
        result = readDataBarFlanked(decodability, checkOk, LT_RSS_EXPANDED);
    // Last, a DataBar-14 row whose guard bar has one module of paper before a darker ground: read after
    // every other type, so that no run another reading takes is read another way.
    if (result == -1 && CompositeState == 0 && StackedMode && (TypeMask & typeBit(LT_RSS14))) {
        result = readWithoutFlanks(
            *this, [&] { return readDataBarRun(decodability, checkOk, LT_RSS14); }, kGuardBarFlankModules,
            kFlankQuietModules);
    }
    if (result > 0 && result != LT_RSS_EXPANDED) RejReason = RR_OK;
    return result;
}

bool T_L_Decoder::AddForNewCross(int dc, int dr) {
    if (NewCrossCount >= kNewCrossMax) return false;
    NewCross[NewCrossCount][0] = dc;
    NewCross[NewCrossCount][1] = dr;
    NewCross[NewCrossCount][2] = 0;
    ++NewCrossCount;
    return true;
}

bool T_L_Decoder::CalcNewCross(TScanlineInfo& region) {
    const int A = region.DirRow, B = region.DirCol;
    std::fill(NewCrossHist, NewCrossHist + kNewCrossMax + 2, 0);
    for (int i = 0; i < NewCrossCount; ++i) {
        const int dc = NewCross[i][0], dr = NewCross[i][1];
        const int n = std::max(std::abs(dc), std::abs(dr));
        if (n < 1) return false;
        const int nc = dc * 256 / n, nr = dr * 256 / n;
        const int distance = std::abs(A - nc) + std::abs(-B - nr);
        NewCross[i][2] = distance;
        // A shift nearly opposite to the crossing direction lies beyond the histogram: it counts in
        // its last bin.
        ++NewCrossHist[std::min(distance, kMaxNewCrossDistance)];
    }
    int threshold = 0, counted = 0;
    for (int d = 0; d <= kNewCrossMax; ++d) {
        counted += NewCrossHist[d];
        if (counted * 100 > kNewCrossShare * NewCrossCount) {
            threshold = d;
            break;
        }
    }
    int SC = 0, SR = 0, used = 0;
    for (int i = 0; i < NewCrossCount; ++i)
        if (NewCross[i][2] <= threshold) {
            SC += NewCross[i][0];
            SR += NewCross[i][1];
            ++used;
        }
    if (used == 0) return false;
    // The rows shifted along the bars by (SC, SR): the crossing direction is perpendicular to that.
    return CalcNewCross(region, -SC, SR);
}

bool T_L_Decoder::CalcNewCross(TScanlineInfo& region, int dRow, int dCol) {
    if (dRow == 0 && dCol == 0) return true;
    float f = 1;
    auto fit = [&f](int centre, int d, int last) {
        const int room = d > 0 ? last - centre : centre - 1;
        if (d == 0) return true;
        if (room < 1) return false;
        f = std::min(f, static_cast<float>(room) / static_cast<float>(std::abs(d)));
        return true;
    };
    if (!fit(region.Row, dRow, rows - 1) || !fit(region.Col, dCol, cols - 1)) return false;
    region.DirRow = Trunc(static_cast<float>(dRow) * f);
    region.DirCol = Trunc(static_cast<float>(dCol) * f);
    return true;
}

bool T_L_Decoder::SelectBordersOnScanline(int, int) {
    const int largest = std::max(rows, cols);
    float gap = static_cast<float>(largest >= kLargeImage ? kLargeImageGap : largest / 8);
    const float lo = static_cast<float>(WinFirst - kWindowSlack);
    const float hi = static_cast<float>(WinLast + kWindowSlack);
    const int n = BorderCount;
    if (n < kMinExtrema) return false;
    auto unmarked = [this](const TBorder& b) {
        const int s = std::min(Trunc(b.Pos), ScanLen - 1);
        return !Marked(ScanRow[s], ScanCol[s]);
    };
    int weakest = -1;
    for (int i = 2; i < n; ++i) {
        const TBorder& b = Borders[i];
        if (b.Strong && b.Pos >= 0 && unmarked(b) && (weakest < 0 || b.Contrast < weakest))
            weakest = b.Contrast;
    }
    if (weakest < 0) return false;
    const int threshold = weakest / 2;
    auto qualifies = [&](int i) {
        const TBorder& b = Borders[i];
        return b.Contrast >= threshold && b.Pos >= 0 && unmarked(b);
    };

    // In a photo taken close, an eighth of the image is less than a symbol's widest space (8 modules, a
    // sixth of a stacked row): the gap is at least that many typical distances between its edges.
    int distances[kGapHistogram] = {};
    int counted = 0;
    for (int i = 0, prev = -1; i < n; ++i) {
        if (!qualifies(i)) continue;
        if (prev >= 0) {
            const int d = Trunc(Borders[i].Pos - Borders[prev].Pos + 0.5f);
            ++distances[std::min(std::max(d, 0), kGapHistogram - 1)];
            ++counted;
        }
        prev = i;
    }
    for (int d = 0, below = 0; d < kGapHistogram && counted > 0; ++d) {
        below += distances[d];
        if (2 * below >= counted) {
            gap = std::max(gap, static_cast<float>(kGapEdgeDistances * d));
            break;
        }
    }

    int start = -1;
    float best = 0;
    for (int i = 0; i < n; ++i) {
        if (!qualifies(i)) continue;
        const float d = std::abs(Borders[i].Pos - lo);
        if (start >= 0 && d > best) break;
        start = i;
        best = d;
    }
    if (start < 0) return false;

    // The run reaches back beyond the start too: a window carried from a line that crossed only the end
    // of a row starts the next line's search in the middle of its row.
    int before = 0;
    for (int i = start - 1, from = start; i >= 0; --i) {
        if (!qualifies(i)) continue;
        if (Borders[from].Pos - Borders[i].Pos >= gap) break;
        ++before;
        from = i;
    }
    int runFirst = start, runCount = 1 + before, prev = start;
    for (int i = start + 1; i < n; ++i) {
        if (!qualifies(i)) continue;
        if (Borders[i].Pos - Borders[prev].Pos < gap) {
            ++runCount;
        } else {
            if (runCount >= kMinRunExtrema) break;
            runFirst = i;
            runCount = 1;
        }
        prev = i;
    }
    if (runCount < kMinRunExtrema) {
        WinFirst = Trunc(lo);
        WinLast = Trunc(hi);
        return false;
    }
    WinFirst = Trunc(Borders[runFirst].Pos);
    WinLast = Trunc(Borders[prev].Pos);
    for (int i = runFirst - 1; i >= 0; --i) {
        if (!qualifies(i)) continue;
        if (static_cast<float>(WinFirst) - Borders[i].Pos >= gap) break;
        WinFirst = Trunc(Borders[i].Pos);
    }
    return static_cast<float>(WinFirst) <= hi;
}

TScanlineInfo T_L_Decoder::withBlockDirection(const TScanlineInfo& region) const {
    // A region of one block (a small symbol, or one photographed from afar) has no second block to set
    // its direction by: the direction across the bars that the block's gradients gave stands for it.
    if (region.DirRow != 0 || region.DirCol != 0) return region;
    TScanlineInfo out = region;
    for (const TBlockRecord& b : BlockList) {
        if (b.score <= 0 || b.row != region.Row || b.col != region.Col) continue;
        const int m = std::max(std::abs(b.dirRow), std::abs(b.dirCol));
        if (m == 0) break;
        out.DirRow = kRegionDirection * b.dirRow / m;
        out.DirCol = kRegionDirection * b.dirCol / m;
        break;
    }
    return out;
}

bool T_L_Decoder::shline_RSS() {
    const int regions = Mark_Regions(ColBeg, RowBeg, ColEnd, RowEnd, kRegionLimit);
    WinOn = 1;
    ResCount = 0;
    PQ.initBest();
    // The regions of one block come after all others: a symbol that spans several blocks is found at the
    // cost it was found at before they were crossed.
    for (const bool oneBlock : {false, true})
        for (int i = 0; i < regions; ++i) {
            const TScanlineInfo& region = Regions[i];
            if ((region.DirRow == 0 && region.DirCol == 0) != oneBlock || Marked(region.Row, region.Col))
                continue;
            WinFirst = 0;
            WinLast = kMaxSamples;
            TScanlineInfo crossed = withBlockDirection(region);
            int type = RecognizeRSS_ES_Cross(crossed, i);
            if (type <= 0 && oneBlock) {
                // A block of a stacked symbol holds as many edges along its rows as across its bars: its
                // direction may be the rows' own. It is crossed at right angles as well.
                std::swap(crossed.DirRow, crossed.DirCol);
                crossed.DirCol = -crossed.DirCol;
                WinFirst = 0;
                WinLast = kMaxSamples;
                type = RecognizeRSS_ES_Cross(crossed, i);
            }
            if (type > 0 && StackedCorners.rowCount >= 1) {
                StackedCorners.SetCross(Regions[i]);
                ProcessRSS(type);
                ++ResCount;
                if (ResCount >= Count) return true;
            }
        }
    return ResCount > 0;
}

float T_L_Decoder::meanModule(int length) const {
    const T_Search_RSS_E_ww& r = RSSVotes[length];
    float sum = 0;
    for (int i = 0; i < length; ++i)
        sum += r.module[i];
    return length > 0 ? sum / static_cast<float>(length) : 0;
}

int T_L_Decoder::RecognizeRSS_ES_Cross(TScanlineInfo region, int) {
    if (region.Score < kMinRegionWeight) return -1;
    StackedQ.Clear();
    StackedCorners.Clear();
    PQ.init(ResCount);
    CompositeState = 0;
    TScanlineInfo copy = region;
    int typeFound = -1;
    int q = 0;
    int lo = 0, hi = 0;
    float step = 1;
    int allowedGap = 0; // edgeless lines a walk steps over: none across the DataBar rows
    bool recrossed = false;
    int otherType = -1, otherRows = 0; // rows of a type other than the type found, not yet taken
    // A component not read along the direction the DataBar rows gave is searched once more across the
    // symbol's bars, the rows found on the first search left out.
    bool componentRecrossed = false;
    auto recrossAcrossBars = [&] {
        if (componentRecrossed) return false;
        componentRecrossed = true;
        if (!acrossBars(*this, copy)) return false;
        StackedCorners.rowCount = StackedCorners.crossIndex;
        StackedCorners.SetCross(copy);
        std::fill(RSSRowKeys, RSSRowKeys + kRssKeys, 0);
        ClearPDFStructure();
        lo = 10000;
        hi = -10000;
        return true;
    };
    for (;;) {
        // 1. The shift between crossing lines of this pass.
        const int A = copy.DirRow, B = copy.DirCol;
        const int m = std::max(std::abs(A), std::abs(B));
        if (m < kMinDirection) {
            if (CompositeState == 0) return -1;
            if (recrossAcrossBars()) continue;
            // The component's crossing direction came out too short: the DataBar symbol stays.
            RejReason = RR_NO_COMPOSITE;
            return typeFound;
        }
        // Lines lie their spacing apart across the rows at any angle: a shift along the larger axis alone
        // put diagonal lines 1.4 times as far apart, so that a row of 10 pixels could fall between two.
        // The shift is kept to the subpixel and each line's point rounded.
        const float spacing = CompositeState == 0 ? static_cast<float>(kLineSpacing) : step;
        const float across = spacing / std::hypot(static_cast<float>(A), static_cast<float>(B));
        const float colShift = static_cast<float>(A) * across, rowShift = static_cast<float>(-B) * across;
        // 2. Pass start.
        int phase = 0, counter = 0;
        int gapLines = 0, gapStart = 0;
        bool haveLast = false, needCorners = false;
        AbsPos last1{0, 0}, last2{0, 0};
        std::memset(RSSVotes, 0, sizeof(RSSVotes));
        std::fill(RSSRowKeys, RSSRowKeys + kRssKeys, -2);
        if (CompositeState == 0) ClearForNewCross();
        if (CompositeState > 0) {
            // The window that the last line of the pass before left holds that line's run, not the
            // run where this pass starts.
            WinFirst = 0;
            WinLast = kMaxSamples;
        }
        if (CompositeState == 2 && lo < hi) {
            counter = lo;
            phase = 2;
        }
        for (int lines = 0; lines < kMaxPassLines; ++lines) {
            const int t = phase == 1 ? -counter : counter;
            ++counter;
            CompositeReread = 0;
            const TLine line{copy.Col + Lin_Round(colShift * static_cast<float>(t)),
                             copy.Row + Lin_Round(rowShift * static_cast<float>(t)), static_cast<float>(B),
                             static_cast<float>(A)};
            GradientLine = 0;
            bool edges =
                line.x > 2 && line.x < cols - 3 && line.y > 2 && line.y < rows - 3 && getLineLimits(line);
            int level = 0, extent = 0;
            if (edges) {
                // The border crossings come in a fixed order of the image sides, so parallel lines that
                // leave by different sides run different ways. Every line of the series is walked along
                // the crossing direction: a row then reads the same way on all of them, which the
                // component's direction count and the rows' end points rely on.
                if ((LineEnd.col - LineBeg.col) * B + (LineEnd.row - LineBeg.row) * A < 0)
                    std::swap(LineBeg, LineEnd);
                extent = std::max(std::abs(LineEnd.col - LineBeg.col), std::abs(LineEnd.row - LineBeg.row));
                ScanLen = getScanLine();
                dropRepeatedSamples(*this);
                std::fill(Hist, Hist + 256, 0);
                addToHistogram(ScanVal, kProfileMargin, ScanLen - kProfileMargin - 1, std::max(5 * extent, 1),
                               Hist);
                // A contrast level of a few grey levels is paper noise: such a line has no bars and ends
                // the walk. Bars covering less than a quarter of a long line (a small symbol crossed
                // diagonally) leave no contrast between the quartiles: the levels are then taken further
                // out.
                if (!WmakeHist(Hist, kHistogramDivisor, level) &&
                    !WmakeHist(Hist, kSparseHistogramDivisor, level))
                    level = 0;
                if (level > 0) padWithPaper(*this);
                edges =
                    level > 0 && searchborders(level * extent * 10, extent) && SelectBordersOnScanline(0, 0);
            }
            if (!edges) {
                if (gapLines == 0) gapStart = t;
                if (++gapLines <= allowedGap) continue;
                gapLines = 0;
                if (phase == 0) {
                    phase = 1;
                    counter = 0;
                } else if (phase == 1) {
                    phase = 2;
                    counter = gapStart + 1;
                    if (CompositeState == 0) {
                        StackedCorners.Clear();
                        ClearForNewCross();
                    }
                } else {
                    break;
                }
                continue;
            }
            gapLines = 0;
            if (phase != 2) continue;

            StackedMode = 1;
            RSSRowRepeat = 0;
            float decodability = -1;
            bool quietZoneOk = false, checkOk = false;
            int limit = level * 10 * extent;
            int keys[kRssKeys];
            std::copy(RSSRowKeys, RSSRowKeys + kRssKeys, keys);
            const int type = makelin(limit, extent, decodability, quietZoneOk, checkOk);
            StackedMode = 0;
            if (type > 0 && type != 32 && type != 33 && type != typeFound) {
                // A single row of another type, such as a line past a symbol's corner that reads part of a
                // DataBar-14 row as an Expanded one, does not make the symbol of that type: the type found
                // changes at its second row. A row passed over leaves the row keys as they were.
                if (typeFound > 0 && CompositeState == 0 &&
                    !(type == otherType && ++otherRows >= kTypeChangeRows)) {
                    if (type != otherType) {
                        otherType = type;
                        otherRows = 1;
                    }
                    std::copy(keys, keys + kRssKeys, RSSRowKeys);
                    continue;
                }
                typeFound = type;
                otherType = -1;
                StackedCorners.Clear2();
            }
            if (CompositeState == 2) {
                if (type == 32 && SpanFirst >= 0 && SpanLast > SpanFirst) {
                    AbsPos p1, p2;
                    defBorder(p1, p2);
                    if (searchcorners(line, p1, p2, StackedCorners.LastCorners())) {
                        StackedCorners.SetNoise(level);
                        StackedCorners.IncIndex();
                    }
                }
                continue;
            }
            if (CompositeState == 1) {
                if (type == 32 || type == 33) {
                    lo = std::min(lo, t);
                    hi = std::max(hi, t);
                }
                continue;
            }
            if (type <= 0 || SpanFirst < 0) continue;
            AbsPos p1, p2;
            defBorder(p1, p2);
            if (RSSRowRepeat && haveLast) {
                AddForNewCross(p1.col - last1.col, p1.row - last1.row);
                AddForNewCross(p2.col - last2.col, p2.row - last2.row);
            } else {
                needCorners = true;
            }
            last1 = p1;
            last2 = p2;
            haveLast = true;
            if (needCorners) {
                AbsPos* corners = StackedCorners.LastCorners();
                if (searchcorners(line, p1, p2, corners)) {
                    int inspect = 0;
                    defInspectBand(p1, p2, corners, true, 11, inspect);
                    StackedCorners.SetPatt(RSSRowKeys, Reversed, level);
                    StackedCorners.IncIndex();
                    needCorners = false;
                }
            }
            if (q <= 9 && ParamQ == 1) {
                defQual(extent);
                PQ.fill_QUAL(4, decodability, q);
                PQ.BestLine[ResCount] = q / 2;
                PQ.fill_SCAN(q, quietZoneOk, checkOk, p1.col, p1.row, p2.col, p2.row, Text, 0);
                StackedQ.SetQuality(PQ.get_l_quality(q));
                StackedQ.IncIndex();
                ++q;
            }
        }

        if (CompositeState == 1) {
            if (PDF417_CheckMatrixType() < 0) {
                if (recrossAcrossBars()) continue;
                RejReason = RR_NO_COMPOSITE;
                return typeFound;
            }
            CompositeState = 2;
            continue;
        }
        if (CompositeState == 2) {
            if (PDF417_Decode_Matrix() != 32) {
                if (StackedCorners.crossIndex >= StackedCorners.rowCount) {
                    if (recrossAcrossBars()) continue;
                    RejReason = RR_NO_COMPOSITE;
                    return typeFound;
                }
                PDF417_GetRC_on_Corners(StackedCorners.corners[StackedCorners.crossIndex]);
                CompositeReread = 1;
                PDF417_ReDecode_QLines();
                CompositeReread = 0;
                if (PDF417_Decode_Matrix() != 32) {
                    if (recrossAcrossBars()) continue;
                    RejReason = RR_NO_COMPOSITE;
                    return typeFound;
                }
            }
            RejReason = RR_OK;
            return typeFound;
        }

        // The DataBar pass ended: check and decode the symbol.
        if (RejReason != RR_OK) RejReason = RR_NOTHING_READ;
        int length = 0;
        bool checked = false;
        switch (typeFound) {
        case LT_RSS14:
            length = 4;
            checked = CheckCSum_RSS_(RSSVotes[4].value, 4);
            break;
        case LT_RSS_EXPANDED:
            length = CalcRSS_cntWord();
            checked = length >= 2 && CheckCSum_RSS_E_(RSSVotes[length].value, length);
            break;
        case LT_RSS_LIMITED:
            length = 3;
            checked = CheckCSum_RSS_L_(RSSVotes[3].value, 3);
            break;
        default:
            break;
        }
        if (!checked) {
            // The region's direction is that of its blocks: some degrees off, it crosses the short rows of
            // a stacked symbol from one row into the next, and a row read near its middle outlines the
            // rows' direction. The region is crossed once more along it.
            TScanlineInfo turned = copy;
            if (!recrossed && StackedCorners.rowCount > 0) alongRowSides(StackedCorners, turned);
            if (turned.DirRow == copy.DirRow && turned.DirCol == copy.DirCol) return -1;
            recrossed = true;
            copy.DirRow = turned.DirRow;
            copy.DirCol = turned.DirCol;
            typeFound = -1;
            otherType = -1;
            q = 0;
            StackedQ.Clear();
            StackedCorners.Clear();
            continue;
        }
        RSSLinked = 0;
        if (typeFound == LT_RSS14) decodation_RSS_(RSSVotes[4].value, 4);
        if (typeFound == LT_RSS_EXPANDED) decodation_RSS_E_(RSSVotes[length].value, length);
        if (typeFound == LT_RSS_LIMITED) decodation_RSS_L_(RSSVotes[3].value, 3);
        RejReason = RR_OK;
        bool turned = CalcNewCross(copy);
        if (!turned && RSSLinked && NewCrossCount == 0) {
            addOutlineSides(*this, copy.DirRow, copy.DirCol);
            turned = CalcNewCross(copy);
        }
        if (turned) StackedCorners.SetCross(copy);
        if (!RSSLinked) return typeFound;
        RejReason = RR_NO_COMPOSITE;
        if (!turned) return typeFound;
        alongRowSides(StackedCorners, copy);
        StackedCorners.SetCross(copy);
        if (typeFound == LT_RSS_EXPANDED)
            for (int k = 0; k < StackedCorners.crossIndex; ++k)
                if (StackedCorners.patternLength[k] > 0 && StackedCorners.patterns[k][0] == 0) {
                    copy.Row = (StackedCorners.corners[k][0].row + StackedCorners.corners[k][3].row) / 2;
                    copy.Col = (StackedCorners.corners[k][0].col + StackedCorners.corners[k][3].col) / 2;
                }
        const float module = meanModule(length);
        step = module / 2;
        if (step <= 3) step = 1;
        // A line that runs along the border of the component's separator sees bars and their complement
        // blended into grey: the walk steps over that many lines before it takes the component as ended.
        allowedGap = static_cast<int>(std::ceil(kSeparatorGapModules * module / step));
        std::fill(RSSRowKeys, RSSRowKeys + kRssKeys, 0);
        ClearPDFStructure();
        lo = 10000;
        hi = -10000;
    }
}
