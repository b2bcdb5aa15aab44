// The outline walks against a pixel-at-a-time reference that steps every point along: the border points
// each walk finds, the thresholds handed from walk to walk and the work charged, on block images with
// noise, walks of every direction, walks of no length and walks that go on dark to the image border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "qr/TQRDecoder.h"

namespace {

struct Walked {
    std::vector<cr_item> a, b;
    long long work = 0;
};

// The threshold of a walk's histogram: half the spread between the first bins from either end that hold
// more than an eighth of the samples, at least 6.
int walkLevel(int n, const int* hist) {
    int lo = 0, hi = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        if (8 * sum > n) {
            lo = i;
            break;
        }
    }
    sum = 0;
    for (int j = 255; j >= 0; --j) {
        sum += hist[j];
        if (8 * sum > n) {
            hi = j;
            break;
        }
    }
    return (hi > lo + 12 ? hi - lo : 12) / 2;
}

int16_t clampTo(int v, int size) {
    return static_cast<int16_t>(std::clamp(v, 0, size - 1));
}

// Every walk from path A to path B one point at a time, as the decoder walks them.
Walked referenceWalks(const std::vector<uint8_t>& image, int rows, int cols, int darkLevel, int lightLevel,
                      const cr_item* pathA, const cr_item* pathB, int walks) {
    auto pixel = [&](int x, int y) { return static_cast<int>(image[static_cast<size_t>(y) * cols + x]); };
    auto onBorder = [&](int x, int y) { return x <= 0 || y <= 0 || x >= cols - 1 || y >= rows - 1; };
    Walked out;
    std::vector<cr_item> farPoints(pathB, pathB + walks);
    const int base = (lightLevel - darkLevel) / 3;
    int threshold = base;
    for (int w = 0; w < walks; ++w) {
        const int ac = clampTo(pathA[w].col, cols), ar = clampTo(pathA[w].row, rows);
        const int bc = clampTo(pathB[w].col, cols), br = clampTo(pathB[w].row, rows);
        int hist[256] = {};
        const int dx = bc - ac, dy = br - ar;
        const int ax = std::abs(dx), ay = std::abs(dy), n = std::max(ax, ay);
        const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
        int x = ac, y = ar, ex = 0, ey = 0;
        int q = pixel(x, y);
        ++hist[q];
        int low = q, high = q, rise = 0, fall = 0, met = 1, transitions = 0;
        cr_item risePos = {static_cast<int16_t>(ac), static_cast<int16_t>(ar)}, fallPos = risePos,
                prev = risePos;
        bool dark = onBorder(ac, ar) && 2 * q < darkLevel + lightLevel;
        bool haveA = dark;
        transitions = dark ? 1 : 0;
        cr_item sideA = risePos, sideB = farPoints[out.a.size()];
        auto meet = [&](int p) {
            ++hist[p];
            ++met;
            const cr_item here = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
            if (high - low > threshold) {
                if (!dark && q >= low) {
                    if (!haveA) sideA = fallPos;
                    haveA = true;
                    dark = true;
                    high = low;
                    rise = fall = 0;
                    ++transitions;
                } else if (dark && q <= high) {
                    sideB = risePos;
                    dark = false;
                    low = high;
                    rise = fall = 0;
                    ++transitions;
                }
            }
            const int d = p - q;
            if (d > rise) {
                rise = d;
                risePos = prev;
            } else if (d < fall) {
                fall = d;
                fallPos = here;
            }
            low = std::min(low, q);
            high = std::max(high, q);
            q = p;
            prev = here;
        };
        auto advance = [&] {
            ex += ax;
            ey += ay;
            if (ex >= n) {
                x += sx;
                ex -= n;
            }
            if (ey >= n) {
                y += sy;
                ey -= n;
            }
        };
        for (int step = 1; step <= n; ++step) {
            advance();
            meet(pixel(x, y));
        }
        while (n > 0 && dark && !onBorder(x, y)) {
            advance();
            if (x < 0 || y < 0 || x >= cols || y >= rows) break;
            meet(pixel(x, y));
        }
        if (dark && onBorder(prev.col, prev.row))
            sideB = prev;
        else if (dark && high - low > threshold)
            sideB = risePos;
        out.work += met + walkLevelWork;
        if (haveA) {
            out.a.push_back(sideA);
            out.b.push_back(sideB);
        }
        const int t = transitions >= 2 ? walkLevel(met, hist) : base;
        threshold = (base + t) / 2;
    }
    return out;
}

// Dark and light blocks of random sizes with noise, some of them touching the image border.
std::vector<uint8_t> blockImage(std::mt19937& random, int rows, int cols) {
    std::vector<uint8_t> image(static_cast<size_t>(rows) * cols);
    std::uniform_int_distribution<int> block(1, 9), noise(-25, 25), level(0, 1);
    const int side = block(random);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const bool dark = ((r / side) * 7 + (c / side) * 13) % 5 < 2 || (r + c) % 37 < level(random);
            image[static_cast<size_t>(r) * cols + c] =
                static_cast<uint8_t>(std::clamp((dark ? 40 : 200) + noise(random), 0, 255));
        }
    return image;
}

TEST(QrOutlineWalk, MatchesOnePointAtATime) {
    std::mt19937 random(20);
    auto decoder = std::make_unique<TQRDecoder>(0, 0);
    int bothAxes[2] = {0, 0}, foundPoints = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::uniform_int_distribution<int> sideLength(2, 160);
        const int rows = sideLength(random), cols = sideLength(random);
        std::vector<uint8_t> image = blockImage(random, rows, cols);
        std::vector<uint8_t*> rowPointers;
        for (int r = 0; r < rows; ++r)
            rowPointers.push_back(image.data() + static_cast<size_t>(r) * cols);
        ASSERT_EQ(decoder->InitBits(rows, cols, rowPointers.data()), 0);
        std::uniform_int_distribution<int> row(-5, rows + 4), col(-5, cols + 4), spread(0, 120);
        decoder->darkLevel = 40 + spread(random) / 4;
        decoder->lightLevel = 200 - spread(random) / 4;
        for (cr_item& p : decoder->geom.prefCorners)
            p = {static_cast<int16_t>(col(random)), static_cast<int16_t>(row(random))};
        for (int k = 0; k < 2; ++k) {
            cr_item corners[4];
            for (int i = 0; i < 4; ++i)
                corners[i] = {clampTo(decoder->geom.prefCorners[i].col, cols),
                              clampTo(decoder->geom.prefCorners[i].row, rows)};
            // The paths the walks start and end on, as the decoder lays them.
            std::vector<cr_item> pathA(maxDim), pathB(maxDim);
            const cr_item& a1 = k == 0 ? corners[0] : corners[2];
            const cr_item& b0 = k == 0 ? corners[2] : corners[0];
            const int na = decoder->scanLine(corners[1].col, corners[1].row, a1.col, a1.row, pathA.data());
            const int nb = decoder->scanLine(b0.col, b0.row, corners[3].col, corners[3].row, pathB.data());
            const int walks = std::min(na, nb);
            for (int w = 0; w < walks; ++w)
                ++bothAxes[std::abs(pathB[w].col - pathA[w].col) >= std::abs(pathB[w].row - pathA[w].row)
                               ? 0
                               : 1];
            const Walked expected = referenceWalks(image, rows, cols, decoder->darkLevel, decoder->lightLevel,
                                                   pathA.data(), pathB.data(), walks);
            decoder->searchWork = 0;
            ASSERT_EQ(decoder->defineBorderImage(k), 0);
            ASSERT_EQ(decoder->pathACount, static_cast<int>(expected.a.size())) << "trial " << trial;
            for (size_t i = 0; i < expected.a.size(); ++i) {
                ASSERT_EQ(decoder->pathA[i].col, expected.a[i].col) << "trial " << trial << " point " << i;
                ASSERT_EQ(decoder->pathA[i].row, expected.a[i].row) << "trial " << trial << " point " << i;
                ASSERT_EQ(decoder->pathB[i].col, expected.b[i].col) << "trial " << trial << " point " << i;
                ASSERT_EQ(decoder->pathB[i].row, expected.b[i].row) << "trial " << trial << " point " << i;
            }
            EXPECT_EQ(decoder->searchWork, expected.work) << "trial " << trial;
            foundPoints += static_cast<int>(expected.a.size());
        }
    }
    EXPECT_GT(bothAxes[0], 1000);
    EXPECT_GT(bothAxes[1], 1000);
    EXPECT_GT(foundPoints, 1000);
}

// One walk along a row whose pixels are given, from its first pixel to its last: where the walk puts
// side A (at the steepest fall before it turns dark) and side B (at the steepest rise before it turns
// light again). Noise rarely makes two equal changes before a turn, or a turn with no rise since the last
// one, so those are laid out here.
TEST(QrOutlineWalk, SidesAtTheEarliestSteepestChange) {
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        int sideA, sideB; // steps along the walk
    };
    const Case cases[] = {
        // Two falls of 50 before the turn to dark, two rises of 50 before the turn to light; the turn
        // to dark forgets the rise of 50 before it.
        {"equal changes", {200, 150, 200, 150, 140, 140, 90, 140, 90, 140, 150, 150, 150}, 1, 6},
        // The dark stretch falls further until it turns light without a rise: side B stays on the rise
        // at step 1, before the turn to dark.
        {"no rise since the turn", {200, 180, 200, 60, 60, 0, 0, 0}, 3, 1},
    };
    auto decoder = std::make_unique<TQRDecoder>(0, 0);
    for (const Case& c : cases) {
        const int length = static_cast<int>(c.pixels.size());
        const int rows = 3, cols = length + 2;
        std::vector<uint8_t> image(static_cast<size_t>(rows) * cols, 200);
        std::copy(c.pixels.begin(), c.pixels.end(), image.begin() + cols + 1);
        std::vector<uint8_t*> rowPointers;
        for (int r = 0; r < rows; ++r)
            rowPointers.push_back(image.data() + static_cast<size_t>(r) * cols);
        ASSERT_EQ(decoder->InitBits(rows, cols, rowPointers.data()), 0);
        decoder->darkLevel = 40;
        decoder->lightLevel = 200;
        const cr_item first = {1, 1}, last = {static_cast<int16_t>(length), 1};
        decoder->geom.prefCorners[0] = decoder->geom.prefCorners[1] = first;
        decoder->geom.prefCorners[2] = decoder->geom.prefCorners[3] = last;
        ASSERT_EQ(decoder->defineBorderImage(0), 0) << c.name;
        ASSERT_EQ(decoder->pathACount, 1) << c.name;
        EXPECT_EQ(decoder->pathA[0].col, 1 + c.sideA) << c.name;
        EXPECT_EQ(decoder->pathA[0].row, 1) << c.name;
        EXPECT_EQ(decoder->pathB[0].col, 1 + c.sideB) << c.name;
        EXPECT_EQ(decoder->pathB[0].row, 1) << c.name;
    }
}

} // namespace
