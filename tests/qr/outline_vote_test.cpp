// The arithmetic of the outline votes against plain one-value-at-a-time forms: the side line's point
// counts, four points at a time, and the rounding of the timing-line checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "qr/geometry.h"
#include "qr/outline.h"

namespace {

struct Counts {
    int beyond = 0, on = 0, near = 0;
    bool operator==(const Counts& o) const { return beyond == o.beyond && on == o.on && near == o.near; }
};

// The points as the vote sees them: every item kept, one at a time.
Counts referenceCounts(const BorderItem& item, const float* line, float tolerance, float reach) {
    Counts c;
    const int n = item.full ? item.stored + 1 : item.stored;
    for (int i = 0; i < n; ++i) {
        const float v = line[0] * item.items[i].col + line[1] * item.items[i].row + line[2];
        if (v > tolerance) {
            ++c.beyond;
            if (v <= reach) ++c.near;
        } else if (v >= -tolerance) {
            ++c.on;
        }
    }
    return c;
}

Counts voteCounts(const BorderItem& item, const float* line, float tolerance, float reach) {
    Counts c;
    item.makeLineBorder(line, tolerance, reach, c.beyond, c.on, c.near);
    return c;
}

// A cluster of `points` points with columns and rows drawn from -span..span; the cluster is filled past
// its item store when `points` exceeds it, as a long run of border points does.
BorderItem cluster(std::mt19937& random, int points, int span) {
    BorderItem item;
    item.init(40);
    std::uniform_int_distribution<int> coordinate(-span, span);
    for (int i = 0; i < points; ++i)
        item.addPoint({static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random))});
    item.makeVotePoints();
    return item;
}

// Every cluster size from empty to overfull, on lines through integer points where points fall exactly
// on the tolerance and on the reach, and on lines of any direction.
TEST(QrOutlineVote, CountsMatchOnePointAtATime) {
    std::mt19937 random(14);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), offset(-30.0f, 30.0f);
    int boundaryHits = 0;
    for (int points = 0; points <= 2 * BorderItem::maxItBegs; ++points) {
        for (int trial = 0; trial < 40; ++trial) {
            const BorderItem item = cluster(random, points, 8);
            const float axisLines[][3] = {{1, 0, 0}, {0, -1, 2}, {-1, 0, -3}};
            for (const auto& line : axisLines) {
                const Counts expected = referenceCounts(item, line, 2.0f, 5.0f);
                ASSERT_EQ(voteCounts(item, line, 2.0f, 5.0f), expected) << points << " points";
                boundaryHits += expected.on + expected.near;
            }
            const float a = angle(random);
            const float line[3] = {std::cos(a), std::sin(a), offset(random)};
            const float tolerance = 0.2f * (1 + trial % 7), reach = 2.5f * (1 + trial % 5);
            ASSERT_EQ(voteCounts(item, line, tolerance, reach), referenceCounts(item, line, tolerance, reach))
                << points << " points";
        }
    }
    EXPECT_GT(boundaryHits, 1000);
}

// A NaN line (from coincident cluster centres) counts nothing, as one point at a time.
TEST(QrOutlineVote, NanLineCountsNothing) {
    std::mt19937 random(3);
    const BorderItem item = cluster(random, 30, 20);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float line[3] = {nan, 0.5f, 1.0f};
    EXPECT_EQ(voteCounts(item, line, 1.0f, 3.0f), Counts{});
    EXPECT_EQ(referenceCounts(item, line, 1.0f, 3.0f), Counts{});
}

int libraryRound(float v) {
    return static_cast<int>(std::lround(v));
}

// Halves away from zero like the library call: every float within a few steps of each half and each
// whole number up to 2^16 on both sides, the halves and whole numbers near 2^22..2^24 where the steps
// are halves and wholes, random values of every magnitude below 2^31, and the values that take the call.
TEST(QrRounding, HalfAwayMatchesTheLibrary) {
    std::vector<float> values;
    auto around = [&values](float v) {
        float up = v, down = v;
        for (int k = 0; k < 4; ++k) {
            values.push_back(up);
            values.push_back(down);
            values.push_back(-up);
            values.push_back(-down);
            up = std::nextafter(up, std::numeric_limits<float>::infinity());
            down = std::nextafter(down, -std::numeric_limits<float>::infinity());
        }
    };
    for (int k = 0; k < 65536; ++k) {
        around(static_cast<float>(k));
        around(static_cast<float>(k) + 0.5f);
    }
    for (const float e : {4194304.0f, 8388608.0f, 16777216.0f, 2147483520.0f, 2147483648.0f})
        for (int k = -8; k <= 8; ++k)
            around(e + 0.5f * static_cast<float>(k));
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> bits(0, 0x4effffffu);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t b = bits(random);
        float v;
        std::memcpy(&v, &b, sizeof v);
        values.push_back(v);
        values.push_back(-v);
    }
    for (const float v : {0.49999997f, 0.5f, 1.5f, 2.5f, -0.49999997f, -2.5f, 1e-30f, -1e-30f})
        values.push_back(v);
    for (const float v : values)
        ASSERT_EQ(roundHalfAway(v), libraryRound(v)) << std::hexfloat << v;
    const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3e9f, -3e9f};
    for (const float v : special)
        EXPECT_EQ(roundHalfAway(v), libraryRound(v)) << v;
}

} // namespace
