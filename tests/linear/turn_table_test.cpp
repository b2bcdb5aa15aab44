// The turn table of every linear symbology: each symbol drawn at 2 to 3.5 px per module, turned every 15
// degrees over the angles the scan lines read, plain and mirrored, some cases tilted, each read through
// the public interface with the options a caller uses for it. A table reads at least 98% of its cases,
// and none reads another text, identifier or type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "linear_reads.h"
#include "support/linear_run.h"
#include "support/turn_table.h"

namespace {

struct TurnSymbol {
    const char* name;
    int symbology;
    const char* data;
    std::string text; // what the reader reports
    const char* ident;
    int type;
    float quietZone; // modules: what the symbology asks for itself
    // A symbol seen from behind is its bars in reverse order, which every reader of these symbologies
    // tries as well: a mirrored drawing reads as the plain one. Pharmacode's value depends on the
    // direction it is read in, so it has no mirrored cases.
    bool mirrored = true;
    int typeCode = -1; // the default set
    int inputMode = DATA_MODE;
};

void PrintTo(const TurnSymbol& s, std::ostream* os) {
    *os << s.name;
}

// At libzint's own height (50 modules), as the symbologies print them.
zt::ModuleMatrix grid(const TurnSymbol& s) {
    zt::SymbolSpec spec;
    spec.symbology = s.symbology;
    spec.data = s.data;
    spec.inputMode = s.inputMode;
    return zt::encodeOrFail(spec);
}

// The reported corners are found by walks along the outer bars from the line that read the symbol: each
// lies on an outer bar (within `tolerance` of its edge) in the half of it that ends at the drawn grid
// corner it stands for, one for every drawn corner. Blur and noise may stop a walk along a tall bar short
// of its end, so how far short is not measured.
bool cornersOnOuterBars(const zt::Corners& drawn, const zt::LinearSymbol& s, float tolerance) {
    // The drawn grid's outer bars: corners 0 and 3 end the first column, corners 1 and 2 the last.
    constexpr int kOtherEnd[4] = {3, 2, 1, 0};
    bool taken[4] = {};
    for (int k = 0; k < 4; ++k) {
        const zt::Point p{static_cast<float>(s.corners[2 * k + 1]), static_cast<float>(s.corners[2 * k])};
        int nearest = 0;
        for (int q = 1; q < 4; ++q)
            if (std::hypot(p.x - drawn[q].x, p.y - drawn[q].y) <
                std::hypot(p.x - drawn[nearest].x, p.y - drawn[nearest].y))
                nearest = q;
        if (taken[nearest]) return false;
        taken[nearest] = true;
        const zt::Point a = drawn[nearest], b = drawn[kOtherEnd[nearest]];
        const float bx = b.x - a.x, by = b.y - a.y, length = std::hypot(bx, by);
        const float along = ((p.x - a.x) * bx + (p.y - a.y) * by) / length;
        const float across = ((p.x - a.x) * by - (p.y - a.y) * bx) / length;
        if (std::fabs(across) > tolerance || along < -tolerance || along > length / 2) return false;
    }
    return true;
}

// A Pharmacode's value depends on the direction it is read in, which the caller gives from how the label
// lies: left to right (0) while the symbol's own left-to-right runs within 60 degrees of the image's,
// top to bottom (1) while it runs down the image, right to left (2), bottom to top (3). The other
// symbologies ignore the option.
int pharmacodeDirection(float angle) {
    constexpr double kPi = 3.14159265358979323846;
    const double a = angle * kPi / 180;
    // The symbol's left-to-right on screen, turned counter-clockwise: x right, y down.
    const double x = std::cos(a), y = -std::sin(a);
    if (std::fabs(x) >= 0.5) return x > 0 ? 0 : 2;
    return y > 0 ? 1 : 3;
}

constexpr float kCornerModule = 3; // px per module from which corners are compared

class LinearTurnTable : public ::testing::TestWithParam<TurnSymbol> {};

TEST_P(LinearTurnTable, ReadsAtEveryTurn) {
    const TurnSymbol& s = GetParam();
    const zt::ModuleMatrix m = grid(s);
    ASSERT_GT(m.cols, 0);
    zt::TurnScene scene;
    scene.quietZone = s.quietZone;
    TL_OptMode options = zt::linearDefaults();
    options.TypeCode = s.typeCode;
    zt::TurnTally tally;
    for (const zt::TurnCase& c : zt::turnCases(s.mirrored)) {
        zt::Rendered r = zt::renderTurned(m, c, scene);
        options.PharmacodeDir = pharmacodeDirection(c.angle);
        const zt::LinearRun run = zt::runLinear(r.image, options);
        const std::string name = zt::turnCaseName(c);
        if (run.count == 0) {
            tally.add(name, zt::TurnOutcome::Missed, "reject reason " + std::to_string(run.rejReason));
            continue;
        }
        const zt::LinearSymbol& got = run.symbols[0];
        const std::string said = got.ident + " " + std::to_string(got.type) + " \"" + got.text + "\"";
        // A line that crosses the main symbol and not its add-on (whose bars are shorter) reads the main
        // symbol as a symbol of its own: its data, short of the add-on's. Not a misread, not a read.
        const bool mainAlone = (s.type == LT_EAN13_ADDON || s.type == LT_UPCE_ADDON) &&
                               (got.type == LT_EAN13 || got.type == LT_UPCE) &&
                               got.text.size() < s.text.size() &&
                               s.text.compare(0, got.text.size(), got.text) == 0;
        if (mainAlone) {
            tally.add(name, zt::TurnOutcome::Missed, "without its add-on: " + said);
            continue;
        }
        if (got.text != s.text || got.ident != s.ident || got.type != s.type) {
            tally.add(name, zt::TurnOutcome::Misread, said);
            continue;
        }
        // Within a module or two of the outer bars' edges, where the walks along them can follow the bars:
        // the walks go square to the line that read the symbol, and the bars' direction that the line is
        // laid by comes from pixel gradients at 2 and 2.5 px per module, which turns the line up to 20
        // degrees from square at some angles; seen from one side, the outer bars of a long symbol lean
        // as far. Corners are compared square on from 3 px per module.
        const float tolerance = 2.5f * c.moduleSize + 2;
        const bool placed =
            c.perspective || c.moduleSize < kCornerModule || cornersOnOuterBars(r.corners, got, tolerance);
        tally.add(name, placed ? zt::TurnOutcome::Read : zt::TurnOutcome::Missed, "corners of " + said);
    }
    tally.expectPassed(s.name);
}

std::string upcE(const std::string& six, char check) {
    // The UPC-A form of a number-system-0 UPC-E symbol whose last digit is 5..9.
    return "0" + six.substr(0, 5) + "0000" + six.substr(5) + check;
}

// Each with the quiet zone its symbology asks for (10 modules, EAN-13 11 before it, UPC-A and UPC-E 9,
// EAN-8 7); Pharmacode, which names none, with 10.
const TurnSymbol kSymbols[] = {
    {"Code128", BARCODE_CODE128, "Zembra-128", "Zembra-128", "]C0", 1, 10},
    {"Gs1_128", BARCODE_GS1_128, "[01]09501101530003[10]AB-123[21]77",
     "010950110153000310AB-123\x1d"
     "2177",
     "]C1", 1, 10, true, -1, GS1_MODE},
    {"Code39", BARCODE_CODE39, "ZEMBRA-39", "ZEMBRA-39", "]A0", 2, 10},
    {"Code93", BARCODE_CODE93, "ZEMBRA-93", "ZEMBRA-93", "]X0", 16, 10},
    {"Codabar", BARCODE_CODABAR, "A40156B", "A40156B", "]F0", 3, 10},
    {"Interleaved2of5", BARCODE_C25INTER, "0123456789", "0123456789", "]I0", 4, 10},
    {"Ean13", BARCODE_EANX, "590123412345", "5901234123457", "]E0", 5, 11},
    {"UpcA", BARCODE_UPCA, "01234567890", "0012345678905", "]E0", 5, 9},
    {"Ean8", BARCODE_EANX, "9638507", "96385074", "]E4", 6, 7},
    {"UpcE", BARCODE_UPCE, "0123456", upcE("123456", '5'), "]E0", 7, 9},
    {"Ean13Add2", BARCODE_EANX, "590123412345+12", "590123412345712", "]E3", 14, 11},
    {"Ean13Add5", BARCODE_EANX, "590123412345+51234", "590123412345751234", "]E3", 14, 11},
    {"UpcEAdd2", BARCODE_UPCE, "0123456+12", upcE("123456", '5') + "12", "]E3", 15, 9},
    {"UpcEAdd5", BARCODE_UPCE, "0123456+51234", upcE("123456", '5') + "51234", "]E3", 15, 9},
    {"Pharmacode", BARCODE_PHARMA, "123456", "123456", "]X0", 10, 10, false, 10},
};

INSTANTIATE_TEST_SUITE_P(Symbols, LinearTurnTable, ::testing::ValuesIn(kSymbols),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
