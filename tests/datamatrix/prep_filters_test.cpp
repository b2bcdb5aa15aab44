/*
 * Drives the Data Matrix pre-filters directly on small synthetic grey images (uniform fields,
 * single dots, 10-pixel bars, specks and blocks) and checks exact pixel values or compares against
 * a copy taken before the call. Each filter gets the image as an array of row pointers taken from
 * a GrayImage, so it writes the pixels in place. applyFilter maps the filter numbers 1, 2, 3 and 6
 * to their calls and supplies scratch the size of the image. autoFilter hands DMAutoFilter three
 * histograms cut from one buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "datamatrix/filters.h"
#include "image_io.h"
#include "support/render.h"

using zembra_tools::GrayImage;

namespace {

// The helper takes height first while uniformImage takes width first, so call sites stay in
// rows-then-columns order.
GrayImage filled(int height, int width, uint8_t value) {
    return zt::uniformImage(width, height, value);
}

uint8_t at(GrayImage& img, int r, int c) {
    return img.row(r)[c];
}

// Applies filter 1, 2, 3 or 6 the way the decoder's dispatch does, with scratch space of its own.
void applyFilter(GrayImage& img, int filter) {
    // The pointers address img.pixels directly; a copied or reassigned image needs them taken
    // again.
    std::vector<uint8_t*> rows = img.rowPointers();
    std::vector<uint8_t> scratch(img.pixels.size());
    // There is no default case, so any other filter number leaves the image untouched.
    switch (filter) {
    case 1:
        DMFlattenByBlockMeans(rows.data(), img.height, img.width, scratch.data());
        break;
    case 2:
        DMFlattenByRecursiveMean(rows.data(), img.height, img.width, scratch.data());
        break;
    case 3:
        DMSharpen5x5(rows.data(), img.height, img.width, false);
        break;
    case 6:
        DMSharpen5x5(rows.data(), img.height, img.width, true);
        break;
    }
}

int autoFilter(GrayImage& img, int& choice) {
    std::vector<uint8_t*> rows = img.rowPointers();
    // 771 ints split at offsets 0, 257 and 514 into three histograms of 257 entries each.
    std::vector<int> hist(3 * 257);
    return DMAutoFilter(rows.data(), img.height, img.width, choice, &hist[0], &hist[257], &hist[514]);
}

class FlatStaysFlat : public testing::TestWithParam<int> {};

TEST_P(FlatStaysFlat, UnitGainOnUniformImage) {
    // The extremes 0 and 255 are included because there any gain other than one, or any rounding
    // drift, would clip and show.
    for (uint8_t level : {0, 37, 200, 255}) {
        GrayImage img = filled(41, 53, level);
        applyFilter(img, GetParam());
        EXPECT_TRUE(std::all_of(img.pixels.begin(), img.pixels.end(), [&](uint8_t p) { return p == level; }))
            << "level " << int(level);
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, FlatStaysFlat, testing::Values(1, 2, 3, 6),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Filter" + std::to_string(info.param);
                         });

TEST(Sharpen, DarkDotRespondsTwoPixelsUpLeft) {
    GrayImage img = filled(24, 24, 200);
    img.row(10)[10] = 0;
    applyFilter(img, 3);
    // Each sharpened value lands two rows and two columns up-left of its window centre, so the
    // dot's own response appears at (8, 8).
    EXPECT_EQ(at(img, 8, 8), 0);
    // (10, 10) is now the result of (12, 12), which sees the dot at a corner tap of weight -2.
    EXPECT_EQ(at(img, 10, 10), 250);
    // (3, 3) holds the result for centre (5, 5), whose window reaches only to (7, 7) and never
    // sees the dot.
    EXPECT_EQ(at(img, 3, 3), 200);
    // The last four rows and columns are never written.
    EXPECT_EQ(at(img, 20, 10), 200);
    EXPECT_EQ(at(img, 10, 23), 200);
}

TEST(Sharpen, DilatingKernelRemovesADarkDot) {
    GrayImage img = filled(24, 24, 200);
    img.row(10)[10] = 0;
    applyFilter(img, 6);
    EXPECT_TRUE(std::all_of(img.pixels.begin(), img.pixels.end(), [](uint8_t p) { return p >= 200; }));
}

TEST(Sharpen, DarkDotOnFlatBackgroundGetsDarker) {
    // Filter 1 doubles a dot's difference from the block-mean background; filter 2 from its smoothed one.
    for (int filter : {1, 2}) {
        GrayImage img = filled(64, 64, 200);
        img.row(30)[30] = 120;
        applyFilter(img, filter);
        // The background is 200 and the dot is 120; doubling the difference of 80 gives about 40,
        // well below 60.
        EXPECT_LT(at(img, 30, 30), 60) << "filter " << filter;
        EXPECT_NEAR(at(img, 12, 50), 200, 1) << "filter " << filter;
    }
}

TEST(Max2x2, LightPixelGrowsUpAndLeft) {
    GrayImage img = filled(20, 20, 10);
    img.row(10)[10] = 240;
    std::vector<uint8_t*> rows = img.rowPointers();
    // The expected result shows each pixel taking the maximum of itself and its right, lower and
    // lower-right neighbours, so a lone light pixel spreads to the 2x2 block up and left of it.
    DMMax2x2(rows.data(), img.height, img.width);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) {
            bool lit = (r == 9 || r == 10) && (c == 9 || c == 10);
            EXPECT_EQ(at(img, r, c), lit ? 240 : 10) << r << "," << c;
        }
}

// Vertical bars of 10 pixels, dark 60 and light 190, optionally blurred with a horizontal box of `blur`.
GrayImage bars(int size, int blur) {
    GrayImage img = filled(size, size, 0);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            int sum = 0;
            // With blur 0 only k = 0 runs and the divisor is 1. With blur 7, k runs from -3 to 3
            // and the divisor is 7. The +600 keeps c + k non-negative at the left border.
            for (int k = -blur / 2; k <= blur / 2; ++k)
                sum += ((c + k + 600) / 10) % 2 ? 190 : 60;
            img.row(r)[c] = static_cast<uint8_t>(sum / (blur / 2 * 2 + 1));
        }
    return img;
}

TEST(AutoFilter, ChoosesByEdgeSharpness) {
    struct Case {
        const char* name;
        GrayImage img;
        int result;
        int choice;
    };
    Case cases[] = {{"too narrow", filled(100, 19, 0), 0, 0},
                    {"uniform", filled(100, 100, 128), -1, 0},
                    {"crisp bars", bars(100, 0), 0, 0},
                    {"blurred bars", bars(100, 7), 0, 2}};
    for (Case& tc : cases) {
        GrayImage before = tc.img;
        // -7 is not a valid choice, so every case proves that DMAutoFilter wrote the choice.
        int choice = -7;
        EXPECT_EQ(autoFilter(tc.img, choice), tc.result) << tc.name;
        EXPECT_EQ(choice, tc.choice) << tc.name;
        if (tc.choice == 0) {
            EXPECT_EQ(tc.img.pixels, before.pixels) << tc.name;
        }
    }
}

TEST(AutoFilter, StrongSharpeningSteepensBlurredEdges) {
    GrayImage img = bars(100, 7);
    auto steepest = [](GrayImage& g) {
        int best = 0;
        // Columns 20 to 70 of row 50 cross five bar edges.
        for (int c = 20; c < 70; ++c)
            best = std::max(best, std::abs(g.row(50)[c + 1] - g.row(50)[c]));
        return best;
    };
    int before = steepest(img);
    int choice = 0;
    ASSERT_EQ(autoFilter(img, choice), 0);
    ASSERT_EQ(choice, 2);
    EXPECT_GT(steepest(img), 2 * before);
}

TEST(SmoothFax, RemovesSpecksKeepsBlocks) {
    GrayImage speck = filled(30, 30, 0);
    speck.row(15)[15] = 255;
    std::vector<uint8_t*> rows = speck.rowPointers();
    DMSmoothFax(rows.data(), speck.height, speck.width);
    // The lone bright speck drops to 10, and every other pixel stays 0.
    EXPECT_EQ(at(speck, 15, 15), 10);
    EXPECT_EQ(std::count(speck.pixels.begin(), speck.pixels.end(), 0), 30 * 30 - 1);

    GrayImage block = filled(30, 30, 0);
    for (int r = 14; r <= 16; ++r)
        for (int c = 14; c <= 16; ++c)
            block.row(r)[c] = 255;
    GrayImage before = block;
    // The pointers are retaken for the new image; the old ones still address speck.
    rows = block.rowPointers();
    DMSmoothFax(rows.data(), block.height, block.width);
    EXPECT_EQ(block.pixels, before.pixels);
}

TEST(SmoothFax, TinyImagesAreLeftAlone) {
    // Heights 0, 1 and 4 at width 9 must come back unchanged.
    for (int size : {0, 1, 4}) {
        GrayImage img = filled(size, 9, 255);
        std::vector<uint8_t*> rows = img.rowPointers();
        DMSmoothFax(rows.data(), img.height, img.width);
        EXPECT_TRUE(std::all_of(img.pixels.begin(), img.pixels.end(), [](uint8_t p) { return p == 255; }));
    }
}

} // namespace
