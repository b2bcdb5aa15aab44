// Binarisation with one threshold per 32 x 32 block, a clean-up pass against isolated pixels, and the
// ring-depth map in which the bullseye centre is the deepest place.

#include <algorithm>
#include <cstring>
#include <utility>

#include "aztec/T_AZ_Options.h"

namespace az {

namespace {

// Pixels at each end of a block's histogram ignored when its dark and light levels are taken
// (1/64 of the block): specks and glare do not set the range.
constexpr int outlierShare = 64;
// A block whose levels span no more than this has no contrast: it becomes wholly dark or light.
constexpr int flatSpan = 9;
// Offset that pushes a flat block to one side of its own range.
constexpr int flatOffset = 6;
// Half-width of the grey band around the threshold; grey pixels end light.
constexpr int greyBand = 5;
// Like neighbours (of eight) a pixel needs to keep its colour in the clean-up pass. Three keeps every
// pixel of a 2 x 2 block, so a symbol of 2-pixel modules survives; specks of one or two pixels go.
constexpr int minLikeNeighbours = 3;
// Deepest depth the map holds; deeper values keep their parity below the fill marks (200 and up).
constexpr int maxDepth = 199;

constexpr unsigned char grey = 128;

} // namespace

int T_AZ_Options::FlatCalcThreshold(int col, int row, int size) {
    return FlatCalcThreshold0(col, row, size);
}

int T_AZ_Options::FlatCalcThreshold0(int col, int row, int size) {
    const int colEnd = col + size < ImageCols ? col + size : ImageCols;
    const int rowEnd = row + size < ImageRows ? row + size : ImageRows;
    int hist[256] = {};
    int n = 0;
    for (int r = row; r < rowEnd; ++r) {
        const unsigned char* line = SourceLines[r];
        if (line == nullptr) return -1;
        for (int c = col; c < colEnd; ++c)
            ++hist[line[c]];
        n += colEnd > col ? colEnd - col : 0;
    }
    const int k = n / outlierShare;
    int low = 0;
    for (int sum = 0; low < 255; ++low) {
        sum += hist[low];
        if (sum > k) break;
    }
    int high = 255;
    for (int sum = 0; high > 0; --high) {
        sum += hist[high];
        if (sum > k) break;
    }
    int t = (low + high) / 2 + 1;
    if (high - low <= flatSpan) t = t < 129 ? high + flatOffset : low - flatOffset;
    return t < 0 ? 0 : (t > 255 ? 255 : t);
}

void T_AZ_Options::FlatBlackWhite(int col, int row, int size, int t) {
    const int colEnd = col + size < ImageCols ? col + size : ImageCols;
    const int rowEnd = row + size < ImageRows ? row + size : ImageRows;
    for (int r = row; r < rowEnd; ++r) {
        const unsigned char* src = SourceLines[r];
        unsigned char* dst = BW[r];
        for (int c = col; c < colEnd; ++c) {
            const int p = src[c];
            dst[c] = p > t + greyBand ? 255 : (p < t - greyBand ? 0 : grey);
        }
    }
}

void T_AZ_Options::ReGray() {
    // Before this pass the image holds only 0, 128 and 255, so a neighbour is "like" when it equals the
    // pixel. The like neighbours are counted one neighbour at a time over a whole row, in loops simple
    // enough to vectorise. Rows are rewritten in place: the row above and the row itself are read
    // from copies taken before they were rewritten, the row below is still untouched. Grey pixels and
    // specks (fewer like neighbours than the minimum) end light; border pixels are only told apart
    // from grey.
    const int cols = ImageCols;
    if (ImageRows <= 0 || cols <= 0) return;
    unsigned char* above = RowCopies.data();
    unsigned char* middle = above + cols;
    std::memcpy(above, BW[0], static_cast<size_t>(cols));
    auto lightenGrey = [](unsigned char* line, int from, int to) {
        for (int c = from; c < to; ++c)
            if (line[c] == grey) line[c] = 255;
    };
    lightenGrey(BW[0], 0, cols);
    unsigned char* like = LikeCount.data();
    const int inner = cols - 2;
    for (int r = 1; r < ImageRows - 1; ++r) {
        unsigned char* out = BW[r];
        std::memcpy(middle, out, static_cast<size_t>(cols));
        if (inner > 0) {
            const unsigned char* rows[3] = {above + 1, middle + 1, BW[r + 1] + 1};
            const unsigned char* mid = rows[1];
            for (int c = 0; c < inner; ++c)
                like[c] = 0;
            for (int dr = 0; dr < 3; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    if (dr == 1 && dc == 0) continue;
                    const unsigned char* n = rows[dr] + dc;
                    for (int c = 0; c < inner; ++c)
                        like[c] = static_cast<unsigned char>(like[c] + (n[c] == mid[c]));
                }
            }
            for (int c = 0; c < inner; ++c) {
                const unsigned char v = mid[c];
                out[c + 1] = (v == grey || like[c] < minLikeNeighbours) ? 255 : v;
            }
            lightenGrey(out, 0, 1);
            lightenGrey(out, cols - 1, cols);
        } else {
            lightenGrey(out, 0, cols);
        }
        std::swap(above, middle);
    }
    if (ImageRows > 1) lightenGrey(BW[ImageRows - 1], 0, cols);
}

namespace {

// Lowers each depth of row d to at most the depth of the same pixel in row `from` plus one when their
// colours differ, then to at most a horizontal neighbour's plus one. Depths keep the parity of their
// colour throughout (light odd, dark even). Returns whether anything changed.
bool RelaxRow(unsigned char* d, const unsigned char* bw, const unsigned char* from,
              const unsigned char* bwFrom, int cols) {
    auto below = [&](int c) { return static_cast<unsigned char>(from[c] + (bw[c] != bwFrom[c] ? 1 : 0)); };
    // The first and the last pixel lowered, found from each end; between them the lowering is one
    // loop without branches.
    int lo = 0;
    while (lo < cols && below(lo) >= d[lo])
        ++lo;
    if (lo == cols) return false; // the row was already level along itself
    int hi = cols - 1;
    while (below(hi) >= d[hi])
        --hi;
    for (int c = lo; c <= hi; ++c)
        d[c] = std::min(d[c], below(c));
    // Only pixels right of the first and left of the last lowered one can change, and a pass ends
    // once it is past them and has stopped changing anything. The depth just written is carried in
    // a local, not read back through memory that the colour rows might alias.
    int end = hi;
    unsigned char previous = d[lo];
    for (int c = lo + 1; c < cols; ++c) {
        if (d[c] > previous + 1) {
            previous = static_cast<unsigned char>(previous + (bw[c] != bw[c - 1] ? 1 : 0));
            d[c] = previous;
            end = c;
        } else if (c > hi) {
            break;
        } else {
            previous = d[c];
        }
    }
    if (end >= 1) {
        unsigned char next = d[end];
        for (int c = end - 1; c >= 0; --c) {
            if (d[c] > next + 1) {
                next = static_cast<unsigned char>(next + (bw[c] != bw[c + 1] ? 1 : 0));
                d[c] = next;
            } else if (c < lo) {
                break;
            } else {
                next = d[c];
            }
        }
    }
    return true;
}

// Sweeps after the first downward one: each pair lets the depth follow paths that turn once more
// between going down and going up.
constexpr int maxExtraSweeps = 2;

} // namespace

void T_AZ_Options::CalcColors() {
    FMaxx = 0;
    if (ImageRows <= 0 || ImageCols <= 0) return;
    const int cols = ImageCols;
    {
        const unsigned char* bw = BW[0];
        unsigned char* d = Depth[0];
        for (int c = 0; c < cols; ++c)
            d[c] = bw[c] >= grey ? 1 : 0;
    }
    for (int r = 1; r < ImageRows; ++r) {
        const unsigned char* bw = BW[r];
        const unsigned char* bwUp = BW[r - 1];
        const unsigned char* dUp = Depth[r - 1];
        unsigned char* d = Depth[r];
        for (int c = 0; c < cols; ++c) {
            const int v = dUp[c] + (bw[c] != bwUp[c] ? 1 : 0);
            d[c] = static_cast<unsigned char>(v > maxDepth ? v - 2 : v);
        }
        // Taking 2 away until a depth is at most its neighbour's plus one gives the neighbour's depth
        // plus one where the colours differ and the same depth where they agree (depths keep the
        // parity of their colour); at the border, 0 or 1.
        // The depth just written is carried in a local, not read back through memory that the colour
        // rows might alias.
        d[0] = static_cast<unsigned char>(d[0] & 1);
        unsigned char previous = d[0];
        for (int c = 1; c < cols; ++c) {
            if (d[c] > previous + 1)
                d[c] = static_cast<unsigned char>(previous + (bw[c] != bw[c - 1] ? 1 : 0));
            previous = d[c];
        }
        d[cols - 1] = static_cast<unsigned char>(d[cols - 1] & 1);
        unsigned char next = d[cols - 1];
        for (int c = cols - 2; c >= 0; --c) {
            if (d[c] > next + 1) d[c] = static_cast<unsigned char>(next + (bw[c] != bw[c + 1] ? 1 : 0));
            next = d[c];
        }
    }
    // The downward sweep alone lets any region open only toward the bottom look deep: in a large
    // symbol the pockets of the lower data layers then outrank the bullseye. Upward and further
    // downward sweeps count boundaries from the bottom border and along winding paths too, so that
    // only closed rings stay deep.
    {
        unsigned char* d = Depth[ImageRows - 1];
        for (int c = 0; c < cols; ++c)
            d[c] = static_cast<unsigned char>(d[c] & 1);
    }
    for (int sweep = 0; sweep < maxExtraSweeps; ++sweep) {
        bool changed = false;
        if (sweep % 2 == 0) {
            for (int r = ImageRows - 2; r >= 0; --r)
                changed |= RelaxRow(Depth[r], BW[r], Depth[r + 1], BW[r + 1], cols);
        } else {
            for (int r = 1; r < ImageRows; ++r)
                changed |= RelaxRow(Depth[r], BW[r], Depth[r - 1], BW[r - 1], cols);
        }
        if (!changed && sweep > 0) break;
    }
    // The deepest place, kept in a local so that the loop vectorises.
    unsigned char deepest = 0;
    for (int r = 1; r < ImageRows; ++r) {
        const unsigned char* d = Depth[r];
        for (int c = 0; c < cols - 1; ++c)
            deepest = std::max(deepest, d[c]);
    }
    FMaxx = deepest;
}

} // namespace az
