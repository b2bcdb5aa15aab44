#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "datamatrix/TDMDecoder.h"

// A decoder's working image of ink and paper in runs of random length (1..longestRun), with some grey:
// each row has its own share of ink, so what a walk along a line counts spreads over its whole range.
struct RunPage {
    std::unique_ptr<TDMDecoder> d;
    std::vector<uint8_t> pixels;

    RunPage(int rows, int cols, unsigned seed, int longestRun)
        : d(new TDMDecoder(rows, cols)), pixels(size_t(rows) * cols) {
        std::mt19937 random(seed);
        for (int r = 0; r < rows; r++) {
            const int inkShare = static_cast<int>(random() % 101);
            for (int c = 0; c < cols;) {
                const int run = 1 + static_cast<int>(random() % static_cast<unsigned>(longestRun));
                const int roll = static_cast<int>(random() % 100);
                const uint8_t grey = roll < inkShare ? (roll % 3 == 0 ? 9 : 0) : roll % 4 == 0 ? 246 : 255;
                for (int end = std::min(c + run, cols); c < end; c++)
                    pixels[size_t(r) * cols + c] = grey;
            }
        }
        for (int r = 0; r < rows; r++)
            d->WorkRows[r] = pixels.data() + size_t(r) * cols;
        d->WorkHeight = rows;
        d->WorkWidth = cols;
    }
};
