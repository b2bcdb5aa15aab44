// The locator's stages on hand-made cell maps and images: shapes no encoder makes, and the
// limits (sizes, counts, degenerate geometry) each stage must hold.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "datamatrix/TDMDecoder.h"

namespace {

// An engine whose working image is a plain buffer the test paints.
struct Bench {
    std::unique_ptr<TDMDecoder> d;
    std::vector<uint8_t> pixels;
    int height, width;

    Bench(int h, int w, uint8_t grey = 255)
        : d(new TDMDecoder(h, w)), pixels(size_t(h) * w, grey), height(h), width(w) {
        for (int r = 0; r < h; r++)
            d->WorkRows[r] = pixels.data() + size_t(r) * w;
        d->WorkHeight = h;
        d->WorkWidth = w;
        d->CellBounds = TDMCellBounds{1, 1, h / 3 - 2, w / 3 - 2};
        for (int r = 0; r < d->CellMapRows; r++)
            for (int c = 0; c < d->CellMapCols; c++)
                d->CellRows[r][c] = dm::Examined_Flag;
    }
    void Fill(int r0, int c0, int r1, int c1, uint8_t grey) {
        for (int r = r0; r < r1; r++)
            for (int c = c0; c < c1; c++)
                pixels[size_t(r) * width + c] = grey;
    }
    void MarkCells(int r0, int c0, int r1, int c1, uint8_t bit) {
        for (int r = r0; r < r1; r++)
            for (int c = c0; c < c1; c++)
                d->CellRows[r][c] |= bit;
    }
};

TEST(DmGeometry, CheckAngleJudgesTheCorner) {
    EXPECT_EQ(CheckAngle(-20, 0, 0, 20), 1);   // right angle, counter-clockwise
    EXPECT_EQ(CheckAngle(0, 20, -20, 0), -1);  // turned the wrong way
    EXPECT_EQ(CheckAngle(-13, 0, 0, 20), -1);  // a side shorter than about 13.4 pixels
    EXPECT_EQ(CheckAngle(-20, 0, 0, 200), -1); // sides differ by more than eight times
    EXPECT_EQ(CheckAngle(-20, 0, -20, 20), 0); // 45 degrees
    // Sides of a large image square past 32 bits.
    EXPECT_EQ(CheckAngle(-40000, 0, 0, 40000), 1);
}

TEST(DmGeometry, LenfactorIntersectsAndRefusesParallels) {
    const TVector horizontal{10, 0, 0, 100};
    EXPECT_FLOAT_EQ(lenfactor(TVector{0, 30, 100, 0}, horizontal), 0.1f);
    EXPECT_EQ(lenfactor(TVector{0, 30, 0, 100}, horizontal), 0.0f);         // parallel
    EXPECT_EQ(lenfactor(TVector{0, 30, 1, 0}, TVector{10, 0, 0, 1}), 0.0f); // |det| exactly 1
}

TEST(DmGeometry, SquareSizeOfCorners) {
    EXPECT_GT(SquareSize({0, 0}, {10, 0}, {10, 10}), 0);
    EXPECT_LE(SquareSize({10, 10}, {10, 0}, {0, 0}), 0);
    EXPECT_LE(SquareSize({0, 0}, {5, 5}, {10, 10}), 0);
}

TEST(DmEdgeLines, WalksCountAndSpread) {
    Bench b(40, 60, 0);
    TLineInfo info{};
    EXPECT_EQ(b.d->Weight2(b.d->WorkRows, TVector{10, 5, 0, 30}, 0, 0, 30, info), 31);
    EXPECT_EQ(info.spread, 0);
    EXPECT_EQ(b.d->Weight2(b.d->WorkRows, TVector{10, 5, 0, 30}, 0, 0, 4, info), 0);
    // One edge in the middle of the walk: a small spread; alternating runs: a large one.
    b.Fill(0, 20, 40, 60, 255);
    b.d->Weight(b.d->WorkRows, TVector{10, 5, 0, 30}, 0, 30, info);
    EXPECT_EQ(info.count, 15);
    EXPECT_LE(info.spread, 1);
    for (int c = 0; c < 60; c++)
        b.Fill(20, c, 21, c + 1, (c / 3) % 2 ? 255 : 0);
    b.d->Weight(b.d->WorkRows, TVector{20, 5, 0, 48}, 0, 48, info);
    EXPECT_GE(info.spread, 6);
    EXPECT_EQ(b.d->Weight2(b.d->WorkRows, TVector{10, 5, 0, 30}, 0, 0, 10), 0);
    EXPECT_EQ(b.d->Weight2(b.d->WorkRows, TVector{10, 5, 0, 30}, 0, 0, 11), 6);
    // A segment leaving the image is measured up to the clamped end.
    EXPECT_EQ(b.d->Weight2(b.d->WorkRows, TVector{30, 50, 0, 500}, 255, 255, 100, info), 101);
}

// Interpolated samples: sample k of len lies at (a len + (a' - a) k) / (64 len) on each axis, a and a'
// the start and end scaled by 64. The samplers step from sample to sample; every pixel they read must
// be the one the closed form names, whatever the direction and however len relates to the length.
struct SampledLine {
    const char* name;
    TVector v;
    int len;
};

std::ostream& operator<<(std::ostream& out, const SampledLine& line) {
    return out << line.name;
}

class DmInterpolatedSamples : public ::testing::TestWithParam<SampledLine> {};

TEST_P(DmInterpolatedSamples, ReadThePixelsOfTheClosedForm) {
    const SampledLine& line = GetParam();
    Bench b(90, 120, 255);
    float r0, c0, r1, c1;
    b.d->AdjustVectorToArea(line.v, r0, c0, r1, c1);
    const int64_t a = int(64.0f * r0), a1 = int(64.0f * r1), e = int(64.0f * c0), e1 = int(64.0f * c1);
    const int len = line.len;
    auto at = [&](int k) {
        return std::make_pair(int((a * len + (a1 - a) * k) / (64 * len)),
                              int((e * len + (e1 - e) * k) / (64 * len)));
    };
    // Each sampled pixel alone is painted dark: the counts must be its multiplicity in the closed form.
    for (int k = 0; k < len; k++) {
        const auto [row, col] = at(k);
        b.Fill(row, col, row + 1, col + 1, 0);
        int plain = 0, weighted = 0, n = 0, m = 0;
        for (int j = 0; j < len; j++)
            if (at(j) == at(k)) plain++;
        for (int j = 1; j <= len - 2; j++) {
            const bool middle = j >= len / 4 && j < 3 * len / 4;
            n++;
            m += middle;
            if (at(j) == at(k)) weighted += middle ? 2 : 1;
        }
        EXPECT_EQ(b.d->Weight2(b.d->WorkRows, line.v, 0, 0, len), plain) << "sample " << k;
        EXPECT_EQ(b.d->Weight3(b.d->WorkRows, line.v, 0, 0, len), weighted * n / (n + m)) << "sample " << k;
        b.Fill(row, col, row + 1, col + 1, 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DmInterpolatedSamples,
    ::testing::Values(
        SampledLine{"Across", TVector{10.5f, 3.25f, 0, 100}, 100},
        SampledLine{"UpAndLeft", TVector{80.7f, 110.3f, -63.9f, -97.1f}, 41},
        SampledLine{"SteepDown", TVector{2.2f, 50.9f, 85.3f, -7.6f}, 97},
        SampledLine{"MoreSamplesThanPixels", TVector{40, 20, 13.3f, 17.7f}, 77},
        SampledLine{"FewerSamplesThanPixels", TVector{5.9f, 5.1f, 70.2f, 90.8f}, 11},
        SampledLine{"HalfPixelSteps", TVector{10, 5, 20, 40}, 40},
        SampledLine{"EndBeyondTheImage", TVector{60.4f, 100.6f, 200, 300}, 33},
        // From a pixel corner, steps a sub-step (1/(64 len) of a pixel) shorter than a pixel, or going up
        // and left a sub-step longer: sample 1 lies one sub-step below a whole pixel, where a coordinate
        // moved on a sub-step early shows.
        SampledLine{"JustShortOfThePixelDownRight", TVector{20, 10, 39.984375f, 39.984375f}, 40},
        SampledLine{"JustShortOfThePixelUpLeft", TVector{60, 80, -40.015625f, -40.015625f}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// The band test at its edges: levels 0 and 255, one-level bands and empty ones (lo above hi), on a
// page where every grey level lies on the lines. The counts must be the two-sided test's.
TEST_P(DmInterpolatedSamples, CountTheLevelsOfTheBand) {
    const SampledLine& line = GetParam();
    Bench b(90, 120);
    for (int r = 0; r < b.height; r++)
        for (int c = 0; c < b.width; c++)
            b.pixels[size_t(r) * b.width + c] = static_cast<uint8_t>((r * 37 + c * 11) % 256);
    float r0, c0, r1, c1;
    b.d->AdjustVectorToArea(line.v, r0, c0, r1, c1);
    const int64_t a = int(64.0f * r0), a1 = int(64.0f * r1), e = int(64.0f * c0), e1 = int(64.0f * c1);
    const int len = line.len;
    auto level = [&](int k) {
        const int row = int((a * len + (a1 - a) * k) / (64 * len)),
                  col = int((e * len + (e1 - e) * k) / (64 * len));
        return int(b.pixels[size_t(row) * b.width + col]);
    };
    const int bands[][2] = {{0, 0},   {0, 14}, {241, 255}, {255, 255}, {100, 100},
                            {0, 255}, {14, 0}, {255, 0},   {101, 100}};
    for (const auto& band : bands) {
        const int lo = band[0], hi = band[1];
        int plain = 0, weighted = 0, n = 0, m = 0;
        for (int k = 0; k < len; k++)
            plain += level(k) >= lo && level(k) <= hi;
        for (int k = 1; k <= len - 2; k++) {
            const bool middle = k >= len / 4 && k < 3 * len / 4;
            n++;
            m += middle;
            if (level(k) >= lo && level(k) <= hi) weighted += middle ? 2 : 1;
        }
        const int weight = weighted * n / (n + m);
        EXPECT_EQ(b.d->Weight2(b.d->WorkRows, line.v, lo, hi, len), plain) << lo << ".." << hi;
        EXPECT_EQ(b.d->Weight3(b.d->WorkRows, line.v, lo, hi, len), weight) << lo << ".." << hi;
        for (int need : {weight, weight + 1})
            EXPECT_EQ(b.d->Weight3Reaches(b.d->WorkRows, line.v, lo, hi, len, need), weight >= need)
                << lo << ".." << hi << " need " << need;
        for (int need : {plain, plain + 1})
            EXPECT_EQ(b.d->Weight2Reaches(b.d->WorkRows, line.v, lo, hi, len, need), plain >= need)
                << lo << ".." << hi << " need " << need;
    }
}

struct MarkCase {
    const char* name;
    int locateMode;
    uint8_t centre, ring, oneSample;
    uint8_t expected;
};

class DmCellMarking : public ::testing::TestWithParam<MarkCase> {};

TEST_P(DmCellMarking, ClassesTheCell) {
    const MarkCase& c = GetParam();
    Bench b(30, 30);
    b.d->OptMode.LocateMode = c.locateMode;
    b.Fill(0, 0, 30, 30, c.ring);
    b.Fill(15, 15, 16, 16, c.centre);
    b.Fill(15, 18, 16, 19, c.oneSample); // the (0, 3) sample of cell (5, 5)
    b.d->CellBounds = TDMCellBounds{5, 5, 5, 5};
    b.d->MarkBW_33();
    EXPECT_EQ(b.d->CellRows[5][5], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, DmCellMarking,
    ::testing::Values(MarkCase{"Dark", 0, 0, 0, 0, dm::Examined_Flag | dm::Black_Flag},
                      MarkCase{"Grey", 0, 128, 128, 128, dm::Examined_Flag},
                      MarkCase{"GreyTolerant", 1, 128, 128, 128, dm::Examined_Flag | dm::Contrast_Flag},
                      MarkCase{"DarkWithOneLightSample", 0, 0, 0, 255,
                               dm::Examined_Flag | dm::Black_Flag | dm::Contrast_Flag},
                      MarkCase{"Light", 0, 255, 255, 255, dm::Examined_Flag | dm::White_Flag}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DmCellMarking2, CellHoldingZeroIsLeftAndItsNeighbourIsStillMarked) {
    // Near-saturated grey counts in the second marking: 40 as ink, 215 as paper.
    Bench b(30, 30, 215);
    b.Fill(0, 0, 30, 17, 40);
    b.d->CellBounds = TDMCellBounds{5, 4, 5, 6};
    b.d->CellRows[5][5] = 0;
    b.d->MarkBW_33_2();
    EXPECT_EQ(b.d->CellRows[5][4], dm::Examined_Flag | dm::Black_Flag);
    EXPECT_EQ(b.d->CellRows[5][5], 0);
    // Cell (5, 6) is centred on pixel column 18: paper, with its left samples (column 15, 16) on ink.
    EXPECT_EQ(b.d->CellRows[5][6], dm::Examined_Flag | dm::White_Flag | dm::Contrast_Flag);
}

TEST(DmSpotCorners, FilledSquareGivesFourCorners) {
    Bench b(150, 150);
    b.MarkCells(10, 12, 30, 32, dm::C_Flag);
    b.d->GetSpotCorners(20, 20, dm::C_Flag);
    ASSERT_EQ(b.d->CornerCount, 4);
    EXPECT_EQ(b.d->FourthCornerFound, 1);
    EXPECT_EQ(b.d->SpotCellCount, 400);
    // Counter-clockwise on screen; every corner is a corner cell of the square.
    for (const TDMPoint& p : b.d->LCorners) {
        EXPECT_TRUE(p.row == 10 || p.row == 29);
        EXPECT_TRUE(p.col == 12 || p.col == 31);
    }
    const TDMPoint* p = b.d->LCorners;
    const float turn =
        (p[0].col - p[1].col) * (p[2].row - p[1].row) - (p[0].row - p[1].row) * (p[2].col - p[1].col);
    EXPECT_GT(turn, 0);
    // The flood cleared the bit: the spot starts no second candidate.
    EXPECT_EQ(b.d->CellRows[20][20] & dm::C_Flag, 0);
}

TEST(DmSpotCorners, SpotsOfThirteenCellsOrFewerGiveNone) {
    Bench b(150, 150);
    // An L of 8 + 6 cells: 14 cells with a clear right angle.
    b.MarkCells(10, 10, 18, 11, dm::B_Flag);
    b.MarkCells(17, 11, 18, 17, dm::B_Flag);
    b.d->GetSpotCorners(10, 10, dm::B_Flag);
    EXPECT_GE(b.d->CornerCount, 3);
    // The same L one cell shorter.
    b.MarkCells(30, 10, 37, 11, dm::B_Flag);
    b.MarkCells(36, 11, 37, 17, dm::B_Flag);
    b.d->GetSpotCorners(30, 10, dm::B_Flag);
    EXPECT_EQ(b.d->SpotCellCount, 13);
    EXPECT_EQ(b.d->CornerCount, 0);
}

TEST(DmSpotCorners, TriangleIsCompletedAsParallelogram) {
    Bench b(150, 150);
    for (int r = 0; r < 20; r++)
        b.MarkCells(10 + r, 10, 11 + r, 11 + r, dm::B_Flag);
    b.d->GetSpotCorners(15, 10, dm::B_Flag);
    ASSERT_EQ(b.d->CornerCount, 3);
    const TDMPoint c0 = b.d->LCorners[0], c1 = b.d->LCorners[1], c2 = b.d->LCorners[2];
    ASSERT_TRUE(b.d->CornersToDibit(dm::B_Flag));
    EXPECT_EQ(b.d->CornerCount, 4);
    EXPECT_EQ(b.d->InkLevel, 0);
    EXPECT_FLOAT_EQ(b.d->LCorners[3].row, 3 * (c2.row + c0.row - c1.row) + 0.5f);
    EXPECT_FLOAT_EQ(b.d->LCorners[3].col, 3 * (c2.col + c0.col - c1.col) + 0.5f);
}

TEST(DmSpotCorners, ClearedAreaIsAlreadyMarked) {
    Bench b(150, 150);
    const TDMPoint square[4] = {{30, 30}, {90, 30}, {90, 90}, {30, 90}};
    std::copy(square, square + 4, b.d->Corners);
    EXPECT_EQ(b.d->ClearCBitRect(), 0); // no spot kept: the new spot count
    EXPECT_EQ(b.d->CellRows[20][20], 0);
    EXPECT_EQ(b.d->ClearCBitRect(), dm::AlreadyMarked);
}

TEST(DmSpotCorners, SpotsAreKeptLargestFirst) {
    Bench b(600, 600);
    b.d->DeepSearch = 1;
    auto keep = [&](float top, float side) {
        b.d->LCorners[0] = {top, 10};
        b.d->LCorners[1] = {top + side, 10};
        b.d->LCorners[2] = {top + side, 10 + side};
        b.d->LCorners[3] = {top, 10 + side};
        b.d->InkLevel = 0;
        b.d->CollectSpotCorners();
    };
    keep(10, 10.9f); // area 100: too small
    EXPECT_EQ(b.d->SpotCandidateCount, 0);
    for (int i = 0; i < dm::maxspotQ; i++)
        keep(20 + 40 * i, 12 + i);
    EXPECT_EQ(b.d->SpotCandidateCount, dm::maxspotQ);
    EXPECT_EQ(b.d->SpotCandidates[0].area, 23 * 23);
    keep(500, 11.5f); // smaller than all twelve: dropped
    EXPECT_EQ(b.d->SpotCandidates[dm::maxspotQ - 1].area, 12 * 12);
    keep(540, 30); // larger than all: first, the smallest falls off
    EXPECT_EQ(b.d->SpotCandidates[0].area, 30 * 30);
    EXPECT_EQ(b.d->SpotCandidates[dm::maxspotQ - 1].area, 13 * 13);
}

TEST(DmLShape, SolidSidesTwoAndThreeTurnTheCornersByTwo) {
    Bench b(120, 120);
    b.d->InkLevel = 0;
    b.d->CornerCount = 4;
    // An L of ink along the bottom and the left of the box 30..90, seen with its corners
    // numbered from the top-right: solid sides 2 (bottom-left to ...) and 3.
    b.Fill(30, 30, 90, 34, 0); // left column
    b.Fill(86, 30, 90, 90, 0); // bottom row
    const TDMPoint outline[4] = {{90, 90}, {30, 90}, {30, 30}, {90, 30}};
    std::copy(outline, outline + 4, b.d->LCorners);
    ASSERT_TRUE(b.d->Check_L_shape());
    EXPECT_FLOAT_EQ(b.d->LCorners[0].row, 30); // old corner 2: top of the solid column
    EXPECT_FLOAT_EQ(b.d->LCorners[1].row, 90); // old corner 3: the vertex
    EXPECT_FLOAT_EQ(b.d->LCorners[1].col, 30);
    EXPECT_EQ(b.d->SolidSide[0] + b.d->SolidSide[1], 2);
    // A filled square has four solid sides and no L.
    b.Fill(30, 30, 90, 90, 0);
    std::copy(outline, outline + 4, b.d->LCorners);
    EXPECT_FALSE(b.d->Check_L_shape());
}

TEST(DmLShape, ArmsGrowWhileInkContinues) {
    Bench b(120, 120);
    b.d->InkLevel = 0;
    b.Fill(20, 30, 100, 34, 0);
    const TDMPoint outline[4] = {{60, 30}, {90, 30}, {90, 60}, {60, 60}};
    std::copy(outline, outline + 4, b.d->LCorners);
    EXPECT_EQ(b.d->Extend_L_Bounds(), 1);
    // An arm of 30 pixels tries at most 6 steps of one pixel (k < 30 / 4).
    EXPECT_FLOAT_EQ(b.d->LCorners[0].row, 54);
    EXPECT_FLOAT_EQ(b.d->LCorners[2].col, 60); // no ink past the bottom arm's end
}

} // namespace

namespace {

// Evenly spread changes give a spread of about 100 / 12; on a long walk across a large image
// the squared positions pass 32 bits.
TEST(DmEdgeLines, SpreadOfALongWalk) {
    Bench b(6, 6010, 0);
    for (int c = 0; c < 6010; c += 2)
        b.Fill(0, c, 6, c + 1, 255);
    TLineInfo info{};
    b.d->Weight(b.d->WorkRows, TVector{3, 2, 0, 6000}, 0, 6000, info);
    EXPECT_EQ(info.count, 3000);
    EXPECT_GE(info.spread, 7);
    EXPECT_LE(info.spread, 9);
}

} // namespace
