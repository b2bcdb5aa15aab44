// The recognition walk with one kind of spot asked for: where the kind does not alternate, the walk
// passes over cells without that kind's mark along its rows, eight at a time. The scan must stop at
// exactly the first marked cell, and a symbol anywhere on a textured page, whichever ring side its
// first cell lies on, must still start its candidate.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <image_io.h>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/cell_scan.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// Rows of sparse and dense marks (a mark is one of the spot bits, among other flags), scanned from
// every start to every end with every kind: the answer is the first cell a plain loop stops at.
TEST(DmRingWalk, RowScanStopsAtTheFirstMarkedCell) {
    std::mt19937 random(8);
    const uint8_t kinds[] = {dm::C_Flag, dm::W_Flag, dm::B_Flag};
    for (int density : {0, 2, 10, 50}) {
        std::vector<uint8_t> row(48);
        for (uint8_t& cell : row) {
            cell = dm::Examined_Flag | static_cast<uint8_t>(random() % 8) << 5;
            if (static_cast<int>(random() % 100) < density) cell |= kinds[random() % 3];
        }
        for (uint8_t mask : kinds)
            for (int from = 0; from < 48; from++)
                for (int end = from - 1; end < 48; end++) {
                    int expected = from;
                    while (expected <= end && !(row[expected] & mask))
                        expected++;
                    ASSERT_EQ(FirstMarkedCell(row.data(), from, end, mask), expected)
                        << "density " << density << " kind " << int(mask) << " from " << from << " to "
                        << end;
                }
    }
}

// Where the kind alternates, the cells passed over must be ones the walk would have visited without
// starting anything, and leave the kind as it was; the scan must stop at a block that holds an
// unmarked (cleared) cell or a cell of the kind its turn asks for.
TEST(DmRingWalk, AlternatingScanPassesOverOnlyIdleCells) {
    std::mt19937 random(5);
    int passedOver = 0, stops = 0;
    for (int share : {0, 3, 20, 60}) {
        std::vector<uint8_t> row(48);
        for (uint8_t& cell : row) {
            const int roll = static_cast<int>(random() % 100);
            // Mostly marked cells without either kind, a share with one, a few cleared ones.
            cell = roll < 3 ? 0 : dm::Examined_Flag | static_cast<uint8_t>(random() % 8) << 5;
            if (cell != 0 && roll < share) cell |= random() % 2 == 0 ? dm::B_Flag : dm::W_Flag;
        }
        for (uint8_t kind : {dm::B_Flag, dm::W_Flag})
            for (int from = 0; from < 48; from++)
                for (int end = from - 1; end < 48; end++) {
                    const int to = FirstAlternateCandidate(row.data(), from, end, kind);
                    ASSERT_GE(to, from);
                    ASSERT_LE(to, end + 1);
                    ASSERT_EQ((to - from) % 8, 0);
                    // The walk over the cells passed: each marked cell turns the kind, then is asked.
                    uint8_t asked = kind;
                    for (int c = from; c < to; c++) {
                        ASSERT_NE(row[c], 0) << "cleared cell passed over at " << c;
                        asked ^= 3;
                        ASSERT_EQ(row[c] & asked, 0)
                            << "share " << share << " from " << from << " cell " << c;
                    }
                    EXPECT_EQ(asked, kind);
                    // It stops only where the next eight cells could not all be passed over.
                    if (to + 8 <= end + 1) {
                        bool idle = true;
                        for (int c = to; c < to + 8; c++) {
                            asked ^= 3;
                            idle = idle && row[c] != 0 && (row[c] & asked) == 0;
                        }
                        EXPECT_FALSE(idle) << "share " << share << " from " << from << " stopped at " << to;
                    }
                    passedOver += to - from;
                    stops++;
                }
    }
    EXPECT_GT(passedOver, 0);
    EXPECT_GT(stops, 0);
}

// Down a column the cells are passed over with the map's stride: against a plain visit of each cell, on
// sparse and dense maps with cleared cells, in the first, a middle and the last column, up to the map's
// last row. Where the kind alternates, the scan must stop where the visit would start a spot and leave
// the kind as the visits before it would have left it.
TEST(DmRingWalk, ColumnScanMatchesAVisitOfEachCell) {
    std::mt19937 random(11);
    constexpr int rows = 21, cols = 13;
    const uint8_t kinds[] = {dm::C_Flag, dm::W_Flag, dm::B_Flag};
    int stopsInside = 0;
    for (int density : {0, 5, 30, 80}) {
        std::vector<uint8_t> map(rows * cols); // exact size: a read past the last row shows under ASan
        for (uint8_t& cell : map) {
            const int roll = static_cast<int>(random() % 100);
            cell = roll < 10 ? 0 : dm::Examined_Flag | static_cast<uint8_t>(random() % 8) << 5;
            if (cell != 0 && static_cast<int>(random() % 100) < density) cell |= kinds[random() % 3];
        }
        for (int col : {0, cols / 2, cols - 1})
            for (int from = 0; from <= rows; from++)
                for (int end = from - 1; end < rows; end++) {
                    const uint8_t* first = from < rows ? &map[from * cols + col] : nullptr;
                    for (uint8_t mask : kinds) {
                        int expected = from;
                        while (expected <= end && !(map[expected * cols + col] & mask))
                            expected++;
                        const int got =
                            first != nullptr ? FirstMarkedCellDown(first, cols, from, end, mask) : from;
                        ASSERT_EQ(got, expected) << "density " << density << " column " << col << " kind "
                                                 << int(mask) << " from " << from << " to " << end;
                    }
                    for (uint8_t kind : {dm::B_Flag, dm::W_Flag}) {
                        // The visits: a cleared cell does nothing, a marked one turns the kind and starts a
                        // spot when it holds the kind now asked for.
                        uint8_t visited = kind;
                        int expected = from;
                        for (; expected <= end; expected++) {
                            const uint8_t cell = map[expected * cols + col];
                            if (cell == 0) continue;
                            if (cell & (visited ^ 3)) break;
                            visited ^= 3;
                        }
                        uint8_t turned = kind;
                        const int got = first != nullptr
                                            ? FirstAlternateCandidateDown(first, cols, from, end, turned)
                                            : from;
                        ASSERT_EQ(got, expected) << "density " << density << " column " << col << " kind "
                                                 << int(kind) << " from " << from << " to " << end;
                        ASSERT_EQ(turned, visited) << "density " << density << " column " << col << " from "
                                                   << from << " to " << end;
                        stopsInside += got <= end;
                    }
                }
    }
    EXPECT_GT(stopsInside, 0);
}

struct WalkCase {
    float x, y;    // centre of the symbol on a 320 x 240 page
    float angle;   // degrees
    bool lightInk; // light modules on a dark page (the image inverted)
    int polarity;  // 1 dark on light, 2 light on dark, 3 both
};

std::ostream& operator<<(std::ostream& os, const WalkCase& c) {
    return os << c.x << "," << c.y << " at " << c.angle << (c.lightInk ? " light on dark" : " dark on light")
              << " polarity " << c.polarity;
}

class DmRingWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(DmRingWalk, SymbolOfTheAskedKindIsRead) {
    const WalkCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = "RING 4711";
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Canvas canvas(320, 240, 235);
    canvas.printTexture(3);
    zt::Placement p;
    p.x = c.x;
    p.y = c.y;
    p.angle = c.angle;
    p.moduleSize = 3.5f;
    p.quietZone = 1;
    canvas.place(m, p);
    zt::Finish finish;
    finish.invert = c.lightInk;
    zembra_tools::GrayImage image = canvas.finish(finish);
    TDM_OptMode options = zt::dmOptions(1, 3);
    options.Polarity = c.polarity;
    const zt::DmRun run = zt::runDataMatrix(image, options);
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(run.symbols[0].text, spec.data);
}

// Centre, the four quarters and the edges of the page (the first ring sides to reach a symbol differ),
// each with the polarity asked for alone and with both.
INSTANTIATE_TEST_SUITE_P(Placements, DmRingWalk,
                         testing::Values(WalkCase{160, 120, 0, false, 1}, WalkCase{160, 120, 0, true, 2},
                                         WalkCase{70, 60, 12, false, 1}, WalkCase{250, 60, 30, true, 2},
                                         WalkCase{70, 180, 45, true, 2}, WalkCase{250, 180, 5, false, 1},
                                         WalkCase{40, 120, 20, false, 1}, WalkCase{280, 120, 20, true, 2},
                                         WalkCase{160, 50, 8, false, 1}, WalkCase{160, 190, 8, true, 2},
                                         WalkCase{250, 60, 30, true, 3}, WalkCase{70, 180, 45, false, 3}));

} // namespace
