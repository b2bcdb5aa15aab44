// The example program on symbols drawn by the test bench: a 2D or DataBar symbol on a printed page
// reads as itself and nothing beside it at every quarter turn, each --formats name reads its own
// symbology, and what is not asked for is not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "postal/postal_reads.h"
#include "support/render.h"
#include "support/samples.h"
#include "support/symbol.h"
#include "tool_run.h"

namespace {

struct Drawn {
    const char* name;
    int symbology; // 0: four-state letters in `data`, drawn by the postal tests' helper
    std::string data;
    float height = 0; // linear symbols: bar height in modules, 0 zint's
    int option = 0;   // zint option_2 (DataBar Expanded Stacked: segments per row)
};

zt::ModuleMatrix grid(const Drawn& d) {
    if (d.symbology == 0) return pt::fromLetters(d.data);
    zt::SymbolSpec spec;
    spec.symbology = d.symbology;
    spec.data = d.data;
    spec.height = d.height;
    spec.option2 = d.option;
    spec.inputMode = d.data[0] == '[' ? GS1_MODE : DATA_MODE;
    return zt::encodeOrFail(spec);
}

// A symbol as a photo has it: small modules, a quiet zone of two modules, on a printed page.
zembra_tools::GrayImage onPage(const zt::ModuleMatrix& m, unsigned seed, float module = 2.5f,
                               float angle = 0) {
    constexpr float kQuietZone = 2;
    constexpr int kPageMargin = 60; // pixels of printed page round the symbol
    // Room for the symbol turned by any angle.
    const float diagonal = std::hypot(m.cols + 2 * kQuietZone, m.rows + 2 * kQuietZone) * module;
    const bool upright = angle == 0;
    const int width =
        static_cast<int>(upright ? (m.cols + 2 * kQuietZone) * module : diagonal) + 2 * kPageMargin;
    const int height =
        static_cast<int>(upright ? (m.rows + 2 * kQuietZone) * module : diagonal) + 2 * kPageMargin;
    zt::Canvas canvas(width, height, 200);
    canvas.printTexture(seed);
    zt::Placement p;
    p.x = width / 2.0f;
    p.y = height / 2.0f;
    p.moduleSize = module;
    p.angle = angle;
    p.quietZone = kQuietZone;
    canvas.place(m, p);
    zt::Finish f;
    f.blur = 0.6f;
    f.noise = 3;
    f.seed = seed;
    return canvas.finish(f);
}

// A symbol alone on paper, three pixel modules, its own quiet zone.
zembra_tools::GrayImage onPaper(const zt::ModuleMatrix& m) {
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 10;
    zt::Finish f;
    f.blur = 0.5f;
    f.noise = 2;
    return zt::renderAlone(m, p, f, 12).image;
}

// What the program must print for a symbol: one record with this family, identifier and text.
struct Reads {
    const char* family;
    const char* identifier;
    std::string text; // empty: the letters of the four-state grid
};

std::string expectedText(const Reads& r, const zt::ModuleMatrix& m) {
    return r.text.empty() ? pt::letters(pt::barStates(m)) : r.text;
}

// The run succeeded and printed the symbol's one record, nothing beside it.
void expectReadAlone(const dt::ToolRun& run, const Reads& r, const zt::ModuleMatrix& m) {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].family, r.family);
    EXPECT_EQ(run.records[0].identifier, r.identifier);
    EXPECT_EQ(run.records[0].text, expectedText(r, m));
}

const std::string kQrText = "https://example.com/zembra";
const std::string kDataBar14 = "0120012345678909";
const std::string kExpanded = "0198898765432106320201234515991231";

struct TurnCase {
    Drawn drawn;
    Reads reads;
};

void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.drawn.name;
}

const TurnCase kTurnCases[] = {
    {{"Qr", BARCODE_QRCODE, kQrText}, {"qr", "]Q1", kQrText}},
    {{"MicroQr", BARCODE_MICROQR, "ZEMBRA 42"}, {"microqr", "]Q1", "ZEMBRA 42"}},
    {{"DataMatrix", BARCODE_DATAMATRIX, "ZEMBRA DATA MATRIX 0123"},
     {"datamatrix", "]d1", "ZEMBRA DATA MATRIX 0123"}},
    {{"Pdf417", BARCODE_PDF417, "ZEMBRA PDF417 0123"}, {"pdf417", "", "ZEMBRA PDF417 0123"}},
    {{"Aztec", BARCODE_AZTEC, "ZEMBRA AZTEC 0123"}, {"aztec", "", "ZEMBRA AZTEC 0123"}},
    {{"DataBar", BARCODE_DBAR_OMN, "2001234567890"}, {"linear", "]e0", kDataBar14}},
    {{"DataBarStacked", BARCODE_DBAR_OMNSTK, "0412345678901"}, {"linear", "]e0", "0104123456789018"}},
    {{"DataBarLimited", BARCODE_DBAR_LTD, "1501234567890"}, {"linear", "]e0", "0115012345678907"}},
    {{"DataBarExpanded", BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231"},
     {"linear", "]e0", kExpanded}},
    {{"DataBarExpandedStacked", BARCODE_DBAR_EXPSTK, "[01]98898765432106[3202]012345[15]991231", 0, 2},
     {"linear", "]e0", kExpanded}},
};

class ToolTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ToolTurns, ReadsTheSymbolAndNothingBesideIt) {
    const TurnCase& c = GetParam();
    const zt::ModuleMatrix m = grid(c.drawn);
    const zembra_tools::GrayImage page = onPage(m, 17);
    for (int turns = 0; turns < 4; ++turns) {
        const dt::ToolRun run = dt::runOnImage(zt::quarterTurns(page, turns));
        SCOPED_TRACE(std::to_string(90 * turns) + " degrees:\n" + dt::describe(run));
        expectReadAlone(run, c.reads, m);
    }
}

INSTANTIATE_TEST_SUITE_P(Renders, ToolTurns, ::testing::ValuesIn(kTurnCases),
                         [](const auto& info) { return std::string(info.param.drawn.name); });

// Codabar and Interleaved 2 of 5 symbols on a printed page at every 15 degrees: the DataBar Limited
// reader once took one of their lines for a row of its own at some of these angles.
const TurnCase kAngleCases[] = {
    {{"Codabar", BARCODE_CODABAR, "A123456B", 30}, {"linear", "]F0", "A123456B"}},
    {{"Interleaved2of5", BARCODE_C25INTER, "12345670", 30}, {"linear", "]I0", "12345670"}},
};

class ToolAngles : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ToolAngles, PrintNothingButTheSymbol) {
    constexpr int kAngleStep = 15;
    const TurnCase& c = GetParam();
    const zt::ModuleMatrix m = grid(c.drawn);
    for (float module : {2.5f, 3.0f}) {
        for (int angle = 0; angle < 360; angle += kAngleStep) {
            const dt::ToolRun run = dt::runOnImage(
                onPage(m, static_cast<unsigned>(3 + angle), module, static_cast<float>(angle)));
            SCOPED_TRACE("module " + std::to_string(module) + ", " + std::to_string(angle) + " degrees:\n" +
                         dt::describe(run));
            EXPECT_EQ(run.errors, "");
            for (const dt::Record& r : run.records) {
                EXPECT_EQ(r.family, c.reads.family);
                EXPECT_EQ(r.identifier, c.reads.identifier);
                EXPECT_EQ(r.text, c.reads.text);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Renders, ToolAngles, ::testing::ValuesIn(kAngleCases),
                         [](const auto& info) { return std::string(info.param.drawn.name); });

// A --formats list and a symbol it must read.
struct FormatCase {
    const char* formats;
    Drawn drawn;
    Reads reads;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << "--formats " << c.formats << " on " << c.drawn.name;
}

const Drawn kCode128 = {"Code128", BARCODE_CODE128, "ZEMBRA-128"};
const Drawn kAusPost37 = {"FourState37", BARCODE_AUSPOST, "12345678"};
const Drawn kAusPost52 = {"FourState52", BARCODE_AUSPOST, "5912345678ABc"};
const Drawn kPharmacode = {"Pharmacode", BARCODE_PHARMA, "1234", 30};
const Drawn kQr = {"Qr", BARCODE_QRCODE, kQrText};
const Drawn kMicroQr = {"MicroQr", BARCODE_MICROQR, "ZEMBRA 42"};
const Drawn kDataBar = {"DataBar", BARCODE_DBAR_OMN, "2001234567890"};

const FormatCase kFormatCases[] = {
    {"code128", kCode128, {"linear", "]C0", "ZEMBRA-128"}},
    {"linear", kCode128, {"linear", "]C0", "ZEMBRA-128"}},
    {"Code_128", kCode128, {"linear", "]C0", "ZEMBRA-128"}},
    {"code39", {"Code39", BARCODE_CODE39, "ZEMBRA39"}, {"linear", "]A0", "ZEMBRA39"}},
    {"code93", {"Code93", BARCODE_CODE93, "ZEMBRA93"}, {"linear", "]X0", "ZEMBRA93"}},
    {"codabar", {"Codabar", BARCODE_CODABAR, "A123456B"}, {"linear", "]F0", "A123456B"}},
    {"itf", {"Itf", BARCODE_C25INTER, "12345670"}, {"linear", "]I0", "12345670"}},
    {"ean13", {"Ean13", BARCODE_EANX, "501234567890"}, {"linear", "]E0", "5012345678900"}},
    {"EAN-13", {"Ean13", BARCODE_EANX, "501234567890"}, {"linear", "]E0", "5012345678900"}},
    {"upca", {"UpcA", BARCODE_UPCA, "01234567890"}, {"linear", "]E0", "0012345678905"}},
    {"ean8", {"Ean8", BARCODE_EANX, "1234567"}, {"linear", "]E4", "12345670"}},
    {"upce", {"UpcE", BARCODE_UPCE, "0123456"}, {"linear", "]E0", "012345000065"}},
    {"databar", kDataBar, {"linear", "]e0", kDataBar14}},
    {"databarlimited",
     {"DataBarLimited", BARCODE_DBAR_LTD, "1501234567890"},
     {"linear", "]e0", "0115012345678907"}},
    {"databarexpanded",
     {"DataBarExpanded", BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231"},
     {"linear", "]e0", kExpanded}},
    {"postnet", {"PostNet", BARCODE_POSTNET, "12345"}, {"linear", "]X0", "123455"}},
    {"imb",
     {"Imb", BARCODE_USPS_IMAIL, "01234567094987654321"},
     {"linear", "]X0", "01-234-567094-987654321-"}},
    {"fourstate37", kAusPost37, {"linear", "]X0", ""}},
    {"fourstate69",
     {"FourState69", 0, pt::symbol69(5)},
     {"linear", "]X0", "\\x0D\\x0A70 / 58 / 15 / 30 / 25 / 20467 / 0 / 3 / 651756104"}},
    {"fourstate", kAusPost52, {"linear", "]X0", ""}},
    {"fourstate", kAusPost37, {"linear", "]X0", ""}},
    {"linear,fourstate", kAusPost52, {"linear", "]X0", ""}},
    {"pharmacode", kPharmacode, {"linear", "]X0", "1234"}},
    {"qr,pharmacode", kPharmacode, {"linear", "]X0", "1234"}},
    {"qr,pharmacode", kQr, {"qr", "]Q1", kQrText}},
    {"qrcode", kQr, {"qr", "]Q1", kQrText}},
    {"qr", kMicroQr, {"microqr", "]Q1", "ZEMBRA 42"}},
    {"microqr", kMicroQr, {"microqr", "]Q1", "ZEMBRA 42"}},
    {"datamatrix", {"DataMatrix", BARCODE_DATAMATRIX, "ZEMBRA"}, {"datamatrix", "]d1", "ZEMBRA"}},
    {"pdf417", {"Pdf417", BARCODE_PDF417, "ZEMBRA"}, {"pdf417", "", "ZEMBRA"}},
    {"aztec", {"Aztec", BARCODE_AZTEC, "ZEMBRA"}, {"aztec", "", "ZEMBRA"}},
};

// "qr,pharmacode" gives "qr_pharmacode"; the symbol's name follows.
std::string caseName(const FormatCase& c) {
    std::string name = c.formats;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name + "_on_" + c.drawn.name;
}

class ToolFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ToolFormats, NameReadsItsSymbol) {
    const FormatCase& c = GetParam();
    const zt::ModuleMatrix m = grid(c.drawn);
    const dt::ToolRun run = dt::runOnImage(onPaper(m), std::string("--formats '") + c.formats + "'");
    SCOPED_TRACE(dt::describe(run));
    expectReadAlone(run, c.reads, m);
}

INSTANTIATE_TEST_SUITE_P(Names, ToolFormats, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return caseName(info.param); });

// A --formats list ("" for none) and a symbol it must not read.
struct NotAskedCase {
    const char* formats;
    Drawn drawn;
};

void PrintTo(const NotAskedCase& c, std::ostream* os) {
    *os << "--formats " << c.formats << " on " << c.drawn.name;
}

const NotAskedCase kNotAskedCases[] = {
    // Without --formats the readers that have no check stay off.
    {"", kPharmacode},
    {"", kAusPost52},
    {"linear", kPharmacode},
    {"linear", kAusPost52},
    {"fourstate37,fourstate69", kAusPost52},
    {"fourstate69", kAusPost37},
    {"qr", kCode128},
    {"code39", kCode128},
    {"qrcode", kMicroQr},
    {"microqr", kQr},
    {"databarlimited", kDataBar},
    {"datamatrix,pdf417,aztec", kQr},
};

std::string caseName(const NotAskedCase& c) {
    return caseName(FormatCase{*c.formats ? c.formats : "default", c.drawn, {}});
}

class ToolNotAsked : public ::testing::TestWithParam<NotAskedCase> {};

TEST_P(ToolNotAsked, ReadsNothing) {
    const NotAskedCase& c = GetParam();
    const std::string args = *c.formats ? std::string("--formats '") + c.formats + "'" : "";
    const dt::ToolRun run = dt::runOnImage(onPaper(grid(c.drawn)), args);
    EXPECT_EQ(run.exitCode, 1) << dt::describe(run);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(run.records.empty()) << dt::describe(run);
}

INSTANTIATE_TEST_SUITE_P(Names, ToolNotAsked, ::testing::ValuesIn(kNotAskedCases),
                         [](const auto& info) { return caseName(info.param); });

} // namespace
