#include "turn_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

namespace zt {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTurnModuleSizes[] = {2.0f, 2.5f, 3.0f, 3.5f};
// A tilted drawing's far edge is as wide as a flat one's and its near edge wider, so no module is smaller
// than the case's size and the rows shrink towards the far edge as a camera sees them. A square symbol's
// near edge is this much wider; a symbol shorter than it is wide spans less depth, so its near edge
// widens in proportion to its height and its sides lean as a square one's do (about 3.4 degrees), as a
// camera at the same distance sees a long label.
constexpr double kTiltWidening = 0.12;
// Gray of the ground around the quiet zone: darker than paper, as a label on a box or a desk.
constexpr int kGround = 110;
// Every third angle of a table is drawn tilted.
constexpr int kTiltEvery = 3;

} // namespace

std::string turnCaseName(const TurnCase& turn) {
    std::ostringstream name;
    name << turn.moduleSize << "px_" << turn.angle << "deg";
    if (turn.mirror) name << "_mirrored";
    if (turn.perspective) name << "_tilted";
    std::string text = name.str();
    std::replace(text.begin(), text.end(), '.', 'p');
    return text;
}

void PrintTo(const TurnCase& turn, std::ostream* os) {
    *os << turnCaseName(turn);
}

std::vector<TurnCase> turnCases(bool mirrored, float fromAngle, float toAngle) {
    std::vector<TurnCase> cases;
    for (const float size : kTurnModuleSizes) {
        int step = 0;
        for (float angle = fromAngle; angle < toAngle; angle += kTurnStep, ++step) {
            for (const bool mirror : {false, true}) {
                if (mirror && !mirrored) continue;
                cases.push_back({size, angle, mirror, step % kTiltEvery == 1});
            }
        }
    }
    return cases;
}

Rendered renderTurned(const ModuleMatrix& matrix, const TurnCase& turn, const TurnScene& scene) {
    const double a = turn.angle * kPi / 180, m = turn.moduleSize;
    const double cosA = std::cos(a), sinA = std::sin(a);
    const double depth = std::min(1.0, static_cast<double>(matrix.rows) / std::max(matrix.cols, 1));
    const double widening = turn.perspective ? kTiltWidening * depth : 0;
    // Corners of the grid (inner) and of its quiet zone (outer) about the centre, upright, the near
    // (bottom) edge widened for a tilt.
    const auto quad = [&](double quiet) {
        const double w = (matrix.cols + 2 * quiet) * m / 2, h = (matrix.rows + 2 * quiet) * m / 2;
        const double wide = w * (1 + widening);
        return std::array<std::array<double, 2>, 4>{{{-w, -h}, {w, -h}, {wide, h}, {-wide, h}}};
    };
    // Turned counter-clockwise on screen, as the renderer turns a grid.
    const auto turned = [&](const std::array<double, 2>& p) {
        return std::array<double, 2>{p[0] * cosA + p[1] * sinA, -p[0] * sinA + p[1] * cosA};
    };
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& corner : quad(scene.quietZone)) {
        const auto p = turned(corner);
        minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
    }
    const int width = static_cast<int>(std::ceil(maxX - minX)) + 2 * scene.margin;
    const int height = static_cast<int>(std::ceil(maxY - minY)) + 2 * scene.margin;
    const double cx = scene.margin - minX, cy = scene.margin - minY;

    Placement placement;
    placement.x = static_cast<float>(cx);
    placement.y = static_cast<float>(cy);
    placement.moduleSize = turn.moduleSize;
    placement.angle = turn.angle;
    placement.mirror = turn.mirror;
    placement.quietZone = scene.quietZone;
    placement.shape = scene.shape;
    placement.dotDiameter = scene.dotDiameter;
    if (turn.perspective) {
        Corners corners;
        const auto inner = quad(0);
        for (int i = 0; i < 4; ++i) {
            const auto p = turned(inner[static_cast<size_t>(i)]);
            corners[static_cast<size_t>(i)] = {static_cast<float>(cx + p[0]), static_cast<float>(cy + p[1])};
        }
        placement.quad = corners;
    }
    Canvas canvas(width, height, kGround);
    Rendered out;
    out.corners = canvas.place(matrix, placement);
    Finish finish = scene.finish;
    finish.seed = scene.finish.seed * 7919u + static_cast<unsigned>(turn.angle * 4 + turn.moduleSize * 10) +
                  (turn.mirror ? 5000u : 0u);
    out.image = canvas.finish(finish);
    return out;
}

void TurnTally::add(const std::string& name, TurnOutcome outcome, const std::string& detail) {
    ++cases_;
    const std::string line = detail.empty() ? name : name + ": " + detail;
    switch (outcome) {
    case TurnOutcome::Read:
        ++read_;
        break;
    case TurnOutcome::Missed:
        missed_.push_back(line);
        break;
    case TurnOutcome::Misread:
        misread_.push_back(line);
        break;
    }
}

void TurnTally::expectPassed(const std::string& table) const {
    std::ostringstream list;
    for (const std::string& line : misread_)
        list << "\n  misread " << line;
    for (const std::string& line : missed_)
        list << "\n  missed " << line;
    EXPECT_TRUE(misread_.empty()) << table << ": " << misread_.size() << " misread of " << cases_
                                  << list.str();
    EXPECT_GE(read_, static_cast<int>(std::ceil(kTurnTableShare * cases_)))
        << table << ": " << read_ << " of " << cases_ << " read" << list.str();
}

} // namespace zt
