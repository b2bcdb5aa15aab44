// The finder's edge walk of many lines at once against the walk of each line alone: every lane count,
// lines of different lengths ending inside a batch, both polarities, the 32-byte and the 16-byte path,
// and the thresholds at both ends of each lane's interval, where the single walk must give the same
// edges (those the line's end adds included) and contrast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qr/TQRDecoder.h"
#include "qr/line_lanes.h"
#include "wide_vectors.h"

namespace {

constexpr int L = LineLanes::laneLines;

struct LaneCase {
    const char* name;
    int shortest;
    int longest;
    int threshold;
    // An image row of `width` samples to cut lines from.
    std::vector<uint8_t> (*row)(int width, std::mt19937& random);
};

void PrintTo(const LaneCase& c, std::ostream* os) {
    *os << c.name;
}

uint8_t clampGrey(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

std::vector<uint8_t> noiseRow(int width, std::mt19937& random) {
    std::normal_distribution<double> grey(128, 30);
    std::vector<uint8_t> row(width);
    for (uint8_t& s : row)
        s = clampGrey(grey(random));
    return row;
}

// Text-like strokes and blotches on a slow shading, softly blurred: ranges near any threshold abound, so
// the lanes' intervals are narrow.
std::vector<uint8_t> texturedRow(int width, std::mt19937& random) {
    std::uniform_int_distribution<int> gap(2, 40), stroke(1, 6), depth(20, 160);
    std::normal_distribution<double> jitter(0, 3);
    std::vector<double> grey(width);
    for (int i = 0; i < width; ++i)
        grey[i] = 190 + 40 * std::sin(i / 97.0);
    for (int i = gap(random); i < width; i += gap(random)) {
        const int w = stroke(random);
        const int d = depth(random);
        for (int k = i; k < std::min(width, i + w); ++k)
            grey[k] -= d;
    }
    std::vector<uint8_t> row(width);
    for (int i = 0; i < width; ++i) {
        const double blurred =
            (grey[std::max(0, i - 1)] + 2 * grey[i] + grey[std::min(width - 1, i + 1)]) / 4;
        row[i] = clampGrey(blurred + jitter(random));
    }
    return row;
}

// Modules of 2 to 8 pixels at two levels with noise, as a symbol crossed by a scan line.
std::vector<uint8_t> moduleRow(int width, std::mt19937& random) {
    std::uniform_int_distribution<int> module(2, 8), colour(0, 1);
    std::normal_distribution<double> jitter(0, 8);
    std::vector<uint8_t> row;
    while (static_cast<int>(row.size()) < width)
        row.insert(row.end(), module(random), colour(random) != 0 ? 40 : 210);
    row.resize(width);
    for (uint8_t& s : row)
        s = clampGrey(s + jitter(random));
    return row;
}

// Line l's single walk at threshold t, inverted or not, as walkEdges gives it, against the lanes' answer
// completed by the line's end.
void expectSameWalk(const LineLanes& lanes, int l, bool inverted, const std::vector<uint8_t>& line, int t,
                    const std::string& where) {
    const int n = static_cast<int>(line.size());
    std::vector<uint8_t> walked(line);
    if (inverted)
        for (uint8_t& s : walked)
            s = static_cast<uint8_t>(255 - s);
    std::vector<int16_t> expected(maxDim);
    int expectedContrast = -1;
    expected.resize(walkEdges(walked.data(), n, t, expected.data(), expectedContrast));

    const LineLanes::Lane& lane = lanes.lane(l, inverted);
    std::vector<int16_t> got(lane.edges, lane.edges + lane.count);
    got.resize(maxDim);
    got.resize(closeLine(lane.end, walked[n - 1], n, t, got.data(), lane.count));
    ASSERT_EQ(got, expected) << where << " threshold " << t;
    ASSERT_EQ(lane.contrast, expectedContrast) << where << " threshold " << t;
}

class LaneWalk : public testing::TestWithParam<LaneCase> {};

TEST_P(LaneWalk, EachLaneIsTheWalkOfItsLineAcrossItsInterval) {
    const LaneCase& c = GetParam();
    auto lanes = std::make_unique<LineLanes>();
    std::vector<bool> paths = {false};
    if (HasWideVectors()) paths.push_back(true);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> length(c.shortest, c.longest);
        for (int count = 1; count <= L; ++count) {
            // Each lane cut from its own row at its own start, so lanes start at different offsets.
            std::vector<std::vector<uint8_t>> lines(count);
            std::vector<uint8_t> samples(static_cast<size_t>(c.longest) * L, 0);
            int lengths[L] = {};
            for (int l = 0; l < count; ++l) {
                lengths[l] = l == 0 ? c.longest : length(random);
                const std::vector<uint8_t> row = c.row(c.longest + 64, random);
                const int start = std::uniform_int_distribution<int>(0, 64)(random);
                lines[l].assign(row.begin() + start, row.begin() + start + lengths[l]);
                for (int i = 0; i < lengths[l]; ++i)
                    samples[static_cast<size_t>(i) * L + l] = lines[l][i];
                // Past its end a lane reads whatever the batch holds there.
                for (int i = lengths[l]; i < c.longest; ++i)
                    samples[static_cast<size_t>(i) * L + l] = static_cast<uint8_t>(random());
            }
            // Some batches walk one polarity only; the other then holds at no threshold.
            const bool walked[2] = {count % 4 != 2, count % 4 != 3};
            for (const bool wide : paths) {
                lanes->walk(samples.data(), lengths, count, c.threshold, walked[0], walked[1], wide);
                for (int l = 0; l < count; ++l)
                    for (const bool inverted : {false, true}) {
                        const LineLanes::Lane& lane = lanes->lane(l, inverted);
                        const std::string where =
                            "seed " + std::to_string(seed) + " lanes " + std::to_string(count) + " lane " +
                            std::to_string(l) + (inverted ? " inverted" : "") + (wide ? " wide" : " narrow");
                        if (!walked[inverted ? 1 : 0]) {
                            for (const int t : {0, c.threshold, 255})
                                ASSERT_FALSE(lanes->holds(l, inverted, t)) << where;
                            continue;
                        }
                        ASSERT_TRUE(lanes->holds(l, inverted, c.threshold)) << where;
                        ASSERT_LE(lane.lowThreshold, c.threshold) << where;
                        const int high = std::min(lane.highThreshold, 255);
                        for (const int t : {lane.lowThreshold, c.threshold, high})
                            expectSameWalk(*lanes, l, inverted, lines[l], t, where);
                    }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LaneWalk,
    testing::Values(LaneCase{"Noise", 20, 300, 12, noiseRow},
                    LaneCase{"NoiseHighThreshold", 20, 300, 48, noiseRow},
                    LaneCase{"Textured", 20, 700, 14, texturedRow},
                    LaneCase{"TexturedHighThreshold", 100, 700, 30, texturedRow},
                    LaneCase{"Modules", 20, 500, 20, moduleRow},
                    // Lines as long as a scan line may be: indices up to the top of the 16-bit lanes.
                    LaneCase{"LongestLine", maxDim - 200, maxDim - 1, 12, moduleRow},
                    // One length for every lane: all lines end at the same sample.
                    LaneCase{"EqualLengths", 257, 257, 16, texturedRow}),
    [](const testing::TestParamInfo<LaneCase>& info) { return std::string(info.param.name); });

// The samples a batch of scan lines gathers for the lane walk against the pixels of each line: rows
// (transposed 16 at a time), columns and diagonals from the top edge (strided loads), diagonals from
// the left and right edges (one column per sample), and batches that none of those fit. Lines end at
// lengths around multiples of 16 and past the shortest one.
struct GatherCase {
    const char* name;
    int count;
    // Line l of the batch on an image of width x height.
    ScanLine (*line)(int l, int width, int height);
};

void PrintTo(const GatherCase& c, std::ostream* os) {
    *os << c.name;
}

// Lengths around multiples of 16, different for neighbouring lanes.
int laneLength(int l) {
    constexpr int lengths[L] = {47, 16, 33, 64, 31, 17, 48, 15, 80, 32, 49, 63, 1, 65, 20, 96};
    return lengths[l];
}

class LaneGather : public testing::TestWithParam<GatherCase> {};

TEST_P(LaneGather, EachLaneHoldsTheSamplesOfItsLine) {
    const GatherCase& c = GetParam();
    constexpr int width = 300, height = 260;
    std::mt19937 random(3);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (uint8_t& v : pixels)
        v = static_cast<uint8_t>(random());
    std::vector<unsigned char*> rows(height);
    for (int r = 0; r < height; ++r)
        rows[r] = pixels.data() + static_cast<size_t>(r) * width;
    auto d = std::make_unique<TQRDecoder>(0, 0);
    d->options = {1, 1, 3, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(d->InitBits(height, width, rows.data()), 0);
    std::vector<ScanLine> lines(c.count);
    for (int l = 0; l < c.count; ++l) {
        lines[l] = c.line(l, width, height);
        ASSERT_TRUE(d->lineInside(lines[l].x, lines[l].y, lines[l].dx, lines[l].dy, lines[l].n))
            << "line " << l;
    }
    int lengths[L];
    std::fill(d->laneSamples, d->laneSamples + sizeof d->laneSamples, 0xa5);
    d->gatherLanes(lines.data(), c.count, lengths);
    int longest = 0;
    for (int l = 0; l < L; ++l) {
        ASSERT_EQ(lengths[l], l < c.count ? lines[l].n : 0) << "lane " << l;
        longest = std::max(longest, lengths[l]);
    }
    for (int l = 0; l < L; ++l)
        for (int i = 0; i < longest; ++i) {
            const int expected =
                i < lengths[l] ? rows[lines[l].y + i * lines[l].dy][lines[l].x + i * lines[l].dx] : 0;
            ASSERT_EQ(d->laneSamples[i * L + l], expected) << "lane " << l << " sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, LaneGather,
    testing::Values(GatherCase{"Rows", L,
                               [](int l, int, int) {
                                   return ScanLine{5 + l, 3 + 2 * l, 1, 0, 2 * laneLength(l)};
                               }},
                    GatherCase{"FewRows", 5,
                               [](int l, int, int) {
                                   return ScanLine{5, 3 + 2 * l, 1, 0, laneLength(l)};
                               }},
                    GatherCase{"ColumnsTwoApart", L,
                               [](int l, int, int) {
                                   return ScanLine{40 + 2 * l, 0, 0, 1, laneLength(l)};
                               }},
                    GatherCase{"ColumnsFourApart", L,
                               [](int l, int, int) {
                                   return ScanLine{70 + 4 * l, 0, 0, 1, laneLength(L - 1 - l)};
                               }},
                    GatherCase{"DiagonalsFromTheTop", L,
                               [](int l, int, int) {
                                   return ScanLine{1 + 4 * l, 0, 1, 1, laneLength(l)};
                               }},
                    GatherCase{"AntiDiagonalsFromTheTop", L,
                               [](int l, int, int) {
                                   return ScanLine{100 + 2 * l, 0, -1, 1, laneLength(l)};
                               }},
                    GatherCase{"DiagonalsFromTheLeftEdge", L,
                               [](int l, int, int) {
                                   return ScanLine{0, 10 + 3 * l, 1, 1, 2 * laneLength(l)};
                               }},
                    GatherCase{"AntiDiagonalsFromTheRightEdge", L,
                               [](int l, int width, int) {
                                   return ScanLine{width - 1, 7 + 2 * l, -1, 1, 2 * laneLength(L - 1 - l)};
                               }},
                    GatherCase{"DiagonalsFromTheLeftEdgeOneOutOfStep", L,
                               [](int l, int, int) {
                                   return ScanLine{0, 10 + 4 * l + (l == 9 ? 1 : 0), 1, 1, laneLength(l)};
                               }},
                    GatherCase{"FewDiagonalsFromTheLeftEdge", 7,
                               [](int l, int, int) {
                                   return ScanLine{0, 10 + 4 * l, 1, 1, laneLength(l)};
                               }}),
    [](const testing::TestParamInfo<GatherCase>& info) { return std::string(info.param.name); });

} // namespace
