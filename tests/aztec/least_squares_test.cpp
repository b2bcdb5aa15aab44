// The least-squares line the ring sides are fitted with: its answers, and its line against the plain
// column-by-column solver on the rows (u, 1, w), bit for bit.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aztec/projective.h"

namespace {

using az::xFloat;

// Modified Gram-Schmidt one column at a time, each sum over the rows in order.
bool ColumnByColumn(xFloat* A, xFloat* X, xFloat* R, xFloat* Q, int ld, int n, int m) {
    for (int j = 0; j < m; ++j) {
        float s = 0;
        for (int r = 0; r < n; ++r) {
            Q[r * ld + j] = A[r * ld + j];
            s += Q[r * ld + j].value * Q[r * ld + j].value;
        }
        if (!(s > 0)) {
            if (j < m - 1) return false;
            break;
        }
        for (int l = j + 1; l < m; ++l) {
            float t = 0;
            for (int r = 0; r < n; ++r)
                t += A[r * ld + l].value * Q[r * ld + j].value;
            R[j * ld + l] = t / s;
            for (int r = 0; r < n; ++r)
                A[r * ld + l] = A[r * ld + l] - R[j * ld + l] * Q[r * ld + j];
        }
    }
    for (int i = m - 2; i >= 0; --i) {
        xFloat x = R[i * ld + m - 1];
        for (int l = i + 1; l <= m - 2; ++l)
            x = x - R[i * ld + l] * X[l];
        X[i] = x;
    }
    return true;
}

// Points (u, w) as the fit reads them.
auto PointsAt(const std::vector<int>& u, const std::vector<int>& w) {
    return [&u, &w](int i, int& pu, int& pw) {
        pu = u[static_cast<size_t>(i)];
        pw = w[static_cast<size_t>(i)];
    };
}

TEST(LeastSquares, FitsALine) {
    const std::vector<int> u = {0, 1, 2, 3}, w = {1, 3, 5, 8};
    xFloat slope = 9, constant = 9;
    ASSERT_TRUE(az::FitLine(4, PointsAt(u, w), slope, constant));
    EXPECT_NEAR(slope.value, 2.3f, 1e-5f);
    EXPECT_NEAR(constant.value, 0.8f, 1e-5f);
}

// A singular system leaves the caller's line as it was.
TEST(LeastSquares, SingularFails) {
    const std::vector<int> u = {7, 7, 7, 7, 7}, w = {9, 9, 9, 9, 9};
    xFloat slope = 4, constant = 5;
    EXPECT_FALSE(az::FitLine(5, PointsAt(u, w), slope, constant)) << "one point repeated";
    EXPECT_FALSE(az::FitLine(0, PointsAt(u, w), slope, constant)) << "no points";
    EXPECT_EQ(slope.value, 4);
    EXPECT_EQ(constant.value, 5);
}

// Ring sides as the fits see them: pixel points along a line with steps, a vertical side (x = c),
// exact lines (the right-hand column reduces to zero), one row, and 200 rows.
struct SideCase {
    const char* name;
    int rows;
    float slope, offset;
    int jitter; // pixel steps added to the right-hand column
};

void PrintTo(const SideCase& c, std::ostream* os) {
    *os << c.name;
}

class LeastSquaresSides : public testing::TestWithParam<SideCase> {};

TEST_P(LeastSquaresSides, SameAsColumnByColumn) {
    const SideCase& k = GetParam();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(-k.jitter, k.jitter);
    constexpr int ld = 3;
    std::vector<xFloat> a(static_cast<size_t>(k.rows * ld));
    std::vector<int> u(static_cast<size_t>(k.rows)), w(static_cast<size_t>(k.rows));
    for (int r = 0; r < k.rows; ++r) {
        const int x = 100 + r;
        u[static_cast<size_t>(r)] = x;
        w[static_cast<size_t>(r)] =
            static_cast<int>(k.slope * static_cast<float>(x) + k.offset) + step(random);
        a[static_cast<size_t>(r * ld)] = x;
        a[static_cast<size_t>(r * ld + 1)] = 1;
        a[static_cast<size_t>(r * ld + 2)] = w[static_cast<size_t>(r)];
    }
    std::vector<xFloat> q(a.size(), 5);
    xFloat want[3] = {9, 9, 9}, r[9] = {};
    xFloat slope = 9, constant = 9;
    const bool got = az::FitLine(k.rows, PointsAt(u, w), slope, constant);
    ASSERT_EQ(got, ColumnByColumn(a.data(), want, r, q.data(), ld, k.rows, 3));
    if (!got) return;
    EXPECT_EQ(std::memcmp(&slope, &want[0], sizeof slope), 0) << "slope";
    EXPECT_EQ(std::memcmp(&constant, &want[1], sizeof constant), 0) << "constant";
}

// Both forms from one pair of passes: each the line FitLine gives for it, to the bit, or neither.
TEST_P(LeastSquaresSides, BothFormsAsEachAlone) {
    const SideCase& k = GetParam();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(-k.jitter, k.jitter);
    std::vector<int> x(static_cast<size_t>(k.rows)), y(static_cast<size_t>(k.rows));
    for (int r = 0; r < k.rows; ++r) {
        x[static_cast<size_t>(r)] = 100 + r;
        y[static_cast<size_t>(r)] =
            static_cast<int>(k.slope * static_cast<float>(100 + r) + k.offset) + step(random);
    }
    bool fitted[2] = {};
    xFloat slope[2] = {7, 7}, constant[2] = {8, 8};
    az::FitBothLines(k.rows, PointsAt(x, y), fitted, slope, constant);
    for (int form = 0; form < 2; ++form) {
        xFloat aloneSlope = 7, aloneConstant = 8;
        const bool alone = form == 0 ? az::FitLine(k.rows, PointsAt(x, y), aloneSlope, aloneConstant)
                                     : az::FitLine(k.rows, PointsAt(y, x), aloneSlope, aloneConstant);
        ASSERT_EQ(fitted[form], alone) << "form " << form;
        EXPECT_EQ(std::memcmp(&slope[form], &aloneSlope, sizeof aloneSlope), 0) << "form " << form;
        EXPECT_EQ(std::memcmp(&constant[form], &aloneConstant, sizeof aloneConstant), 0) << "form " << form;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fits, LeastSquaresSides,
    testing::Values(SideCase{"Shallow", 60, 0.25f, 40, 1}, SideCase{"Steep", 60, 7.5f, -300, 2},
                    SideCase{"Flat", 120, 0, 80, 0}, SideCase{"Exact", 50, 2, 3, 0},
                    SideCase{"OneRow", 1, 1, 0, 0}, SideCase{"TwoRows", 2, -1.5f, 400, 1},
                    SideCase{"FullTable", 200, -0.8f, 500, 3}),
    [](const testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

} // namespace
