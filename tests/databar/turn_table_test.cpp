// Every DataBar form, with and without a 2D component, drawn at small modules on a darker ground and
// turned every 15 degrees around the whole circle: the DataBar driver crosses each candidate region along
// the direction it finds there, so a symbol reads at any angle as it reads upright. The mirror image of a
// DataBar symbol is no symbol: the table holds none.
#include <gtest/gtest.h>

#include <string>

#include "linear/linear_types.h"
#include "support/linear_run.h"
#include "support/turn_table.h"

namespace {

struct TurnForm {
    const char* name;
    int symbology;
    std::string data;    // the DataBar data, or the component's data of a composite
    std::string primary; // the DataBar data of a composite
    int cc;              // 1 CC-A, 2 CC-B, 0 no component
    int columns;         // Expanded Stacked: segments per row
    float height;        // modules, 0 for zint's default
    int type;
    std::string text;
};

void PrintTo(const TurnForm& f, std::ostream* os) {
    *os << f.name;
}

// FNC1 between the component's variable-length fields is written as byte 0x0F.
const std::string kComponentText = std::string("10ABC123") + '\x0F' + "21XYZ";

const TurnForm kTurnForms[] = {
    {"Omni", BARCODE_DBAR_OMN, "2001234567890", "", 0, 0, 0, LT_RSS14, "0120012345678909"},
    // The truncated form is 13 modules high, the height of a stacked row pair.
    {"Truncated", BARCODE_DBAR_OMN, "2001234567890", "", 0, 0, 13, LT_RSS14, "0120012345678909"},
    {"Stacked", BARCODE_DBAR_STK, "0412345678901", "", 0, 0, 0, LT_RSS14, "0104123456789018"},
    {"StackedOmni", BARCODE_DBAR_OMNSTK, "0412345678901", "", 0, 0, 0, LT_RSS14, "0104123456789018"},
    {"Limited", BARCODE_DBAR_LTD, "1501234567890", "", 0, 0, 0, LT_RSS_LIMITED, "0115012345678907"},
    {"Expanded", BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231", "", 0, 0, 0, LT_RSS_EXPANDED,
     "0198898765432106320201234515991231"},
    {"ExpandedStacked3Rows", BARCODE_DBAR_EXPSTK, "[01]98898765432106[3202]012345[15]991231", "", 0, 2, 0,
     LT_RSS_EXPANDED, "0198898765432106320201234515991231"},
    {"ExpandedStacked2Rows", BARCODE_DBAR_EXPSTK, "[01]90012345678908[3922]1234[10]ABC-123", "", 0, 3, 0,
     LT_RSS_EXPANDED, "01900123456789083922123410ABC-123"},
    {"OmniCCA", BARCODE_DBAR_OMN_CC, "[10]ABC123[21]XYZ", "1234567890123", 1, 0, 0, LT_RSS14,
     "0112345678901231|" + kComponentText},
    {"LimitedCCB", BARCODE_DBAR_LTD_CC, "[10]ABC123[21]XYZ", "1234567890123", 2, 0, 0, LT_RSS_LIMITED,
     "0112345678901231|" + kComponentText},
    {"ExpandedStackedCCA", BARCODE_DBAR_EXPSTK_CC, "[10]ABC123[21]XYZ", "[01]12345678901231", 1, 2, 0,
     LT_RSS_EXPANDED, "0112345678901231|" + kComponentText},
    {"StackedCCB", BARCODE_DBAR_STK_CC, "[10]ABC123[21]XYZ", "1234567890123", 2, 0, 0, LT_RSS14,
     "0112345678901231|" + kComponentText},
    {"StackedOmniCCA", BARCODE_DBAR_OMNSTK_CC, "[10]ABC123[21]XYZ", "1234567890123", 1, 0, 0, LT_RSS14,
     "0112345678901231|" + kComponentText},
    {"ExpandedCCB", BARCODE_DBAR_EXP_CC, "[10]ABC123[21]XYZ", "[01]12345678901231", 2, 0, 0, LT_RSS_EXPANDED,
     "0112345678901231|" + kComponentText},
    {"LimitedCCA", BARCODE_DBAR_LTD_CC, "[10]ABC123[21]XYZ", "1234567890123", 1, 0, 0, LT_RSS_LIMITED,
     "0112345678901231|" + kComponentText},
};

zt::ModuleMatrix formSymbol(const TurnForm& f) {
    zt::SymbolSpec spec;
    spec.symbology = f.symbology;
    spec.data = f.data;
    spec.primary = f.primary;
    spec.inputMode = f.data[0] == '[' ? GS1_MODE : DATA_MODE;
    spec.option1 = f.cc > 0 ? f.cc : -1;
    spec.option2 = f.columns;
    spec.height = f.height;
    return zt::encodeOrFail(spec);
}

TL_OptMode dataBarOptions() {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = kDataBarMask;
    return o;
}

// Every turn case of `f` drawn in `scene`, read and counted against the table's share.
void expectReadAllAround(const TurnForm& f, const zt::TurnScene& scene, const std::string& table) {
    const zt::ModuleMatrix m = formSymbol(f);
    zt::TurnTally tally;
    for (const zt::TurnCase& c : zt::turnCases(false)) {
        zt::Rendered r = zt::renderTurned(m, c, scene);
        const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
        const std::string name = zt::turnCaseName(c);
        if (run.count == 0) {
            tally.add(name, zt::TurnOutcome::Missed, "reject reason " + std::to_string(run.rejReason));
            continue;
        }
        const zt::LinearSymbol& s = run.symbols[0];
        // A linked symbol whose component was not read keeps its DataBar text and says so.
        if (f.cc > 0 && s.text == f.text.substr(0, f.text.find('|')) && s.rreason == RR_NO_COMPOSITE) {
            tally.add(name, zt::TurnOutcome::Missed, "component not read");
            continue;
        }
        const bool same = s.text == f.text && s.ident == "]e0" && s.type == f.type;
        tally.add(name, same ? zt::TurnOutcome::Read : zt::TurnOutcome::Misread, s.ident + s.text);
    }
    tally.expectPassed(table);
}

class DataBarTurnTable : public ::testing::TestWithParam<TurnForm> {};

TEST_P(DataBarTurnTable, ReadsAllAround) {
    // DataBar needs no quiet zone beyond its guards: two modules of paper, then the darker ground.
    expectReadAllAround(GetParam(), zt::TurnScene(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Forms, DataBarTurnTable, ::testing::ValuesIn(kTurnForms),
                         [](const auto& info) { return std::string(info.param.name); });

// A DataBar-14 symbol ends in a guard bar, a stacked one's bottom row at both ends: with one module of
// paper before the darker ground, the space beside that bar is no wider than a guard space, and the
// ground once stayed in the run as one more bar. These forms read all around as they do with more paper.
const char* const kOneModulePaperForms[] = {"Omni", "Truncated", "Stacked", "StackedOmni", "StackedCCB"};

class DataBarOneModulePaper : public ::testing::TestWithParam<const char*> {};

TEST_P(DataBarOneModulePaper, ReadsAllAround) {
    const TurnForm* form = nullptr;
    for (const TurnForm& f : kTurnForms)
        if (std::string(f.name) == GetParam()) form = &f;
    ASSERT_NE(form, nullptr) << GetParam();
    zt::TurnScene scene;
    scene.quietZone = 1;
    expectReadAllAround(*form, scene, std::string(GetParam()) + " with one module of paper");
}

INSTANTIATE_TEST_SUITE_P(Forms, DataBarOneModulePaper, ::testing::ValuesIn(kOneModulePaperForms),
                         [](const auto& info) { return std::string(info.param); });

// A quiet zone under two modules before a darker ground leaves the second row of a two-row Expanded
// Stacked symbol to the lines that cross into it from the separator at a slant. Where such a line enters
// the row inside its first character, the separator's widths joined to the row's own once formed a valid
// character that the symbol check did not catch. Each drawing reads its text or nothing.
struct NarrowQuietZone {
    float quietZone; // modules of paper before the darker ground
    zt::TurnCase turn;
};

void PrintTo(const NarrowQuietZone& c, std::ostream* os) {
    *os << c.quietZone << " modules, " << zt::turnCaseName(c.turn);
}

const NarrowQuietZone kNarrowQuietZones[] = {
    {0.5f, {3.0f, 355, false, false}},  {0.75f, {3.0f, 270, false, false}}, {0.75f, {3.5f, 180, false, true}},
    {0.75f, {3.5f, 265, false, true}},  {0.75f, {3.5f, 350, false, true}},  {1.0f, {3.5f, 345, false, true}},
    {1.0f, {3.5f, 350, false, true}},   {1.25f, {2.0f, 260, false, false}}, {1.25f, {2.0f, 270, false, true}},
    {1.25f, {2.0f, 355, false, true}},  {1.25f, {2.5f, 265, false, true}},  {1.25f, {3.0f, 265, false, true}},
    {1.25f, {3.0f, 350, false, false}}, {1.25f, {3.5f, 0, false, false}},   {1.5f, {3.5f, 0, false, false}},
};

class ExpandedStackedNarrowQuietZone : public ::testing::TestWithParam<NarrowQuietZone> {};

TEST_P(ExpandedStackedNarrowQuietZone, ReadsItsTextOrNothing) {
    const TurnForm& f = kTurnForms[7];
    ASSERT_STREQ(f.name, "ExpandedStacked2Rows");
    zt::TurnScene scene;
    scene.quietZone = GetParam().quietZone;
    zt::Rendered r = zt::renderTurned(formSymbol(f), GetParam().turn, scene);
    const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
    for (const zt::LinearSymbol& s : run.symbols)
        EXPECT_EQ(s.text, f.text);
}

INSTANTIATE_TEST_SUITE_P(Drawings, ExpandedStackedNarrowQuietZone, ::testing::ValuesIn(kNarrowQuietZones),
                         [](const auto& info) {
                             // "quiet125_3p5px_0deg": a quiet zone of 1.25 modules.
                             return "quiet" + std::to_string(static_cast<int>(info.param.quietZone * 100)) +
                                    "_" + zt::turnCaseName(info.param.turn);
                         });

} // namespace
