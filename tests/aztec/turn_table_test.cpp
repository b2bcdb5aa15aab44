// Aztec symbols as a camera shows them at any angle: full-range and compact, 2 to 3.5 pixels per module,
// every 15 degrees, plain and mirrored, some seen slightly from one side; then angles off that grid at
// the smallest modules, and shots blurred, noisy and tilted beyond the table's camera. Each read is
// judged on its text and its four corners.
#include <cmath>
#include <string>

#include "aztec_read.h"
#include "support/turn_table.h"

namespace {

const char* const turnText = "Turn table 0123456789 ABC";

// zint's size choice: 8 is full-range with four layers (31 x 31), read through the bullseye's map alone;
// 0 the smallest that holds the text (compact, two layers: 19 x 19).
struct TurnSymbol {
    const char* name;
    int version;
    // How far, in modules, a corner of a flat view may stray from where it was drawn (see Judge).
    float cornerModules = 1.0f;
};

void PrintTo(const TurnSymbol& s, std::ostream* os) {
    *os << s.name;
}

// The record's corners are the centres of the symbol's corner modules, placed by the symbol's map; a
// read whose corners stray farther than its symbol's allowance from where they were drawn put the symbol
// in the wrong place. The map of a view from one side bends towards the symbol's edge, which a tilted
// corner may show by another half module.
constexpr float tiltedCornerExtra = 0.5f;

// A read with the text drawn and every corner where it was drawn, a miss, or a misread.
zt::TurnOutcome Judge(const zt::ModuleMatrix& m, const zt::Rendered& drawn, const TurnSymbol& s,
                      const zt::TurnCase& c, const zt::AztecRun& run, std::string& detail) {
    if (run.returned != 1) {
        detail = "returned " + std::to_string(run.returned);
        return zt::TurnOutcome::Missed;
    }
    if (run.text != turnText) {
        detail = "read \"" + run.text + "\"";
        return zt::TurnOutcome::Misread;
    }
    const int n = m.rows;
    const int cells[4][2] = {{0, 0}, {n - 1, 0}, {n - 1, n - 1}, {0, n - 1}};
    for (int k = 0; k < 4; ++k) {
        const zt::Point p = azt::cellCentre(drawn.corners, n, n, cells[k][0], cells[k][1]);
        const float off = std::hypot(run.info.Corners[k][0] - p.y, run.info.Corners[k][1] - p.x);
        if (off > (s.cornerModules + (c.perspective ? tiltedCornerExtra : 0)) * c.moduleSize) {
            detail = "corner " + std::to_string(k) + " " + std::to_string(off) + " px off";
            return zt::TurnOutcome::Misread;
        }
    }
    return zt::TurnOutcome::Read;
}

zt::TurnOutcome ReadTurned(const TurnSymbol& s, const zt::ModuleMatrix& m, const zt::TurnCase& c,
                           const zt::TurnScene& scene, std::string& detail) {
    const zt::Rendered drawn = zt::renderTurned(m, c, scene);
    return Judge(m, drawn, s, c, zt::runAztec(drawn.image), detail);
}

zt::ModuleMatrix Encode(const TurnSymbol& s) {
    return zt::encodeOrFail(azt::spec(turnText, s.version));
}

class AztecTurnTable : public testing::TestWithParam<TurnSymbol> {};

TEST_P(AztecTurnTable, ReadsAtEveryAngle) {
    const zt::ModuleMatrix m = Encode(GetParam());
    zt::TurnTally tally;
    for (const zt::TurnCase& c : zt::turnCases(true)) {
        std::string detail;
        const zt::TurnOutcome outcome = ReadTurned(GetParam(), m, c, zt::TurnScene(), detail);
        tally.add(zt::turnCaseName(c), outcome, detail);
    }
    tally.expectPassed(GetParam().name);
}

// 10 is full-range with six layers (43 x 43), whose grid follows the reference lines 16 modules out: its
// corners, 20 modules out, are carried from the corners of the reference square, which the walk places
// to about a pixel at 2 pixels per module.
INSTANTIATE_TEST_SUITE_P(Symbols, AztecTurnTable,
                         testing::Values(TurnSymbol{"Full", 8}, TurnSymbol{"FullSixLayers", 10, 1.5f},
                                         TurnSymbol{"Compact", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class AztecOffGrid : public testing::TestWithParam<TurnSymbol> {};

// Small modules just off the upright and off the 15-degree grid: a symbol that reads upright read
// nothing at 1.5, 5 and 20 degrees.
TEST_P(AztecOffGrid, ReadsAtTheSmallestModules) {
    const zt::ModuleMatrix m = Encode(GetParam());
    zt::TurnTally tally;
    for (const float size : {2.0f, 2.5f})
        for (const float angle : {1.5f, 5.0f, 20.0f})
            for (const bool mirror : {false, true})
                for (const bool tilt : {false, true}) {
                    const zt::TurnCase c{size, angle, mirror, tilt};
                    std::string detail;
                    const zt::TurnOutcome outcome = ReadTurned(GetParam(), m, c, zt::TurnScene(), detail);
                    tally.add(zt::turnCaseName(c), outcome, detail);
                }
    tally.expectPassed(std::string(GetParam().name) + " off the grid");
}

INSTANTIATE_TEST_SUITE_P(Symbols, AztecOffGrid,
                         testing::Values(TurnSymbol{"Full", 8}, TurnSymbol{"Compact", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera worse than the table's: more blur and noise, on symbols turned and tilted at small modules.
struct Shot {
    const char* name;
    TurnSymbol symbol;
    zt::TurnCase turn;
};

void PrintTo(const Shot& s, std::ostream* os) {
    *os << s.name;
}

constexpr float shotBlur = 0.8f;
constexpr float shotNoise = 6;

class AztecCameraShot : public testing::TestWithParam<Shot> {};

TEST_P(AztecCameraShot, ReadsTextAndCorners) {
    const Shot& s = GetParam();
    zt::TurnScene scene;
    scene.finish.blur = shotBlur;
    scene.finish.noise = shotNoise;
    std::string detail;
    EXPECT_EQ(ReadTurned(s.symbol, Encode(s.symbol), s.turn, scene, detail), zt::TurnOutcome::Read) << detail;
}

INSTANTIATE_TEST_SUITE_P(BlurredTilted, AztecCameraShot,
                         testing::Values(Shot{"Full35", {"Full", 8}, {2.5f, 35, false, true}},
                                         Shot{"FullMirrored300", {"Full", 8}, {2.5f, 300, true, true}},
                                         Shot{"Compact50", {"Compact", 0}, {2.5f, 50, false, true}},
                                         Shot{"CompactMirrored200", {"Compact", 0}, {3.0f, 200, true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Large full-range symbols at 2 px a module turned near the diagonals: their grids follow the reference
// lines, whose walk reads each module's colour from the gray image (in the binarised one a module two
// pixels wide turned on the grid often comes out light) and anchors the map only on a reference square
// whose four corners it placed (an unplaced corner lies far off the image and sends every module off it).
class AztecLargeTurned : public testing::TestWithParam<Shot> {};

TEST_P(AztecLargeTurned, ReadsTextAndCorners) {
    const Shot& s = GetParam();
    std::string detail;
    EXPECT_EQ(ReadTurned(s.symbol, Encode(s.symbol), s.turn, zt::TurnScene(), detail), zt::TurnOutcome::Read)
        << detail;
}

// 20 is full-range with 16 layers (75 x 75), 28 with 24 layers (105 x 105).
INSTANTIATE_TEST_SUITE_P(
    Diagonals, AztecLargeTurned,
    testing::Values(Shot{"SixteenLayers45", {"Full16", 20, 1.5f}, {2.0f, 45, false, false}},
                    Shot{"TwentyFourLayers45", {"Full24", 28, 1.5f}, {2.0f, 45, false, false}},
                    Shot{"TwentyFourLayers300Mirrored", {"Full24", 28, 1.5f}, {2.0f, 300, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
