// Levelling of the background for the second pass of a deep search: grey level and contrast per block
// of 12 x 12 pixels, block levels smoothed over uniform areas by region growing, then every pixel mapped
// through a ramp around its local threshold so that ink and paper saturate and transitions stay graded.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "datamatrix/TDMDecoder.h"

namespace {

constexpr int seedSweeps = 16;
constexpr int growLimit = 31995;                    // top index at which the region growing stops
constexpr int seedCapacity = dm::fillStackSize - 4; // seeds leave room for one block's four pushes
constexpr int edgeProduct = -36;                    // centre well between two opposite corners

} // namespace

// Rewrites WorkRows in place and returns 0 on every path; the image is left unchanged when deep
// search is off, the grid is under 4 x 4 blocks or too few central blocks have contrast.
int TDMDecoder::EqualizeImg() {
    if (!DeepSearch) return 0;
    const int step = dm::imgstep;
    const int nR = WorkHeight / step;
    const int nC = WorkWidth / step;
    // nR / 2 - 1 > 0 needs at least 4 block rows, and likewise 4 block columns.
    if (nR / 2 - 1 <= 0 || nC / 2 - 1 <= 0) return 0;
    const int blocks = nR * nC;
    auto px = [&](int r, int c) { return static_cast<int>(WorkRows[r][c]); };
    auto at = [&](uint8_t* map, int i, int j) -> uint8_t& { return map[i * nC + j]; };

    std::memset(MeanMap, 0, blocks);
    std::memset(ContrastMap, 0, blocks);
    int gmin = 255, gmax = 0;
    // Border blocks are skipped because the outer samples reach 6 pixels before and 18 after the
    // block origin; their values are copied from the nearest inner block below.
    for (int i = 1; i <= nR - 2; ++i) {
        for (int j = 1; j <= nC - 2; ++j) {
            const int y = step * i, x = step * j;
            const int a = px(y + 6, x + 6), b = px(y + 1, x + 1), d = px(y + 11, x + 1),
                      e = px(y + 1, x + 11), f = px(y + 11, x + 11);
            const int lo = std::min({a, b, d, e, f});
            const int hi = std::max({a, b, d, e, f});
            at(ContrastMap, i, j) = static_cast<uint8_t>(hi - lo);
            gmin = std::min(gmin, lo);
            gmax = std::max(gmax, hi);
            // The centre counts as an edge when it lies between two opposite corners with a
            // product below -36: a = 100, b = 90, f = 110 gives -10 * 10 = -100.
            const bool edge = (a - f) * (a - b) < edgeProduct || (a - e) * (a - d) < edgeProduct;
            const int s8 = px(y - 3, x + 15) + px(y + 15, x + 15) + px(y - 3, x - 3) + px(y + 15, x - 3) +
                           px(y - 6, x + 6) + px(y + 18, x + 6) + px(y + 6, x - 6) + px(y + 6, x + 18);
            // Edge blocks give lo and hi 16 of 24 weights against the eight outer samples, other
            // blocks 10 of 18; the + 4 rounds.
            at(MeanMap, i, j) =
                static_cast<uint8_t>(edge ? (8 * (lo + hi) + s8 + 4) / 24 : (5 * (lo + hi) + s8 + 4) / 18);
        }
        for (uint8_t* map : {MeanMap, ContrastMap}) {
            at(map, i, 0) = at(map, i, 1);
            at(map, i, nC - 1) = at(map, i, nC - 2);
        }
        // Row 1 already has its end columns filled here, so row 0 gets its corners too.
        if (i == 1)
            for (uint8_t* map : {MeanMap, ContrastMap})
                std::memcpy(&at(map, 0, 0), &at(map, 1, 0), nC);
        if (i == nR - 2)
            for (uint8_t* map : {MeanMap, ContrastMap})
                std::memcpy(&at(map, nR - 1, 0), &at(map, nR - 2, 0), nC);
    }

    int sum = 0, m = 0;
    // The average contrast uses only the central half of the grid and only blocks above 5.
    for (int i = nR / 4; i <= 3 * nR / 4 - 2; ++i)
        for (int j = nC / 4; j <= 3 * nC / 4 - 2; ++j)
            if (at(ContrastMap, i, j) > 5) {
                sum += at(ContrastMap, i, j);
                ++m;
            }
    // For 32 x 32 blocks at least 1024 / 128 + 4 = 12 such blocks are needed.
    if (m < blocks / 128 + 4) return 0;
    const int avg = sum / m;
    const int half = avg > 3 ? avg / 2 : 1;

    // Seeds: blocks of low contrast on a sparse lattice, the contrast limit raised until enough are found.
    std::memset(VisitMap, 0, blocks);
    int thr = avg, thrStep = avg, seeds = 0;
    for (int q = 0; q < seedSweeps; ++q) {
        const int prev = seeds;
        // The q % 3 and q % 5 offsets shift the step-3 lattice, so later sweeps try other blocks.
        for (int i = nR / 8 + q % 3; i < 7 * nR / 8 - 1; i += 3)
            for (int j = nC / 8 + q % 5; j < 7 * nC / 8 - 1; j += 3)
                if (at(ContrastMap, i, j) < thr && !at(VisitMap, i, j) && seeds < seedCapacity) {
                    at(VisitMap, i, j) = 1;
                    FillStackRows[seeds] = static_cast<int16_t>(i);
                    FillStackCols[seeds] = static_cast<int16_t>(j);
                    ++seeds;
                }
        // The step shrinks by a quarter when seeds exceed 2 * (prev + 8) and grows by a third when
        // a sweep added at most two, so the limit rises fast over flat images and slowly over busy
        // ones.
        if (seeds >= blocks / 3 || thr >= std::min(5 * thrStep, 255)) break;
        if (seeds > 2 * (prev + 8))
            thrStep -= thrStep / 4;
        else if (seeds <= prev + 2)
            thrStep += thrStep / 3;
        thr += thrStep;
    }
    // The same limit, capped at 64, becomes the largest level difference the growing merges.
    thr = std::min(thr, 64);

    if (seeds >= 3) {
        int top = seeds - 1;
        int pushes = seeds;
        const int di[4] = {1, -1, 0, 0};
        const int dj[4] = {0, 0, -1, 1};
        // Growth stops once pushes pass half the blocks or the stack empties.
        while (pushes <= blocks / 2 && top >= 0 && top <= growLimit) {
            const int i = FillStackRows[top];
            const int j = FillStackCols[top];
            --top;
            const int v = at(MeanMap, i, j);
            int s = 0, k = 0;
            for (int n = 0; n < 4; ++n) {
                const int ni = i + di[n], nj = j + dj[n];
                if (ni < 0 || ni >= nR || nj < 0 || nj >= nC) continue;
                uint8_t& level = at(MeanMap, ni, nj);
                // A neighbour further than thr from v is neither changed nor pushed, so areas
                // separated by a larger step in level stay apart.
                if (std::abs(level - v) > thr) continue;
                ++k;
                s += level;
                // Each accepted neighbour moves halfway to v: v = 100 and level = 110 give 105.
                level = static_cast<uint8_t>((v + level + 1) / 2);
                if (!at(VisitMap, ni, nj)) {
                    at(VisitMap, ni, nj) = 1;
                    ++top;
                    FillStackRows[top] = static_cast<int16_t>(ni);
                    FillStackCols[top] = static_cast<int16_t>(nj);
                    ++pushes;
                }
            }
            // s holds the neighbours' levels from before they were moved, and the block keeps
            // three quarters of its own level.
            if (k >= 1) at(MeanMap, i, j) = static_cast<uint8_t>((s / k + 3 * v + 3) / 4);
        }
    }

    const int mid = (gmax + gmin + 1) / 2;
    // With gmin 20, gmax 220 and half 10, w = (25 + 10) / 3 = 11, so pixels more than 11 grey
    // levels from the threshold saturate.
    const int w = std::clamp(((gmax - gmin) * 2 / 16 + half) / 3, 4, 24);
    // The ramp is the same for every block; only its centre T moves: ramp[255 + p - T].
    uint8_t ramp[511];
    for (int d = -255; d <= 255; ++d)
        ramp[d + 255] = static_cast<uint8_t>(d < -w ? 0 : d > w ? 255 : d * 127 / w + 127);
    for (int i = 0; i < nR; ++i)
        for (int j = 0; j < nC; ++j) {
            int S = 8 * at(MeanMap, i, j);
            int n = 8;
            for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, nR - 1); ++ni)
                for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, nC - 1); ++nj)
                    if (ni != i || nj != j) {
                        S += at(MeanMap, ni, nj);
                        ++n;
                    }
            // Centre weight 8 plus up to eight neighbours, rounded: n is 16 inside the grid, 13 on
            // a side and 11 in a corner.
            const int local = (n + 2 * S) / (2 * n);
            // The threshold is the local level pulled one sixteenth toward the global middle; p -
            // T stays within -255..255, so the ramp index stays within 0..510.
            const uint8_t* map = ramp + 255 - (mid + 15 * local + 8) / 16;
            // The last block row and column run to the image edge, covering pixels left over when
            // the size is not a multiple of step.
            const int rowEnd = i == nR - 1 ? WorkHeight : step * (i + 1);
            const int colEnd = j == nC - 1 ? WorkWidth : step * (j + 1);
            for (int r = step * i; r < rowEnd; ++r) {
                uint8_t* p = WorkRows[r];
                for (int c = step * j; c < colEnd; ++c)
                    p[c] = map[p[c]];
            }
        }
    return 0;
}
