// The stacked-symbol driver's pieces: quality and outline records, the fitted outline, the turned
// crossing direction and the run of edges a crossing line keeps; and odd images through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "databar/databar_test_util.h"
#include "linear/linear_types.h"
#include "support/linear_run.h"
#include "support/render.h"

namespace {

TEST(StackedRecords, QualityStackKeepsItsLastEntry) {
    TStackedQ q;
    LINEAR_Q out{};
    EXPECT_FALSE(q.GetQuality(out, 0));
    for (int i = 0; i < 101; ++i) {
        LINEAR_Q v{};
        v.SC = static_cast<float>(i);
        q.SetQuality(v);
        q.IncIndex();
    }
    EXPECT_EQ(q.count, kStackedQLines - 1);
    ASSERT_TRUE(q.GetQuality(out, 98));
    EXPECT_EQ(out.SC, 98.0f);
    EXPECT_FALSE(q.GetQuality(out, 99));
    EXPECT_EQ(q.lines[99].SC, 100.0f); // the 101st record overwrote the 100th
}

TEST(StackedRecords, RowListKeepsItsLastEntryAndKeysUpToTheirEnd) {
    auto c = std::make_unique<TStackedCorners>();
    c->Clear();
    const int keys[kRssKeys] = {0, 6, 1, -1, -2, 5, 5, 5, 5, 5, 5, 5};
    for (int i = 0; i < 68; ++i) {
        c->SetPatt(keys, false, i);
        c->IncIndex();
    }
    EXPECT_EQ(c->rowCount, kStackedRows - 1);
    EXPECT_EQ(c->noise[kStackedRows - 1], 67);
    EXPECT_EQ(c->patternLength[0], 4); // up to the first value below -1
}

TEST(StackedRecords, OneRowGivesTheRectangleAlongTheCrossLine) {
    auto c = std::make_unique<TStackedCorners>();
    c->Clear();
    TScanlineInfo cross{};
    cross.Row = 100;
    cross.Col = 200;
    cross.DirRow = 0; // lines along the rows
    cross.DirCol = 256;
    AbsPos* row = c->LastCorners();
    row[0] = {80, 150};
    row[1] = {122, 152};
    row[2] = {120, 260};
    row[3] = {79, 258};
    c->IncIndex();
    c->SetCross(cross);
    int out[8];
    c->RecalcCorners(out);
    std::vector<int> rowsOut = {out[0], out[2], out[4], out[6]}, colsOut = {out[1], out[3], out[5], out[7]};
    EXPECT_EQ(*std::min_element(rowsOut.begin(), rowsOut.end()), 79);
    EXPECT_EQ(*std::max_element(rowsOut.begin(), rowsOut.end()), 122);
    EXPECT_EQ(*std::min_element(colsOut.begin(), colsOut.end()), 150);
    EXPECT_EQ(*std::max_element(colsOut.begin(), colsOut.end()), 260);
    EXPECT_EQ(c->rowCount, 0);
}

std::unique_ptr<T_L_Decoder> imageDecoder(int rows, int cols) {
    auto d = std::make_unique<T_L_Decoder>();
    d->rows = rows;
    d->cols = cols;
    return d;
}

TEST(CrossDirection, RowShiftsAlongTheBarsTurnTheCrossing) {
    auto d = imageDecoder(400, 400);
    TScanlineInfo region{};
    region.Row = 200;
    region.Col = 200;
    region.DirRow = 0;
    region.DirCol = 256;
    d->ClearForNewCross();
    // The rows' ends moved 8 rows down and 1 column right per line: the bars lean a little.
    for (int i = 0; i < 6; ++i)
        d->AddForNewCross(1, -8);
    d->AddForNewCross(-8, 1); // one stray shift across the bars
    ASSERT_TRUE(d->CalcNewCross(region));
    // The new crossing direction (row, column) is perpendicular to the summed shift: 6 columns, -48 rows.
    EXPECT_EQ(region.DirRow * -48 + region.DirCol * 6, 0);
    EXPECT_NE(region.DirRow, 0);
}

TEST(CrossDirection, ShiftOppositeToTheCrossingCountsInTheLastBinAndTurnsNothing) {
    auto d = imageDecoder(400, 400);
    TScanlineInfo region{};
    region.Row = 200;
    region.Col = 200;
    region.DirRow = 256;
    region.DirCol = 256;
    d->ClearForNewCross();
    d->AddForNewCross(-256, 256); // distance 1024 from (256, -256)
    EXPECT_FALSE(d->CalcNewCross(region));
    EXPECT_EQ(region.DirRow, 256);
    d->ClearForNewCross();
    d->AddForNewCross(0, 0);
    EXPECT_FALSE(d->CalcNewCross(region));
}

TEST(CrossDirection, VectorStaysInsideTheImage) {
    auto d = imageDecoder(100, 100);
    TScanlineInfo region{};
    region.Row = 90;
    region.Col = 50;
    EXPECT_TRUE(d->CalcNewCross(region, 18, 20));
    EXPECT_EQ(region.DirRow, 9);
    EXPECT_EQ(region.DirCol, 10);
    region.Row = 99;
    EXPECT_FALSE(d->CalcNewCross(region, 5, 0));
    region.DirRow = 3;
    EXPECT_TRUE(d->CalcNewCross(region, 0, 0));
    EXPECT_EQ(region.DirRow, 3);
}

TEST(CrossDirection, ShiftListDropsEntriesWhenFull) {
    auto d = imageDecoder(100, 100);
    d->ClearForNewCross();
    for (int i = 0; i < kNewCrossMax; ++i)
        ASSERT_TRUE(d->AddForNewCross(1, 1));
    EXPECT_FALSE(d->AddForNewCross(1, 1));
    EXPECT_EQ(d->NewCrossCount, kNewCrossMax);
}

// A line of `count` extrema `pitch` samples apart from `first`, all strong.
std::unique_ptr<T_L_Decoder> lineWithExtrema(int cols, int count, float first, float pitch) {
    auto d = imageDecoder(100, cols);
    d->ScanLen = cols;
    for (int i = 0; i < cols; ++i) {
        d->ScanRow[i] = 50;
        d->ScanCol[i] = i;
    }
    d->BorderCount = count;
    for (int i = 0; i < count; ++i)
        d->Borders[i] = {first + pitch * static_cast<float>(i), 1000, -1, 1};
    d->WinFirst = 0;
    d->WinLast = kMaxSamples;
    return d;
}

TEST(EdgeRun, FourteenCloseExtremaMakeALine) {
    auto d = lineWithExtrema(800, 14, 100, 10);
    EXPECT_TRUE(d->SelectBordersOnScanline(0, 0));
    EXPECT_EQ(d->WinFirst, 100);
    EXPECT_EQ(d->WinLast, 230);
}

TEST(EdgeRun, ThirteenOrFewerDoNot) {
    auto d = lineWithExtrema(800, 13, 100, 10);
    EXPECT_FALSE(d->SelectBordersOnScanline(0, 0));
    auto few = lineWithExtrema(800, 10, 100, 10);
    EXPECT_FALSE(few->SelectBordersOnScanline(0, 0));
}

// Two runs of 7 extrema `pitch` samples apart, the second `jump` samples after the first.
std::unique_ptr<T_L_Decoder> splitLine(int cols, float pitch, float jump) {
    auto d = lineWithExtrema(cols, 14, 10, pitch);
    for (int i = 7; i < 14; ++i)
        d->Borders[i].Pos += jump - pitch;
    return d;
}

TEST(EdgeRun, GapOfAnEighthOfTheImageSplitsRuns) {
    // Extrema 5 samples apart: 800 / 8 = 100 samples is a gap, 99 is not.
    EXPECT_FALSE(splitLine(800, 5, 100)->SelectBordersOnScanline(0, 0));
    EXPECT_TRUE(splitLine(800, 5, 99)->SelectBordersOnScanline(0, 0));
    // From 1088 pixels on the gap stays 135.
    EXPECT_TRUE(splitLine(1600, 5, 134)->SelectBordersOnScanline(0, 0));
    EXPECT_FALSE(splitLine(1600, 5, 135)->SelectBordersOnScanline(0, 0));
}

TEST(EdgeRun, GapIsAtLeastTwelveTypicalDistances) {
    // A stacked row filling a small image: its widest space of 8 modules (here 8 x 4 samples) is more
    // than an eighth of the image (200 / 8 = 25) but less than 12 of its typical distances.
    EXPECT_TRUE(splitLine(200, 4, 32)->SelectBordersOnScanline(0, 0));
    EXPECT_TRUE(splitLine(200, 4, 47)->SelectBordersOnScanline(0, 0));
    EXPECT_FALSE(splitLine(200, 4, 48)->SelectBordersOnScanline(0, 0));
}

TL_OptMode dataBarOptions() {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = kDataBarMask;
    return o;
}

TEST(DataBarOddImages, TinyAndOneLineImagesReadNothing) {
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {5, 5}, {400, 1}, {1, 400}, {30, 30}}) {
        zembra_tools::GrayImage image = zt::uniformImage(w, h, 40);
        EXPECT_EQ(zt::runLinear(image, dataBarOptions()).count, 0) << w << "x" << h;
    }
}

TEST(DataBarOddImages, SymbolCutAtTheBorderIsNoMisread) {
    const zt::ModuleMatrix m = dbt::symbol(BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231");
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 12;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
    for (int keep : {r.image.width / 3, r.image.width / 2, 2 * r.image.width / 3}) {
        zembra_tools::GrayImage cut;
        cut.width = keep;
        cut.height = r.image.height;
        for (int y = 0; y < cut.height; ++y)
            for (int x = 0; x < keep; ++x)
                cut.pixels.push_back(r.image.pixels[static_cast<size_t>(y) * r.image.width + x]);
        EXPECT_EQ(zt::runLinear(cut, dataBarOptions()).count, 0) << keep;
    }
}

} // namespace
