// The least-squares solver the ring sides are fitted with: its answers, and every value it leaves
// (solution, factors, reduced columns) against the plain column-by-column form, bit for bit.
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

TEST(LeastSquares, FitsALine) {
    az::T_MGSN<200, 3> fit;
    fit.Clear(3);
    const float rows[4][3] = {{0, 1, 1}, {1, 1, 3}, {2, 1, 5}, {3, 1, 8}};
    for (const auto& r : rows) {
        const xFloat row[3] = {r[0], r[1], r[2]};
        ASSERT_TRUE(fit.Add(row));
    }
    ASSERT_TRUE(fit.MGSN());
    EXPECT_NEAR(fit.X[0].value, 2.3f, 1e-5f);
    EXPECT_NEAR(fit.X[1].value, 0.8f, 1e-5f);
}

TEST(LeastSquares, OnePointRepeatedFails) {
    az::T_MGSN<200, 3> fit;
    fit.Clear(3);
    for (int i = 0; i < 5; ++i) {
        const xFloat row[3] = {7, 1, 9};
        ASSERT_TRUE(fit.Add(row));
    }
    EXPECT_FALSE(fit.MGSN());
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
    for (int r = 0; r < k.rows; ++r) {
        const float x = static_cast<float>(100 + r);
        a[static_cast<size_t>(r * ld)] = x;
        a[static_cast<size_t>(r * ld + 1)] = 1;
        a[static_cast<size_t>(r * ld + 2)] =
            static_cast<float>(static_cast<int>(k.slope * x + k.offset) + step(random));
    }
    std::vector<xFloat> a2 = a, q(a.size(), 5), q2(a.size(), 5);
    xFloat x[3] = {9, 9, 9}, x2[3] = {9, 9, 9}, r[9] = {}, r2[9] = {};
    const bool got = az::MGSN_X(a.data(), x, r, q.data(), ld, k.rows, 3);
    const bool want = ColumnByColumn(a2.data(), x2, r2, q2.data(), ld, k.rows, 3);
    ASSERT_EQ(got, want);
    auto same = [](const std::vector<xFloat>& u, const std::vector<xFloat>& v) {
        return std::memcmp(u.data(), v.data(), u.size() * sizeof(xFloat)) == 0;
    };
    EXPECT_TRUE(same(a, a2)) << "reduced rows";
    EXPECT_TRUE(same(q, q2)) << "orthogonal columns";
    EXPECT_EQ(std::memcmp(r, r2, sizeof r), 0) << "factor";
    EXPECT_EQ(std::memcmp(x, x2, sizeof x), 0) << "solution";
}

INSTANTIATE_TEST_SUITE_P(
    Fits, LeastSquaresSides,
    testing::Values(SideCase{"Shallow", 60, 0.25f, 40, 1}, SideCase{"Steep", 60, 7.5f, -300, 2},
                    SideCase{"Flat", 120, 0, 80, 0}, SideCase{"Exact", 50, 2, 3, 0},
                    SideCase{"OneRow", 1, 1, 0, 0}, SideCase{"TwoRows", 2, -1.5f, 400, 1},
                    SideCase{"FullTable", 200, -0.8f, 500, 3}),
    [](const testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

} // namespace
