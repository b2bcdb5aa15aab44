// The finder's front end: one threshold per block, light and dark runs on every few rows, and a loose
// 1:1:3:1:1 test that tells the grey edge walk which lines are worth walking.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include "qr/finder.h"

namespace {

// The least of sixteen byte lanes.
inline uint8_t leastLane(__m128i v) {
    v = _mm_min_epu8(v, _mm_srli_si128(v, 8));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 4));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 2));
    v = _mm_min_epu8(v, _mm_srli_si128(v, 1));
    return static_cast<uint8_t>(_mm_cvtsi128_si32(v) & 0xFF);
}

// Rows cut into runs: one in rowStep. The rows through a finder's centre square pass the loose run test
// below within about 1.35 modules of its centre at any turn (at 45 degrees the centre run shrinks fastest
// off centre: 3√2 m - 2d against a total of 7√2 m - 2d), so 2-pixel modules give a band of five rows, and
// one in three leaves a row to spare for blur and perspective.
constexpr int rowStep = 3;

// Working areas with a side below this keep every line walked: their walk is cheap, and with 128 the
// photos of 141-211 pixels (finders of 2-3 blurred pixels per module) lost 2 of 18 reads.
constexpr int minSide = 400;

// A block neighbourhood whose grey range is at most this holds no edge the walk would take (its
// threshold never falls below 12); it takes the threshold of a neighbouring block.
constexpr int flatRange = 12;

// A pixel changes sides only once it is this share of its neighbourhood's grey range (1/8) past the
// threshold, so that the paper's grain does not cut a flat stretch into runs; blur at 2-pixel modules
// still swings the narrow runs past it.
constexpr int marginShare = 8;

// The lines that confirm a row's sequence are read with this fraction of the margin: they are few, so
// the grain they cut runs from costs little, and blur that keeps a finder's light rings near the
// threshold must not close them.
constexpr int crossMarginDivisor = 2;

// The side a pixel of grey p reads, the pixel before it having read dark or not.
bool darkAfter(bool dark, int p, int threshold, int margin) {
    return dark ? p < threshold + margin : p < threshold - margin;
}

// The shortest run sequence tested: the walk's own test needs 7 samples; binarising may shorten it.
constexpr int minWidth = 5;

// A box marked around a confirmed sequence reaches this many quarters of its longer extent from the
// centre, plus margin pixels: a line that crosses the finder near enough to pass the walk's run test
// passes within half the extent; the rest covers the walk placing edges on slopes, not at a threshold.
constexpr int reachQuarters = 3;
constexpr int reachMargin = 2;

// The pass gives up once, past the first 1/giveUpFromShare of the rows, more than giveUpMarked eighths of
// the rows so far are marked: on pure noise it then costs a quarter of a full pass (about 5% of the
// decode) instead of adding a whole one to a walk of every line.
constexpr int giveUpFromShare = 4;
constexpr int giveUpMarked = 7;

// The loose run test, in 1/14 of the sequence (two per module): each outer run 1..5 of them, the centre
// 3..10, and either half at most three times the other. It passes what binarising, blur, a 45-degree turn
// and rows up to 1.35 modules off the centre do to a finder of 2-pixel modules (outer runs grow to 2.5 of
// 14, the centre shrinks to 3). The lines that confirm a row's sequence run through the centre and could
// be held tighter, but at 4 of 14 for the outer runs and 4..8 for the centre blurred symbols at 45
// degrees and a photo lost reads.
bool looseFit(const int* r) {
    const int w = r[0] + r[1] + r[2] + r[3] + r[4];
    if (w < minWidth) return false;
    if (14 * r[2] < 3 * w || 14 * r[2] > 10 * w) return false;
    for (const int k : {0, 1, 3, 4})
        if (14 * r[k] < w || 14 * r[k] > 5 * w) return false;
    const int left = r[0] + r[1], right = r[3] + r[4];
    return 3 * left >= right && 3 * right >= left;
}

} // namespace

void FinderFront::build(unsigned char* const* image, int rows, int cols, bool dark, bool light) {
    active = rows >= minSide && cols >= minSide && rows <= maxAreaRows && cols <= maxAreaCols;
    if (!active) return;
    areaRows = rows;
    areaCols = cols;
    std::memset(marked, 0, sizeof marked);
    markedRows = 0;
    buildThresholds(image, rows, cols);
    for (int row = rowStep / 2; row < rows; row += rowStep) {
        scanRow(image, row, rows, cols, dark, light);
        // Where nearly every row so far crosses a box (noise, a page full of symbols) nearly every line
        // would be walked anyway: the rest of the pass is not worth its cost, and every line is walked.
        if (row >= rows / giveUpFromShare && giveUpMarked * (row + 1) < 8 * markedRows) {
            active = false;
            return;
        }
    }
}

void FinderFront::buildThresholds(unsigned char* const* image, int rows, int cols) {
    const int side = 1 << blockShift;
    const int br = (rows + side - 1) >> blockShift, bc = (cols + side - 1) >> blockShift;
    for (int by = 0; by < br; ++by) {
        uint8_t* low = blockLow[by];
        uint8_t* high = blockHigh[by];
        std::fill(low, low + bc, static_cast<uint8_t>(255));
        std::fill(high, high + bc, static_cast<uint8_t>(0));
        // Whole blocks sixteen bytes at a time (one load per block and row), the last partial block
        // pixel by pixel.
        const int whole = cols >> blockShift;
        for (int bx = 0; bx < whole; ++bx) {
            __m128i lo = _mm_set1_epi8(static_cast<char>(255)), hi = _mm_setzero_si128();
            for (int r = by * side; r < std::min(rows, (by + 1) * side); ++r) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image[r] + bx * side));
                lo = _mm_min_epu8(lo, v);
                hi = _mm_max_epu8(hi, v);
            }
            low[bx] = leastLane(lo);
            high[bx] = static_cast<uint8_t>(255 - leastLane(_mm_xor_si128(hi, _mm_set1_epi8(-1))));
        }
        for (int r = by * side; r < std::min(rows, (by + 1) * side); ++r) {
            const uint8_t* p = image[r];
            for (int bx = whole; bx < bc; ++bx) {
                const int from = bx * side, to = std::min(cols, from + side);
                uint8_t lo = low[bx], hi = high[bx];
                for (int c = from; c < to; ++c) {
                    lo = std::min(lo, p[c]);
                    hi = std::max(hi, p[c]);
                }
                low[bx] = lo;
                high[bx] = hi;
            }
        }
    }
    // Each block's threshold is mid-range of its 3 x 3 neighbourhood; a flat one (-1) takes its left or
    // upper neighbour's, then its right or lower one's, so a dark square wider than a neighbourhood
    // still reads dark inside.
    for (int by = 0; by < br; ++by)
        for (int bx = 0; bx < bc; ++bx) {
            int lo = 255, hi = 0;
            for (int y = std::max(0, by - 1); y <= std::min(br - 1, by + 1); ++y)
                for (int x = std::max(0, bx - 1); x <= std::min(bc - 1, bx + 1); ++x) {
                    lo = std::min<int>(lo, blockLow[y][x]);
                    hi = std::max<int>(hi, blockHigh[y][x]);
                }
            thresholds[by][bx] = static_cast<int16_t>(hi - lo <= flatRange ? -1 : (lo + hi + 1) / 2);
            margins[by][bx] = static_cast<uint8_t>((hi - lo) / marginShare);
        }
    const auto inherit = [this](int by, int bx, int fromY, int fromX) {
        thresholds[by][bx] = thresholds[fromY][fromX];
        margins[by][bx] = margins[fromY][fromX];
    };
    for (int by = 0; by < br; ++by)
        for (int bx = 0; bx < bc; ++bx) {
            int16_t& t = thresholds[by][bx];
            if (t < 0 && bx > 0) inherit(by, bx, by, bx - 1);
            if (t < 0 && by > 0) inherit(by, bx, by - 1, bx);
        }
    for (int by = br - 1; by >= 0; --by)
        for (int bx = bc - 1; bx >= 0; --bx) {
            int16_t& t = thresholds[by][bx];
            if (t < 0 && bx + 1 < bc) inherit(by, bx, by, bx + 1);
            if (t < 0 && by + 1 < br) inherit(by, bx, by + 1, bx);
            // A wholly flat area has no edge: every pixel reads light.
            if (t < 0) t = 0;
        }
}

void FinderFront::scanRow(unsigned char* const* image, int row, int rows, int cols, bool dark, bool light) {
    const uint8_t* p = image[row];
    const int16_t* t = thresholds[row >> blockShift];
    const uint8_t* m = margins[row >> blockShift];
    int runs[5] = {};
    int closed = 0;
    bool current = p[0] < t[0];
    int start = 0;
    for (int x = 1; x <= cols; ++x) {
        const bool d = x < cols ? darkAfter(current, p[x], t[x >> blockShift], m[x >> blockShift]) : !current;
        if (d == current) continue;
        std::memmove(runs, runs + 1, 4 * sizeof runs[0]);
        runs[4] = x - start;
        ++closed;
        // The centre run has the colour of the run just closed.
        if (closed >= 5 && (current ? dark : light) && looseFit(runs)) {
            const int width = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
            const int col = x - runs[4] - runs[3] - (runs[2] + 1) / 2;
            int height = 0;
            // An even centre run has two middle pixels: blur can leave a ring one pixel wide on the column
            // through one of them, so the column through the other one is tried too.
            const bool confirmed =
                crossCheck(image, row, col, rows, cols, current, width, height) ||
                (runs[2] % 2 == 0 && crossCheck(image, row, col - 1, rows, cols, current, width, height));
            if (confirmed)
                mark(row, col, (reachQuarters * std::max(width, height) + 3) / 4 + reachMargin, rows);
        }
        current = d;
        start = x;
    }
}

int FinderFront::runsThrough(unsigned char* const* image, int row, int col, int dr, int dc, int rows,
                             int cols, bool centreDark, int longest, int* runs) const {
    // runs[2] is the centre run through (row, col); runs[1], runs[0] before it, runs[3], runs[4] after.
    runs[0] = runs[1] = runs[3] = runs[4] = 0;
    runs[2] = 1;
    int centreFrom = 0, centreTo = 0;
    bool cut = false;
    for (const int dir : {-1, 1}) {
        int r = row + dir * dr, c = col + dir * dc;
        bool dark = centreDark;
        for (int phase = 0; phase < 3; ++phase) {
            const bool wanted = (phase == 1) != centreDark;
            int length = 0;
            while (r >= 0 && r < rows && c >= 0 && c < cols && length <= longest) {
                const int by = r >> blockShift, bx = c >> blockShift;
                dark = darkAfter(dark, image[r][c], thresholds[by][bx], margins[by][bx] / crossMarginDivisor);
                if (dark != wanted) break;
                ++length;
                r += dir * dr;
                c += dir * dc;
            }
            if (phase == 0) (dir < 0 ? centreFrom : centreTo) = length;
            runs[phase == 0 ? 2 : dir < 0 ? 2 - phase : 2 + phase] += length;
            // A finder cut by the area's border is judged by the runs inside: the centre run must end
            // inside the area and the runs met must fit what the line's other side shows.
            if (r < 0 || r >= rows || c < 0 || c >= cols) {
                if (phase == 0 || cut) return crossFails;
                cut = true;
                break;
            }
            if (length > longest) return crossFails;
        }
    }
    if (cut) {
        // The missing runs as long as their mirror images across the centre.
        const int whole[5] = {std::max(runs[0], runs[4]), std::max(runs[1], runs[3]), runs[2],
                              std::max(runs[1], runs[3]), std::max(runs[0], runs[4])};
        return looseFit(whole) ? crossBorder : crossFails;
    }
    if (!looseFit(runs)) return crossFails;
    // The centre run's middle, as an offset from (row, col) along the line.
    return (centreTo - centreFrom) / 2;
}

bool FinderFront::crossCheck(unsigned char* const* image, int row, int col, int rows, int cols,
                             bool centreDark, int width, int& height) const {
    // No run of a finder is longer across than the whole sequence along the row, twice over for
    // perspective.
    const int longest = 2 * width;
    int runs[5];
    const int shift = runsThrough(image, row, col, 1, 0, rows, cols, centreDark, longest, runs);
    if (shift == crossFails) return false;
    height = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    if (shift == crossBorder) return true;
    if (2 * height < width || height > 2 * width) return false;
    // Both diagonals through the centre found up the column show the sequence too, about as long: a
    // finder at any turn does, text strokes seldom.
    const int centre = row + shift;
    for (const int dc : {1, -1}) {
        const int along = runsThrough(image, centre, col, 1, dc, rows, cols, centreDark, longest, runs);
        if (along == crossFails) return false;
        if (along == crossBorder) continue;
        const int length = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
        if (5 * length < 2 * width || 2 * length > 5 * width) return false;
    }
    return true;
}

int FinderFront::rangeAlong(int x, int y, int dx, int dy, int n) const {
    int range = 0;
    // Half a block apart, so that every block the line crosses for more than half a block is met; a
    // line longer than the marked area (the image is larger than the working area) stops at its edge.
    for (int i = 0; i < n; i += 1 << (blockShift - 1)) {
        const int r = y + i * dy, c = x + i * dx;
        if (r < 0 || r >= areaRows || c < 0 || c >= areaCols) break;
        range = std::max(range, blockHigh[r >> blockShift][c >> blockShift] -
                                    blockLow[r >> blockShift][c >> blockShift]);
    }
    return range;
}

void FinderFront::mark(int row, int col, int reach, int rows) {
    const auto fill = [](uint8_t* keys, int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, lineKeys - 1);
        if (from <= to) std::memset(keys + from, 1, static_cast<size_t>(to - from + 1));
    };
    for (int r = std::max(0, row - reach); r <= std::min(rows - 1, row + reach); ++r)
        markedRows += marked[0][r] == 0 ? 1 : 0;
    fill(marked[0], row - reach, row + reach);
    fill(marked[1], col - row + rows - 1 - 2 * reach, col - row + rows - 1 + 2 * reach);
    fill(marked[2], col - reach, col + reach);
    fill(marked[3], col + row - 2 * reach, col + row + 2 * reach);
}
