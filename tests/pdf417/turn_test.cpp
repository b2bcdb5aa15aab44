// The turn tables: PDF417 and compact PDF417 symbols drawn at 2 to 3.5 px a module (zint's row height of
// three modules), turned every 15 degrees over the whole circle, some seen slightly from one side, with a
// quiet zone of two modules. PDF417 is read mirrored too: the finder reads start and stop patterns in
// both directions along rows and columns, and the grid decode tells a mirrored outline by its corners'
// turning sense, so mirrored drawings are in every table. Each table reads at least 98% of its drawings
// with the drawn data and corners, and misreads none.
//
// The symbols have six rows or more (18 modules high): the finder's scan lines run along image rows and
// columns, and one must cross a whole start or stop pattern (17 modules) inside the symbol, which a
// lower symbol turned near 45 degrees does not allow.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "support/pdf417_run.h"
#include "support/symbol.h"
#include "support/turn_table.h"

namespace {

const char* const TurnText = "Turn table 0123456789 ABC";

struct TurnTable {
    const char* name;
    int symbology;
    int ecLevel; // -1: zint's choice
    int columns; // 0: zint's choice
};
void PrintTo(const TurnTable& t, std::ostream* os) {
    *os << t.name;
}

// Where the reported corners lie from the drawn grid corners, or an empty text when all four lie within
// a few modules of them. The record's corners are the start pattern's top and bottom and the stop
// pattern's bottom and top, the symbol's first row first: the grid's corners 0, 3, 2, 1, mirrored or not
// (the drawing gives a mirrored grid's corners where its own modules landed).
std::string CornersOff(const TPDF417_Info& info, const zt::Rendered& drawn, const zt::TurnCase& turn) {
    static constexpr int order[4] = {0, 3, 2, 1};
    // Tilted drawings widen the near edge by an eighth; the outline is fitted from scan-line hits.
    const float tolerance = 3 + 3 * turn.moduleSize * (turn.perspective ? 1.5f : 1.0f);
    std::ostringstream off;
    for (int k = 0; k < 4; ++k) {
        const zt::Point& g = drawn.corners[order[k]];
        const float dy = static_cast<float>(info.SymbolCorners[2 * k]) - g.y;
        const float dx = static_cast<float>(info.SymbolCorners[2 * k + 1]) - g.x;
        if (std::hypot(dx, dy) > tolerance)
            off << " corner " << k << " at (" << info.SymbolCorners[2 * k + 1] << ", "
                << info.SymbolCorners[2 * k] << ") drawn at (" << g.x << ", " << g.y << ")";
    }
    return off.str();
}

class Pdf417TurnTable : public testing::TestWithParam<TurnTable> {};

TEST_P(Pdf417TurnTable, ReadsAtEveryAngle) {
    const TurnTable& t = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = t.symbology;
    spec.data = TurnText;
    spec.option1 = t.ecLevel;
    spec.option2 = t.columns;
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    ASSERT_GT(matrix.rows, 0);
    zt::TurnTally tally;
    for (const zt::TurnCase& turn : zt::turnCases(true)) {
        const zt::Rendered drawn = zt::renderTurned(matrix, turn);
        const zt::Pdf417Run run = zt::runPdf417(drawn.image);
        const std::string name = zt::turnCaseName(turn);
        if (run.returned < 1 || run.records.empty()) {
            const int code = run.records.empty() ? 0 : run.records[0].info.ErrorCode;
            tally.add(name, zt::TurnOutcome::Missed, "code " + std::to_string(code));
            continue;
        }
        const TPDF417_Info& info = run.records[0].info;
        if (run.records[0].data != TurnText) {
            tally.add(name, zt::TurnOutcome::Misread, run.records[0].data);
            continue;
        }
        // The right data with an outline elsewhere is not a read, though no misread of the data either.
        const std::string off = CornersOff(info, drawn, turn);
        tally.add(name, off.empty() ? zt::TurnOutcome::Read : zt::TurnOutcome::Missed, off);
    }
    tally.expectPassed(t.name);
}

// zint's own choice (8 rows of 3 columns at level 2), the lowest level, a high level narrow and tall
// and wide, and compact symbols.
INSTANTIATE_TEST_SUITE_P(Symbols, Pdf417TurnTable,
                         testing::Values(TurnTable{"Default", BARCODE_PDF417, -1, 0},
                                         TurnTable{"Level0", BARCODE_PDF417, 0, 2},
                                         TurnTable{"Level4Narrow", BARCODE_PDF417, 4, 2},
                                         TurnTable{"Level6Wide", BARCODE_PDF417, 6, 8},
                                         TurnTable{"Compact", BARCODE_PDF417COMP, -1, 0},
                                         TurnTable{"CompactLevel3", BARCODE_PDF417COMP, 3, 3}),
                         [](const testing::TestParamInfo<TurnTable>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
