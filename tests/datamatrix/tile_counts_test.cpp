// The framed retry adds its block histograms up from bin counts the plain pass kept per tile, and
// counts only the pixels next to its frame. Its block levels must be those of counting every pixel of
// the framed image, on any image size (blocks larger than 25 pixels, images a whole number of blocks,
// images smaller than a block) and any paper.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "datamatrix/TDMDecoder.h"

namespace {

struct TileCase {
    const char* name;
    int rows, cols;
    int kind;    // 0 noise, 1 modules on a gradient, 2 modules cut by the top and right edges
    bool reused; // whether the framed pass can use the plain pass's tiles
};

uint8_t Pixel(int kind, int r, int c, int rows, int cols) {
    const unsigned h = (static_cast<unsigned>(r) * 2654435761u) ^ (static_cast<unsigned>(c) * 40503u);
    const unsigned module =
        (static_cast<unsigned>(r / 5) * 73856093u ^ static_cast<unsigned>(c / 5) * 19349663u) * 2654435761u >>
        13;
    switch (kind) {
    case 0:
        return static_cast<uint8_t>(h >> 7);
    case 1:
        return static_cast<uint8_t>((module & 1) ? 30 + 80 * c / cols : 190 + (h >> 9) % 12);
    default:
        return static_cast<uint8_t>((r < rows / 4 && c > cols / 2) ? ((module & 1) ? 25 : 215)
                                                                   : 205 + (h >> 9) % 8);
    }
}

// Everything the block levels hold, for comparison.
std::vector<int> Levels(const TDMDecoder& d) {
    std::vector<int> v{d.BlockRows, d.BlockCols, d.BlockSize, d.MaxCrossings};
    for (int k = 0; k < d.BlockRows * d.BlockCols; ++k)
        v.insert(v.end(), {d.BlockLight[k], d.BlockDark[k], d.BlockMid[k], d.BlockMin[k], d.BlockMax[k],
                           d.FirstLight[k], d.FirstDark[k], d.BlockGrown[k], d.BlockCrossings[k]});
    return v;
}

class DmTileCounts : public ::testing::TestWithParam<TileCase> {};

TEST_P(DmTileCounts, FramedLevelsEqualCountingEveryPixel) {
    const TileCase& c = GetParam();
    std::vector<uint8_t> image(static_cast<size_t>(c.rows) * c.cols);
    std::vector<uint8_t*> rows(static_cast<size_t>(c.rows));
    for (int r = 0; r < c.rows; ++r) {
        rows[static_cast<size_t>(r)] = image.data() + static_cast<size_t>(r) * c.cols;
        for (int col = 0; col < c.cols; ++col)
            rows[static_cast<size_t>(r)][col] = Pixel(c.kind, r, col, c.rows, c.cols);
    }
    const int F = dm::frameWidth;
    auto kept = std::make_unique<TDMDecoder>(c.rows, c.cols);  // counts tiles for a framed retry
    auto fresh = std::make_unique<TDMDecoder>(c.rows, c.cols); // counts every pixel
    kept->FrameCopyState = TDMDecoder::FrameCopy::Wanted;
    for (uint8_t paper : {uint8_t{250}, uint8_t{9}, uint8_t{131}}) {
        SCOPED_TRACE(static_cast<int>(paper));
        for (TDMDecoder* d : {kept.get(), fresh.get()}) {
            d->FrameWidth = 0;
            ASSERT_EQ(d->InitBits(c.rows, c.cols, rows.data()), 0);
            ASSERT_EQ(d->ExploreImage(), 0);
        }
        EXPECT_EQ(Levels(*kept), Levels(*fresh));
        for (TDMDecoder* d : {kept.get(), fresh.get()}) {
            ASSERT_TRUE(d->FillFrame(c.rows, c.cols, rows.data()));
            d->PaintFrame(c.rows, c.cols, paper);
            d->FrameWidth = F;
            ASSERT_EQ(d->InitBits(c.rows + 2 * F, c.cols + 2 * F, d->FrameRows), 0);
            ASSERT_EQ(d->ExploreImage(), 0);
        }
        EXPECT_EQ(kept->BinTiles.use == TDMBinTiles::Use::Reuse, c.reused);
        EXPECT_EQ(fresh->BinTiles.use, TDMBinTiles::Use::Off);
        EXPECT_EQ(Levels(*kept), Levels(*fresh));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DmTileCounts,
    ::testing::Values(TileCase{"Vga", 480, 640, 1, true}, TileCase{"VgaNoise", 480, 640, 0, true},
                      TileCase{"CutAtEdges", 300, 420, 2, true},
                      TileCase{"WholeBlocks", 500, 500, 2, true},        // last blocks cover the edge exactly
                      TileCase{"LargeBlocks", 600, 4000, 1, true},       // blocks of 42 pixels
                      TileCase{"BlockSizeChanges", 100, 2388, 1, false}, // 25 pixels plain, 26 framed
                      TileCase{"UnderABlock", 13, 37, 2, false}, TileCase{"OddSizes", 301, 302, 0, true}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return info.param.name; });

} // namespace
