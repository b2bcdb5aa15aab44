// Dot-peen path: the half-scale image becomes an edge-strength image in which every dot is a
// light ring; the dots and their spacing are found, the rings are grown by a grey closing until
// neighbouring dots merge into solid modules, and the light-on-dark search runs on the result.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/cell_scan.h"
#include "datamatrix/prep_wide.h"

namespace {

// Size code of a dot of n cells, n = 0..25.
constexpr int dotSizeCode[dm::dpc + 1] = {0,  1,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                          15, 16, 17, 18, 19, 20, 21, 22, 23, 23, 24, 25, 26};

// Share of the dot image's cells that are light (an edge in every one of them) from which the image
// counts as texture throughout: dots are light rings on the dark of a flat surface, and where nearly
// every cell is light there is no such surface (pure noise gives 98%; a dot-peen symbol on a surface
// so rough that it only just reads, about 60%). A lower share would pass over such symbols.
constexpr int mostlyLightPercent = 90;

// A dot image sample above this level is an edge; a cell with at least this many of its nine samples
// on an edge is light.
constexpr int lightLevel = 24;
constexpr int lightSamples = 4;
// Cells of a row marked per chunk, their pixel columns counted first into a buffer on the stack.
constexpr int markChunk = 256;

// Columns of a chunk of the closing, computed into a buffer before they are written back.
constexpr int closeChunk = 256;

// One row of the closing for the pixels first..last of `mid`, written one pixel up and left into
// `above`. Every pixel a row writes has been read for the last time by then (the row below reads
// only its own row and the two beside it), so each output depends on unwritten input alone and a
// chunk can be computed in lanes before it is stored.
void CloseRow(uint8_t* above, const uint8_t* mid, const uint8_t* below, int first, int last) {
    if (HasWideVectors()) first = dm::CloseRowWide(above, mid, below, first, last);
    uint8_t out[closeChunk];
    for (int start = first; start <= last; start += closeChunk) {
        const int n = std::min(closeChunk, last - start + 1);
        const uint8_t* a = above + start;
        const uint8_t* m = mid + start;
        const uint8_t* b = below + start;
        for (int i = 0; i < n; i++) {
            const int m4 = std::max(std::max(a[i], b[i]), std::max(m[i - 1], m[i + 1]));
            const int d4 = std::max(std::max(a[i - 1], a[i + 1]), std::max(b[i - 1], b[i + 1]));
            out[i] = static_cast<uint8_t>((m[i] + (m4 + d4) / 2) / 2);
        }
        // The stores stop one pixel short of the first pixel of `above` the next chunk reads.
        std::memcpy(above + start - 1, out, static_cast<size_t>(n));
    }
}

// Squared distance beyond which two dots are no pair (48 pixels and a little more).
constexpr int64_t maxPairSquare = 2400;
// Side of the square buckets the dots are sorted into: two dots close enough to pair lie in the same
// bucket or in neighbouring ones.
constexpr int pairBucketSide = 49;
static_assert(static_cast<int64_t>(pairBucketSide) * pairBucketSide > maxPairSquare, "pairs span one bucket");

// The dots sorted by bucket (row of buckets, then column, then list order), so that the search for a
// dot's nearest neighbour looks at the few dots round it rather than at all of them (up to 800 on
// texture). Fixed arrays: nothing is allocated while decoding.
class PairBuckets {
  public:
    PairBuckets(const TDMDot* dots, int count) : count_(std::clamp(count, 0, dm::maxdotQ)) {
        int order[dm::maxdotQ];
        int64_t key[dm::maxdotQ];
        for (int i = 0; i < count_; i++) {
            order[i] = i;
            key[i] = keyOf(dots[i].row / pairBucketSide, dots[i].col / pairBucketSide);
        }
        std::sort(order, order + count_,
                  [&](int a, int b) { return key[a] < key[b] || (key[a] == key[b] && a < b); });
        for (int k = 0; k < count_; k++) {
            const int i = order[k];
            sortedKey_[k] = key[i];
            index_[k] = i;
            place_[k] = PackPlace(dots[i].row, dots[i].col);
        }
    }

    // The nearest dot after dot i in the list, the first of several equally near, among the dots
    // in its bucket and the eight round it: its squared distance times pairIndexRange plus its
    // index, or noPair when none lies within maxPairSquare. The smallest such value is both the
    // nearest and, among equals, the first, so the search is a plain minimum over the buckets'
    // contiguous runs, four dots a step.
    int32_t nearestLater(int i, const TDMDot& dot) const {
        const int64_t br = dot.row / pairBucketSide, bc = dot.col / pairBucketSide;
        const __m128i self = _mm_set1_epi32(i);
        const __m128i place = _mm_set1_epi32(static_cast<int32_t>(PackPlace(dot.row, dot.col)));
        const __m128i nearEnough = _mm_set1_epi32(static_cast<int32_t>(maxPairSquare) + 1);
        const __m128i none = _mm_set1_epi32(noPair);
        __m128i best = none;
        // Lanes that are nearer and after dot i replace the best.
        auto consider = [&](__m128i places, __m128i indices) {
            const __m128i step = _mm_sub_epi16(places, place);
            const __m128i d2 = _mm_madd_epi16(step, step);
            const __m128i wanted =
                _mm_and_si128(_mm_cmpgt_epi32(indices, self), _mm_cmpgt_epi32(nearEnough, d2));
            const __m128i value = _mm_or_si128(_mm_slli_epi32(d2, pairIndexBits), indices);
            const __m128i better = _mm_and_si128(wanted, _mm_cmpgt_epi32(best, value));
            best = _mm_or_si128(_mm_and_si128(better, value), _mm_andnot_si128(better, best));
        };
        for (int64_t r = br - 1; r <= br + 1; r++) {
            int k = firstAfter<false>(0, keyOf(r, bc - 1));
            const int end = firstAfter<true>(k, keyOf(r, bc + 1));
            for (; k + 4 <= end; k += 4)
                consider(_mm_loadu_si128(reinterpret_cast<const __m128i*>(place_ + k)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(index_ + k)));
            for (; k < end; k++)
                consider(_mm_cvtsi32_si128(static_cast<int32_t>(place_[k])), _mm_cvtsi32_si128(index_[k]));
        }
        int32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), best);
        return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    }

    static constexpr int pairIndexBits = 10;
    static constexpr int32_t pairIndexRange = 1 << pairIndexBits;
    static constexpr int32_t noPair = INT32_MAX;
    static_assert(dm::maxdotQ <= pairIndexRange, "a dot's index fits below the range");
    static_assert((maxPairSquare + 1) * pairIndexRange < noPair, "a pair's value stays below noPair");

  private:
    // The index of the first sorted key from `from` on that is at least `key` (orEqual: above `key`),
    // as std::lower_bound (std::upper_bound) finds it, or count_: the keys passed over are those
    // below `key` (orEqual: or equal to it). Each halving step moves by its half masked with the
    // comparison: the comparisons of neighbouring dots' searches follow no pattern, and as branches
    // they mispredicted about every other step.
    template <bool orEqual>
    int firstAfter(int from, int64_t key) const {
        int first = from, n = count_ - from;
        if (n <= 0) return from;
        auto before = [key](int64_t k) { return static_cast<int>(orEqual ? k <= key : k < key); };
        while (n > 1) {
            const int half = n / 2;
            first += half & -before(sortedKey_[first + half - 1]);
            n -= half;
        }
        return first + before(sortedKey_[first]);
    }

    // Rows and columns of dots lie well inside 32 bits, so a bucket's key orders rows first.
    static int64_t keyOf(int64_t bucketRow, int64_t bucketCol) {
        return bucketRow * (int64_t{1} << 32) + bucketCol;
    }

    // Row and column as the two 16-bit halves of a lane: dot centres lie inside the half-scale
    // image, below 2^16, and dots of neighbouring buckets differ by less than three bucket sides, so
    // the lanes' wrapping differences are exact.
    static_assert((dm::maxImageSide + 2 * dm::frameWidth) / 2 < 1 << 16, "dot centres fit 16 bits");
    static uint32_t PackPlace(int row, int col) {
        return static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(col);
    }

    int count_;
    int64_t sortedKey_[dm::maxdotQ];
    int32_t index_[dm::maxdotQ];
    uint32_t place_[dm::maxdotQ];
};

} // namespace

int TDMDecoder::DecodeDotpeenF(int pass) {
    if (HalfImage == nullptr) return 0;
    if (pass == 1) {
        // The dot image was made from the prepared working image, whose size is still current.
        HalfHeight = WorkHeight / 2 - 1;
        HalfWidth = WorkWidth / 2 - 1;
    }
    DotPeenActive = 1;
    RecognitionPass = pass;
    if (pass == 1 && DeepSearch) {
        SpotCandidateCount = 0;
        for (TDMSpot& s : SpotCandidates)
            s = TDMSpot{};
    }
    FilterDots();
    // Edges nearly everywhere: the light-on-dark search would only examine texture, and the best
    // candidate of the printed passes stands.
    if (DotImageMostlyLight && Searchable()) return ReportBestRejected(-1);
    const int prepared = pass == 2 && DeepSearch ? EqualizeImg() : RejectNoise();
    if (prepared < 0) return -1;
    const int polarity = OptMode.Polarity;
    OptMode.Polarity = 2;
    const int result = RecognizeLabelByBright(pass == 2 && DeepSearch ? 2 : 1);
    OptMode.Polarity = polarity;
    return result;
}

int TDMDecoder::FilterDots() {
    const int h = HalfHeight, w = HalfWidth;
    WorkHeight = h > 0 ? h : 0;
    WorkWidth = w > 0 ? w : 0;
    DotShift = 0;
    DotImageMostlyLight = false;
    if (h < 2 || w < 2) return 0;
    const uint8_t* q = HalfImage;
    for (int r = 0; r <= h - 2; r++) {
        const uint8_t* a = q + static_cast<size_t>(r) * w;
        const uint8_t* b = a + w;
        // The output row in a local: a store through a byte pointer could otherwise change the row
        // table, which would then be read again for every pixel and keep the loop out of lanes.
        uint8_t* out = WorkRows[r];
        for (int c = HasWideVectors() ? dm::DiagonalEdgesWide(a, b, w - 1, out) : 0; c <= w - 2; c++)
            out[c] = static_cast<uint8_t>((std::abs(b[c] - a[c + 1]) + std::abs(a[c] - b[c + 1])) / 2);
    }
    GetAllDots();
    DotPitch = DotsDensity();
    const int k = DotPitch - DotSize;
    // Grey closing: each round lifts a pixel halfway to the mean of its brightest direct and
    // diagonal neighbours and writes it one pixel up and left, behind the window still being read.
    if (k >= 2)
        for (int round = 0; round < k / 2; round++) {
            for (int r = k + 1; r <= h - 2 - k; r++)
                CloseRow(WorkRows[r - 1], WorkRows[r], WorkRows[r + 1], k + 1, w - 2 - k);
            DotShift++;
        }
    if (DeepSearch) {
        // The flat search refills its working rows from this copy of the dot image. Inside the paper
        // frame the copy goes into the working image's rows below the dot image (rows h + 1 to 2h,
        // which the half-scale search leaves alone), so that the frame copy stays whole for a second
        // framed try.
        if (FrameWidth != 0) CallerRows = WorkRows + h + 1;
        for (int r = 0; r < h; r++)
            std::memcpy(CallerRows[r], WorkRows[r], w);
    }
    return 0;
}

void TDMDecoder::GetAllDots() {
    DotCount = 0;
    CellBounds = TDMCellBounds{1, 1, WorkHeight / 3, WorkWidth / 3};
    const int64_t cells =
        static_cast<int64_t>(std::max(CellBounds.lastRow - 1, 0)) * std::max(CellBounds.lastCol - 1, 0);
    DotImageMostlyLight = cells > 0 && 100 * static_cast<int64_t>(MarkBW()) >= mostlyLightPercent * cells;
    // The scan passes over unlit cells eight at a time; a flood clears only cells it takes, so the
    // row read again after it holds what a cell-by-cell scan would find.
    const int lastRow = CellBounds.lastRow, lastCol = CellBounds.lastCol;
    for (int r = 1; r < lastRow; r++) {
        const uint8_t* const row = CellRows[r];
        for (int c = FirstMarkedCell(row, 1, lastCol - 1, dm::White_Flag); c < lastCol;
             c = FirstMarkedCell(row, c + 1, lastCol - 1, dm::White_Flag)) {
            const uint8_t cell = row[c];
            if (!(cell & dm::C_Flag) && !(cell & dm::Examined_Flag)) {
                DotCount += GetDot(r, c);
                if (DotCount > dm::maxdotQ - 1) return;
            }
        }
    }
}

int TDMDecoder::MarkBW() {
    const int lastRow = CellBounds.lastRow, lastCol = CellBounds.lastCol;
    const int fillCols = std::min(lastCol + 2, CellMapCols);
    for (int r = 0; r <= lastRow + 1 && r < CellMapRows; r++)
        std::fill(CellRows[r], CellRows[r] + std::max(fillCols, 0), dm::Examined_Flag);
    // Rows in locals: a store into the cell map could otherwise change the row tables, which would
    // then be read again for every sample. Each chunk first counts the light samples of its pixel
    // columns down the cell's three rows (in lanes), then adds the cell's three columns.
    int lightCells = 0;
    for (int r = 1; r < lastRow; r++) {
        const uint8_t* above = WorkRows[3 * r - 1];
        const uint8_t* mid = WorkRows[3 * r];
        const uint8_t* below = WorkRows[3 * r + 1];
        uint8_t* cells = CellRows[r];
        // One byte past the chunk's columns: each cell's sum reads four bytes.
        uint8_t column[3 * markChunk + 1];
        for (int first = 1; first < lastCol; first += markChunk) {
            const int n = std::min(markChunk, lastCol - first);
            const int x = 3 * first - 1;
            for (int i = 0; i < 3 * n; i++)
                column[i] = static_cast<uint8_t>((above[x + i] > lightLevel) + (mid[x + i] > lightLevel) +
                                                 (below[x + i] > lightLevel));
            column[3 * n] = 0;
            for (int k = 0; k < n; k++) {
                // The cell's three column counts (the load's low bytes, little-endian) summed into the
                // third byte of one product: each count is at most 3, so no byte carries into the next.
                uint32_t four;
                std::memcpy(&four, column + 3 * k, sizeof four);
                // The flag by arithmetic: on texture light and dark cells alternate without a pattern,
                // and the compiler's branch for a choice of two flags mispredicted.
                const int light =
                    static_cast<int>((four * 0x010101u >> 16 & 0xFFu) >= static_cast<uint32_t>(lightSamples));
                cells[first + k] =
                    static_cast<uint8_t>(dm::Examined_Flag + light * (dm::White_Flag - dm::Examined_Flag));
                lightCells += light;
            }
        }
    }
    return lightCells;
}

int TDMDecoder::GetDot(int cellRow, int cellCol) {
    // Only cells inside the ring MarkBW leaves without the light bit are light, so every step stays
    // on the map without edge checks. Packed stack entries (row << 16 | column) and the map as one
    // flat array, both in locals: a store into the map could otherwise change the members.
    uint8_t* const map = CellMap;
    const size_t stride = static_cast<size_t>(CellMapCols);
    uint64_t* const stack = SpotStack;
    int top = 0, cells = 0;
    int64_t sumR = 0, sumC = 0;
    map[static_cast<size_t>(cellRow) * stride + static_cast<size_t>(cellCol)] = 0;
    stack[top++] = static_cast<uint32_t>(cellRow) << 16 | static_cast<uint32_t>(cellCol);
    // Stacks a light neighbour and clears it; a full stack leaves the neighbour light.
    auto take = [&](uint32_t entry, uint8_t& cell) {
        if (top >= dm::stacksize || !(cell & dm::White_Flag)) return;
        cell = 0;
        stack[top++] = entry;
    };
    while (top > 0) {
        const uint32_t entry = static_cast<uint32_t>(stack[--top]);
        const int r = static_cast<int>(entry >> 16), c = static_cast<int>(entry & 0xFFFF);
        cells++;
        sumR += r;
        sumC += c;
        uint8_t* const here = map + static_cast<size_t>(r) * stride + static_cast<size_t>(c);
        take(entry + 1, here[1]);
        take(entry - 1, here[-1]);
        take(entry + 0x10000u, here[stride]);
        take(entry - 0x10000u, here[-static_cast<ptrdiff_t>(stride)]);
    }
    SpotCellCount = cells;
    const int n = SpotCellCount;
    if (n > dm::dpc || DotCount >= dm::maxdotQ) return 0;
    Dots[DotCount] =
        TDMDot{static_cast<int>(3 * sumR / n + 1), static_cast<int>(3 * sumC / n + 1), dotSizeCode[n], 0};
    return 1;
}

int TDMDecoder::DotsDensity() {
    DotPitch = 0;
    DotSize = 0;
    if (DotCount < 21) return 0;
    std::memset(PairHistogram, 0, sizeof PairHistogram);
    const PairBuckets buckets(Dots, DotCount);
    int kept = 0;
    for (int i = 0; i < DotCount; i++) {
        if (Dots[i].pairDistance == 0) {
            // The nearest later dot, the first of several equally near; further than 48 pixels it is
            // no pair, so only the buckets round the dot's own are looked at.
            const int32_t nearestValue = buckets.nearestLater(i, Dots[i]);
            if (nearestValue == PairBuckets::noPair) continue;
            const int nearest = static_cast<int>(nearestValue % PairBuckets::pairIndexRange);
            const int64_t least = nearestValue / PairBuckets::pairIndexRange;
            const int distance = static_cast<int>(std::sqrt(static_cast<double>(least)));
            Dots[i].pairDistance = distance;
            Dots[nearest].pairDistance = distance;
            PairHistogram[distance]++;
        }
        Dots[kept++] = Dots[i];
    }
    DotCount = kept;
    int t = PairHistogram[0] + PairHistogram[1] + PairHistogram[2];
    int best = 1, pitch = 3;
    for (int d = 3; d <= 49; d++) {
        t += PairHistogram[d];
        const int window = PairHistogram[d - 1] + PairHistogram[d] + PairHistogram[d + 1];
        if (window > best) {
            best = window;
            pitch = d;
        }
        if (t >= DotCount) break;
    }
    int sum = 0, count = 0;
    for (int i = 0; i < DotCount; i++)
        if (Dots[i].pairDistance >= pitch - 1 && Dots[i].pairDistance <= pitch + 1) {
            sum += Dots[i].size;
            count++;
        }
    DotSize = count > 0 ? sum / count : 0;
    return pitch;
}
