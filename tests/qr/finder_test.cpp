// Finder search and triple selection on hand-drawn finder patterns: run ratios no encoder would print,
// and triples in every orientation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qr/TQRDecoder.h"

namespace {

constexpr uint8_t ink = 25;
constexpr uint8_t paper = 230;

struct Page {
    int width, height;
    std::vector<uint8_t> pixels;
    std::vector<unsigned char*> rows;
    Page(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, paper), rows(h) {
        for (int r = 0; r < h; ++r)
            rows[r] = pixels.data() + static_cast<size_t>(r) * w;
    }
    void fill(int r0, int c0, int r1, int c1, uint8_t v) {
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                rows[r][c] = v;
    }
    // A 7 x 7 module finder pattern with its top-left module at (row, col).
    void finder(int row, int col, int module) {
        fill(row, col, row + 7 * module, col + 7 * module, ink);
        fill(row + module, col + module, row + 6 * module, col + 6 * module, paper);
        fill(row + 2 * module, col + 2 * module, row + 5 * module, col + 5 * module, ink);
    }
};

std::unique_ptr<TQRDecoder> decoderOn(Page& page) {
    auto d = std::make_unique<TQRDecoder>(0, 0);
    d->options = {1, 1, 3, 0, 0, 0, 0, 0, 0, 0};
    d->InitBits(page.height, page.width, page.rows.data());
    return d;
}

// The search of one polarity pass: both families scanned, compacted and merged.
int search(TQRDecoder& d) {
    for (int f = 0; f < 2; ++f) {
        d.families[f]->clear();
        if ((f == 0 ? d.scanPlane0() : d.scanPlane2()) != 0) return -1;
        d.families[f]->CompactCount();
        d.families[f]->makeCoord();
        if ((f == 0 ? d.scanPlane1() : d.scanPlane3()) != 0) return -1;
        d.families[f]->CompactCount();
        d.families[f]->makeCoord();
    }
    return d.mergeDirections();
}

struct RunCase {
    const char* name;
    // Dark, light, dark, light, dark in pixels. An edge is confirmed one sample after the signal turns,
    // so runs are at least two pixels wide.
    std::vector<int> runs;
    bool found;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class FinderRuns : public testing::TestWithParam<RunCase> {};

TEST_P(FinderRuns, RunSequenceTest) {
    const RunCase& c = GetParam();
    Page page(120, 3);
    int col = 20;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        if (i % 2 == 0) page.fill(0, col, 3, col + c.runs[i], ink);
        col += c.runs[i];
    }
    auto d = decoderOn(page);
    d->families[0]->clear();
    ASSERT_EQ(d->scanPlane0(), 0);
    EXPECT_EQ(d->families[0]->count > 0, c.found);
}

INSTANTIATE_TEST_SUITE_P(Ratios, FinderRuns,
                         testing::Values(RunCase{"ExactShares", {2, 2, 6, 2, 2}, true},
                                         RunCase{"CentreWithinHalfAModule", {2, 2, 8, 2, 2}, true},
                                         RunCase{"CentreTooWide", {2, 2, 10, 2, 2}, false},
                                         RunCase{"UnbalancedSides", {4, 2, 12, 4, 6}, false},
                                         RunCase{"LargeModules", {9, 9, 27, 9, 9}, true}),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// A finder's run sequence after `before` bars and before `after` bars (runs 3 pixels wide, whose even
// shares fail the centre-run test): its first edge is edge 2 * before, so the cases put it at every
// place of a batch of sequences tested at once and in the sequences left over after the last batch.
TEST(FinderRunPlaces, FoundWhereverItStandsAmongTheEdges) {
    for (const int after : {0, 12})
        for (int before = 0; before <= 20; ++before) {
            Page page(400, 3);
            int col = 20;
            for (int bar = 0; bar < before; ++bar, col += 6)
                page.fill(0, col, 3, col + 3, ink);
            const int start = col;
            const int runs[5] = {4, 4, 12, 4, 4};
            for (int i = 0; i < 5; col += runs[i++])
                if (i % 2 == 0) page.fill(0, col, 3, col + runs[i], ink);
            col += 3;
            for (int bar = 0; bar < after; ++bar, col += 6)
                page.fill(0, col, 3, col + 3, ink);
            auto d = decoderOn(page);
            d->families[0]->clear();
            ASSERT_EQ(d->scanPlane0(), 0);
            ASSERT_EQ(d->families[0]->count, 1) << before << " bars before, " << after << " after";
            EXPECT_NEAR(d->families[0]->slots[0].column, start + 14, 1) << before << " bars before";
        }
}

// The centre-run test of eight sequences at once against the test of one: on edges below 2048 nothing
// overflows and the two agree; on edges up to the longest line the batch may let more through, never
// fewer. The boundary cases sit on each side of the test's limits.
TEST(CentreRunBatch, PassesEverySequenceThePlainTestPasses) {
    const auto plain = [](const int16_t* e) {
        const int w = e[5] - e[0];
        return w >= 7 && 2 * std::abs(7 * (e[3] - e[2]) - 3 * w) <= w;
    };
    const auto check = [&](const std::vector<int16_t>& e, bool exact, const std::string& what) {
        const unsigned bits = centredSequences(e.data());
        for (int m = 0; m < centreLanes; ++m) {
            const bool passes = plain(&e[2 * m]);
            const bool passed = (bits >> m & 1) != 0;
            ASSERT_TRUE(passed || !passes) << what << " sequence " << m;
            ASSERT_TRUE(passed == passes || !exact) << what << " sequence " << m;
        }
        ASSERT_EQ(bits >> centreLanes, 0u) << what;
    };
    // The first sequence: its five runs from a first edge; the other edges one apart.
    struct BoundaryCase {
        const char* name;
        int first;
        int runs[5];
        bool passes;
    };
    const BoundaryCase boundaries[] = {
        {"ShortestTotal", 0, {1, 1, 3, 1, 1}, true},
        {"TotalOneShort", 0, {1, 1, 2, 1, 1}, false},
        {"CentreAtUpperLimit", 0, {2, 2, 7, 1, 2}, true},
        {"CentreOverUpperLimit", 0, {2, 2, 8, 1, 1}, false},
        {"CentreAtLowerLimit", 0, {2, 3, 5, 2, 2}, true},
        {"CentreUnderLowerLimit", 0, {2, 3, 4, 3, 2}, false},
        {"LongSharesNearTheLineEnd", 4100, {580, 580, 1740, 580, 580}, true},
        {"CentreOverflowingSevenTimes", 100, {100, 100, 5000, 100, 100}, false},
    };
    for (const BoundaryCase& c : boundaries) {
        std::vector<int16_t> e(2 * centreLanes + 4);
        int at = c.first;
        for (size_t i = 0; i < e.size(); ++i) {
            e[i] = static_cast<int16_t>(at);
            at += i < 5 ? c.runs[i] : 1;
        }
        ASSERT_EQ(plain(e.data()), c.passes) << c.name;
        check(e, at < 2048, c.name);
    }
    std::mt19937 random(5);
    for (const int widest : {12, 90, 400}) {
        std::uniform_int_distribution<int> width(0, widest);
        for (int trial = 0; trial < 20000; ++trial) {
            std::vector<int16_t> e(2 * centreLanes + 4);
            int at = std::uniform_int_distribution<int>(0, 8191 - 20 * widest)(random);
            const int start = at;
            for (int16_t& edge : e) {
                edge = static_cast<int16_t>(at);
                at += width(random);
            }
            check(e, at < 2048 && start < 2048, "widest " + std::to_string(widest));
        }
    }
}

// Three finders of a 25-module symbol at 4 pixels per module, turned by quarter turns and mirrored.
// The triple must come out as bottom-left, top-left, top-right of the symbol as it is read.
struct TurnCase {
    const char* name;
    int quarterTurns;
    bool mirror;
};

void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

class TripleOrientation : public testing::TestWithParam<TurnCase> {};

TEST_P(TripleOrientation, CornerFinderInTheMiddle) {
    const TurnCase& c = GetParam();
    constexpr int module = 4, modules = 25, origin = 40, side = 180;
    // Module positions (row, col) of the finders' top-left modules in the upright symbol.
    const int finders[3][2] = {
        {modules - 7, 0}, {0, 0}, {0, modules - 7}}; // bottom-left, top-left, top-right
    auto place = [&](int r, int col, int& outR, int& outC) {
        if (c.mirror) std::swap(r, col);
        for (int t = 0; t < c.quarterTurns; ++t) {
            const int nr = modules - 1 - col;
            col = r;
            r = nr;
        }
        outR = r;
        outC = col;
    };
    Page page(side, side);
    int expected[3][2];
    for (int f = 0; f < 3; ++f) {
        // Place by the finder's centre module so the turn keeps the 7 x 7 square intact.
        int r = 0, col = 0;
        place(finders[f][0] + 3, finders[f][1] + 3, r, col);
        page.finder(origin + (r - 3) * module, origin + (col - 3) * module, module);
        expected[f][0] = origin + r * module + module / 2;
        expected[f][1] = origin + col * module + module / 2;
    }
    auto d = decoderOn(page);
    ASSERT_EQ(search(*d), 0);
    ASSERT_EQ(d->candidateCount, 3);
    for (int i = 0; i < 3; ++i)
        d->detectAxes(&d->candidates[i]);
    ASSERT_EQ(d->selectionPretendSquare(), 0);
    // A mirrored symbol read as printed swaps its first and third finder.
    for (int f = 0; f < 3; ++f) {
        const int want = c.mirror ? 2 - f : f;
        EXPECT_NEAR(d->triple[f].row, expected[want][0], 2) << "finder " << f;
        EXPECT_NEAR(d->triple[f].column, expected[want][1], 2) << "finder " << f;
        EXPECT_NEAR(d->triple[f].size, 3 * module, 1);
    }
    EXPECT_EQ(d->check_OutCorners(), 0);
}

INSTANTIATE_TEST_SUITE_P(Turns, TripleOrientation,
                         testing::Values(TurnCase{"Upright", 0, false}, TurnCase{"Quarter", 1, false},
                                         TurnCase{"Half", 2, false}, TurnCase{"ThreeQuarters", 3, false},
                                         TurnCase{"Mirrored", 0, true}, TurnCase{"MirroredQuarter", 1, true}),
                         [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// A vertical scan line spans the whole image, so one taller than the working area is never scanned.
TEST(FinderList, VerticalLinesNeedTheWholeColumnInTheWorkingArea) {
    for (const auto& [rows, found] : {std::pair{maxRow, true}, std::pair{maxRow + 1, false}}) {
        Page page(60, rows);
        page.finder(100, 10, 4);
        auto d = decoderOn(page);
        d->families[1]->clear();
        ASSERT_EQ(d->scanPlane2(), 0);
        EXPECT_EQ(d->families[1]->count > 0, found) << rows << " rows";
    }
}

// A finder whose run sequences were gathered in two pieces, each crossed by fewer lines than its size, is
// one candidate crossed by enough lines whichever family gathered it: in the image turned a quarter, the
// pieces that rows and diagonals gathered are gathered by columns and anti-diagonals.
TEST(FinderList, PiecesOfOneFinderMergeInEitherFamily) {
    Page page(200, 200);
    for (const int gathered : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "family " << gathered);
        auto d = decoderOn(page);
        for (AreaVector* family : d->families)
            family->clear();
        AreaVector& f = *d->families[gathered];
        auto piece = [](int runs, int row, int col) {
            Area a{};
            a.runs = static_cast<int16_t>(runs);
            a.row = static_cast<int16_t>(row);
            a.column = static_cast<int16_t>(col);
            a.size = 6;
            a.rowSum = runs * row;
            a.columnSum = runs * col;
            a.sizeSum = runs * 6;
            return a;
        };
        f.slots[0] = piece(4, 100, 100);
        f.slots[1] = piece(3, 101, 102);
        f.count = 2;
        ASSERT_EQ(d->mergeDirections(), 0);
        ASSERT_EQ(d->candidateCount, 1);
        EXPECT_EQ(d->candidates[0].runs, 7);
        EXPECT_EQ(d->candidates[0].row, 100);
        EXPECT_EQ(d->candidates[0].column, 100);
    }
}

// Twelve lone finders: the list keeps (MaxSymbols + 2) x 3 candidates at most.
TEST(FinderList, BoundedByMaxSymbols) {
    Page page(420, 320);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            page.finder(20 + 100 * r, 20 + 100 * c, 4);
    for (const auto& [maxSymbols, listed] : {std::pair{1, 9}, std::pair{2, 12}, std::pair{10, 12}}) {
        auto d = decoderOn(page);
        d->options.MaxSymbols = maxSymbols;
        ASSERT_EQ(search(*d), 0);
        EXPECT_EQ(d->candidateCount, listed) << "MaxSymbols " << maxSymbols;
    }
}

// A run sequence joins the latest candidate of its family near enough to it, wherever the candidates lie
// (the family files them by row, and a candidate whose mean drifts into another band must still be
// found there); otherwise it opens a candidate of its own. Checked against the rule itself over every
// candidate, for dense run sequences near the image's first rows and far from them.
TEST(FinderFamily, RunSequenceJoinsTheLatestCandidateNearEnough) {
    std::mt19937 random(11);
    for (const int direct : {0, 2}) {
        for (const int origin : {0, 1500}) {
            SCOPED_TRACE(testing::Message() << "direction " << direct << " origin " << origin);
            auto family = std::make_unique<AreaVector>();
            family->setDirect(direct);
            family->clear();
            int joined = 0;
            for (int k = 0; k < 3000 && family->count < AreaVector::Capacity - 2; ++k) {
                const int row = origin + static_cast<int>(random() % 160);
                const int col = origin + static_cast<int>(random() % 160);
                const int length = 1 + static_cast<int>(random() % 14);
                pattern p;
                for (int i = 0; i < 4; ++i) {
                    p.rows[i] = static_cast<int16_t>(row);
                    p.cols[i] = static_cast<int16_t>(col);
                }
                (direct == 0 ? p.cols : p.rows)[2] =
                    static_cast<int16_t>((direct == 0 ? col : row) + length - 1);
                int expected = -1;
                for (int i = 0; i < family->count; ++i) {
                    const Area& a = family->slots[i];
                    const int d2 = (a.row - row) * (a.row - row) + (a.column - col) * (a.column - col);
                    const int smaller = std::min<int>(length, a.size);
                    if (d2 <= length * length && smaller * smaller > 4 * d2) expected = i;
                }
                const int before = family->count;
                const int runs = expected >= 0 ? family->slots[expected].runs : 0;
                family->collectPattern(&p);
                if (expected < 0) {
                    ASSERT_EQ(family->count, before + 1);
                } else {
                    ASSERT_EQ(family->count, before);
                    ASSERT_EQ(family->slots[expected].runs, runs + 1) << "run sequence " << k;
                    ++joined;
                }
            }
            EXPECT_GT(joined, 1000);
        }
    }
}

} // namespace
