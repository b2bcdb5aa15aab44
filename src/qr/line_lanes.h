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

    // The walk's code, every one with the same results: 16-byte vectors (any x86-64); 32-byte vectors
    // (AVX2); 32-byte vectors whose edges are packed into a log without a branch per sample (AVX-512
    // foundation, byte-and-word and 256-bit-vector instructions).
    enum Path { narrow, wide, logged };
    // Whether this processor runs path.
    static bool runs(Path path);
    // The fastest path this processor runs.
    static Path fastest();

    // Walks lanes lines at threshold: sample i of line l is samples[i * laneLines + l], line l has
    // lengths[l] samples (1..maxLength - 1; the samples of its lane past them are read and ignored). Walks
    // the samples as they are when normal is set, inverted (255 - s) when inverted is set; a polarity not
    // walked holds at no threshold. path must be one this processor runs.
    void walk(const uint8_t* samples, const int* lengths, int lanes, int threshold, bool normal,
              bool inverted, Path path);

    // Line l's walk, inverted or not, of the last walk.
    const Lane& lane(int l, bool inverted) const { return results[inverted ? 1 : 0][l]; }

    // Whether a walk at threshold t gives line l's walk (inverted or not) of the last walk.
    bool holds(int l, bool inverted, int t) const {
        const Lane& r = lane(l, inverted);
        return t >= r.lowThreshold && t <= r.highThreshold;
    }

    // The distance of two lanes' edges in the store for a walk whose longest line has `longest` samples:
    // whole cache lines, and one more, so that lanes of a power-of-two length do not all start in the
    // same cache set.
    static constexpr int lineEdges = 64 / sizeof(int16_t); // edges of a cache line
    static constexpr int edgeStride(int longest) {
        return ((longest + lineEdges - 1) / lineEdges + 1) * lineEdges;
    }
    // Edges the logged path sets aside before writing them to their lanes: few enough to stay in the
    // first-level cache, enough that the loop writing them runs long.
    static constexpr int logEdges = 2048;

  private:
    Lane results[2][laneLines];
    // The edges of line l in polarity p from edgeStore[(p * laneLines + l) * edgeStride(longest)].
    int16_t edgeStore[2 * laneLines * (maxLength + lineEdges)];
    // The logged path's edges not yet written, of each polarity: a step adds up to laneLines past logEdges.
    uint32_t edgeLog[2 * (logEdges + laneLines)];
};
