// The debug properties describe the last decode: depth map, centres, ring corners, rays, module
// positions and readings, and the mode message's counts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "aztec/T_AZ_Options.h"
#include "support/render.h"
#include "zembra/zembra.h"

namespace {

struct Decoded {
    zt::Rendered rendered;
    void* decoder = nullptr;
    void* options = nullptr;
    explicit Decoded(int version) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_AZTEC;
        spec.data = "DEBUG 42";
        spec.option2 = version;
        zt::Placement p;
        p.moduleSize = 4;
        p.quietZone = 3;
        rendered = zt::renderAlone(zt::encodeOrFail(spec), p);
        Connect_Total_Decoder();
        decoder = Connect_AZ_Decoder(rendered.image.height, rendered.image.width);
        options = Create_AZ_Options(decoder, TAZ_OptMode{});
        std::vector<uint8_t*> rows = rendered.image.rowPointers();
        result = Decode_AZ_Bits(options, rendered.image.height, rendered.image.width, rows.data());
    }
    ~Decoded() {
        Delete_AZ_Options(options);
        Disconnect_AZ_Decoder(&decoder);
    }
    int prop(int property, int a = 0, int b = 0) const { return Get_AZ_DebugProp(options, property, a, b); }
    int result = 0;
};

TEST(DebugProps, CentreDepthAndModulePositions) {
    const Decoded d(2);
    ASSERT_EQ(d.result, 1);
    const int centre = d.rendered.image.width / 2; // the symbol sits in the middle of a square image
    EXPECT_GE(d.prop(1), 5);                       // the centre lies inside five nested rings
    ASSERT_GE(d.prop(2), 1);
    const int cx = d.prop(3, 0), cy = d.prop(4, 0);
    EXPECT_NEAR(cx, centre, 3);
    EXPECT_NEAR(cy, centre, 3);
    EXPECT_GE(d.prop(0, cy, cx), 254); // the centroid (or a filled) mark
    // Module (0, 0) through the map and as placed, and modules one apart are one module apart.
    EXPECT_NEAR(d.prop(41, 0, 0), centre, 3);
    EXPECT_NEAR(d.prop(42, 0, 0), centre, 3);
    EXPECT_NEAR(d.prop(43, 0, 0), centre, 3);
    EXPECT_NEAR(d.prop(44, 0, 0), centre, 3);
    EXPECT_NEAR(std::abs(d.prop(41, 0, 5) - d.prop(41, 0, 0)) + std::abs(d.prop(42, 0, 5) - d.prop(42, 0, 0)),
                20, 2);
    // The centre module has the centre's colour, its neighbour ring the other one.
    EXPECT_EQ(d.prop(50, 0, 0), 255);
    EXPECT_EQ(d.prop(50, 0, 1), 0);
    EXPECT_EQ(d.prop(50, 2, 2), 255);
    // Counts of the mode message: two compact layers of 6-bit codewords.
    EXPECT_EQ(d.prop(60), 2);
    EXPECT_EQ(d.prop(61), 40);
    EXPECT_EQ(d.prop(62), 6);
    EXPECT_GT(d.prop(63), 0);
}

TEST(DebugProps, RingCornersAndRays) {
    const Decoded d(6);
    ASSERT_EQ(d.result, 1);
    const int cx = d.prop(3, 0), cy = d.prop(4, 0);
    for (int ring = 2; ring <= 5; ++ring) {
        EXPECT_EQ(d.prop(20, ring), 4) << ring;
        for (int j = 0; j < 4; ++j) {
            // Corners of ring k lie about k + 1/2 modules (4 pixels each) out along both axes.
            const double dx = d.prop(21, ring, j) - cx, dy = d.prop(22, ring, j) - cy;
            EXPECT_NEAR(std::abs(dx), 4 * (ring + 0.5), 3) << ring << " " << j;
            EXPECT_NEAR(std::abs(dy), 4 * (ring + 0.5), 3) << ring << " " << j;
            EXPECT_GE(d.prop(23, ring, j), 0);
            EXPECT_LT(d.prop(23, ring, j), 512);
        }
    }
    // Ray 0 runs right from the centre: its first edge is half a module out, on the same row.
    EXPECT_NEAR(d.prop(31, 0, 0) - cx, 2, 2);
    EXPECT_EQ(d.prop(32, 0, 0), cy);
    // Ray 128 runs down.
    EXPECT_EQ(d.prop(31, 0, 128), cx);
    EXPECT_NEAR(d.prop(32, 0, 128) - cy, 2, 2);
    // A full-range symbol: its corner-count property is capped at 4 and the guide lines stay empty.
    EXPECT_EQ(d.prop(7), 0);
    EXPECT_EQ(d.prop(9, 0), 0);
    EXPECT_EQ(d.prop(25, 2), 0);
}

// A later decode in which no candidate's rings are measured (no centre at all on blank paper, every
// centre passed over on noise) shows no ring corners or ray edges of the image decoded before it.
TEST(DebugProps, RingTablesDescribeOnlyTheLastDecode) {
    Decoded d(6);
    ASSERT_EQ(d.result, 1);
    ASSERT_EQ(d.prop(20, 2), 4);
    const int w = d.rendered.image.width, h = d.rendered.image.height;
    bool passedOver = false;
    for (const zembra_tools::GrayImage& next : {zt::uniformImage(w, h, 235), zt::noiseImage(w, h, 3)}) {
        zembra_tools::GrayImage image = next;
        std::vector<uint8_t*> rows = image.rowPointers();
        ASSERT_NE(Decode_AZ_Bits(d.options, h, w, rows.data()), 1);
        passedOver = passedOver || d.prop(2) > 0;
        int shown = 0;
        for (int ring = 0; ring < 7; ++ring) {
            for (int p : {20, 25})
                shown += d.prop(p, ring) != 0;
            for (int j = 0; j < 8; ++j)
                for (int p : {21, 22, 23, 26, 27, 28})
                    shown += d.prop(p, ring, j) != 0;
            for (int r = 0; r < 512; ++r)
                shown += (d.prop(31, ring, r) != 0) + (d.prop(32, ring, r) != 0);
        }
        EXPECT_EQ(shown, 0);
    }
    EXPECT_TRUE(passedOver) << "the blank page's centres were all passed over by the quick bullseye test";
}

// The centre's colour is the last measured candidate's too: after a decode that measured none it is
// not the colour of an earlier image's bullseye.
TEST(DebugProps, CentreColourDescribesOnlyTheLastDecode) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_AZTEC;
    spec.data = "DEBUG 42";
    zt::Placement p;
    p.moduleSize = 4;
    p.quietZone = 3;
    zembra_tools::GrayImage symbol = zt::renderAlone(zt::encodeOrFail(spec), p).image;
    const int w = symbol.width, h = symbol.height;
    const auto options = std::make_unique<az::T_AZ_Options>(h, w);
    std::vector<uint8_t*> rows = symbol.rowPointers();
    ASSERT_EQ(options->Decode_Bits(h, w, rows.data()), 1);
    ASSERT_EQ(options->CenterDark, 1) << "the bullseye's centre module is dark";
    zembra_tools::GrayImage blank = zt::uniformImage(w, h, 235);
    std::vector<uint8_t*> blankRows = blank.rowPointers();
    ASSERT_NE(options->Decode_Bits(h, w, blankRows.data()), 1);
    ASSERT_GT(options->CenterCount, 0);
    EXPECT_EQ(options->CenterDark, 0);
}

// Corner slots past the fourth hold the further distance maxima a ring met on its way round: a later
// decode whose ring meets fewer leaves them empty, not with the corners of the symbol before.
TEST(DebugProps, CornerSlotsPastTheFourthDescribeOnlyTheLastCandidate) {
    Decoded d(6);
    ASSERT_EQ(d.result, 1);
    auto slotsPastFourth = [&](int ring) {
        int shown = 0;
        for (int b = 4; b < 8; ++b)
            for (int p : {21, 22, 23})
                shown += d.prop(p, ring, b) != 0;
        for (int b = -4; b < 0; ++b)
            for (int p : {26, 27, 28})
                shown += d.prop(p, ring, b) != 0;
        return shown;
    };
    int filled = 0;
    for (int ring = 0; ring < 7; ++ring)
        filled += slotsPastFourth(ring);
    ASSERT_GT(filled, 0) << "a square ring met once round and a quarter fills a fifth slot";
    // Concentric circles 6 pixels apart: a bullseye candidate whose rings have no distance maxima.
    const int w = d.rendered.image.width, h = d.rendered.image.height;
    zembra_tools::GrayImage circles = zt::uniformImage(w, h, 235);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ring = static_cast<int>(std::hypot(x - w / 2, y - h / 2)) / 6;
            if (ring < 10 && ring % 2 == 0) circles.pixels[static_cast<size_t>(y * w + x)] = 20;
        }
    std::vector<uint8_t*> rows = circles.rowPointers();
    ASSERT_NE(Decode_AZ_Bits(d.options, h, w, rows.data()), 1);
    ASSERT_NE(d.prop(31, 0, 0), 0) << "the circles' rings were measured";
    for (int ring = 0; ring < 7; ++ring) {
        ASSERT_LT(d.prop(20, ring), 4) << ring;
        EXPECT_EQ(slotsPastFourth(ring), 0) << ring;
    }
}

// Placed module coordinates (43: x, 44: y) shown farther than `reach` modules from the centre.
int PlacedBeyond(const Decoded& d, int reach) {
    int placed = 0;
    for (int a = -77; a <= 77; ++a)
        for (int b = -77; b <= 77; ++b)
            if (std::max(std::abs(a), std::abs(b)) > reach)
                placed += (d.prop(43, a, b) != -999) + (d.prop(44, a, b) != -999);
    return placed;
}

// The module positions are those of the last decode alone: a smaller symbol after a larger one, or
// blank paper after it, shows none of the larger symbol's outer modules.
TEST(DebugProps, ModulePositionsDescribeOnlyTheLastDecode) {
    Decoded large(20); // full range, 16 layers: its positions reach well past a small compact symbol
    ASSERT_EQ(large.result, 1);
    ASSERT_GT(PlacedBeyond(large, 20), 0);
    const Decoded small(2); // compact, two layers: 19 x 19 modules
    ASSERT_EQ(small.result, 1);
    ASSERT_LE(small.rendered.image.width, large.rendered.image.width);
    zembra_tools::GrayImage image = small.rendered.image;
    std::vector<uint8_t*> rows = image.rowPointers();
    ASSERT_EQ(Decode_AZ_Bits(large.options, image.height, image.width, rows.data()), 1);
    EXPECT_NE(large.prop(43, 0, 0), -999);
    EXPECT_EQ(PlacedBeyond(large, 9), 0) << "after the smaller symbol";

    Decoded again(20);
    ASSERT_EQ(again.result, 1);
    const int w = again.rendered.image.width, h = again.rendered.image.height;
    zembra_tools::GrayImage blank = zt::uniformImage(w, h, 235);
    std::vector<uint8_t*> blankRows = blank.rowPointers();
    ASSERT_NE(Decode_AZ_Bits(again.options, h, w, blankRows.data()), 1);
    EXPECT_EQ(PlacedBeyond(again, -1), 0) << "after blank paper";
}

} // namespace
