#pragma once

#include <cstdint>

// Code 128 symbol characters and their lookup by edge-to-similar-edge distances.
namespace code128 {

constexpr int kRows = 108; // values 0..106 and the stop character read back from its termination bar
constexpr int kStartA = 103;
constexpr int kStartC = 105;
constexpr int kStop = 106;
constexpr int kStopBackward = 107;

// Element widths in modules (bar, space, bar, space, bar, space) in reading order: ISO/IEC 15417:2007
// Table 1, values 0 to 106 (the stop character without its termination bar); row 107 is the stop
// character read backwards from its termination bar.
inline constexpr uint8_t kWidths[kRows][6] = {
    {2, 1, 2, 2, 2, 2}, {2, 2, 2, 1, 2, 2}, {2, 2, 2, 2, 2, 1}, {1, 2, 1, 2, 2, 3}, {1, 2, 1, 3, 2, 2},
    {1, 3, 1, 2, 2, 2}, {1, 2, 2, 2, 1, 3}, {1, 2, 2, 3, 1, 2}, {1, 3, 2, 2, 1, 2}, {2, 2, 1, 2, 1, 3},
    {2, 2, 1, 3, 1, 2}, {2, 3, 1, 2, 1, 2}, {1, 1, 2, 2, 3, 2}, {1, 2, 2, 1, 3, 2}, {1, 2, 2, 2, 3, 1},
    {1, 1, 3, 2, 2, 2}, {1, 2, 3, 1, 2, 2}, {1, 2, 3, 2, 2, 1}, {2, 2, 3, 2, 1, 1}, {2, 2, 1, 1, 3, 2},
    {2, 2, 1, 2, 3, 1}, {2, 1, 3, 2, 1, 2}, {2, 2, 3, 1, 1, 2}, {3, 1, 2, 1, 3, 1}, {3, 1, 1, 2, 2, 2},
    {3, 2, 1, 1, 2, 2}, {3, 2, 1, 2, 2, 1}, {3, 1, 2, 2, 1, 2}, {3, 2, 2, 1, 1, 2}, {3, 2, 2, 2, 1, 1},
    {2, 1, 2, 1, 2, 3}, {2, 1, 2, 3, 2, 1}, {2, 3, 2, 1, 2, 1}, {1, 1, 1, 3, 2, 3}, {1, 3, 1, 1, 2, 3},
    {1, 3, 1, 3, 2, 1}, {1, 1, 2, 3, 1, 3}, {1, 3, 2, 1, 1, 3}, {1, 3, 2, 3, 1, 1}, {2, 1, 1, 3, 1, 3},
    {2, 3, 1, 1, 1, 3}, {2, 3, 1, 3, 1, 1}, {1, 1, 2, 1, 3, 3}, {1, 1, 2, 3, 3, 1}, {1, 3, 2, 1, 3, 1},
    {1, 1, 3, 1, 2, 3}, {1, 1, 3, 3, 2, 1}, {1, 3, 3, 1, 2, 1}, {3, 1, 3, 1, 2, 1}, {2, 1, 1, 3, 3, 1},
    {2, 3, 1, 1, 3, 1}, {2, 1, 3, 1, 1, 3}, {2, 1, 3, 3, 1, 1}, {2, 1, 3, 1, 3, 1}, {3, 1, 1, 1, 2, 3},
    {3, 1, 1, 3, 2, 1}, {3, 3, 1, 1, 2, 1}, {3, 1, 2, 1, 1, 3}, {3, 1, 2, 3, 1, 1}, {3, 3, 2, 1, 1, 1},
    {3, 1, 4, 1, 1, 1}, {2, 2, 1, 4, 1, 1}, {4, 3, 1, 1, 1, 1}, {1, 1, 1, 2, 2, 4}, {1, 1, 1, 4, 2, 2},
    {1, 2, 1, 1, 2, 4}, {1, 2, 1, 4, 2, 1}, {1, 4, 1, 1, 2, 2}, {1, 4, 1, 2, 2, 1}, {1, 1, 2, 2, 1, 4},
    {1, 1, 2, 4, 1, 2}, {1, 2, 2, 1, 1, 4}, {1, 2, 2, 4, 1, 1}, {1, 4, 2, 1, 1, 2}, {1, 4, 2, 2, 1, 1},
    {2, 4, 1, 2, 1, 1}, {2, 2, 1, 1, 1, 4}, {4, 1, 3, 1, 1, 1}, {2, 4, 1, 1, 1, 2}, {1, 3, 4, 1, 1, 1},
    {1, 1, 1, 2, 4, 2}, {1, 2, 1, 1, 4, 2}, {1, 2, 1, 2, 4, 1}, {1, 1, 4, 2, 1, 2}, {1, 2, 4, 1, 1, 2},
    {1, 2, 4, 2, 1, 1}, {4, 1, 1, 2, 1, 2}, {4, 2, 1, 1, 1, 2}, {4, 2, 1, 2, 1, 1}, {2, 1, 2, 1, 4, 1},
    {2, 1, 4, 1, 2, 1}, {4, 1, 2, 1, 2, 1}, {1, 1, 1, 1, 4, 3}, {1, 1, 1, 3, 4, 1}, {1, 3, 1, 1, 4, 1},
    {1, 1, 4, 1, 1, 3}, {1, 1, 4, 3, 1, 1}, {4, 1, 1, 1, 1, 3}, {4, 1, 1, 3, 1, 1}, {1, 1, 3, 1, 4, 1},
    {1, 1, 4, 1, 3, 1}, {3, 1, 1, 1, 4, 1}, {4, 1, 1, 1, 3, 1}, {2, 1, 1, 4, 1, 2}, {2, 1, 1, 2, 1, 4},
    {2, 1, 1, 2, 3, 2}, {2, 3, 3, 1, 1, 1}, {2, 1, 1, 1, 3, 3},
};

struct SortRow {
    uint8_t e[4];       // b1+s1, s1+b2, b2+s2, s2+b3 in modules
    uint8_t barModules; // b1+b2+b3
    uint8_t value;
};

// The rows ordered by (e1, e2), with the first and last row of each (e1, e2) group for e1 and e2 from
// 2 to 7; first > last marks an empty group.
struct SortTable {
    SortRow rows[kRows];
    uint8_t first[6][6];
    uint8_t last[6][6];
};

constexpr SortTable buildSortTable() {
    SortTable t{};
    int n = 0;
    for (int e1 = 2; e1 <= 7; ++e1)
        for (int e2 = 2; e2 <= 7; ++e2) {
            t.first[e1 - 2][e2 - 2] = 255;
            t.last[e1 - 2][e2 - 2] = 254;
            for (int v = 0; v < kRows; ++v) {
                const uint8_t* w = kWidths[v];
                if (w[0] + w[1] != e1 || w[1] + w[2] != e2) continue;
                if (t.first[e1 - 2][e2 - 2] == 255) t.first[e1 - 2][e2 - 2] = static_cast<uint8_t>(n);
                t.last[e1 - 2][e2 - 2] = static_cast<uint8_t>(n);
                SortRow& r = t.rows[n++];
                r.e[0] = static_cast<uint8_t>(e1);
                r.e[1] = static_cast<uint8_t>(e2);
                r.e[2] = static_cast<uint8_t>(w[2] + w[3]);
                r.e[3] = static_cast<uint8_t>(w[3] + w[4]);
                r.barModules = static_cast<uint8_t>(w[0] + w[2] + w[4]);
                r.value = static_cast<uint8_t>(v);
            }
        }
    return t;
}

inline constexpr SortTable kSort = buildSortTable();

} // namespace code128
