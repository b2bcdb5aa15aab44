// The block maps count every pixel's bin into its block's histogram and walk each block's diagonals
// for level reversals, many pixels and many blocks at a time. Both must give what counting and walking
// one pixel at a time gives: on images that are not a whole number of blocks, blocks wider than the
// default, images smaller than a block, the half-scale search (whose blocks reach past the image) and
// the tiles counted for a framed retry.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "block_page.h"
#include "datamatrix/TDMDecoder.h"

namespace {

struct BlockCase {
    const char* name;
    int rows, cols;
    int kind;         // 0 noise, 1 modules on a gradient, 2 modules in one corner on even paper
    int effort;       // 1 searches the half-scale image
    bool framedRetry; // the plain pass counts tiles for a framed retry
};

// The reversal walk of one block's two diagonals, a pixel at a time, skipping pixels outside the
// searched image.
int Crossings(const TDMDecoder& d, int r, int c) {
    const int B = d.BlockSize, k = r * d.BlockCols + c;
    const int tolerance = (d.BlockLight[k] - d.BlockDark[k] + 5) / 8;
    int lo = d.WorkRows[B * r][B * c], hi = lo, dir = 0, lastDir = 0, count = 0;
    auto visit = [&](int y, int x) {
        if (y >= d.WorkHeight || x >= d.WorkWidth) return;
        const int v = d.WorkRows[y][x];
        if (v < lo) {
            lo = v;
            dir = -1;
        } else if (v > hi) {
            hi = v;
            dir = 1;
        }
        if (dir != lastDir && hi - lo > tolerance) {
            if (lastDir != 0) ++count;
            lo = hi = v;
            lastDir = dir;
        }
    };
    for (int s = 1; s < B; ++s)
        visit(B * r + s, B * c + s);
    for (int s = 1; s < B; ++s)
        visit(B * r + s, B * (c + 1) - 1 - s);
    return count;
}

class DmBlockCounts : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DmBlockCounts, EqualOnePixelAtATime) {
    const BlockCase& c = GetParam();
    std::vector<uint8_t> image;
    std::vector<uint8_t*> rows;
    DrawBlockPage(c.kind, c.rows, c.cols, image, rows);
    auto d = std::make_unique<TDMDecoder>(c.rows, c.cols);
    auto ref = std::make_unique<TDMDecoder>(c.rows, c.cols);
    for (TDMDecoder* x : {d.get(), ref.get()}) {
        x->OptMode.SearchEffort = c.effort;
        x->FrameWidth = 0;
        x->FrameCopyState = c.framedRetry ? TDMDecoder::FrameCopy::Wanted : TDMDecoder::FrameCopy::None;
        ASSERT_EQ(x->InitBits(c.rows, c.cols, rows.data()), 0);
    }
    EXPECT_EQ(d->BinTiles.use == TDMBinTiles::Use::Record, c.framedRetry);
    ASSERT_EQ(d->ExploreImage(), 0);
    ASSERT_GT(d->BlockRows, 0);
    ASSERT_GT(d->BlockCols, 0);

    // Each block's histogram counted pixel by pixel; no block counts the last row or column.
    const int B = ref->BlockSize;
    const int blocks = ref->BlockRows * ref->BlockCols;
    std::fill(ref->FirstLight, ref->FirstLight + blocks, 0); // levels a block without two peaks keeps
    std::fill(ref->FirstDark, ref->FirstDark + blocks, 255);
    int maxCrossings = 1, walked = 0, wrong = 0;
    for (int r = 0; r < ref->BlockRows; ++r)
        for (int col = 0; col < ref->BlockCols; ++col) {
            std::fill(std::begin(ref->BlockHistogram), std::end(ref->BlockHistogram), 0);
            for (int y = B * r; y < std::min(B * (r + 1), ref->WorkHeight - 1); ++y)
                for (int x = B * col; x < std::min(B * (col + 1), ref->WorkWidth - 1); ++x)
                    ++ref->BlockHistogram[(ref->WorkRows[y][x] + ref->WorkRows[y + 1][x] +
                                           ref->WorkRows[y][x + 1] + ref->WorkRows[y + 1][x + 1]) /
                                          16];
            ref->LevelsFromHistogram(r, col);
            const int k = r * ref->BlockCols + col;
            const int crossings = ref->BlockMid[k] > 0 ? Crossings(*ref, r, col) : 0;
            if (ref->BlockMid[k] > 0) {
                maxCrossings = std::max(maxCrossings, crossings);
                ++walked;
            }
            if (d->BlockMin[k] == ref->BlockMin[k] && d->BlockMax[k] == ref->BlockMax[k] &&
                d->FirstLight[k] == ref->FirstLight[k] && d->FirstDark[k] == ref->FirstDark[k] &&
                (ref->BlockMid[k] <= 0 || d->BlockCrossings[k] == crossings))
                continue;
            if (++wrong <= 3)
                ADD_FAILURE() << "block " << r << "," << col << ": range " << int{d->BlockMin[k]} << ".."
                              << int{d->BlockMax[k]} << " / " << int{ref->BlockMin[k]} << ".."
                              << int{ref->BlockMax[k]} << ", levels " << d->FirstDark[k] << ".."
                              << d->FirstLight[k] << " / " << ref->FirstDark[k] << ".." << ref->FirstLight[k]
                              << ", crossings " << d->BlockCrossings[k] << " / " << crossings;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(d->MaxCrossings, maxCrossings);
    EXPECT_GT(walked, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, DmBlockCounts,
                         ::testing::Values(BlockCase{"Noise640", 480, 640, 0, 0, false},
                                           BlockCase{"NoiseFramedTiles", 480, 640, 0, 0, true},
                                           BlockCase{"ModulesOddSize", 251, 333, 1, 0, false},
                                           BlockCase{"ModulesOddSizeTiles", 251, 333, 1, 0, true},
                                           BlockCase{"WideBlocks", 97, 3001, 1, 0, false},
                                           BlockCase{"WideBlocksTiles", 97, 3001, 1, 0, true},
                                           BlockCase{"TallWholeBlocks", 800, 50, 2, 0, false},
                                           BlockCase{"CornerSymbol", 600, 800, 2, 0, true},
                                           BlockCase{"HalfScale", 481, 643, 1, 1, false},
                                           BlockCase{"HalfScaleNoise", 600, 800, 0, 1, false},
                                           BlockCase{"SmallerThanBlock", 30, 31, 1, 0, false}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

} // namespace
