// Image preparation, block levels and equalisation, run on an engine directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamatrix/TDMDecoder.h"
#include "image_io.h"

using zembra_tools::GrayImage;

namespace {

GrayImage makeImage(int height, int width, const std::function<int(int, int)>& value) {
    GrayImage img;
    img.height = height;
    img.width = width;
    img.pixels.resize(static_cast<size_t>(height) * width);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            img.row(r)[c] = static_cast<uint8_t>(value(r, c));
    return img;
}

// A pattern of `module`-pixel squares whose dark and light levels both rise from left to right by
// `rise` grey levels: with a rise above the contrast no single threshold separates the whole image.
// Modules are dark or light at random (a fixed hash), as in a symbol's data region.
struct Texture {
    int module, dark, light, rise;
    bool isDark(int r, int c) const {
        unsigned h =
            static_cast<unsigned>(r / module) * 73856093u ^ static_cast<unsigned>(c / module) * 19349663u;
        return (h * 2654435761u >> 13) & 1;
    }
    int operator()(int r, int c, int width) const { return (isDark(r, c) ? dark : light) + rise * c / width; }
};

GrayImage texture(int height, int width, Texture t) {
    return makeImage(height, width, [&](int r, int c) { return t(r, c, width); });
}

struct Engine {
    std::unique_ptr<TDMDecoder> d;
    std::vector<uint8_t*> rows;

    Engine(int maxRows, int maxCols, int searchEffort = 0, int filterMode = 0)
        : d(std::make_unique<TDMDecoder>(maxRows, maxCols)) {
        d->OptMode.SearchEffort = searchEffort;
        d->OptMode.FilterMode = filterMode;
    }
    int init(GrayImage& img) {
        rows = img.rowPointers();
        return d->InitBits(img.height, img.width, rows.data());
    }
    uint8_t work(int r, int c) const { return d->WorkRows[r][c]; }
};

TEST(InitBits, RefusesImagesLargerThanTheConnectSize) {
    struct Case {
        int rows, cols, result;
    };
    for (Case tc : {Case{60, 80, 0}, Case{61, 80, -1}, Case{60, 81, -1}, Case{10, 10, 0}, Case{0, 0, 0}}) {
        Engine e(60, 80);
        GrayImage img = makeImage(tc.rows, tc.cols, [](int r, int c) { return (r * 7 + c) & 255; });
        EXPECT_EQ(e.init(img), tc.result) << tc.rows << " x " << tc.cols;
        if (tc.result == 0) {
            EXPECT_EQ(e.d->WorkHeight, tc.rows);
            EXPECT_EQ(e.d->WorkWidth, tc.cols);
            for (int r = 0; r < tc.rows; ++r)
                EXPECT_TRUE(std::equal(img.row(r), img.row(r) + tc.cols, e.d->WorkRows[r]));
        }
    }
}

TEST(InitBits, RefusesMissingRows) {
    Engine e(40, 40);
    EXPECT_EQ(e.d->InitBits(40, 40, nullptr), -1);
    GrayImage img = makeImage(40, 40, [](int, int) { return 9; });
    std::vector<uint8_t*> rows = img.rowPointers();
    rows[17] = nullptr;
    EXPECT_EQ(e.d->InitBits(40, 40, rows.data()), -1);
}

TEST(InitBits, BlockGridFollowsTheImageSize) {
    struct Case {
        int rows, cols, blockSize, blockRows, blockCols;
    };
    for (Case tc : {Case{30, 30, 25, 1, 1}, Case{3000, 2000, 32, 93, 62}, Case{200, 2500, 27, 7, 92}}) {
        Engine e(tc.rows, tc.cols);
        GrayImage img = makeImage(tc.rows, tc.cols, [](int, int) { return 128; });
        ASSERT_EQ(e.init(img), 0);
        EXPECT_EQ(e.d->BlockSize, tc.blockSize) << tc.rows << " x " << tc.cols;
        EXPECT_EQ(e.d->BlockRows, tc.blockRows) << tc.rows << " x " << tc.cols;
        EXPECT_EQ(e.d->BlockCols, tc.blockCols) << tc.rows << " x " << tc.cols;
    }
}

TEST(InitBits, HalfScaleSearchTakesEverySecondPixel) {
    Engine e(1000, 1000, 1);
    GrayImage img = makeImage(1000, 1000, [](int r, int c) { return (r * 3 + c * 5) & 255; });
    ASSERT_EQ(e.init(img), 0);
    EXPECT_EQ(e.d->WorkHeight, 500);
    EXPECT_EQ(e.d->WorkWidth, 500);
    for (int r : {0, 1, 250, 499})
        for (int c : {0, 7, 333, 499})
            EXPECT_EQ(e.work(r, c), img.row(2 * r)[2 * c]) << r << "," << c;
    // The caller's image is never written by the preparation.
    EXPECT_EQ(img.row(1)[1], (3 + 5) & 255);
}

TEST(InitBits, DotImageHoldsTwoByTwoMeans) {
    Engine e(64, 50);
    std::vector<uint8_t> dots(64 * 50 / 4, 0xEE);
    e.d->HalfImage = dots.data();
    GrayImage img = makeImage(64, 50, [](int r, int c) { return (r * 11 + c * 13) % 256; });
    ASSERT_EQ(e.init(img), 0);
    // Without a filter the dot image is made only when the dot-peen path runs, from the caller's rows,
    // after the printed passes have rewritten the working copy.
    ASSERT_TRUE(e.d->HalfImagePending);
    EXPECT_EQ(dots[0], 0xEE);
    for (int r = 0; r < 64; ++r)
        std::fill(e.d->WorkRows[r], e.d->WorkRows[r] + 50, 127);
    e.d->MakeHalfImage(e.rows.data());
    EXPECT_FALSE(e.d->HalfImagePending);
    const int h = 64 / 2 - 1, w = 50 / 2 - 1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int sum = img.row(2 * r)[2 * c] + img.row(2 * r + 1)[2 * c] + img.row(2 * r)[2 * c + 1] +
                      img.row(2 * r + 1)[2 * c + 1];
            ASSERT_EQ(dots[r * w + c], sum / 4) << r << "," << c;
        }
    EXPECT_EQ(dots[h * w], 0xEE);
}

// A filter changes the working image, so the dot image is made from it at once.
TEST(InitBits, FilteredDotImageIsMadeAtOnce) {
    Engine e(64, 50, 0, 3);
    std::vector<uint8_t> dots(64 * 50 / 4, 0xEE);
    e.d->HalfImage = dots.data();
    GrayImage img = makeImage(64, 50, [](int r, int c) { return (r / 4 + c / 3) % 2 ? 200 : 40; });
    ASSERT_EQ(e.init(img), 0);
    EXPECT_FALSE(e.d->HalfImagePending);
    const int h = 64 / 2 - 1, w = 50 / 2 - 1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int sum = e.work(2 * r, 2 * c) + e.work(2 * r + 1, 2 * c) + e.work(2 * r, 2 * c + 1) +
                      e.work(2 * r + 1, 2 * c + 1);
            ASSERT_EQ(dots[r * w + c], sum / 4) << r << "," << c;
        }
}

TEST(InitBits, FilterModeSelectsFilterAndLineDensity) {
    Texture t{5, 40, 200, 0};
    struct Case {
        int filterMode, result;
        float density;
    };
    for (Case tc : {Case{0, 0, 0.13f}, Case{5, 0, 0.165f}, Case{7, 0, 0.13f}, Case{4, 0, 0.13f}}) {
        Engine e(100, 100, 0, tc.filterMode);
        GrayImage img = texture(100, 100, t);
        EXPECT_EQ(e.init(img), tc.result) << "filter " << tc.filterMode;
        EXPECT_FLOAT_EQ(e.d->LineDensity, tc.density) << "filter " << tc.filterMode;
        EXPECT_EQ(e.d->AutoFilterChoice, 0) << "filter " << tc.filterMode;
    }
    // The automatic filter refuses an image without contrast, and with it the preparation fails.
    Engine e(100, 100, 0, 4);
    GrayImage flat = makeImage(100, 100, [](int, int) { return 90; });
    EXPECT_EQ(e.init(flat), -1);
}

TEST(BlockLevels, UniformImageHasNoLevelsAndStaysUntouched) {
    Engine e(200, 200);
    GrayImage img = makeImage(200, 200, [](int, int) { return 170; });
    ASSERT_EQ(e.init(img), 0);
    ASSERT_EQ(e.d->RejectNoise(), 0);
    const int blocks = e.d->BlockRows * e.d->BlockCols;
    ASSERT_EQ(blocks, 64);
    for (int k = 0; k < blocks; ++k) {
        EXPECT_EQ(e.d->BlockMid[k], -1);
        EXPECT_LE(e.d->BlockCrit[k], 0);
        EXPECT_EQ(e.d->BlockGrown[k], 0);
    }
    for (int r = 0; r < 200; ++r)
        ASSERT_TRUE(
            std::all_of(e.d->WorkRows[r], e.d->WorkRows[r] + 200, [](uint8_t p) { return p == 170; }));
}

TEST(BlockLevels, TexturedBlocksFindTheirDarkAndLightLevels) {
    Engine e(100, 100);
    GrayImage img = texture(100, 100, Texture{5, 40, 200, 0});
    ASSERT_EQ(e.init(img), 0);
    ASSERT_EQ(e.d->ExploreImage(), 0);
    for (int k = 0; k < e.d->BlockRows * e.d->BlockCols; ++k) {
        // Histogram bins of 2 x 2 sums: all-dark 160 / 16 = 10, all-light 800 / 16 = 50.
        EXPECT_EQ(e.d->FirstDark[k], 4 * (10 + 1));
        EXPECT_EQ(e.d->FirstLight[k], 4 * 50);
        EXPECT_EQ(e.d->BlockMid[k], (44 + 200 + 1) / 2);
        EXPECT_GT(e.d->BlockCrossings[k], 0);
        EXPECT_EQ(e.d->BlockGrown[k], 1);
    }
}

// The module centres of a texture after equalisation: all dark ones 0 and all light ones 255.
void expectBinarised(const Engine& e, Texture t, int top, int left, int bottom, int right) {
    int wrong = 0;
    for (int r = top + t.module / 2; r < bottom; r += t.module)
        for (int c = left + t.module / 2; c < right; c += t.module)
            wrong += e.work(r, c) != (t.isDark(r, c) ? 0 : 255);
    EXPECT_EQ(wrong, 0);
}

TEST(BlockLevels, EqualisationSeparatesInkFromPaperUnderAGradient) {
    // Dark modules on the right (150) are lighter than light ones on the left (130).
    Texture t{5, 30, 130, 120};
    Engine e(250, 250);
    GrayImage img = texture(250, 250, t);
    ASSERT_EQ(e.init(img), 0);
    ASSERT_EQ(e.d->RejectNoise(), 0);
    expectBinarised(e, t, 0, 0, 250, 250);
}

TEST(BlockLevels, LevelsGrowIntoFlatPaperAroundASymbol) {
    // Texture in the middle, plain paper around it: the paper blocks take the texture's levels and
    // equalise to white; the texture stays separated.
    Texture t{6, 50, 190, 0};
    Engine e(300, 300);
    GrayImage img = makeImage(300, 300, [&](int r, int c) {
        bool inside = r >= 100 && r < 200 && c >= 100 && c < 200;
        return inside ? t(r, c, 300) : 190;
    });
    ASSERT_EQ(e.init(img), 0);
    ASSERT_EQ(e.d->RejectNoise(), 0);
    const int B = e.d->BlockSize;
    // The centre blocks are seeds; blocks of plain paper next to them got levels by growing.
    EXPECT_EQ(e.d->BlockGrown[(150 / B) * e.d->BlockCols + 150 / B], 1);
    EXPECT_EQ(e.d->BlockGrown[(85 / B) * e.d->BlockCols + 150 / B], 1);
    EXPECT_EQ(e.d->BlockMid[(85 / B) * e.d->BlockCols + 150 / B] > 0, true);
    expectBinarised(e, t, 102, 102, 198, 198);
    EXPECT_EQ(e.work(90, 150), 255);
}

TEST(BlockLevels, SeedsAreTakenInTheOrderOfTheBestCriterion) {
    // A textured image has many seed blocks, and many of equal criterion: the seeds must be the
    // blocks GetBestCrit hands out one at a time, in its order (first block first among equals).
    Texture t{5, 40, 200, 30};
    GrayImage img = makeImage(400, 500, [&](int r, int c) { return t(r, c, 500); });
    Engine explored(400, 500);
    ASSERT_EQ(explored.init(img), 0);
    ASSERT_EQ(explored.d->ExploreImage(), 0);
    const TDMDecoder& x = *explored.d;
    const int blocks = x.BlockRows * x.BlockCols;
    const int seeds = static_cast<int>(std::count(x.BlockCrit, x.BlockCrit + blocks, -101));
    ASSERT_GT(seeds, 20);

    Engine stepwise(400, 500);
    ASSERT_EQ(stepwise.init(img), 0);
    TDMDecoder& d = *stepwise.d;
    d.SmoothFax();
    d.SetLoInfo();
    d.CalcLoContrast();
    d.SetLoCrits();
    for (int i = 0; i < seeds; i++) {
        int r = -1, c = -1;
        ASSERT_GT(d.GetBestCrit(r, c), 0);
        EXPECT_EQ(r, x.FillStackRows[i]) << "seed " << i;
        EXPECT_EQ(c, x.FillStackCols[i]) << "seed " << i;
    }
}

TEST(BlockLevels, BestCriterionIsConsumedAndRunsOut) {
    Engine e(100, 100);
    GrayImage img = makeImage(100, 100, [](int, int) { return 128; });
    ASSERT_EQ(e.init(img), 0);
    TDMDecoder& d = *e.d;
    const int blocks = d.BlockRows * d.BlockCols;
    std::fill(d.BlockCrit, d.BlockCrit + blocks, -50);
    d.BlockCrit[d.BlockCols + 2] = 40;
    d.BlockCrit[2 * d.BlockCols] = 40;
    d.BlockCrit[1] = 12;
    int r = -1, c = -1;
    EXPECT_EQ(d.GetBestCrit(r, c), 40); // the first in row order among equals
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(d.BlockCrit[d.BlockCols + 2], -101);
    EXPECT_EQ(d.GetBestCrit(r, c), 40);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d.GetBestCrit(r, c), 12);
    EXPECT_EQ(d.GetBestCrit(r, c), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
}

TEST(AreaStretch, MapsTheWidenedBoxBetweenTwoLevels) {
    struct Case {
        const char* name;
        int middle, lo, hi;
        bool second;
        std::vector<std::pair<int, int>> map; // grey in, grey out
    };
    const Case cases[] = {
        {"narrow range is a hard threshold", -1, 100, 104, false, {{101, 0}, {102, 255}, {104, 255}}},
        {"ramp of 0.15 x range", -1, 50, 150, false, {{85, 0}, {86, 16}, {100, 128}, {114, 240}, {115, 255}}},
        {"second form without middle", -1, 50, 150, true, {{88, 0}, {89, 18}, {100, 128}, {112, 255}}},
        {"second form around middle, upper limit out of reach",
         250,
         0,
         200,
         true,
         {{226, 0}, {227, 13}, {250, 128}, {255, 153}}},
    };
    for (const Case& tc : cases) {
        // Every grey level along each row; the box rows 30..69, columns 60..270 widened by 9/8 of a block
        // (28).
        Engine e(120, 300);
        GrayImage img = makeImage(120, 300, [](int, int c) { return std::min(c, 255); });
        ASSERT_EQ(e.init(img), 0);
        if (tc.second)
            e.d->FlatRejectNoise2(tc.middle, tc.lo, tc.hi, 8, 30, 60, 69, 270);
        else
            e.d->FlatRejectNoise(tc.middle, tc.lo, tc.hi, 8, 30, 60, 69, 270);
        for (auto [in, out] : tc.map)
            EXPECT_EQ(e.work(50, in), out) << tc.name << ": grey " << in;
        // Rows 8..96 (kept 8 pixels from the border) and columns 32..291 form the stretched area.
        EXPECT_EQ(e.work(8, 100), e.work(50, 100)) << tc.name;
        EXPECT_EQ(e.work(7, 100), 100) << tc.name;
        EXPECT_EQ(e.work(97, 100), 100) << tc.name;
        EXPECT_EQ(e.work(50, 31), 31) << tc.name;
    }
}

// Every grey level through each stretch, against the rule itself: M and W from the two levels (and the
// middle, in the second form), 255 from M + W up, 0 from M - W down, 128 + (p - M) x (127 / W) between.
// The stretched rows are mapped many pixels at a time: an image 300 columns wide holds every grey in one
// row, and one 60 columns wide ends its row part way through a group of pixels.
TEST(AreaStretch, EveryGreyFollowsTheRule) {
    struct Case {
        const char* name;
        int middle, lo, hi;
        bool second;
    };
    const Case cases[] = {
        {"hard threshold", -1, 100, 104, false},     {"mid ramp", -1, 50, 150, false},
        {"full range", -1, 0, 255, false},           {"narrow ramp high up", -1, 200, 230, false},
        {"ramp from black", -1, 0, 30, false},       {"second form", -1, 50, 150, true},
        {"second form, narrow", -1, 120, 127, true}, {"around a middle", 250, 0, 200, true},
        {"middle near black", 3, 0, 40, true},       {"middle at black", 0, 10, 20, true},
    };
    for (const Case& tc : cases)
        for (const int width : {300, 60}) {
            SCOPED_TRACE(std::string(tc.name) + ", " + std::to_string(width) + " columns");
            // Column c holds grey c - 20 (0 left of column 20, 255 from column 275).
            Engine e(40, width);
            GrayImage img = makeImage(40, width, [](int, int c) { return std::clamp(c - 20, 0, 255); });
            ASSERT_EQ(e.init(img), 0);
            // The whole image but its 8-pixel margin is within 9/8 of a block of this box.
            if (tc.second)
                e.d->FlatRejectNoise2(tc.middle, tc.lo, tc.hi, 8, 15, 30, 25, width - 30);
            else
                e.d->FlatRejectNoise(tc.middle, tc.lo, tc.hi, 8, 15, 30, 25, width - 30);
            int M = (tc.lo + tc.hi + 1) / 2;
            int W = static_cast<int>((tc.hi - tc.lo) * 0.3f / 2);
            if (tc.second) {
                W = (tc.hi - tc.lo) / 8;
                if (tc.middle >= 0) {
                    M = tc.middle;
                    W = std::max(4, (tc.hi - tc.lo) / 8 - 1);
                }
            }
            for (int c = 8; c < width - 8; ++c) {
                const int p = std::clamp(c - 20, 0, 255);
                const int expected = p >= M + W ? 255 : p <= M - W ? 0 : 128 + (p - M) * (127 / W);
                ASSERT_EQ(e.work(20, c), expected) << "grey " << p;
                ASSERT_EQ(e.work(8, c), expected) << "grey " << p;
                ASSERT_EQ(e.work(7, c), p) << "row above the margin, grey " << p;
            }
            EXPECT_EQ(e.work(20, 7), 0);
            EXPECT_EQ(e.work(20, width - 8), std::clamp(width - 28, 0, 255));
        }
}

TEST(PassTwoEqualisation, LeavesImagesAloneWhenItCannotHelp) {
    struct Case {
        const char* name;
        int size, searchEffort;
        bool textured;
    };
    for (Case tc : {Case{"no deep search", 200, 2, true}, Case{"too small", 47, 3, true},
                    Case{"uniform", 200, 3, false}}) {
        Engine e(tc.size, tc.size, tc.searchEffort);
        GrayImage img = tc.textured ? texture(tc.size, tc.size, Texture{5, 40, 200, 30})
                                    : makeImage(tc.size, tc.size, [](int, int) { return 77; });
        ASSERT_EQ(e.init(img), 0);
        EXPECT_EQ(e.d->EqualizeImg(), 0);
        for (int r = 0; r < tc.size; ++r)
            ASSERT_TRUE(std::equal(img.row(r), img.row(r) + tc.size, e.d->WorkRows[r])) << tc.name;
    }
}

TEST(PassTwoEqualisation, SaturatesInkAndPaperUnderAGradient) {
    Texture t{6, 40, 160, 60};
    Engine e(240, 240, 3);
    GrayImage img = texture(240, 240, t);
    ASSERT_EQ(e.init(img), 0);
    ASSERT_EQ(e.d->RejectNoise2(), 0);
    expectBinarised(e, t, 0, 0, 240, 240);
}

TEST(PassTwoEqualisation, LargeImageKeepsItsSeedsInsideTheFillStack) {
    // 6000 x 4800 pixels make 500 x 400 blocks; a plain background offers about 37,500 seeds in the
    // first sweeps (a low-contrast patch keeps the contrast limit rising slowly), more than the fill
    // stack holds.
    const Texture t{6, 90, 150, 0};
    Engine e(4800, 6000, 6);
    GrayImage img = makeImage(4800, 6000, [&](int r, int c) {
        bool patch = r >= 2100 && r < 2700 && c >= 2700 && c < 3300;
        return patch ? t(r, c, 6000) : 128 + ((r + c) & 1);
    });
    ASSERT_EQ(e.init(img), 0);
    EXPECT_EQ(e.d->EqualizeImg(), 0);
    expectBinarised(e, t, 2100, 2700, 2700, 3300);
}

} // namespace
