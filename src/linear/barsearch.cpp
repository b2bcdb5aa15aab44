// Bar search: does a bar pattern cross this stretch of a row or column, and which way do its bars run?
// Sparse edges are matched with those of a parallel line; dense edges are oriented from pixel gradients.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "linear/decoder.h"

namespace {

// Sine of the least angle (about 3 degrees) between the two axes of a gradient search for the second to
// be tried when the first fails: closer, the lines cross the same bars, and each try costs a line read.
constexpr float kSecondAxisSine = 0.05f;

// The pixels of a row or column l and of the lines either side of it, by their place along the line (a)
// and across it (d: -1, 0 or 1): pixel (a, d) is at row l + d of a row's column a, or at row a of column
// l + d. A row's rows are held once (the edge search, which reads the line alone, holds no others); a
// column's rows are a stride apart or reached through their pointers.
struct RowGrid {
    const uint8_t *before, *at, *after;
    const uint8_t* line(int d) const { return d < 0 ? before : d > 0 ? after : at; }
    int operator()(int a, int d) const { return line(d)[a]; }
};
struct StridedColumnGrid {
    const uint8_t* top; // the line's pixel in row 0
    std::ptrdiff_t stride;
    int operator()(int a, int d) const { return top[a * stride + d]; }
};
struct ColumnGrid {
    uint8_t* const* image;
    int col;
    int operator()(int a, int d) const { return image[a][col + d]; }
};

// What the gradient search sums over the edges of the line and its two neighbours: per class of
// gradient direction its count and summed components, and over the transitions the gradient along and
// across the line with the pixels and windows taken in.
struct GradientSums {
    long count[4] = {}, sumX[4] = {}, sumY[4] = {};
    long along = 0, across = 0, span = 0, windows = 0;

    template <class Grid>
    void add(const Grid& p, const It_Pos_Wid* items, int m, int beg, int end, int* acrossSums) {
        constexpr bool alongRow = std::is_same<Grid, RowGrid>::value;
        // The differences across the line summed once from the first transition's start: a transition's
        // sum is then the difference of two entries, where a loop over each transition ended at a place
        // that varies from edge to edge.
        const int first = std::max(beg, items[0].Pos - 2), last = std::min(end, items[m - 1].Pos + 1);
        int run = 0;
        acrossSums[0] = 0;
        for (int j = first; j <= last; ++j) {
            run += p(j, 1) - p(j, -1);
            acrossSums[j - first + 1] = run;
        }
        for (int k = 0; k < m; ++k) {
            // Line and stretch lie one pixel inside the image: every neighbour read is in it. The image's
            // x and y steps are along and across the line on a row, across and along it on a column.
            const int pos = items[k].Pos;
            auto xy = [&](int dx, int dy) { return alongRow ? p(pos + dx, dy) : p(pos + dy, dx); };
            const int here = xy(0, 0), right = xy(1, 0), below = xy(0, 1), belowRight = xy(1, 1);
            const int g1 = belowRight - here;
            const int g2 = right - below;
            // Both forms are worked out and one kept, and the turn and the class below are taken without
            // a branch: edges one pixel wide or wider, gradients up or down, come in no order the
            // predictor learns.
            const bool thin = items[k].Wid == 1;
            int gx = thin ? 3 * (g1 + g2) : g1 + g2 + right - xy(-1, 0);
            int gy = thin ? 3 * (g1 - g2) : g1 - g2 + below - xy(0, -1);
            // A flat spot beside a sharp step says nothing of the direction: counted, such spots
            // outnumbered the edges of the bars' own class and chose a class of stray gradients.
            if (gx == 0 && gy == 0) continue;
            const int down = gy >> 31; // all ones when gy < 0: the gradient turned round
            gx = (gx ^ down) - down;
            gy = (gy ^ down) - down;
            const int rightward = static_cast<int>(gx > 0);
            const int cls = rightward ? static_cast<int>(gx < gy) : 2 + static_cast<int>(-gx >= gy);
            ++count[cls];
            sumX[cls] += gx;
            sumY[cls] += gy;

            // The transition reaches halfway to the neighbouring edges (two pixels at the ends).
            const int from = k > 0 ? std::max(beg, (items[k - 1].Pos + pos) / 2) : std::max(beg, pos - 2);
            const int to =
                k + 1 < m ? std::min(end, (pos + items[k + 1].Pos - 1) / 2) : std::min(end, pos + 1);
            // Along the line the differences telescope to the two ends' pairs of pixels.
            int ga = 0, gc = 0;
            if (to >= from) {
                ga = p(to + 1, 0) + p(to, 0) - p(from, 0) - p(from - 1, 0);
                gc = acrossSums[to - first + 1] - acrossSums[from - first];
            }
            const int turn =
                -(static_cast<int>(ga < 0) | (static_cast<int>(ga == 0) & static_cast<int>(gc < 0)));
            ga = (ga ^ turn) - turn;
            gc = (gc ^ turn) - turn;
            along += ga;
            across += gc;
            span += to - from + 1;
            ++windows;
        }
    }
};

// The steepest rise (fall) so far and its place, as selects (conditional moves, not a branch): a new
// steepest step comes at no pattern the predictor could learn, and the edge loops below spent half their
// mispredictions on the test as a branch.
inline void rise(int d, int j, int& gPlus, int& gPlusIdx) {
    const bool steeper = d > gPlus;
    gPlusIdx = steeper ? j : gPlusIdx;
    gPlus = steeper ? d : gPlus;
}
inline void fall(int d, int j, int& gMinus, int& gMinusIdx) {
    const bool steeper = d < gMinus;
    gMinusIdx = steeper ? j : gMinusIdx;
    gMinus = steeper ? d : gMinus;
}
// Both at once: gPlus is never below zero nor gMinus above it, so no step is steeper than both.
inline void steepest(int d, int j, int& gPlus, int& gPlusIdx, int& gMinus, int& gMinusIdx) {
    rise(d, j, gPlus, gPlusIdx);
    fall(d, j, gMinus, gMinusIdx);
}

// The edges of pixels beg..end: an edge is placed at the steepest step of a swing once the levels have
// moved more than thr from the swing's far extreme. Before the first edge the kind looked for follows
// the steeper step seen; after it the kinds alternate, and each kind has a loop of its own that tracks
// only the steepest step of its sign (the other is cleared at the next edge without being read). The
// extremes run as plain minimum and maximum: a reset leaves them equal, so no sample is below the one
// and above the other. A row or an evenly spaced column is one pointer stepping, about a third fewer
// instructions a pixel than one loop testing the kind and the line's axis at every pixel.
template <class Grid>
int edgeItems(const Grid& line, bool& firstRising, int beg, int end, It_Pos_Wid* items, int thr) {
    auto p = [&line](int j) { return line(j, 0); };
    int count = 0;
    int low = p(beg), high = low;
    int gPlus = 0, gPlusIdx = 0, gMinus = 0, gMinusIdx = 0;
    int cur = low;
    int j = beg + 1;
    bool dark = false;
    for (; j <= end; ++j) {
        const int prev = cur;
        cur = p(j);
        const int d = cur - prev;
        low = std::min(low, prev);
        high = std::max(high, prev);
        if (dark && prev - low > thr && gPlus > 0) {
            firstRising = true;
            items[count++] = {gPlusIdx, 0};
            dark = false;
            low = high;
            gPlus = gMinus = 0;
        } else if (!dark && high - prev > thr && gMinus < 0) {
            firstRising = false;
            items[count++] = {gMinusIdx, 0};
            dark = true;
            high = low;
            gPlus = gMinus = 0;
        }
        steepest(d, j, gPlus, gPlusIdx, gMinus, gMinusIdx);
        if (count > 0) {
            ++j;
            break;
        }
        dark = gPlus > -gMinus;
    }
    // A stretch of dense stripes or noise ends the list when it is full.
    auto append = [&](int pos) {
        if (count >= kMaxItems) return false;
        items[count - 1].Wid = pos - items[count - 1].Pos;
        items[count++] = {pos, 0};
        return true;
    };
    while (count > 0 && j <= end) {
        if (dark) {
            for (; j <= end; ++j) {
                const int prev = cur;
                cur = p(j);
                const int d = cur - prev;
                low = std::min(low, prev);
                high = std::max(high, prev);
                if (prev - low > thr && gPlus > 0) {
                    if (!append(gPlusIdx)) return count;
                    dark = false;
                    low = high;
                    gPlus = 0;
                    gMinus = std::min(d, 0);
                    gMinusIdx = j;
                    ++j;
                    break;
                }
                rise(d, j, gPlus, gPlusIdx);
            }
        } else {
            for (; j <= end; ++j) {
                const int prev = cur;
                cur = p(j);
                const int d = cur - prev;
                low = std::min(low, prev);
                high = std::max(high, prev);
                if (high - prev > thr && gMinus < 0) {
                    if (!append(gMinusIdx)) return count;
                    dark = true;
                    high = low;
                    gMinus = 0;
                    gPlus = std::max(d, 0);
                    gPlusIdx = j;
                    ++j;
                    break;
                }
                fall(d, j, gMinus, gMinusIdx);
            }
        }
    }
    return count;
}

} // namespace

int T_L_Decoder::binpos(bool& firstRising, int beg, int end, int line, It_Pos_Wid* items, int thr,
                        bool alongRow) {
    // The caller keeps the line and the stretch inside the image.
    int count;
    if (alongRow)
        count = edgeItems(RowGrid{nullptr, image[line], nullptr}, firstRising, beg, end, items, thr);
    else if (UniformRows)
        count = edgeItems(StridedColumnGrid{image[0] + line, RowStride}, firstRising, beg, end, items, thr);
    else
        count = edgeItems(ColumnGrid{image, line}, firstRising, beg, end, items, thr);
    if (count > 0) items[count - 1].Wid = end - items[count - 1].Pos;
    return count;
}

int T_L_Decoder::getItems(bool fa, int na, bool fb, int nb) {
    const int least = (TypeMask == typeBit(LT_PHARMA) && na <= 4 && nb <= 4) ? 2 : 3;
    const bool kindsDiffer = fa != fb;
    int pairs = 0;
    int s = 0;
    for (int a = 0; a < na && pairs < kMaxItems; ++a) {
        const int p = ItemsA[a].Pos, w = ItemsA[a].Wid;
        const int tol = w <= 1 ? 0 : w < 8 ? 1 : 2;
        int b = s;
        while (b < nb && ItemsB[b].Pos <= p + ScanStep) {
            if ((((a - b) & 1) != 0) != kindsDiffer) {
                ++b;
                continue;
            }
            if (ItemsB[s].Pos >= p - ScanStep) {
                if (std::abs(w - ItemsB[b].Wid) <= tol) {
                    ItemPairs[pairs++] = {a, b};
                    break;
                }
                ++b;
            } else {
                ++s;
                b = s;
            }
        }
    }
    if (pairs <= least) return 0;

    int bestLen = 0;
    for (int st = 0; st < pairs; ++st) {
        const int o = ItemsA[ItemPairs[st].a].Pos - ItemsB[ItemPairs[st].b].Pos;
        int len = 0, misses = 0;
        for (int k = st; k < pairs && misses < 2; ++k) {
            const int shift = ItemsA[ItemPairs[k].a].Pos - ItemsB[ItemPairs[k].b].Pos;
            if (std::abs(shift - o) <= 2) {
                CurRun[len++] = ItemPairs[k];
                misses = 0;
            } else {
                ++misses;
            }
        }
        if (len > bestLen) {
            bestLen = len;
            std::copy(CurRun, CurRun + len, BestRun);
        }
        if (bestLen > (2 * pairs) / 3) break;
    }
    if (bestLen <= least) return 0;
    std::copy(BestRun, BestRun + bestLen, ItemPairs);
    return bestLen;
}

TLine T_L_Decoder::searchbar(int beg, int end, int line, bool alongRow, int thr) {
    HasSecondBar = 0;
    TLine none{0, 0, static_cast<float>(rows + cols), 0};
    const int lineLimit = alongRow ? rows : cols;
    const int stretchLimit = alongRow ? cols : rows;
    if (line < 0 || line >= lineLimit) return none;
    beg = std::max(beg, 1);
    end = std::min(end, stretchLimit - 2);
    if (end <= beg) return none;
    bool fa = false;
    const int n = binpos(fa, beg, end, line, ItemsA, thr, alongRow);
    if (n < 3) return none;
    // An image too short across the line for a parallel line ScanStep away on either side (a crop of a
    // few rows): nothing to match the edges with, and a band that short is crossed whole by the line
    // square to it.
    if (line - ScanStep < 0 && line + ScanStep >= lineLimit) {
        TLine square;
        square.x = alongRow ? ItemsA[n / 2].Pos : line;
        square.y = alongRow ? line : ItemsA[n / 2].Pos;
        square.dx = alongRow ? 1.0f : 0.0f;
        square.dy = alongRow ? 0.0f : 1.0f;
        return square;
    }
    // The gradient estimate reads one pixel around each edge: the line must lie inside.
    if (line < 1 || line > lineLimit - 2) return none;

    if (ItemsA[n - 1].Pos - ItemsA[0].Pos < 4 * n) {
        GradientLine = 1;
        // Gradients summed over each edge's whole transition along the line, turned so that their
        // component along the line is positive: the rising and the falling edge of a bar then add up on
        // one axis, and the sum across the line is the edge's shift between the lines either side of it,
        // which a staircase of crisp pixels gives right where the gradient at one pixel is mostly a step
        // along the row.
        GradientSums sums;
        int lastCount = n;
        for (int o : {0, -1, 1}) {
            const int l = line + o;
            int m = n;
            if (o != 0) {
                if (l < 1 || l > lineLimit - 2) continue;
                bool f = false;
                m = binpos(f, beg, end, l, ItemsA, thr, alongRow);
                lastCount = m;
                if (m < 3) continue;
            }
            if (alongRow)
                sums.add(RowGrid{image[l - 1], image[l], image[l + 1]}, ItemsA, m, beg, end, AcrossSums);
            else if (UniformRows)
                sums.add(StridedColumnGrid{image[0] + l, RowStride}, ItemsA, m, beg, end, AcrossSums);
            else
                sums.add(ColumnGrid{image, l}, ItemsA, m, beg, end, AcrossSums);
        }
        const long* count = sums.count;
        const long* sumX = sums.sumX;
        const long* sumY = sums.sumY;
        const long along = sums.along, across = sums.across, span = sums.span, windows = sums.windows;
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (count[c] > count[best]) best = c;
        if (count[best] < 16 || lastCount < 1) return none;
        const int mid = ItemsA[lastCount / 2].Pos;
        TLine t;
        t.dx = static_cast<float>(sumX[best]) / static_cast<float>(count[best]);
        t.dy = static_cast<float>(sumY[best]) / static_cast<float>(count[best]);
        t.x = alongRow ? mid : line;
        t.y = alongRow ? line : mid;
        // Gradients spread over the classes (noise, texture) have no axis to improve on.
        if (2 * count[best] < count[0] + count[1] + count[2] + count[3]) return t;
        const float sx = static_cast<float>(alongRow ? along : across);
        const float sy = static_cast<float>(alongRow ? across : along);
        const float norm = std::hypot(sx, sy);
        if (norm == 0) return t;
        // The strongest class's mean stays the second axis tried: on blurred edges and dense texture
        // the two agree, and where they part a line that fails along the first may read along it.
        // Scaled to that mean's length, so that a nearly square line still counts as square.
        const float scale = std::hypot(t.dx, t.dy) / norm;
        TLine summed = t;
        summed.dx = sx * scale;
        summed.dy = sy * scale;
        const float length = std::hypot(t.dx, t.dy);
        const float sine = std::fabs(summed.dx * t.dy - summed.dy * t.dx) / (length * length);
        HasSecondBar = sine > kSecondAxisSine;
        // An edge's shift between the lines either side of it (twice its slope, as the strongest class
        // sees it) must fit in the transitions summed: on edges denser than that the sums see only part
        // of the shift and the strongest class gives the better axis.
        const float meanAlong = std::fabs(alongRow ? t.dx : t.dy),
                    meanAcross = std::fabs(alongRow ? t.dy : t.dx);
        const float shift = meanAlong > 0 ? 2.0f * meanAcross / meanAlong : 2.0f;
        if (static_cast<float>(span) < (shift + 1.5f) * static_cast<float>(windows)) {
            SecondBar = summed;
            return t;
        }
        SecondBar = t;
        return summed;
    }

    GradientLine = 0;
    for (int o : {-1, 1}) {
        const int l = line + o * ScanStep;
        if (l < 0 || l >= lineLimit) continue;
        bool fb = false;
        const int m = binpos(fb, beg, end, l, ItemsB, thr, alongRow);
        if (m < 3) continue;
        const int k = getItems(fa, n, fb, m);
        if (k <= 1) continue;
        long sum = 0;
        for (int i = 0; i < k; ++i)
            sum += ItemsA[ItemPairs[i].a].Pos - ItemsB[ItemPairs[i].b].Pos;
        const float s = static_cast<float>(sum) / static_cast<float>(k);
        const int at = ItemsA[ItemPairs[std::min(k / 2 + 1, k - 1)].a].Pos;
        TLine t;
        if (!alongRow) {
            t.dx = static_cast<float>(o) * s;
            t.dy = static_cast<float>(ScanStep);
            t.x = line;
            t.y = at;
        } else {
            t.dx = -static_cast<float>(ScanStep);
            t.dy = -static_cast<float>(o) * s;
            t.x = at;
            t.y = line;
        }
        return t;
    }
    return none;
}
