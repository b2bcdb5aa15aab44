// The finder's edge walk of many lines at once against the walk of each line alone: every lane count,
// lines of different lengths ending inside a batch, the longest in any lane, both polarities, every path
// this processor runs (16-byte, 32-byte, logged), and the thresholds at both ends of each lane's interval,
// where the single walk must give the same edges (those the line's end adds included) and contrast. Then
// the decoder's side: the samples a batch gathers, the neighbour lines of a lane group and whole planes
// with the lines between coarse lines, scanned from their lanes, against the same scans with every line
// walked alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qr/TQRDecoder.h"
#include "qr/line_lanes.h"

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
    std::vector<LineLanes::Path> paths;
    for (const LineLanes::Path path : {LineLanes::narrow, LineLanes::wide, LineLanes::logged})
        if (LineLanes::runs(path)) paths.push_back(path);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> length(c.shortest, c.longest);
        for (int count = 1; count <= L; ++count) {
            // Each lane cut from its own row at its own start, so lanes start at different offsets.
            std::vector<std::vector<uint8_t>> lines(count);
            std::vector<uint8_t> samples(static_cast<size_t>(c.longest) * L, 0);
            int lengths[L] = {};
            // The longest line sets how far apart the lanes' edges lie in the store: it moves from the
            // first lane to others, so that a spacing taken from any one lane leaves lanes overlapping.
            const int longestLane = static_cast<int>((seed - 1) * 5) % count;
            for (int l = 0; l < count; ++l) {
                lengths[l] = l == longestLane ? c.longest : length(random);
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
            for (const LineLanes::Path path : paths) {
                lanes->walk(samples.data(), lengths, count, c.threshold, walked[0], walked[1], path);
                for (int l = 0; l < count; ++l)
                    for (const bool inverted : {false, true}) {
                        const LineLanes::Lane& lane = lanes->lane(l, inverted);
                        const std::string where = "seed " + std::to_string(seed) + " lanes " +
                                                  std::to_string(count) + " lane " + std::to_string(l) +
                                                  (inverted ? " inverted" : "") + " path " +
                                                  std::to_string(path);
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
                    // Lines long enough that the logged path sets its edges aside many times, each time
                    // at another place in a step.
                    LaneCase{"LongNoise", 1500, 3000, 10, noiseRow},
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
    // Rows one after the other, read through one pointer, and at uneven distances, read through a row
    // pointer per sample.
    for (const int unevenness : {0, 5}) {
        SCOPED_TRACE(unevenness == 0 ? "evenly spaced rows" : "unevenly spaced rows");
        std::vector<uint8_t> pixels(static_cast<size_t>(width + 2 * unevenness) * height);
        for (uint8_t& v : pixels)
            v = static_cast<uint8_t>(random());
        std::vector<unsigned char*> rows(height);
        for (size_t r = 0, at = 0; r < static_cast<size_t>(height); at += width + r % 3 * unevenness, ++r)
            rows[r] = pixels.data() + at;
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

// The neighbours of a lane group's lines (the lines one pixel beside them) walked in lanes against each
// neighbour walked alone, on every plane's geometry: a page of finder patterns and stray modules, noisy
// and softly blurred, so that most lines find run sequences and the lanes' intervals are narrow.
struct NeighbourCase {
    const char* name;
    short direction;
    int first; // the group's first line of the plane
    int step;  // the plane's coarse step
    int count;
};

void PrintTo(const NeighbourCase& c, std::ostream* os) {
    *os << c.name;
}

// Line j of plane `direction` on a working area of width x height, as the plane scans it.
ScanLine planeLine(short direction, int j, int width, int height) {
    const int k = 20 + 2 * j; // diagonals: the line's distance from the corner it starts at
    switch (direction) {
    case 0:
        return {0, 1 + 2 * j, 1, 0, width - 1};
    case 2:
        return {1 + 2 * j, 0, 0, 1, height - 1};
    case 1: {
        const int x = std::max(0, width - 1 - k);
        const int y = width - 1 - k >= 0 ? 0 : k - (width - 1);
        return {x, y, 1, 1, std::min(width - 1 - x, height - 1 - y)};
    }
    default: {
        const int x = std::min(k, width - 1);
        const int y = k <= width - 1 ? 0 : k - (width - 1);
        return {x, y, -1, 1, std::min(x, height - 1 - y)};
    }
    }
}

// What one scan leaves: the answer, the threshold, the edges of both polarities and the candidates
// every family gathered.
struct ScanResult {
    int found;
    int threshold;
    std::vector<int16_t> edges, invertedEdges;
    std::vector<std::vector<int>> candidates;
    bool operator==(const ScanResult& o) const {
        return found == o.found && threshold == o.threshold && edges == o.edges &&
               invertedEdges == o.invertedEdges && candidates == o.candidates;
    }
};

void clearScan(TQRDecoder& d) {
    for (AreaVector** set : {d.families, d.invertedFamilies})
        for (int f = 0; f < 2; ++f)
            set[f]->clear();
    // Edges past those a scan writes stay as they were, so both scans start from the same arrays.
    std::fill(d.edges, d.edges + maxDim, int16_t{-7});
    std::fill(d.invertedEdges, d.invertedEdges + maxDim, int16_t{-7});
    d.lineWalk.forget();
}

ScanResult scanResult(const TQRDecoder& d, int found, int threshold) {
    ScanResult r{
        found, threshold, {d.edges, d.edges + maxDim}, {d.invertedEdges, d.invertedEdges + maxDim}, {}};
    for (AreaVector* const* set : {d.families, d.invertedFamilies})
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < set[f]->count; ++i) {
                const Area& a = set[f]->slots[i];
                r.candidates.push_back({f, a.runs, a.rowSum, a.columnSum, a.sizeSum});
            }
    return r;
}

// A page of finder patterns and stray modules, noisy and softly blurred, so that most lines find run
// sequences and the lanes' intervals are narrow.
std::vector<uint8_t> finderPage(int width, int height, std::mt19937& random) {
    std::vector<double> grey(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            grey[static_cast<size_t>(r) * width + x] = 200 + 25 * std::sin((r + 2 * x) / 83.0);
    const auto fill = [&](int r0, int c0, int side, double v) {
        for (int r = std::max(0, r0); r < std::min(height, r0 + side); ++r)
            for (int x = std::max(0, c0); x < std::min(width, c0 + side); ++x)
                grey[static_cast<size_t>(r) * width + x] = v;
    };
    // In each 40-pixel cell stray modules, a finder, or a light finder on a dark square (for the
    // light-on-dark search).
    std::uniform_int_distribution<int> jitter(0, 4), module(3, 4), kind(0, 2), coin(0, 2);
    for (int r = 2; r < height; r += 40)
        for (int x = 2; x < width; x += 40) {
            const int m = module(random);
            const int r0 = r + jitter(random), c0 = x + jitter(random);
            switch (kind(random)) {
            case 0:
                for (int i = 0; i < 7; ++i)
                    for (int k = 0; k < 7; ++k)
                        if (coin(random) == 0) fill(r0 + i * m, c0 + k * m, m, 60);
                break;
            case 1:
                fill(r0, c0, 7 * m, 50);
                fill(r0 + m, c0 + m, 5 * m, 205);
                fill(r0 + 2 * m, c0 + 2 * m, 3 * m, 50);
                break;
            default:
                fill(r0, c0, 9 * m, 50);
                fill(r0 + m, c0 + m, 7 * m, 205);
                fill(r0 + 2 * m, c0 + 2 * m, 5 * m, 50);
                fill(r0 + 3 * m, c0 + 3 * m, 3 * m, 205);
            }
        }
    std::normal_distribution<double> noise(0, 5);
    std::vector<uint8_t> pixels(grey.size());
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            const auto at = [&](int rr, int xx) {
                return grey[static_cast<size_t>(std::clamp(rr, 0, height - 1)) * width +
                            std::clamp(xx, 0, width - 1)];
            };
            const double blurred =
                (4 * at(r, x) + at(r - 1, x) + at(r + 1, x) + at(r, x - 1) + at(r, x + 1)) / 8;
            pixels[static_cast<size_t>(r) * width + x] = clampGrey(blurred + noise(random));
        }
    return pixels;
}

// A decoder set up to scan a page in both polarities, for the tests that compare lanes with lines
// walked alone.
struct PageScan {
    std::vector<unsigned char*> rows;
    std::unique_ptr<TQRDecoder> decoder = std::make_unique<TQRDecoder>(0, 0);
    bool ready;

    PageScan(std::vector<uint8_t>& pixels, int width, int height) : rows(height) {
        for (int r = 0; r < height; ++r)
            rows[r] = pixels.data() + static_cast<size_t>(r) * width;
        decoder->options = {1, 3, 3, 0, 0, 0, 0, 0, 0, 0};
        ready = decoder->InitBits(height, width, rows.data()) == 0;
        decoder->scanInverted = true;
    }
};

class NeighbourLanes : public testing::TestWithParam<NeighbourCase> {};

TEST_P(NeighbourLanes, EachNeighbourScansAsWalkedAlone) {
    const NeighbourCase& c = GetParam();
    constexpr int width = 300, height = 260;
    std::mt19937 random(11);
    std::vector<uint8_t> pixels = finderPage(width, height, random);
    PageScan scan(pixels, width, height);
    ASSERT_TRUE(scan.ready);
    TQRDecoder* d = scan.decoder.get();

    std::vector<ScanLine> lines(c.count);
    for (int l = 0; l < c.count; ++l) {
        lines[l] = planeLine(c.direction, c.first + l * c.step, width, height);
        const ScanLine beside = TQRDecoder::neighbourLine(lines[l], c.direction);
        ASSERT_TRUE(d->lineInside(lines[l].x, lines[l].y, lines[l].dx, lines[l].dy, lines[l].n)) << l;
        ASSERT_TRUE(d->lineInside(beside.x, beside.y, beside.dx, beside.dy, beside.n)) << l;
    }
    int lanesTaken[2] = {0, 0};
    for (const int start : {12, 30}) {
        // The group as the plane walks it, its neighbours wanted in lanes; each line scanned with its
        // neighbour, in order, once with the lanes and once with every line walked alone.
        std::copy(lines.begin(), lines.end(), d->laneLines);
        d->laneCount = c.count;
        d->laneDirection = c.direction;
        int lengths[L];
        d->gatherLanes(lines.data(), c.count, lengths);
        d->lanes.walk(d->laneSamples, lengths, c.count, start, true, true, LineLanes::fastest());
        d->previousNeighbourDemand[0] = d->previousNeighbourDemand[1] = L;
        d->neighbourLanesWalked = d->neighbourLanesHeld = false;
        std::vector<ScanResult> fast, alone;
        for (const bool withLanes : {true, false}) {
            int threshold = start;
            for (int l = 0; l < c.count; ++l) {
                const ScanLine& s = lines[l];
                if (!withLanes) {
                    // The threshold the line leaves its neighbour: where that neighbour is scanned and
                    // its lane holds there, the scan above took the lane.
                    int besideThreshold = threshold;
                    clearScan(*d);
                    const int found = d->scanLines(0, c.direction, s.x, s.y, s.dx, s.dy, s.n, besideThreshold,
                                                   true, true, -1, nullptr);
                    for (int p = 0; p < 2; ++p)
                        if ((found & (p == 0 ? foundNormal : foundInverted)) != 0 &&
                            d->neighbourLanes.holds(l, p == 1, besideThreshold))
                            ++lanesTaken[p];
                }
                clearScan(*d);
                const int found = d->scanLines(1, c.direction, s.x, s.y, s.dx, s.dy, s.n, threshold, true,
                                               true, withLanes ? l : -1, &d->lanes);
                ASSERT_GE(found, 0);
                (withLanes ? fast : alone).push_back(scanResult(*d, found, threshold));
            }
        }
        ASSERT_TRUE(d->neighbourLanesHeld) << "start " << start;
        for (int l = 0; l < c.count; ++l)
            ASSERT_TRUE(fast[l] == alone[l]) << "start " << start << " line " << l;

        // Each neighbour alone at the ends of its lane's interval, where it takes the lane, and one past
        // them, where it is walked alone: the searches one at a time and both, so that a lane is taken
        // beside a walk of the other polarity alone.
        for (int l = 0; l < c.count; ++l) {
            const ScanLine s = TQRDecoder::neighbourLine(lines[l], c.direction);
            for (int p = 0; p < 2; ++p) {
                const LineLanes::Lane& lane = d->neighbourLanes.lane(l, p == 1);
                const int high = std::min(lane.highThreshold, 255);
                for (const int t : {lane.lowThreshold - 1, lane.lowThreshold, high, high + 1}) {
                    if (t < 0 || t > 255) continue;
                    ASSERT_EQ(d->neighbourLanes.holds(l, p == 1, t), t >= lane.lowThreshold && t <= high);
                    for (const int searches : {1 << p, 3}) {
                        const bool normal = (searches & 1) != 0, inverted = (searches & 2) != 0;
                        ScanResult results[2];
                        for (const bool withLanes : {true, false}) {
                            clearScan(*d);
                            int threshold = t;
                            const int found = d->scanLines(0, c.direction, s.x, s.y, s.dx, s.dy, s.n,
                                                           threshold, normal, inverted, withLanes ? l : -1,
                                                           withLanes ? &d->neighbourLanes : nullptr);
                            ASSERT_GE(found, 0);
                            results[withLanes ? 0 : 1] = scanResult(*d, found, threshold);
                        }
                        ASSERT_TRUE(results[0] == results[1])
                            << "start " << start << " neighbour " << l << (p == 1 ? " inverted" : "")
                            << " threshold " << t << " searches " << searches;
                    }
                }
            }
        }
    }
    // Both searches took neighbour lanes in the scans of the whole group.
    EXPECT_GT(lanesTaken[0], 0);
    EXPECT_GT(lanesTaken[1], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Planes, NeighbourLanes,
    testing::Values(NeighbourCase{"Rows", 0, 0, 1, L}, NeighbourCase{"CoarseRows", 0, 30, 2, L},
                    NeighbourCase{"FewRows", 0, 60, 1, 5}, NeighbourCase{"Columns", 2, 3, 1, L},
                    NeighbourCase{"CoarseColumns", 2, 40, 2, L},
                    NeighbourCase{"DiagonalsFromTheTop", 1, 40, 2, L},
                    // Lines from the top edge and from the left edge in one group.
                    NeighbourCase{"DiagonalsAcrossTheCorner", 1, 130, 2, L},
                    NeighbourCase{"DiagonalsFromTheLeftEdge", 1, 170, 1, L},
                    NeighbourCase{"AntiDiagonalsFromTheTop", 3, 60, 2, L},
                    NeighbourCase{"AntiDiagonalsFromTheRightEdge", 3, 160, 1, L},
                    NeighbourCase{"FewAntiDiagonals", 3, 100, 2, 3}),
    [](const testing::TestParamInfo<NeighbourCase>& info) { return std::string(info.param.name); });

// Whole planes of a frame large enough to be scanned coarse lines first, with their lane walks (the
// coarse lines, their neighbours, the lines between coarse lines and their neighbours), against the
// same lines scanned in the same order with every line walked alone: the same candidates and threshold.
// The frame's right half is noise, where every line finds run sequences, so that the lines between
// coarse lines are walked in lanes; its left half holds finders.
TEST(PlaneLanes, EachPlaneScansAsEveryLineWalkedAlone) {
    constexpr int width = 800, height = 760;
    std::mt19937 random(5);
    std::vector<uint8_t> pixels = finderPage(width, height, random);
    std::normal_distribution<double> noise(128, 40);
    for (int r = 0; r < height; ++r)
        for (int x = width / 2; x < width; ++x)
            pixels[static_cast<size_t>(r) * width + x] = clampGrey(noise(random));
    PageScan scan(pixels, width, height);
    ASSERT_TRUE(scan.ready);
    TQRDecoder* d = scan.decoder.get();
    const int step = d->planeStep();
    ASSERT_GT(step, 1);
    for (const short direction : {0, 1, 2, 3}) {
        const int lineCount = direction == 0   ? height / 2
                              : direction == 2 ? width / 2
                                               : (width + height - 40) / 2;
        clearScan(*d);
        ASSERT_EQ(direction == 0   ? d->scanPlane0()
                  : direction == 1 ? d->scanPlane1()
                  : direction == 2 ? d->scanPlane2()
                                   : d->scanPlane3(),
                  0);
        const ScanResult withLanes = scanResult(*d, 0, 0);
        // The last group of rows and of columns crosses the noise: its lines between coarse ones, and
        // their neighbours, were walked in lanes (diagonals end in lines too short to scan).
        EXPECT_TRUE(direction % 2 != 0 || d->betweenLanesHeld) << "direction " << direction;
        EXPECT_TRUE(direction % 2 != 0 || d->betweenNeighbourLanesHeld) << "direction " << direction;

        // Each coarse line, then the line before it when either coarse line beside it found run
        // sequences, by the searches that did.
        clearScan(*d);
        int threshold = 12;
        const auto scan = [&](int j, bool normal, bool inverted) {
            const ScanLine s = planeLine(direction, j, width, height);
            if (j < 0 || j >= lineCount || s.n <= 19) return 0;
            return d->scanLines(1, direction, s.x, s.y, s.dx, s.dy, s.n, threshold, normal, inverted, -1,
                                nullptr);
        };
        int before = 0;
        for (int coarse = 0; coarse < lineCount + step - 1; coarse += step) {
            const int found = scan(coarse, true, true);
            ASSERT_GE(found, 0);
            const int wanted = before | found;
            if (wanted != 0) {
                ASSERT_GE(scan(coarse - 1, (wanted & foundNormal) != 0, (wanted & foundInverted) != 0), 0);
            }
            before = found;
        }
        const ScanResult alone = scanResult(*d, 0, 0);
        ASSERT_FALSE(alone.candidates.empty()) << "direction " << direction;
        ASSERT_TRUE(withLanes.candidates == alone.candidates) << "direction " << direction;
    }
}

} // namespace
