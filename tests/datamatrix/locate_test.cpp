// The locator on rendered symbols: the four corners come back in the caller's pixels, in the
// documented roles, whatever the turn.

#include <gtest/gtest.h>

#include <cmath>

#include "dm_matrix.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

struct TurnCase {
    float angle;
    bool mirror;
};

std::string Name(const ::testing::TestParamInfo<TurnCase>& info) {
    return (info.param.mirror ? "Mirrored" : "Normal") + std::to_string(static_cast<int>(info.param.angle));
}

class DmCorners : public ::testing::TestWithParam<TurnCase> {};

TEST_P(DmCorners, ComeBackInTheirRoles) {
    const zt::ModuleMatrix m = zt::encodeOrFail(dmSpec("CORNERS 0123456789"));
    zt::Placement p;
    p.moduleSize = 6;
    p.angle = GetParam().angle;
    p.mirror = GetParam().mirror;
    p.quietZone = 2;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 10);
    zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, 0, 3));
    ASSERT_GE(run.image.SymbolCount, 1);
    const TDM_Info& info = run.symbols[0].info;
    // Matrix corners (row 0, col 0), (0, cols), (rows, cols), (rows, 0) in the renderer's order;
    // the vertex of the L is (rows, 0), the solid column ends at (0, 0).
    const int normal[4] = {0, 3, 2, 1};
    const int mirrored[4] = {2, 3, 0, 1};
    const int* role = GetParam().mirror ? mirrored : normal;
    for (int k = 0; k < 4; k++) {
        const zt::Point expected = r.corners[role[k]];
        EXPECT_NEAR(info.Corners[k].Row, expected.y, p.moduleSize) << "corner " << k;
        EXPECT_NEAR(info.Corners[k].Col, expected.x, p.moduleSize) << "corner " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, DmCorners,
                         ::testing::Values(TurnCase{0, false}, TurnCase{30, false}, TurnCase{90, false},
                                           TurnCase{200, false}, TurnCase{315, false}, TurnCase{0, true},
                                           TurnCase{120, true}),
                         Name);

// A scratch across one arm of the L leaves the arm short of solid: the locator must still take it
// as an arm, from the coarse outline on, and read the symbol.
struct ScratchCase {
    float angle;
    float from, to; // stretch of the solid column erased, as shares of its length from the vertex
};

class DmScratchedArm : public ::testing::TestWithParam<ScratchCase> {};

TEST_P(DmScratchedArm, StillReads) {
    const std::string text = "SCRATCH 0123456789";
    const zt::ModuleMatrix m = zt::encodeOrFail(dmSpec(text));
    zt::Placement p;
    p.moduleSize = 5;
    p.angle = GetParam().angle;
    p.quietZone = 3;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 10);
    // The vertex of the L is corner 3, the solid column runs to corner 0; the scratch is a module wide
    // and sits on the column's outer module.
    const zt::Point v = r.corners[3], top = r.corners[0], across = r.corners[2];
    const float len = std::hypot(top.x - v.x, top.y - v.y), wide = std::hypot(across.x - v.x, across.y - v.y);
    const float ix = (across.x - v.x) / wide, iy = (across.y - v.y) / wide;
    for (float t = GetParam().from * len; t <= GetParam().to * len; t += 0.5f)
        for (float d = -0.5f * p.moduleSize; d <= 1.5f * p.moduleSize; d += 0.5f) {
            const int x = static_cast<int>(std::lround(v.x + t * (top.x - v.x) / len + d * ix));
            const int y = static_cast<int>(std::lround(v.y + t * (top.y - v.y) / len + d * iy));
            if (x >= 0 && y >= 0 && x < r.image.width && y < r.image.height)
                r.image.pixels[static_cast<size_t>(y) * r.image.width + x] = 255;
        }
    zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, 0, 3));
    ASSERT_GE(run.image.SymbolCount, 1);
    EXPECT_EQ(run.symbols[0].text, text);
}

INSTANTIATE_TEST_SUITE_P(Stretches, DmScratchedArm,
                         ::testing::Values(ScratchCase{0, 0.3f, 0.5f}, ScratchCase{30, 0.3f, 0.5f},
                                           ScratchCase{200, 0.45f, 0.7f}, ScratchCase{0, 0.6f, 0.9f},
                                           ScratchCase{115, 0.2f, 0.45f}));

} // namespace
