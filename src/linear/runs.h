#pragma once

#include <emmintrin.h>

// The longest run of a line's elements between separators (elements much wider than the narrowest).
namespace linearruns {

// The longest run between separators, the separators handed over in order: a run counts its elements and
// the separator before it (the first run has none); the first of the longest runs wins.
struct RunChooser {
    int last = 0; // the last separator, 0 before the first: the first run's count is its index
    int start = 0;
    int bestStart = 0, bestLen, bestCounter = 0;

    explicit RunChooser(int elements) : bestLen(elements) {}
    void separator(int at) {
        const int counter = at - last;
        if (counter > bestCounter) {
            bestCounter = counter;
            bestStart = start;
            bestLen = at - start;
        }
        start = at + 1;
        last = at;
    }
    // The separators at the set bits of `wide` (not 0), bit b standing for index base + b. Two separators
    // of one group of four are at most 3 apart, and a run wins only by counting more than the best so far:
    // once the best counts 3, only the group's first separator can win, and its last is where the next
    // run starts. On noise most groups hold several separators.
    static constexpr int groupReach = 3; // two indices of one group of four are at most this far apart
    void group(int base, unsigned wide) {
        if (bestCounter < groupReach) {
            for (; wide != 0; wide &= wide - 1)
                separator(base + __builtin_ctz(wide));
            return;
        }
        separator(base + __builtin_ctz(wide));
        last = base + 31 - __builtin_clz(wide);
        start = last + 1;
    }
    void finish(int elements) {
        if (elements - last > bestCounter) {
            bestStart = start;
            bestLen = elements - start;
        }
    }
};

// Hands the indices in [from, to) whose width is at least limit to the run chooser. Four widths are
// compared at once and only the groups with a wide one are visited.
inline void widthsAtLeast(const float* widths, int from, int to, float limit, RunChooser& runs) {
    const __m128 bound = _mm_set1_ps(limit);
    int e = from;
    for (; e + 4 <= to; e += 4) {
        const unsigned wide =
            static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(widths + e), bound)));
        if (wide != 0) runs.group(e, wide);
    }
    for (; e < to; ++e)
        if (widths[e] >= limit) runs.separator(e);
}

} // namespace linearruns
