// The arm test's early-ending walk: whether a line's weight reaches a need must be what the whole
// walk's weight (Weight3) says, for every need, band and length, however early the walk ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "datamatrix/TDMDecoder.h"
#include "run_page.h"

namespace {

constexpr int kRows = 300, kCols = 400;

class DmArmReach : public ::testing::TestWithParam<int> {};

TEST_P(DmArmReach, AnswersAsTheWholeWeight) {
    static RunPage page(kRows, kCols, 31, 7);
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
