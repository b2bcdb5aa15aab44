#pragma once

#include <cstdint>

#include "qr/finder.h"

// The finder's edge walk of up to laneLines scan lines at once, one line per vector lane, in both
// polarities. Per sample the walk's only decision is whether an edge fires there, so every lane runs the
// same instructions and an edge is a per-lane mask. The edges equal those of walkEdges (without the ones
// the line's end adds, which need the line's own threshold) at every threshold in the interval the walk
// reports for the lane, so a line scanned at a threshold known only after the lines before it can take
// the lanes' result when its threshold falls inside, and be walked alone otherwise.
class LineLanes {
  public:
    static constexpr int laneLines = 16;
    static constexpr int maxLength = 8192; // indices fit 16-bit lanes; walked lines are shorter

    // The walk of one line in one polarity.
    struct Lane {
        int count;         // edges, the line's end adding none
        int contrast;      // the largest grey range met at an edge
        EdgeWalkState end; // the walk when the samples ran out
        int lowThreshold;  // the walk is the same at every threshold from this one
        int highThreshold; // up to this one
        const int16_t* edges;
    };

    // Walks lanes lines at threshold: sample i of line l is samples[i * laneLines + l], line l has
    // lengths[l] samples (1..maxLength - 1; the samples of its lane past them are read and ignored). Walks
    // the samples as they are when normal is set, inverted (255 - s) when inverted is set; a polarity not
    // walked holds at no threshold. wide: the 32-byte path (needs HasWideVectors()); both paths give the
    // same results.
    void walk(const uint8_t* samples, const int* lengths, int lanes, int threshold, bool normal,
              bool inverted, bool wide);

    // Line l's walk, inverted or not, of the last walk.
    const Lane& lane(int l, bool inverted) const { return results[inverted ? 1 : 0][l]; }

    // Whether a walk at threshold t gives line l's walk (inverted or not) of the last walk.
    bool holds(int l, bool inverted, int t) const {
        const Lane& r = lane(l, inverted);
        return t >= r.lowThreshold && t <= r.highThreshold;
    }

  private:
    Lane results[2][laneLines];
    // The edges of line l in polarity p from edgeStore[(p * laneLines + l) * maxLength].
    int16_t edgeStore[2 * laneLines * maxLength];
};
