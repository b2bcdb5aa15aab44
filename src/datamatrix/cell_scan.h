#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The first column from `from` to `end` (both included) of a cell-map row whose cell has a bit of
// `mask`, or end + 1 when none has: eight cells a load, the lowest byte of a load being its first
// cell (little-endian, as on every target of the library).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a load's lowest byte is its first cell");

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

// Where the spot kind alternates from one marked cell to the next (the bits 1 and 2 in turn, the
// first cell taking `kind` ^ 3): the first column from `from` at which the cells must be looked at one
// by one. Passed over are blocks of eight cells that are all marked (each turns the kind, so eight
// leave it as it was) and of which none holds the kind it is asked for.
inline int FirstAlternateCandidate(const uint8_t* row, int from, int end, uint8_t kind) {
    const uint64_t asked = 0x0100010001000100ull * kind | 0x0001000100010001ull * (kind ^ 3u);
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, high = 0x8080808080808080ull;
    int c = from;
    for (; c + 8 <= end + 1; c += 8) {
        uint64_t eight;
        std::memcpy(&eight, row + c, sizeof eight);
        // The high bit of each byte set exactly where the byte is not zero.
        const uint64_t nonZero = (((eight & low7) + low7) | eight) & high;
        if (nonZero != high || (eight & asked) != 0) return c;
    }
    return c;
}

// Down a column of a cell map `stride` cells wide, from the cell `cell` (row `from`) to row `end`: the
// first row whose cell has a bit of `mask`, or end + 1 when none has.
inline int FirstMarkedCellDown(const uint8_t* cell, size_t stride, int from, int end, uint8_t mask) {
    int r = from;
    while (r <= end && !(*cell & mask)) {
        r++;
        cell += stride;
    }
    return r;
}

// Down a column where the kind alternates: each marked cell passed turns `kind` (an exclusive or with
// 3) as its visit would. Stops at the first marked cell whose turn asks for a kind it holds, before
// turning the kind for it, or at end + 1.
inline int FirstAlternateCandidateDown(const uint8_t* cell, size_t stride, int from, int end, uint8_t& kind) {
    int r = from;
    for (; r <= end; r++, cell += stride) {
        if (*cell == 0) continue;
        const uint8_t turned = kind ^ 3u;
        if (*cell & turned) break;
        kind = turned;
    }
    return r;
}
