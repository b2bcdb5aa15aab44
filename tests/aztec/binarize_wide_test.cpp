// The 32-byte binarisation passes against the pixel-by-pixel rule, on widths that are and are not a
// multiple of 32 or 16, so that a wrong tail, an off-by-one bound or a lane mix-up shows.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "aztec/T_AZ_Options.h"
#include "aztec/binarize_wide.h"

namespace {

constexpr unsigned char kGrey = 128;
constexpr int kGreyBand = 5;
constexpr int kMinLike = 3;

class WidePasses : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (!HasWideVectors()) GTEST_SKIP() << "no AVX2 on this processor";
    }
    // Rows of `levels` at random, a fixed seed per width.
    std::vector<std::vector<unsigned char>> Rows(int rows, const std::vector<unsigned char>& levels) {
        std::mt19937 random(static_cast<unsigned>(GetParam()));
        std::uniform_int_distribution<size_t> pick(0, levels.size() - 1);
        std::vector<std::vector<unsigned char>> out(static_cast<size_t>(rows));
        for (auto& row : out) {
            row.resize(static_cast<size_t>(GetParam()));
            for (auto& p : row)
                p = levels[pick(random)];
        }
        return out;
    }
    static std::vector<unsigned char*> Pointers(std::vector<std::vector<unsigned char>>& rows) {
        std::vector<unsigned char*> out;
        for (auto& row : rows)
            out.push_back(row.data());
        return out;
    }
};

std::vector<unsigned char> AllLevels() {
    std::vector<unsigned char> levels(256);
    for (int i = 0; i < 256; ++i)
        levels[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    return levels;
}

// Row `d` relaxed along its colours `bw` both ways, a pixel at a time: no depth more than its
// neighbour's, one more across a change of colour.
std::vector<unsigned char> RelaxedAlong(std::vector<unsigned char> d, const std::vector<unsigned char>& bw) {
    for (size_t i = 1; i < d.size(); ++i)
        d[i] = static_cast<unsigned char>(std::min<int>(d[i], d[i - 1] + (bw[i] != bw[i - 1] ? 1 : 0)));
    for (size_t i = d.size(); i-- > 1;)
        d[i - 1] = static_cast<unsigned char>(std::min<int>(d[i - 1], d[i] + (bw[i - 1] != bw[i] ? 1 : 0)));
    return d;
}

// The downward sweep a pixel at a time over columns 1 .. next - 1 of `d`: the lesser of the depth from
// above (one more across a change of colour, two less from `pastDeepest` on) and from the left.
void DescendOnePixelAtATime(std::vector<unsigned char>& d, const std::vector<unsigned char>& bw,
                            const std::vector<unsigned char>& dUp, const std::vector<unsigned char>& bwUp,
                            int next, int pastDeepest) {
    for (int c = 1; c < next; ++c) {
        const size_t i = static_cast<size_t>(c);
        int down = std::min(dUp[i] + (bw[i] != bwUp[i] ? 1 : 0), 255);
        if (down >= pastDeepest) down -= 2;
        const int across = std::min(d[i - 1] + (bw[i] != bw[i - 1] ? 1 : 0), 255);
        d[i] = static_cast<unsigned char>(std::min(down, across));
    }
}

TEST_P(WidePasses, BlockRangeMatchesEveryPixel) {
    const int cols = GetParam();
    auto rows = Rows(5, AllLevels());
    const std::vector<unsigned char*> lines = Pointers(rows);
    // Every column span starting at 0 and 1, the whole rows and all but the last.
    for (int col : {0, 1})
        for (int colEnd : {cols, cols - 1}) {
            if (colEnd <= col) continue;
            unsigned char darkest = 0, lightest = 0;
            ASSERT_TRUE(az::BlockRangeWide(lines.data(), 1, 5, col, colEnd, darkest, lightest));
            unsigned char dark = 255, light = 0;
            for (int r = 1; r < 5; ++r)
                for (int c = col; c < colEnd; ++c) {
                    dark = std::min(dark, rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
                    light = std::max(light, rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
                }
            EXPECT_EQ(darkest, dark) << col << ".." << colEnd;
            EXPECT_EQ(lightest, light) << col << ".." << colEnd;
        }
    std::vector<const unsigned char*> missing(lines.begin(), lines.end());
    missing[3] = nullptr;
    unsigned char darkest = 0, lightest = 0;
    EXPECT_FALSE(az::BlockRangeWide(missing.data(), 0, 5, 0, cols, darkest, lightest));
}

TEST_P(WidePasses, BlackWhiteMatchesEveryPixel) {
    const int cols = GetParam();
    auto src = Rows(3, AllLevels());
    // Thresholds whose grey band is cut by either end of the byte range, and one in the middle, each
    // block by its own, every one of them in turn on the first block.
    const int levels[] = {0, 3, 128, 252, 255};
    // A grey level of its own, and grey written as light (its own loop).
    for (const unsigned char greyLevel : {kGrey, static_cast<unsigned char>(255)})
        for (int shift = 0; shift < 5; ++shift) {
            std::vector<unsigned char> thresholds;
            for (int b = 0; b <= cols / 32; ++b)
                thresholds.push_back(static_cast<unsigned char>(levels[(b + shift) % 5]));
            std::vector<std::vector<unsigned char>> dst(
                3, std::vector<unsigned char>(static_cast<size_t>(cols), 7));
            const std::vector<unsigned char*> in = Pointers(src), out = Pointers(dst);
            az::BlackWhiteRowsWide(in.data(), out.data(), 1, 3, cols, thresholds.data(), kGreyBand,
                                   greyLevel);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < cols; ++c) {
                    const int p = src[static_cast<size_t>(r)][static_cast<size_t>(c)];
                    const int t = thresholds[static_cast<size_t>(c / 32)];
                    const int expected = r == 0              ? 7
                                         : p > t + kGreyBand ? 255
                                         : p < t - kGreyBand ? 0
                                                             : greyLevel;
                    ASSERT_EQ(dst[static_cast<size_t>(r)][static_cast<size_t>(c)], expected)
                        << "t " << t << " grey " << int{greyLevel} << " at " << r << "," << c;
                }
        }
}

TEST_P(WidePasses, CleanUpMatchesEveryPixel) {
    const int cols = GetParam();
    // Few levels, so that like neighbours are common.
    auto rows = Rows(3, {0, kGrey, 255});
    const unsigned char* in[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
    // Minus the dark pixels among a column and its two neighbours.
    auto plainTriple = [&](int r, int c) {
        int n = 0;
        for (int dc = -1; dc <= 1; ++dc)
            n += in[r][c + dc] == 0 ? 1 : 0;
        return static_cast<unsigned char>(-n);
    };
    std::vector<std::vector<unsigned char>> triples(3,
                                                    std::vector<unsigned char>(static_cast<size_t>(cols), 7));
    const int tripled = az::DarkTriplesWide(in[0], triples[0].data(), cols);
    EXPECT_EQ(az::DarkTriplesWide(in[1], triples[1].data(), cols), tripled);
    std::vector<unsigned char> out(static_cast<size_t>(cols), 7);
    const unsigned char* const given[2] = {triples[0].data(), triples[1].data()};
    const int done = az::CleanUpRowWide(in[1], in[2], given, triples[2].data(), out.data(), cols, kMinLike);
    // A row of 34 or more is done to its last inner pixel (the last 32 overlapping the block before),
    // a narrower one not at all; nothing past is touched.
    EXPECT_EQ(done, tripled);
    EXPECT_EQ(done, cols >= 34 ? cols - 1 : 1);
    for (int c = 0; c < cols; ++c) {
        int expected = 7;
        if (c >= 1 && c < done) {
            const unsigned char v = rows[1][static_cast<size_t>(c)];
            int like = 0;
            for (int dr = 0; dr < 3; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (dr != 1 || dc != 0) like += in[dr][c + dc] == v ? 1 : 0;
            expected = (v == kGrey || like < kMinLike) ? 255 : v;
        }
        ASSERT_EQ(out[static_cast<size_t>(c)], expected) << "at " << c;
        for (int r = 0; r < 3; ++r)
            ASSERT_EQ(triples[static_cast<size_t>(r)][static_cast<size_t>(c)],
                      c >= 1 && c < done ? plainTriple(r, c) : 7)
                << "triple of row " << r << " at " << c;
    }
    // Rewriting the row in place gives the same, the pixels the last 32 take twice included.
    std::vector<unsigned char> row = rows[1];
    az::CleanUpRowWide(row.data(), in[2], given, triples[2].data(), row.data(), cols, kMinLike);
    for (int c = 1; c < done; ++c)
        ASSERT_EQ(row[static_cast<size_t>(c)], out[static_cast<size_t>(c)]) << "in place at " << c;
}

TEST_P(WidePasses, ThinPlacesMatchEveryPixel) {
    const int cols = GetParam();
    if (cols < 32) GTEST_SKIP() << "rows of bits are made from 32 columns or more";
    // 34 rows: the 32 of a block and the one above and below it. Binarised noise, and a checkerboard,
    // every pixel of which is thin both ways: 16 a byte lane a row, the most the lanes' counts take
    // before they are summed.
    std::vector<std::vector<unsigned char>> checkerboard(
        34, std::vector<unsigned char>(static_cast<size_t>(cols)));
    for (size_t r = 0; r < checkerboard.size(); ++r)
        for (size_t c = 0; c < checkerboard[r].size(); ++c)
            checkerboard[r][c] = (r + c) % 2 == 0 ? 0 : 255;
    const std::pair<const char*, std::vector<std::vector<unsigned char>>> grounds[] = {
        {"noise", Rows(34, {0, 255})}, {"checkerboard", checkerboard}};
    for (const auto& [ground, rows] : grounds) {
        auto at = [&rows = rows](int r, int c) {
            return rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
        };
        const int blocks = (cols + 31) / 32;
        // The rows of bits with a word before each and room for the reads past the last block, filled
        // with stray bits first: no count may depend on a word outside the row or on a bit past its last
        // column.
        const ptrdiff_t stride = (blocks + 7) / 8 * 8 + 8;
        std::vector<uint32_t> words(static_cast<size_t>(34 * stride), 0xA5C3F00Fu);
        uint32_t* bits = words.data() + 1;
        std::vector<const unsigned char*> lines;
        for (const auto& row : rows)
            lines.push_back(row.data());
        az::LightBitsWide(lines.data(), 0, 34, cols, bits, stride);
        for (int r = 0; r < 34; ++r) {
            const uint32_t* row = bits + r * stride;
            for (int c = 0; c < 32 * blocks; ++c)
                ASSERT_EQ(row[c / 32] >> (c % 32) & 1u, c < cols && at(r, c) == 255 ? 1u : 0u)
                    << ground << " row " << r << " column " << c;
        }
        // Over all rows of the block, one row past a sum of the lanes, a few and none; each block over
        // the columns with a column on either side, as at the image's edges.
        for (int counted : {34, 18, 6, 2}) {
            std::vector<int> counts(static_cast<size_t>(blocks), -1);
            az::ThinPlacesBitsWide(bits, stride, counted, cols, counts.data());
            for (int b = 0; b < blocks; ++b) {
                int expected = 0;
                for (int r = 1; r + 1 < counted; ++r)
                    for (int c = std::max(32 * b, 1); c < std::min(32 * b + 32, cols - 1); ++c) {
                        const unsigned char v = at(r, c);
                        expected += (v != at(r, c - 1) && v != at(r, c + 1) ? 1 : 0) +
                                    (v != at(r - 1, c) && v != at(r + 1, c) ? 1 : 0);
                    }
                ASSERT_EQ(counts[static_cast<size_t>(b)], expected)
                    << ground << " block " << b << " rows " << counted;
            }
        }
    }
}

// The block levels by bisection against the histogram rule: the least level with more than 16 of the
// 1,024 pixels at or below it and the greatest with more than 16 at or above it. The cases put the
// 16th and 17th pixel of either tail on the bound, and the levels at both ends of the byte range.
struct LevelsCase {
    const char* name;
    int darkCount;                // pixels of the dark tail, the rest drawn from [from, to]
    unsigned char dark, from, to; // the tail's level and the range of the rest
    int lightCount;               // pixels set to `light` on top
    unsigned char light;
    // Pixel steps between the tails' pixels in the block (row by row): 61 spreads them over the
    // columns, 33 puts one in each column, 32 runs them down one column as print does, 16 down two.
    int spacing = 61;
};

void PrintTo(const LevelsCase& c, std::ostream* os) {
    *os << c.name;
}

// The block's levels as its histogram gives them: the least and greatest gray with more than `outliers`
// pixels at or beyond it.
struct HistogramLevels {
    int low = 0;
    int high = 255;
};
HistogramLevels LevelsOf(const int (&histogram)[256], int outliers) {
    HistogramLevels levels;
    int sum = 0;
    while ((sum += histogram[levels.low]) <= outliers)
        ++levels.low;
    sum = 0;
    while ((sum += histogram[levels.high]) <= outliers)
        --levels.high;
    return levels;
}

class WideBlockLevels : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(WideBlockLevels, MatchHistogram) {
    if (!HasWideVectors()) GTEST_SKIP() << "no AVX2 on this processor";
    const LevelsCase& k = GetParam();
    // A 34 x 40 image with the block at (1, 3), so that reads outside it would show in the levels.
    std::vector<std::vector<unsigned char>> image(34, std::vector<unsigned char>(40, 0));
    for (auto& row : image)
        for (size_t c = 0; c < row.size(); ++c)
            row[c] = c % 2 ? 0 : 255;
    std::mt19937 random(7);
    std::vector<unsigned char> block(1024);
    std::uniform_int_distribution<int> rest(k.from, k.to);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(rest(random));
    std::shuffle(block.begin(), block.end(), random);
    const size_t spacing = static_cast<size_t>(k.spacing);
    for (int i = 0; i < k.darkCount; ++i)
        block[static_cast<size_t>(i) * spacing % 1024] = k.dark;
    for (int i = 0; i < k.lightCount; ++i)
        block[(static_cast<size_t>(i) * spacing + 7) % 1024] = k.light;
    int histogram[256] = {};
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            const unsigned char v = block[static_cast<size_t>(r * 32 + c)];
            image[static_cast<size_t>(r + 1)][static_cast<size_t>(c + 3)] = v;
            ++histogram[v];
        }
    constexpr int outliers = 16;
    const HistogramLevels levels = LevelsOf(histogram, outliers);
    std::vector<unsigned char*> lines;
    for (auto& row : image)
        lines.push_back(row.data());
    int gotLow = -1, gotHigh = -1;
    ASSERT_TRUE(az::BlockLevelsWide(lines.data(), 1, 3, outliers, gotLow, gotHigh));
    EXPECT_EQ(gotLow, levels.low);
    EXPECT_EQ(gotHigh, levels.high);
    lines[32] = nullptr;
    EXPECT_FALSE(az::BlockLevelsWide(lines.data(), 1, 3, outliers, gotLow, gotHigh)) << "a row missing";
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, WideBlockLevels,
    ::testing::Values(LevelsCase{"Uniform", 0, 0, 200, 200, 0, 0}, LevelsCase{"Black", 0, 0, 0, 0, 0, 0},
                      LevelsCase{"White", 0, 0, 255, 255, 0, 0}, LevelsCase{"EveryLevel", 0, 0, 0, 255, 0, 0},
                      LevelsCase{"PaperWithSixteenSpecks", 16, 3, 180, 190, 16, 252},
                      LevelsCase{"PaperWithSeventeenSpecks", 17, 3, 180, 190, 17, 252},
                      // Sixteen columns with a speck each way: both levels are the greatest of the
                      // columns' darkest and the least of their lightest pixels.
                      LevelsCase{"HalfTheColumnsSpecked", 16, 3, 100, 100, 16, 252, 33},
                      LevelsCase{"SpecksAtTheByteEnds", 17, 0, 100, 101, 17, 255},
                      LevelsCase{"NarrowAndLight", 0, 0, 250, 255, 0, 0},
                      LevelsCase{"TwoLevels", 500, 20, 230, 230, 0, 0},
                      LevelsCase{"StrokeDownOneColumn", 20, 30, 180, 190, 20, 250, 32},
                      LevelsCase{"SixteenDownOneColumn", 16, 30, 180, 190, 16, 250, 32},
                      LevelsCase{"StrokeDownTwoColumns", 40, 30, 180, 190, 40, 250, 16},
                      LevelsCase{"StrokeOverPaperRange", 24, 60, 40, 220, 24, 230, 32},
                      LevelsCase{"DarkStrokeOverDarkerSpecks", 40, 30, 150, 200, 8, 5, 32},
                      LevelsCase{"LightStrokeUnderBrighterSpecks", 8, 250, 20, 90, 40, 240, 32}),
    [](const ::testing::TestParamInfo<LevelsCase>& info) { return std::string(info.param.name); });

// Blocks whose levels the kept ranks decide: the columns hold a few dark and light pixels of
// scattered levels at random rows (up to four, five or six dark ones and three to five light ones a
// column, block by block), so that the ranks taken four rows at a time must keep every column's
// darkest four and lightest three, in order, whatever rows of a four they lie in: one kept pixel too
// few or too many, or two ranks out of order before the next four rows, moves a level.
TEST(WideBlockLevelsRandom, ScatteredColumnTailsMatchHistogram) {
    if (!HasWideVectors()) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr int outliers = 16;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> paper(110, 190), darkLevel(0, 100), lightLevel(200, 255), rowOf(0, 31);
    for (int block = 0; block < 3000; ++block) {
        std::uniform_int_distribution<int> darkCount(0, 4 + block % 3), lightCount(0, 3 + block / 3 % 3);
        std::vector<std::vector<unsigned char>> image(32, std::vector<unsigned char>(32));
        for (auto& row : image)
            for (auto& p : row)
                p = static_cast<unsigned char>(paper(random));
        for (int c = 0; c < 32; ++c) {
            for (int n = darkCount(random); n > 0; --n)
                image[static_cast<size_t>(rowOf(random))][static_cast<size_t>(c)] =
                    static_cast<unsigned char>(darkLevel(random));
            for (int n = lightCount(random); n > 0; --n)
                image[static_cast<size_t>(rowOf(random))][static_cast<size_t>(c)] =
                    static_cast<unsigned char>(lightLevel(random));
        }
        int histogram[256] = {};
        std::vector<unsigned char*> lines;
        for (auto& row : image) {
            lines.push_back(row.data());
            for (unsigned char p : row)
                ++histogram[p];
        }
        const HistogramLevels levels = LevelsOf(histogram, outliers);
        int gotLow = -1, gotHigh = -1;
        ASSERT_TRUE(az::BlockLevelsWide(lines.data(), 0, 0, outliers, gotLow, gotHigh));
        ASSERT_EQ(gotLow, levels.low) << "block " << block;
        ASSERT_EQ(gotHigh, levels.high) << "block " << block;
    }
}

TEST_P(WidePasses, RelaxLeftwardMatchesEveryPixel) {
    const int cols = GetParam();
    // Colours that change often and seldom, depths from 0 to 255 (saturation) and small ones.
    for (const std::vector<unsigned char>& levels :
         {AllLevels(), std::vector<unsigned char>{0, 1, 2, 3, 4, 5, 250, 255}}) {
        auto colours = Rows(2, {0, 255, 255, 255});
        auto depths = Rows(1, levels);
        std::vector<unsigned char>& d = depths[0];
        const std::vector<unsigned char>& bw = colours[1];
        std::vector<unsigned char> expected = d;
        const int done = az::RelaxLeftwardWide(d.data(), bw.data(), cols);
        ASSERT_GE(done, 0);
        ASSERT_LE(done, cols - 1);
        EXPECT_LT(done, 32) << "stopped early";
        for (int c = cols - 2; c >= done; --c) {
            const size_t i = static_cast<size_t>(c);
            const int step = expected[i + 1] + (bw[i] != bw[i + 1] ? 1 : 0);
            expected[i] = static_cast<unsigned char>(std::min<int>(expected[i], std::min(step, 255)));
        }
        for (int c = 0; c < cols; ++c)
            ASSERT_EQ(d[static_cast<size_t>(c)], expected[static_cast<size_t>(c)]) << "at " << c;
    }
}

TEST_P(WidePasses, DescendRowMatchesEveryPixel) {
    const int cols = GetParam();
    constexpr int pastDeepest = 200;
    // Depths above of every level (some past the deepest, some saturating) and of a few small ones.
    for (const std::vector<unsigned char>& levels :
         {AllLevels(), std::vector<unsigned char>{0, 1, 2, 3, 198, 199, 200, 201}}) {
        auto colours = Rows(3, {0, 255, 255});
        auto depths = Rows(2, levels);
        const std::vector<unsigned char>& bw = colours[1];
        const std::vector<unsigned char>& bwUp = colours[2];
        const std::vector<unsigned char>& dUp = depths[0];
        std::vector<unsigned char> d(static_cast<size_t>(cols), 77);
        d[0] = 5;
        std::vector<unsigned char> expected = d;
        const int next = az::DescendRowWide(d.data(), bw.data(), dUp.data(), bwUp.data(), cols, pastDeepest);
        ASSERT_GE(next, 1);
        EXPECT_LE(next, cols < 1 ? 1 : std::max(1, cols));
        EXPECT_GT(next + 32, cols) << "stopped early";
        DescendOnePixelAtATime(expected, bw, dUp, bwUp, next, pastDeepest);
        for (int c = 0; c < cols; ++c)
            ASSERT_EQ(d[static_cast<size_t>(c)], expected[static_cast<size_t>(c)]) << "at " << c;
    }
}

// The downward sweep on a page: the row above relaxed along its colours, which this row repeats but
// for a few pixels, so that most 32-column blocks come out as the row above and are passed over.
TEST_P(WidePasses, DescendRowBelowLikeRowMatchesEveryPixel) {
    const int cols = GetParam();
    constexpr int pastDeepest = 200;
    auto colours = Rows(1, {0, 255, 255, 255});
    const std::vector<unsigned char>& bwUp = colours[0];
    const std::vector<unsigned char> dUp = RelaxedAlong(Rows(1, {1, 2, 3, 4, 5, 6, 9, 40})[0], bwUp);
    for (int flipped : {-1, 1, 33, 40, cols / 2, cols - 1}) {
        std::vector<unsigned char> bw = bwUp;
        if (flipped >= 0 && flipped < cols)
            bw[static_cast<size_t>(flipped)] =
                static_cast<unsigned char>(255 - bw[static_cast<size_t>(flipped)]);
        std::vector<unsigned char> d(static_cast<size_t>(cols), 77);
        d[0] = 0;
        std::vector<unsigned char> expected = d;
        const int next = az::DescendRowWide(d.data(), bw.data(), dUp.data(), bwUp.data(), cols, pastDeepest);
        DescendOnePixelAtATime(expected, bw, dUp, bwUp, next, pastDeepest);
        for (int c = 0; c < cols; ++c)
            ASSERT_EQ(d[static_cast<size_t>(c)], expected[static_cast<size_t>(c)])
                << "flipped " << flipped << ", at " << c;
    }
}

TEST_P(WidePasses, RelaxRightwardMatchesEveryPixel) {
    const int cols = GetParam();
    for (const std::vector<unsigned char>& levels :
         {AllLevels(), std::vector<unsigned char>{0, 1, 2, 3, 4, 5, 250, 255}}) {
        auto colours = Rows(3, {0, 255, 255});
        auto depths = Rows(3, levels);
        const std::vector<unsigned char>& bw = colours[1];
        const std::vector<unsigned char>& bwFrom = colours[2];
        const std::vector<unsigned char>& from = depths[0];
        std::vector<unsigned char>& d = depths[1];
        // The row as the sweeps hand it over: already relaxed rightward along itself.
        for (size_t i = 1; i < d.size(); ++i)
            d[i] = static_cast<unsigned char>(std::min<int>(d[i], d[i - 1] + (bw[i] != bw[i - 1] ? 1 : 0)));
        std::vector<unsigned char> expected = d;
        int last = -7;
        const int next =
            az::RelaxRightwardWide(d.data(), bw.data(), from.data(), bwFrom.data(), 1, cols, last);
        EXPECT_GT(next + 32, cols) << "stopped early";
        int expectedLast = -7;
        for (int c = 1; c < next; ++c) {
            const size_t i = static_cast<size_t>(c);
            const int step = std::min(from[i] + (bw[i] != bwFrom[i] ? 1 : 0), 255);
            const int across = std::min(expected[i - 1] + (bw[i] != bw[i - 1] ? 1 : 0), 255);
            const auto v = static_cast<unsigned char>(std::min<int>(expected[i], std::min(step, across)));
            if (v != expected[i]) expectedLast = c + 15 - (c - 1) % 16;
            expected[i] = v;
        }
        EXPECT_EQ(last, expectedLast);
        for (int c = 0; c < cols; ++c)
            ASSERT_EQ(d[static_cast<size_t>(c)], expected[static_cast<size_t>(c)]) << "at " << c;
    }
}

// The sweeps after the first: a relaxed row that the row beside lowers at a few places only, so that
// most 32-column blocks are passed over and the relaxations must carry on exactly past them.
TEST_P(WidePasses, FewLoweredPlacesMatchEveryPixel) {
    const int cols = GetParam();
    auto colours = Rows(3, {0, 255, 255, 255});
    const std::vector<unsigned char>& bw = colours[1];
    const std::vector<unsigned char>& bwFrom = colours[2];
    const std::vector<unsigned char> before = RelaxedAlong(Rows(1, AllLevels())[0], bw);
    for (int at : {1, 31, 32, 70, cols / 2, cols - 2, cols - 1}) {
        if (at < 1 || at >= cols) continue;
        // The row beside lowers column `at` to 0 and nothing else.
        std::vector<unsigned char> from(static_cast<size_t>(cols), 255);
        from[static_cast<size_t>(at)] = 0;
        std::vector<unsigned char> d = before;
        int last = -7;
        const int next =
            az::RelaxRightwardWide(d.data(), bw.data(), from.data(), bwFrom.data(), 1, cols, last);
        std::vector<unsigned char> expected = before;
        int expectedLast = -7;
        for (int c = 1; c < next; ++c) {
            const size_t i = static_cast<size_t>(c);
            const int step = std::min(from[i] + (bw[i] != bwFrom[i] ? 1 : 0), 255);
            const int across = std::min(expected[i - 1] + (bw[i] != bw[i - 1] ? 1 : 0), 255);
            const auto v = static_cast<unsigned char>(std::min<int>(expected[i], std::min(step, across)));
            if (v != expected[i]) expectedLast = c + 15 - (c - 1) % 16;
            expected[i] = v;
        }
        EXPECT_EQ(last, expectedLast) << "lowered at " << at;
        for (int c = 0; c < cols; ++c)
            ASSERT_EQ(d[static_cast<size_t>(c)], expected[static_cast<size_t>(c)])
                << "lowered at " << at << ", at " << c;
        // Leftward from the lowered column: the pass may stop once it is past `at`; with the columns
        // it leaves to the caller done one by one, the row is a whole leftward relaxation's.
        auto leftward = [&](std::vector<unsigned char>& row, int from) {
            for (int c = from; c >= 0; --c) {
                const size_t i = static_cast<size_t>(c);
                const int step = row[i + 1] + (bw[i] != bw[i + 1] ? 1 : 0);
                row[i] = static_cast<unsigned char>(std::min<int>(row[i], std::min(step, 255)));
            }
        };
        std::vector<unsigned char> left = before;
        left[static_cast<size_t>(at)] = 0;
        std::vector<unsigned char> leftExpected = left;
        leftward(leftExpected, cols - 2);
        const int done = az::RelaxLeftwardWide(left.data(), bw.data(), cols, at);
        leftward(left, done - 1);
        for (int c = 0; c < cols; ++c)
            ASSERT_EQ(left[static_cast<size_t>(c)], leftExpected[static_cast<size_t>(c)])
                << "leftward, lowered at " << at << ", at " << c;
    }
}

TEST_P(WidePasses, DeepestFindsTheGreatest) {
    const int cols = GetParam();
    std::vector<unsigned char> d = Rows(1, {0, 1, 2, 3, 4, 5})[0];
    // The greatest at each end, at the block boundaries and in the tail past the last 32.
    for (int at : {0, 1, 31, 32, 33, cols / 2, cols - 1}) {
        if (at < 0 || at >= cols) continue;
        for (int level : {6, 255}) {
            std::vector<unsigned char> row = d;
            row[static_cast<size_t>(at)] = static_cast<unsigned char>(level);
            EXPECT_EQ(az::DeepestWide(row.data(), cols), level) << "at " << at;
            if (at > 0) {
                EXPECT_LE(az::DeepestWide(row.data(), at), 5) << "before " << at;
            }
        }
    }
}

TEST_P(WidePasses, UnloweredStopsAtTheFirstLoweredBlock) {
    const int cols = GetParam();
    auto colours = Rows(2, {0, 255});
    const std::vector<unsigned char>& bw = colours[0];
    const std::vector<unsigned char>& bwFrom = colours[1];
    // Depths one below what the row beside allows, and at most that: nothing to lower.
    std::vector<unsigned char> from(static_cast<size_t>(cols), 40), d(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        d[static_cast<size_t>(c)] = static_cast<unsigned char>(40 + (bw[c] != bwFrom[c] ? 1 : 0) - c % 2);
    const int whole = cols / 32 * 32;
    EXPECT_EQ(az::UnloweredWide(d.data(), bw.data(), from.data(), bwFrom.data(), cols), whole);
    for (int at : {0, 31, 32, 33, cols / 2, cols - 1}) {
        if (at < 0 || at >= cols) continue;
        std::vector<unsigned char> lowered = d;
        lowered[static_cast<size_t>(at)] = 42; // above 40 + 1
        const int expected = at < whole ? at / 32 * 32 : whole;
        EXPECT_EQ(az::UnloweredWide(lowered.data(), bw.data(), from.data(), bwFrom.data(), cols), expected)
            << "lowerable at " << at;
    }
}

// The clean-up pass over whole images of dark and light pixels (as the binarisation leaves them),
// handed to it in the pieces the binarisation hands it (each block row's rows up to the one above its
// last), against the rule pixel by pixel: an inner dark pixel stays dark with three or more dark
// neighbours, every other inner pixel ends light, the border keeps its colours. The images follow one
// another on one decoder, so that the dark triples kept between pieces start afresh with each image;
// their sizes put the last piece at one, two and many rows and the widths round the 34 the 32-pixel
// blocks need.
TEST(AztecCleanUp, ImagesInBlockRowPiecesMatchEveryPixel) {
    const std::vector<std::pair<int, int>> sizes = {{70, 65}, {33, 34}, {34, 33}, {3, 97},
                                                    {65, 35}, {2, 40},  {40, 20}, {96, 64}};
    az::T_AZ_Options options(96, 97);
    std::mt19937 random(11);
    for (const auto& [rows, cols] : sizes) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
        std::vector<unsigned char> pixels(static_cast<size_t>(rows) * cols);
        std::vector<unsigned char*> lines;
        for (int r = 0; r < rows; ++r)
            lines.push_back(pixels.data() + static_cast<size_t>(r) * cols);
        options.InitBits(rows, cols, lines.data());
        // Dark in runs along the rows and a speck here and there, so that both outcomes are common.
        std::bernoulli_distribution flip(0.3);
        std::vector<std::vector<unsigned char>> in(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            bool dark = flip(random);
            for (int c = 0; c < cols; ++c) {
                if (flip(random)) dark = !dark;
                in[static_cast<size_t>(r)].push_back(dark ? 0 : 255);
                options.BW[r][c] = dark ? 0 : 255;
            }
        }
        int cleaned = 0;
        for (int top = 0; top < rows; top += 32) {
            const int bottom = std::min(top + 32, rows);
            const int cleanEnd = bottom == rows ? rows : bottom - 1;
            options.ReGray(cleaned, cleanEnd);
            cleaned = cleanEnd;
        }
        auto at = [&](int r, int c) { return in[static_cast<size_t>(r)][static_cast<size_t>(c)]; };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int expected = at(r, c);
                if (r > 0 && r < rows - 1 && c > 0 && c < cols - 1 && expected == 0) {
                    int dark = -1;
                    for (int dr = -1; dr <= 1; ++dr)
                        for (int dc = -1; dc <= 1; ++dc)
                            dark += at(r + dr, c + dc) == 0 ? 1 : 0;
                    expected = dark >= kMinLike ? 0 : 255;
                }
                ASSERT_EQ(options.BW[r][c], expected) << "at row " << r << " col " << c;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, WidePasses,
                         ::testing::Values(1, 2, 15, 16, 17, 31, 32, 33, 34, 63, 64, 65, 66, 97, 1001),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "w" + std::to_string(info.param);
                         });

} // namespace
