#pragma once

// Shared pieces of the whole-image QR tests: a libzint symbol rendered by the test bench and read
// through the public C interface.
#include <gtest/gtest.h>

#include <string>

#include "support/qr_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace qrt {

struct Read {
    zt::ModuleMatrix matrix;
    zt::Rendered rendered;
    zt::QrRun run;
};

// Renders the symbol alone (4-module quiet zone, 8 pixels of paper around) and decodes it.
inline Read renderAndRead(const zt::SymbolSpec& spec, zt::Placement placement, const zt::Finish& finish,
                          const TQR_OptMode& options) {
    Read r;
    r.matrix = zt::encodeOrFail(spec);
    if (placement.quietZone == 0) placement.quietZone = 4;
    r.rendered = zt::renderAlone(r.matrix, placement, finish, 8);
    r.run = zt::runQr(r.rendered.image, options);
    return r;
}

inline TQR_OptMode options(int maxSymbols = 1, int polarity = 1, int mirror = 3, int quality = 0,
                           int kinds = 0) {
    return {maxSymbols, polarity, mirror, 0, quality, 0, 0, 0, kinds, 0};
}

// The record's corners (row, column) against where the renderer put the grid: record corner 1 is the
// corner finder's outer corner (matrix row 0, column 0), corner 3 the opposite one; corners 0 and 2 are
// the other two in the screen's turning order, which a mirrored symbol reverses.
inline void expectCorners(const TQR_Info& info, const zt::Corners& grid, bool mirrored, float tolerance) {
    const zt::Point& tl = grid[0];
    const zt::Point& tr = grid[1];
    const zt::Point& br = grid[2];
    const zt::Point& bl = grid[3];
    const zt::Point expected[4] = {mirrored ? bl : tr, tl, mirrored ? tr : bl, br};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(info.Corners[i][0], expected[i].y, tolerance) << "corner " << i << " row";
        EXPECT_NEAR(info.Corners[i][1], expected[i].x, tolerance) << "corner " << i << " column";
    }
}

inline std::string text(const zt::QrRecord& record) {
    return zt::qrUtf8(record.text);
}
inline std::string identifier(const zt::QrRecord& record) {
    return zt::qrUtf8(record.identifier);
}

} // namespace qrt
