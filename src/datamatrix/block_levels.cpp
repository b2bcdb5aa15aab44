// Low-resolution block maps of the working image: per block the grey level of dark and of light
// modules and a threshold between them. Blocks that look like symbol texture (two clear histogram
// peaks, many level reversals, neighbours that agree) become seeds, and their levels spread to the
// blocks around them, so that blocks near a symbol get levels even where they are nearly all dark or
// all light.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/prep_wide.h"

namespace {

constexpr int histBins = dm::lobrightQ + 1;
constexpr int listCapacity = 16000; // block list entries kept in the fill stack
constexpr int firstThreshold = 100; // seed criterion taken without question
constexpr int lowestThreshold = 60; // below it no weak block becomes a seed
// Widest block: 96 blocks across the widest image inside its frame.
constexpr int maxBlockSide = (dm::maxImageSide + 2 * dm::frameWidth) / dm::lomaxcol + 1;
constexpr int countLanes = dm::blockCountLanes;
// Pixels of an image row binned at a time: whole blocks, at least the widest.
constexpr int countChunk = 4096;
static_assert(countChunk >= maxBlockSide, "a block's row fits the bin buffers");

// A histogram with four empty bins on either side, so that the peak search reads past its ends
// without a test.
struct PaddedHistogram {
    static constexpr int pad = 4;
    int bins[histBins + 2 * pad];

    explicit PaddedHistogram(const uint16_t* hist) {
        std::fill(bins, bins + pad, 0);
        std::copy(hist, hist + histBins, bins + pad);
        std::fill(bins + pad + histBins, bins + 2 * pad + histBins, 0);
    }
    int operator()(int k) const { return bins[k + pad]; }
};

// Looks for a peak of the block histogram from one end: a bin larger than the three bins after it that
// holds enough pixels, before the running mass passes the share of the other colour. `dir` is +1 from
// the dark end (starting at `from` = lo), -1 from the light end (starting at `from` = hi). Returns the bin
// of the peak or -1.
int findPeak(const PaddedHistogram& bin, int lo, int hi, int from, int dir, int massLimit, int leastPeak,
             int k6, int k4) {
    // The search stays within three bins of lo and hi, and reads four bins ahead.
    int leastWindow = 2 * leastPeak;
    int i = from;
    int sum = bin(i) + bin(i + dir) + bin(i + 2 * dir) + bin(i + 3 * dir);
    for (;;) {
        if ((dir > 0 ? i > hi - 3 : i < lo + 3) || sum >= massLimit) return -1;
        const int h = bin(i);
        // One branch on all five tests (they read nothing that could fail): each alone is too
        // irregular along a histogram to predict, and together they nearly always fail.
        if (static_cast<int>(h > bin(i + dir)) & static_cast<int>(h > bin(i + 2 * dir)) &
            static_cast<int>(h > bin(i + 3 * dir)) & static_cast<int>(sum >= leastWindow) &
            static_cast<int>(h >= leastPeak))
            return i;
        sum += bin(i + 4 * dir);
        // Both ends count their distance from the dark end of the histogram. The least peak halves
        // at k6, and both it and the least window at k4 (unless k4 is k6): shifts, not branches, since
        // the two bins come at no place a predictor learns. Both are not negative, so a shift halves.
        const int atK6 = static_cast<int>(i - lo == k6);
        const int atK4 = static_cast<int>(i - lo == k4) & (atK6 ^ 1);
        leastPeak >>= atK6 | atK4;
        leastWindow >>= atK4;
        i += dir;
    }
}

// The darkest filled bin below bin 60, or 60; the lightest filled bin from bin 4 up, or 3. Four bins
// (one 64-bit word, the first bin in its low bits) are tested at a time: blocks of even paper leave
// most bins empty.
constexpr int lowSearchEnd = 60;
constexpr int highSearchEnd = 4;
static_assert(lowSearchEnd % 4 == 0 && highSearchEnd % 4 == 0 && histBins % 4 == 0, "whole words");

inline uint64_t binWord(const uint16_t* hist, int b) {
    uint64_t word;
    std::memcpy(&word, hist + b, sizeof word);
    return word;
}

int firstFilled(const uint16_t* hist) {
    for (int b = 0; b < lowSearchEnd; b += 4)
        if (const uint64_t word = binWord(hist, b)) return b + __builtin_ctzll(word) / 16;
    return lowSearchEnd;
}

int lastFilled(const uint16_t* hist) {
    for (int b = histBins - 4; b >= highSearchEnd; b -= 4)
        if (const uint64_t word = binWord(hist, b)) return b + (63 - __builtin_clzll(word)) / 16;
    return highSearchEnd - 1;
}

// Entries of one block's (or tile's) lane histograms. A row of blocks or tiles keeps its histograms
// side by side, and a pixel's place in them fits 16 bits.
constexpr int laneEntries = countLanes * histBins;
static_assert(TDMBinTiles::maxCuts * laneEntries <= 65536, "a tile row's lane histograms are 16-bit indexed");
static_assert(dm::lomaxcol * laneEntries <= 65536, "a block row's lane histograms are 16-bit indexed");
static_assert(dm::ReversalLanes::lanes >= dm::lomaxcol &&
                  dm::ReversalLanes::lanes % dm::ReversalLanes::multiple == 0,
              "a row of blocks walks in whole vectors of lanes");

// Where each pixel of a span of `width` pixels is counted: the lane histograms of the block or tile
// that holds it (`cuts`: the pieces' starts relative to the span, then its end), a lane by column in
// turn, so that a run of equal bins does not wait on its own previous count. Which lane a pixel goes
// to does not change the sum of the lanes.
inline void laneOffsets(const int* cuts, int pieces, uint16_t* offsets) {
    for (int j = 0; j < pieces; ++j)
        for (int x = cuts[j]; x < cuts[j + 1]; ++x)
            offsets[x] = static_cast<uint16_t>(j * laneEntries + (x % countLanes) * histBins);
}

// Counts `width` pixels of row p (q the row below) into the lane histograms at counts, each pixel by
// its bin, the mean of its 2 x 2 neighbourhood in steps of four grey levels. The histogram entries
// are formed first (a loop the compiler vectorises), then counted.
inline void countSpan(const unsigned char* p, const unsigned char* q, int width, const uint16_t* offsets,
                      uint16_t* entries, uint16_t* counts) {
    for (int x = HasWideVectors() ? dm::BinEntriesWide(p, q, width, offsets, entries) : 0; x < width; ++x)
        entries[x] = static_cast<uint16_t>(offsets[x] +
                                           (static_cast<uint16_t>(p[x] + q[x] + p[x + 1] + q[x + 1]) >> 4));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        ++counts[entries[x]];
        ++counts[entries[x + 1]];
        ++counts[entries[x + 2]];
        ++counts[entries[x + 3]];
    }
    for (; x < width; ++x)
        ++counts[entries[x]];
}

inline int blockIndex(const TDMDecoder& d, int r, int c) {
    return r * d.BlockCols + c;
}

// The block list kept in the engine's fill stack: seeds first, then the blocks their levels reached.
struct BlockList {
    TDMDecoder& d;
    int size = 0;
    // How many blocks of each block's 3 x 3 neighbourhood are in the list, and, for a block the growing
    // sweep turned down, that number plus one when it did. A block turned down is judged from its
    // neighbourhood's levels and which of them are in the list; nothing else changes while it stays
    // out (only blocks taken in get new levels, and no block is turned down before the list holds 16),
    // so within a sweep it is turned down again until a neighbour joins the list.
    // Both kept in the engine, not on the stack, beside the rest of the block state.
    uint8_t* grownAround;
    uint8_t* turnedDown; // cleared by each growing sweep

    explicit BlockList(TDMDecoder& decoder)
        : d(decoder), grownAround(decoder.BlockGrownAround), turnedDown(decoder.BlockTurnedDown) {
        std::fill(grownAround, grownAround + d.BlockRows * d.BlockCols, 0);
    }

    bool append(int r, int c) {
        if (size >= listCapacity) return false;
        d.BlockGrown[blockIndex(d, r, c)] = 1;
        for (int i = std::max(r - 1, 0); i <= std::min(r + 1, d.BlockRows - 1); ++i)
            for (int j = std::max(c - 1, 0); j <= std::min(c + 1, d.BlockCols - 1); ++j)
                ++grownAround[blockIndex(d, i, j)];
        d.FillStackRows[size] = static_cast<int16_t>(r);
        d.FillStackCols[size] = static_cast<int16_t>(c);
        ++size;
        return true;
    }

    // A criterion is at most (21 + 9 + 8) * 4 = 152: the bonus, nine blocks' crossings over the most
    // any block has, and the deviation term. The buckets leave that sum room to grow for 4 KB of counts
    // on the stack (only those up to the largest criterion are cleared); a larger criterion is sorted
    // by comparisons.
    static constexpr int critBuckets = 1024;

    // Lists the blocks with a criterion above 0 in `order`, highest first and in row order among
    // equals; answers how many. A counting sort, branch-free over the blocks: every block goes to the
    // bucket of its criterion (those not above 0 to one past the rest), and buckets in row order keep
    // equal criteria in row order. Comparisons would branch as randomly as the criteria fall.
    int sortByCriterion(int16_t* order) const {
        const int blocks = d.BlockRows * d.BlockCols;
        int most = 0;
        for (int k = 0; k < blocks; ++k)
            most = std::max(most, static_cast<int>(d.BlockCrit[k]));
        if (most >= critBuckets) {
            int candidates = 0;
            for (int k = 0; k < blocks; ++k)
                if (d.BlockCrit[k] > 0) order[candidates++] = static_cast<int16_t>(k);
            std::sort(order, order + candidates, [this](int a, int b) {
                return d.BlockCrit[a] != d.BlockCrit[b] ? d.BlockCrit[a] > d.BlockCrit[b] : a < b;
            });
            return candidates;
        }
        // Bucket most - crit for a criterion above 0, bucket `most` for the rest.
        int next[critBuckets + 1];
        std::fill(next, next + most + 1, 0);
        for (int k = 0; k < blocks; ++k)
            ++next[most - std::max(static_cast<int>(d.BlockCrit[k]), 0)];
        const int candidates = blocks - next[most];
        for (int b = 0, start = 0; b <= most; ++b) {
            const int size = next[b];
            next[b] = start;
            start += size;
        }
        for (int k = 0; k < blocks; ++k)
            order[next[most - std::max(static_cast<int>(d.BlockCrit[k]), 0)]++] = static_cast<int16_t>(k);
        return candidates;
    }

    void selectSeeds() {
        const int blocks = d.BlockRows * d.BlockCols;
        int threshold = firstThreshold;
        int leastSeeds = 8;
        // The blocks with a criterion above 0, highest first and the first in row order among equals:
        // the order in which GetBestCrit would take them one by one (nothing else changes a criterion
        // meanwhile), sorted once.
        int16_t order[dm::lomaxrow * dm::lomaxcol];
        const int candidates = sortByCriterion(order);
        for (int i = 0; i < candidates; ++i) {
            const int k = order[i];
            const int crit = d.BlockCrit[k];
            d.BlockCrit[k] = -101;
            if (crit < threshold && size > leastSeeds) {
                // Texture weaker than the threshold: take it only while few seeds exist on a large grid.
                if (blocks < 64) return;
                leastSeeds = std::min(23, std::max(leastSeeds, blocks / 32 + 8));
                if (size > leastSeeds + 1) return;
                threshold = crit - 10;
                if (threshold < lowestThreshold) return;
            }
            if (!append(k / d.BlockCols, k % d.BlockCols) || size >= listCapacity) return;
        }
    }

    void grow() {
        for (int sweep = 1; sweep <= 2; ++sweep) {
            // The second sweep takes blocks the first turned down.
            std::fill(turnedDown, turnedDown + d.BlockRows * d.BlockCols, 0);
            for (int e = 0; e < size; ++e) {
                const int er = d.FillStackRows[e], ec = d.FillStackCols[e];
                // A block whose whole neighbourhood is in the list reaches nothing: most of them, once
                // the levels have spread.
                const int around = (std::min(er + 1, d.BlockRows - 1) - std::max(er - 1, 0) + 1) *
                                   (std::min(ec + 1, d.BlockCols - 1) - std::max(ec - 1, 0) + 1);
                if (grownAround[blockIndex(d, er, ec)] == around) continue;
                for (int k = 0; k < 8; ++k) {
                    const int nr = er + dm::aroundi8[k];
                    const int nc = ec + dm::aroundj8[k];
                    if (nr < 0 || nr >= d.BlockRows || nc < 0 || nc >= d.BlockCols) continue;
                    const int n = blockIndex(d, nr, nc);
                    if (d.BlockGrown[n] || turnedDown[n] == grownAround[n] + 1) continue;
                    const int mid = d.BlockMid[n];
                    int L = d.BlockLight[n];
                    int D = d.BlockDark[n];
                    int SL = 0, SD = 0, count = 0;
                    if (mid > 0) {
                        SL = L;
                        SD = D;
                        count = 1;
                    }
                    int maxL = 0, minD = 255;
                    if (D >= 0) {
                        maxL = L;
                        minD = D;
                    }
                    const int t = static_cast<int>((L - D) * 0.18);
                    int similar = 0, dissimilar = 0;
                    // Masks, not branches: which neighbours are grown, agree or have levels follows the
                    // page. A neighbour without levels offers 0 light and 255 dark, which change
                    // nothing: maxL starts at 0 or a level and minD at 255 or a level of a block not
                    // yet grown, which is at most 255.
                    const int midMask = -static_cast<int>(mid > 0);
                    for (int i = std::max(nr - 1, 0); i <= std::min(nr + 1, d.BlockRows - 1); ++i)
                        for (int j = std::max(nc - 1, 0); j <= std::min(nc + 1, d.BlockCols - 1); ++j) {
                            const int m = blockIndex(d, i, j);
                            const int light = d.BlockLight[m], dark = d.BlockDark[m];
                            const int grown = d.BlockGrown[m];
                            const int grownMask = -grown;
                            SL += light & grownMask;
                            SD += dark & grownMask;
                            count += grown;
                            const int close = static_cast<int>(std::abs(mid - d.BlockMid[m]) < t);
                            similar += close & grownMask & midMask;
                            dissimilar += (close ^ 1) & grownMask & midMask;
                            const int levelled = -(static_cast<int>(light >= 0) & static_cast<int>(dark >= 0));
                            maxL = std::max(maxL, light & levelled);
                            minD = std::min(minD, 255 + ((dark - 255) & levelled));
                        }
                    if (count == 0) continue;
                    const int aL = SL / count;
                    const int aD = SD / count + 1;
                    // Levels blended with the widest neighbours, taken only in the second sweep.
                    const int lateL = (SL + maxL) / (count + 1);
                    const int lateD = (SD + minD) / (count + 1) + 1;
                    bool accept = false;
                    if (similar >= 6) {
                        accept = true;
                    } else if (size < 16) {
                        L = aL;
                        D = aD;
                        accept = true;
                    } else if (count > 1 && (D < 0 || mid != -1)) {
                        if (count > 2 && (7 * (aL - aD)) / 4 < maxL - minD) {
                            L = (aL + maxL) / 2;
                            D = (aD + minD + 1) / 2;
                            accept = true;
                        } else if (D < aD || aL < L) {
                            L = lateL;
                            D = lateD;
                            accept = sweep == 2;
                        } else {
                            if (similar < 2 || dissimilar > 1) {
                                L = aL;
                                D = aD;
                            }
                            accept = true;
                        }
                    } else if (count > 1) {
                        if (9 * L < aD + 8 * aL) {
                            if (9 * D <= aL + 8 * aD) {
                                D = (aD + D + 1) / 2;
                                L = aL;
                            }
                        } else {
                            L = (aL + L) / 2;
                            D = aD;
                        }
                        if (L - D < 5) {
                            L = lateL;
                            D = lateD;
                            accept = sweep == 2;
                        } else {
                            accept = true;
                        }
                    }
                    if (!accept) {
                        turnedDown[n] = static_cast<uint8_t>(grownAround[n] + 1);
                        continue;
                    }
                    d.BlockMid[n] = static_cast<int16_t>((D + L) / 2);
                    d.BlockLight[n] = static_cast<int16_t>(L);
                    d.BlockDark[n] = static_cast<int16_t>(D);
                    if (!append(nr, nc)) return;
                }
            }
        }
    }
};

} // namespace

int TDMDecoder::ExploreImage() {
    if (WorkHeight < 10 && WorkWidth < 10) return 0;
    SmoothFax();
    SetLoInfo();
    if (BlockRows <= 0 || BlockCols <= 0 || BlockRows * BlockCols >= dm::stacksize) return 0;
    CalcLoContrast();
    SetLoCrits();
    BlockList list(*this);
    list.selectSeeds();
    list.grow();
    return 0;
}

int TDMDecoder::SetLoInfo() {
    if (BlockRows <= 0 || BlockCols <= 0) return 0;
    const int n = BlockRows * BlockCols;
    std::fill(BlockLight, BlockLight + n, -1);
    std::fill(BlockDark, BlockDark + n, -1);
    std::fill(BlockMid, BlockMid + n, -1);
    std::fill(BlockCrit, BlockCrit + n, -100);
    std::fill(BlockCrossings, BlockCrossings + n, 0);
    std::fill(BlockGrown, BlockGrown + n, 0);
    std::fill(BlockMin, BlockMin + n, 255);
    std::fill(BlockMax, BlockMax + n, 0);
    std::fill(FirstLight, FirstLight + n, 0);
    std::fill(FirstDark, FirstDark + n, 255);
    MaxCrossings = 1;
    if (BinTiles.use == TDMBinTiles::Use::Off || DotPeenActive) {
        // Cleared once: each block's histograms are cleared again as they are added up.
        std::fill(BlockRowCounts, BlockRowCounts + static_cast<size_t>(BlockCols) * laneEntries, 0);
        for (int r = 0; r < BlockRows; ++r) {
            CountBlockRow(r);
            for (int c = 0; c < BlockCols; ++c)
                CalcLoInfo(r, c);
        }
        return 0;
    }
    if (BinTiles.use == TDMBinTiles::Use::Record) {
        CountBinTiles();
        BinTiles.valid = true;
    }
    for (int r = 0; r < BlockRows; ++r)
        for (int c = 0; c < BlockCols; ++c) {
            TiledBlockHistogram(r, c);
            LevelsFromHistogram(r, c);
        }
    return 0;
}

void TDMDecoder::CountBlockRow(int r) {
    // Each pixel is binned by the mean of its 2 x 2 neighbourhood, along the image row (whole blocks at
    // a time, as many as the buffers hold), into the four histograms of its block, which CalcLoInfo
    // left clear. The counts are 16 bits and wrap, as the block histogram they add up to does.
    const int B = BlockSize;
    const int rowEnd = std::min(B * (r + 1), WorkHeight - 1);
    const int rowWidth = std::min(B * BlockCols, WorkWidth - 1); // no block counts the last column
    uint16_t offsets[countChunk];
    uint16_t entries[countChunk];
    int cuts[TDMBinTiles::maxCuts + 1];
    for (int first = 0; first < BlockCols;) {
        // At least one block: a block is never wider than the buffers.
        int last = first;
        while (last + 1 < BlockCols && B * (last + 2) - B * first <= countChunk)
            ++last;
        const int x0 = B * first;
        const int width = std::min(B * (last + 1), rowWidth) - x0;
        if (width > 0) {
            for (int c = first; c <= last; ++c)
                cuts[c - first] = std::min(B * c, rowWidth) - x0;
            cuts[last + 1 - first] = width;
            laneOffsets(cuts, last + 1 - first, offsets);
            uint16_t* counts = BlockRowCounts + static_cast<size_t>(first) * laneEntries;
            for (int y = B * r; y < rowEnd; ++y)
                countSpan(WorkRows[y] + x0, WorkRows[y + 1] + x0, width, offsets, entries, counts);
        }
        first = last + 1;
    }
}

void TDMDecoder::CalcLoInfo(int r, int c) {
    uint16_t* counts = BlockRowCounts + static_cast<size_t>(c) * laneEntries;
    // The histogram keeps 16-bit counts: the total wraps exactly as counting into it one by one would.
    // The block's lanes are cleared for the next row of blocks.
    uint16_t* hist = BlockHistogram;
    for (int b = 0; b < histBins; ++b) {
        hist[b] = static_cast<uint16_t>(counts[b] + counts[histBins + b] + counts[2 * histBins + b] +
                                        counts[3 * histBins + b]);
        counts[b] = counts[histBins + b] = counts[2 * histBins + b] = counts[3 * histBins + b] = 0;
    }
    LevelsFromHistogram(r, c);
}

void TDMDecoder::LevelsFromHistogram(int r, int c) {
    const int B = BlockSize;
    const int k = blockIndex(*this, r, c);
    const int rowEnd = std::min(B * (r + 1), WorkHeight - 1);
    const int colEnd = std::min(B * (c + 1), WorkWidth - 1);
    const int width = colEnd - B * c;
    const int n = width > 0 && rowEnd > B * r ? width * (rowEnd - B * r) : 0;
    const uint16_t* hist = BlockHistogram;
    int lo = firstFilled(hist);
    if (lo == lowSearchEnd) lo = histBins - 1;
    int hi = lastFilled(hist);
    if (hi < highSearchEnd) hi = 0;
    BlockMin[k] = static_cast<uint8_t>(4 * lo);
    BlockMax[k] = static_cast<uint8_t>(4 * hi);
    BlockLight[k] = BlockDark[k] = BlockMid[k] = -1;
    if (hi < lo + 3) return;

    const int massLimit = static_cast<int>((1 - LineDensity) * n);
    const int span = hi - lo;
    const int k6 = span > 11 ? span / 6 : 2;
    const int k4 = span > 11 ? span / 4 : 3;
    const int leastPeak = static_cast<int>(n * 1.5 * 4 / 256); // brhistmax x brightstep / 256
    const PaddedHistogram padded(hist);
    int darkBin = findPeak(padded, lo, hi, lo, +1, massLimit, leastPeak, k6, k4);
    int lightBin = findPeak(padded, lo, hi, hi, -1, massLimit, leastPeak, k6, k4);
    int dark = darkBin >= 0 ? 4 * (darkBin + 1) : -1;
    int light = lightBin >= 0 ? 4 * lightBin : -1;
    const bool both = dark >= 0 && light >= 0;
    if (both && light < dark)
        light = dark = (light + dark) / 2;
    else if (dark < 0)
        dark = light;
    else if (light < 0)
        light = dark;
    BlockLight[k] = FirstLight[k] = static_cast<int16_t>(light);
    BlockDark[k] = FirstDark[k] = static_cast<int16_t>(dark);
    if (both && light - dark > 4) BlockMid[k] = static_cast<int16_t>(std::min(255, (light + dark + 1) / 2));
}

namespace {

// Starts of the tiles along one side of `size` pixels (bins exist up to size - 2): every multiple of
// the block size and every multiple less the frame width, then the end; 0 when they do not fit.
int tileStarts(int size, int blockSize, int frame, int* start) {
    const int end = size - 1;
    int n = 0;
    for (int a = 0, b = blockSize - frame; std::min(a, b) < end;) {
        if (n >= TDMBinTiles::maxCuts) return 0;
        const int next = std::min(a, b);
        start[n++] = next;
        if (a == next) a += blockSize;
        if (b == next) b += blockSize;
    }
    start[n] = std::max(end, 0);
    return n;
}

// Bin of a pixel: the mean of its 2 x 2 neighbourhood in steps of four grey levels.
inline int binAt(uint8_t* const* rows, int y, int x) {
    return (rows[y][x] + rows[y + 1][x] + rows[y][x + 1] + rows[y + 1][x + 1]) / 16;
}

// The first of the n ascending starts that is at least v, or n: std::lower_bound without a branch on
// the comparisons, which a block's place among the tiles makes as good as random to a predictor.
int firstAtLeast(const int* starts, int n, int v) {
    if (n <= 0) return 0;
    const int* base = starts;
    for (int len = n; len > 1;) {
        const int half = len / 2;
        base += half & -static_cast<int>(base[half - 1] < v);
        len -= half;
    }
    return static_cast<int>(base - starts) + static_cast<int>(*base < v);
}

// Adds the tiles of plain-image rows y0..y1 - 1 and columns x0..x1 - 1 (tile borders) into `hist`;
// answers the pixels they hold.
int addTiles(const TDMBinTiles& t, int y0, int y1, int x0, int x1, uint16_t* hist) {
    if (y0 >= y1 || x0 >= x1) return 0;
    const int i0 = firstAtLeast(t.rowStart, t.rows, y0);
    const int j0 = firstAtLeast(t.colStart, t.cols, x0);
    for (int i = i0; i < t.rows && t.rowStart[i] < y1; ++i)
        for (int j = j0; j < t.cols && t.colStart[j] < x1; ++j) {
            const uint16_t* tile = t.counts.get() + (static_cast<size_t>(i) * t.cols + j) * histBins;
            for (int b = 0; b < histBins; ++b)
                hist[b] = static_cast<uint16_t>(hist[b] + tile[b]);
        }
    return (y1 - y0) * (x1 - x0);
}

// Makes room for `n` entries; false when there is no memory.
bool reserve(std::unique_ptr<uint16_t[]>& buffer, std::size_t& size, std::size_t n) {
    if (size >= n) return true;
    buffer.reset(CHECK_ALLOC(new (std::nothrow) uint16_t[n]));
    size = buffer ? n : 0;
    return buffer != nullptr;
}

} // namespace

void TDMDecoder::PlanBinTiles(bool asGiven) {
    TDMBinTiles& t = BinTiles;
    t.use = TDMBinTiles::Use::Off;
    // Only an unfiltered, unsmoothed image inside its frame has the plain pass's bins away from the frame.
    if (!asGiven || OptMode.MarkingType == 2 || BlockRows <= 0 || BlockCols <= 0) return;
    const int F = dm::frameWidth;
    if (FrameWidth == 0) {
        // Counted only when a printed pass will add its blocks up and a framed retry may follow.
        if (OptMode.MarkingType == 1 || FrameCopyState != FrameCopy::Wanted || WorkHeight < 2 ||
            WorkWidth < 2 || BlockSizeFor(WorkHeight + 2 * F, WorkWidth + 2 * F) != BlockSize)
            return;
        t.height = WorkHeight;
        t.width = WorkWidth;
        t.blockSize = BlockSize;
        t.rows = tileStarts(WorkHeight, BlockSize, F, t.rowStart);
        t.cols = tileStarts(WorkWidth, BlockSize, F, t.colStart);
        if (t.rows <= 0 || t.cols <= 0) return;
        const std::size_t tiles = static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(t.cols);
        if (!reserve(t.counts, t.countsSize, tiles * histBins) ||
            !reserve(t.lanes, t.lanesSize, static_cast<std::size_t>(t.cols) * countLanes * histBins))
            return;
        t.use = TDMBinTiles::Use::Record;
        return;
    }
    if (t.valid && FrameWidth == F && WorkHeight == t.height + 2 * F && WorkWidth == t.width + 2 * F &&
        BlockSize == t.blockSize)
        t.use = TDMBinTiles::Use::Reuse;
}

void TDMDecoder::CountBinTiles() {
    // As CountBlockRow, but into the tiles of the whole image, the bins of every pixel that has them.
    const TDMBinTiles& t = BinTiles;
    uint16_t offsets[countChunk];
    uint16_t entries[countChunk];
    int cuts[TDMBinTiles::maxCuts + 1];
    // The lanes are cleared once here, and again as each tile row is folded into its tiles.
    uint16_t* lanes = t.lanes.get();
    std::fill(lanes, lanes + static_cast<size_t>(t.cols) * laneEntries, 0);
    // The pieces of the rows binned at a time: whole tiles, as many as the buffers hold.
    int chunkFirst[TDMBinTiles::maxCuts + 1];
    int chunks = 0;
    for (int first = 0; first < t.cols; ++chunks) {
        chunkFirst[chunks] = first;
        int last = first;
        while (last + 1 < t.cols && t.colStart[last + 2] - t.colStart[first] <= countChunk)
            ++last;
        first = last + 1;
    }
    chunkFirst[chunks] = t.cols;
    auto chunkOffsets = [&](int k) {
        const int first = chunkFirst[k], end = chunkFirst[k + 1];
        for (int j = first; j <= end; ++j)
            cuts[j - first] = t.colStart[j] - t.colStart[first];
        laneOffsets(cuts, end - first, offsets);
    };
    // A row that fits the buffers (most images) places its pixels once for the whole image.
    if (chunks == 1) chunkOffsets(0);
    for (int i = 0; i < t.rows; ++i) {
        for (int k = 0; k < chunks; ++k) {
            const int first = chunkFirst[k], end = chunkFirst[k + 1];
            const int x0 = t.colStart[first];
            const int width = t.colStart[end] - x0;
            if (chunks > 1) chunkOffsets(k);
            uint16_t* counts = lanes + static_cast<size_t>(first) * laneEntries;
            for (int y = t.rowStart[i]; y < t.rowStart[i + 1]; ++y)
                countSpan(WorkRows[y] + x0, WorkRows[y + 1] + x0, width, offsets, entries, counts);
        }
        for (int j = 0; j < t.cols; ++j) {
            uint16_t* counts = lanes + static_cast<size_t>(j) * laneEntries;
            uint16_t* tile = t.counts.get() + (static_cast<size_t>(i) * t.cols + j) * histBins;
            for (int b = 0; b < histBins; ++b) {
                tile[b] = static_cast<uint16_t>(counts[b] + counts[histBins + b] + counts[2 * histBins + b] +
                                                counts[3 * histBins + b]);
                counts[b] = counts[histBins + b] = counts[2 * histBins + b] = counts[3 * histBins + b] = 0;
            }
        }
    }
}

void TDMDecoder::TiledBlockHistogram(int r, int c) {
    const TDMBinTiles& t = BinTiles;
    const int B = BlockSize;
    uint16_t* hist = BlockHistogram;
    std::fill(hist, hist + histBins, 0);
    // The pixels the block counts: no block counts the last row or column, which have no bins.
    const int y0 = B * r, y1 = std::min(B * (r + 1), WorkHeight - 1);
    const int x0 = B * c, x1 = std::min(B * (c + 1), WorkWidth - 1);
    if (y0 >= y1 || x0 >= x1) return;
    if (t.use == TDMBinTiles::Use::Record) {
        addTiles(t, y0, y1, x0, x1, hist);
        return;
    }
    // Inside the frame: the bins wholly inside the image are the plain pass's, those on the row or
    // column next to the frame are counted here, and all others lie wholly in the frame's paper.
    const int F = FrameWidth, H = t.height, W = t.width;
    const int inTop = std::max(y0, F), inBottom = std::min(y1, F + H - 1);
    const int inLeft = std::max(x0, F), inRight = std::min(x1, F + W - 1);
    int counted = inTop < inBottom && inLeft < inRight
                      ? addTiles(t, inTop - F, inBottom - F, inLeft - F, inRight - F, hist)
                      : 0;
    const int edgeRows[2] = {F - 1, F + H - 1}, edgeCols[2] = {F - 1, F + W - 1};
    for (int y : edgeRows)
        if (y >= y0 && y < y1)
            for (int x = x0; x < x1; ++x, ++counted)
                ++hist[binAt(WorkRows, y, x)];
    for (int x : edgeCols)
        if (x >= x0 && x < x1)
            for (int y = y0; y < y1; ++y)
                if (y != edgeRows[0] && y != edgeRows[1]) {
                    ++hist[binAt(WorkRows, y, x)];
                    ++counted;
                }
    const int paper = (y1 - y0) * (x1 - x0) - counted;
    uint16_t& paperBin = hist[(4 * FramePaper) / 16];
    paperBin = static_cast<uint16_t>(paperBin + paper);
}

namespace {

// The level-reversal walk of one block's diagonals, one pixel at a time. Masks rather than branches:
// on texture and noise the reversals follow no pattern a predictor learns (and the compiler turns
// plain selections back into branches).
struct ReversalWalk {
    int lo, hi, dir = 0, lastDir = 0, count = 0, tolerance;

    void visit(int v) {
        const int below = -static_cast<int>(v < lo);
        const int above = -static_cast<int>(v > hi) & ~below;
        lo += (v - lo) & below;
        hi += (v - hi) & above;
        dir += ((-1 - dir) & below) + ((1 - dir) & above);
        const int reversal = -static_cast<int>((dir != lastDir) & (hi - lo > tolerance));
        count += reversal & static_cast<int>(lastDir != 0);
        lo += (v - lo) & reversal;
        hi += (v - hi) & reversal;
        lastDir += (dir - lastDir) & reversal;
    }
};

} // namespace

void TDMDecoder::CalcLoContrast() {
    const int B = BlockSize;
    dm::ReversalLanes lanes;
    int first[dm::lomaxcol], blockOf[dm::lomaxcol];
    for (int r = 0; r < BlockRows; ++r) {
        // Blocks inside the searched image walk in lanes; a block that reaches past it (the half-scale
        // search keeps the full-size grid) is walked alone over its pixels inside the image.
        int n = 0;
        for (int c = 0; c < BlockCols; ++c) {
            const int k = blockIndex(*this, r, c);
            if (BlockMid[k] <= 0) continue;
            const int tolerance = (BlockLight[k] - BlockDark[k] + 5) / 8;
            const int start = WorkRows[B * r][B * c];
            if (B * (r + 1) <= WorkHeight && B * (c + 1) <= WorkWidth) {
                blockOf[n] = k;
                first[n] = B * c;
                lanes.lo[n] = lanes.hi[n] = static_cast<int16_t>(start);
                lanes.dir[n] = lanes.lastDir[n] = lanes.count[n] = 0;
                lanes.tolerance[n] = static_cast<int16_t>(tolerance);
                ++n;
                continue;
            }
            ReversalWalk walk{start, start, 0, 0, 0, tolerance};
            auto visit = [&](int y, int x) {
                if (y < WorkHeight && x >= 0 && x < WorkWidth) walk.visit(WorkRows[y][x]);
            };
            for (int s = 1; s < B; ++s)
                visit(B * r + s, B * c + s);
            for (int s = 1; s < B; ++s)
                visit(B * r + s, B * (c + 1) - 1 - s);
            BlockCrossings[k] = static_cast<uint16_t>(walk.count);
            MaxCrossings = std::max(MaxCrossings, walk.count);
        }
        if (n == 0) continue;
        // Whole vectors of lanes: the lanes past the blocks stay at rest (no pixel, no level).
        const int all =
            (n + dm::ReversalLanes::multiple - 1) / dm::ReversalLanes::multiple * dm::ReversalLanes::multiple;
        for (int i = n; i < all; ++i)
            lanes.lo[i] = lanes.hi[i] = lanes.dir[i] = lanes.lastDir[i] = lanes.count[i] =
                lanes.tolerance[i] = lanes.v[i] = 0;
        const bool wide = HasWideVectors();
        auto step = [&] {
            if (wide)
                dm::StepReversalsWide(lanes, all);
            else
                dm::StepReversals(lanes, all);
        };
        for (int s = 1; s < B; ++s) {
            const uint8_t* row = WorkRows[B * r + s];
            for (int i = 0; i < n; ++i)
                lanes.v[i] = row[first[i] + s];
            step();
        }
        for (int s = 1; s < B; ++s) {
            const uint8_t* row = WorkRows[B * r + s];
            for (int i = 0; i < n; ++i)
                lanes.v[i] = row[first[i] + B - 1 - s];
            step();
        }
        for (int i = 0; i < n; ++i) {
            BlockCrossings[blockOf[i]] = static_cast<uint16_t>(lanes.count[i]);
            MaxCrossings = std::max(MaxCrossings, static_cast<int>(lanes.count[i]));
        }
    }
}

void TDMDecoder::SetLoCrits() {
    for (int r = 0; r < BlockRows; ++r)
        for (int c = 0; c < BlockCols; ++c) {
            const int k = blockIndex(*this, r, c);
            BlockCrit[k] = -50;
            if (BlockMid[k] < 0) continue;
            const int own = BlockCrossings[k];
            const int tolerance =
                static_cast<int>(BlockSize + 0.18 * (BlockMax[k] - BlockMin[k])); // kbrstep0
            const int iEnd = std::min(r + 1, BlockRows - 1), jEnd = std::min(c + 1, BlockCols - 1);
            const int all = (iEnd - std::max(r - 1, 0) + 1) * (jEnd - std::max(c - 1, 0) + 1);
            int sum = own, lit = 0, similar = 0, similarMids = 0, dissimilar = 0, dissimilarCrossings = 0;
            // Masks, not branches: which neighbours have levels, and which of those agree, follows the
            // page's texture, which no predictor learns.
            for (int i = std::max(r - 1, 0); i <= iEnd; ++i)
                for (int j = std::max(c - 1, 0); j <= jEnd; ++j) {
                    const int m = blockIndex(*this, i, j);
                    const int crossings = BlockCrossings[m];
                    lit += static_cast<int>(BlockLight[m] >= 0);
                    const int other = static_cast<int>(m != k) & static_cast<int>(BlockMid[m] >= 0);
                    const int close = other & static_cast<int>(std::abs(BlockMid[k] - BlockMid[m]) <= tolerance);
                    const int far = other & (close ^ 1);
                    sum += crossings & -close;
                    similar += close;
                    similarMids += BlockMid[m] & -close;
                    dissimilar += far;
                    dissimilarCrossings += crossings & -far;
                }
            const int base = (sum - dissimilarCrossings) / MaxCrossings;
            if (own <= 1) continue;
            int bonus = 0;
            if (dissimilarCrossings <= 2 * dissimilar && all < 2 * lit) {
                if (similar > 3 && (dissimilar + similar) * own >= dissimilarCrossings + sum + 1)
                    bonus = 21;
                else if (dissimilar == 0)
                    bonus = 20;
            }
            int dev = -16 * std::abs(BlockMid[k] * similar - similarMids) / tolerance;
            dev += similar >= 3 ? 32 : similar == 2 ? 27 : similar == 1 ? 16 : 0;
            BlockCrit[k] = static_cast<int16_t>((bonus + base + dev / 4) * 4);
        }
}

int TDMDecoder::GetBestCrit(int& r, int& c) {
    r = c = 0;
    int best = 0;
    int bestIndex = -1;
    for (int k = 0; k < BlockRows * BlockCols; ++k)
        if (BlockCrit[k] > best) {
            best = BlockCrit[k];
            bestIndex = k;
        }
    if (bestIndex < 0) return 0;
    r = bestIndex / BlockCols;
    c = bestIndex % BlockCols;
    BlockCrit[bestIndex] = -101;
    return best;
}
