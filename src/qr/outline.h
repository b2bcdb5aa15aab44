#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "qr/finder.h"

// One cluster of border points along a side of the symbol.
struct BorderItem {
    static constexpr int maxItBegs = 36;

    float centreCol;
    float centreRow;
    int limit; // twice the size the cluster was initialised with
    int colSum;
    int rowSum;
    int count; // every point added
    cr_item items[maxItBegs];
    int stored;
    int full;
    // The kept items as floats for the line votes, four at a time: padded with NaN to a multiple of four
    // (maxItBegs is one), since NaN lies on no side of any line.
    float voteCols[maxItBegs];
    float voteRows[maxItBegs];

    void init(int size);
    bool isContained(cr_item p, bool alongRows, float tolerance) const;
    void addPoint(cr_item p);
    void makeCenter();
    void translate(float dx, float dy);
    // The vote points from the items as they are now.
    void makeVotePoints();
    // Counts the vote points beyond the line (by more than `tolerance`) and on it (within `tolerance`);
    // also counts in `near` the points beyond the line by no more than `reach`.
    void makeLineBorder(const float* line, float tolerance, float reach, int& beyond, int& on,
                        int& near) const;
};

inline __attribute__((always_inline)) void BorderItem::makeLineBorder(const float* line, float tolerance,
                                                                      float reach, int& beyond, int& on,
                                                                      int& near) const {
    const int n = full ? stored + 1 : stored;
    // Each point's distance a col + b row + c rounds as one point at a time would; the comparisons of
    // four points at once are counted through their sign bits. Clusters hold a few points each, so no
    // sums across lanes.
    static constexpr uint8_t bitsSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const __m128 a = _mm_set1_ps(line[0]), b = _mm_set1_ps(line[1]), c = _mm_set1_ps(line[2]);
    const __m128 above = _mm_set1_ps(tolerance), below = _mm_set1_ps(-tolerance);
    const __m128 nearLimit = _mm_set1_ps(reach);
    for (int i = 0; i < n; i += 4) {
        const __m128 v = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(a, _mm_loadu_ps(voteCols + i)), _mm_mul_ps(b, _mm_loadu_ps(voteRows + i))),
            c);
        const __m128 isBeyond = _mm_cmpgt_ps(v, above);
        beyond += bitsSet[_mm_movemask_ps(isBeyond)];
        near += bitsSet[_mm_movemask_ps(_mm_and_ps(isBeyond, _mm_cmple_ps(v, nearLimit)))];
        on += bitsSet[_mm_movemask_ps(_mm_andnot_ps(isBeyond, _mm_cmpge_ps(v, below)))];
    }
}
