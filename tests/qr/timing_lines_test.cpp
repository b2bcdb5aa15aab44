// The version search samples a version's whole grid only when one of its timing lines, sampled alone,
// alternates: symbols under perspective and with light ink still pass, and a version refused that way
// costs the sampling bound what its grid would have, so that the bound stops the same searches.
#include <gtest/gtest.h>

#include "qr/TQRDecoder.h"
#include "support/render.h"
#include "support/symbol.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class TimingLines : public testing::Test {
  protected:
    void SetUp() override { decoder = std::make_unique<TQRDecoder>(0, 0); }

    // Hands the decoder an image and the outline and finder centres of a grid with these corners
    // (top-left, top-right, bottom-right, bottom-left) and n modules a side.
    void show(zembra_tools::GrayImage picture, const zt::Corners& quad, int n) {
        image = std::move(picture);
        rows = image.rowPointers();
        ASSERT_EQ(decoder->InitBits(image.height, image.width, rows.data()), 0);
        // Bilinear position of a point of the module grid, close enough for the finder centres.
        auto at = [&](float col, float row) {
            const float u = col / n, v = row / n;
            const float x =
                (1 - v) * ((1 - u) * quad[0].x + u * quad[1].x) + v * ((1 - u) * quad[3].x + u * quad[2].x);
            const float y =
                (1 - v) * ((1 - u) * quad[0].y + u * quad[1].y) + v * ((1 - u) * quad[3].y + u * quad[2].y);
            return cr_item_float{x, y};
        };
        SymbolGeometry& g = decoder->geom;
        g.outerCorners[0] = {quad[3].x, quad[3].y};
        g.outerCorners[1] = {quad[0].x, quad[0].y};
        g.outerCorners[2] = {quad[1].x, quad[1].y};
        g.outerCorners[3] = {quad[2].x, quad[2].y};
        auto centre = [&](float col, float row) {
            const cr_item_float p = at(col, row);
            return cr_item{static_cast<int16_t>(std::lround(p.col)),
                           static_cast<int16_t>(std::lround(p.row))};
        };
        const float far = static_cast<float>(n) - 3.5f;
        g.finderCentres[0] = centre(3.5f, far);
        g.finderCentres[1] = centre(3.5f, 3.5f);
        g.finderCentres[2] = centre(far, 3.5f);
        const cr_item_float* c = g.outerCorners;
        decoder->proector.init(c[1].col, c[1].row, c[2].col, c[2].row, c[0].col, c[0].row, c[3].col,
                               c[3].row);
    }

    std::unique_ptr<TQRDecoder> decoder;
    zembra_tools::GrayImage image;
    std::vector<uint8_t*> rows;
};

struct Seen {
    int version;
    zt::Corners quad; // where the grid's corners are drawn on a 400 x 400 page
    int ink;          // grey of the dark modules (light ones 235)
    float shade;      // brightness falling off across the page by this fraction
    float blur;       // Gaussian blur sigma, pixels
    float noise;      // Gaussian noise sigma, grey levels
};

class TimingLinesSeen : public TimingLines, public testing::WithParamInterface<Seen> {};

// The rendered symbol's version is found with the outline on its drawn corners: a timing line sampled
// alone passes although the perspective bends it, the ink is light or the light falls off.
TEST_P(TimingLinesSeen, SymbolsAreSampledWhole) {
    const Seen& s = GetParam();
    zt::SymbolSpec spec;
    spec.option2 = s.version;
    spec.data = "TIMING LINES 0123456789";
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Placement placement;
    placement.quad = s.quad;
    zt::Finish finish;
    finish.ink = s.ink;
    finish.shade = s.shade;
    finish.blur = s.blur;
    finish.noise = s.noise;
    zt::Canvas canvas(400, 400, finish.paper);
    canvas.place(m, placement);
    show(canvas.finish(finish), s.quad, m.rows);
    ASSERT_TRUE(decoder->timingLinesAlternate(m.rows));
    ASSERT_EQ(decoder->buildProection(), 0);
    EXPECT_EQ(decoder->block->Version, s.version);
}

INSTANTIATE_TEST_SUITE_P(
    Quads, TimingLinesSeen,
    testing::Values(Seen{2, {{{60, 50}, {330, 80}, {320, 340}, {70, 310}}}, 40, 0, 0, 0},
                    Seen{7, {{{40, 40}, {360, 70}, {340, 350}, {60, 330}}}, 150, 0, 0, 0},
                    Seen{15, {{{30, 30}, {370, 20}, {380, 380}, {20, 370}}}, 40, 0.5f, 0, 0},
                    Seen{25, {{{20, 40}, {380, 20}, {360, 370}, {40, 380}}}, 120, 0.3f, 0, 0},
                    Seen{10, {{{100, 90}, {300, 110}, {290, 300}, {110, 290}}}, 60, 0, 1.6f, 30},
                    Seen{4, {{{150, 140}, {260, 150}, {250, 260}, {160, 250}}}, 60, 0.4f, 1.2f, 35},
                    Seen{20, {{{50, 60}, {350, 40}, {340, 360}, {60, 340}}}, 90, 0, 1.2f, 30}));

// A blank page under a false triple: every version is refused by its timing lines. The bound is
// charged as if each grid had been sampled; while the failure may still become the decode's diagnosis
// the last version is sampled whole, afterwards no grid at all.
TEST_F(TimingLines, RefusedVersionsAreChargedAsSampled) {
    zembra_tools::GrayImage page;
    page.width = page.height = 300;
    page.pixels.assign(300 * 300, 200);
    show(std::move(page), {{{40, 40}, {260, 40}, {260, 260}, {40, 260}}}, 45);

    long long before = decoder->sampleWork;
    ASSERT_EQ(decoder->buildProection(), 3);
    const long long charged = decoder->sampleWork - before;
    const int lastDim = decoder->block->Dim;
    EXPECT_GT(charged, 3 * TQRDecoder::gridSampleWork(lastDim)) << "several versions tried";
    EXPECT_GE(lastDim, 21);

    decoder->status = 3; // a candidate already got as far: this failure is not the diagnosis
    decoder->block->Dim = 0;
    before = decoder->sampleWork;
    ASSERT_EQ(decoder->buildProection(), 3);
    EXPECT_EQ(decoder->sampleWork - before, charged);
    EXPECT_EQ(decoder->block->Dim, 0) << "no grid sampled";
}

} // namespace
