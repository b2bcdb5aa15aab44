// Symbols as cameras show them: turned through the whole circle, mirrored, in perspective, blurred,
// noisy, at 2 pixels per module and at large sizes, off-centre in non-square images.
#include <string>

#include "aztec_read.h"

namespace {

// `margin` is passed unchanged to renderAndRead.
struct Shot {
    std::string name;
    int version; // 0 smallest
    zt::Placement placement;
    zt::Finish finish;
    int margin = 0;
};

// Google Test uses this overload to print a case's name in failure messages instead of its bytes.
void PrintTo(const Shot& c, std::ostream* os) {
    *os << c.name;
}

// Every turned placement keeps a two-module quiet zone; by default it uses 4-pixel modules and no
// mirroring.
zt::Placement turned(float angle, float moduleSize = 4, bool mirror = false) {
    zt::Placement p;
    p.angle = angle;
    p.moduleSize = moduleSize;
    p.mirror = mirror;
    p.quietZone = 2;
    return p;
}

// A fixed noise seed of 5 makes every shot render the same pixels on each run.
zt::Finish camera(float blur, float noise, int ink = 20, int paper = 235) {
    zt::Finish f;
    f.blur = blur;
    f.noise = noise;
    f.ink = ink;
    f.paper = paper;
    f.seed = 5;
    return f;
}

const char* const payload = "Camera shot 0123456789 ABCDEF abcdef";

class Shots : public testing::TestWithParam<Shot> {};

// Besides the text, the reported size must match the encoded matrix. Corners are checked only for
// placements without a quad, within 1.2 module sizes, which is 4.8 px at 4-pixel modules.
TEST_P(Shots, ReadTextAndCorners) {
    const Shot& c = GetParam();
    const azt::Read r =
        azt::renderAndRead(zt::encodeOrFail(azt::spec(payload, c.version)), c.placement, c.finish, c.margin);
    ASSERT_EQ(r.run.returned, 1);
    EXPECT_EQ(r.run.text, payload);
    EXPECT_EQ(r.run.info.Size, r.matrix.rows);
    if (!c.placement.quad) azt::expectCorners(r, 1.2f * c.placement.moduleSize);
}

// Angles run from 0 to below 90, giving 36 shots at a 2.5-degree step and 12 at 7.5. The angle
// goes into the name times ten as an integer (2.5 → "At25"), since Google Test names cannot hold a
// dot.
std::vector<Shot> Sweep(int version, float step, bool mirror) {
    std::vector<Shot> shots;
    for (float a = 0; a < 90; a += step) {
        const std::string name = std::string(version <= 4 ? "Compact" : "Full") + (mirror ? "Mirrored" : "") +
                                 "At" + std::to_string(static_cast<int>(a * 10));
        shots.push_back({name, version, turned(a, 4, mirror), camera(0.5f, 2)});
    }
    return shots;
}

// A fine sweep of the first quarter turn: corners of the rings pair up across ray 0 at every angle.
INSTANTIATE_TEST_SUITE_P(QuarterCompact, Shots, testing::ValuesIn(Sweep(3, 2.5f, false)));
INSTANTIATE_TEST_SUITE_P(QuarterFull, Shots, testing::ValuesIn(Sweep(7, 2.5f, false)));
INSTANTIATE_TEST_SUITE_P(QuarterMirrored, Shots, testing::ValuesIn(Sweep(3, 7.5f, true)));

// 24 angles from 0 to 345 with three symbols each make 72 cases.
std::vector<Shot> Circle() {
    std::vector<Shot> shots;
    for (int a = 0; a < 360; a += 15) {
        shots.push_back({"Compact" + std::to_string(a), 4, turned(static_cast<float>(a)), camera(0.5f, 2)});
        shots.push_back({"Full" + std::to_string(a), 10, turned(static_cast<float>(a)), camera(0.5f, 2)});
        shots.push_back(
            {"Mirrored" + std::to_string(a), 6, turned(static_cast<float>(a), 4, true), camera(0.5f, 2)});
    }
    return shots;
}

INSTANTIATE_TEST_SUITE_P(WholeCircle, Shots, testing::ValuesIn(Circle()));

// Only the corners and mirroring are set; module size and quiet zone keep Placement's defaults.
zt::Placement quad(zt::Point a, zt::Point b, zt::Point c, zt::Point d, bool mirror = false) {
    zt::Placement p;
    p.quad = zt::Corners{a, b, c, d};
    p.mirror = mirror;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Camera, Shots,
    testing::Values(
        Shot{"TwoPixelModulesCompact", 4, turned(0, 2), camera(0, 0)},
        Shot{"TwoPixelModulesFull", 8, turned(0, 2), camera(0, 0)},
        Shot{"SmallModulesTurned", 4, turned(30, 2.6f), camera(0.3f, 1)},
        Shot{"LargeModules", 2, turned(10, 14), camera(1.5f, 3)},
        Shot{"LargeFull", 12, turned(0, 6), camera(1, 3)}, Shot{"Blur", 4, turned(20, 4), camera(1.4f, 2)},
        Shot{"Noise", 6, turned(40, 4), camera(0.6f, 18)},
        Shot{"LowContrast", 7, turned(65, 4), camera(0.6f, 3, 100, 160)},
        Shot{"Margin", 6, turned(5, 3), camera(0.5f, 2), 60},
        Shot{"PerspectiveCompact", 3, quad({40, 30}, {200, 55}, {190, 215}, {30, 190}), camera(0.5f, 2)},
        Shot{"PerspectiveFull", 9, quad({30, 40}, {330, 20}, {350, 330}, {50, 310}), camera(0.5f, 2)},
        Shot{"PerspectiveMirrored", 8, quad({50, 30}, {250, 40}, {245, 245}, {40, 235}, true),
             camera(0.5f, 2)},
        // The rings seen far from square: one side of the symbol at less than half the length of the
        // other, small modules, blur.
        Shot{"SteepPerspectiveCompact", 3, quad({30, 40}, {150, 80}, {150, 140}, {30, 180}), camera(0.6f, 2)},
        Shot{"SteepPerspectiveFull", 10, quad({20, 20}, {330, 90}, {330, 230}, {20, 300}), camera(0.6f, 2)},
        Shot{"BlurredSmallModules", 6, turned(35, 2.5f), camera(0.7f, 2)}));

// Non-square images with the symbol away from the centre: rows and columns must not be mixed up.
TEST(Placement, OffCentreInNonSquareImages) {
    // Each image checks corner 0 against the centre of cell (0, 0) within 4 pixels. Corners hold
    // the row (y) first and the column (x) second, so a swap of axes would show in a non-square
    // image.
    const zt::ModuleMatrix m = zt::encodeOrFail(azt::spec(payload, 6));
    struct Where {
        int width, height;
        float x, y, angle;
    };
    for (const Where& w : {Where{640, 240, 470, 110, 0}, Where{220, 600, 100, 420, 33},
                           Where{500, 300, 140, 160, 71}, Where{300, 520, 170, 130, 200}}) {
        zt::Canvas canvas(w.width, w.height, 235);
        zt::Placement p = turned(w.angle, 3);
        p.x = w.x;
        p.y = w.y;
        const zt::Corners corners = canvas.place(m, p);
        const zt::AztecRun run = zt::runAztec(canvas.finish(camera(0.5f, 2)));
        ASSERT_EQ(run.returned, 1) << w.width << "x" << w.height;
        EXPECT_EQ(run.text, payload);
        const zt::Point tl = azt::cellCentre(corners, m.rows, m.cols, 0, 0);
        EXPECT_NEAR(run.info.Corners[0][0], tl.y, 4);
        EXPECT_NEAR(run.info.Corners[0][1], tl.x, 4);
    }
}

// A symbol cut by the image border reads nothing, without reading outside the image.
TEST(Placement, SymbolCutAtTheBorder) {
    // x runs from the left edge to the right edge of the 400-pixel-wide image, so the symbol hangs
    // over one border or the other. No read may succeed.
    const zt::ModuleMatrix m = zt::encodeOrFail(azt::spec(payload, 6));
    for (float x : {0.f, 30.f, 370.f, 400.f}) {
        zt::Canvas canvas(400, 300, 235);
        zt::Placement p = turned(0, 4);
        p.x = x;
        p.y = 150;
        canvas.place(m, p);
        const zt::AztecRun run = zt::runAztec(canvas.finish());
        EXPECT_NE(run.returned, 1) << x;
    }
}

} // namespace
