#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "postal_reads.h"

namespace {

// An engine on a small light image with a straight scan line along row `row`.
struct Bench {
    std::vector<uint8_t> pixels;
    std::vector<unsigned char*> rowPointers;
    std::unique_ptr<T_L_Decoder> d = std::make_unique<T_L_Decoder>();

    Bench(int width, int height) : pixels(static_cast<size_t>(width * height), 220) {
        for (int r = 0; r < height; ++r)
            rowPointers.push_back(pixels.data() + static_cast<size_t>(r) * width);
        d->rows = height;
        d->cols = width;
        d->image = rowPointers.data();
        d->ParamQ = 1;
        d->TADFNum = 99;
    }
    void line(int row) {
        d->ScanLen = d->cols;
        for (int c = 0; c < d->cols; ++c) {
            d->ScanRow[c] = row;
            d->ScanCol[c] = c;
        }
    }
};

// Element widths and edges of `bars` bars 2 pixels wide and 2 apart from column `first`.
void run(T_L_Decoder& d, int first, int bars) {
    d.ElemCount = 2 * bars - 1;
    d.EdgePosCount = d.ElemCount + 1;
    for (int e = 0; e < d.EdgePosCount; ++e)
        d.EdgePos[e] = static_cast<float>(first + 2 * e);
    for (int e = 0; e < d.ElemCount; ++e)
        d.Widths[e] = 2;
}

TEST(PostalEngine, RunOnOnePixelGivesNoDirection) {
    Bench b(40, 40);
    b.line(20);
    b.d->ElemCount = 19;
    b.d->EdgePosCount = 20;
    for (int e = 0; e < 20; ++e) {
        b.d->EdgePos[e] = 7; // every edge on one sample
        b.d->Widths[e] = 1;
    }
    b.d->searchborders_IMB();
    EXPECT_EQ(b.d->barLength2[0], 0);
    const unsigned char states[10] = {};
    b.d->getBarInks(5, states, 10); // nothing to divide by: no measurement
    float decodability;
    bool checkOk;
    EXPECT_EQ(b.d->decodeTADF(decodability, checkOk, 0), -1);
    EXPECT_EQ(b.d->decodeIMB(decodability, checkOk, 0), -1);
}

TEST(PostalEngine, InkMeasurementStaysInsideTheImage) {
    // Bars that start at the first column and end at the last: the neighbour points and crosses of the
    // end bars fall off the image.
    Bench b(41, 12);
    b.line(6);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 41; ++c)
            if (c % 4 < 2) b.pixels[static_cast<size_t>(r * 41 + c)] = 20;
    run(*b.d, 0, 10);
    const unsigned char states[10] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    b.d->getBarInks(40, states, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_GE(b.d->BarInfo.inkPercent[i], 0) << i;
        EXPECT_GE(b.d->inks.inkThreshold[i], 0) << i;
    }
}

TEST(PostalEngine, OutlineWithoutUpperEndsFails) {
    // Trackers only: no full or ascending bar fixes a top line.
    Bench b(60, 30);
    for (int k = 0; k < 12; ++k) {
        b.d->barEnds[2 * k][0] = b.d->barEnds[2 * k + 1][0] = 5 + 4 * k;
        b.d->barEnds[2 * k][1] = 12;
        b.d->barEnds[2 * k + 1][1] = 18;
    }
    unsigned char states[12] = {};
    TOutline o;
    EXPECT_EQ(b.d->outline(states, 12, 2, o), -1);
    for (unsigned char& s : states)
        s = 3;
    EXPECT_EQ(b.d->outline(states, 12, 2, o), 0);
    EXPECT_EQ(o.corner[0][1], 12); // top-left, (column, row)
    EXPECT_EQ(o.corner[1][1], 18);
    // A first bar whose two ends fell on one pixel fixes no side line.
    b.d->barEnds[1][1] = 12;
    EXPECT_EQ(b.d->outline(states, 12, 2, o), -1);
}

TEST(PostalEngine, LineFits) {
    double abc[3];
    const int vertical[3][2] = {{4, 1}, {4, 7}, {4, 9}};
    ASSERT_EQ(LineAprox(vertical, 3, abc), 0);
    EXPECT_DOUBLE_EQ(abc[0], 1);
    EXPECT_DOUBLE_EQ(abc[1], 0);
    EXPECT_DOUBLE_EQ(abc[2], -4); // x = 4, with c <= 0 the normal points away from the origin
    const int same[2][2] = {{3, 3}, {3, 3}};
    EXPECT_EQ(LineAprox(same, 2, abc), -1);
    getCoeff(0, 0, 10, 10, abc);
    EXPECT_LE(abc[2], 0);
    double x = 0, y = 0;
    const double horizontal[3] = {0, 1, -5}; // y = 5
    ASSERT_EQ(getCrossPoint(2, 0, 2, 9, horizontal, x, y), 1);
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_DOUBLE_EQ(y, 5);
    EXPECT_EQ(getCrossPoint(0, 5, 9, 5, horizontal, x, y), -1);
}

// The centre line of a row of full bars and trackers runs through their middles, the row turned or not;
// the ends of a row turned towards 45 degrees once drew a least-squares line a few degrees flat.
class CentreLine : public ::testing::TestWithParam<std::array<int, 2>> {};

TEST_P(CentreLine, CrossesEveryBarAtItsMiddle) {
    const int dx = GetParam()[0], dy = GetParam()[1]; // along the row, per bar
    Bench b(400, 400);
    constexpr int n = 30;
    unsigned char states[n];
    for (int k = 0; k < n; ++k) {
        const int half = k % 2 ? 1 : 4; // trackers between full bars
        const int x = 60 + 2 * dx * k, y = 200 + 2 * dy * k;
        b.d->barEnds[2 * k][0] = x + half * dy;
        b.d->barEnds[2 * k][1] = y - half * dx;
        b.d->barEnds[2 * k + 1][0] = x - half * dy;
        b.d->barEnds[2 * k + 1][1] = y + half * dx;
        states[k] = k % 2 ? 0 : 3;
    }
    ASSERT_EQ(b.d->centreLine(states, n), 0);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(b.d->crossPoints[k][0], 60 + 2 * dx * k, 1e-6) << "bar " << k;
        EXPECT_NEAR(b.d->crossPoints[k][1], 200 + 2 * dy * k, 1e-6) << "bar " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, CentreLine,
                         ::testing::Values(std::array<int, 2>{2, 0}, std::array<int, 2>{2, 1},
                                           std::array<int, 2>{2, 2}, std::array<int, 2>{1, -2},
                                           std::array<int, 2>{0, 2}),
                         [](const auto& info) {
                             return "Row" + std::to_string(info.param[0]) + "_" +
                                    (info.param[1] < 0 ? "m" : "") + std::to_string(std::abs(info.param[1]));
                         });

TEST(PostalEngine, QuietZoneWalk) {
    Bench b(50, 50);
    int steps = 0;
    // A clear zone as wide as the walk.
    EXPECT_TRUE(b.d->defineQZ(40, 10, 30, 10, 30, 30, steps));
    EXPECT_EQ(steps, 11);
    // Cut by the image border.
    EXPECT_FALSE(b.d->defineQZ(60, 10, 45, 10, 45, 30, steps));
    EXPECT_EQ(steps, 5); // the first step stays on the corner
    // A dark structured mark two columns out.
    for (int r = 10; r <= 30; ++r)
        b.pixels[static_cast<size_t>(r * 50 + 33)] = r % 2 ? 20 : 220;
    EXPECT_FALSE(b.d->defineQZ(40, 10, 30, 10, 30, 30, steps));
    EXPECT_EQ(steps, 3);
}

} // namespace
