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

} // namespace
