// A family's search for the candidate a run sequence joins, against a plain visit of every candidate:
// random run sequences around image coordinates, around 0 and across the 16-bit wrap, family sizes from
// one candidate to full, with the compaction, recentring and removals the decoder applies between scans.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "qr/finder.h"

namespace {

// The family as a list visited whole: a run sequence joins the latest candidate near enough to it.
struct PlainFamily {
    struct Candidate {
        int16_t row, column, size, runs;
        int32_t rowSum, columnSum, sizeSum;
    };
    std::vector<Candidate> candidates;

    static int squared(int v) { return v * v; }

    // The candidate made or joined; -1 when the family is full.
    int collect(int row, int col, int length) {
        if (static_cast<int>(candidates.size()) > AreaVector::Capacity - 2) return -1;
        int latest = -1;
        for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
            const Candidate& c = candidates[i];
            const int d2 =
                squared(static_cast<int16_t>(c.row - row)) + squared(static_cast<int16_t>(c.column - col));
            const int smaller = std::min(length, static_cast<int>(c.size));
            if (d2 <= length * length && squared(smaller) > 4 * d2) latest = i;
        }
        if (latest < 0) {
            candidates.push_back({static_cast<int16_t>(row), static_cast<int16_t>(col),
                                  static_cast<int16_t>(length), 1, row, col, length});
            return static_cast<int>(candidates.size()) - 1;
        }
        Candidate& c = candidates[latest];
        ++c.runs;
        c.rowSum += row;
        c.columnSum += col;
        c.sizeSum += length;
        c.row = static_cast<int16_t>(c.rowSum / c.runs);
        c.column = static_cast<int16_t>(c.columnSum / c.runs);
        c.size = static_cast<int16_t>(c.sizeSum / c.runs);
        return latest;
    }

    // What CompactCount and makeCoord do between the decoder's scans.
    void compact() {
        std::vector<Candidate> kept;
        for (const Candidate& c : candidates)
            if (c.runs != 1) kept.push_back(c);
        candidates = kept;
    }
};

// Coordinates drawn within `spread` of `centre`, taken as 16 bits.
struct Cluster {
    int centre, spread;
};

struct JoinCase {
    const char* name;
    Cluster rows, columns;
    int shortest, longest; // centre-run lengths
    int sequences;         // run sequences per scan
    int direction;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class AreaJoin : public ::testing::TestWithParam<JoinCase> {
  protected:
    std::unique_ptr<AreaVector> family = std::make_unique<AreaVector>();
    PlainFamily plain;
    std::mt19937 random{20261215};

    int draw(const Cluster& c) {
        return static_cast<int16_t>(
            std::uniform_int_distribution<int>(c.centre - c.spread, c.centre + c.spread)(random));
    }

    // A run sequence centred on (row, col) whose centre run is `length` long along the family's direction.
    static pattern sequence(int row, int col, int length, int direction) {
        pattern p{};
        for (int j = 0; j < 4; ++j) {
            p.rows[j] = static_cast<int16_t>(row);
            p.cols[j] = static_cast<int16_t>(col);
        }
        int16_t* along = direction == 0 ? p.cols : p.rows;
        along[1] = 0;
        along[2] = static_cast<int16_t>(length - 1);
        return p;
    }

    void expectSame(int i) {
        const Area& a = family->slots[i];
        const PlainFamily::Candidate& c = plain.candidates[i];
        ASSERT_EQ(a.row, c.row) << "slot " << i;
        ASSERT_EQ(a.column, c.column) << "slot " << i;
        ASSERT_EQ(a.size, c.size) << "slot " << i;
        ASSERT_EQ(a.runs, c.runs) << "slot " << i;
        ASSERT_EQ(a.rowSum, c.rowSum) << "slot " << i;
        ASSERT_EQ(a.columnSum, c.columnSum) << "slot " << i;
        ASSERT_EQ(a.sizeSum, c.sizeSum) << "slot " << i;
    }

    void expectAllSame() {
        ASSERT_EQ(family->count, static_cast<int>(plain.candidates.size()));
        for (int i = 0; i < family->count; ++i)
            ASSERT_NO_FATAL_FAILURE(expectSame(i));
    }

    void scan(const JoinCase& c) {
        std::uniform_int_distribution<int> lengths(c.shortest, c.longest);
        for (int k = 0; k < c.sequences; ++k) {
            const int row = draw(c.rows), col = draw(c.columns), length = lengths(random);
            const pattern p = sequence(row, col, length, c.direction);
            family->collectPattern(&p);
            const int changed = plain.collect(row, col, length);
            ASSERT_EQ(family->count, static_cast<int>(plain.candidates.size())) << "sequence " << k;
            if (changed >= 0) {
                ASSERT_NO_FATAL_FAILURE(expectSame(changed)) << "sequence " << k;
            }
        }
        expectAllSame();
    }
};

TEST_P(AreaJoin, FindsTheCandidateAVisitOfEveryOneFinds) {
    const JoinCase& c = GetParam();
    family->setDirect(c.direction);
    family->clear();
    ASSERT_NO_FATAL_FAILURE(scan(c));
    // Between scans the decoder drops candidates met once and recentres the rest.
    family->CompactCount();
    family->makeCoord();
    plain.compact();
    ASSERT_NO_FATAL_FAILURE(expectAllSame());
    ASSERT_NO_FATAL_FAILURE(scan(c));
    // Removals shift the later candidates down; the search keys follow after makeCoord.
    for (int k = 0; k < 5 && family->count > 0; ++k) {
        const int i = std::uniform_int_distribution<int>(0, family->count - 1)(random);
        family->remove(i);
        plain.candidates.erase(plain.candidates.begin() + i);
    }
    family->makeCoord();
    ASSERT_NO_FATAL_FAILURE(expectAllSame());
    ASSERT_NO_FATAL_FAILURE(scan(c));
    // A cleared family starts again from nothing.
    family->clear();
    plain.candidates.clear();
    ASSERT_NO_FATAL_FAILURE(scan(c));
}

// The decoder's merge removes candidates and appends the other family's without filing them, and a pass
// can stop mid-scan; the next pass clears the family and must find none of what came before.
TEST_P(AreaJoin, ClearAfterAMergeOrAStoppedScanForgetsEveryCandidate) {
    const JoinCase& c = GetParam();
    family->setDirect(c.direction);
    for (const bool merged : {true, false}) {
        family->clear();
        plain.candidates.clear();
        ASSERT_NO_FATAL_FAILURE(scan(c));
        if (merged) {
            family->CompactCount();
            family->makeCoord();
            for (int k = 0; k < 5 && family->count > 1; ++k)
                family->remove(std::uniform_int_distribution<int>(0, family->count - 1)(random));
            for (int k = 0; k < 3 && family->count > 0 && family->count < AreaVector::Capacity - 1; ++k)
                family->slots[family->count++] = family->slots[0];
        }
        family->clear();
        plain.candidates.clear();
        ASSERT_NO_FATAL_FAILURE(scan(c));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, AreaJoin,
    ::testing::Values(JoinCase{"one", {300, 0}, {400, 0}, 9, 9, 1, 0},
                      JoinCase{"few_close", {300, 8}, {400, 8}, 3, 12, 12, 2},
                      JoinCase{"noise_640", {240, 240}, {320, 320}, 2, 24, 3000, 0},
                      JoinCase{"noise_1920", {540, 540}, {960, 960}, 2, 40, 6000, 2},
                      JoinCase{"long_runs", {540, 540}, {960, 960}, 60, 900, 1500, 0},
                      JoinCase{"near_zero", {0, 50}, {0, 50}, 1, 30, 1500, 0},
                      JoinCase{"across_wrap", {32767, 60}, {-32768, 60}, 1, 40, 1500, 2},
                      JoinCase{"row_wrap_long", {32767, 400}, {100, 400}, 100, 700, 800, 0},
                      JoinCase{"short_and_negative", {100, 30}, {100, 30}, -6, 6, 800, 0},
                      JoinCase{"fills_the_family", {4000, 4000}, {4000, 4000}, 2, 6, 8200, 2}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

} // namespace
