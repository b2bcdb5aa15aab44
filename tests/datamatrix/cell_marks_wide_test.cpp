// The 32-cell form of the cell marking must give what one cell at a time gives, for the marking's
// patterns and bands (including bands that overlap, where dark wins), with and without keeping cells
// that hold 0, and must neither read past the row's width nor touch a cell it answers as left to do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "datamatrix/prep_wide.h"

namespace {

struct Offset {
    int dr, dc, weight;
};

struct PatternCase {
    const char* name;
    std::vector<Offset> offsets;
    int darkMax, lightMin;
};

// The marking's three patterns with both of its band pairs, and overlapping bands.
std::vector<PatternCase> Cases() {
    const std::vector<Offset> ring = {{0, 0, 3}, {2, -2, 1}, {2, 2, 1},  {-2, -2, 1}, {-2, 2, 1},
                                      {3, 0, 1}, {0, 3, 1},  {-3, 0, 1}, {0, -3, 1}};
    const std::vector<Offset> knight = {{0, 0, 4},  {2, 1, 1},   {2, -1, 1}, {1, 2, 1},  {-1, 2, 1},
                                        {-2, 1, 1}, {-2, -1, 1}, {1, -2, 1}, {-1, -2, 1}};
    const std::vector<Offset> cross = {{0, 0, 4}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 1}, {0, -1, 1}};
    return {{"ringSaturated", ring, 0, 255}, {"knightSaturated", knight, 0, 255},
            {"ringBands", ring, 47, 208},    {"crossBands", cross, 47, 208},
            {"overlapping", ring, 160, 100}, {"everythingDark", knight, 255, 0},
            {"noDarkBand", ring, -1, 208},   {"noLightBand", cross, 47, 256}};
}

// What one cell's samples sum to, one pixel at a time.
int SumOf(const std::vector<const uint8_t*>& rows, const std::vector<Offset>& offsets, int c, int darkMax,
          int lightMin) {
    int sum = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const int p = rows[i][3 * c + offsets[i].dc];
        sum += offsets[i].weight * (p <= darkMax ? 1 : p >= lightMin ? 16 : 0);
    }
    return sum;
}

TEST(DmCellMarksWide, EqualOneCellAtATime) {
    if (!HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors on this processor";
    std::srand(7);
    // A different flag byte for every sum (37 is odd), so a wrong sum or a wrong lookup shows.
    uint8_t flagsOf[13 * 17];
    for (int sum = 0; sum < 13 * 17; ++sum)
        flagsOf[sum] = static_cast<uint8_t>(sum * 37 + 11);
    for (const PatternCase& pc : Cases()) {
        SCOPED_TRACE(pc.name);
        for (int width : {4, 50, 98, 99, 100, 101, 102, 197, 200, 390, 777, 1000}) {
            // Seven rows, each its own allocation of exactly `width` pixels, so a read past the width
            // is caught by the address checker. Pixels cluster at the ends of the grey scale and round
            // the bands' edges, where the comparisons matter.
            std::vector<std::vector<uint8_t>> image(7, std::vector<uint8_t>(width));
            const int levels[] = {0,   1,   2,   46,  47,  48,  99,  100, 101, 127,
                                  128, 159, 160, 161, 207, 208, 209, 254, 255};
            for (auto& row : image)
                for (uint8_t& p : row)
                    p = std::rand() % 3 == 0 ? static_cast<uint8_t>(std::rand())
                                             : static_cast<uint8_t>(levels[std::rand() % 19]);
            std::vector<const uint8_t*> rows;
            std::vector<dm::CellSample> samples;
            for (const Offset& o : pc.offsets) {
                rows.push_back(image[3 + o.dr].data());
                samples.push_back({rows.back(), o.dc, o.weight});
            }
            const int lastSafe = (width - 4) / 3;
            for (int first : {1, 2, 5, 33}) {
                for (int last : {first - 1, first + 30, first + 31, first + 32, first + 70, lastSafe}) {
                    if (last > lastSafe || last < first - 1) continue;
                    for (bool keepZero : {false, true}) {
                        std::vector<uint8_t> cells(lastSafe + 40);
                        for (uint8_t& cell : cells)
                            cell = std::rand() % 4 == 0 ? 0 : static_cast<uint8_t>(std::rand());
                        const std::vector<uint8_t> before = cells;
                        const int end = dm::MarkCellsWide(samples.data(), static_cast<int>(samples.size()),
                                                          pc.darkMax, pc.lightMin, flagsOf, keepZero, first,
                                                          last, width, cells.data());
                        ASSERT_GE(end, first);
                        ASSERT_LE(end, last + 1);
                        EXPECT_EQ((end - first) % 32, 0);
                        // It stops only when fewer than 32 cells are left or the next 32 reach the row's end.
                        EXPECT_TRUE(end > last - 31 || end >= lastSafe - 32) << width << " " << first;
                        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
                            const bool marked = c >= first && c < end && !(keepZero && before[c] == 0);
                            const int want =
                                marked ? flagsOf[SumOf(rows, pc.offsets, c, pc.darkMax, pc.lightMin)]
                                       : before[c];
                            ASSERT_EQ(cells[c], want)
                                << "width " << width << " cell " << c << " keepZero " << keepZero;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
