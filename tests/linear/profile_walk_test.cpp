// The walks over a line's pixels and profile that skip work: the edge search visiting only the profile's
// extremes and placing borders eight samples at a time, the segment search's level bounds, turns and
// activity sixteen pixels at a time, and the edge list's lookup without branches. Each is checked against
// a walk of every sample (or a plain search) on profiles with ties, plateaus, ramps and noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "linear/decoder.h"
#include "wide_vectors.h"

namespace {

// A decoder looking at a grey image of the given size.
struct Bench {
    std::unique_ptr<T_L_Decoder> d = std::make_unique<T_L_Decoder>();
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rowPointers;

    Bench(int rows, int cols) : pixels(static_cast<size_t>(rows) * cols, 200) {
        for (int r = 0; r < rows; ++r)
            rowPointers.push_back(pixels.data() + static_cast<size_t>(r) * cols);
        d->setTypeCode(0);
        d->InitBits(rows, cols, rowPointers.data());
    }
};

// Profiles of several characters: `kind` 0 few levels (many ties), 1 plateaus between steps, 2 ramps with
// a ripple, 3 flat start and end around noise.
std::vector<int> profile(int kind, int length, std::mt19937& rng) {
    std::vector<int> g(static_cast<size_t>(length));
    std::uniform_int_distribution<int> level(0, 255), few(0, 3), run(1, 6), ripple(-3, 3);
    int at = 0;
    while (at < length) {
        switch (kind) {
        case 0:
            g[static_cast<size_t>(at++)] = 60 * few(rng);
            break;
        case 1: {
            const int v = level(rng), n = run(rng);
            for (int k = 0; k < n && at < length; ++k)
                g[static_cast<size_t>(at++)] = v;
            break;
        }
        case 2:
            g[static_cast<size_t>(at)] = std::clamp(((at / 20) % 2 ? 255 - 12 * (at % 20) : 12 * (at % 20)) +
                                                        (at % 7 == 0 ? ripple(rng) : 0),
                                                    0, 255);
            ++at;
            break;
        default:
            g[static_cast<size_t>(at)] =
                at < length / 4 || at >= 3 * length / 4 ? 128 : 128 + 20 * ripple(rng);
            ++at;
            break;
        }
    }
    return g;
}

// The extremes the edge search records, found sample by sample: with the profile rising, a maximum is
// the first sample after which it falls (the next-to-last sample closes the last swing), and the other
// way round.
std::vector<std::pair<int, int>> extremesSampleBySample(const std::vector<int>& s) {
    std::vector<std::pair<int, int>> out{{0, s[0]}};
    const int n = static_cast<int>(s.size());
    bool lookMax = false;
    for (int i = 1; i < n; ++i)
        if (s[static_cast<size_t>(i)] != s[static_cast<size_t>(i - 1)]) {
            lookMax = s[static_cast<size_t>(i)] > s[static_cast<size_t>(i - 1)];
            break;
        }
    for (int i = 1; i <= n - 2; ++i) {
        const int prev = s[static_cast<size_t>(i - 1)], cur = s[static_cast<size_t>(i)],
                  next = s[static_cast<size_t>(i + 1)];
        const bool last = i == n - 2;
        if (lookMax ? ((prev <= cur && next < cur) || last) : ((cur <= prev && cur < next) || last)) {
            out.emplace_back(i, cur);
            lookMax = !lookMax;
        }
    }
    return out;
}

TEST(LinearProfileWalk, EdgeSearchVisitsTheExtremesOfASampleWalk) {
    Bench b(20, 20);
    T_L_Decoder& d = *b.d;
    std::mt19937 rng(14);
    // Lengths around the 64-sample words of the slope bits, and long ones.
    for (int length : {3, 4, 5, 63, 64, 65, 66, 127, 128, 129, 700, 2000})
        for (int kind = 0; kind < 4; ++kind)
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(testing::Message()
                             << "length " << length << " kind " << kind << " round " << round);
                const std::vector<int> g = profile(kind, length, rng);
                d.ScanLen = length;
                for (int i = 0; i < length; ++i) {
                    d.ScanVal[i] = 5 * g[static_cast<size_t>(i)];
                    d.ScanRow[i] = d.ScanCol[i] = 5;
                }
                std::vector<int> scaled(g);
                for (int& v : scaled)
                    v *= 5;
                const std::vector<std::pair<int, int>> expected = extremesSampleBySample(scaled);
                // With no swing strong the walk runs to the profile's end; with strong swings it may end
                // early, when the edge list is full.
                for (int thr : {1 << 30, 10 * 1 * 20}) {
                    // Ungraded, the walk keeps no extremes and lays the same borders and edges.
                    d.setParamQ(0);
                    const bool ungradedFound = d.searchborders(thr, 1);
                    EXPECT_EQ(d.PQ.PeakCount, 0);
                    const std::vector<TBorder> ungraded(d.Borders, d.Borders + d.BorderCount);
                    const std::vector<int> ungradedEdges(d.EdgeList, d.EdgeList + d.EdgeCount);
                    const int ungradedWeak = d.WeakCount;
                    d.setParamQ(1);
                    EXPECT_EQ(d.searchborders(thr, 1), ungradedFound);
                    ASSERT_EQ(d.BorderCount, static_cast<int>(ungraded.size()));
                    for (int k = 0; k < d.BorderCount; ++k) {
                        const TBorder& a = d.Borders[k];
                        const TBorder& u = ungraded[static_cast<size_t>(k)];
                        EXPECT_TRUE(a.Pos == u.Pos && a.Contrast == u.Contrast && a.Rank == u.Rank &&
                                    a.Strong == u.Strong)
                            << "border " << k;
                    }
                    EXPECT_EQ(std::vector<int>(d.EdgeList, d.EdgeList + d.EdgeCount), ungradedEdges);
                    EXPECT_EQ(d.WeakCount, ungradedWeak);
                    std::vector<std::pair<int, int>> found;
                    for (int k = 0; k < d.PQ.PeakCount; ++k)
                        found.emplace_back(d.PQ.Peaks[k].index, d.PQ.Peaks[k].value);
                    ASSERT_LE(found.size(), expected.size());
                    if (thr == 1 << 30) {
                        EXPECT_EQ(found.size(), expected.size());
                    }
                    EXPECT_TRUE(std::equal(found.begin(), found.end(), expected.begin())) << "thr " << thr;
                }
            }
}

// The segment search's reference, pixel by pixel: each pixel extends the range of its run; a run ends at
// a turn (the segment's last pixel always turns), adding its range to the activity.
struct Shape {
    int least, most, activity, turns;
};

Shape shapeSampleBySample(const uint8_t* q, int from, int to) {
    Shape out{q[from], q[from], 0, 0};
    int lo = q[from], hi = lo;
    for (int i = from; i < to; ++i) {
        const int v = q[i];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        bool turning = true;
        if (i < to - 1) {
            const int before = i > 0 ? q[i - 1] : v;
            const int after = q[i + 1];
            turning = (v >= before && v > after) || (v <= before && v < after);
        }
        if (turning) {
            out.activity += hi - lo;
            ++out.turns;
            out.least = std::min(out.least, lo);
            out.most = std::max(out.most, hi);
            lo = hi = v;
        }
    }
    return out;
}

TEST(LinearProfileWalk, SegmentSearchMeasuresSegmentsAsAPixelWalk) {
    std::mt19937 rng(41);
    for (int width : {9, 40, 67, 130, 641})
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << "width " << width << " kind " << kind);
            Bench b(8, width);
            T_L_Decoder& d = *b.d;
            const std::vector<int> g = profile(kind, width, rng);
            for (int c = 0; c < width; ++c)
                b.pixels[static_cast<size_t>(4 * width + c)] =
                    static_cast<uint8_t>(g[static_cast<size_t>(c)]);
            const int seg = (width + 3) / 4;
            int n = 0;
            d.getSpos(n, seg, true, 4, 0, width);
            const uint8_t* q = b.rowPointers[4];
            // The thresholds and the activity rule as the search applies them, from the reference's shapes.
            int largest = 0;
            std::vector<Shape> shapes;
            std::vector<int> thresholds;
            for (int s = 0; s < n; ++s) {
                const int from = s * seg, to = s == n - 1 ? width : std::min(from + seg, width);
                shapes.push_back(shapeSampleBySample(q, from, to));
                int hist[256] = {};
                for (int i = from; i < to; ++i)
                    ++hist[q[i]];
                int thr = 0;
                const bool kept = shapes.back().turns >= 2 && d.makeHist(to - from, hist, thr) && thr >= 5;
                thresholds.push_back(kept ? thr : 0);
                if (kept) largest = std::max(largest, shapes.back().activity);
            }
            for (int s = 0; s < n; ++s) {
                SCOPED_TRACE(testing::Message() << "segment " << s);
                const Shape& r = shapes[static_cast<size_t>(s)];
                const int kept = thresholds[static_cast<size_t>(s)] > 0 ? r.activity : 0;
                EXPECT_EQ(d.Segs[s].threshold, thresholds[static_cast<size_t>(s)]);
                EXPECT_EQ(d.Segs[s].activity, kept <= largest / 2 || r.turns < 3 ? 0 : kept);
            }
        }
}

// The second reading's envelopes against windows searched sample by sample: with a narrowest width of 2
// the envelope reaches 6 samples either side (three narrowest widths) and the wider one eight times
// that; where the envelope spans less than the wider one it is widened to that span round its middle.
TEST(LinearProfileWalk, EnvelopesAreTheExtremesOfTheirWindows) {
    Bench b(20, 20);
    T_L_Decoder& d = *b.d;
    std::mt19937 rng(7);
    const int reach = 6, wideReach = 8 * reach;
    for (int length : {3, 10, 13, 20, 97, 98, 99, 100, 101, 300, 1201})
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << "length " << length << " kind " << kind);
            const std::vector<int> g = profile(kind, length, rng);
            d.ScanLen = length;
            for (int i = 0; i < length; ++i)
                d.ScanVal[i] = 5 * g[static_cast<size_t>(i)];
            d.Narrowest = 2;
            std::vector<int> orig(d.ScanVal, d.ScanVal + length), sharp(orig);
            for (int i = 1; i + 1 < length; ++i)
                sharp[static_cast<size_t>(i)] +=
                    (2 * orig[static_cast<size_t>(i)] - orig[static_cast<size_t>(i - 1)] -
                     orig[static_cast<size_t>(i + 1)]) /
                    2;
            d.prepareSecondReading();
            auto window = [length](const std::vector<int>& v, int i, int r) {
                const auto first = v.begin() + std::max(i - r, 0),
                           last = v.begin() + std::min(i + r, length - 1) + 1;
                return std::make_pair(*std::min_element(first, last), *std::max_element(first, last));
            };
            for (int i = 0; i < length; ++i) {
                const auto [wideLow, wideHigh] = window(orig, i, wideReach);
                auto [low, high] = window(sharp, i, reach);
                const int span = wideHigh - wideLow;
                if (high - low < span) {
                    const int mid = (high + low) / 2;
                    low = mid - span / 2;
                    high = mid + span / 2;
                }
                ASSERT_EQ(d.EnvLow[i], low) << i;
                ASSERT_EQ(d.EnvHigh[i], high) << i;
            }
        }
}

// A border's place in its swing, eight samples a compare, against one sample a step: swings from one
// sample to several blocks of eight, ending at the profile's first samples (where the eight read start
// at sample 0) or anywhere after, through runs of equal samples, with the level at a sample's value (a
// tie), between two values, and beyond every sample; and a swing that starts past its end.
TEST(LinearProfileWalk, BorderPlaceEightAtATimeMatchesOneAtATime) {
    if (!HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors on this processor";
    std::mt19937 rng(23);
    constexpr int kLength = 80;
    for (int kind = 0; kind < 4; ++kind)
        for (int round = 0; round < 4; ++round) {
            const std::vector<int> g = profile(kind, kLength, rng);
            // The profile buffer of the decoder is longer than any profile: the reads past the last
            // sample stay inside a buffer of the same kind here.
            std::vector<int> s(g.size() + 8, 0);
            for (size_t i = 0; i < g.size(); ++i)
                s[i] = 5 * g[i];
            for (int stop = 0; stop < 40; stop += 1 + stop / 8)
                for (int from : {stop - 1, stop, stop + 1, stop + 6, stop + 7, stop + 8, stop + 9, stop + 16,
                                 stop + 17, stop + 39})
                    for (int at : {stop, from, (stop + from) / 2}) {
                        if (from >= kLength || at < 0 || at >= kLength) continue;
                        const int level = s[static_cast<size_t>(at)];
                        for (float v :
                             {static_cast<float>(level), level + 0.5f, level - 0.5f, -1.0f, 2000.0f})
                            for (bool toMax : {true, false}) {
                                SCOPED_TRACE(testing::Message()
                                             << "kind " << kind << " stop " << stop << " from " << from
                                             << " v " << v << " max " << toMax);
                                ASSERT_EQ(T_L_Decoder::swingCrossingWide(s.data(), stop, from, v, toMax),
                                          T_L_Decoder::swingCrossing(s.data(), stop, from, v, toMax));
                            }
                    }
        }
}

// The edge list's lookup answers the first place whose entry is not below the value, as a plain binary
// search does, on lists of every length up to a few dozen, with values before, between, on and after
// the entries (and repeated entries, which the list does not hold but the search must not trip over).
TEST(LinearProfileWalk, EdgeListLookupIsTheLowerBound) {
    std::mt19937 rng(5);
    for (int n = 0; n <= 40; ++n)
        for (int round = 0; round < 3; ++round) {
            std::vector<int> list(static_cast<size_t>(n));
            std::uniform_int_distribution<int> step(round == 2 ? 0 : 1, 4);
            int at = -1;
            for (int& e : list)
                e = at += step(rng);
            for (int value = -3; value <= at + 2; ++value) {
                SCOPED_TRACE(testing::Message() << "n " << n << " round " << round << " value " << value);
                int position = -7;
                const bool found = T_L_Decoder::search(list.data(), n, value, position);
                const auto lower = std::lower_bound(list.begin(), list.end(), value);
                EXPECT_EQ(position, lower - list.begin());
                EXPECT_EQ(found, lower != list.end() && *lower == value);
            }
        }
}

} // namespace
