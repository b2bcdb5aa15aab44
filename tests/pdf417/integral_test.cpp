// The finder's line integral (eight samples at a time where the processor allows) against the same
// rule one sample at a time: sample n of N lies at the truncated quotients (R1 N + n (R2 - R1)) / 32N
// and (C1 N + n (C2 - C1)) / 32N of the ends in 1/32 pixel, pixels outside the image read white, and
// a bounded integral answers its value after the first group of eight that reaches the bound. Lines
// of every slope and length, inside the image, on its border and beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "PDF417/decoder.h"

namespace {

// Coordinates into the thousands, where the float estimates of the quotients carry rounding.
constexpr int Rows = 1500, Cols = 1700;

class Pdf417Integral : public testing::Test {
  protected:
    void SetUp() override {
        std::mt19937 random(17);
        pixels_.resize(static_cast<size_t>(Rows) * Cols);
        for (unsigned char& p : pixels_)
            p = static_cast<unsigned char>(random() % 256);
        for (int r = 0; r < Rows; ++r)
            rows_.push_back(pixels_.data() + static_cast<size_t>(r) * Cols);
        engine_ = std::make_unique<T_Embeded_Decoder_PDF417>(Rows + 1, Cols + 1);
        engine_->InitBits(Rows, Cols, rows_.data());
    }

    int Pixel(long long r, long long c) const {
        return r >= 0 && r < Rows && c >= 0 && c < Cols ? pixels_[static_cast<size_t>(r) * Cols + c] : 255;
    }

    int OneSampleAtATime(float r1, float c1, float r2, float c2, float len, int stopAt) const {
        const int N = std::min(static_cast<int>(len), 32);
        if (N <= 0) return 0;
        const long long R1 = Round(32 * r1), C1 = Round(32 * c1), R2 = Round(32 * r2), C2 = Round(32 * c2);
        long long sum = 0;
        for (int n = 0; n < N; ++n) {
            sum += Pixel((R1 * N + n * (R2 - R1)) / (32LL * N), (C1 * N + n * (C2 - C1)) / (32LL * N));
            const int value = static_cast<int>(static_cast<long long>(len) * sum / N);
            if ((n + 1) % 8 == 0 && n + 1 < N && value >= stopAt) return value;
        }
        return static_cast<int>(static_cast<long long>(len) * sum / N);
    }

    std::vector<unsigned char> pixels_;
    std::vector<unsigned char*> rows_;
    std::unique_ptr<T_Embeded_Decoder_PDF417> engine_;
};

TEST_F(Pdf417Integral, EqualsTheRuleOneSampleAtATime) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> row(-70.0f, Rows + 70.0f), col(-70.0f, Cols + 70.0f);
    std::uniform_real_distribution<float> inRow(0.0f, Rows - 1.0f), inCol(0.0f, Cols - 1.0f);
    std::uniform_real_distribution<float> length(0.0f, 45.0f);
    int checked = 0;
    for (int k = 0; k < 20000; ++k) {
        // Mostly inside the image (the eight-lane form's domain), the rest anywhere around it; every
        // second line with whole-pixel ends and length, where many quotients are exact and a float
        // estimate just below one must be put right.
        const bool inside = k % 4 != 0, whole = k % 2 == 0;
        auto pick = [&](std::uniform_real_distribution<float>& d) {
            return whole ? std::floor(d(random)) : d(random);
        };
        const float r1 = pick(inside ? inRow : row), c1 = pick(inside ? inCol : col);
        const float r2 = pick(inside ? inRow : row), c2 = pick(inside ? inCol : col);
        const float len = pick(length);
        const int value = OneSampleAtATime(r1, c1, r2, c2, len, INT_MAX);
        ASSERT_EQ(engine_->Weight(r1, c1, r2, c2, len), value) << r1 << " " << c1 << " " << r2 << " " << c2;
        // Bounds below, at and above the value, and one reached after the first eight samples.
        for (int stopAt : {0, value / 3, value, value + 1}) {
            ASSERT_EQ(engine_->Weight(r1, c1, r2, c2, len, stopAt),
                      OneSampleAtATime(r1, c1, r2, c2, len, stopAt))
                << r1 << " " << c1 << " " << r2 << " " << c2 << " " << len << " bound " << stopAt;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 20000);
}

// Lines along the image border and its last row and column, where a lane past the line's last sample
// must not be read, and whole-pixel ends where the quotients are exact.
TEST_F(Pdf417Integral, BorderLinesAndWholePixelEnds) {
    const float lastRow = Rows - 1.0f, lastCol = Cols - 1.0f;
    const struct {
        float r1, c1, r2, c2, len;
    } lines[] = {{0, 0, 0, lastCol, 32},
                 {lastRow, 0, lastRow, lastCol, 40},
                 {0, lastCol, lastRow, lastCol, 33},
                 {lastRow, lastCol, 0, 0, 31},
                 {0, 0, lastRow, 0, 9},
                 {lastRow, lastCol, lastRow, 100, 17},
                 {3, 4, 3, 4, 32},
                 {10, 10, 42, 42, 32},
                 {50, 120, 18, 88, 24},
                 {lastRow, 0, lastRow - 7, 7, 8}};
    for (const auto& l : lines)
        EXPECT_EQ(engine_->Weight(l.r1, l.c1, l.r2, l.c2, l.len),
                  OneSampleAtATime(l.r1, l.c1, l.r2, l.c2, l.len, INT_MAX))
            << l.r1 << " " << l.c1 << " " << l.r2 << " " << l.c2;
}

} // namespace
