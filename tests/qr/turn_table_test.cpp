// The turn tables: QR Code and Micro QR symbols at the small modules of a phone photo (2-3.5 px), turned
// every 15 degrees over the whole circle, plain and mirrored, every third angle seen slightly from one
// side, with a quiet zone of 2 modules (less than QR Code's 4: photos crop close and show the box or desk
// beyond) before a darker ground. No drawing may read with a wrong text, identifier, reading or corner,
// and each table reads at least the share (kTurnTableShare) that the other families' tables read.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "qr_image_read.h"
#include "support/turn_table.h"

namespace {

struct TurnSymbol {
    const char* name;
    int symbology;
    int version; // zint's option_2: QR 1..40, Micro QR 1..4
    const char* data;
    float quietZone; // modules of paper around the grid
};

void PrintTo(const TurnSymbol& s, std::ostream* os) {
    *os << s.name;
}

// How far, in modules, a record's corners lie from where the grid was drawn: the largest distance of the
// three corners at the finder patterns, and that of the fourth corner, which no finder marks. A record
// names a pixel by its index, the pixel whose centre the renderer puts half a pixel further on. Micro QR
// corners follow the symbol's own rows and columns, so mirroring does not reorder them.
struct CornerErrors {
    float finders = 0;
    float fourth = 0;
};

CornerErrors cornerErrors(const TQR_Info& info, const zt::Corners& grid, bool mirrored, float moduleSize) {
    const zt::Point& tl = grid[0];
    const zt::Point& tr = grid[1];
    const zt::Point& br = grid[2];
    const zt::Point& bl = grid[3];
    const bool swap = mirrored && info.Micro == 0;
    const zt::Point expected[4] = {swap ? bl : tr, tl, swap ? tr : bl, br};
    CornerErrors errors;
    for (int i = 0; i < 4; ++i) {
        const float off =
            std::hypot(info.Corners[i][0] + 0.5f - expected[i].y, info.Corners[i][1] + 0.5f - expected[i].x) /
            moduleSize;
        float& worst = i == 3 ? errors.fourth : errors.finders;
        worst = std::max(worst, off);
    }
    return errors;
}

// A corner further than this many modules from the drawn grid is a wrong result, as a wrong text is. The
// fourth corner rests on sides fitted from the outer modules alone; on a symbol seen from one side it may
// lie further off while the grid still decodes.
constexpr float kFinderCornerTolerance = 1.5f;
constexpr float kFourthCornerTolerance = 2.5f;

class QrTurnTable : public testing::TestWithParam<TurnSymbol> {};

TEST_P(QrTurnTable, ReadsEveryTurnWithoutMisreads) {
    const TurnSymbol& s = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = s.symbology;
    spec.option2 = s.version;
    spec.data = s.data;
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    ASSERT_GT(matrix.rows, 0);
    const bool micro = s.symbology == BARCODE_MICROQR;
    TQR_OptMode options = qrt::options(1, 1, 3, 0, micro ? 1 : 0);
    zt::TurnScene scene;
    scene.quietZone = s.quietZone;
    zt::TurnTally tally;
    for (const zt::TurnCase& turn : zt::turnCases(true)) {
        const zt::Rendered drawn = zt::renderTurned(matrix, turn, scene);
        const zt::QrRun run = zt::runQr(drawn.image, options);
        const std::string name = zt::turnCaseName(turn);
        if (run.image.Status != 0 || run.records.empty()) {
            tally.add(name, zt::TurnOutcome::Missed, "status " + std::to_string(run.image.Status));
            continue;
        }
        const zt::QrRecord& record = run.records[0];
        const CornerErrors error = cornerErrors(record.info, drawn.corners, turn.mirror, turn.moduleSize);
        std::ostringstream detail;
        detail << qrt::identifier(record) << " \"" << qrt::text(record) << "\" corners off by "
               << error.finders << " and " << error.fourth << " modules, mirrored " << record.info.Mirrored;
        const bool right = qrt::text(record) == s.data && qrt::identifier(record) == "]Q1" &&
                           error.finders <= kFinderCornerTolerance &&
                           error.fourth <= kFourthCornerTolerance && record.info.Micro == (micro ? 1 : 0) &&
                           record.info.Mirrored == (turn.mirror ? 1 : 0);
        tally.add(name, right ? zt::TurnOutcome::Read : zt::TurnOutcome::Misread, detail.str());
    }
    tally.expectPassed(s.name);
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, QrTurnTable,
    testing::Values(TurnSymbol{"QrVersion1", BARCODE_QRCODE, 1, "Turn 0123456789", 2},
                    TurnSymbol{"QrVersion2", BARCODE_QRCODE, 2, "Turn table 0123456789 ABC", 2},
                    TurnSymbol{"QrVersion7", BARCODE_QRCODE, 7, "Turn table 0123456789 ABC", 2},
                    TurnSymbol{"MicroM2", BARCODE_MICROQR, 2, "M2 123", 2},
                    TurnSymbol{"MicroM3", BARCODE_MICROQR, 3, "MICRO 123", 2},
                    TurnSymbol{"MicroM4", BARCODE_MICROQR, 4, "MICRO QR M4 12345", 2}),
    [](const testing::TestParamInfo<TurnSymbol>& info) { return std::string(info.param.name); });

} // namespace
