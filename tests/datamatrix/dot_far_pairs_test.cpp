// The dot pairing compares dots by their differences only, so moving every dot by whole buckets (49
// pixels) leaves every pair, distance, pitch and size as it was. Far from the origin (past 2^15, as
// on the half-scale image of a very wide or tall frame) the differences must stay exact.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "datamatrix/TDMDecoder.h"

namespace {

struct Paired {
    int pitch, size, count;
    std::vector<TDMDot> dots;
    std::vector<int> histogram;
};

Paired Pair(const std::vector<TDMDot>& dots) {
    auto engine = std::make_unique<TDMDecoder>(64, 64);
    std::memcpy(engine->Dots, dots.data(), dots.size() * sizeof(TDMDot));
    engine->DotCount = static_cast<int>(dots.size());
    Paired p;
    p.pitch = engine->DotsDensity();
    p.size = engine->DotSize;
    p.count = engine->DotCount;
    p.dots.assign(engine->Dots, engine->Dots + engine->DotCount);
    p.histogram.assign(engine->PairHistogram, engine->PairHistogram + dm::pairHistSize);
    return p;
}

TEST(DmDotPairsFar, MovingByWholeBucketsChangesNoPair) {
    constexpr int bucket = 49;
    std::mt19937 random(11);
    std::vector<TDMDot> dots;
    for (int i = 0; i < 800; i++)
        dots.push_back(TDMDot{1 + static_cast<int>(random() % 240u), 1 + static_cast<int>(random() % 320u),
                              1 + static_cast<int>(random() % 26u), 0});
    const Paired near = Pair(dots);
    ASSERT_GT(near.pitch, 0);
    // Rows past 2^15, columns past 2^15, and both; then dots on both sides of 2^15, where a lane that
    // saturates instead of wrapping loses the pairs across it.
    for (const auto& [rowShift, colShift] : {std::pair{900, 0}, std::pair{0, 900}, std::pair{990, 960},
                                             std::pair{666, 0}, std::pair{0, 665}, std::pair{666, 665}}) {
        SCOPED_TRACE(testing::Message() << rowShift << " " << colShift << " buckets");
        std::vector<TDMDot> moved = dots;
        for (TDMDot& d : moved) {
            d.row += bucket * rowShift;
            d.col += bucket * colShift;
        }
        const Paired far = Pair(moved);
        EXPECT_EQ(far.pitch, near.pitch);
        EXPECT_EQ(far.size, near.size);
        ASSERT_EQ(far.count, near.count);
        for (int i = 0; i < near.count; i++) {
            EXPECT_EQ(far.dots[i].row, near.dots[i].row + bucket * rowShift) << i;
            EXPECT_EQ(far.dots[i].col, near.dots[i].col + bucket * colShift) << i;
            EXPECT_EQ(far.dots[i].pairDistance, near.dots[i].pairDistance) << i;
        }
        EXPECT_EQ(far.histogram, near.histogram);
    }
}

} // namespace
