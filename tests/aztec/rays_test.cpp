// The work images' row layout and the ring rays walked from a centre: a small image inside a decoder
// made for a larger one, and rays that take over the edges of the ray before them, must give what a
// decoder of the image's own size and a ray walked pixel by pixel from its centre give.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aztec/T_AZ_Options.h"
#include "support/aztec_run.h"
#include "support/render.h"
#include "zembra/zembra.h"

namespace {

TEST(AztecWorkImage, RowsInUseLieAtTheirWidthInsideTheStorage) {
    constexpr int maxRows = 40;
    constexpr int maxCols = 64;
    az::ovByteArray2D image(maxRows, maxCols);
    const unsigned char* storage = image[0];
    for (const auto& [rows, cols] :
         std::vector<std::pair<int, int>>{{40, 64}, {13, 63}, {40, 17}, {1, 1}, {40, 64}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
        image.SetRowCol(rows, cols);
        EXPECT_EQ(image.Stride(), cols);
        for (int r = 0; r < maxRows; ++r) {
            ASSERT_GE(image[r], storage);
            ASSERT_LE(image[r] + maxCols, storage + maxRows * maxCols);
        }
        for (int r = 0; r < rows; ++r)
            std::fill_n(image[r], cols, static_cast<unsigned char>(r + 1));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                ASSERT_EQ(image[r][c], r + 1) << "row " << r << " col " << c;
    }
}

zembra_tools::GrayImage Symbol(const std::string& data, int moduleSize, int quietZone) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_AZTEC;
    spec.data = data;
    zt::Placement p;
    p.moduleSize = moduleSize;
    p.quietZone = quietZone;
    return zt::renderAlone(zt::encodeOrFail(spec), p).image;
}

// One decoder made for the largest image reads images of several widths in turn (the work images are
// laid out again whenever the width changes) exactly as decoders made for each image's size.
TEST(AztecWorkImage, OneLargeDecoderReadsEveryWidthAsItsOwnDecoder) {
    const std::vector<zembra_tools::GrayImage> images = {Symbol("WIDE 1", 3, 5),
                                                         Symbol("WIDER TEXT 0123456789", 4, 3),
                                                         Symbol("W", 2, 9), Symbol("WIDE 1", 3, 5)};
    int maxRows = 0;
    int maxCols = 0;
    for (const auto& image : images)
        maxRows = std::max(maxRows, image.height), maxCols = std::max(maxCols, image.width);
    for (const auto& image : images) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
        const zt::AztecRun own = zt::runAztec(image);
        const zt::AztecRun large = zt::runAztec(image, maxRows + 7, maxCols + 13);
        ASSERT_EQ(own.returned, 1);
        EXPECT_EQ(large.returned, own.returned);
        EXPECT_EQ(large.text, own.text);
        for (int j = 0; j < 4; ++j)
            for (int v = 0; v < 2; ++v)
                EXPECT_EQ(large.info.Corners[j][v], own.info.Corners[j][v]);
    }
}

struct RayCase {
    const char* name;
    int rows;
    int cols;
    int x; // the centre
    int y;
};

std::ostream& operator<<(std::ostream& os, const RayCase& c) {
    return os << c.name;
}

// The edges ray `ray` meets from c, walked pixel by pixel: its direction in 64ths of a pixel turns
// clockwise from the right in eight octants of 64 rays; step t lies t * direction / 64 (truncated)
// from c, and the walk ends before the first step outside columns and rows [2, size - 2]. Each edge
// is the pixel on the centre's colour side of a colour change.
std::vector<az::T_int_Point> PlainEdges(const az::T_AZ_Options& o, az::T_int_Point c, int ray) {
    const int j = ray % 64;
    const int dirs[8][2] = {{64, j},   {64 - j, 64},  {-j, 64}, {-64, 64 - j},
                            {-64, -j}, {j - 64, -64}, {j, -64}, {64, j - 64}};
    const int dx = dirs[ray / 64][0], dy = dirs[ray / 64][1];
    auto at = [&](int t) {
        return az::T_int_Point(c.x + (dx < 0 ? -1 : 1) * (t * std::abs(dx) / 64),
                               c.y + (dy < 0 ? -1 : 1) * (t * std::abs(dy) / 64));
    };
    auto inside = [&](az::T_int_Point q) {
        return q.x >= 2 && q.x <= o.ImageCols - 2 && q.y >= 2 && q.y <= o.ImageRows - 2;
    };
    std::vector<az::T_int_Point> edges;
    const unsigned char centreColour = o.BW[c.y][c.x];
    unsigned char colour = centreColour;
    for (int t = 0; t < 512 && edges.size() < 7 && inside(c) && inside(at(t)); ++t) {
        const unsigned char here = o.BW[at(t).y][at(t).x];
        if (here == colour) continue;
        edges.push_back(here == centreColour ? at(t) : (t > 0 ? at(t - 1) : c));
        colour = here;
    }
    return edges;
}

// Concentric square rings round (x, y) of a few pixels each, with specks of the other colour scattered
// over them, so that rays meet edges at uneven steps and some leave the image first.
class RingRays : public ::testing::TestWithParam<RayCase> {};

TEST_P(RingRays, EveryRayHasTheEdgesOfItsOwnWalk) {
    const RayCase& p = GetParam();
    az::T_AZ_Options options(p.rows + 11, p.cols + 29);
    std::vector<unsigned char> pixels(static_cast<size_t>(p.rows) * p.cols, 255);
    std::vector<unsigned char*> lines(static_cast<size_t>(p.rows));
    for (int r = 0; r < p.rows; ++r)
        lines[static_cast<size_t>(r)] = pixels.data() + static_cast<size_t>(r) * p.cols;
    options.InitBits(p.rows, p.cols, lines.data());
    std::mt19937 random(static_cast<unsigned>(p.rows * 7919 + p.cols));
    std::uniform_int_distribution<int> speck(0, 30);
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.cols; ++c) {
            const int ring = std::max(std::abs(c - p.x), std::abs(r - p.y)) / 3;
            const bool dark = (ring % 2 == 0) != (speck(random) == 0);
            options.BW[r][c] = dark ? 0 : 255;
        }
    options.Center[0] = az::T_int_Point(p.x, p.y);
    options.FindGPointsOnly(0);
    for (int ray = 0; ray < az::RayCount; ++ray) {
        az::T_int_Point edges[az::G_Length];
        const int found = options.RayEdges(options.Center[0], ray, 7, edges);
        const std::vector<az::T_int_Point> plain = PlainEdges(options, options.Center[0], ray);
        ASSERT_EQ(found, static_cast<int>(plain.size())) << "ray " << ray;
        for (int k = 0; k < found; ++k)
            ASSERT_EQ(edges[k], plain[static_cast<size_t>(k)]) << "ray " << ray << " edge " << k;
        for (int k = 0; k < 7; ++k) {
            const az::T_int_Point& point = options.RayPoint[k][ray];
            const float distance = options.RayDistance[k][ray];
            if (k < found) {
                ASSERT_EQ(point, edges[k]) << "ray " << ray << " edge " << k;
                ASSERT_EQ(distance, az::Norma(edges[k] - options.Center[0]).value);
            } else {
                ASSERT_EQ(point, az::T_int_Point()) << "ray " << ray << " edge " << k;
                ASSERT_EQ(distance, 0.0f);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Centres, RingRays,
    ::testing::Values(RayCase{"middle", 120, 160, 80, 60}, RayCase{"nearLeftTop", 90, 70, 3, 2},
                      RayCase{"nearRightBottom", 90, 70, 67, 87}, RayCase{"nearRight", 64, 200, 196, 30},
                      RayCase{"narrow", 300, 9, 4, 150}, RayCase{"onLastInner", 40, 30, 28, 38},
                      RayCase{"tiny", 6, 5, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
