// Whole-image behaviour: several symbols, dot-peen marks, images without a symbol or with one
// cut by the border, and the largest image.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "dm_matrix.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

zt::ModuleMatrix Encode(const std::string& data, int sizeIndex = 0) {
    return zt::encodeOrFail(dmSpec(data, sizeIndex));
}

zt::Placement At(float x, float y, float moduleSize, float angle = 0) {
    zt::Placement p;
    p.x = x;
    p.y = y;
    p.moduleSize = moduleSize;
    p.angle = angle;
    p.quietZone = 2;
    return p;
}

// The four symbols differ in angle (10, -25, 90, 180) and one is a rectangle. A result of 4
// together with a set equal to the four texts means four distinct records, so no symbol was
// recorded twice and none was missed.
TEST(DmImage, SeveralSymbolsEachRecordedOnce) {
    zt::Canvas canvas(520, 360, 235);
    const std::vector<std::string> texts = {"FIRST SYMBOL", "second symbol 2", "THIRD 333", "FOURTH-4"};
    canvas.place(Encode(texts[0]), At(100, 90, 5, 10));
    canvas.place(Encode(texts[1]), At(300, 100, 4, -25));
    canvas.place(Encode(texts[2]), At(110, 260, 6, 90));
    canvas.place(Encode(texts[3], 26), At(380, 270, 5, 180)); // 8 x 32 rectangle
    zembra_tools::GrayImage image = canvas.finish();
    // The single argument bounds the number of records, as the next test shows with 1 and 2.
    const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(10));
    ASSERT_EQ(run.result, 4);
    EXPECT_EQ(run.image.Status, 0);
    std::set<std::string> found;
    for (const zt::DmSymbol& s : run.symbols) {
        // "]d1" is the symbology identifier for Data Matrix ECC 200; each record must also report
        // a terminated message.
        EXPECT_EQ(s.identifier, "]d1");
        EXPECT_TRUE(s.terminated);
        found.insert(s.text);
    }
    EXPECT_EQ(found, std::set<std::string>(texts.begin(), texts.end()));
}

TEST(DmImage, MaxSymbolsBoundsTheRecords) {
    zt::Canvas canvas(420, 200, 235);
    canvas.place(Encode("LEFT"), At(100, 100, 5));
    canvas.place(Encode("RIGHT"), At(310, 100, 5));
    zembra_tools::GrayImage image = canvas.finish();
    // The second run gets its own copy because a run may write into the caller's pixels (see the
    // deep-search test below), and the first run must not change what the second one sees.
    zembra_tools::GrayImage copy = image;
    EXPECT_EQ(zt::runDataMatrix(image, zt::dmOptions(1)).result, 1);
    EXPECT_EQ(zt::runDataMatrix(copy, zt::dmOptions(2)).result, 2);
}

// Handles of one decoder share its work buffers but not their record and text buffers.
TEST(DmImage, EachHandleKeepsToItsOwnBuffers) {
    zt::Canvas canvas(420, 200, 235);
    canvas.place(Encode("LEFT SYMBOL"), At(100, 100, 5));
    canvas.place(Encode("RIGHT SYMBOL"), At(310, 100, 5));
    zembra_tools::GrayImage image = canvas.finish();
    std::vector<uint8_t*> rows = image.rowPointers();
    // Connect_Total_Decoder must come before Connect_DM_Decoder; without it the connect is refused
    // (see the interface tests).
    Connect_Total_Decoder();
    void* decoder = Connect_DM_Decoder(image.height, image.width);
    void* one = Create_DM_Options(decoder, zt::dmOptions(1));
    void* ten = Create_DM_Options(decoder, zt::dmOptions(10));
    // The handle allowing ten records decodes first and finds both symbols; the later decode
    // through the one-record handle must not overwrite those records.
    EXPECT_EQ(DecodeDM_Bits(ten, image.height, image.width, rows.data()), 2);
    EXPECT_EQ(DecodeDM_Bits(one, image.height, image.width, rows.data()), 1);
    // Which of the two symbols fills the single record is not fixed, so either text is accepted.
    const std::string first(GetDM_Info(one, 0)->Text);
    EXPECT_TRUE(first == "LEFT SYMBOL" || first == "RIGHT SYMBOL");
    // The earlier decode's records stay with the other handle.
    EXPECT_EQ(GetDM_ImageInfo(ten)->SymbolCount, 2);
    EXPECT_NE(std::string(GetDM_Info(ten, 0)->Text), std::string(GetDM_Info(ten, 1)->Text));
    // Disconnecting also frees both option handles still attached to this decoder.
    Disconnect_DM_Decoder(&decoder);
}

// ---- dot-peen ----------------------------------------------------------------------------------

struct DotCase {
    const char* name;
    int markingType;
    int searchEffort;
    float moduleSize, angle, diameter;
    // The allowed distance, per axis, between a reported corner and the rendered corner.
    float cornerTolerance; // pixels
    // Left at 0, the cases below that don't set it render a smooth surface.
    float noise = 0;       // grain of a rough surface, gray levels
};

class DmDotPeen : public ::testing::TestWithParam<DotCase> {};

TEST_P(DmDotPeen, DecodesThroughTheDotPath) {
    const DotCase& c = GetParam();
    const std::string data = "DOT PEEN 0042";
    zt::Placement p = At(0, 0, c.moduleSize, c.angle);
    p.shape = zt::ModuleShape::Dot;
    p.dotDiameter = c.diameter;
    zt::Finish finish;
    finish.noise = c.noise;
    zt::Rendered r = zt::renderAlone(Encode(data), p, finish, 10);
    // Only the maximum symbol count, the search effort and the marking type vary between cases;
    // the other options stay fixed.
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, c.searchEffort, 1, 0, c.markingType));
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(run.image.Status, 0);
    const zt::DmSymbol& s = run.symbols[0];
    EXPECT_EQ(s.text, data);
    EXPECT_EQ(s.info.DotPeen, 1);
    // Maps record corner k to the renderer's corner role[k]. Corners 0 and 2 match directly, while
    // record corner 1 is checked against render corner 3 and record corner 3 against render corner
    // 1.
    const int role[4] = {0, 3, 2, 1};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(s.info.Corners[k].Row, r.corners[role[k]].y, c.cornerTolerance) << "corner " << k;
        EXPECT_NEAR(s.info.Corners[k].Col, r.corners[role[k]].x, c.cornerTolerance) << "corner " << k;
    }
}

// Small dots far apart need two rounds of closing, which move the dot image two pixels up and
// left: the corners must still land on the caller's pixels. On a rough surface the grain leaves an
// edge in about 60% of the dot image's cells, and the dot path must still search it.
INSTANTIATE_TEST_SUITE_P(Marks, DmDotPeen,
                         ::testing::Values(DotCase{"DotPeenOnly", 1, 0, 8, 0, 0.8f, 4},
                                           DotCase{"DotPeenTurned", 1, 0, 8, 20, 0.7f, 4},
                                           DotCase{"PrintedThenDotPeen", 3, 0, 10, 35, 0.5f, 4},
                                           DotCase{"DeepSearch", 1, 5, 12, 45, 0.7f, 4},
                                           DotCase{"SmallDotsClosedTwice", 1, 0, 16, 10, 0.45f, 3.5f},
                                           DotCase{"RoughSurface", 1, 0, 8, 0, 0.8f, 4, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DmDotPeenImage, SeveralSymbolsWithCornersInCallerPixels) {
    zt::Canvas canvas(500, 260, 235);
    std::map<std::string, zt::Corners> placed;
    for (int i = 0; i < 2; i++) {
        const std::string text = i ? "SECOND DOTS" : "FIRST DOTS";
        // The two dot symbols sit at x = 120 and x = 380 and are turned by 10 and 40 degrees.
        zt::Placement p = At(120.0f + 260 * i, 130, 9, 10.0f + 30 * i);
        p.shape = zt::ModuleShape::Dot;
        p.dotDiameter = 0.7f;
        placed[text] = canvas.place(Encode(text), p);
    }
    zembra_tools::GrayImage image = canvas.finish();
    const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(2, 0, 1, 0, 1));
    ASSERT_EQ(run.result, 2);
    const int role[4] = {0, 3, 2, 1};
    for (const zt::DmSymbol& s : run.symbols) {
        // The text is checked first because placed[s.text] with an unknown text would insert an
        // empty entry rather than fail.
        ASSERT_EQ(placed.count(s.text), 1u) << s.text;
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(s.info.Corners[k].Row, placed[s.text][role[k]].y, 4) << s.text << " corner " << k;
            EXPECT_NEAR(s.info.Corners[k].Col, placed[s.text][role[k]].x, 4) << s.text << " corner " << k;
        }
    }
}

TEST(DmDotPeenImage, DeepSearchLeavesTheDotImageInTheCallersRows) {
    zt::Placement p = At(0, 0, 8);
    p.shape = zt::ModuleShape::Dot;
    zt::Rendered r = zt::renderAlone(Encode("DOTS"), p, zt::Finish(), 10);
    zembra_tools::GrayImage shallow = r.image, deep = r.image;
    // At search effort 0 the caller's pixels must come back unchanged.
    zt::runDataMatrix(shallow, zt::dmOptions(1, 0, 1, 0, 1));
    EXPECT_EQ(shallow.pixels, r.image.pixels);
    zt::runDataMatrix(deep, zt::dmOptions(1, 3, 1, 0, 1));
    // The filtered half-scale image covers the top-left quarter; the rest is untouched.
    const int h = r.image.height / 2 - 1, w = r.image.width / 2 - 1;
    // At effort 3 the pixels change, but only inside the top-left region. For a 200 by 300 image,
    // h is 99 and w is 149, so every pixel in row 99 or below, or in column 149 or beyond, must
    // still equal the rendered value.
    EXPECT_NE(deep.pixels, r.image.pixels);
    int changedOutside = 0;
    for (int y = 0; y < r.image.height; y++)
        for (int x = 0; x < r.image.width; x++)
            changedOutside += (y >= h || x >= w) && deep.row(y)[x] != r.image.row(y)[x];
    EXPECT_EQ(changedOutside, 0);
}

// ---- images without a readable symbol ----------------------------------------------------------

struct BadCase {
    const char* name;
    int searchEffort;
    int markingType;
};

class DmNothing : public ::testing::TestWithParam<BadCase> {};

// Each pixel gets an independent random byte, so no neighbourhood has any module structure.
zembra_tools::GrayImage Noise(int w, int h, unsigned seed) {
    zembra_tools::GrayImage image = zt::uniformImage(w, h, 0);
    std::mt19937 random(seed);
    for (uint8_t& p : image.pixels)
        p = static_cast<uint8_t>(random() & 0xff);
    return image;
}

// Blocks of random ink, the texture that comes nearest to a symbol without being one.
zembra_tools::GrayImage Blocks(int w, int h, unsigned seed) {
    zembra_tools::GrayImage image = zt::uniformImage(w, h, 0);
    std::mt19937 random(seed);
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            // Each 4 by 4 block is either dark (20) or light (230). The loop bounds clip blocks at
            // the right and bottom edges when a side is not a multiple of 4.
            const uint8_t v = (random() & 1) ? 20 : 230;
            for (int dy = 0; dy < 4 && y + dy < h; dy++)
                for (int dx = 0; dx < 4 && x + dx < w; dx++)
                    image.row(y + dy)[x + dx] = v;
        }
    return image;
}

zembra_tools::GrayImage CutAtBorder() {
    zt::Rendered r =
        zt::renderAlone(Encode("CUT BY THE BORDER 0123456789"), At(0, 0, 6, 15), zt::Finish(), 0);
    // Keeps only the left half of the columns, width / 2 with integer division, so the symbol runs
    // past the right border. The render is made with no extra margin, so the cut goes through the
    // symbol itself.
    zembra_tools::GrayImage cut = zt::uniformImage(r.image.width / 2, r.image.height, 0);
    for (int y = 0; y < cut.height; y++)
        std::copy(r.image.row(y), r.image.row(y) + cut.width, cut.row(y));
    return cut;
}

// Every image must end with a nonzero status and a non-negative result. Any records that are still
// returned must carry the "N/A" identifier and a negative Corrected value.
TEST_P(DmNothing, ClearStatusAndNoText) {
    const BadCase& c = GetParam();
    std::vector<zembra_tools::GrayImage> images = {
        zt::uniformImage(200, 150, 0),  zt::uniformImage(200, 150, 255),
        zt::uniformImage(100, 90, 128), Noise(240, 180, 7),
        Blocks(240, 200, 11),           CutAtBorder()};
    for (size_t i = 0; i < images.size(); i++) {
        // The options are the same for every case except the search effort and the marking type.
        const zt::DmRun run =
            zt::runDataMatrix(images[i], zt::dmOptions(4, c.searchEffort, 3, 15, c.markingType));
        EXPECT_NE(run.image.Status, 0) << "image " << i;
        EXPECT_GE(run.result, 0) << "image " << i;
        for (const zt::DmSymbol& s : run.symbols) {
            EXPECT_EQ(s.identifier, "N/A") << "image " << i;
            EXPECT_LT(s.info.Corrected, 0) << "image " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Efforts, DmNothing,
                         ::testing::Values(BadCase{"Printed", 0, 0}, BadCase{"HalfScale", 1, 0},
                                           BadCase{"Deep", 6, 0}, BadCase{"FaxSmoothing", 3, 2},
                                           BadCase{"DotPeen", 5, 1}, BadCase{"PrintedThenDotPeen", 6, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DmImage, LargestImageAtFullEffort) {
    zt::Canvas canvas(4608, 3456, 200);
    const std::string data = "LARGE IMAGE 4608 x 3456";
    // A single symbol placed far from the origin of a 4608 by 3456 canvas is decoded at search
    // effort 6.
    canvas.place(Encode(data), At(3100, 2200, 9, 12));
    zembra_tools::GrayImage image = canvas.finish();
    const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(1, 6));
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(run.symbols[0].text, data);
}

} // namespace
