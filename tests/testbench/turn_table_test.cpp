// The turn tables every family is measured on: which drawings a table holds, that each drawing puts the
// grid where it says, and that an independent reader reads them, so a family that misses a case misses a
// readable symbol.
#include <support/turn_table.h>

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

float distance(const zt::Point& a, const zt::Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(TurnTable, CasesCoverEverySizeAndAngleTiltingEveryThird) {
    const std::vector<zt::TurnCase> all = zt::turnCases(true);
    EXPECT_EQ(all.size(), 4u * 24u * 2u);
    int tilted = 0, mirrored = 0;
    for (const zt::TurnCase& c : all) {
        tilted += c.perspective ? 1 : 0;
        mirrored += c.mirror ? 1 : 0;
        EXPECT_GE(c.moduleSize, 2.0f);
        EXPECT_LE(c.moduleSize, 3.5f);
    }
    EXPECT_EQ(tilted, 4 * 8 * 2);
    EXPECT_EQ(mirrored, 4 * 24);

    const std::vector<zt::TurnCase> part = zt::turnCases(false, -30, 31);
    ASSERT_EQ(part.size(), 4u * 5u);
    EXPECT_EQ(part.front().angle, -30);
    EXPECT_EQ(part[4].angle, 30);
    EXPECT_FALSE(part[0].mirror);
    EXPECT_EQ(zt::turnCaseName({2.5f, 105, true, true}), "2p5px_105deg_mirrored_tilted");
}

TEST(TurnTable, DrawingPutsTheGridWhereItSays) {
    zt::ModuleMatrix m;
    m.rows = 10;
    m.cols = 20;
    m.dark.assign(200, 1);
    zt::TurnScene scene;
    scene.finish.noise = 0;
    scene.finish.blur = 0;

    const zt::Rendered flat = zt::renderTurned(m, {2.5f, 30, false, false}, scene);
    EXPECT_NEAR(distance(flat.corners[0], flat.corners[1]), 50, 1e-2);
    EXPECT_NEAR(distance(flat.corners[1], flat.corners[2]), 25, 1e-2);
    // Turned counter-clockwise on screen: the top edge rises to the right.
    EXPECT_LT(flat.corners[1].y, flat.corners[0].y);

    const zt::Rendered tilted = zt::renderTurned(m, {2, 0, false, true}, scene);
    EXPECT_NEAR(distance(tilted.corners[0], tilted.corners[1]), 40, 1e-2);
    // A grid half as tall as it is wide spans half the depth of a square one: its near edge widens by
    // half of a square grid's 12%, so its sides lean as a square grid's do.
    EXPECT_NEAR(distance(tilted.corners[3], tilted.corners[2]), 40 * 1.06, 1e-2);
    // Quiet zone paper beside the grid, darker ground at the image's edge.
    const auto at = [&](float x, float y) {
        return tilted.image.pixels[static_cast<size_t>(y) * tilted.image.width + static_cast<size_t>(x)];
    };
    const zt::Point mid = {(tilted.corners[0].x + tilted.corners[3].x) / 2,
                           (tilted.corners[0].y + tilted.corners[3].y) / 2};
    EXPECT_EQ(at(mid.x + 1, mid.y), 30);
    EXPECT_EQ(at(mid.x - 2, mid.y), 225);
    EXPECT_EQ(at(0, 0), 110);
    for (const zt::Point& c : tilted.corners) {
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.x, tilted.image.width);
        EXPECT_LE(c.y, tilted.image.height);
    }
}

// The independent reader reads every angle of the table's largest modules, plain, mirrored and tilted.
TEST(TurnTable, PeerReadsEveryAngle) {
    zt::SymbolSpec spec;
    spec.data = "turn table 0123";
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::TurnScene scene;
    scene.quietZone = 4;
    for (const zt::TurnCase& c : zt::turnCases(true)) {
        if (c.moduleSize < 3.5f) continue;
        const zt::Rendered r = zt::renderTurned(m, c, scene);
        ZXing::ImageView view(r.image.pixels.data(), r.image.width, r.image.height, ZXing::ImageFormat::Lum);
        ZXing::DecodeHints hints;
        hints.setTryHarder(true);
        const std::vector<ZXing::Result> results = ZXing::ReadBarcodes(view, hints);
        ASSERT_EQ(results.size(), 1u) << zt::turnCaseName(c);
        EXPECT_EQ(results[0].text(), spec.data) << zt::turnCaseName(c);
    }
}

} // namespace
