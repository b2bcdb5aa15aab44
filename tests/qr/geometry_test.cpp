// The geometric checks of the engine on hand-made candidates and outlines: what a triple of finder
// candidates must look like, and which outlines are accepted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "qr/TQRDecoder.h"

namespace {

std::unique_ptr<TQRDecoder> engine(int geometryMode = 0) {
    auto d = std::make_unique<TQRDecoder>(0, 0);
    d->options = {1, 1, 3, 0, 0, 0, 0, 0, 0, geometryMode};
    return d;
}

// A candidate at (row, col) of the given size whose centre square is an upright square of half width 4.
Area candidate(int row, int col, int size = 12) {
    Area a{};
    a.row = static_cast<int16_t>(row);
    a.column = static_cast<int16_t>(col);
    a.size = static_cast<int16_t>(size);
    const int16_t r = a.row, c = a.column;
    a.corners[0] = {static_cast<int16_t>(c - 4), static_cast<int16_t>(r - 4)};
    a.corners[1] = {static_cast<int16_t>(c - 4), static_cast<int16_t>(r + 4)};
    a.corners[2] = {static_cast<int16_t>(c + 4), static_cast<int16_t>(r + 4)};
    a.corners[3] = {static_cast<int16_t>(c + 4), static_cast<int16_t>(r - 4)};
    return a;
}

TEST(QrGeometry, OrientationPutsTheCornerFinderInTheMiddle) {
    auto d = engine();
    Area t[3] = {candidate(100, 100), candidate(100, 200), candidate(200, 100)};
    d->defineOrientation(t);
    EXPECT_EQ(t[0].row, 200);
    EXPECT_EQ(t[0].column, 100);
    EXPECT_EQ(t[1].row, 100);
    EXPECT_EQ(t[1].column, 100);
    EXPECT_EQ(t[2].row, 100);
    EXPECT_EQ(t[2].column, 200);
    EXPECT_TRUE(d->checkCorrect(t));
}

struct TripleCase {
    const char* name;
    int geometryMode;
    double angleDegrees; // at the corner finder
    double sideRatio;    // second side / first side
    bool accepted;
};

void PrintTo(const TripleCase& c, std::ostream* os) {
    *os << c.name;
}

class TripleShape : public testing::TestWithParam<TripleCase> {};

TEST_P(TripleShape, AngleAndSides) {
    const TripleCase& c = GetParam();
    auto d = engine(c.geometryMode);
    const double a = c.angleDegrees * 3.14159265358979 / 180;
    const double side = 100;
    // Corner at (300, 300); the first finder straight below it, the third turned by the angle.
    Area t[3] = {candidate(300 + static_cast<int>(side), 300), candidate(300, 300), candidate(0, 0)};
    t[2].row = static_cast<int16_t>(300 + std::lround(side * c.sideRatio * std::cos(a)));
    t[2].column = static_cast<int16_t>(300 + std::lround(side * c.sideRatio * std::sin(a)));
    // The corner square is upright: its axes follow the first side exactly and the second within the
    // 0.97 cosine up to about 104 degrees.
    EXPECT_EQ(d->checkCorrect(t), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Triples, TripleShape,
                         testing::Values(TripleCase{"RightAngle", 0, 90, 1.0, true},
                                         TripleCase{"WideAngle", 0, 100, 1.0, true},
                                         TripleCase{"TooWideAngle", 0, 120, 1.0, false},
                                         TripleCase{"SixtyDegrees", 0, 60, 1.0, false},
                                         TripleCase{"SidesTwiceAsLong", 0, 90, 1.95, true},
                                         TripleCase{"SidesFactor2Point1", 0, 90, 2.1, false},
                                         TripleCase{"Factor1Point8Alternative", 1, 90, 1.8, false},
                                         TripleCase{"Factor1Point6Alternative", 1, 90, 1.6, true}),
                         [](const testing::TestParamInfo<TripleCase>& info) { return info.param.name; });

TEST(QrGeometry, CentreSquareMustFollowTheSides) {
    auto d = engine();
    Area t[3] = {candidate(200, 100), candidate(100, 100), candidate(100, 200)};
    // A corner square of fewer than 9 pixels leaves the corners at 0: its axes have no length.
    for (cr_item& q : t[1].corners)
        q = {0, 0};
    EXPECT_FALSE(d->checkCorrect(t));
}

struct LeanCase {
    const char* name;
    int half;             // half width of the corner square, pixels
    double leanDegrees;   // the square turned off the triple's sides
    bool strict, leaning; // accepted by the check, and by the check of the path that tries leaning squares
};

void PrintTo(const LeanCase& c, std::ostream* os) {
    *os << c.name;
}

class LeaningSquare : public testing::TestWithParam<LeanCase> {};

// The corner square of a symbol with 2 px modules, found as the extreme pixels of a blurred fill, leans
// off the triple's sides by up to about 25 degrees, a photo's larger square by up to about 15; a large
// square leaning further or one turned halfway never passes.
TEST_P(LeaningSquare, SmallSquaresMayLeanOnTheLeaningPath) {
    const LeanCase& c = GetParam();
    auto d = engine();
    Area t[3] = {candidate(200, 100), candidate(100, 100), candidate(100, 200)};
    const double a = c.leanDegrees * 3.14159265358979 / 180;
    static constexpr int signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}; // (column, row)
    for (int i = 0; i < 4; ++i) {
        const double x = signs[i][0] * c.half, y = signs[i][1] * c.half;
        t[1].corners[i] = {static_cast<int16_t>(100 + std::lround(x * std::cos(a) - y * std::sin(a))),
                           static_cast<int16_t>(100 + std::lround(x * std::sin(a) + y * std::cos(a)))};
    }
    EXPECT_EQ(d->checkCorrect(t), c.strict);
    EXPECT_EQ(d->checkCorrect(t, true), c.leaning);
}

INSTANTIATE_TEST_SUITE_P(Squares, LeaningSquare,
                         testing::Values(LeanCase{"SmallUpright", 3, 0, true, true},
                                         LeanCase{"SmallLeaning20", 3, 20, false, true},
                                         LeanCase{"SmallHalfway", 3, 45, false, false},
                                         LeanCase{"LargeLeaning16", 12, 16, false, true},
                                         LeanCase{"LargeLeaning30", 12, 30, false, false}),
                         [](const testing::TestParamInfo<LeanCase>& info) { return info.param.name; });

TEST(QrGeometry, OutlineTurningOrder) {
    auto d = engine();
    const cr_item_float upright[4] = {{0, 100}, {0, 0}, {100, 0}, {100, 100}};
    const cr_item_float reversed[4] = {{100, 0}, {0, 0}, {0, 100}, {100, 100}};
    std::copy(upright, upright + 4, d->geom.outerCorners);
    EXPECT_TRUE(d->checkCorrectBorder());
    std::copy(reversed, reversed + 4, d->geom.outerCorners);
    EXPECT_FALSE(d->checkCorrectBorder());
}

TEST(QrGeometry, LinesKeepTheOriginOnTheirInnerSide) {
    float line[3];
    TQRDecoder::getCoeff(10, -50, 10, 50, line);
    EXPECT_FLOAT_EQ(line[0] * line[0] + line[1] * line[1], 1);
    EXPECT_FLOAT_EQ(line[2], -10);
    EXPECT_GT(line[0] * 12 + line[1] * 0 + line[2], 0); // beyond the line, away from the origin
    TQRDecoder::getCoeff(3, 3, 3, 3, line);
    EXPECT_EQ(line[0], 0);
    EXPECT_EQ(line[1], 0);
    EXPECT_EQ(line[2], 0);
}

// Preliminary corners lie 2.64 finder sizes beyond each finder centre, away from the symbol centre.
TEST(QrGeometry, PreliminaryCornersBeyondTheFinders) {
    auto d = engine();
    d->workRows = 400;
    d->workCols = 400;
    Area t[3] = {candidate(250, 100, 15), candidate(100, 100, 15), candidate(100, 250, 15)};
    d->QRImageCreate(t);
    d->definePrefBorder();
    const float reach = 2.64f * 15 / std::sqrt(2.0f);
    EXPECT_NEAR(d->geom.prefCorners[1].col, 100 - reach, 1);
    EXPECT_NEAR(d->geom.prefCorners[1].row, 100 - reach, 1);
    EXPECT_NEAR(d->geom.prefCorners[3].col, 250 + reach, 1);
    EXPECT_NEAR(d->geom.prefCorners[3].row, 250 + reach, 1);
}

} // namespace

namespace {

// Border points so scattered that every one is discarded while clustering (none continues the one
// before, and a cluster of one point is too small to keep): the side has no cluster at all, and the
// vote must answer that no line was found rather than read before the first cluster.
TEST(QrGeometry, SideWithoutClustersHasNoLine) {
    auto d = engine();
    d->geom.moduleSize = 10;
    d->geom.meanSize = 30;
    d->geom.centre = {200, 200};
    d->pathACount = d->pathBCount = 12;
    for (int i = 0; i < 12; ++i) {
        d->pathA[i] = {static_cast<int16_t>(20 * i), static_cast<int16_t>(20 * i)};
        d->pathB[i] = {static_cast<int16_t>(400 - 20 * i), static_cast<int16_t>(20 * i)};
    }
    EXPECT_EQ(d->initBorderLine(0), 2);
}

// A side broken into as many clusters as the fit holds still gets its line from a bounded vote.
TEST(QrGeometry, SideOfManyClustersStillVotes) {
    auto d = engine();
    d->geom.moduleSize = 2;
    d->geom.meanSize = 6;
    d->geom.centre = {200, 200};
    d->searchBudget = 1LL << 40;
    // Clusters of two points along column 20, each a few pixels below the last: a straight side.
    const int n = 2 * (lengthBorderitems - 1);
    d->pathACount = d->pathBCount = n;
    for (int i = 0; i < n; ++i) {
        const int16_t row = static_cast<int16_t>(10 + (i / 2) * 5 + i % 2);
        d->pathA[i] = {20, row};
        d->pathB[i] = {380, row};
    }
    ASSERT_EQ(d->initBorderLine(0), 0);
    EXPECT_GT(d->clusterCount, 100);
    // Both lines are the columns 20 and 380: a x column + c = 0 with b = 0.
    EXPECT_NEAR(std::fabs(d->lines[0][0]), 1, 1e-3);
    EXPECT_NEAR(d->lines[0][2] / d->lines[0][0], -20, 0.5);
    EXPECT_NEAR(d->lines[2][2] / d->lines[2][0], -380, 0.5);
}

} // namespace
