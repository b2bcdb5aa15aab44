// The 32-byte forms of the image preparation's per-pixel loops, for processors that have them. Each
// gives exactly what the plain form gives.
#pragma once

#include <cstdint>

#include "wide_vectors.h"

namespace dm {

// The level-reversal walk of many blocks' diagonals at once, one lane each, all blocks' s-th pixels in
// one step: the lanes are independent, so the compiler runs a step over several of them per
// instruction. Levels, tolerances and counts fit 16 bits (a count is at most twice the widest block).
struct ReversalLanes {
    static constexpr int lanes = 96;    // a row of blocks
    static constexpr int multiple = 16; // steps run over whole vectors of lanes
    int16_t lo[lanes], hi[lanes], dir[lanes], lastDir[lanes], count[lanes], tolerance[lanes], v[lanes];
};

// One pixel more for each of the first n lanes, the pixels in `v`: a new extreme sets the direction;
// a change of direction by more than the tolerance is a reversal (counted after the first), from
// which the extremes start again.
inline __attribute__((always_inline)) void StepReversals(ReversalLanes& w, int n) {
    for (int k = 0; k < n; ++k) {
        const int16_t p = w.v[k];
        const int16_t below = static_cast<int16_t>(-(p < w.lo[k]));
        const int16_t above = static_cast<int16_t>(-(p > w.hi[k]) & ~below);
        const int16_t low = static_cast<int16_t>(w.lo[k] + ((p - w.lo[k]) & below));
        const int16_t high = static_cast<int16_t>(w.hi[k] + ((p - w.hi[k]) & above));
        const int16_t now =
            static_cast<int16_t>(w.dir[k] + (((-1 - w.dir[k]) & below) + ((1 - w.dir[k]) & above)));
        const int16_t last = w.lastDir[k];
        const int16_t reversal = static_cast<int16_t>(-((now != last) & (high - low > w.tolerance[k])));
        w.count[k] = static_cast<int16_t>(w.count[k] + (reversal & (last != 0)));
        w.lo[k] = static_cast<int16_t>(low + ((p - low) & reversal));
        w.hi[k] = static_cast<int16_t>(high + ((p - high) & reversal));
        w.dir[k] = now;
        w.lastDir[k] = static_cast<int16_t>(last + ((now - last) & reversal));
    }
}

// Maps pixels first..last of a row (first <= last + 1), each through the ramp of its column: 0 below
// low, 255 above high, otherwise v x slope + base modulo 256 (the ramp columns as the equalisation
// keeps them). 32 pixels at a time, the last ones as the end of 32 that overlap those done (each
// pixel is mapped once); fewer than 32 pixels are left alone. Answers the first pixel left to do.
int MapRampsWide(uint8_t* row, const int16_t* low, const int16_t* high, const uint16_t* base,
                 const uint16_t* slope, int first, int last) noexcept;

// The histogram entries of `width` pixels of row p (q the row below): offsets[x] plus the pixel's bin,
// (p[x] + q[x] + p[x + 1] + q[x + 1]) / 16, 32 pixels at a time, the last ones as the end of 32 that
// overlap those done (each reads one pixel past its 32); fewer than 32 are left alone. Answers the first
// pixel left to do.
int BinEntriesWide(const uint8_t* p, const uint8_t* q, int width, const uint16_t* offsets,
                   uint16_t* entries) noexcept;

// One row of the dot image's grey closing, as the one-pixel form computes it: for pixels first..last of
// `mid` (rows `above` and `below` beside it), (m + (m4 + d4) / 2) / 2 with m4 the largest of the four
// edge neighbours and d4 of the four corner neighbours, written one pixel up and left into `above`. 32
// pixels at a time while 32 are left; each stores only above pixels the later ones no longer read.
// Answers the first pixel left to do.
int CloseRowWide(uint8_t* above, const uint8_t* mid, const uint8_t* below, int first, int last) noexcept;

// Pixels 0..width - 1 of a half-scale row, each the truncated mean of its 2 x 2 pixels of rows p and q
// (pixels 2c, 2c + 1), 32 at a time while 32 are left; answers the first pixel left to do.
int HalveRowWide(const uint8_t* p, const uint8_t* q, int width, uint8_t* out) noexcept;

// Pixels 0..n - 1 of a row of the dot image: the truncated mean of the two diagonal differences of the
// 2 x 2 pixels at c, c + 1 of rows a and b, (|b[c] - a[c + 1]| + |a[c] - b[c + 1]|) / 2; 32 at a time
// while 32 are left (reading a[n], b[n]); answers the first pixel left to do.
int DiagonalEdgesWide(const uint8_t* a, const uint8_t* b, int n, uint8_t* out) noexcept;

// StepReversals sixteen lanes per instruction (n a multiple of 16).
void StepReversalsWide(ReversalLanes& lanes, int n) noexcept;

// One sample of a cell-marking pattern: the pixel row it lies in, its column offset from the cell's
// centre column (-3 to 3) and its weight (the weights of a pattern add up to 12 at most).
struct CellSample {
    const uint8_t* row;
    int dc;
    int weight;
};

// Marks cells first..last of a cell row, cell c centred on pixel column 3c: each sample counts 1 when
// at most darkMax, else 16 when at least lightMin, else 0, times its weight, and cells[c] becomes
// flagsOf[sum] (221 entries: dark and light counts of 0 to 12), except that a cell holding 0 stays 0 when
// keepZero is set. 32 cells at a time while 32 are left whose samples (and the two pixels past them) lie
// inside the row's width; 1 <= first <= last + 1. Answers the first cell left to do.
int MarkCellsWide(const CellSample* samples, int count, int darkMax, int lightMin, const uint8_t* flagsOf,
                  bool keepZero, int first, int last, int width, uint8_t* cells) noexcept;

} // namespace dm
