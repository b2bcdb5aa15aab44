// The finder's edge walk against a plain transcription of its rules, on lines built to reach the corners
// of the fast walk: slopes of equal steepness, noise (which keeps slope indices across edges), the longest
// line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qr/TQRDecoder.h"

namespace {

struct Walk {
    std::vector<int16_t> edges;
    int contrast = 0;
};

// The rules one sample at a time, with the tests in the order they are stated.
Walk plainWalk(const std::vector<uint8_t>& s, int threshold) {
    Walk w;
    int q = s[0], low = q, high = q;
    int rise = 0, riseAt = 0, fall = 0, fallAt = 0;
    bool falling = false;
    for (int i = 1; i < static_cast<int>(s.size()); ++i) {
        const int p = s[i];
        if (high - low > threshold) {
            if (falling) {
                if (high - p > rise / 4) {
                    w.edges.push_back(static_cast<int16_t>(riseAt));
                    w.contrast = std::max(w.contrast, high - low);
                    rise = fall = 0;
                    low = high;
                    falling = false;
                }
            } else if (p - low > std::abs(fall) / 4) {
                w.edges.push_back(static_cast<int16_t>(fallAt));
                w.contrast = std::max(w.contrast, high - low);
                rise = fall = 0;
                high = low;
                falling = true;
            }
        }
        const int d = p - q;
        if (d > rise) {
            rise = d;
            riseAt = i;
        } else if (d < fall) {
            fall = d;
            fallAt = i;
        }
        if (q < low)
            low = q;
        else if (q > high)
            high = q;
        q = p;
    }
    // A dark run that reaches the end of the line ends one past its last sample; a fall that no sample
    // confirmed opens it when the line ends below mid-range.
    const int n = static_cast<int>(s.size());
    if (falling) {
        w.edges.push_back(static_cast<int16_t>(high - low > threshold ? riseAt : n));
    } else if (n >= 2 && high - low > threshold && 2 * s[n - 1] < low + high) {
        w.edges.push_back(static_cast<int16_t>(fallAt));
        w.edges.push_back(static_cast<int16_t>(n));
    }
    return w;
}

struct LineCase {
    const char* name;
    int length;
    int threshold;
    // Sample i of the line for the given random source.
    uint8_t (*sample)(int i, std::mt19937& random);
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

uint8_t clampGrey(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

uint8_t noise(double sigma, std::mt19937& random) {
    return clampGrey(std::normal_distribution<double>(128, sigma)(random));
}

// Modules of 3 to 9 pixels, dark or light at random, softened by noise.
uint8_t modules(int i, std::mt19937& random) {
    static thread_local std::vector<uint8_t> pattern;
    if (i == 0) {
        pattern.clear();
        std::uniform_int_distribution<int> width(3, 9), colour(0, 1);
        while (pattern.size() < 8000) {
            const uint8_t grey = colour(random) != 0 ? 30 : 220;
            pattern.insert(pattern.end(), width(random), grey);
        }
    }
    return clampGrey(pattern[i] + std::normal_distribution<double>(0, 6)(random));
}

class EdgeWalk : public testing::TestWithParam<LineCase> {};

TEST_P(EdgeWalk, SameEdgesAsThePlainRules) {
    const LineCase& c = GetParam();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> line(c.length);
        for (int i = 0; i < c.length; ++i)
            line[i] = c.sample(i, random);
        const Walk expected = plainWalk(line, c.threshold);
        std::vector<int16_t> edges(maxDim);
        int contrast = -1;
        const int count = walkEdges(line.data(), c.length, c.threshold, edges.data(), contrast);
        edges.resize(count);
        ASSERT_EQ(edges, expected.edges) << "seed " << seed;
        ASSERT_EQ(contrast, expected.contrast) << "seed " << seed;
    }
}

// The light-on-dark walk taken over from the walk of the same line must be the walk of the inverted
// samples, whether the two thresholds agree (the edges are shared) or not (the walk runs alone).
TEST_P(EdgeWalk, SharedInvertedWalkIsTheWalkOfTheInvertedLine) {
    const LineCase& c = GetParam();
    auto shared = std::make_unique<SharedEdgeWalk>();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> line(c.length), inverted(c.length);
        for (int i = 0; i < c.length; ++i) {
            line[i] = c.sample(i, random);
            inverted[i] = static_cast<uint8_t>(255 - line[i]);
        }
        for (const int invertedThreshold : {c.threshold, c.threshold + 3}) {
            std::vector<int16_t> edges(maxDim), expected(maxDim), got(maxDim);
            int contrast = -1, expectedContrast = -1, gotContrast = -1;
            const int baseCount = shared->walk(line.data(), c.length, c.threshold, edges.data(), contrast);
            const int expectedCount =
                walkEdges(inverted.data(), c.length, invertedThreshold, expected.data(), expectedContrast);
            const int count =
                shared->walkInverted(line.data(), c.length, invertedThreshold, got.data(), gotContrast);
            expected.resize(expectedCount);
            got.resize(count);
            ASSERT_EQ(got, expected) << "seed " << seed << " threshold " << invertedThreshold;
            ASSERT_EQ(gotContrast, expectedContrast) << "seed " << seed;
            // The base walk's own answer is walkEdges', edge for edge.
            std::vector<int16_t> plain(maxDim);
            int plainContrast = -1;
            ASSERT_EQ(baseCount, walkEdges(line.data(), c.length, c.threshold, plain.data(), plainContrast));
            ASSERT_EQ(contrast, plainContrast);
            edges.resize(baseCount);
            plain.resize(baseCount);
            ASSERT_EQ(edges, plain) << "seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EdgeWalk,
    testing::Values(
        LineCase{"FlatNoise", 2000, 12, [](int, std::mt19937& r) { return noise(4, r); }},
        LineCase{"StrongNoise", 2000, 48, [](int, std::mt19937& r) { return noise(40, r); }},
        // Steps of one height: every slope ties with the steepest one met before it.
        LineCase{"EqualSteps", 600, 14,
                 [](int i, std::mt19937&) { return static_cast<uint8_t>((i / 5) % 2 != 0 ? 40 : 200); }},
        LineCase{"StartsOnDark", 400, 12,
                 [](int i, std::mt19937& r) { return clampGrey((i < 20 ? 20 : 200) + r() % 9); }},
        LineCase{"EndsOnDark", 400, 12,
                 [](int i, std::mt19937& r) { return clampGrey((i < 380 ? 200 : 20) + r() % 9); }},
        LineCase{"EndsOnDarkAfterARise", 400, 12,
                 [](int i, std::mt19937& r) {
                     return clampGrey((i < 300 || (i >= 340 && i < 380) ? 20 : 200) + r() % 9);
                 }},
        // The longest line a scan may hand over: indices up to the top of the slope keys.
        LineCase{"LongestLine", maxDim - 1, 12, modules}, LineCase{"Modules", 3000, 30, modules}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

} // namespace
