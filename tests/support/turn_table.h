#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "render.h"

namespace zt {

// One drawing of a turn table: a symbol at one module size and angle, plain or mirrored, seen square on
// or slightly from one side.
struct TurnCase {
    float moduleSize = 2;
    float angle = 0; // degrees, counter-clockwise on screen
    bool mirror = false;
    bool perspective = false;
};

// "2.5px_105deg_mirrored_tilted": readable in failure lists and test names.
std::string turnCaseName(const TurnCase& turn);
void PrintTo(const TurnCase& turn, std::ostream* os);

// Every module size from the small modules of a phone photo (2 px) up to a comfortable 3.5 px, at every
// `kTurnStep` degrees in [fromAngle, toAngle), mirrored as well when `mirrored`. Every third angle is seen
// with a small perspective. Linear readers give the range their scan lines cover; a matrix symbol takes
// the whole circle.
constexpr float kTurnStep = 15;
std::vector<TurnCase> turnCases(bool mirrored, float fromAngle = 0, float toAngle = 360);

// How much of the ground a turn-table drawing shows beyond the quiet zone, and the camera on it.
struct TurnScene {
    float quietZone = 2; // modules of paper around the grid, what the symbology needs at least
    int margin = 6;      // pixels of darker ground beyond the quiet zone on every side
    ModuleShape shape = ModuleShape::Square;
    float dotDiameter = 0.8f; // ModuleShape::Dot: fraction of the module
    Finish finish = {30, 225, false, 0, 0, 0.45f, 2.5f, 1};
};

// The symbol drawn for `turn` on its own canvas, with where the matrix's corners landed (render.h's
// Corners order: matrix row 0 col 0, row 0 col cols, ..., mirrored or not).
Rendered renderTurned(const ModuleMatrix& matrix, const TurnCase& turn, const TurnScene& scene = TurnScene());

// What a reader made of one drawing.
enum class TurnOutcome { Read, Missed, Misread };

// The count of one table: a table passes when at least `kTurnTableShare` of its drawings read and none
// misreads.
constexpr double kTurnTableShare = 0.98;
class TurnTally {
  public:
    void add(const std::string& name, TurnOutcome outcome, const std::string& detail = std::string());
    // Fails the current test when the table falls short or anything misread, naming every case that did
    // not read.
    void expectPassed(const std::string& table) const;
    int cases() const { return cases_; }
    int read() const { return read_; }

  private:
    int cases_ = 0;
    int read_ = 0;
    std::vector<std::string> missed_;
    std::vector<std::string> misread_;
};

} // namespace zt
