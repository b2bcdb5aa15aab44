// The finder's line integral (eight samples at a time where the processor allows) against the same
// rule one sample at a time: sample n of N lies at the truncated quotients (R1 N + n (R2 - R1)) / 32N
// and (C1 N + n (C2 - C1)) / 32N of the ends in 1/32 pixel, pixels outside the image read white, and
// a bounded integral answers its value after the first group of eight that reaches the bound. Lines
// of every slope and length, inside the image, on its border and beyond it; and the eight-lane
// quotient against integer division over every coordinate of the largest frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "PDF417/decoder.h"
#include "PDF417/wide.h"

namespace {

// The largest coordinate a line integral's samples take: the far edge of the largest engine's frame.
constexpr int MaxCoordinate = MaxEngineSize + 2 * FrameWidth;

// The first numerator a / 32N, for quotients 0 .. MaxCoordinate at the numerators qD, qD + 1 and
// qD + D - 1 (D = 32N), whose eight-lane quotient differs from the truncated one; -1 when none does.
// The float estimate of these is exact for small quotients and one off for many larger ones.
PDF_WIDE long long FirstWrongQuotient(int N) {
    const int D = 32 * N;
    const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(D));
    const __m256i divisor = _mm256_set1_epi32(D), below = _mm256_set1_epi32(D - 1);
    std::vector<int> numerators;
    for (int q = 0; q <= MaxCoordinate; ++q)
        for (int extra : {0, 1, D - 1})
            numerators.push_back(q * D + extra);
    while (numerators.size() % 8 != 0)
        numerators.push_back(numerators.back());
    alignas(32) int quotients[8];
    for (size_t i = 0; i < numerators.size(); i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(numerators.data() + i));
        _mm256_store_si256(reinterpret_cast<__m256i*>(quotients), QuotientWide(a, inverse, divisor, below));
        for (int k = 0; k < 8; ++k)
            if (quotients[k] != numerators[i + k] / D) return numerators[i + k];
    }
    return -1;
}

class Pdf417QuotientWide : public testing::TestWithParam<int> {};

TEST_P(Pdf417QuotientWide, EqualsTruncatedDivisionOverTheFrame) {
    if (!HasWideVectors()) GTEST_SKIP() << "no AVX2";
    EXPECT_EQ(FirstWrongQuotient(GetParam()), -1) << "divisor " << 32 * GetParam();
}

INSTANTIATE_TEST_SUITE_P(SampleCounts, Pdf417QuotientWide, testing::Range(1, 33));

// Coordinates into the thousands. Their quotients stay far below those whose float estimate is off by
// one (about 10,600 on), so the tests on this image check the sampling rule, the lanes and the bounds;
// Pdf417QuotientWide checks the correction of the estimate.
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

    // GetLevs against the rule one module at a time (see ModuleLevelsFollowTheRule).
    testing::AssertionResult LevelsFollowTheRule(int r1, int c1, int r2, int c2, int pr, int pc, int ar,
                                                 int ac, bool half, bool grading) {
        const int hr = half ? (r2 - r1) / 2 : 0, hc = half ? (c2 - c1) / 2 : 0;
        const bool extra = std::abs(2 * pr) > 256;
        const int er = 3 * pr / 2, ec = 3 * pc / 2;
        int levels[17], mins[17], maxs[17], spread = 0;
        for (int m = 0; m < 17; ++m) {
            const int R = ((17 - m) * r1 + m * r2 + hr) / 17, C = ((17 - m) * c1 + m * c2 + hc) / 17;
            const int taps[11][3] = {{0, 0, 2},
                                     {pr, pc, 2},
                                     {-pr, -pc, 2},
                                     {ar, ac, 2},
                                     {-ar, -ac, 2},
                                     {2 * pr, 2 * pc, 1},
                                     {-2 * pr, -2 * pc, 1},
                                     {2 * ar, 2 * ac, 1},
                                     {-2 * ar, -2 * ac, 1},
                                     {er, ec, 2},
                                     {-er, -ec, 2}};
            int sum = 0, weight = 0;
            mins[m] = 1000, maxs[m] = 0;
            for (int t = 0; t < (extra ? 11 : 9); ++t) {
                const int v = Pixel((R + taps[t][0]) / 256, (C + taps[t][1]) / 256);
                sum += taps[t][2] * v, weight += taps[t][2];
                mins[m] = std::min(mins[m], v), maxs[m] = std::max(maxs[m], v);
            }
            levels[m] = sum / weight;
            spread = std::max(spread, maxs[m] - mins[m]);
        }
        engine_->Grading = grading;
        const int answered = engine_->GetLevs(256, r1, c1, r2, c2, pr, pc, ar, ac, half);
        for (int m = 0; m < 17; ++m) {
            if (engine_->Levels17[m] != levels[m])
                return testing::AssertionFailure() << "level of module " << m;
            if (grading) {
                if (engine_->LevelMin17[m] != mins[m])
                    return testing::AssertionFailure() << "darkest of module " << m;
                if (engine_->LevelMax17[m] != maxs[m])
                    return testing::AssertionFailure() << "lightest of module " << m;
            }
        }
        if (grading) {
            if (answered != spread) return testing::AssertionFailure() << "spread";
        }
        return testing::AssertionSuccess();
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

    testing::AssertionResult GradientFollowsItsSides(const TVECTOR& line, float w);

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
        // second line with whole-pixel ends and length, where many numerators are whole multiples of
        // the divisor.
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

// A cell's 17 module levels (eight modules at a time where the processor allows) against the rule one
// module at a time: module k's centre lies at ((17 - k) start + k end + half) / 17 in 1/256 pixel, its
// level is the weighted mean of the centre (2), one step across and along each way (2), two steps (1)
// and, with a step across over a module, 3/2 steps across (2); grading keeps each module's darkest and
// lightest pixel and answers the widest spread. Cells inside the image, across its border and
// beyond it, short and long, with and without the half-module shift.
TEST_F(Pdf417Integral, ModuleLevelsFollowTheRule) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> row(-80 * 256, (Rows + 80) * 256), col(-80 * 256, (Cols + 80) * 256);
    std::uniform_int_distribution<int> span(-300 * 256, 300 * 256), step(-500, 500);
    for (int k = 0; k < 4000; ++k) {
        const int r1 = row(random), c1 = col(random);
        const int r2 = std::clamp(r1 + span(random), -80 * 256, (Rows + 80) * 256);
        const int c2 = std::clamp(c1 + span(random), -80 * 256, (Cols + 80) * 256);
        const int pr = step(random), pc = step(random), ar = step(random), ac = step(random);
        ASSERT_TRUE(LevelsFollowTheRule(r1, c1, r2, c2, pr, pc, ar, ac, k % 2 == 0, k % 3 == 0))
            << "cell " << k;
    }
}

// Cells inside the image, where the eight-lane form places the module centres: ends on whole pixels and
// off them, centres whose numerators are exact multiples of 17, the image's first and last pixel, a
// cell of no length, cells running up and left, with no steps across or along and with long ones.
TEST_F(Pdf417Integral, ModuleCentresInsideTheImage) {
    constexpr int lastR = (Rows - 1) * 256 + 255, lastC = (Cols - 1) * 256 + 255;
    const struct {
        int r1, c1, r2, c2, pr, pc, ar, ac;
    } cells[] = {{0, 0, 17 * 256, 17 * 256, 0, 0, 0, 0},
                 {0, 0, 0, 0, 0, 0, 0, 0},
                 {lastR, lastC, lastR, lastC, 0, 0, 0, 0},
                 {lastR - 17 * 300, lastC - 17 * 300, lastR, lastC, 0, 0, 0, 0},
                 {lastR, lastC, lastR - 17 * 301, lastC - 17 * 299, 0, 0, 0, 0},
                 {2000, 3000, 2000 + 17 * 1000, 3000, 100, 0, 0, 60},
                 {9000, 9000, 9000, 9000 + 17 * 1000 + 16, 0, 300, -300, 0},
                 {200 * 256, 1600 * 256, 1400 * 256, 100 * 256, 17, -17, 255, 256},
                 {1400 * 256 + 1, 100 * 256 + 7, 200 * 256 + 16, 1600 * 256 + 255, -400, 400, 300, 300},
                 {700 * 256, 800 * 256, 700 * 256 + 16, 800 * 256 - 16, 5, 5, 1, 1},
                 {-1, 9000, 30, 9000, 0, 0, 0, 0},
                 {9000, -1, 9000, 30, 0, 0, 0, 0},
                 {0, 9000, -1, 9000, 0, 0, 0, 0}};
    for (const auto& c : cells)
        for (bool half : {false, true})
            for (bool grading : {false, true})
                EXPECT_TRUE(
                    LevelsFollowTheRule(c.r1, c.c1, c.r2, c.c2, c.pr, c.pc, c.ar, c.ac, half, grading))
                    << c.r1 << " " << c.c1 << " " << c.r2 << " " << c.c2 << " half " << half;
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

// Lengths far beyond the samples (a line's length scales its integral): on both sides of the longest
// the eight-lane form takes, where the early end is tested without a division, and far past it, with
// bounds around the value.
TEST_F(Pdf417Integral, LongLinesEndWhereTheRuleEnds) {
    for (float len : {1000.0f, 8388000.0f, 8388607.0f, 8388608.0f, 9000000.0f, 5e8f}) {
        const int value = OneSampleAtATime(10, 10, 900, 1300, len, INT_MAX);
        for (int stopAt : {INT_MAX, 0, value / 3, value / 2, value, value + 1})
            EXPECT_EQ(engine_->Weight(10, 10, 900, 1300, len, stopAt),
                      OneSampleAtATime(10, 10, 900, 1300, len, stopAt))
                << len << " bound " << stopAt;
    }
}

// A terminator line's gradient score against its definition: the integrals of the two lines width / 2
// to either side of it (ends clamped to the image), one sample at a time, their difference over the
// length. With a mark to beat, a line that scores above it answers its own score and one that does not
// answers any score at or below it; either way both integrals' samples are charged.
testing::AssertionResult Pdf417Integral::GradientFollowsItsSides(const TVECTOR& line, float w) {
    auto clampR = [](float r) { return std::clamp(r, 0.0f, Rows - 1.0f); };
    auto clampC = [](float c) { return std::clamp(c, 0.0f, Cols - 1.0f); };
    const float L = norma(line.Row2 - line.Row, line.Col2 - line.Col);
    int score = 0, samples = 0;
    if (L >= 3) {
        const float ur = (line.Row2 - line.Row) / L, uc = (line.Col2 - line.Col) / L;
        const float orow = uc * w / 2, ocol = -ur * w / 2;
        const int plus = OneSampleAtATime(clampR(line.Row + orow), clampC(line.Col + ocol),
                                          clampR(line.Row2 + orow), clampC(line.Col2 + ocol), L, INT_MAX);
        const int minus = OneSampleAtATime(clampR(line.Row - orow), clampC(line.Col - ocol),
                                           clampR(line.Row2 - orow), clampC(line.Col2 - ocol), L, INT_MAX);
        score = static_cast<int>((plus - minus) / L);
        samples = 2 * std::min(static_cast<int>(L), 32);
    }
    engine_->SampleBudget = 0;
    const int answered = engine_->AverageGrad(line, w);
    if (answered != score)
        return testing::AssertionFailure() << "score " << answered << ", its sides give " << score;
    if (engine_->SampleBudget != -samples)
        return testing::AssertionFailure()
               << "charged " << -engine_->SampleBudget << " samples, not " << samples;
    for (int beat : {score - 3, score - 1, score, score + 1, score + 4}) {
        const int bounded = engine_->AverageGrad(line, w, beat);
        if (score > beat ? bounded != score : bounded > beat)
            return testing::AssertionFailure()
                   << "beat " << beat << " answered " << bounded << " for " << score;
    }
    return testing::AssertionSuccess();
}

// Lines inside the image and past its border (their sides clamped into it, so both still read eight
// lanes at a time together), lengths around the eight-sample groups and the 32-sample cap.
TEST_F(Pdf417Integral, GradientScoreEqualsTheTwoSides) {
    std::mt19937 random(41);
    std::uniform_real_distribution<float> row(-20.0f, Rows + 20.0f), col(-20.0f, Cols + 20.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), width(0.5f, 12.0f);
    const float lengths[] = {2.9f, 3.0f, 7.5f, 8.0f, 9.0f, 15.9f, 16.0f, 24.5f, 31.0f, 32.0f, 33.0f, 120.0f};
    for (int k = 0; k < 6000; ++k) {
        TVECTOR line;
        line.Row = row(random), line.Col = col(random);
        const float len = lengths[k % std::size(lengths)], dr = unit(random), dc = unit(random);
        const float d = std::max(std::hypot(dr, dc), 0.01f);
        line.Row2 = line.Row + len * dr / d, line.Col2 = line.Col + len * dc / d;
        ASSERT_TRUE(GradientFollowsItsSides(line, width(random))) << "line " << k;
    }
}

// Where the two sides are not read together: lines of 2^23 pixels or more (each side alone, its ends
// clamped one coordinate at a time), beside one just under that length; and an endless width across an
// axis-parallel line, whose sides' other coordinate is 0 x infinity, not a number. The clamp leaves that
// as it is, and both sides then lie nowhere and read alike; pulled to an edge, they would read two
// different lines of pixels.
TEST_F(Pdf417Integral, GradientScoreOfLinesThePairDoesNotTake) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float r1, c1, r2, c2, width;
    } cases[] = {
        {-4.0e6f, 100.3f, 4.4e6f, 100.3f, 3.0f},        // down the image, past both borders
        {-4.0e6f, 1698.5f, 4.4e6f, 1698.5f, 5.0f},      // along the last column: one side clamped
        {700.7f, -4.2e6f, 700.7f, 4.2e6f, 2.5f},        // across it
        {-3.36e6f, -2.52e6f, 3.36e6f, 2.52e6f, 7.0f},   // slanted, through the middle
        {-4.19e6f, 850.0f, 4.19e6f, 850.0f, 4.0f},      // just under 2^23: the pair
        {200.0f, 300.0f, 200.0f, 340.0f, infinity},     // along a row
        {200.0f, 300.0f, 240.0f, 300.0f, infinity},     // along a column
        {1200.0f, 1000.0f, 1200.0f, 960.0f, -infinity}, // along a row, backwards
    };
    for (const auto& c : cases) {
        TVECTOR line;
        line.Row = c.r1, line.Col = c.c1, line.Row2 = c.r2, line.Col2 = c.c2;
        if (std::isinf(c.width)) {
            // Both sides read white: no contrast, and both integrals charged.
            engine_->SampleBudget = 0;
            EXPECT_EQ(engine_->AverageGrad(line, c.width), 0) << c.r1 << " " << c.c1;
            EXPECT_EQ(engine_->SampleBudget, -64) << c.r1 << " " << c.c1;
            EXPECT_LE(engine_->AverageGrad(line, c.width, 0), 0) << c.r1 << " " << c.c1;
        } else {
            EXPECT_TRUE(GradientFollowsItsSides(line, c.width)) << c.r1 << " " << c.c1;
        }
    }
}

// The mean brightness of two lines at once (as a pattern edge's contrast takes its two sides) against
// each line alone, in all four orientations: both inside the image, lengths on either side of a whole
// number (read together only when both have as many whole pixels), under two pixels, and lines with an
// end past the border (white); the samples charged as for the two lines alone.
TEST_F(Pdf417Integral, BrightnessPairEqualsEachLineAlone) {
    std::mt19937 random(43);
    std::uniform_real_distribution<float> along(-15.0f, std::max(Rows, Cols) + 15.0f), unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> apart(-3.0f, 3.0f), stretch(-0.6f, 0.6f);
    const float lengths[] = {1.5f, 2.0f, 7.99f, 8.0f, 8.01f, 16.5f, 31.7f, 32.0f, 32.3f, 90.0f};
    int together = 0;
    for (int orientation = 0; orientation < 4; ++orientation) {
        engine_->SetTransp(orientation);
        for (int k = 0; k < 3000; ++k) {
            const float len = lengths[k % std::size(lengths)], dr = unit(random), dc = unit(random);
            const float d = std::max(std::hypot(dr, dc), 0.01f);
            const float c1 = along(random), r1 = along(random);
            const float first[4] = {c1, r1, c1 + len * dc / d, r1 + len * dr / d};
            // The second line beside the first, as long or a little longer or shorter.
            const float shift = apart(random), grow = k % 3 == 0 ? stretch(random) : 0.0f;
            const float second[4] = {first[0] + shift, first[1] - shift, first[2] + shift + grow * dc / d,
                                     first[3] - shift + grow * dr / d};
            engine_->SampleBudget = 0;
            const int alone[2] = {engine_->AverageBrF(first[0], first[1], first[2], first[3]),
                                  engine_->AverageBrF(second[0], second[1], second[2], second[3])};
            const long long charged = engine_->SampleBudget;
            engine_->SampleBudget = 0;
            int pair[2];
            engine_->AverageBrPair(first, second, pair);
            ASSERT_EQ(pair[0], alone[0]) << "orientation " << orientation << " line " << k;
            ASSERT_EQ(pair[1], alone[1]) << "orientation " << orientation << " line " << k;
            ASSERT_EQ(engine_->SampleBudget, charged) << "orientation " << orientation << " line " << k;
            together += alone[0] != 255 && alone[1] != 255;
        }
    }
    EXPECT_GT(together, 1000);
}

// The indicator walks' offsets against truncating division: rising and falling, exact and inexact
// steps, steps of more than the divisor, and random ones.
TEST(Pdf417WalkSteps, TruncatesLikeDivision) {
    std::vector<std::pair<long long, int>> cases = {{0, 1},       {5, 16},    {-5, 16},    {16, 16},
                                                    {-16, 16},    {-17, 16},  {17, 16},    {-1, 1000},
                                                    {-999, 1000}, {12345, 7}, {-12345, 7}, {-320000, 4801}};
    std::mt19937 random(31);
    std::uniform_int_distribution<long long> d(-400000, 400000);
    std::uniform_int_distribution<int> steps(1, 60000);
    for (int k = 0; k < 2000; ++k)
        cases.emplace_back(d(random), steps(random));
    for (const auto& [delta, divisor] : cases) {
        WalkSteps walk(delta, divisor);
        for (long long j = 0; j < 300; ++j, walk.Next())
            ASSERT_EQ(walk.Value(), j * delta / divisor) << delta << " / " << divisor << " step " << j;
    }
}

} // namespace
