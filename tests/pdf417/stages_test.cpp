// Internal stages at their boundaries: the framed image copy and its sampling, the sort, the chaining
// of pattern hits, and the point and line types.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "PDF417/decoder.h"
#include "PDF417/locate.h"
#include "PDF417/qsort.h"
#include "PDF417/rows.h"
#include "support/pdf417_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

struct Image {
    int rows, cols;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char*> pointers;
    Image(int r, int c, unsigned char gray) : rows(r), cols(c), pixels(static_cast<size_t>(r) * c, gray) {
        for (int i = 0; i < r; ++i)
            pointers.push_back(pixels.data() + static_cast<size_t>(i) * c);
    }
};

TEST(Pdf417Rows, SmallerImageAfterLargerReadsWhiteBeyondIt) {
    T_Rows rows(400, 400);
    Image large(300, 300, 0);
    rows.InitBits(large.rows, large.cols, large.pointers.data());
    Image small(100, 200, 0);
    rows.InitBits(small.rows, small.cols, small.pointers.data());
    EXPECT_EQ(rows.Pixel(50, 199), 0);
    EXPECT_EQ(rows.Pixel(50, 200), 255);
    EXPECT_EQ(rows.Pixel(150, 50), 255);
    EXPECT_EQ(rows.Pixel(-50, -50), 255);
}

TEST(Pdf417Rows, OrientationsMapBackToTheImage) {
    T_Rows rows(200, 200);
    Image image(60, 120, 100);
    rows.InitBits(image.rows, image.cols, image.pointers.data());
    rows.SetTransp(3);
    rows.GetLineEnds(7);
    // The line runs up column 7, starting ScanMargin pixels below the image.
    EXPECT_EQ(rows.LineEnds[0], 59 + ScanMargin);
    EXPECT_EQ(rows.LineEnds[1], 7);
    EXPECT_EQ(rows.LineEnds[2], -ScanMargin);
    EXPECT_EQ(rows.LineEnds[3], 7);
    float R, C;
    EXPECT_TRUE(rows.ConvertRowCol(TR_Cols, MR_Backward, 5, 10, R, C));
    EXPECT_EQ(R, 60 - 11);
    EXPECT_EQ(C, 5);
    EXPECT_FALSE(rows.ConvertRowCol(TR_Rows, MR_Forward, 5, 130, R, C));
}

TEST(Pdf417Rows, SamplingModesAndShortSegments) {
    T_Rows rows(200, 200);
    Image image(40, 100, 0);
    for (int c = 0; c < 100; ++c)
        for (int r = 0; r < 40; ++r)
            image.pixels[static_cast<size_t>(r) * 100 + c] = static_cast<unsigned char>(c * 2);
    rows.InitBits(image.rows, image.cols, image.pointers.data());
    std::vector<int> out(1000, -7);
    EXPECT_EQ(rows.ScanOneRow(5, 0, 5, 17, 17, out.data()), 0);
    rows.SampleMode = 1;
    ASSERT_EQ(rows.ScanOneRow(5, 0, 5, 99, 99, out.data()), 99);
    EXPECT_EQ(out[10], 20);
    rows.SampleMode = 2;
    ASSERT_EQ(rows.ScanOneRow(5, 0, 5, 99, 99, out.data()), 99);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[10], 19);
    // The sharpening mode writes every slot, the last one included: nothing of an earlier line stays.
    out.assign(1000, -7);
    rows.SampleMode = 4;
    ASSERT_EQ(rows.ScanOneRow(5, 0, 5, 99, 99, out.data()), 99);
    EXPECT_EQ(out[10], 20);
    EXPECT_EQ(out[98], (6 * 196 - 194 - 196) / 4);
    rows.SampleMode = 1;
    ASSERT_EQ(rows.ScanOneRow(0, 50, 39, 50, 39, out.data()), 39);
    EXPECT_EQ(out[20], 100);
}

// Lines along a column (down and up) and backwards along a row, in each sampling mode, against the
// rule on the pixels the line passes: as they are, each with its predecessor (the first alone), or
// sharpened against both neighbours (a missing one taken as the pixel itself), clamped to 0..255.
TEST(Pdf417Rows, ColumnsAndBackwardRowsSampleByTheRule) {
    // As large as the engine holds (its size less one): the frame reaches the end of its buffer.
    constexpr int Rows = 90, Cols = 90;
    T_Rows rows(Rows + 1, Cols + 1);
    Image image(Rows, Cols, 0);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<unsigned char>((i * 7919 + i / 13 * 31) % 256);
    rows.InitBits(image.rows, image.cols, image.pointers.data());
    // The white frame around the image reads 255.
    auto pixel = [&](int r, int c) {
        if (r < 0 || r >= Rows || c < 0 || c >= Cols) return 255;
        return static_cast<int>(image.pixels[static_cast<size_t>(r) * Cols + c]);
    };
    struct Line {
        int r1, c1, r2, c2, n;
        bool column;
    };
    // Down column 40, up column 40, backwards along row 30 (from column 89 to 0), and down the frame's
    // last column and the image's last one over the whole frame height (their last pixels lie at the
    // end of the frame).
    const Line lines[] = {{0, 40, 69, 40, 69, true},
                          {69, 40, 0, 40, 69, true},
                          {30, 89, 30, 0, 89, false},
                          {-50, Cols + 49, Rows + 49, Cols + 49, Rows + 99, true},
                          {-50, Cols - 1, Rows + 49, Cols - 1, Rows + 99, true}};
    for (int mode : {1, 2, 4})
        for (const Line& l : lines) {
            std::vector<int> passed;
            const int step = (l.column ? l.r2 > l.r1 : l.c2 > l.c1) ? 1 : -1;
            const int first = l.column ? l.r1 : l.c1;
            // Smoothing (sharpening) reads a neighbouring line: the first (and last) line borrows it.
            int column = l.c1;
            if (mode != 1 && column <= 0) column = 1;
            if (mode == 4 && column >= Cols - 1) column = Cols - 2;
            for (int k = 0; k < l.n; ++k) {
                const int at = step > 0 ? first + k : first - 1 - k;
                passed.push_back(l.column ? pixel(at, column) : pixel(l.r1, at));
            }
            std::vector<int> out(400, -7);
            rows.SampleMode = mode;
            ASSERT_EQ(rows.ScanOneRow(l.r1, l.c1, l.r2, l.c2, l.n, out.data()), l.n);
            for (int k = 0; k < l.n; ++k) {
                const int before = k > 0 ? passed[k - 1] : passed[k];
                const int after = k + 1 < l.n ? passed[k + 1] : passed[k];
                const int expected = mode == 1   ? passed[k]
                                     : mode == 2 ? (k == 0 ? passed[0] : (before + passed[k]) / 2)
                                                 : std::clamp((6 * passed[k] - before - after) / 4, 0, 255);
                ASSERT_EQ(out[k], expected) << "mode " << mode << " line " << (&l - lines) << " sample " << k;
            }
        }
}

int CompareTruncated(const void* a, const void* b) {
    // Not a strict weak order: differences under 1 count as equal.
    return static_cast<int>(*static_cast<const float*>(a) - *static_cast<const float*>(b));
}

TEST(Pdf417Sort, SortsAndStaysInsideTheArray) {
    std::vector<float> values;
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<float>((i * 7919) % 50) + 0.5f * (i % 2));
    QSORT(values.data(), static_cast<int>(values.size()), sizeof(float), CompareTruncated);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(static_cast<int>(values[i - 1] - values[i]), 0);
    std::vector<float> same(500, 3.25f);
    QSORT(same.data(), 500, sizeof(float), CompareTruncated);
    QSORT(same.data(), 1, sizeof(float), CompareTruncated);
    QSORT(same.data(), 0, sizeof(float), CompareTruncated);
}

TEST(Pdf417Chaining, HitsOnSuccessiveLinesJoinIntoOneLine) {
    T_POINTS points;
    for (auto [line, position] : {std::pair{100, 50}, {102, 51}, {104, 52}, {112, 54}, {300, 300}})
        ASSERT_TRUE(points.Add(static_cast<float>(line), static_cast<float>(position), 35));
    T_VECTORS lines;
    PointsToLines(points, lines, 4);
    ASSERT_EQ(lines.Count, 1);
    EXPECT_EQ(lines[0].Row, 100);
    EXPECT_EQ(lines[0].Col, 50);
    EXPECT_EQ(lines[0].Row2, 104);
    EXPECT_EQ(lines[0].Col2, 52);
    EXPECT_EQ(lines[0].PointCount, 3);
    EXPECT_FLOAT_EQ(lines[0].getMaxWidth(), 35);
    // Four hits never form a line.
    T_POINTS four;
    for (int i = 0; i < 4; ++i)
        four.Add(static_cast<float>(100 + 2 * i), 50, 35);
    T_VECTORS none;
    PointsToLines(four, none, 4);
    EXPECT_EQ(none.Count, 0);
    // Each engine keeps its own gap, at least 4.
    auto engine = std::make_unique<T_Embeded_Decoder_PDF417>(64, 64);
    engine->SetDistBetweenRows(5);
    EXPECT_EQ(engine->DistBetweenRows, 5);
    engine->SetDistBetweenRows(2);
    EXPECT_EQ(engine->DistBetweenRows, 4);
}

TEST(Pdf417Types, ListsAndGradeHelpers) {
    T_POINTS points;
    for (int i = 0; i < PointListCapacity; ++i)
        ASSERT_TRUE(points.Add(1, 2, 3));
    EXPECT_FALSE(points.Add(1, 2, 3));
    EXPECT_EQ(points.Count, PointListCapacity);
    TVECTOR v;
    v.setHig(5);
    EXPECT_EQ(v.getHig(), 0);
    v.setRow(1);
    EXPECT_EQ(v.getHig(), 0);
    TVECTOR a, b;
    a.setRow(1), a.setCol(1), a.setRow2(5), a.setCol2(5);
    b = a;
    b.Row2 += 0.1f;
    EXPECT_TRUE(a == b);
    b.Row2 += 0.02f;
    EXPECT_FALSE(a == b);
    int g = -1;
    SetMinGrade(g, -5);
    EXPECT_EQ(g, -5);
    g = 3;
    SetMinGrade(g, -5);
    EXPECT_EQ(g, 3);
    SetMinGrade(g, 2);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(Round(-2.5f), -2);
    EXPECT_EQ(Round(2.5f), 3);
    float A[3][3] = {{1, 1, 2}, {1, 1, 2}, {1, 1, 2}};
    float x[2];
    EXPECT_FALSE(MGSN(A, x, 3, 3)); // two equal coefficient columns
}

// A codeword's 17 module levels to its bar pattern (bit 16 - m for a dark module m = 1..15): every
// arrangement of four bars and four spaces of one to six modules, clean (one level per colour), with
// uneven bars and spaces, with a shallow dip inside each space and a bump inside each bar, whose
// extra turns are the weakest and are dropped before the thresholds are placed, and with a last space
// of three or more modules falling over its last two (the next codeword's bar bleeding in): its turn
// then lies before module 15, which keeps the last bar's threshold.
TEST(Pdf417Levels, ModuleLevelsGiveTheBarPattern) {
    T_Embeded_Decoder_PDF417 engine(64, 64);
    int widths[8], checked = 0;
    auto place = [&](auto&& self, int element, int used) -> void {
        if (element == 8) {
            if (used != 17) return;
            int dark[17], expected = 0, m = 0;
            for (int e = 0; e < 8; ++e)
                for (int k = 0; k < widths[e]; ++k, ++m)
                    dark[m] = e % 2 == 0;
            for (int k = 1; k <= 15; ++k)
                expected |= dark[k] << (15 - k);
            for (int variant = 0; variant < 4; ++variant) {
                for (int k = 0, e = 0, left = widths[0]; k < 17; ++k) {
                    int level = dark[k] ? 40 + 6 * e : 215 - 5 * e;
                    // One module in the middle of each element of three or more a little off its colour.
                    if (variant == 2 && widths[e] >= 3 && left == (widths[e] + 1) / 2)
                        level += dark[k] ? 12 : -12;
                    if (variant == 3 && widths[7] >= 3 && k >= 15) level -= 15 * (k - 14);
                    engine.Levels17[k] = variant == 0 ? (dark[k] ? 40 : 215) : level;
                    if (--left == 0 && e < 7) left = widths[++e];
                }
                ASSERT_EQ(engine.DecodeLevels17(nullptr), expected)
                    << "widths " << widths[0] << widths[1] << widths[2] << widths[3] << widths[4] << widths[5]
                    << widths[6] << widths[7] << " variant " << variant;
                ++checked;
            }
            return;
        }
        for (int w = 1; w <= 6 && used + w <= 17; ++w) {
            widths[element] = w;
            self(self, element + 1, used + w);
        }
    };
    place(place, 0, 0);
    EXPECT_GT(checked, 3000);
}

TEST(Pdf417Limits, HugeSymbolCountStaysBounded) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "BOUNDED";
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    const zt::Pdf417Run run = zt::runPdf417(zt::renderAlone(zt::encodeOrFail(spec), p, zt::Finish(), 8).image,
                                            {{PDF417_Property_MaxSymbolCount, INT_MAX}});
    ASSERT_EQ(run.returned, 1);
    EXPECT_EQ(run.records[0].data, "BOUNDED");
}

} // namespace
