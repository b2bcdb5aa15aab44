// The dot pitch of the dot-peen path: every dot is paired with its nearest later dot within 48 pixels,
// the first of equally near ones. The search looks only at the dots round each one; these cases put
// pairs across bucket borders, at exactly the largest pair distance, in ties and on top of each other,
// and compare everything DotsDensity leaves against the search over all later dots.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "datamatrix/TDMDecoder.h"

namespace {

struct Pairing {
    std::vector<TDMDot> dots;
    std::vector<int> histogram;
    int pitch = 0;
    int size = 0;
};

// The pairing looked for over every later dot.
Pairing PairEveryDot(std::vector<TDMDot> dots) {
    Pairing p;
    p.histogram.assign(dm::pairHistSize, 0);
    if (dots.size() < 21) return p;
    size_t kept = 0;
    for (size_t i = 0; i < dots.size(); i++) {
        if (dots[i].pairDistance == 0) {
            int nearest = -1;
            int64_t least = 0;
            for (size_t j = i + 1; j < dots.size(); j++) {
                const int64_t dr = dots[j].row - dots[i].row, dc = dots[j].col - dots[i].col;
                if (nearest < 0 || dr * dr + dc * dc < least) {
                    nearest = static_cast<int>(j);
                    least = dr * dr + dc * dc;
                }
            }
            if (nearest < 0 || least > 2400) continue;
            const int distance = static_cast<int>(std::sqrt(static_cast<double>(least)));
            dots[i].pairDistance = dots[static_cast<size_t>(nearest)].pairDistance = distance;
            p.histogram[static_cast<size_t>(distance)]++;
        }
        dots[kept++] = dots[i];
    }
    dots.resize(kept);
    int t = p.histogram[0] + p.histogram[1] + p.histogram[2], best = 1;
    p.pitch = 3;
    for (int d = 3; d <= 49; d++) {
        t += p.histogram[static_cast<size_t>(d)];
        const int window = p.histogram[static_cast<size_t>(d - 1)] + p.histogram[static_cast<size_t>(d)] +
                           p.histogram[static_cast<size_t>(d + 1)];
        if (window > best) {
            best = window;
            p.pitch = d;
        }
        if (t >= static_cast<int>(dots.size())) break;
    }
    int sum = 0, count = 0;
    for (const TDMDot& dot : dots)
        if (dot.pairDistance >= p.pitch - 1 && dot.pairDistance <= p.pitch + 1) {
            sum += dot.size;
            count++;
        }
    p.size = count > 0 ? sum / count : 0;
    p.dots = dots;
    return p;
}

void ExpectSamePairing(const std::vector<TDMDot>& dots) {
    auto engine = std::make_unique<TDMDecoder>(64, 64);
    ASSERT_LE(dots.size(), static_cast<size_t>(dm::maxdotQ));
    std::memcpy(engine->Dots, dots.data(), dots.size() * sizeof(TDMDot));
    engine->DotCount = static_cast<int>(dots.size());
    const int pitch = engine->DotsDensity();
    const Pairing want = PairEveryDot(dots);
    if (dots.size() < 21) {
        EXPECT_EQ(pitch, 0);
        return;
    }
    EXPECT_EQ(pitch, want.pitch);
    EXPECT_EQ(engine->DotSize, want.size);
    ASSERT_EQ(engine->DotCount, static_cast<int>(want.dots.size()));
    for (size_t i = 0; i < want.dots.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine->Dots[i].row, want.dots[i].row);
        EXPECT_EQ(engine->Dots[i].col, want.dots[i].col);
        EXPECT_EQ(engine->Dots[i].pairDistance, want.dots[i].pairDistance);
    }
    for (int d = 0; d < dm::pairHistSize; d++)
        EXPECT_EQ(engine->PairHistogram[d], want.histogram[static_cast<size_t>(d)]) << d;
}

TDMDot Dot(int row, int col, int size = 5) {
    return TDMDot{row, col, size, 0};
}

struct ScatterCase {
    const char* name;
    int count;
    int rows, cols; // area the dots are scattered over
    unsigned seed;
};

std::ostream& operator<<(std::ostream& os, const ScatterCase& c) {
    return os << c.name;
}

class DmDotPairs : public ::testing::TestWithParam<ScatterCase> {};

// Dots at random (many of them equally far apart on the coarse area, so ties are common).
TEST_P(DmDotPairs, MatchesTheSearchOverEveryLaterDot) {
    const ScatterCase& c = GetParam();
    std::mt19937 random(c.seed);
    std::vector<TDMDot> dots;
    for (int i = 0; i < c.count; i++)
        dots.push_back(Dot(1 + static_cast<int>(random() % static_cast<unsigned>(c.rows)),
                           1 + static_cast<int>(random() % static_cast<unsigned>(c.cols)),
                           1 + static_cast<int>(random() % 26)));
    ExpectSamePairing(dots);
}

INSTANTIATE_TEST_SUITE_P(Scatter, DmDotPairs,
                         ::testing::Values(ScatterCase{"Texture", 800, 240, 320, 1},
                                           ScatterCase{"Sparse", 60, 1000, 1000, 2},
                                           ScatterCase{"CoarseTies", 400, 12, 12, 3},
                                           ScatterCase{"Strip", 300, 4, 4000, 4},
                                           ScatterCase{"TooFew", 20, 50, 50, 5}),
                         [](const ::testing::TestParamInfo<ScatterCase>& info) { return info.param.name; });

// Pairs that straddle bucket borders (multiples of 49) at 48 pixels and just past it, diagonal pairs at
// the largest distance (sqrt 2400 is under 49), equally near neighbours on both sides, and dots on
// top of each other, whose distance 0 leaves them unpaired for a later search.
TEST(DmDotPairs, BorderTiesAndCoincidentDots) {
    std::vector<TDMDot> dots;
    for (int k = 1; k <= 6; k++) {
        const int edge = 49 * k;
        dots.push_back(Dot(edge - 1, 10));
        dots.push_back(Dot(edge + 47, 10)); // 48 apart across the border
        dots.push_back(Dot(300, edge - 24));
        dots.push_back(Dot(300, edge + 25)); // 49 apart: no pair
        dots.push_back(Dot(500 + edge, 600 + edge));
        dots.push_back(Dot(540 + edge, 640 - 28 + edge)); // 40, 12: 1744
        dots.push_back(Dot(1000, edge));                  // two at 20, equally near
        dots.push_back(Dot(1000, edge - 20));
        dots.push_back(Dot(1000, edge + 20));
        dots.push_back(Dot(1400, 3 * edge));
        dots.push_back(Dot(1400, 3 * edge)); // on top of each other
        dots.push_back(Dot(1440, 3 * edge + 20));
    }
    ExpectSamePairing(dots);
}

// A dot in every row of buckets (column 0) and, after each, its pair one bucket row down and one
// bucket column right, 20 and 35 pixels away: there the pair is the last of the sorted dots searched,
// after the next row's dot, and no later row's search finds it again. As the count grows, the pairs
// take every place in the sorted list and the last one ends it: a bucket bound one short of a run's
// end, or of the list's, loses a pair.
TEST(DmDotPairs, PairsThatEndTheRunSearched) {
    for (int count = 21; count <= 64; count++) {
        std::vector<TDMDot> dots;
        for (int i = 0; i < count; i++)
            dots.push_back(i % 2 == 0 ? Dot(49 * (i / 2) + 40, 20) : Dot(49 * (i / 2) + 60, 55));
        SCOPED_TRACE(testing::Message() << count << " dots");
        ExpectSamePairing(dots);
    }
}

} // namespace
