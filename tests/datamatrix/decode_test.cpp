// Whole images from the test bench decoded through the C interface: every ECC 200 size, the
// encodation modes and header fields, and the pictures a camera makes of a symbol.

#include <gtest/gtest.h>

#include <cmath>

#include "dm_matrix.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// ---- every size --------------------------------------------------------------------------------

class DmSize : public ::testing::TestWithParam<Ecc200Size> {};

// The same symbols, rendered as images and found by the full reader, must report their own size
// with no correction and no mirroring.
TEST_P(DmSize, DecodesWithItsSize) {
    const Ecc200Size& c = GetParam();
    const std::string data = "Size " + std::to_string(c.rows) + "x" + std::to_string(c.cols);
    // Sizes with an area below 16 × 16 get the short digit string `"1234"`; the others carry their
    // size in the text.
    zt::SymbolSpec spec = dmSpec(c.rows * c.cols >= 16 * 16 ? data : "1234", c.sizeIndex);
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    ASSERT_EQ(m.rows, c.rows);
    ASSERT_EQ(m.cols, c.cols);
    zt::Placement p;
    // Symbols of 64 rows and up are drawn with 4-pixel modules, the rest with 5-pixel modules.
    p.moduleSize = c.rows >= 64 ? 4.0f : 5.0f;
    p.quietZone = 2;
    p.angle = 8;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions());
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(run.image.Status, 0);
    const zt::DmSymbol& s = run.symbols[0];
    EXPECT_EQ(s.identifier, "]d1");
    EXPECT_EQ(s.text, spec.data);
    EXPECT_EQ(s.info.SymbolRows, c.rows);
    EXPECT_EQ(s.info.SymbolCols, c.cols);
    EXPECT_EQ(s.info.Corrected, 0);
    EXPECT_EQ(s.info.Mirrored, 0);
}

INSTANTIATE_TEST_SUITE_P(Ecc200, DmSize, ::testing::ValuesIn(ecc200Sizes()), ecc200SizeName);

// An 8 × 48 symbol may be found, but it must never count as decoded. Every symbol the run reports
// must have a negative `Corrected`.
TEST(DmSizeLimits, RectangleOfTheExtendedSetIsNotReported) {
    const zt::ModuleMatrix m =
        zt::encodeOrFail(dmSpec("DMRE", 31)); // 8 x 48, not an ECC 200 size of ISO/IEC 16022
    ASSERT_EQ(m.rows, 8);
    ASSERT_EQ(m.cols, 48);
    zt::Placement p;
    p.moduleSize = 5;
    p.quietZone = 2;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions());
    EXPECT_NE(run.image.Status, 0);
    for (const zt::DmSymbol& s : run.symbols)
        EXPECT_LT(s.info.Corrected, 0);
}

// ---- contents ----------------------------------------------------------------------------------

struct ContentCase {
    const char* name;
    zt::SymbolSpec spec;
    std::string identifier;
    std::string text;
    // Zero means no structured-append or reader-programming header is expected.
    int structTotal = 0, structPosition = 0;
};

class DmContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(DmContent, TextIdentifierAndHeader) {
    const ContentCase& c = GetParam();
    zt::SymbolSpec spec = c.spec;
    spec.symbology = BARCODE_DATAMATRIX;
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Placement p;
    p.moduleSize = 4;
    p.quietZone = 2;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions());
    ASSERT_EQ(run.result, 1);
    const zt::DmSymbol& s = run.symbols[0];
    EXPECT_EQ(s.identifier, c.identifier);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.info.Length, static_cast<int>(c.text.size()));
    EXPECT_TRUE(s.terminated);
    EXPECT_EQ(s.info.StructTotal, c.structTotal);
    EXPECT_EQ(s.info.StructPosition, c.structPosition);
}

// `DATA_MODE` is the default input mode; `GS1_MODE` is passed only for the GS1 cases.
zt::SymbolSpec Spec(const std::string& data, int inputMode = DATA_MODE) {
    zt::SymbolSpec s;
    s.data = data;
    s.inputMode = inputMode;
    return s;
}

zt::SymbolSpec WithEci(const std::string& data, int eci) {
    zt::SymbolSpec s = Spec(data);
    s.eci = eci;
    return s;
}

// Reader programming is asked for through the output options, and the decoder reports it as
// `StructTotal` 255 with position 0.
zt::SymbolSpec ReaderInit(const std::string& data) {
    zt::SymbolSpec s = Spec(data);
    s.outputOptions = READER_INIT;
    return s;
}

zt::SymbolSpec Part(const std::string& data, int index, int count) {
    zt::SymbolSpec s = Spec(data);
    s.structIndex = index;
    s.structCount = count;
    return s;
}

// The bytes include a NUL, so the string is built from `sizeof` minus the terminator; building it
// from the pointer alone would stop at `\x00`.
const char binaryBytes[] = "\x01\x80\xff\xfe\x00\x7f\xc3\xa9 binary \x9d\x1b";
const std::string binary(binaryBytes, sizeof binaryBytes - 1);
const std::string macro05 = std::string("[)>\x1e"
                                        "05\x1d") +
                            "ABC123" + "\x1e\x04";

// The GS1 cases expect no bracketed AIs and no identifier bytes in the text. A group separator
// appears only after the variable-length AI 10 when another AI follows it. ECI text starts with a
// six-digit escape of the ECI number.
INSTANTIATE_TEST_SUITE_P(
    Modes, DmContent,
    ::testing::Values(ContentCase{"AsciiDigits", Spec("12345678901234567890"), "]d1", "12345678901234567890"},
                      ContentCase{"C40", Spec("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"), "]d1",
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"},
                      ContentCase{"Text", Spec("lower case text only here"), "]d1",
                                  "lower case text only here"},
                      ContentCase{"X12", Spec("ABC*123>DEF*456>GHI\r789"), "]d1", "ABC*123>DEF*456>GHI\r789"},
                      ContentCase{"Edifact", Spec("@ABC^DEF[GHI]JKL=MNO?"), "]d1", "@ABC^DEF[GHI]JKL=MNO?"},
                      ContentCase{"Base256", Spec(binary), "]d1", binary},
                      ContentCase{"Gs1", Spec("[01]09501101530003[17]140704[10]AB-123", GS1_MODE), "]d2",
                                  "010950110153000317140704"
                                  "10AB-123"},
                      ContentCase{"Gs1VariableThenFixed", Spec("[10]ABC[01]09501101530003", GS1_MODE), "]d2",
                                  "10ABC\x1d"
                                  "0109501101530003"},
                      ContentCase{"EciUtf8", WithEci("caf\xc3\xa9", 26), "]d4", "\\000026caf\xc3\xa9"},
                      ContentCase{"EciLarge", WithEci("data", 899), "]d4", "\\000899data"},
                      ContentCase{"Macro05", Spec(macro05), "]d1", macro05},
                      ContentCase{"ReaderInit", ReaderInit("PROGRAM"), "]d1", "PROGRAM", 255, 0},
                      ContentCase{"StructuredAppend", Part("PART TWO", 2, 3), "]d1", "PART TWO", 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pictures ----------------------------------------------------------------------------------

struct PictureCase {
    const char* name;
    zt::Placement placement;
    zt::Finish finish;
    TDM_OptMode options;
    // 0 for dark-on-light images; the inverted cases expect 255.
    int inkLevel = 0;
};

class DmPicture : public ::testing::TestWithParam<PictureCase> {};

// Each reported corner k is compared with the rendered corner `role[k]`. A mirrored image swaps
// the roles of rendered corners 0 and 2. The tolerance is 1.5 modules, doubled when `SearchEffort`
// is 1.
TEST_P(DmPicture, Decodes) {
    const PictureCase& c = GetParam();
    const zt::SymbolSpec spec = dmSpec("PICTURE 2026-12-14");
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Placement p = c.placement;
    p.quietZone = 2;
    zt::Rendered r = zt::renderAlone(m, p, c.finish, 8);
    const zt::DmRun run = zt::runDataMatrix(r.image, c.options);
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.image.Status, 0);
    const zt::DmSymbol& s = run.symbols[0];
    EXPECT_EQ(s.text, spec.data);
    EXPECT_EQ(s.info.InkLevel, c.inkLevel);
    EXPECT_EQ(s.info.Mirrored, p.mirror ? 1 : 0);
    const int normal[4] = {0, 3, 2, 1};
    const int mirrored[4] = {2, 3, 0, 1};
    const int* role = p.mirror ? mirrored : normal;
    const float module = p.moduleSize * (c.options.SearchEffort == 1 ? 2.0f : 1.0f);
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(s.info.Corners[k].Row, r.corners[role[k]].y, 1.5f * module) << "corner " << k;
        EXPECT_NEAR(s.info.Corners[k].Col, r.corners[role[k]].x, 1.5f * module) << "corner " << k;
    }
}

zt::Placement Turned(float angle, float moduleSize = 5, bool mirror = false) {
    zt::Placement p;
    p.angle = angle;
    p.moduleSize = moduleSize;
    p.mirror = mirror;
    return p;
}

// Defaults are ink 20 on paper 235, with no inversion.
zt::Finish Camera(float blur, float noise, int ink = 20, int paper = 235, bool invert = false) {
    zt::Finish f;
    f.blur = blur;
    f.noise = noise;
    f.ink = ink;
    f.paper = paper;
    f.invert = invert;
    return f;
}

// Four explicit image points give a non-rectangular outline.
zt::Placement Perspective() {
    zt::Placement p;
    p.quad = zt::Corners{zt::Point{40, 30}, zt::Point{190, 50}, zt::Point{170, 200}, zt::Point{30, 175}};
    p.moduleSize = 8;
    return p;
}

// The first 24 cases turn the symbol in 15-degree steps from 0 to 345 degrees, all with default
// options.
std::vector<PictureCase> Pictures() {
    std::vector<PictureCase> cases;
    static const char* angleNames[] = {"Turn0",   "Turn15",  "Turn30",  "Turn45",  "Turn60",  "Turn75",
                                       "Turn90",  "Turn105", "Turn120", "Turn135", "Turn150", "Turn165",
                                       "Turn180", "Turn195", "Turn210", "Turn225", "Turn240", "Turn255",
                                       "Turn270", "Turn285", "Turn300", "Turn315", "Turn330", "Turn345"};
    for (int i = 0; i < 24; i++)
        cases.push_back({angleNames[i], Turned(15.0f * i), zt::Finish(), zt::dmOptions()});
    const TDM_OptMode both = zt::dmOptions(1, 0, 3);
    cases.push_back({"Mirrored", Turned(0, 5, true), zt::Finish(), both});
    cases.push_back({"MirroredTurned", Turned(130, 5, true), zt::Finish(), both});
    cases.push_back({"MirroredOnly", Turned(40, 5, true), zt::Finish(), zt::dmOptions(1, 0, 2)});
    cases.push_back({"Inverted", Turned(20), Camera(0, 0, 20, 235, true), zt::dmOptions(), 255});
    TDM_OptMode light = zt::dmOptions();
    light.Polarity = 2;
    // An inverted image with `Polarity` set to 2 must still decode, with ink level 255.
    cases.push_back({"InvertedLightOnly", Turned(20), Camera(0, 0, 20, 235, true), light, 255});
    cases.push_back({"Perspective", Perspective(), zt::Finish(), zt::dmOptions()});
    cases.push_back({"Blur", Turned(10, 6), Camera(1.2f, 0), zt::dmOptions()});
    cases.push_back({"Noise", Turned(10, 6), Camera(0, 12), zt::dmOptions()});
    cases.push_back({"LowContrast", Turned(10, 6), Camera(0.5f, 2, 110, 150), zt::dmOptions()});
    // Modules as small as 2 pixels, with no blur and no noise.
    cases.push_back({"TwoPixelModules", Turned(0, 2.0f), Camera(0, 0), zt::dmOptions()});
    cases.push_back({"ThreePixelModulesTurned", Turned(17, 3.0f), Camera(0.5f, 3), zt::dmOptions()});
    cases.push_back({"HalfScaleSearch", Turned(12, 8), zt::Finish(), zt::dmOptions(1, 1)});
    cases.push_back({"DeepSearch", Turned(33, 5), Camera(0.8f, 6), zt::dmOptions(1, 6)});
    TDM_OptMode tolerant = zt::dmOptions();
    tolerant.LocateMode = 1;
    cases.push_back({"TolerantLocate", Turned(25, 5), Camera(1.0f, 8), tolerant});
    // `tolerant` was pushed by value, so this change only affects the case pushed next. That case
    // keeps `LocateMode` 1 and adds `SearchEffort` 5.
    tolerant.SearchEffort = 5;
    cases.push_back({"TolerantLocateSecondPass", Turned(160, 4), Camera(1.2f, 10, 60, 190), tolerant});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Camera, DmPicture, ::testing::ValuesIn(Pictures()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Dark-on-light only: a light-on-dark symbol is found but refused for its polarity.
TEST(DmPolarity, DisabledPolarityIsRefused) {
    const zt::ModuleMatrix m = zt::encodeOrFail(dmSpec("LIGHT ON DARK"));
    zt::Placement p;
    p.moduleSize = 5;
    p.quietZone = 2;
    zt::Finish f;
    f.invert = true;
    zt::Rendered r = zt::renderAlone(m, p, f, 8);
    TDM_OptMode darkOnly = zt::dmOptions();
    darkOnly.Polarity = 1;
    // With `Polarity` 1 the inverted symbol yields no result, and `Status` is 1.
    const zt::DmRun run = zt::runDataMatrix(r.image, darkOnly);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.image.Status, 1);
}

} // namespace

namespace {

// A mirrored rectangle is seen as a transposed one; it is tried only when mirrored reading is on.
TEST(DmMirror, MirroredRectangle) {
    // A 12 × 36 rectangle, turned 70 degrees and mirrored.
    const zt::SymbolSpec spec = dmSpec("MIRRORED RECTANGLE", 28); // 12 x 36
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Placement p;
    p.moduleSize = 5;
    p.quietZone = 2;
    p.angle = 70;
    p.mirror = true;
    zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 8);
    // The second run works on its own copy of the rendered image.
    zembra_tools::GrayImage normalOnly = r.image;
    const zt::DmRun run = zt::runDataMatrix(r.image, zt::dmOptions(1, 0, 3));
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(run.image.Status, 0);
    EXPECT_EQ(run.symbols[0].text, spec.data);
    EXPECT_EQ(run.symbols[0].info.Mirrored, 1);
    // The size is reported as the symbol's own 12 × 36, even though the image shows it transposed.
    EXPECT_EQ(run.symbols[0].info.SymbolRows, 12);
    EXPECT_EQ(run.symbols[0].info.SymbolCols, 36);
    // With the third option argument set to 1, the same image must not decode.
    EXPECT_NE(zt::runDataMatrix(normalOnly, zt::dmOptions(1, 0, 1)).image.Status, 0);
}

} // namespace
