// The longest run between wide elements, found four widths at a time, against every wide index handed
// over one by one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "linear/runs.h"

namespace {

using linearruns::RunChooser;

struct Chosen {
    int start, len, counter, last;
    bool operator==(const Chosen& o) const {
        return start == o.start && len == o.len && counter == o.counter && last == o.last;
    }
};

Chosen chosen(const RunChooser& r) {
    return {r.bestStart, r.bestLen, r.bestCounter, r.last};
}

// Widths from a pattern of wide (1) and narrow (0) elements; a wide one sits exactly at the limit where
// `atLimit` is set, so the comparison's equality counts.
std::vector<float> widthsOf(const std::vector<int>& wide, bool atLimit) {
    std::vector<float> w;
    for (int x : wide)
        w.push_back(x ? (atLimit ? 10.0f : 37.5f) : 1.25f);
    return w;
}

void expectSameRuns(const std::vector<float>& w, int from, int to, float limit) {
    const int n = static_cast<int>(w.size());
    RunChooser fast(n), plain(n);
    // The chooser may already hold separators of an earlier span (the add-on gaps are gathered apart).
    for (int e = 0; e < from; e += 7) {
        fast.separator(e);
        plain.separator(e);
    }
    linearruns::widthsAtLeast(w.data(), from, to, limit, fast);
    for (int e = from; e < to; ++e)
        if (w[e] >= limit) plain.separator(e);
    EXPECT_TRUE(chosen(fast) == chosen(plain)) << "from " << from << " to " << to;
    fast.finish(n);
    plain.finish(n);
    EXPECT_EQ(fast.bestStart, plain.bestStart);
    EXPECT_EQ(fast.bestLen, plain.bestLen);
}

struct RunCase {
    const char* name;
    std::vector<int> wide;
};

class RunChooserCases : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunChooserCases, GroupsOfFourChooseAsOneByOne) {
    const std::vector<int>& wide = GetParam().wide;
    const int n = static_cast<int>(wide.size());
    for (bool atLimit : {false, true}) {
        const std::vector<float> w = widthsOf(wide, atLimit);
        for (int from = 0; from <= std::min(n, 9); ++from)
            for (int to = from; to <= n; ++to)
                expectSameRuns(w, from, to, 10.0f);
    }
}

std::vector<int> repeated(const std::vector<int>& unit, int times) {
    std::vector<int> v;
    for (int i = 0; i < times; ++i)
        v.insert(v.end(), unit.begin(), unit.end());
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RunChooserCases,
    ::testing::Values(
        RunCase{"empty", {}}, RunCase{"one_wide", {1}}, RunCase{"three_narrow", {0, 0, 0}},
        RunCase{"all_wide", repeated({1}, 17)}, RunCase{"none_wide", repeated({0}, 17)},
        RunCase{"alternating", repeated({1, 0}, 11)},
        // Short runs first, so the best count stays below 3 into later groups.
        RunCase{"short_then_long", {1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1}},
        // A long run first, then groups of several separators each.
        RunCase{"long_then_dense", {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1}},
        // The best counts 2 when a group's first and last elements are wide: its last wins.
        RunCase{"three_inside_a_group", {1, 0, 1, 0, 1, 0, 0, 1, 0, 0}},
        RunCase{"edge_bits", repeated({1, 0, 0, 1}, 6)},
        RunCase{"longest_last", {1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Widths as noise gives them, at limits from a few separators to most elements.
TEST(RunChooser, NoiseWidthsAtEveryLimit) {
    std::mt19937 rng(14);
    std::uniform_real_distribution<float> width(0.2f, 12.0f);
    for (int n : {5, 63, 64, 65, 500}) {
        std::vector<float> w(static_cast<size_t>(n));
        for (float& x : w)
            x = width(rng);
        for (float limit : {0.5f, 2.0f, 4.0f, 8.0f, 11.0f})
            for (int from : {0, 1, 3})
                expectSameRuns(w, std::min(from, n), n, limit);
    }
}

} // namespace
