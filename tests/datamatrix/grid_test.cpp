// The module grid of a candidate: the projective map, the size fit against the timing borders and
// the module sampling, fed with the true corners of bench renders.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"
#include "dm_matrix.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// An engine holding the rendered image as its working image and the symbol's true outline as its
// candidate: corner 0 top-left, 1 the L vertex, 2 bottom-right, 3 top-right.
struct Bench {
    zt::Rendered render;
    std::unique_ptr<TDMDecoder> d;
    std::vector<uint8_t*> rows;

    Bench(const zt::ModuleMatrix& m, float moduleSize, float angle) {
        zt::Placement p;
        p.moduleSize = moduleSize;
        p.angle = angle;
        p.quietZone = 2;
        zt::Finish f;
        f.ink = 0;
        f.paper = 255;
        render = zt::renderAlone(m, p, f, 6);
        d = std::make_unique<TDMDecoder>(render.image.height, render.image.width);
        rows = render.image.rowPointers();
        EXPECT_EQ(d->InitBits(render.image.height, render.image.width, rows.data()), 0);
        const int role[4] = {0, 3, 2, 1};
        for (int k = 0; k < 4; ++k) {
            const zt::Point& q = render.corners[role[k]];
            d->Corners[k] = d->LCorners[k] = TDMPoint{q.y, q.x};
        }
        d->CornerCount = 4;
        d->InkLevel = 0;
        d->PaperLevel = 255;
        d->SolidSide[0] = d->SolidSide[1] = 1;
    }
};

int interiorMismatches(const TDMDecoder& d, const zt::ModuleMatrix& m) {
    int wrong = 0;
    for (int r = 1; r < m.rows - 1; ++r)
        for (int c = 1; c < m.cols - 1; ++c)
            if (d.ModuleMatrix[r][c] != m.at(m.rows - 1 - r, c)) ++wrong;
    return wrong;
}

TEST(GridMap, UnitSquareGoesOntoTheOutline) {
    const zt::ModuleMatrix m = encodeDm("MAP", 4);
    Bench b(m, 6, 0);
    TDMDecoder& d = *b.d;
    // A keystone outline: the map must still hit every corner.
    d.Corners[0] = {20, 30};
    d.Corners[1] = {110, 18};
    d.Corners[2] = {125, 140};
    d.Corners[3] = {28, 118};
    ASSERT_TRUE(d.GetProTransform());
    const float unit[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}}; // (u, v) of corners 0..3
    const float* h = d.Homography;
    for (int k = 0; k < 4; ++k) {
        const float u = unit[k][0], v = unit[k][1];
        const float w = h[2] * u + h[5] * v + h[8];
        EXPECT_NEAR((h[0] * u + h[3] * v + h[6]) / w, d.Corners[k].row, 1e-3) << "corner " << k;
        EXPECT_NEAR((h[1] * u + h[4] * v + h[7]) / w, d.Corners[k].col, 1e-3) << "corner " << k;
    }

    // Collapsed outline: refused, the map kept.
    float before[9];
    std::copy(h, h + 9, before);
    d.Corners[2] = d.Corners[1];
    d.Corners[3] = d.Corners[0];
    EXPECT_FALSE(d.GetProTransform());
    EXPECT_TRUE(std::equal(before, before + 9, h));
}

struct GridCase {
    const char* name;
    int sizeIndex;
    int rows, cols;
    float moduleSize;
    float angle;
};

class GridFit : public ::testing::TestWithParam<GridCase> {};

INSTANTIATE_TEST_SUITE_P(Renders, GridFit,
                         ::testing::Values(GridCase{"s10Upright", 1, 10, 10, 6, 0},
                                           GridCase{"s12Turned", 2, 12, 12, 5, 23},
                                           GridCase{"r16x48Turned", 30, 16, 48, 5, 17},
                                           GridCase{"s32MiddleLines", 10, 32, 32, 4, -30},
                                           GridCase{"r12x26Quarter", 27, 12, 26, 4, 90},
                                           GridCase{"s64", 16, 64, 64, 3, 8},
                                           GridCase{"s144", 24, 144, 144, 3, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(GridFit, FindsTheSizeAndSamplesEveryModule) {
    const GridCase& c = GetParam();
    const zt::ModuleMatrix m =
        encodeDm(c.rows * c.cols < 400 ? "42" : "Grid fit " + std::string(c.name), c.sizeIndex);
    ASSERT_EQ(m.rows, c.rows);
    ASSERT_EQ(m.cols, c.cols);
    Bench b(m, c.moduleSize, c.angle);
    TDMDecoder& d = *b.d;
    d.GetMappingMatrixDims();
    EXPECT_EQ(d.GridRows, c.rows);
    EXPECT_EQ(d.GridCols, c.cols);
    EXPECT_LT(d.GridFitError, 20.0f);
    EXPECT_NEAR(d.ModuleHeight, c.moduleSize, 0.2f);
    EXPECT_NEAR(d.ModuleWidth, c.moduleSize, 0.2f);
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        ASSERT_TRUE(d.MakeMappingMatrix(mode));
        EXPECT_EQ(interiorMismatches(d, m), 0);
    }
}

TEST(GridFitRefusals, OutlinesThatCannotBeMeasured) {
    const zt::ModuleMatrix m = encodeDm("Refuse", 3);
    {
        // Reversed corner order (clockwise): no size is tried.
        Bench b(m, 5, 0);
        std::swap(b.d->Corners[1], b.d->Corners[3]);
        b.d->GridFitError = 9999.0f;
        b.d->GetMappingMatrixDims();
        EXPECT_EQ(b.d->GridRows, -1);
        EXPECT_EQ(b.d->GridFitError, 9999.0f);
    }
    {
        // A probe beyond the image makes a size hypothesis unmeasurable.
        Bench b(m, 5, 0);
        for (TDMPoint& p : b.d->Corners)
            p.row -= 30;
        ASSERT_TRUE(b.d->GetProTransform());
        EXPECT_EQ(b.d->BoundErr(14, 14, 0, 0), 100.0f);
    }
    {
        // The outline of a symbol already stored for this image.
        Bench b(m, 5, 0);
        TDM_Info record{};
        for (int k = 0; k < 4; ++k)
            record.Corners[k] = {b.d->Corners[k].row + 1, b.d->Corners[k].col};
        record.Corrected = 0;
        b.d->Records = &record;
        b.d->RecordCount = 1;
        b.d->GetMappingMatrixDims();
        EXPECT_EQ(b.d->GridFitError, 101.0f);
        b.d->Records = nullptr;
        b.d->RecordCount = 0;
    }
}

// A fit told where its error stops mattering answers the whole fit's error below that bound, and at
// least the bound otherwise: the size search passes the runner-up's error and must pick the same size.
TEST(GridFitStop, AStoppedFitNeverComesUnderItsBound) {
    const zt::ModuleMatrix m = encodeDm("Stop 0123456789", 6);
    Bench b(m, 5, 0.3f);
    TDMDecoder& d = *b.d;
    ASSERT_TRUE(d.GetProTransform());
    // Noise on half the pixels spreads the fits of the wrong sizes over the whole range of errors.
    std::mt19937 noise(7);
    for (int r = 0; r < d.WorkHeight; ++r)
        for (int c = 0; c < d.WorkWidth; ++c)
            if (noise() % 2 == 0) d.WorkRows[r][c] = static_cast<uint8_t>(noise() % 256);
    const int sides[][2] = {{10, 10}, {16, 16}, {20, 20}, {24, 24}, {32, 32}, {12, 36}, {16, 48}};
    for (int tolerant = 0; tolerant <= 1; ++tolerant)
        for (const auto& side : sides) {
            d.TolerantFit = tolerant;
            const float whole = d.BoundErr(side[0], side[1], 0, 0);
            EXPECT_EQ(d.BoundErr(side[0], side[1], 0, 0, 100.0f), whole);
            for (float stop = 0.0f; stop <= 100.0f; stop += 2.5f) {
                SCOPED_TRACE(::testing::Message() << side[0] << "x" << side[1] << " tolerant " << tolerant
                                                  << " whole " << whole << " stop " << stop);
                const float stopped = d.BoundErr(side[0], side[1], 0, 0, stop);
                if (whole < stop)
                    EXPECT_EQ(stopped, whole);
                else
                    EXPECT_GE(stopped, stop);
            }
        }
    d.TolerantFit = 0;
}

TEST(GridSampling, PlainPaperIsNotASymbol) {
    const zt::ModuleMatrix m = encodeDm("Paper", 3);
    Bench b(m, 5, 0);
    TDMDecoder& d = *b.d;
    d.GetMappingMatrixDims();
    ASSERT_EQ(d.GridRows, 14);
    for (int r = 0; r < d.WorkHeight; ++r)
        std::fill(d.WorkRows[r], d.WorkRows[r] + d.WorkWidth, 255);
    EXPECT_FALSE(d.MakeMappingMatrix(0));

    // An outline against the image border: the adjusted modes refuse, the plain one samples.
    Bench edge(m, 5, 0);
    edge.d->GetMappingMatrixDims();
    edge.d->LCorners[0].row = 0.5f;
    EXPECT_FALSE(edge.d->MakeMappingMatrix(1));
    EXPECT_FALSE(edge.d->MakeMappingMatrix(2));
    EXPECT_TRUE(edge.d->MakeMappingMatrix(0));
}

bool allZero(const TDMLineShift& s, int n) {
    for (int i = 0; i < n; ++i)
        if (s.u[i] != 0.0f || s.v[i] != 0.0f) return false;
    return true;
}

TEST(GridLines, CleanUprightSymbolNeedsNoAdjustment) {
    const zt::ModuleMatrix m = encodeDm("Lines", 4); // 16 x 16 on whole pixels: every probe reads pure ink
    for (int filter : {0, 5}) {
        SCOPED_TRACE(::testing::Message() << "filter " << filter);
        Bench b(m, 6, 0);
        b.d->OptMode.FilterMode = filter;
        b.d->GetMappingMatrixDims();
        ASSERT_EQ(b.d->GridRows, 16);
        std::fill(b.d->RowShift.u, b.d->RowShift.u + 16, 1.0f); // must be cleared first
        ASSERT_TRUE(b.d->MakeMappingMatrix(filter == 5 ? 0 : 1));
        EXPECT_TRUE(allZero(b.d->RowShift, 16));
        EXPECT_TRUE(allZero(b.d->ColShift, 16));
    }
}

TEST(GridLines, AdjustedGridKeepsItsEndsAndTheBorderModules) {
    const zt::ModuleMatrix m = encodeDm("42", 1); // 10 x 10
    Bench b(m, 5, 23);
    TDMDecoder& d = *b.d;
    d.GetMappingMatrixDims();
    ASSERT_EQ(d.GridRows, 10);
    // The border of the module matrix is never decided: it keeps what was there.
    for (int i = 0; i < 10; ++i)
        d.ModuleMatrix[0][i] = d.ModuleMatrix[9][i] = d.ModuleMatrix[i][0] = true;
    ASSERT_TRUE(d.MakeMappingMatrix(1));
    for (const TDMLineShift* s : {&d.RowShift, &d.ColShift}) {
        EXPECT_EQ(s->u[0], 0.0f);
        EXPECT_EQ(s->v[0], 0.0f);
        EXPECT_EQ(s->u[9], 0.0f);
        EXPECT_EQ(s->v[9], 0.0f);
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(d.ModuleMatrix[9][i]);
        EXPECT_TRUE(d.ModuleMatrix[i][0]);
    }
    EXPECT_EQ(interiorMismatches(d, m), 0);
}

// Outlines from a noise image: any corners the locator might hand over, however wild, give an
// answer and stay inside the image (the sanitizer builds check the second half).
TEST(GridGarbage, WildOutlinesOnNoise) {
    const int height = 120, width = 150;
    std::mt19937 rng(77);
    std::vector<uint8_t> pixels(static_cast<size_t>(height) * width);
    for (auto& p : pixels)
        p = static_cast<uint8_t>(rng() % 2 ? 255 : 0);
    std::vector<uint8_t*> rows(height);
    for (int r = 0; r < height; ++r)
        rows[r] = pixels.data() + static_cast<size_t>(r) * width;
    auto d = std::make_unique<TDMDecoder>(height, width);
    d->OptMode.SearchEffort = 6;
    d->OptMode.QualityMask = 15;
    d->OptMode.Mirror = 3;
    std::uniform_real_distribution<float> near(-40.0f, 190.0f);
    const float wild[] = {-1.0e9f, 1.0e9f, 3.0e38f, -0.0f, 1.0e-30f, std::nanf("")};
    for (int trial = 0; trial < 150; ++trial) {
        ASSERT_EQ(d->InitBits(height, width, rows.data()), 0);
        for (int k = 0; k < 4; ++k)
            d->Corners[k] = d->LCorners[k] = TDMPoint{near(rng), near(rng)};
        if (trial % 5 == 4) d->Corners[trial % 4].row = wild[trial / 5 % 6];
        d->CornerCount = 4;
        d->InkLevel = trial % 2 ? 0 : 255;
        d->PaperLevel = static_cast<uint8_t>(~d->InkLevel);
        d->RecognitionPass = 1 + trial % 2;
        d->TolerantFit = trial % 3 == 0;
        d->GetMappingMatrixDims();
        EXPECT_TRUE(d->GridFitError == 9999.0f || (d->GridFitError >= 0.0f && d->GridFitError <= 102.0f));
        // Sample whatever size came out, or a size the fit never chose.
        if (d->GridRows < 0) {
            const TDMSymbolDef& def = pECC_200_SymbolDef[trial % DM_SYMBOL_DEF_COUNT];
            d->GridRows = def.rows;
            d->GridCols = def.cols;
            d->ModuleHeight = d->ModuleWidth = 3;
        }
        for (int mode = 0; mode < 3; ++mode)
            if (d->MakeMappingMatrix(mode)) d->DecodeMappingMatrix();
        d->SymbolRows = d->GridRows;
        d->SymbolCols = d->GridCols;
        d->AxialNU();
        d->GridNU();
        d->PrintGrowth(0);
        d->PrintGrowth(1);
        d->GetInstantCells();
        int grey = 0;
        d->GetCellBright(-1, 0, grey);
        EXPECT_GE(grey, 0);
        EXPECT_LE(grey, 255);
    }
}

} // namespace
