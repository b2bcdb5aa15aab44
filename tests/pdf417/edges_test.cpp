// The line's edge list (found eight samples at a time) against the same rule applied one sample at a
// time: an edge lies where the samples have moved more than the level away from the extreme reached
// since the last edge, placed at the midpoint crossing (or the steepest slope when none lies between
// the extremes). Textured lines give an edge every few samples, where a fault in the block scan shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "PDF417/decoder.h"
#include "wide_vectors.h"

namespace {

struct Edges {
    std::vector<int> positions;
    int finalRise = -1;
};

Edges OneSampleAtATime(const std::vector<int>& s, int level) {
    Edges out;
    const int n = static_cast<int>(s.size());
    int mn = s[0], mx = s[0], iMin = 0, iMax = 0, i = 1;
    for (; i < n && mn >= mx - level; ++i) {
        if (s[i] < mn) {
            mn = s[i], iMin = i;
        } else if (s[i] > mx) {
            mx = s[i], iMax = i;
        }
    }
    int segment = 1, riseAt = 0, fallAt = 0;
    bool rising = false;
    auto steepest = [&](int from, int to, int sign, int fallback) {
        int best = 0, at = fallback;
        for (int k = std::max(from, 1); k < to; ++k) {
            const int g = sign * (s[k] - (k >= 2 ? s[k - 2] : 256));
            if (g > best) best = g, at = k;
        }
        return at;
    };
    auto lastBeyond = [&](int lo, int hi, int mid, bool above) {
        for (int j = hi; j >= lo; --j)
            if (above ? s[j] > mid : s[j] < mid) return j;
        return -1;
    };
    auto risePosition = [&] {
        const int j = lastBeyond(std::max(iMin, 0), iMax, (s[iMax] + s[iMin] + 1) / 2, false);
        return j >= 0 ? j : (riseAt = steepest(segment, i, 1, riseAt));
    };
    while (i < n) {
        if (rising) {
            for (; i < n && s[i] >= mx - level; ++i)
                if (s[i] > mx) mx = s[i], iMax = i;
            if (i == n) {
                if (!out.positions.empty()) out.finalRise = risePosition();
                break;
            }
            out.positions.push_back(risePosition());
            mn = s[i], iMin = i;
        } else {
            for (; i < n && s[i] <= mn + level; ++i)
                if (s[i] < mn) mn = s[i], iMin = i;
            if (i == n) break;
            const int j = lastBeyond(std::max(iMax, 0), iMin, (s[iMax] + s[iMin] + 1) / 2, true);
            out.positions.push_back(j >= 0 ? j + 1 : (fallAt = steepest(segment, i, -1, fallAt)));
            mx = s[i], iMax = i;
        }
        rising = !rising;
        segment = i;
        ++i;
    }
    if (rising && i == n && out.finalRise < 0 && !out.positions.empty()) out.finalRise = risePosition();
    return out;
}

// The widest dark bar (a fall, at an even index, to the rise after it) among the first `limit` edges.
int WidestBar(const std::vector<int>& positions, int limit) {
    int widest = 0;
    for (int k = 1; k < std::min(limit, static_cast<int>(positions.size())); k += 2)
        widest = std::max(widest, positions[static_cast<size_t>(k)] - positions[static_cast<size_t>(k - 1)]);
    return widest;
}

// Line profiles, each drawn at many lengths (not all multiples of eight) from a fixed seed.
enum class Profile { Noise, Texture, NoisyBars, Plateaus };

struct EdgeCase {
    const char* name;
    Profile profile;
    int level;
};

std::vector<int> Draw(Profile profile, int n, std::mt19937& rng) {
    std::vector<int> s(static_cast<size_t>(n));
    std::uniform_int_distribution<int> byte(0, 255), small(-6, 6), run(1, 12);
    int value = byte(rng), left = 0;
    bool dark = false;
    for (int& v : s) {
        switch (profile) {
        case Profile::Noise:
            v = byte(rng);
            break;
        case Profile::Texture:
            value = std::clamp(value + small(rng), 0, 255);
            v = value;
            break;
        case Profile::NoisyBars:
            if (left-- <= 0) dark = !dark, left = run(rng);
            v = std::clamp((dark ? 40 : 200) + 3 * small(rng), 0, 255);
            break;
        case Profile::Plateaus:
            // Equal samples, so that the first of several equal extremes has to be the one kept.
            if (left-- <= 0) value = 16 * (byte(rng) / 16), left = run(rng);
            v = value;
            break;
        }
    }
    return s;
}

class Pdf417EdgeList : public testing::TestWithParam<EdgeCase> {};

TEST_P(Pdf417EdgeList, MatchesTheRuleAppliedOneSampleAtATime) {
    const EdgeCase& c = GetParam();
    std::mt19937 rng(1234);
    for (int n = 1; n <= 300; n += (n < 40 ? 1 : 13)) {
        for (int draw = 0; draw < 4; ++draw) {
            const std::vector<int> s = Draw(c.profile, n, rng);
            // Sized as for an image far wider than the line, so that no edge is cut off.
            TBarCols_PDF417 bars(16 * n);
            bars.SetLevel(c.level);
            bars.Clear();
            bars.GetAlternedBarsY(s.data(), n, true);
            const Edges expected = OneSampleAtATime(s, c.level);
            const std::vector<int> got(bars.Edges.get(), bars.Edges.get() + bars.WholeCount);
            ASSERT_EQ(got, expected.positions) << n << " samples, draw " << draw;
            ASSERT_EQ(bars.FinalRise, expected.finalRise) << n << " samples, draw " << draw;
            ASSERT_EQ(bars.MaxWidth(), WidestBar(expected.positions, bars.Capacity - 4))
                << n << " samples, draw " << draw;
        }
    }
}

// A list cut at Capacity - 4 edges (the image is narrower than the line has edges) keeps the first
// ones, and its widest bar is measured over those alone, also when the whole line is kept.
TEST_P(Pdf417EdgeList, CutListKeepsTheFirstEdges) {
    const EdgeCase& c = GetParam();
    std::mt19937 rng(4321);
    for (int n = 8; n <= 300; n += (n < 40 ? 1 : 13)) {
        for (int draw = 0; draw < 4; ++draw) {
            const std::vector<int> s = Draw(c.profile, n, rng);
            const Edges expected = OneSampleAtATime(s, c.level);
            const int total = static_cast<int>(expected.positions.size());
            for (const int limit : {1, total / 2, total - 1, total}) {
                if (limit < 1) continue;
                TBarCols_PDF417 bars(TBarCols_PDF417::EdgeSpacing * (limit + 4));
                bars.SetLevel(c.level);
                bars.Clear();
                bars.GetAlternedBarsY(s.data(), n, false);
                const std::vector<int> first(expected.positions.begin(),
                                             expected.positions.begin() + std::min(limit, total));
                const std::vector<int> got(bars.Edges.get(), bars.Edges.get() + bars.EdgeCount);
                ASSERT_EQ(got, first) << n << " samples, draw " << draw << ", limit " << limit;
                ASSERT_EQ(bars.MaxWidth(), WidestBar(expected.positions, limit))
                    << n << " samples, draw " << draw << ", limit " << limit;
            }
            // Read whole for a backward reading, the list holds every edge (the decoder's line buffer
            // holds up to 2 (size + 5) samples) while the counts stay those of the cut list.
            TBarCols_PDF417 whole(n / 2);
            const int limit = whole.Capacity - 4;
            if (limit < 1 || limit >= total) continue;
            whole.SetLevel(c.level);
            whole.Clear();
            whole.GetAlternedBarsY(s.data(), n, true);
            const std::vector<int> all(whole.Edges.get(), whole.Edges.get() + whole.WholeCount);
            ASSERT_EQ(all, expected.positions) << n << " samples, draw " << draw;
            ASSERT_EQ(whole.FinalRise, expected.finalRise) << n << " samples, draw " << draw;
            ASSERT_EQ(whole.EdgeCount, limit) << n << " samples, draw " << draw;
            ASSERT_EQ(whole.MaxWidth(), WidestBar(expected.positions, limit))
                << n << " samples, draw " << draw;
        }
    }
}

// The backward list is the forward one read from the line's far end (a last bar closed by FinalRise
// first), cut at Capacity - 4 edges like a forward list: the edges nearest the far end are kept.
TEST_P(Pdf417EdgeList, BackwardListIsTheForwardOneReversedAndCut) {
    const EdgeCase& c = GetParam();
    std::mt19937 rng(8765);
    for (int n = 8; n <= 300; n += (n < 40 ? 1 : 13)) {
        for (int draw = 0; draw < 4; ++draw) {
            const std::vector<int> s = Draw(c.profile, n, rng);
            const Edges forward = OneSampleAtATime(s, c.level);
            for (const int shift : {0, 1}) {
                std::vector<int> reversed;
                const int total = static_cast<int>(forward.positions.size());
                // A fall without its rise is left out, unless FinalRise closes its bar.
                const bool closed = total % 2 == 1 && forward.finalRise >= 0;
                if (closed) reversed.push_back(n - 1 + shift - forward.finalRise);
                for (int k = closed ? total - 1 : total / 2 * 2 - 1; k >= 0; --k)
                    reversed.push_back(n - 1 + shift - forward.positions[static_cast<size_t>(k)]);
                const int all = static_cast<int>(reversed.size());
                TBarCols_PDF417 bars(16 * n);
                bars.SetLevel(c.level);
                bars.Clear();
                bars.GetAlternedBarsY(s.data(), n, true);
                for (int limit = 1; limit <= all + 1; ++limit) {
                    TBarCols_PDF417 back(TBarCols_PDF417::EdgeSpacing * (limit + 4));
                    back.ReverseOf(bars, n, shift);
                    const std::vector<int> kept(reversed.begin(), reversed.begin() + std::min(limit, all));
                    const std::vector<int> got(back.Edges.get(), back.Edges.get() + back.EdgeCount);
                    ASSERT_EQ(got, kept) << n << " samples, draw " << draw << ", limit " << limit;
                    ASSERT_EQ(back.MaxWidth(), WidestBar(reversed, limit))
                        << n << " samples, limit " << limit;
                }
            }
        }
    }
}

// Draws `lines` lines of n samples into the lanes, each opened by a white run (a black one in every
// third lane, so that some lanes open on the other polarity) of a different length (`opening` samples
// more in each lane) so that the lanes start late and some (on short lines) never see an edge.
std::vector<std::vector<int>> DrawLanes(Profile profile, int lines, int n, std::mt19937& rng,
                                        TBarLanes_PDF417& lanes, int opening = 3) {
    std::vector<std::vector<int>> drawn;
    for (int l = 0; l < lines; ++l) {
        std::vector<int> s = Draw(profile, n, rng);
        std::fill(s.begin(), s.begin() + std::min(n, opening * l), l % 3 == 2 ? 0 : 255);
        std::copy(s.begin(), s.end(), lanes.Samples(l));
        drawn.push_back(s);
    }
    return drawn;
}

// Finds the edges of the drawn lines in the lanes, walked together (where the processor can) and each
// alone, and checks that each lane gives its line the list, last rise and widest bar that
// GetAlternedBarsY gives it alone (an edge list made for an image of `size` at `level`).
void ExpectLanesGiveEachLineItsOwnList(TBarLanes_PDF417& lanes, const std::vector<std::vector<int>>& drawn,
                                       int n, bool whole, int size, int level, const std::string& where) {
    for (const bool wide : {false, true}) {
        if (wide && !HasWideVectors()) continue;
        const int lines = static_cast<int>(drawn.size());
        TBarCols_PDF417 alone(size), taken(size);
        alone.SetLevel(level);
        lanes.Find(lines, n, whole, alone, wide);
        ASSERT_EQ(lanes.Length(), n) << where;
        for (int l = 0; l < lines; ++l) {
            alone.Clear();
            alone.GetAlternedBarsY(drawn[static_cast<size_t>(l)].data(), n, whole);
            lanes.Take(l, taken);
            const std::string at = where + (whole ? ", whole" : "") + (wide ? ", wide" : ", one by one") +
                                   ", lane " + std::to_string(l);
            ASSERT_EQ(taken.WholeCount, alone.WholeCount) << at;
            ASSERT_EQ(taken.EdgeCount, alone.EdgeCount) << at;
            const std::vector<int> expected(alone.Edges.get(), alone.Edges.get() + alone.WholeCount + 2);
            const std::vector<int> got(taken.Edges.get(), taken.Edges.get() + taken.WholeCount + 2);
            ASSERT_EQ(got, expected) << at;
            ASSERT_EQ(taken.FinalRise, alone.FinalRise) << at;
            ASSERT_EQ(taken.MaxWidth(), alone.MaxWidth()) << at;
            ASSERT_EQ(taken.WholeLineMaxWidth(), alone.WholeLineMaxWidth()) << at;
        }
    }
}

// Line lengths for the lanes: every length up to 40, then every 13th, and the lengths around the
// walk's stretches of 64 samples (the lanes' first stretch starts a few samples into the line).
std::vector<int> LaneLengths() {
    std::vector<int> lengths;
    for (int n = 1; n <= 300; n += (n < 40 ? 1 : 13))
        lengths.push_back(n);
    for (const int stretches : {64, 128, 192})
        for (int n = stretches - 3; n <= stretches + 8; ++n)
            lengths.push_back(n);
    return lengths;
}

// Eight lines walked together in the lanes give each line the list, last rise and widest bar that it
// gives alone, also when lanes start late (a white or black run of a different length opens each line),
// when fewer than eight lines fill the lanes, at lengths around the vector width and the walk's
// stretches, and with lists cut at Capacity - 4 edges (read whole or not).
TEST_P(Pdf417EdgeList, LanesGiveEachLineItsOwnList) {
    const EdgeCase& c = GetParam();
    std::mt19937 rng(2468);
    for (const int n : LaneLengths()) {
        for (const int size : {16 * n, n / 2, n}) {
            for (const bool whole : {true, false}) {
                const int lines = 1 + (n + size) % TBarLanes_PDF417::Lanes;
                TBarLanes_PDF417 lanes(n);
                const std::vector<std::vector<int>> drawn = DrawLanes(c.profile, lines, n, rng, lanes);
                ASSERT_NO_FATAL_FAILURE(ExpectLanesGiveEachLineItsOwnList(
                    lanes, drawn, n, whole, size, c.level,
                    std::to_string(n) + " samples, size " + std::to_string(size)));
            }
        }
    }
}

// Lanes that start one or more stretches of the walk after the first (white runs 41 samples longer in
// each lane, up to 287) still take part only from their own start: a white run walked before it would
// give the lane an edge at each sample. Lines cut at Capacity - 4 edges finish lanes while later ones
// have not started.
TEST_P(Pdf417EdgeList, LanesStartingStretchesApartEachWaitForTheirOwnStart) {
    const EdgeCase& c = GetParam();
    std::mt19937 rng(9753);
    for (const int n : {130, 200, 263, 300, 321}) {
        for (const int size : {16 * n, n / 2}) {
            for (const bool whole : {true, false}) {
                TBarLanes_PDF417 lanes(n);
                const std::vector<std::vector<int>> drawn =
                    DrawLanes(c.profile, TBarLanes_PDF417::Lanes, n, rng, lanes, 41);
                ASSERT_NO_FATAL_FAILURE(ExpectLanesGiveEachLineItsOwnList(
                    lanes, drawn, n, whole, size, c.level,
                    std::to_string(n) + " samples, size " + std::to_string(size)));
            }
        }
    }
}

// The engine keeps its lanes from one group of lines to the next: a Find after one with longer lines in
// every lane, many edges, wide bars and last rises leaves nothing of it in the next group's lists, last
// rises and widest bars, nor in the lanes that group leaves empty or that see no edge.
TEST_P(Pdf417EdgeList, LanesKeepNothingOfTheGroupBefore) {
    const EdgeCase& c = GetParam();
    std::mt19937 rng(1357);
    constexpr int Longest = 300;
    TBarLanes_PDF417 lanes(Longest);
    for (int n = 1; n <= 60; n += 3) {
        const std::string where = std::to_string(n) + " samples after " + std::to_string(Longest);
        ASSERT_NO_FATAL_FAILURE(ExpectLanesGiveEachLineItsOwnList(
            lanes, DrawLanes(c.profile, TBarLanes_PDF417::Lanes, Longest, rng, lanes), Longest, true,
            16 * Longest, c.level, std::to_string(Longest) + " samples"));
        for (const bool whole : {true, false}) {
            const int lines = 1 + n % TBarLanes_PDF417::Lanes;
            ASSERT_NO_FATAL_FAILURE(ExpectLanesGiveEachLineItsOwnList(
                lanes, DrawLanes(c.profile, lines, n, rng, lanes), n, whole, n / 2, c.level, where));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, Pdf417EdgeList,
                         testing::Values(EdgeCase{"NoiseLevel2", Profile::Noise, 2},
                                         EdgeCase{"NoiseLevel40", Profile::Noise, 40},
                                         EdgeCase{"TextureLevel4", Profile::Texture, 4},
                                         EdgeCase{"TextureLevel6", Profile::Texture, 6},
                                         EdgeCase{"TextureLevel24", Profile::Texture, 24},
                                         EdgeCase{"NoisyBarsLevel12", Profile::NoisyBars, 12},
                                         EdgeCase{"NoisyBarsLevel40", Profile::NoisyBars, 40},
                                         EdgeCase{"PlateausLevel4", Profile::Plateaus, 4},
                                         EdgeCase{"PlateausLevel24", Profile::Plateaus, 24}),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
