// Micro QR from the image: the single finder's outer square, the corner found by the timing patterns,
// format information read from the pixels, and the symbol's corners extrapolated from the finder.
#include <gtest/gtest.h>

#include "grid_reader.h"
#include "support/qr_run.h"
#include "support/render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrtest::widen;

// One rendering: the Micro QR version, the level passed as option1 (1..3, checked against "LMQ",
// so 2 is 'M'), and the turn in degrees.
struct TurnCase {
    int version, level;
    float angle;
};

// Lets gtest print a case in failure messages as, for example, "M4 at 270".
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << "M" << c.version << " at " << c.angle;
}

class MicroTurns : public testing::TestWithParam<TurnCase> {};

// Each case encodes one Micro QR symbol and renders it alone, turned by the case's angle. It then
// runs the whole decoder and expects exactly one record. The record must carry the text, the
// identifier, the version, size and level, and four corners that each lie within one module (5 px)
// of the rendered corners.
TEST_P(MicroTurns, ReadsAndPlacesTheSymbol) {
    const TurnCase& tc = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_MICROQR;
    spec.option1 = tc.level;
    spec.option2 = tc.version;
    // Version 1 gets digits only, since M1 holds only numeric data.
    spec.data = tc.version == 1 ? "90210" : "MQR 7";
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    zt::Placement placement;
    placement.moduleSize = 5;
    placement.angle = tc.angle;
    placement.quietZone = 2;
    const zt::Rendered r = zt::renderAlone(m, placement, zt::Finish(), 10);
    TQR_OptMode options = zt::qrDefaults();
    options.SymbolKinds = 1;
    const zt::QrRun run = zt::runQr(r.image, options);
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.records.size(), 1u);
    const TQR_Info& info = run.records[0].info;
    EXPECT_EQ(run.records[0].text, widen(spec.data));
    EXPECT_EQ(run.records[0].identifier, u"]Q1");
    EXPECT_EQ(info.Micro, 1);
    EXPECT_EQ(info.Version, tc.version);
    // A Micro QR side grows by two modules per version: M1 is 9 + 2 = 11 modules, M4 is 9 + 8 =
    // 17.
    EXPECT_EQ(info.Modules, 9 + 2 * tc.version);
    // The level indexes "LMQ" from 1, so level 3 expects 'Q'.
    EXPECT_EQ(info.ECLevel, "LMQ"[tc.level - 1]);
    EXPECT_EQ(info.Mirrored, 0);
    // Record corners 1, 0, 3, 2 are the grid corners (row 0, col 0), (0, N), (N, N), (N, 0).
    const int order[4] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) {
        // Corners[k][0] is compared with the rendered y (row) and Corners[k][1] with x (column),
        // each within one module.
        EXPECT_NEAR(info.Corners[order[i]][0], r.corners[i].y, 1.0f * placement.moduleSize) << i;
        EXPECT_NEAR(info.Corners[order[i]][1], r.corners[i].x, 1.0f * placement.moduleSize) << i;
    }
}

// The name generator below must give each case a distinct name; the version plus the turn folded
// into 0..359 does, e.g. M4_270 and M4_17.
INSTANTIATE_TEST_SUITE_P(All, MicroTurns,
                         testing::Values(TurnCase{1, 1, 0}, TurnCase{2, 2, 90}, TurnCase{3, 1, 180},
                                         TurnCase{4, 3, 270}, TurnCase{4, 1, 17}, TurnCase{2, 1, -41},
                                         TurnCase{3, 2, 135}),
                         [](const testing::TestParamInfo<TurnCase>& info) {
                             // Adding 360 before the modulo keeps negative turns positive: -41 +
                             // 360 = 319, so the case is named M2_319.
                             return "M" + std::to_string(info.param.version) + "_" +
                                    std::to_string(static_cast<int>(info.param.angle + 360) % 360);
                         });

// A finder candidate built by hand over an image, as the finder search would hand it over.
class MicroCandidate : public testing::Test {
  protected:
    // Renders the matrix with 6 px modules and a 3-module quiet zone, then gives a fresh decoder
    // the rows. It then fills in a finder candidate by hand, with the spot placed on the finder's
    // dark centre.
    void show(const zt::ModuleMatrix& m) {
        zt::Placement placement;
        placement.moduleSize = 6;
        placement.quietZone = 3;
        rendered = zt::renderAlone(m, placement);
        // Kept as a member so the pointer array handed to InitBits outlives show and stays valid
        // for the later MicroImageCreate calls.
        rows = rendered.image.rowPointers();
        decoder = std::make_unique<TQRDecoder>(0, 0);
        ASSERT_EQ(decoder->InitBits(rendered.image.height, rendered.image.width, rows.data()), 0);
        // The dark 3 x 3 centre of the finder at modules 2..4.
        const float x0 = rendered.corners[0].x, y0 = rendered.corners[0].y;
        // Turns a module offset into pixels at 6 px per module: 3.5 modules is 21 px.
        auto px = [&](float modules) { return static_cast<int16_t>(std::lround(modules * 6)); };
        finder.ClearArea();
        // Module 3.5 from the symbol corner is the middle of the 7-module finder.
        finder.row = static_cast<int16_t>(y0 + px(3.5f));
        finder.column = static_cast<int16_t>(x0 + px(3.5f));
        // The 3-module centre spans 3 * 6 = 18 px.
        finder.size = 18;
        // Far edges (module 5) are pulled in by one pixel so the corner sits on the last dark
        // pixel: 5 * 6 - 1 = 29, while the near edge 2 lands on 12, spanning 18 pixels.
        const float spot[4][2] = {{2, 2}, {2, 5}, {5, 5}, {5, 2}}; // (col, row) modules, cyclic
        for (int i = 0; i < 4; ++i)
            finder.corners[i] = {static_cast<int16_t>(x0 + px(spot[i][0]) - (spot[i][0] > 2 ? 1 : 0)),
                                 static_cast<int16_t>(y0 + px(spot[i][1]) - (spot[i][1] > 2 ? 1 : 0))};
        // The levels are handed over with the candidate; RefusesLowContrast lowers lightLevel to
        // test the contrast check.
        finder.threshold = 128;
        finder.darkLevel = 20;
        finder.lightLevel = 232;
    }

    std::unique_ptr<TQRDecoder> decoder;
    zt::Rendered rendered;
    std::vector<uint8_t*> rows;
    Area finder;
};

// Builds an M3 symbol (15 modules) at level 1, which the format test reads back as 'L'.
zt::ModuleMatrix micro(const std::string& data) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_MICROQR;
    spec.option1 = 1;
    spec.option2 = 3;
    spec.data = data;
    return zt::encodeOrFail(spec);
}

// From the hand-built candidate alone, MicroImageCreate must read the format bits cleanly. It must
// also place each extrapolated outline corner within a module (6 px) of the rendered corner.
TEST_F(MicroCandidate, ReadsFormatAndExtrapolatesTheCorners) {
    show(micro("HELLO"));
    ASSERT_EQ(decoder->MicroImageCreate(&finder), 0);
    const Proection& p = *decoder->block;
    EXPECT_EQ(p.Version, 3);
    EXPECT_EQ(p.Dim, 15);
    EXPECT_EQ(p.ECLevel, 'L');
    EXPECT_EQ(p.FormatErrors[0], 0);
    const zt::Corners& c = rendered.corners;
    // The outline starts at the bottom-left corner, so the rendered corners are rotated by one to
    // line up.
    const zt::Point expected[4] = {c[3], c[0], c[1], c[2]}; // outline 0 bottom-left .. 3 bottom-right
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(decoder->geom.outerCorners[i].col, expected[i].x, 6) << i;
        EXPECT_NEAR(decoder->geom.outerCorners[i].row, expected[i].y, 6) << i;
    }
}

TEST_F(MicroCandidate, RefusesLowContrast) {
    show(micro("HELLO"));
    finder.lightLevel = 39; // (39 - 20) / 4 = 4
    // 2 is the refusal code in these tests; 0 is a read.
    EXPECT_EQ(decoder->MicroImageCreate(&finder), 2);
}

TEST_F(MicroCandidate, RefusesAFinderWithoutTimingPatterns) {
    // Clearing every module outside the top-left 8 x 8 keeps the finder and its separator. It also
    // wipes the timing patterns along row 0 and column 0 past column 7.
    zt::ModuleMatrix m = micro("HELLO");
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            if (r > 7 || c > 7) m.dark[static_cast<size_t>(r) * m.cols + c] = 0;
    show(m);
    EXPECT_EQ(decoder->MicroImageCreate(&finder), 2);
}

TEST_F(MicroCandidate, RefusesASpotWithoutExtent) {
    show(micro("HELLO"));
    // All four spot corners collapse onto the centre, so the spot has no extent.
    for (cr_item& c : finder.corners)
        c = {finder.column, finder.row};
    EXPECT_EQ(decoder->MicroImageCreate(&finder), 2);
}

// A symbol whose data does not decode (a block of data modules inverted), its far corner extrapolated a
// module off: the corner search moves it back, the retry there fails too, and the outline read before
// stands. The decoder is left as that read left it, so that the diagnosis tells of it: the same answer,
// corners and grid as when no corner is searched.
TEST_F(MicroCandidate, FailedCornerRetryLeavesTheOutlineReadAsItWas) {
    // Inverting rows and columns 9..14 flips the bottom-right 6 x 6 block of the 15-module symbol,
    // so the data no longer decodes.
    zt::ModuleMatrix m = micro("CORNER RETRY");
    for (int r = 9; r < 15; ++r)
        for (int c = 9; c < 15; ++c)
            m.dark[static_cast<size_t>(r) * m.cols + c] ^= 1;
    show(m);
    // What a read leaves behind: the returned stage, the four outline corners flattened as col,
    // row pairs, and the Dim x Dim grid.
    struct Left {
        int stage = 0;
        std::vector<float> corners;
        std::vector<uint8_t> grid;
    };
    // Each read starts from a new decoder with the candidate's levels. The decoder works on a copy
    // of the finder, so both reads begin from identical state.
    auto read = [&](bool searched) {
        decoder = std::make_unique<TQRDecoder>(0, 0);
        EXPECT_EQ(decoder->InitBits(rendered.image.height, rendered.image.width, rows.data()), 0);
        decoder->microMode = 1;
        decoder->darkLevel = finder.darkLevel;
        decoder->lightLevel = finder.lightLevel;
        Area a = finder;
        EXPECT_EQ(decoder->MicroImageCreate(&a), 0);
        cr_item_float* c = decoder->geom.outerCorners;
        // Moves the far corner one module (6 px) right and up, off the symbol.
        c[3] = {c[3].col + 6, c[3].row - 6};
        Left left;
        if (searched) {
            // The full path, including the corner search and its retry.
            left.stage = decoder->readMicro(0);
        } else {
            // The same steps by hand: read the outlines from the extrapolated corners, then put
            // those corners back for refineFourthCorner. Finally the outline read is restored,
            // which is the state the full path must leave when its retry fails.
            cr_item_float extrapolated[4], walked[4], outline[4];
            std::copy(c, c + 4, extrapolated);
            left.stage = decoder->readMicroOutlines(0, extrapolated, walked);
            std::copy(c, c + 4, outline);
            std::copy(extrapolated, extrapolated + 4, c);
            EXPECT_TRUE(decoder->refineFourthCorner()) << "the search moves the far corner";
            std::copy(outline, outline + 4, c);
        }
        for (int i = 0; i < 4; ++i) {
            left.corners.push_back(c[i].col);
            left.corners.push_back(c[i].row);
        }
        const Proection& p = *decoder->block;
        for (int r = 0; r < p.Dim; ++r)
            left.grid.insert(left.grid.end(), p.Grid[r], p.Grid[r] + p.Dim);
        return left;
    };
    const Left outline = read(false);
    // The comparison only means something if the outline read returned a positive stage.
    ASSERT_GT(outline.stage, 0);
    const Left searched = read(true);
    EXPECT_EQ(searched.stage, outline.stage);
    EXPECT_EQ(searched.corners, outline.corners);
    EXPECT_EQ(searched.grid, outline.grid);
}

// Candidates anywhere, the image corners included, with any spot shape: refused or read, never out of
// bounds.
TEST_F(MicroCandidate, ArbitraryCandidatesStayInBounds) {
    show(micro("HELLO"));
    // A fixed seed keeps the 400 candidates the same from run to run.
    std::mt19937 rng(11);
    const int w = rendered.image.width, h = rendered.image.height;
    for (int trial = 0; trial < 400; ++trial) {
        Area a = finder;
        // trial % 4 and trial % 2 cycle the centre through the four image corners (left-top,
        // left-bottom, right-top, right-bottom), within 4 px of each.
        a.column = static_cast<int16_t>(trial % 4 < 2 ? rng() % 4 : w - 1 - static_cast<int>(rng() % 4));
        a.row = static_cast<int16_t>(trial % 2 == 0 ? rng() % 4 : h - 1 - static_cast<int>(rng() % 4));
        // Every fifth trial puts the centre anywhere in the image instead.
        if (trial % 5 == 0) {
            a.column = static_cast<int16_t>(rng() % w);
            a.row = static_cast<int16_t>(rng() % h);
        }
        a.size = static_cast<int16_t>(rng() % 60);
        // Spot corners may lie up to 20 px outside the image on each side.
        for (cr_item& c : a.corners)
            c = {static_cast<int16_t>(static_cast<int>(rng() % (w + 40)) - 20),
                 static_cast<int16_t>(static_cast<int>(rng() % (h + 40)) - 20)};
        const int r = decoder->MicroImageCreate(&a);
        ASSERT_TRUE(r == 0 || r == 2) << r;
    }
}

// Candidates on noise and at the image border must come back refused, never read out of bounds.
TEST(MicroNoise, NoiseImagesReadNothing) {
    // Four seeds of a flat gray 160 x 120 canvas with noise 90; no symbol is drawn.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        zt::Canvas canvas(160, 120, 128);
        zt::Finish finish;
        finish.noise = 90;
        finish.seed = seed;
        TQR_OptMode options = zt::qrDefaults();
        options.SymbolKinds = 2;
        options.Polarity = 3;
        const zt::QrRun run = zt::runQr(canvas.finish(finish), options);
        // The run must return 1 with a nonzero status, unlike the zero status of the reads above.
        EXPECT_EQ(run.returned, 1);
        EXPECT_NE(run.image.Status, 0);
    }
}

TEST(MicroNoise, SymbolCutAtTheBorder) {
    // The M3 symbol is 15 * 5 = 75 px tall but starts at row 50 of a 60 px canvas, so only its top
    // 10 px fit.
    zt::ModuleMatrix m = micro("CUT 1");
    zt::Canvas canvas(60, 60, 235);
    zt::Placement placement;
    placement.moduleSize = 5;
    placement.x = 10;
    placement.y = 50;
    canvas.place(m, placement);
    TQR_OptMode options = zt::qrDefaults();
    options.SymbolKinds = 1;
    const zt::QrRun run = zt::runQr(canvas.finish(), options);
    EXPECT_EQ(run.returned, 1);
    EXPECT_NE(run.image.Status, 0);
}

} // namespace

namespace {

// Micro QR printed with the narrow quiet zone its standard allows, small modules, in every quarter turn
// and mirrored: the corner probes and the side tilt must not depend on which way up the symbol lies.
struct NarrowCase {
    // Version of the symbol, quiet zone in modules, and pixels per module.
    int version;
    int quietZone;
    float moduleSize;
};

void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << "M" << c.version << " qz " << c.quietZone << " at " << c.moduleSize << " px";
}

class MicroNarrowQuietZone : public testing::TestWithParam<NarrowCase> {};

// Each case is rendered eight times: four quarter turns, plain and mirrored. Each rendering must
// read once with the same text and the right Mirrored flag.
TEST_P(MicroNarrowQuietZone, ReadsInEveryOrientation) {
    const NarrowCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_MICROQR;
    spec.option2 = c.version;
    // Digits only for M1, which takes numeric data alone.
    spec.data = c.version == 1 ? "4711" : "TURN 9";
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    TQR_OptMode options = zt::qrDefaults();
    options.SymbolKinds = 1;
    for (int mirrored = 0; mirrored < 2; ++mirrored)
        for (int turn = 0; turn < 4; ++turn) {
            zt::Placement placement;
            placement.moduleSize = c.moduleSize;
            placement.quietZone = static_cast<float>(c.quietZone);
            placement.angle = 90.0f * turn;
            placement.mirror = mirrored != 0;
            const zt::Rendered r = zt::renderAlone(m, placement);
            const zt::QrRun run = zt::runQr(r.image, options);
            ASSERT_EQ(run.image.Status, 0) << "turn " << turn << (mirrored ? " mirrored" : "");
            ASSERT_EQ(run.records.size(), 1u);
            EXPECT_EQ(run.records[0].text, widen(spec.data));
            EXPECT_EQ(run.records[0].info.Mirrored, mirrored);
        }
}

// 4 versions x 2 quiet zones x 3 module sizes gives 24 cases.
std::vector<NarrowCase> narrowCases() {
    std::vector<NarrowCase> cases;
    for (int version = 1; version <= 4; ++version)
        for (int quietZone = 1; quietZone <= 2; ++quietZone)
            for (float px : {2.0f, 3.0f, 4.0f})
                cases.push_back({version, quietZone, px});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, MicroNarrowQuietZone, testing::ValuesIn(narrowCases()),
                         [](const testing::TestParamInfo<NarrowCase>& info) {
                             return "M" + std::to_string(info.param.version) + "_qz" +
                                    std::to_string(info.param.quietZone) + "_" +
                                    std::to_string(static_cast<int>(info.param.moduleSize)) + "px";
                         });

} // namespace

namespace {

// Clean Micro QR with small modules and a small rotation: a side fitted through two pixels would tilt by
// one pixel of rounding; fitted through the whole ring edge it holds.
class MicroSmallModules : public testing::TestWithParam<float> {};

// Each parameter renders all four versions at five turns, 20 renderings in all. EXPECT keeps the
// loop going past a failure, and the text is checked only when exactly one record came back.
TEST_P(MicroSmallModules, ReadsTurnedSlightly) {
    for (int version = 1; version <= 4; ++version) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_MICROQR;
        spec.option2 = version;
        spec.data = version == 1 ? "1234" : "SMALL";
        const zt::ModuleMatrix m = zt::encodeOrFail(spec);
        for (float angle : {-8.0f, -3.0f, 4.0f, 9.0f, 183.0f}) {
            zt::Placement placement;
            placement.moduleSize = GetParam();
            placement.quietZone = 2;
            placement.angle = angle;
            const zt::Rendered r = zt::renderAlone(m, placement, zt::Finish(), 4);
            TQR_OptMode options = zt::qrDefaults();
            options.SymbolKinds = 1;
            const zt::QrRun run = zt::runQr(r.image, options);
            EXPECT_EQ(run.image.Status, 0) << "M" << version << " at " << angle << " degrees";
            if (run.records.size() == 1) {
                EXPECT_EQ(run.records[0].text, widen(spec.data));
            }
        }
    }
}

// Names carry the module size in tenths of a pixel: 3.5 becomes "35tenths".
INSTANTIATE_TEST_SUITE_P(PixelsPerModule, MicroSmallModules, testing::Values(2.2f, 2.5f, 2.8f, 3.2f, 3.5f),
                         [](const testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(info.param * 10)) + "tenths";
                         });

} // namespace
