#pragma once

#include <cstdint>
#include <cstring>

// The first column from `from` to `end` (both included) of a cell-map row whose cell has a bit of
// `mask`, or end + 1 when none has: eight cells a load, the lowest byte of a load being its first
// cell (little-endian, as on every target of the library).
inline int FirstMarkedCell(const uint8_t* row, int from, int end, uint8_t mask) {
    const uint64_t bits = 0x0101010101010101ull * mask;
    int c = from;
    for (; c + 8 <= end + 1; c += 8) {
        uint64_t eight;
        std::memcpy(&eight, row + c, sizeof eight);
        if ((eight & bits) != 0) return c + __builtin_ctzll(eight & bits) / 8;
    }
    while (c <= end && !(row[c] & mask))
        c++;
    return c;
}
