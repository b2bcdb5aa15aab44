// The 32-byte forms of the binarisation's per-pixel passes, for processors that have them. Each gives
// exactly what the 16-byte and one-pixel forms give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wide_vectors.h"

namespace az {

// The darkest and lightest level of rows [row, rowEnd), columns [col, colEnd); false if a row is missing.
bool BlockRangeWide(const unsigned char* const* lines, int row, int rowEnd, int col, int colEnd,
                    unsigned char& darkest, unsigned char& lightest) noexcept;

// The dark and light level of the 32 x 32 block at (row, col): `low` the least level with more than
// `outliers` pixels at or below it, `high` the greatest with more than `outliers` at or above it
// (outliers < 1024); false if a row is missing.
bool BlockLevelsWide(const unsigned char* const* lines, int row, int col, int outliers, int& low,
                     int& high) noexcept;

// Each pixel of rows [row, rowEnd), columns [0, cols), as 255 above its threshold's grey band
// (threshold +- band), 0 below it, `greyLevel` within; each 32 columns from column 0 by their own
// threshold (`thresholds`[c / 32]).
void BlackWhiteRowsWide(const unsigned char* const* src, unsigned char* const* dst, int row, int rowEnd,
                        int cols, const unsigned char* thresholds, int band,
                        unsigned char greyLevel) noexcept;

// The dark triples of a row: for each column c from 1, 32 at a time while c + 32 < cols, minus the
// number of dark (0) pixels among columns c - 1, c and c + 1; a row of 34 or more finished with the 32
// ending at its last inner column. Answers the first column not done (cols - 1 when all are).
int DarkTriplesWide(const unsigned char* row, unsigned char* triples, int cols) noexcept;

// The clean-up of one inner row (`row`, and `below`, the row below it, as they were before the pass,
// each pixel 0, 255 or a grey level other than 0) from column 1, 32 pixels at a time while the block
// and its right neighbour lie inside the row, a row of 34 or more finished with the 32 ending at its
// last inner pixel: a dark pixel with `minLike` or more dark neighbours (of
// eight) stays 0, every other pixel becomes 255. `triples` are the dark triples of the row above and
// of the row, as they were before the pass; the row below's are written to `triplesBelow` for the same
// columns. `row` is read 32 pixels at a time before they are written: it may be `out`. Answers the
// first column left to do.
int CleanUpRowWide(const unsigned char* row, const unsigned char* below,
                   const unsigned char* const triples[2], unsigned char* triplesBelow, unsigned char* out,
                   int cols, int minLike) noexcept;

// The light pixels of binarised rows [first, end) (each pixel 0 or 255) of 32 or more columns as bits,
// row r at bits + (r - first) * stride: bit i of word w is column 32 w + i, for w < (cols + 31) / 32;
// the bits past the row's last column are zero.
void LightBitsWide(const unsigned char* const* rows, int first, int end, int cols, uint32_t* bits,
                   ptrdiff_t stride) noexcept;

// One-pixel-thin places of each 32-column block of a binarised image, from its rows of light bits
// (LightBitsWide), row k at bits + k * stride: one for each direction (along the row, down the column)
// in which a pixel differs from both its neighbours, over the pixels of rows 1 .. rows - 2 with a
// column on either side (columns 1 .. cols - 2); counts[b] for block b < (cols + 31) / 32. Reads one
// word before each row's first and words up to the next multiple of eight blocks and one more past it.
void ThinPlacesBitsWide(const uint32_t* bits, ptrdiff_t stride, int rows, int cols, int* counts) noexcept;

// d[c] = min(d[c], d[c+1] + (bw[c] != bw[c+1])) from column cols - 2 down, 32 columns at a time, a row
// of 33 or more finished with one 32-column block from column 0; answers the lowest column done (the
// rest is the caller's). cols >= 1. Columns
// left of `unchangedBefore` must already satisfy the relation among themselves: the pass stops (and
// answers 0) before 32 columns left of it whose last the column after them does not lower.
int RelaxLeftwardWide(unsigned char* d, const unsigned char* bw, int cols, int unchangedBefore = 0) noexcept;

// The downward sweep's row from column 1, d[0] already set: d[c] from dUp[c] plus one where bw and bwUp
// differ (less 2 from `pastDeepest` on), then d[c] = min(d[c], d[c-1] + (bw[c] != bw[c-1])) left to
// right, 32 columns at a time, a row of 33 or more finished with its last 32 columns; answers the first
// column left to do (cols then).
int DescendRowWide(unsigned char* d, const unsigned char* bw, const unsigned char* dUp,
                   const unsigned char* bwUp, int cols, int pastDeepest) noexcept;

// The greatest of d[0 .. count), count >= 1.
int DeepestWide(const unsigned char* d, int count) noexcept;

// The depth-map sweep's row d against the row `from` beside it (colours bw, bwFrom): the first multiple
// of 32 from which 32 pixels are left and where some d[c] > from[c] + (bw[c] != bwFrom[c]); or the last
// multiple of 32 with fewer than 32 left.
int UnloweredWide(const unsigned char* d, const unsigned char* bw, const unsigned char* from,
                  const unsigned char* bwFrom, int cols) noexcept;

// From column c >= 1 while 32 columns are left: d[c] = min(d[c], from[c] + (bw[c] != bwFrom[c]),
// d[c-1] + (bw[c] != bw[c-1])) left to right; `last` becomes the end of the last 16 columns in which a
// depth changed (c + 15 or c + 31), unchanged if none did. Answers the first column left to do. The
// row must already satisfy d[c] <= d[c-1] + (bw[c] != bw[c-1]) from c on: 32 columns that the row
// `from` lowers nowhere and whose first the column before does not lower are passed over.
int RelaxRightwardWide(unsigned char* d, const unsigned char* bw, const unsigned char* from,
                       const unsigned char* bwFrom, int c, int cols, int& last) noexcept;

} // namespace az
