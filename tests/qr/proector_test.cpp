/*
 * Tests Proector, which maps a point (u, v) of the unit square onto the quadrilateral given to
 * init. The corners come in the order (0,0), (1,0), (0,1), (1,1), as x, y pairs. Calc returns
 * nonzero when the point is accepted and writes it as floats or as rounded ints. Refused points,
 * and every point of a degenerate map, give 0 and zeroed outputs.
 */
#include <gtest/gtest.h>

#include "qr/projective.h"

#include <cmath>
#include <limits>

namespace {

TEST(Proector, SquareIsAffine) {
    Proector p;
    // An axis-aligned square needs no perspective terms, so the centre of the unit square lands on
    // (5, 5).
    p.init(0, 0, 10, 0, 0, 10, 10, 10);
    EXPECT_EQ(p.degenerate, 0);
    EXPECT_FLOAT_EQ(p.g, 0);
    EXPECT_FLOAT_EQ(p.h, 0);
    float x = 0, y = 0;
    EXPECT_FLOAT_EQ(p.Calc(0.5f, 0.5f, x, y), 1);
    EXPECT_FLOAT_EQ(x, 5);
    EXPECT_FLOAT_EQ(y, 5);
}

TEST(Proector, CornersMapToTheUnitSquareCorners) {
    Proector p;
    p.init(10, 20, 110, 25, 5, 118, 100, 130);
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        float x = 0, y = 0;
        EXPECT_NE(p.Calc(uv[i][0], uv[i][1], x, y), 0);
        // corners keeps the eight init arguments in order, so corner i is (corners[2i], corners[2i
        // + 1]).
        EXPECT_NEAR(x, p.corners[2 * i], 1e-3);
        EXPECT_NEAR(y, p.corners[2 * i + 1], 1e-3);
    }
}

TEST(Proector, DegenerateOrInvalidCornersRefuseEveryPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The sets are collinear corners, all corners on one point, and a NaN coordinate.
    const float sets[][8] = {
        {0, 0, 1, 1, 2, 2, 3, 3}, {5, 5, 5, 5, 5, 5, 5, 5}, {nan, 0, 10, 0, 0, 10, 10, 10}};
    for (const auto& c : sets) {
        Proector p;
        p.init(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        float x = 1, y = 1;
        int ix = 1, iy = 1;
        EXPECT_EQ(p.Calc(0.3f, 0.6f, x, y), 0);
        EXPECT_EQ(p.Calc(0.3f, 0.6f, ix, iy), 0);
        // The outputs start at 1, so these sums show that a refused call writes zeros.
        EXPECT_EQ(x + y, 0);
        EXPECT_EQ(ix + iy, 0);
    }
}

// w = 1 + g u: with g chosen directly the bounds of the accepted band can be probed exactly.
TEST(Proector, DenominatorBandIsInclusiveInDouble) {
    Proector p;
    p.init(0, 0, 10, 0, 0, 10, 10, 10);
    p.h = 0;
    float x = 0, y = 0;
    p.g = 0.3f; // 1.29999995f
    EXPECT_NE(p.Calc(1, 0, x, y), 0);
    p.g = -0.2f; // 0.80000001f
    EXPECT_NE(p.Calc(1, 0, x, y), 0);
    p.g = 0.31f;
    EXPECT_EQ(p.Calc(1, 0, x, y), 0);
}

TEST(Proector, RoundingAddsHalfAndTruncates) {
    Proector p;
    // x is -0.7 + 0.5 = -0.2, truncated to 0. y is 4.5 + 0.5 = 5.
    p.init(-0.7f, 4.5f, 9.3f, 4.5f, -0.7f, 14.5f, 9.3f, 14.5f);
    int x = 9, y = 9;
    p.Calc(0, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 5);
}

TEST(Proector, PositionsBeyondIntRangeAreRefused) {
    Proector p;
    // The far corners give positions near 1e12, far beyond int.
    p.init(0, 0, 1e12f, 0, 0, 1e12f, 1e12f, 1e12f);
    int x = 1, y = 1;
    EXPECT_EQ(p.Calc(1, 1, x, y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

} // namespace
