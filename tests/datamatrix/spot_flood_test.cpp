// The spot flood inside the recognition walk's walled cell map steps without checking the map's
// edge: spots that reach the marked area's edge, and spot bits an earlier, larger image left beyond
// the wall, must give what the checked flood gives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <image_io.h>

#include "datamatrix/TDMDecoder.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/samples.h"
#include "support/symbol.h"
#include "zembra/datamatrix.h"

namespace {

struct Cells {
    int r0, c0, r1, c1; // rows r0..r1 - 1, columns c0..c1 - 1
};

struct FloodCase {
    const char* name;
    std::vector<Cells> marked; // in cells of the marked area, whose last row and column are -1
    int startRow, startCol;    // likewise
};

std::ostream& operator<<(std::ostream& os, const FloodCase& c) {
    return os << c.name;
}

struct FloodResult {
    int cornerCount, cellCount;
    std::vector<float> corners;
    std::vector<uint8_t> map;
};

class SpotFloodWalls : public testing::TestWithParam<FloodCase> {};

// The marked area reaches the map's last row and column but one: a step past the wall leaves the
// map. Beyond the wall (as far as the map goes) every cell carries every spot bit, as an earlier
// image could have left it.
TEST_P(SpotFloodWalls, UncheckedStepsMatchCheckedOnes) {
    const FloodCase& c = GetParam();
    TDMDecoder d(120, 150);
    const int rows = d.CellMapRows, cols = d.CellMapCols;
    const TDMCellBounds b{1, 1, rows - 2, cols - 2};
    auto at = [&](int v, int last) { return v < 0 ? last + 1 + v : v; };
    auto flood = [&](bool walled) {
        std::memset(d.CellMap, dm::Examined_Flag | dm::B_Flag | dm::W_Flag | dm::C_Flag,
                    static_cast<size_t>(rows) * cols);
        for (int r = 0; r <= b.lastRow + 1; r++)
            for (int col = 0; col <= b.lastCol + 1; col++)
                d.CellRows[r][col] = dm::Examined_Flag;
        for (const Cells& m : c.marked)
            for (int r = at(m.r0, b.lastRow); r < at(m.r1, b.lastRow + 1); r++)
                for (int col = at(m.c0, b.lastCol); col < at(m.c1, b.lastCol + 1); col++)
                    d.CellRows[r][col] |= dm::B_Flag;
        d.CellBounds = b;
        d.SpotMapWalled = walled;
        d.GetSpotCorners(at(c.startRow, b.lastRow), at(c.startCol, b.lastCol), dm::B_Flag);
        d.SpotMapWalled = false;
        FloodResult f{
            d.CornerCount, d.SpotCellCount, {}, std::vector<uint8_t>(d.CellMap, d.CellMap + rows * cols)};
        for (int i = 0; i < d.CornerCount; i++)
            f.corners.insert(f.corners.end(), {d.LCorners[i].row, d.LCorners[i].col});
        return f;
    };
    const FloodResult checked = flood(false), walled = flood(true);
    EXPECT_GT(checked.cellCount, 0);
    EXPECT_EQ(walled.cornerCount, checked.cornerCount);
    EXPECT_EQ(walled.cellCount, checked.cellCount);
    EXPECT_EQ(walled.corners, checked.corners);
    EXPECT_TRUE(walled.map == checked.map);
}

// Negative bounds count from the marked area's end: -1 is its last row or column (as an end, one
// past it).
INSTANTIATE_TEST_SUITE_P(
    EdgeSpots, SpotFloodWalls,
    testing::Values(FloodCase{"WholeArea", {{1, 1, 0, 0}}, 20, 20},
                    FloodCase{"LastRowAndColumn", {{-1, 1, 0, 0}, {1, -1, 0, 0}}, -1, -1},
                    FloodCase{"FirstRowAndColumn", {{1, 1, 2, 0}, {1, 1, 0, 2}}, 1, 1},
                    FloodCase{"CornerBlocks", {{1, 1, 12, 12}, {-12, -12, 0, 0}, {1, -12, 12, 0}}, 1, -1},
                    FloodCase{"OneCellInTheLastCorner", {{-1, -1, 0, 0}}, -1, -1}),
    [](const testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// The checked flood steps from a cell's place in the flat map to its neighbours' by addition: a spot
// that touches the map's own first or last row or column must give, moved there, what it gives a few
// cells inside (the corners moved with it, the same cells cleared), with no step wrapping onto the
// other end of a row or the map.
TEST(SpotFloodWalls, SpotsOnTheMapEdgeMatchTheSameSpotsInside) {
    TDMDecoder d(120, 150);
    const int rows = d.CellMapRows, cols = d.CellMapCols;
    // A parallelogram leaning right (ties for the diagonal extremes) and a rectangle with a notch.
    struct Shape {
        const char* name;
        int height, width;
        bool (*inside)(int r, int c);
    };
    const Shape shapes[] = {
        {"Leaning", 12, 18, [](int r, int c) { return c >= r / 2 && c < r / 2 + 12; }},
        {"Notched", 11, 14, [](int r, int c) { return !(r < 4 && c >= 9); }},
    };
    // Cells off the spot carry every other spot bit; a spot on the first or last column has the spot's
    // own bit all down the opposite column, where a step wrapping round a row end would land.
    auto flood = [&](const Shape& shape, int top, int left) {
        std::memset(d.CellMap, dm::Examined_Flag | dm::W_Flag | dm::C_Flag, static_cast<size_t>(rows) * cols);
        const int opposite = left == 0 ? cols - 1 : left + shape.width == cols ? 0 : -1;
        if (opposite >= 0)
            for (int r = 0; r < rows; r++)
                d.CellRows[r][opposite] |= dm::B_Flag;
        for (int r = 0; r < shape.height; r++)
            for (int c = 0; c < shape.width; c++)
                if (shape.inside(r, c)) d.CellRows[top + r][left + c] |= dm::B_Flag;
        d.CellBounds = TDMCellBounds{0, 0, rows - 1, cols - 1};
        d.SpotMapWalled = false;
        d.GetSpotCorners(top, left, dm::B_Flag);
        std::vector<float> corners;
        for (int i = 0; i < d.CornerCount; i++)
            corners.insert(corners.end(), {d.LCorners[i].row - static_cast<float>(top),
                                           d.LCorners[i].col - static_cast<float>(left)});
        int stillMarked = opposite >= 0 ? -rows : 0;
        for (int i = 0; i < rows * cols; i++)
            stillMarked += (d.CellMap[i] & dm::B_Flag) != 0;
        return std::make_tuple(d.SpotCellCount, corners, stillMarked);
    };
    for (const Shape& shape : shapes) {
        const auto inside = flood(shape, 5, 5);
        ASSERT_GE(std::get<1>(inside).size(), 6u) << shape.name;
        EXPECT_EQ(std::get<2>(inside), 0) << shape.name;
        const int lastTop = rows - shape.height, lastLeft = cols - shape.width;
        const std::pair<int, int> edges[] = {{0, 0}, {0, lastLeft}, {lastTop, 0}, {lastTop, lastLeft},
                                             {0, 7}, {9, 0}};
        for (auto [top, left] : edges)
            EXPECT_EQ(flood(shape, top, left), inside) << shape.name << " at " << top << ", " << left;
    }
}

// A handle that decoded a large noise image first reads small images as a fresh handle does: the
// large image's cell marks beyond a small map's wall must not join its spots. The symbol is pressed
// against the small image's bottom right corner, so its spot reaches the wall.
TEST(SpotFloodWalls, SmallImagesAfterLargeOnOneHandle) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = "WALLED 0123456789";
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    // Noise marks nearly every cell as mixed.
    const zembra_tools::GrayImage big = zt::noiseImage(900, 700, 5);
    zt::Placement p;
    p.moduleSize = 4;
    p.angle = 8;
    const int width = 160, height = 150;
    p.x = width - m.cols * p.moduleSize / 2 - 2;
    p.y = height - m.rows * p.moduleSize / 2 - 2;
    zt::Canvas canvas(width, height, 235);
    canvas.printTexture(9);
    canvas.place(m, p);
    const zembra_tools::GrayImage corner = canvas.finish();
    const TDM_OptMode options = zt::dmOptions(2, 6);
    int reads = 0;
    for (int turns = 0; turns < 4; turns++) {
        const zembra_tools::GrayImage small = zt::quarterTurns(corner, turns);
        zembra_tools::GrayImage fresh = small;
        const zt::DmRun expected = zt::runDataMatrix(fresh, options);
        reads += expected.image.SymbolCount;

        Connect_Total_Decoder();
        void* decoder = Connect_DM_Decoder(big.height, big.width);
        void* handle = Create_DM_Options(decoder, options);
        ASSERT_NE(handle, nullptr);
        zembra_tools::GrayImage first = big;
        std::vector<uint8_t*> bigRows = first.rowPointers();
        DecodeDM_Bits(handle, first.height, first.width, bigRows.data());
        zembra_tools::GrayImage second = small;
        std::vector<uint8_t*> rows = second.rowPointers();
        const int result = DecodeDM_Bits(handle, second.height, second.width, rows.data());
        const TDM_ImageInfo info = *GetDM_ImageInfo(handle);
        EXPECT_EQ(result, expected.result) << turns;
        EXPECT_EQ(info.Status, expected.image.Status) << turns;
        EXPECT_EQ(info.SymbolCount, expected.image.SymbolCount) << turns;
        for (int i = 0; i < info.SymbolCount && i < expected.image.SymbolCount; i++) {
            const TDM_Info* got = GetDM_Info(handle, i);
            EXPECT_EQ(std::string(got->Text, got->Length > 0 ? got->Length : 0), expected.symbols[i].text)
                << turns;
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(got->Corners[k].Row, expected.symbols[i].info.Corners[k].Row) << turns;
                EXPECT_EQ(got->Corners[k].Col, expected.symbols[i].info.Corners[k].Col) << turns;
            }
        }
        Delete_DM_Options(&handle);
        Disconnect_DM_Decoder(&decoder);
    }
    EXPECT_EQ(reads, 4); // the corner symbol is read at every turn
}

// Spots drawn over a whole map, flooded walled and checked: the extreme cells (the flood's order
// decides which of several tied cells each one is), the cell count and the cleared map must agree.
struct DrawnSpot {
    const char* name;
    int height, width;               // of the image; the marked area is the walled map's inside
    bool (*marked)(int r, int c);    // in map cells
    int startRow, startCol;
    bool overflows = false; // more cells than the flood may stack
};

std::ostream& operator<<(std::ostream& os, const DrawnSpot& c) {
    return os << c.name;
}

class SpotFloodDrawn : public testing::TestWithParam<DrawnSpot> {};

TEST_P(SpotFloodDrawn, WalledFloodMatchesCheckedFlood) {
    const DrawnSpot& spot = GetParam();
    TDMDecoder d(spot.height, spot.width);
    const int rows = d.CellMapRows, cols = d.CellMapCols;
    const TDMCellBounds b{1, 1, rows - 2, cols - 2};
    int marked = 0;
    auto flood = [&](bool walled) {
        std::memset(d.CellMap, dm::Examined_Flag, static_cast<size_t>(rows) * cols);
        marked = 0;
        for (int r = b.firstRow; r <= b.lastRow; r++)
            for (int c = b.firstCol; c <= b.lastCol; c++)
                if (spot.marked(r, c)) {
                    d.CellRows[r][c] |= dm::W_Flag;
                    marked++;
                }
        d.CellBounds = b;
        d.SpotMapWalled = walled;
        d.GetSpotCorners(spot.startRow, spot.startCol, dm::W_Flag);
        d.SpotMapWalled = false;
        FloodResult f{d.CornerCount, d.SpotCellCount, {}, std::vector<uint8_t>(d.CellMap, d.CellMap + rows * cols)};
        for (int i = 0; i < d.CornerCount; i++)
            f.corners.insert(f.corners.end(), {d.LCorners[i].row, d.LCorners[i].col});
        return std::make_pair(f, std::vector<uint32_t>(d.SpotExtremes, d.SpotExtremes + 8));
    };
    const auto checked = flood(false), walled = flood(true);
    ASSERT_TRUE(spot.marked(spot.startRow, spot.startCol));
    EXPECT_GT(checked.first.cellCount, 1);
    EXPECT_EQ(walled.second, checked.second);
    EXPECT_EQ(walled.first.cornerCount, checked.first.cornerCount);
    EXPECT_EQ(walled.first.cellCount, checked.first.cellCount);
    EXPECT_EQ(walled.first.corners, checked.first.corners);
    EXPECT_TRUE(walled.first.map == checked.first.map);
    if (spot.overflows) {
        // The flood stops with cells still stacked: fewer cells counted than the spot has.
        EXPECT_LT(checked.first.cellCount, marked);
    }
}

// A cheap hash for texture: about 60 % of cells marked, enough to join most of them into one spot.
bool Textured(int r, int c) {
    const uint32_t h = (static_cast<uint32_t>(r) * 73856093u) ^ (static_cast<uint32_t>(c) * 19349663u);
    return (h * 2654435761u >> 24) % 10 < 6;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SpotFloodDrawn,
    testing::Values(
        // Flat sides along both diagonals: many cells tie for each diagonal extreme.
        DrawnSpot{"Diamond", 120, 150, [](int r, int c) { return std::abs(r - 20) + std::abs(c - 25) <= 15; }, 20, 25},
        // Flat sides along both axes, cut corners: ties for every extreme.
        DrawnSpot{"Octagon", 120, 150,
                  [](int r, int c) {
                      return r >= 5 && r <= 34 && c >= 6 && c <= 40 && std::abs(r - 20) + std::abs(c - 23) <= 26;
                  },
                  20, 23},
        DrawnSpot{"TexturedFromTheCentre", 150, 180, Textured, 25, 30},
        DrawnSpot{"TexturedFromTheEdge", 150, 180, [](int r, int c) { return c == 1 || Textured(r, c); }, 1, 1},
        // Teeth one cell wide, as far apart as the map allows: each tooth a run of turns.
        DrawnSpot{"Comb", 120, 150, [](int r, int c) { return r == 1 || c % 2 == 1; }, 30, 5},
        DrawnSpot{"SolidOverflowingTheStack", 900, 1200, [](int, int) { return true; }, 150, 200, true}),
    [](const testing::TestParamInfo<DrawnSpot>& info) { return std::string(info.param.name); });

} // namespace
