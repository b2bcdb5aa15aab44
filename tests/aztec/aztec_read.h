#pragma once

// Shared steps of the Aztec whole-image tests: a libzint symbol drawn by the test bench and read
// through the public interface, with the checks every such test makes.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/aztec_run.h"
#include "support/render.h"

namespace azt {

inline zt::SymbolSpec spec(const std::string& data, int version = 0, int ecLevel = -1) {
    zt::SymbolSpec s;
    s.symbology = BARCODE_AZTEC;
    s.data = data;
    s.option2 = version; // 1..4 compact 1..4 layers, 5..36 full-range 1..32 layers, 0 smallest
    s.option1 = ecLevel;
    return s;
}

struct Read {
    zt::ModuleMatrix matrix;
    zt::Rendered rendered;
    zt::AztecRun run;
};

inline Read renderAndRead(const zt::ModuleMatrix& matrix, const zt::Placement& placement,
                          const zt::Finish& finish = zt::Finish(), int margin = 0, bool modules = false) {
    Read r;
    r.matrix = matrix;
    r.rendered = zt::renderAlone(matrix, placement, finish, margin);
    r.run = zt::runAztec(r.rendered.image, 0, 0, modules ? matrix.rows / 2 : -1);
    return r;
}

// Image point of the centre of matrix cell (row, col) inside the drawn grid, through the projective
// map of the grid's four corners (which already follow a mirrored drawing); pixel centres lie at
// index + 0.5, the decoder reports indices.
inline zt::Point cellCentre(const zt::Corners& g, int rows, int cols, double row, double col) {
    const double u = (col + 0.5) / cols;
    const double v = (row + 0.5) / rows;
    // Square (0,0),(1,0),(1,1),(0,1) to the quad g[0..3].
    const double x0 = g[0].x, y0 = g[0].y, x1 = g[1].x, y1 = g[1].y, x2 = g[2].x, y2 = g[2].y, x3 = g[3].x,
                 y3 = g[3].y;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double a13 = (sx * dy2 - dx2 * sy) / den, a23 = (dx1 * sy - sx * dy1) / den;
    const double a11 = x1 - x0 + a13 * x1, a21 = x3 - x0 + a23 * x3;
    const double a12 = y1 - y0 + a13 * y1, a22 = y3 - y0 + a23 * y3;
    const double w = a13 * u + a23 * v + 1;
    return {static_cast<float>((a11 * u + a21 * v + x0) / w - 0.5),
            static_cast<float>((a12 * u + a22 * v + y0) / w - 0.5)};
}

// The record's corners are the centres of the symbol's corner modules: top left, bottom left,
// bottom right, top right in the symbol's own frame, each as (row, column).
inline void expectCorners(const Read& r, float tolerance) {
    const int n = r.matrix.rows;
    const int cells[4][2] = {{0, 0}, {n - 1, 0}, {n - 1, n - 1}, {0, n - 1}};
    for (int k = 0; k < 4; ++k) {
        const zt::Point p = cellCentre(r.rendered.corners, n, n, cells[k][0], cells[k][1]);
        EXPECT_NEAR(r.run.info.Corners[k][0], p.y, tolerance) << "corner " << k << " row";
        EXPECT_NEAR(r.run.info.Corners[k][1], p.x, tolerance) << "corner " << k << " column";
    }
}

// Every module the decoder placed reads as libzint drew it.
inline void expectModules(const Read& r) {
    const int half = r.matrix.rows / 2;
    int wrong = 0;
    for (int y = -half; y <= half; ++y)
        for (int x = -half; x <= half; ++x)
            if ((r.run.module(x, y) == 255) != r.matrix.at(y + half, x + half)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

} // namespace azt
