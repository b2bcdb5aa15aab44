#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Test images for the block stages: kind 0 noise, 1 modules on a gradient, 2 modules in one corner on even
// paper, 3 patches of modules of different contrast on flat and noisy ground.
inline uint8_t BlockPagePixel(int kind, int r, int c, int rows, int cols) {
    const unsigned h = (static_cast<unsigned>(r) * 2654435761u) ^ (static_cast<unsigned>(c) * 40503u);
    const unsigned module =
        (static_cast<unsigned>(r / 4) * 73856093u ^ static_cast<unsigned>(c / 4) * 19349663u) * 2654435761u >>
        13;
    switch (kind) {
    case 0:
        return static_cast<uint8_t>(h >> 7);
    case 1:
        return static_cast<uint8_t>((module & 1) ? 20 + 90 * c / cols : 180 + (h >> 9) % 16);
    case 2:
        return static_cast<uint8_t>((r < rows / 3 && c < cols / 2) ? ((module & 1) ? 30 : 220)
                                                                   : 200 + (h >> 9) % 6);
    default: {
        // Patches of modules of different contrast on flat and noisy ground: levels that disagree.
        const unsigned patch = (static_cast<unsigned>(r / 37) * 7919u + static_cast<unsigned>(c / 53)) % 5;
        const int ground = 60 + static_cast<int>(patch) * 35;
        if (patch == 0) return static_cast<uint8_t>(ground + (h >> 9) % 40);
        return static_cast<uint8_t>((module & 1) ? ground - 10 * static_cast<int>(patch) : ground + 20);
    }
    }
}

// Draws page `kind` (rows x cols) into `image`, one buffer, and points `rowPointers` at its rows.
inline void DrawBlockPage(int kind, int rows, int cols, std::vector<uint8_t>& image,
                          std::vector<uint8_t*>& rowPointers) {
    image.assign(static_cast<size_t>(rows) * cols, 0);
    rowPointers.assign(static_cast<size_t>(rows), nullptr);
    for (int r = 0; r < rows; ++r) {
        rowPointers[static_cast<size_t>(r)] = image.data() + static_cast<size_t>(r) * cols;
        for (int col = 0; col < cols; ++col)
            rowPointers[static_cast<size_t>(r)][col] = BlockPagePixel(kind, r, col, rows, cols);
    }
}
