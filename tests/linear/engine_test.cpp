// Stages of the linear engine entered directly: numeric rules, line geometry and samplers, edge search,
// element widths, acceptance geometry.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// A decoder looking at a uniform image of the given size.
struct Bench {
    std::unique_ptr<T_L_Decoder> d = std::make_unique<T_L_Decoder>();
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rowPointers;

    Bench(int rows, int cols, uint8_t grey = 200) : pixels(static_cast<size_t>(rows) * cols, grey) {
        for (int r = 0; r < rows; ++r)
            rowPointers.push_back(pixels.data() + static_cast<size_t>(r) * cols);
        d->setTypeCode(0);
        d->InitBits(rows, cols, rowPointers.data());
    }
};

TEST(LinearNumeric, RoundingRules) {
    EXPECT_EQ(Trunc(-2.7f), -2);
    EXPECT_EQ(Lin_Round(-2.7f), -3);
    EXPECT_EQ(Lin_Round(2.0f), 2);
    EXPECT_EQ(Lin_Round(7), 7);
    EXPECT_EQ(getDistance(0, 0, 3, -7), 7);
    EXPECT_EQ(getDistance2(0, 0, 3, -7), 58);
    float a[5] = {1, 2, 3, 4, 5};
    Swap(a, 0, 4);
    EXPECT_EQ(std::vector<float>(a, a + 5), (std::vector<float>{5, 4, 3, 2, 1}));
    Swap(a, 0, 0);
    EXPECT_EQ(a[0], 5);
}

struct LimitCase {
    const char* name;
    TLine line;
    bool ok;
    AbsPos beg, end;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class LineLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LineLimits, ExtendsToTheBorder) {
    Bench b(100, 200);
    const LimitCase& c = GetParam();
    ASSERT_EQ(b.d->getLineLimits(c.line), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(b.d->LineBeg.row, c.beg.row);
    EXPECT_EQ(b.d->LineBeg.col, c.beg.col);
    EXPECT_EQ(b.d->LineEnd.row, c.end.row);
    EXPECT_EQ(b.d->LineEnd.col, c.end.col);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineLimits,
    ::testing::Values(LimitCase{"SmallDxIsVertical", {50, 20, 0.9f, -40}, true, {0, 50}, {99, 50}},
                      LimitCase{"SmallDyIsHorizontal", {50, 20, 5, 0.5f}, true, {20, 0}, {20, 199}},
                      LimitCase{"Diagonal", {50, 50, 10, 10}, true, {0, 0}, {99, 99}},
                      LimitCase{"ThroughACornerTakesTheFarthestPair", {0, 0, 10, 10}, true, {0, 0}, {99, 99}},
                      LimitCase{"Steep", {100, 50, 10, -20}, true, {0, 125}, {99, 76}},
                      LimitCase{"MissesTheImage", {500, 0, 10, 10}, false, {}, {}},
                      LimitCase{"VerticalOutside", {300, 10, 0, 5}, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearSampling, SamplerFollowsTheSlope) {
    Bench b(200, 200, 100);
    auto count = [&](AbsPos beg, AbsPos end, bool gradient) {
        b.d->GradientLine = gradient;
        b.d->LineBeg = beg;
        b.d->LineEnd = end;
        return b.d->getScanLine();
    };
    // Slope 1: band sampler, one sample per unit step of a four-connected path, five pixels each.
    EXPECT_EQ(count({0, 0}, {120, 120}, false), 241);
    EXPECT_EQ(b.d->ScanVal[120], 5 * 100 * 120);
    // Slope 1/2: band sampler only when the bar direction came from gradients.
    EXPECT_EQ(count({0, 0}, {60, 120}, false), 121);
    EXPECT_EQ(count({0, 0}, {60, 120}, true), 181);
    // Slope 1/6: always the plain sampler.
    EXPECT_EQ(count({0, 0}, {20, 120}, true), 121);
    EXPECT_EQ(b.d->ScanVal[60], 5 * 120 * 100);
    // A line along row 1 never reaches the inner zone.
    b.d->LineBeg = {1, 0};
    b.d->LineEnd = {1, 199};
    EXPECT_EQ(b.d->getScanLine_oth(), 0);
}

TEST(LinearSampling, SegmentExtension) {
    Bench b(100, 100);
    int len = 0;
    // The walks step before they sample: the first and last samples lie one step inside the ends.
    EXPECT_EQ(b.d->getScanLine(10, 50, 90, 50, 0, 0, len), 81);
    EXPECT_EQ(len, 80);
    EXPECT_EQ(b.d->ScanCol[0], 11);
    EXPECT_EQ(b.d->ScanCol[80], 89);
    // Three steps beyond each end for an extension of 2, held inside the image.
    EXPECT_EQ(b.d->getScanLine(10, 50, 90, 50, 2, 2, len), 87);
    EXPECT_EQ(len, 86);
    EXPECT_EQ(b.d->ScanCol[0], 8);
    EXPECT_EQ(b.d->getScanLine(2, 50, 97, 50, 9, 9, len), 100);
    EXPECT_EQ(b.d->ScanCol[0], 1);
    EXPECT_EQ(b.d->ScanCol[99], 98);
}

// A segment running to the image edge, either way: its samples never step back, so a bar cut by the edge
// is read once.
TEST(LinearSampling, SegmentToTheEdgeNeverStepsBack) {
    Bench b(100, 100);
    int len = 0;
    const std::array<int, 2> lines[2] = {{10, 97}, {90, 2}};
    for (const std::array<int, 2>& ends : lines) {
        const int n = b.d->getScanLine(ends[0], 50, ends[1], 50, 2, 2, len);
        ASSERT_GT(n, 1);
        const int dir = ends[1] > ends[0] ? 1 : -1;
        for (int k = 1; k < n; ++k)
            EXPECT_GE(dir * (b.d->ScanCol[k] - b.d->ScanCol[k - 1]), 0) << k;
    }
}

// Band sampling near the borders in every direction reads only pixels of the image (checked by the
// address sanitizer build).
TEST(LinearSampling, BandSamplerStaysInsideTheImage) {
    Bench b(24, 24, 90);
    const AbsPos ends[4] = {{0, 0}, {0, 23}, {23, 23}, {23, 0}};
    for (int i = 0; i < 4; ++i) {
        const AbsPos p = ends[i], q = ends[(i + 2) % 4];
        b.d->LineBeg = p;
        b.d->LineEnd = q;
        EXPECT_EQ(b.d->getScanLine_45(), 47);
        int len = 0;
        EXPECT_GT(b.d->getScanLine_45(p.col, p.row, q.col, q.row, 6, 6, len), 0);
        EXPECT_GT(b.d->getScanLine_45(p.col + 1, p.row, q.col, q.row - 2, 0, 0, len), 0);
        for (int k = 0; k < b.d->ScanLen; ++k)
            EXPECT_LE(b.d->ScanVal[k], 255 * 5 * len);
    }
}

// Rows stored evenly (down, or up with a negative stride) take the band sampler's fast sums over centres
// inside the image; rows scattered in the buffer take the sums tap by tap. Every line between points on
// and near the border (the band sampler's slopes up to 50/9 with the gradient's direction, the plain
// sampler's beyond) and every segment extended past its ends must give the same samples either way,
// on an image of noise where a tap read from the wrong place shows.
TEST(LinearSampling, BandSamplesAlikeWhateverTheRowLayout) {
    constexpr int kRows = 37, kCols = 53;
    std::mt19937 rng(11);
    std::vector<uint8_t> down(kRows * kCols), up(down.size()), scattered(down.size());
    for (uint8_t& p : down)
        p = static_cast<uint8_t>(rng());
    std::vector<uint8_t*> layouts[3];
    for (int r = 0; r < kRows; ++r) {
        const int back = kRows - 1 - r, shuffled = r % 2 == 0 ? r / 2 : kRows - 1 - r / 2;
        std::copy_n(down.data() + r * kCols, kCols, up.data() + back * kCols);
        std::copy_n(down.data() + r * kCols, kCols, scattered.data() + shuffled * kCols);
        layouts[0].push_back(down.data() + r * kCols);
        layouts[1].push_back(up.data() + back * kCols);
        layouts[2].push_back(scattered.data() + shuffled * kCols);
    }
    std::unique_ptr<T_L_Decoder> d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = std::make_unique<T_L_Decoder>();
        d[k]->setTypeCode(0);
        d[k]->InitBits(kRows, kCols, layouts[k].data());
        EXPECT_EQ(d[k]->UniformRows, k < 2 ? 1 : 0) << "layout " << k;
    }
    std::vector<AbsPos> points;
    for (int r : {0, 1, 2, 3, 4, 9, 18, 27, kRows - 5, kRows - 4, kRows - 3, kRows - 2, kRows - 1})
        for (int c : {0, 1, 2, 3, 4, 13, 26, 39, kCols - 5, kCols - 4, kCols - 3, kCols - 2, kCols - 1})
            points.push_back({r, c});
    auto same = [&](const char* what, const AbsPos& p, const AbsPos& q) {
        for (int k = 1; k < 3; ++k) {
            const T_L_Decoder &a = *d[0], &b = *d[k];
            ASSERT_EQ(a.ScanLen, b.ScanLen) << what << " layout " << k;
            const int n = a.ScanLen;
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(a.ScanVal[i] == b.ScanVal[i] && a.ScanRow[i] == b.ScanRow[i] &&
                            a.ScanCol[i] == b.ScanCol[i])
                    << what << " layout " << k << " from " << p.row << "," << p.col << " to " << q.row << ","
                    << q.col << " sample " << i << " of " << n;
        }
    };
    int banded = 0;
    for (const AbsPos& p : points)
        for (const AbsPos& q : points) {
            const int a = std::abs(q.col - p.col), b = std::abs(q.row - p.row);
            for (int gradient : {0, 1}) {
                for (auto& dk : d) {
                    dk->GradientLine = static_cast<uint8_t>(gradient);
                    dk->LineBeg = p;
                    dk->LineEnd = q;
                    dk->ScanLen = dk->getScanLine();
                }
                banded += d[0]->useBandSampler(a, b) ? 1 : 0;
                same("line", p, q);
                // An assertion in `same` leaves only the lambda: one wrong tap would report every line.
                if (HasFatalFailure()) return;
            }
            int len[3] = {};
            for (int k = 0; k < 3; ++k)
                d[k]->ScanLen = d[k]->getScanLine(p.col, p.row, q.col, q.row, 3, 2, len[k]);
            same("segment", p, q);
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(banded, 1000) << "lines the band sampler took";
}

// A profile of bars and spaces, `unit` samples per module, grey levels scaled as a sampler does (L = 1).
void loadProfile(T_L_Decoder& d, const std::vector<int>& greys) {
    d.ScanLen = static_cast<int>(greys.size());
    for (int i = 0; i < d.ScanLen; ++i) {
        d.ScanVal[i] = 5 * greys[i];
        d.ScanRow[i] = 5;
        d.ScanCol[i] = 5;
    }
}

std::vector<int> bars(const std::vector<int>& widths, int unit, int dark = 20, int light = 220) {
    std::vector<int> g(static_cast<size_t>(3 * unit), light);
    for (size_t e = 0; e < widths.size(); ++e)
        g.insert(g.end(), static_cast<size_t>(widths[e] * unit), e % 2 ? light : dark);
    g.insert(g.end(), static_cast<size_t>(3 * unit), light);
    return g;
}

TEST(LinearEdges, SearchBordersPlacesEdgesAtMidLevel) {
    Bench b(20, 20);
    T_L_Decoder& d = *b.d;
    loadProfile(d, bars({1, 2, 3, 1, 1}, 4));
    ASSERT_TRUE(d.searchborders(10 * 1 * 20, 1));
    EXPECT_EQ(d.EdgePolarity, 1) << "the first element after the first edge is dark";
    // Edges at 12, 16, 24, 36, 40 and 44 samples, each half a sample before the first sample of the
    // new level (the profile crosses the middle between the two samples).
    const float expected[6] = {11.5f, 15.5f, 23.5f, 35.5f, 39.5f, 43.5f};
    std::vector<float> found;
    for (int p = 0; p < d.EdgeCount; ++p)
        if (d.EdgeList[p] >= 0) found.push_back(d.Borders[d.EdgeList[p]].Pos);
    ASSERT_EQ(found.size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(found[k], expected[k]) << k;
}

TEST(LinearEdges, FlatOrRisingProfilesHaveNoEdges) {
    Bench b(20, 20);
    loadProfile(*b.d, std::vector<int>(50, 128));
    EXPECT_FALSE(b.d->searchborders(100, 1));
    std::vector<int> ramp;
    for (int i = 0; i < 200; ++i)
        ramp.push_back(i);
    loadProfile(*b.d, ramp);
    EXPECT_FALSE(b.d->searchborders(100, 1));
}

TEST(LinearEdges, SmallSwingsDoNotSplitAnElement) {
    Bench b(20, 20);
    std::vector<int> g = bars({2, 2, 2, 2, 2}, 5);
    g[27] = 226; // a 6-level ripple inside the light element of samples 25..34
    g[28] = 214;
    loadProfile(*b.d, g);
    ASSERT_TRUE(b.d->searchborders(200, 1));
    int edges = 0;
    for (int p = 0; p < b.d->EdgeCount; ++p)
        edges += b.d->EdgeList[p] >= 0;
    EXPECT_EQ(edges, 6);
}

// More swings than the border, edge and peak lists hold: the search ends at their capacity. The
// extremes are kept only when grading, so the peak list fills only then.
TEST(LinearEdges, DenseProfileEndsTheSearchAtCapacity) {
    for (int graded : {0, 1}) {
        SCOPED_TRACE(graded ? "graded" : "ungraded");
        Bench b(20, 20);
        b.d->setParamQ(graded);
        std::vector<int> g;
        for (int i = 0; i < kMaxSamples - 1; ++i)
            g.push_back(i % 2 ? 250 : 0);
        loadProfile(*b.d, g);
        EXPECT_TRUE(b.d->searchborders(50, 1));
        EXPECT_LE(b.d->EdgeCount, kMaxEdges);
        EXPECT_LE(b.d->BorderCount, kMaxBorders);
        EXPECT_LE(b.d->PQ.PeakCount, kMaxPeaks);
        if (graded) {
            EXPECT_GT(b.d->PQ.PeakCount, b.d->BorderCount);
        } else {
            EXPECT_EQ(b.d->PQ.PeakCount, 0);
        }
        float decodability = -1;
        bool qz = false, check = false;
        int limit = 50;
        EXPECT_LT(b.d->makelin(limit, 1, decodability, qz, check), 1);
    }
}

// A line of borders 4 samples apart laid by hand: the edge list holds the borders 2 and 3 of every four,
// the others wait as weak borders (contrast 30, too weak to pair with a re-admitted border). Taken from
// the end of the weak list, the re-admitted borders take every path of the retry: 60 after the last edge,
// 1 before the first (the list then starts with a placeholder), 0 removing that placeholder, 9 merging
// and moving edge 7 (a strong border of low contrast), 12 and 16 merging into their neighbours and
// leaving the list as it was (twice, so that a try is not made), 24 pairing with 25 (two edges more).
// Border 54 lies before the line's start (position -1), which gives no width.
void layRetryLine(T_L_Decoder& d, int smartMode, bool window) {
    d.TypeMask = 0; // no decoder: every try's run stays in the widths
    d.SmartMode = smartMode;
    d.ScanLen = 300;
    for (int i = 0; i < d.ScanLen; ++i) {
        d.ScanRow[i] = 20;
        d.ScanCol[i] = 50 + i;
    }
    constexpr int kBorders = 62;
    d.BorderCount = kBorders;
    d.EdgeCount = 0;
    for (int k = 0; k < kBorders; ++k) {
        const bool edge = k % 4 >= 2 && k < 60;
        d.Borders[k] = {4.0f * static_cast<float>(k) + 3.0f, edge ? 1000 : 30, -1,
                        edge ? uint8_t{1} : uint8_t{0}};
        if (edge) d.EdgeList[d.EdgeCount++] = k;
    }
    d.Borders[54].Pos = -1.0f;
    d.Borders[7].Contrast = 20;
    d.Borders[25].Contrast = 200;
    const int taken[] = {60, 1, 0, 9, 12, 16, 5, 24, 29, 33, 40, 45};
    d.WeakCount = 0;
    for (int t = static_cast<int>(std::size(taken)) - 1; t >= 0; --t) {
        const int k = taken[t];
        d.Borders[k].Contrast = 100;
        d.Borders[k].Rank = d.WeakCount;
        d.WeakBorders[d.WeakCount++] = k;
    }
    d.WinOn = window ? 1 : 0;
    d.WinFirst = -100000;
    d.WinLast = 100000;
}

// The retries keep the line's border positions and update them where the re-admitted border changed the
// list; the edge window's walk reads every place afresh. A window wider than the line excludes nothing, so
// both must leave the same widths, edges and list.
TEST(LinearWidths, RetriesKeepTheWidthsOfTheirEdgeList) {
    for (int smartMode : {0, -1}) {
        Bench kept(40, 400), walked(40, 400);
        layRetryLine(*kept.d, smartMode, false);
        layRetryLine(*walked.d, smartMode, true);
        float decodability = -1;
        bool qz = false, check = false;
        int limit = 200;
        const int a = kept.d->makelin(limit, 1, decodability, qz, check);
        const int b = walked.d->makelin(limit, 1, decodability, qz, check);
        const T_L_Decoder &k = *kept.d, &w = *walked.d;
        EXPECT_EQ(a, b);
        EXPECT_EQ(k.WeakCount, w.WeakCount) << "retries made";
        ASSERT_EQ(k.EdgeCount, w.EdgeCount);
        EXPECT_EQ(std::vector<int>(k.EdgeList, k.EdgeList + k.EdgeCount),
                  std::vector<int>(w.EdgeList, w.EdgeList + w.EdgeCount));
        EXPECT_EQ(k.LineElemCount, w.LineElemCount);
        EXPECT_EQ(k.LongestRun, w.LongestRun);
        ASSERT_EQ(k.ElemCount, w.ElemCount);
        EXPECT_EQ(std::vector<float>(k.Widths, k.Widths + k.ElemCount),
                  std::vector<float>(w.Widths, w.Widths + w.ElemCount));
        ASSERT_EQ(k.EdgePosCount, w.EdgePosCount);
        EXPECT_EQ(std::vector<float>(k.EdgePos, k.EdgePos + k.EdgePosCount),
                  std::vector<float>(w.EdgePos, w.EdgePos + w.EdgePosCount));
        EXPECT_EQ(k.WeakCount, 0) << "every weak border was re-admitted";
    }
}

// The edge window of a DataBar crossing line leaves out the edges before it, so the widths start later on
// the line: whether their first element is a bar is counted from where they start.
TEST(LinearWidths, EdgeWindowCountsThePolarityFromItsFirstWidth) {
    for (int leftOut : {0, 1, 2, 3}) {
        SCOPED_TRACE(leftOut);
        Bench b(20, 400);
        T_L_Decoder& d = *b.d;
        loadProfile(d, bars({1, 2, 1, 1, 3, 1, 2, 1, 1, 2, 1, 3, 1}, 4));
        ASSERT_TRUE(d.searchborders(200, 1));
        ASSERT_EQ(d.EdgePolarity, 1);
        d.WinOn = 1;
        // The walk keeps a width whose edges both lie past WinFirst - 10.
        const float from = leftOut == 0 ? 0 : d.Borders[d.EdgeList[leftOut - 1]].Pos + 1;
        d.WinFirst = static_cast<int>(from) + 10;
        d.WinLast = 100000;
        float decodability = -1;
        bool qz = false, check = false;
        int limit = 200;
        d.makelin(limit, 1, decodability, qz, check);
        EXPECT_EQ(d.EdgePolarity, leftOut % 2 == 0 ? 1 : 0);
    }
}

TEST(LinearWidths, FourElementsAreNeverDispatched) {
    Bench b(20, 20);
    loadProfile(*b.d, bars({1, 1, 1, 1}, 4));
    ASSERT_TRUE(b.d->searchborders(200, 1));
    float decodability = -1;
    bool qz = false, check = false;
    int limit = 200;
    EXPECT_EQ(b.d->makelin(limit, 1, decodability, qz, check), -1);
}

TEST(LinearWidths, ThresholdFromHistogram) {
    Bench b(20, 20);
    int hist[256] = {};
    int out = -1;
    hist[77] = 1000;
    EXPECT_FALSE(b.d->makeHist(1000, hist, out));
    EXPECT_EQ(out, 0);
    hist[77] = 500;
    hist[217] = 500;
    EXPECT_TRUE(b.d->makeHist(1000, hist, out));
    EXPECT_EQ(out, 42); // (217 - 77) x 3 / 10
    EXPECT_TRUE(b.d->WmakeHist(hist, 4, out));
    EXPECT_EQ(out, 42);
}

TEST(LinearGeometry, CrossingsAndMarks) {
    EXPECT_FALSE(T_L_Decoder::isCross({0, 0}, {0, 10}, {0, 5}, {0, 15})) << "collinear segments";
    EXPECT_TRUE(T_L_Decoder::isCross({0, 0}, {10, 10}, {10, 0}, {0, 10}));
    EXPECT_TRUE(T_L_Decoder::isCross({0, 0}, {10, 0}, {10, 0}, {10, 10})) << "touching at an end";
    EXPECT_FALSE(T_L_Decoder::isCross({0, 0}, {10, 0}, {11, 0}, {20, 5}));
    const AbsPos degenerate[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
    EXPECT_EQ(T_L_Decoder::checkCorners(1, degenerate), 1);
    EXPECT_EQ(T_L_Decoder::checkCorners(10, degenerate), -1);

    Bench cw(64, 64), ccw(64, 64);
    const int clockwise[8] = {8, 8, 8, 40, 30, 40, 30, 8};
    const int anticlockwise[8] = {8, 8, 30, 8, 30, 40, 8, 40};
    cw.d->MarkRect(clockwise);
    ccw.d->MarkRect(anticlockwise);
    int marked = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(cw.d->MarkGrid[r][c], ccw.d->MarkGrid[r][c]) << r << "," << c;
            marked += cw.d->MarkGrid[r][c];
        }
    EXPECT_EQ(marked, 6 * 9); // cell rows 2..7, cell columns 2..10
    // A segment ending in a marked cell crosses the symbol.
    EXPECT_TRUE(cw.d->isCrossBarcodeLine({20, 20}, {20, 60}));
    EXPECT_FALSE(cw.d->isCrossBarcodeLine({50, 0}, {50, 60}));
}

TEST(LinearGeometry, InspectionBand) {
    Bench b(200, 300);
    const AbsPos corners[4] = {{40, 50}, {140, 50}, {140, 250}, {40, 250}};
    int line = -1;
    EXPECT_GE(b.d->defInspectBand({90, 50}, {90, 250}, corners, true, 11, line), 0);
    EXPECT_EQ(line, 4);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(b.d->InspPoints[k][0], 50) << k;
        EXPECT_EQ(b.d->InspPoints[k + 10][0], 250) << k;
    }
    // Read points outside the band put the read line at the first or last place.
    EXPECT_GE(b.d->defInspectBand({10, 50}, {10, 250}, corners, true, 11, line), -1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(b.d->defInspectBand({230, 50}, {230, 250}, corners, true, 11, line), -1)
        << "points below the image";
    EXPECT_EQ(line, -1);
    const AbsPos shortSide[4] = {{40, 50}, {43, 50}, {43, 250}, {40, 250}};
    EXPECT_EQ(b.d->defInspectBand({41, 50}, {41, 250}, shortSide, true, 11, line), -1);
    EXPECT_EQ(line, -1);
}

} // namespace

namespace {

struct RunCase {
    const char* name;
    std::vector<int> modules; // element widths in modules, a bar first; 12 is a separating space
    int smartMode;
    int count;     // elements of the selected run
    int firstWide; // index of a 2-module element inside the selected run, -1 none
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class RunSelection : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunSelection, PicksTheLongestPlausibleRun) {
    const RunCase& c = GetParam();
    Bench b(20, 20);
    T_L_Decoder& d = *b.d;
    d.TypeMask = 0; // no decoder: the selected run stays in the widths
    d.SmartMode = c.smartMode;
    loadProfile(d, bars(c.modules, 4));
    ASSERT_TRUE(d.searchborders(200, 1));
    float decodability = -1;
    bool qz = false, check = false;
    int limit = 200;
    EXPECT_EQ(d.makelin(limit, 1, decodability, qz, check), -1);
    EXPECT_EQ(d.ElemCount, c.count);
    for (int i = 0; i < d.ElemCount; ++i)
        EXPECT_FLOAT_EQ(d.Widths[i], i == c.firstWide ? 8.0f : 4.0f) << i;
}

// A separator counts for the run after it, so a later run of equal length wins; an earlier run one
// element longer keeps its place.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunSelection,
    ::testing::Values(
        RunCase{"LongerLaterRun", {1, 1, 1, 1, 1, 12, 1, 1, 2, 1, 1, 1, 1}, 0, 7, 2},
        RunCase{"EqualRunsTakeTheLater", {2, 1, 1, 1, 1, 1, 1, 12, 1, 1, 1, 1, 1, 1, 1}, 0, 7, -1},
        RunCase{"LongerEarlierRunStays", {2, 1, 1, 1, 1, 1, 1, 1, 12, 1, 1, 1, 1, 1, 1, 1}, 1, 8, 0},
        RunCase{"EvenRunLosesItsLastElement", {2, 1, 1, 1, 1, 1, 1, 1, 12, 1, 1, 1, 1, 1, 1, 1}, 0, 7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
