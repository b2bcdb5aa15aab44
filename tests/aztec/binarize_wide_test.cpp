// The 32-byte binarisation passes against the pixel-by-pixel rule, on widths that are and are not a
// multiple of 32 or 16, so that a wrong tail, an off-by-one bound or a lane mix-up shows.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "aztec/binarize_wide.h"

namespace {

constexpr unsigned char kGrey = 128;
constexpr int kGreyBand = 5;
constexpr int kMinLike = 3;

class WidePasses : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (!az::HasWideVectors()) GTEST_SKIP() << "no AVX2 on this processor";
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
    // Thresholds whose grey band is cut by either end of the byte range, and one in the middle.
    for (int t : {0, 3, 128, 252, 255}) {
        std::vector<std::vector<unsigned char>> dst(3,
                                                    std::vector<unsigned char>(static_cast<size_t>(cols), 7));
        const std::vector<unsigned char*> in = Pointers(src), out = Pointers(dst);
        const int col = cols > 1 ? 1 : 0;
        az::BlackWhiteWide(in.data(), out.data(), 1, 3, col, cols, t, kGreyBand, kGrey);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < cols; ++c) {
                const int p = src[static_cast<size_t>(r)][static_cast<size_t>(c)];
                const int expected = (r == 0 || c < col) ? 7
                                     : p > t + kGreyBand ? 255
                                     : p < t - kGreyBand ? 0
                                                         : kGrey;
                ASSERT_EQ(dst[static_cast<size_t>(r)][static_cast<size_t>(c)], expected)
                    << "t " << t << " at " << r << "," << c;
            }
    }
}

TEST_P(WidePasses, CleanUpMatchesEveryPixel) {
    const int cols = GetParam();
    // Few levels, so that like neighbours are common.
    auto rows = Rows(3, {0, kGrey, 255});
    const unsigned char* in[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
    std::vector<unsigned char> out(static_cast<size_t>(cols), 7);
    const int done = az::CleanUpRowWide(in, out.data(), cols, kMinLike, kGrey);
    // It stops where fewer than 32 pixels and their right neighbour are left, touching nothing past.
    EXPECT_GE(done, 1);
    EXPECT_LE(done, cols < 1 ? 1 : std::max(1, cols));
    EXPECT_GE(done + 32, cols - 1) << "stopped early";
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
    }
}

TEST_P(WidePasses, ThinPlacesMatchEveryPixel) {
    const int cols = GetParam();
    // 34 rows: the 32 of a block and the one above and below it.
    auto rows = Rows(34, {0, 255});
    const std::vector<unsigned char*> lines = Pointers(rows);
    auto at = [&](int r, int c) { return rows[static_cast<size_t>(r)][static_cast<size_t>(c)]; };
    // Every 32 columns that have a column on each side, over all rows of the block and over a few.
    for (int col = 1; col + 32 < cols; ++col)
        for (int end : {33, 5}) {
            int expected = 0;
            for (int r = 1; r < end; ++r)
                for (int c = col; c < col + 32; ++c) {
                    const unsigned char v = at(r, c);
                    expected += (v != at(r, c - 1) && v != at(r, c + 1) ? 1 : 0) +
                                (v != at(r - 1, c) && v != at(r + 1, c) ? 1 : 0);
                }
            ASSERT_EQ(az::ThinPlacesWide(lines.data(), 1, end, col), expected)
                << "col " << col << " rows to " << end;
        }
}

INSTANTIATE_TEST_SUITE_P(Widths, WidePasses,
                         ::testing::Values(1, 2, 15, 16, 17, 31, 32, 33, 34, 63, 64, 65, 66, 97, 1001),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "w" + std::to_string(info.param);
                         });

} // namespace
