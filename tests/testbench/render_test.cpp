/*
 * Pins down the test bench's renderer. A Canvas is filled with a ground gray, symbols are placed
 * on it with place(), which returns where the matrix's four corners landed, and finish() turns it
 * into a gray image with ink, paper, noise, blur, inversion and shade. finish() is called more
 * than once on one canvas here and must give the same image each time. The checks cover exact
 * pixels at integer module sizes, turn and mirror directions, corner order, edge blending at
 * fractional sizes, zint bitmaps, degenerate placements and each finishing effect.
 */
#include <support/render.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

using zembra_tools::GrayImage;
using zt::Canvas;
using zt::Corners;
using zt::ModuleMatrix;
using zt::Placement;
using zt::Point;

// Floors both coordinates, so a probe at (11.5, 11.5) reads pixel (11, 11).
int pixel(const GrayImage& image, float x, float y) {
    return image
        .pixels[static_cast<size_t>(std::floor(y)) * image.width + static_cast<size_t>(std::floor(x))];
}

// Full contrast, so every pixel wholly inside a module is exactly 0 or 255 and can be compared
// with ==.
zt::Finish blackOnWhite() {
    zt::Finish f;
    f.ink = 0;
    f.paper = 255;
    return f;
}

// 12 columns x 8 rows, light but for a 3 x 3 block at the (row 0, col 0) corner: the block shows
// which reported corner is the matrix's first, whatever the turn or mirror.
ModuleMatrix cornerMarked() {
    ModuleMatrix m;
    m.rows = 8;
    m.cols = 12;
    m.dark.assign(96, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.dark[r * 12 + c] = 1;
    return m;
}

// Putting the centre at 10 + cols x 1.5 with 3 px modules starts the grid at pixel (10, 20)
// exactly, so every module covers whole pixels and no edge blends.
TEST(Render, AlignedIntegerModulesAreExactlyTheMatrix) {
    zt::SymbolSpec spec;
    spec.data = "ZEMBRA";
    ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    Placement p;
    p.moduleSize = 3;
    p.quietZone = 2;
    p.x = 10 + m.cols * 1.5f; // grid starts at pixel (10, 20)
    p.y = 20 + m.rows * 1.5f;
    Canvas canvas(100, 110, 128);
    canvas.place(m, p);
    const GrayImage image = canvas.finish(blackOnWhite());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // floor, not truncation, keeps the quiet zone's indices negative: x = 7 gives
            // floor(-1) = -1, one module into the quiet zone, where integer division would give 0.
            const int col = static_cast<int>(std::floor((x - 10) / 3.0));
            const int row = static_cast<int>(std::floor((y - 20) / 3.0));
            const bool inQuiet = col >= -2 && row >= -2 && col < m.cols + 2 && row < m.rows + 2;
            // Beyond the two-module quiet zone the canvas keeps its ground gray of 128; the quiet
            // zone is paper (255) and modules are ink (0).
            const int expected = !inQuiet ? 128 : m.at(row, col) ? 0 : 255;
            ASSERT_EQ(image.pixels[y * image.width + x], expected) << "pixel " << x << "," << y;
        }
    }
}

// Centred at (100, 100), the 60 x 40 pixel grid's first corner sits upright at offset (-30, -20);
// a quarter turn counter-clockwise on screen moves it to (-20, +30), pixel (80, 130), and corner 1
// to (80, 70).
TEST(Render, AngleTurnsCounterClockwiseOnScreenAndMirrorReversesColumns) {
    const ModuleMatrix m = cornerMarked(); // 12 x 8 modules, 60 x 40 pixels at 5 px
    Canvas canvas(200, 200);
    Placement p;
    p.x = 100;
    p.y = 100;
    p.moduleSize = 5;
    p.angle = 90;
    const Corners turned = canvas.place(m, p);
    // Turned a quarter counter-clockwise, the first row runs upwards along the left side.
    EXPECT_NEAR(turned[0].x, 80, 1e-3);
    EXPECT_NEAR(turned[0].y, 130, 1e-3);
    EXPECT_NEAR(turned[1].x, 80, 1e-3);
    EXPECT_NEAR(turned[1].y, 70, 1e-3);
    p.angle = 0;
    p.mirror = true;
    // Mirrored, column 0 moves to the right: corner 0 lands at (130, 80) and corner 2, at the far
    // row and column, lands at (70, 120).
    const Corners mirrored = canvas.place(m, p);
    EXPECT_NEAR(mirrored[0].x, 130, 1e-3);
    EXPECT_NEAR(mirrored[0].y, 80, 1e-3);
    EXPECT_NEAR(mirrored[2].x, 70, 1e-3);
    EXPECT_NEAR(mirrored[2].y, 120, 1e-3);
}

// The name serves only as the test's name; printing a case prints its placement.
struct PlacementCase {
    const char* name;
    Placement placement;
};

// Centred at (100, 90) with a one-module quiet zone, which keeps every instance's drawing inside
// the 200 x 180 canvas.
Placement turned(float angle, float moduleSize, bool mirror) {
    Placement p;
    p.x = 100;
    p.y = 90;
    p.moduleSize = moduleSize;
    p.angle = angle;
    p.mirror = mirror;
    p.quietZone = 1;
    return p;
}

// The quad alone positions the grid, so the module size and angle are left at their defaults.
Placement perspective(bool mirror) {
    Placement p;
    p.quad = Corners{Point{40, 30}, Point{170, 50}, Point{150, 160}, Point{60, 140}};
    p.mirror = mirror;
    return p;
}

// Round dots at 6 px and 15 degrees; a probe 1.5 modules in lands on a module centre, where a dot
// still covers the pixel.
Placement dots() {
    Placement p = turned(15, 6, false);
    p.shape = zt::ModuleShape::Dot;
    return p;
}

std::ostream& operator<<(std::ostream& out, const PlacementCase& c) {
    return out << c.placement;
}

class RenderedCorners : public ::testing::TestWithParam<PlacementCase> {};

// The ink must lie where the reported corners say: probed 1.5 modules in from each corner along both
// edges, only the first corner sits on the dark block.
TEST_P(RenderedCorners, MatchTheDrawing) {
    const ModuleMatrix m = cornerMarked();
    const Placement& p = GetParam().placement;
    Canvas canvas(200, 180, 128);
    const Corners c = canvas.place(m, p);
    if (p.quad) {
        for (int i = 0; i < 4; ++i) {
            const int k = p.mirror ? (i ^ 1) : i; // a mirrored grid's first corner lands on the quad's second
            EXPECT_NEAR(c[i].x, (*p.quad)[k].x, 1e-3);
            EXPECT_NEAR(c[i].y, (*p.quad)[k].y, 1e-3);
        }
    }
    const GrayImage image = canvas.finish(blackOnWhite());
    for (int i = 0; i < 4; ++i) {
        const Point& at = c[i];
        // Corners run (0,0), (0,cols), (rows,cols), (rows,0), so from an even corner the next
        // index runs along the row and the previous one along the column, and from an odd corner
        // the reverse: corner 0 pairs with 1 and 3, corner 1 with 0 and 2.
        const Point& alongRow = c[i % 2 == 0 ? (i + 1) % 4 : (i + 3) % 4];
        const Point& alongCol = c[i % 2 == 0 ? (i + 3) % 4 : (i + 1) % 4];
        // 1.5 modules as fractions of each edge: 1.5 / 12 = 0.125 along a row and 1.5 / 8 = 0.1875
        // along a column. From corner 0 this hits module (1, 1), inside the 3 x 3 block; from
        // every other corner it hits a light module.
        const float a = 1.5f / m.cols, b = 1.5f / m.rows;
        const float x = at.x + a * (alongRow.x - at.x) + b * (alongCol.x - at.x);
        const float y = at.y + a * (alongRow.y - at.y) + b * (alongCol.y - at.y);
        EXPECT_EQ(pixel(image, x, y), i == 0 ? 0 : 255) << "corner " << i << " probed at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, RenderedCorners,
                         ::testing::Values(PlacementCase{"Upright", turned(0, 5, false)},
                                           PlacementCase{"Turned30", turned(30, 5, false)},
                                           PlacementCase{"Turned90", turned(90, 4, false)},
                                           PlacementCase{"Turned200Fractional", turned(200, 4.5f, false)},
                                           PlacementCase{"Mirrored", turned(0, 5, true)},
                                           PlacementCase{"MirroredTurned135", turned(135, 5, true)},
                                           PlacementCase{"Perspective", perspective(false)},
                                           PlacementCase{"PerspectiveMirrored", perspective(true)},
                                           PlacementCase{"Dots", dots()}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a 5 px margin the upright image is (12 + 2 x 3) x 2 + 2 x 5 = 46 pixels wide and 38 high,
// and the grid starts at 5 + 3 x 2 = 11; pixel 11 is the first dark module and pixel 10 is quiet
// zone.
TEST(Render, AloneFitsTheTurnedSymbolAndItsQuietZone) {
    const ModuleMatrix m = cornerMarked();
    Placement p;
    p.moduleSize = 2;
    p.quietZone = 3;
    const zt::Rendered upright = zt::renderAlone(m, p, blackOnWhite(), 5);
    EXPECT_EQ(upright.image.width, (12 + 6) * 2 + 10);
    EXPECT_EQ(upright.image.height, (8 + 6) * 2 + 10);
    EXPECT_NEAR(upright.corners[0].x, 11, 1e-3);
    EXPECT_NEAR(upright.corners[0].y, 11, 1e-3);
    EXPECT_EQ(pixel(upright.image, 11.5f, 11.5f), 0);
    EXPECT_EQ(pixel(upright.image, 10.5f, 11.5f), 255);

    p.angle = 45;
    const zt::Rendered turned = zt::renderAlone(m, p);
    const float reach = 3 * 2 * std::sqrt(2.0f); // the quiet zone's corner beyond the grid's
    // Each grid corner must lie at least the quiet zone's diagonal reach inside the image, with
    // one pixel of slack for rounding.
    for (const Point& c : turned.corners) {
        EXPECT_GE(c.x, reach - 1);
        EXPECT_GE(c.y, reach - 1);
        EXPECT_LE(c.x, turned.image.width - reach + 1);
        EXPECT_LE(c.y, turned.image.height - reach + 1);
    }
}

TEST(Render, FractionalModulesBlendAtTheirEdges) {
    ModuleMatrix bars; // dark, light, dark, light at 1.5 px a module
    bars.rows = 1;
    bars.cols = 4;
    bars.dark = {1, 0, 1, 0};
    Placement p;
    p.moduleSize = 1.5f;
    p.x = 3;
    p.y = 0.75f;
    Canvas canvas(6, 1);
    canvas.place(bars, p);
    const GrayImage image = canvas.finish(blackOnWhite());
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0, 128, 255, 0, 128, 255}));
}

// At scale 1 zint draws 2 pixels a module; a module size of 1 maps each bitmap pixel to one canvas
// pixel, and the centre offset puts the bitmap's top-left at (4, 4), so the drawn pixels must
// equal zint's exactly.
TEST(Render, BitmapPlacedPixelForPixel) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_USPS_IMAIL;
    spec.data = "01234567094987654321";
    GrayImage bitmap;
    ASSERT_TRUE(zt::encodeBitmap(spec, 1, bitmap));
    Placement p;
    p.x = bitmap.width / 2.0f + 4;
    p.y = bitmap.height / 2.0f + 4;
    p.moduleSize = 1;
    Canvas canvas(bitmap.width + 8, bitmap.height + 8, 255);
    canvas.place(bitmap, p);
    const GrayImage image = canvas.finish(blackOnWhite());
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            ASSERT_EQ(image.pixels[(y + 4) * image.width + x + 4], bitmap.pixels[y * bitmap.width + x])
                << x << "," << y;
}

TEST(Render, CutDegenerateOrMalformedInputIsContained) {
    const ModuleMatrix m = cornerMarked();
    Canvas canvas(40, 30);
    // Centred at (0, 35), below and left of the 40 x 30 canvas, the symbol is mostly cut off, and
    // corner 0 reports a position left of the canvas.
    Placement p = turned(20, 6, false);
    p.x = 0;
    p.y = 35;
    const Corners c = canvas.place(m, p);
    EXPECT_LT(c[0].x, 0);
    // Four collinear corners and a quad whose wide quiet zone reaches far past its narrow side
    // must neither throw nor disturb the canvas's size.
    Placement flat;
    flat.quad = Corners{Point{0, 0}, Point{10, 10}, Point{20, 20}, Point{30, 30}};
    canvas.place(m, flat);
    Placement horizon;
    horizon.quietZone = 40;
    horizon.quad = Corners{Point{5, 5}, Point{35, 5}, Point{21, 10}, Point{19, 10}};
    canvas.place(m, horizon);
    const GrayImage image = canvas.finish();
    EXPECT_EQ(image.pixels.size(), 40u * 30u);

    // One entry short of rows x cols is refused with std::invalid_argument rather than read past
    // the end.
    ModuleMatrix truncated = m;
    truncated.dark.pop_back();
    EXPECT_THROW(canvas.place(truncated, p), std::invalid_argument);
}

double mean(const GrayImage& image) {
    return std::accumulate(image.pixels.begin(), image.pixels.end(), 0.0) / image.pixels.size();
}

// On a flat 128 canvas, one seed must repeat its image exactly and another seed must differ; the
// RMS deviation from 128 must match the sigma of 10 and the mean must stay at 128, so the noise
// adds no bias.
TEST(Finish, NoiseHasItsSigmaAndRepeatsForASeed) {
    Canvas canvas(200, 100, 128);
    zt::Finish f;
    f.noise = 10;
    f.seed = 7;
    const GrayImage a = canvas.finish(f);
    EXPECT_EQ(a.pixels, canvas.finish(f).pixels);
    double var = 0;
    for (uint8_t v : a.pixels)
        var += (v - 128.0) * (v - 128.0);
    EXPECT_NEAR(std::sqrt(var / a.pixels.size()), 10, 0.5);
    EXPECT_NEAR(mean(a), 128, 0.5);
    f.seed = 8;
    EXPECT_NE(a.pixels, canvas.finish(f).pixels);
}

// One 20 px module centred at (10, 20) fills x 0 to 19 of row 20, so its right edge lies between
// pixels 19 and 20. Far from the edge the pixels keep 0 and 255, and the pairs straddling it sum
// to 255, which a blur symmetric about the edge gives.
TEST(Finish, BlurSpreadsAnEdgeSymmetricallyAndKeepsFlatAreas) {
    ModuleMatrix half;
    half.rows = 1;
    half.cols = 1;
    half.dark = {1};
    Placement p;
    p.moduleSize = 20;
    p.x = 10;
    p.y = 20;
    Canvas canvas(40, 40, 255); // dark square on the left, white elsewhere
    canvas.place(half, p);
    zt::Finish f = blackOnWhite();
    f.blur = 1.5f;
    const GrayImage image = canvas.finish(f);
    EXPECT_EQ(image.pixels, canvas.finish(f).pixels);
    const uint8_t* row = image.pixels.data() + 20 * 40;
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[10], 0);
    EXPECT_EQ(row[30], 255);
    EXPECT_GT(row[19], 0);
    EXPECT_LT(row[20], 255);
    EXPECT_NEAR(row[19] + row[20], 255, 1);
    EXPECT_NEAR(row[18] + row[21], 255, 1);
}

TEST(Finish, InversionAndShade) {
    const ModuleMatrix m = cornerMarked();
    Canvas canvas(100, 60, 100);
    Placement p = turned(0, 5, false);
    p.x = 50;
    p.y = 30;
    canvas.place(m, p);
    const GrayImage plain = canvas.finish();
    zt::Finish f;
    f.invert = true;
    const GrayImage inverted = canvas.finish(f);
    // Inversion must map every pixel v to 255 - v, ground included.
    for (size_t i = 0; i < plain.pixels.size(); ++i)
        ASSERT_EQ(inverted.pixels[i], 255 - plain.pixels[i]);

    // Shade 0.5 at angle 0 darkens from left to right: 200 at the left edge, 100 at the right and
    // 150 halfway, while the top and bottom of one column stay equal.
    Canvas flat(100, 60, 200);
    f = zt::Finish();
    f.shade = 0.5f;
    f.shadeAngle = 0; // light falls off from left to right
    const GrayImage shaded = flat.finish(f);
    EXPECT_NEAR(pixel(shaded, 0, 30), 200, 2);
    EXPECT_NEAR(pixel(shaded, 99, 30), 100, 2);
    EXPECT_NEAR(pixel(shaded, 50, 30), 150, 2);
    EXPECT_EQ(pixel(shaded, 50, 0), pixel(shaded, 50, 59));
}

} // namespace
