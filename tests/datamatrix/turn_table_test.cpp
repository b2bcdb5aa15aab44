// Square and rectangular symbols at the small module sizes of a phone photo, turned over the whole circle,
// plain and mirrored, some seen slightly from one side: each table reads as an upright symbol reads, with
// its own text, identifier and corners, and never as anything else.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "dm_matrix.h"
#include "support/dm_run.h"
#include "support/turn_table.h"

namespace {

struct DmTable {
    const char* name;
    const char* data;
    int sizeIndex; // zint's option_2 (1 is 10 x 10, 25 is 8 x 18, ...)
    int rows, cols;
    float quietZone;       // modules of paper
    bool inverted = false; // light modules on dark paper, on a lighter ground
    bool dots = false;     // each module a round dot, as a printer or a marker leaves them
    int markingType = 0;   // the options' MarkingType
    float leastModule = 2; // pixels; the table's smaller modules are left out
};

std::ostream& operator<<(std::ostream& out, const DmTable& t) {
    return out << t.name;
}

// A read's corner may stand this far from the drawn grid corner: the reported corners are whole pixels
// and follow the outline's edge, which blur and the tilt move by under a module.
constexpr float kCornerModules = 1.0f;
constexpr float kCornerPixels = 1.0f;

// The drawn grid corner (render.h's order over the matrix: top-left, top-right, bottom-right,
// bottom-left) for each record corner: 0 ends the solid left column, 1 is the L's vertex, 2 ends the
// solid bottom row, 3 is opposite. A mirrored symbol is read transposed, so its solid sides swap roles.
constexpr int kPlainRole[4] = {0, 3, 2, 1};
constexpr int kMirroredRole[4] = {2, 3, 0, 1};

class DmTurnTable : public ::testing::TestWithParam<DmTable> {};

TEST_P(DmTurnTable, ReadsEveryAngleWithItsTextAndCorners) {
    const DmTable& t = GetParam();
    const zt::ModuleMatrix matrix = encodeDm(t.data, t.sizeIndex);
    ASSERT_EQ(matrix.rows, t.rows);
    ASSERT_EQ(matrix.cols, t.cols);
    zt::TurnScene scene;
    scene.quietZone = t.quietZone;
    scene.finish.invert = t.inverted;
    if (t.dots) scene.shape = zt::ModuleShape::Dot;
    zt::TurnTally tally;
    for (const zt::TurnCase& c : zt::turnCases(true)) {
        if (c.moduleSize < t.leastModule) continue;
        const zt::Rendered drawn = zt::renderTurned(matrix, c, scene);
        zembra_tools::GrayImage image = drawn.image;
        // Both readings asked for: the default reads the normal one only.
        const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(1, 0, 3, 0, t.markingType));
        const std::string name = zt::turnCaseName(c);
        if (run.image.Status != 0 || run.symbols.empty() || run.symbols[0].info.Corrected < 0) {
            tally.add(name, zt::TurnOutcome::Missed);
            continue;
        }
        const zt::DmSymbol& s = run.symbols[0];
        std::ostringstream wrong;
        if (s.text != t.data || s.identifier != "]d1") wrong << s.identifier << " \"" << s.text << "\"";
        if (s.info.SymbolRows != t.rows || s.info.SymbolCols != t.cols ||
            s.info.Mirrored != (c.mirror ? 1 : 0))
            wrong << " " << s.info.SymbolRows << "x" << s.info.SymbolCols << " mirrored " << s.info.Mirrored;
        const float tolerance = kCornerModules * c.moduleSize + kCornerPixels;
        for (int k = 0; k < 4; ++k) {
            const zt::Point& at =
                drawn.corners[static_cast<size_t>((c.mirror ? kMirroredRole : kPlainRole)[k])];
            const float off = std::hypot(s.info.Corners[k].Col - at.x, s.info.Corners[k].Row - at.y);
            if (off > tolerance) wrong << " corner " << k << " " << off << " px off";
        }
        tally.add(name, wrong.str().empty() ? zt::TurnOutcome::Read : zt::TurnOutcome::Misread, wrong.str());
    }
    tally.expectPassed(t.name);
}

// The quiet zone of two modules is narrower at 2 px a module than the cell marking's reach, which joins
// the symbol to the darker ground beyond it. A quiet zone of one module is drawn from 2.5 px a module:
// at 2 px it is two pixels, under the marking's cell of three, and most spots join the ground through
// it. Dots of 2 to 3.5 px are read by the printed search (the dot-peen path works on a half-scale
// image, where they would not stand apart), as a reader asking for both marking types reads them.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DmTurnTable,
    ::testing::Values(
        DmTable{"Square10", "1234", 1, 10, 10, 2}, DmTable{"Square14", "TURN 14", 3, 14, 14, 2},
        DmTable{"Square18", "Turn table 18", 5, 18, 18, 2},
        DmTable{"Square22", "Turn table 0123456789 ABC", 7, 22, 22, 2},
        DmTable{"Square26", "Turn table 0123456789 ABCDEFGHIJ", 9, 26, 26, 2},
        DmTable{"Rect8x18", "RE 8", 25, 8, 18, 2}, DmTable{"Rect12x36", "RECT 12345", 28, 12, 36, 2},
        DmTable{"Rect16x48", "RECT 16x48 0123456789", 30, 16, 48, 2},
        DmTable{"Square18Inverted", "Turn table 18", 5, 18, 18, 2, true},
        DmTable{"Rect12x36Inverted", "RECT 12345", 28, 12, 36, 2, true},
        DmTable{"Square14Dots", "TURN 14", 3, 14, 14, 2, false, true, 3},
        DmTable{"Square22Dots", "Turn table 0123456789 ABC", 7, 22, 22, 2, false, true, 3},
        DmTable{"Square14QuietOne", "TURN 14", 3, 14, 14, 1, false, false, 0, 2.5f},
        DmTable{"Square22QuietOne", "Turn table 0123456789 ABC", 7, 22, 22, 1, false, false, 0, 2.5f},
        DmTable{"Rect16x48QuietOne", "RECT 16x48 0123456789", 30, 16, 48, 1, false, false, 0, 2.5f}),
    [](const ::testing::TestParamInfo<DmTable>& info) { return std::string(info.param.name); });

// A symbol joined through its narrow quiet zone to a darker ground is first taken for one of the
// other polarity, its outline closed on the quiet zone. The outline is turned to the symbol's own
// polarity only when the caller asks for that one: a caller asking for the other alone reads nothing.
struct PolarityCase {
    const char* name;
    bool inverted; // light modules on dark paper, on a lighter ground
    int polarity;  // the options' Polarity: 1 dark modules, 2 light modules
    bool reads;
};

std::ostream& operator<<(std::ostream& out, const PolarityCase& c) {
    return out << c.name;
}

class DmQuietZoneInside : public ::testing::TestWithParam<PolarityCase> {};

TEST_P(DmQuietZoneInside, ReadsOnlyThePolarityAskedFor) {
    const PolarityCase& c = GetParam();
    const zt::ModuleMatrix matrix = encodeDm("Turn table 18", 5);
    zt::TurnScene scene;
    scene.finish.invert = c.inverted;
    // At 2 px a module the quiet zone of two modules is narrower than the cell marking's reach.
    const zt::TurnCase turn{2, 45, false, false};
    zembra_tools::GrayImage image = zt::renderTurned(matrix, turn, scene).image;
    TDM_OptMode options = zt::dmOptions(1, 0, 3);
    options.Polarity = c.polarity;
    const zt::DmRun run = zt::runDataMatrix(image, options);
    const bool read = run.image.Status == 0 && !run.symbols.empty() && run.symbols[0].info.Corrected >= 0;
    EXPECT_EQ(read, c.reads);
    if (read) {
        EXPECT_EQ(run.symbols[0].text, "Turn table 18");
    }
}

INSTANTIATE_TEST_SUITE_P(Polarities, DmQuietZoneInside,
                         ::testing::Values(PolarityCase{"DarkAskedDark", false, 1, true},
                                           PolarityCase{"DarkAskedLight", false, 2, false},
                                           PolarityCase{"LightAskedLight", true, 2, true},
                                           PolarityCase{"LightAskedDark", true, 1, false}),
                         [](const ::testing::TestParamInfo<PolarityCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
