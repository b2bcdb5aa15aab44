// Symbols printed without a full quiet zone, reaching the edge of the image on one side or on all
// four: they read, their corners come back in the caller's pixels, and the grid non-uniformity still
// fails a symbol whose quiet zone is too narrow for its probe. On a page printed with text and stains
// to its edges the same symbols read too, although the page's edges look like cut symbols all round.

#include <gtest/gtest.h>

#include <string>

#include "datamatrix/TDMDecoder.h"
#include "dm_matrix.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

enum class Side { Top, Bottom, Left, Right, All };

struct BorderCase {
    Side side;
    float quietZone; // modules of paper between the symbol and the edge it touches
    bool inverted = false;
    int searchEffort = 0;
    float moduleSize = 5;
};

std::string Name(const ::testing::TestParamInfo<BorderCase>& info) {
    static const char* sides[] = {"Top", "Bottom", "Left", "Right", "All"};
    const BorderCase& c = info.param;
    std::string name = std::string(sides[static_cast<int>(c.side)]) + "Quiet" +
                       std::to_string(static_cast<int>(c.quietZone));
    if (c.inverted) name += "Inverted";
    if (c.searchEffort != 0) name += "Effort" + std::to_string(c.searchEffort);
    return name;
}

constexpr float kModule = 5;
const std::string kData = "EDGE 0123456789";

zt::ModuleMatrix Symbol() {
    return zt::encodeOrFail(dmSpec(kData));
}

// The symbol on a page of paper, `quietZone` modules from the chosen edge (from every edge for All),
// well clear of the others.
zt::Rendered Render(const zt::ModuleMatrix& m, const BorderCase& c) {
    zt::Finish finish;
    finish.invert = c.inverted;
    finish.blur = 0.6f;
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.quietZone = c.quietZone;
    if (c.side == Side::All) return zt::renderAlone(m, p, finish);
    const float half = m.cols * c.moduleSize / 2;
    const float reach = half + c.quietZone * c.moduleSize; // centre to the touched edge
    const int width = 200, height = 180;
    p.x = width / 2.0f;
    p.y = height / 2.0f;
    if (c.side == Side::Top) p.y = reach;
    if (c.side == Side::Bottom) p.y = height - reach;
    if (c.side == Side::Left) p.x = reach;
    if (c.side == Side::Right) p.x = width - reach;
    zt::Canvas canvas(width, height, finish.paper);
    const zt::Corners corners = canvas.place(m, p);
    return zt::Rendered{canvas.finish(finish), corners};
}

class DmBorder : public ::testing::TestWithParam<BorderCase> {};

TEST_P(DmBorder, ReadsWithCornersInTheCallersPixels) {
    const BorderCase& c = GetParam();
    const zt::ModuleMatrix m = Symbol();
    zt::Rendered r = Render(m, c);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, c.searchEffort, 1, 8));
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.image.Status, 0);
    const TDM_Info& info = run.symbols[0].info;
    EXPECT_EQ(run.symbols[0].identifier, "]d1");
    EXPECT_EQ(run.symbols[0].text, kData);
    EXPECT_EQ(info.SymbolRows, m.rows);
    EXPECT_EQ(info.InkLevel, c.inverted ? 255 : 0);
    // Record corner k against the renderer's corners: the L's vertex is the matrix's (rows, 0).
    const int role[4] = {0, 3, 2, 1};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(info.Corners[k].Row, r.corners[role[k]].y, kModule) << "corner " << k;
        EXPECT_NEAR(info.Corners[k].Col, r.corners[role[k]].x, kModule) << "corner " << k;
    }
    // The non-uniformity probe reaches two modules past the symbol: with less paper than that all
    // round it runs off the image and the grid fails, frame or no frame.
    if (c.side == Side::All) {
        EXPECT_EQ(info.Quality.GN_Grade > 0.0f, c.quietZone >= 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DmBorder,
    ::testing::Values(BorderCase{Side::All, 0}, BorderCase{Side::All, 1}, BorderCase{Side::All, 2},
                      BorderCase{Side::Top, 0}, BorderCase{Side::Bottom, 0}, BorderCase{Side::Left, 0},
                      BorderCase{Side::Right, 0}, BorderCase{Side::Top, 1}, BorderCase{Side::Right, 1},
                      BorderCase{Side::Bottom, 2}, BorderCase{Side::Left, 2}, BorderCase{Side::All, 0, true},
                      BorderCase{Side::Left, 0, true}, BorderCase{Side::All, 0, false, 1},
                      BorderCase{Side::All, 0, false, 6}, BorderCase{Side::Bottom, 1, true, 6}),
    Name);

// A symbol touching (or cut one module by) an edge of a page printed to its edges: only the framed
// retry reads these, so a cheaper test of the edge must not turn the retry away where text and stains
// reach the edge too.
struct PageCase {
    const char* name;
    Side side;
    float moduleSize;
    float angle;
    float cut;     // modules of the symbol beyond the edge
    bool quickToo; // reads at search effort 0 as well as at 3
};

class DmBorderOnPrintedPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(DmBorderOnPrintedPage, ReadsAtEachEffortWithCornersInTheCallersPixels) {
    const PageCase& c = GetParam();
    const zt::ModuleMatrix m = Symbol();
    const int width = 640, height = 480;
    zt::Canvas canvas(width, height, 235);
    canvas.printTexture(1);
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.angle = c.angle;
    const float reach = (m.cols / 2.0f - c.cut) * c.moduleSize; // centre to the touched edge
    p.x = 0.4f * width;
    p.y = 0.55f * height;
    if (c.side == Side::Top) p.y = reach;
    if (c.side == Side::Bottom) p.y = height - reach;
    if (c.side == Side::Left) p.x = reach;
    if (c.side == Side::Right) p.x = width - reach;
    const zt::Corners corners = canvas.place(m, p);
    zt::Finish finish;
    finish.blur = 0.7f;
    finish.noise = 6;
    finish.seed = 1;
    const zembra_tools::GrayImage page = canvas.finish(finish);
    for (int effort : {3, 0}) {
        if (effort == 0 && !c.quickToo) continue;
        SCOPED_TRACE("effort " + std::to_string(effort));
        zembra_tools::GrayImage image = page;
        // The options of real use: up to 20 symbols, both polarities, both marking types.
        const zt::DmRun run = zt::runDataMatrix(image, TDM_OptMode{20, 3, 3, effort, 0, 3, 0, 0, 0});
        ASSERT_EQ(run.image.Status, 0);
        ASSERT_EQ(run.image.SymbolCount, 1);
        EXPECT_EQ(run.symbols[0].text, kData);
        const TDM_Info& info = run.symbols[0].info;
        const int role[4] = {0, 3, 2, 1};
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(info.Corners[k].Row, corners[role[k]].y, c.moduleSize) << "corner " << k;
            EXPECT_NEAR(info.Corners[k].Col, corners[role[k]].x, c.moduleSize) << "corner " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, DmBorderOnPrintedPage,
                         ::testing::Values(PageCase{"Top", Side::Top, 6, 0, 0, true},
                                           PageCase{"TopSmallTurned", Side::Top, 4, 3, 0, false},
                                           PageCase{"BottomCutOneModule", Side::Bottom, 6, 0, 1, true},
                                           PageCase{"BottomSmallTurned", Side::Bottom, 4, 3, 0, true},
                                           PageCase{"Left", Side::Left, 6, 0, 0, true},
                                           PageCase{"LeftSmallTurned", Side::Left, 4, 3, 0, false},
                                           PageCase{"RightTurned", Side::Right, 6, 3, 0, false},
                                           PageCase{"RightSmall", Side::Right, 4, 0, 0, false}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.name);
                         });

// The framed retry runs only where the edge shows a symbol may be cut there: never on plain paper,
// on pure noise or round a symbol with its quiet zone, and with the frame of the paper the symbol is
// printed on.
struct EdgeCase {
    const char* name;
    bool symbol;
    BorderCase placement;
    bool cut;
    bool lightPaper;
    bool pureNoise = false; // every pixel random instead of paper (no symbol)
};

class DmEdgeEvidence : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(DmEdgeEvidence, FollowsTheImageEdge) {
    const EdgeCase& c = GetParam();
    zembra_tools::GrayImage image;
    if (c.symbol) {
        image = Render(Symbol(), c.placement).image;
    } else if (c.pureNoise) {
        image = zt::noiseImage(320, 240, 7);
    } else {
        zt::Finish finish;
        finish.noise = 4;
        image = zt::Canvas(320, 240, finish.paper).finish(finish);
    }
    std::vector<uint8_t*> rows = image.rowPointers();
    const EdgeEvidence e = FindEdgeEvidence(image.height, image.width, rows.data());
    EXPECT_EQ(e.cut, c.cut);
    if (c.cut) {
        EXPECT_EQ(e.lightPaper, c.lightPaper);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DmEdgeEvidence,
    ::testing::Values(EdgeCase{"NoisyPaper", false, {}, false, true},
                      EdgeCase{"PureNoise", false, {}, false, true, true},
                      EdgeCase{
                          "TwoPixelModulesOnTheRightEdge", true, {Side::Right, 0, false, 0, 2}, true, true},
                      EdgeCase{"SymbolWithQuietZone", true, {Side::All, 4}, false, true},
                      EdgeCase{"SymbolFarFromTheEdge", true, {Side::Top, 6}, false, true},
                      EdgeCase{"SymbolOnTheLeftEdge", true, {Side::Left, 0}, true, true},
                      EdgeCase{"SymbolOneModuleFromTheBottom", true, {Side::Bottom, 1}, true, true},
                      EdgeCase{"InvertedOnTheLeftEdge", true, {Side::Left, 0, true}, true, false}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

} // namespace
