// The arm test's early-ending walk: whether a line's weight reaches a need must be what the whole
// walk's weight (Weight3) says, for every need, band and length, however early the walk ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "datamatrix/TDMDecoder.h"

namespace {

constexpr int kRows = 300, kCols = 400;

// Ink and paper in runs of random length, with some grey; each row has its own share of ink, so the
// weights of the lines spread over the whole range of needs.
struct Page {
    std::unique_ptr<TDMDecoder> d;
    std::vector<uint8_t> pixels;

    Page() : d(new TDMDecoder(kRows, kCols)), pixels(size_t(kRows) * kCols) {
        std::mt19937 random(31);
        for (int r = 0; r < kRows; r++) {
            const int inkShare = static_cast<int>(random() % 101);
            for (int c = 0; c < kCols;) {
                const int run = 1 + static_cast<int>(random() % 7);
                const int roll = static_cast<int>(random() % 100);
                const uint8_t grey = roll < inkShare ? (roll % 3 == 0 ? 9 : 0) : roll % 4 == 0 ? 246 : 255;
                for (int end = std::min(c + run, kCols); c < end; c++)
                    pixels[size_t(r) * kCols + c] = grey;
            }
        }
        for (int r = 0; r < kRows; r++)
            d->WorkRows[r] = pixels.data() + size_t(r) * kCols;
        d->WorkHeight = kRows;
        d->WorkWidth = kCols;
    }
};

class DmArmReach : public ::testing::TestWithParam<int> {};

TEST_P(DmArmReach, AnswersAsTheWholeWeight) {
    static Page page;
    TDMDecoder& d = *page.d;
    const int len = GetParam();
    const int bands[][2] = {{0, 0}, {0, 14}, {255, 255}, {241, 255}};
    int answers[2] = {0, 0};
    for (int i = 0; i < 30; i++) {
        // Lines of every slant from start points across the page, some reaching past its edge.
        const float row = 3.0f + static_cast<float>((i * 41) % (kRows - 6));
        const float col = 3.0f + static_cast<float>((i * 59) % 200);
        const float slant = static_cast<float>(i % 9 - 4) / 6.0f;
        const float reach = static_cast<float>(i % 3 == 0 ? 2 * len : len);
        const TVector line{row, col, slant * reach, reach};
        for (const auto& band : bands) {
            const int weight = d.Weight3(d.WorkRows, line, band[0], band[1], len);
            for (int need = -1; need <= len + 1; need++) {
                const bool expected = weight >= need;
                ASSERT_EQ(d.Weight3Reaches(d.WorkRows, line, band[0], band[1], len, need), expected)
                    << "line " << i << " band " << band[0] << ".." << band[1] << " need " << need
                    << " weight " << weight;
                answers[expected]++;
            }
        }
    }
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
}

// Below the least line weighed, the arm test's lengths, and lengths whose walk is decided after
// several rounds of questions.
INSTANTIATE_TEST_SUITE_P(Lengths, DmArmReach, ::testing::Values(5, 10, 11, 12, 17, 33, 48, 64, 65, 130, 257));

} // namespace
