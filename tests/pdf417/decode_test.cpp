// Whole images from the test bench: libzint symbols of every size and EC level, drawn as cameras and
// printers show them, decoded through the public interface; text and corners checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/pdf417_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// Data of a given length over the characters of every compaction mode.
std::string Payload(int length, int seed) {
    static const char chars[] = "PDF417 symbols carry text, digits 0123456789 and bytes; abcXYZ-./:";
    std::string s;
    for (int i = 0; i < length; ++i)
        s += chars[(i * 7 + seed * 13) % (sizeof chars - 1)];
    return s;
}

zt::ModuleMatrix Encode(const std::string& data, int ecLevel, int columns, int rows = 0,
                        int symbology = BARCODE_PDF417) {
    zt::SymbolSpec spec;
    spec.symbology = symbology;
    spec.data = data;
    spec.option1 = ecLevel;
    spec.option2 = columns;
    spec.option3 = rows;
    return zt::encodeOrFail(spec);
}

// The reported corners are the outer edges of start and stop pattern: record corners 0..3 are the
// renderer's grid corners 0, 3, 2, 1 (start top, start bottom, stop bottom, stop top).
void ExpectCorners(const TPDF417_Info& info, const zt::Corners& grid, float moduleSize) {
    static constexpr int gridIndex[4] = {0, 3, 2, 1};
    // The outline is fitted from pattern hits on scan lines: within a few modules of the drawn corners.
    const float tolerance = 3 + 3 * moduleSize;
    EXPECT_EQ(info.CornersKnown, 1);
    for (int k = 0; k < 4; ++k) {
        const zt::Point& g = grid[gridIndex[k]];
        const float dy = info.SymbolCorners[2 * k] - g.y, dx = info.SymbolCorners[2 * k + 1] - g.x;
        EXPECT_LE(std::hypot(dx, dy), tolerance)
            << "corner " << k << " at (" << info.SymbolCorners[2 * k + 1] << ", " << info.SymbolCorners[2 * k]
            << "), drawn at (" << g.x << ", " << g.y << ")";
    }
}

void ExpectDecoded(const zt::Pdf417Run& run, const std::string& data) {
    ASSERT_EQ(run.returned, 1);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].info.ErrorCode, PDF417_OK);
    EXPECT_EQ(run.records[0].data, data);
}

// (EC level, data columns, rows (0 = zint's choice), data length)
struct SizeCase {
    int ecLevel, columns, rows, length;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << "ec" << c.ecLevel << "_cols" << c.columns << "_rows" << c.rows << "_len" << c.length;
}

class Pdf417Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Pdf417Sizes, DecodesWithSizeLevelAndCorners) {
    const SizeCase& c = GetParam();
    const std::string data = Payload(c.length, c.columns);
    const zt::ModuleMatrix m = Encode(data, c.ecLevel, c.columns, c.rows);
    ASSERT_GT(m.rows, 0);
    zt::Placement p;
    p.moduleSize = 2.5f;
    p.quietZone = 3;
    const zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 8);
    const zt::Pdf417Run run = zt::runPdf417(r.image);
    ExpectDecoded(run, data);
    const TPDF417_Info& info = run.records[0].info;
    EXPECT_EQ(info.ECLevel, c.ecLevel);
    EXPECT_EQ(info.Columns, c.columns);
    if (c.rows > 0) {
        EXPECT_EQ(info.Rows, c.rows);
    }
    EXPECT_GE(info.Corrections, 0);
    EXPECT_LE(info.Corrections, 2 << c.ecLevel) << "a clean symbol spends at most half its correction";
    ExpectCorners(info, r.corners, p.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(EcLevels, Pdf417Sizes,
                         ::testing::Values(SizeCase{0, 4, 0, 30}, SizeCase{1, 4, 0, 30},
                                           SizeCase{2, 5, 0, 40}, SizeCase{3, 6, 0, 50},
                                           SizeCase{4, 8, 0, 60}, SizeCase{5, 10, 0, 80},
                                           SizeCase{6, 14, 0, 100}, SizeCase{7, 20, 0, 120},
                                           SizeCase{8, 30, 0, 200}));
INSTANTIATE_TEST_SUITE_P(Columns, Pdf417Sizes,
                         ::testing::Values(SizeCase{2, 1, 0, 12}, SizeCase{2, 2, 0, 20},
                                           SizeCase{2, 3, 0, 30}, SizeCase{2, 7, 0, 60},
                                           SizeCase{2, 12, 0, 90}, SizeCase{2, 18, 0, 120},
                                           SizeCase{2, 25, 0, 150}, SizeCase{2, 30, 0, 180}));
INSTANTIATE_TEST_SUITE_P(Rows, Pdf417Sizes,
                         ::testing::Values(SizeCase{1, 5, 3, 8}, SizeCase{1, 5, 4, 12},
                                           SizeCase{2, 4, 10, 20}, SizeCase{2, 3, 30, 40},
                                           SizeCase{3, 3, 60, 80}, SizeCase{2, 2, 90, 80},
                                           // 928 codewords, the most a symbol holds
                                           SizeCase{5, 29, 32, 300}, SizeCase{5, 16, 58, 300}));

// How one symbol is drawn and lit.
struct ViewCase {
    const char* name;
    float moduleSize;
    float angle;
    bool mirror;
    float blur;
    float noise;
    int ink, paper;
};
void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

class Pdf417Views : public ::testing::TestWithParam<ViewCase> {};

TEST_P(Pdf417Views, DecodesAsDrawn) {
    const ViewCase& c = GetParam();
    const std::string data = Payload(60, 3);
    const zt::ModuleMatrix m = Encode(data, 3, 5);
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.angle = c.angle;
    p.mirror = c.mirror;
    p.quietZone = 3;
    zt::Finish f;
    f.blur = c.blur;
    f.noise = c.noise;
    f.ink = c.ink;
    f.paper = c.paper;
    const zt::Rendered r = zt::renderAlone(m, p, f, 10);
    const zt::Pdf417Run run = zt::runPdf417(r.image);
    ExpectDecoded(run, data);
    ExpectCorners(run.records[0].info, r.corners, c.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(
    Views, Pdf417Views,
    ::testing::Values(
        ViewCase{"upright", 3, 0, false, 0, 0, 20, 235}, ViewCase{"quarter", 3, 90, false, 0, 0, 20, 235},
        ViewCase{"half", 3, 180, false, 0, 0, 20, 235},
        ViewCase{"threeQuarter", 3, 270, false, 0, 0, 20, 235}, ViewCase{"tilt7", 3, 7, false, 0, 0, 20, 235},
        ViewCase{"tilt25", 3, 25, false, 0, 0, 20, 235}, ViewCase{"tilt45", 3, 45, false, 0, 0, 20, 235},
        ViewCase{"tilt60", 3, 60, false, 0, 0, 20, 235}, ViewCase{"tilt120", 3, 120, false, 0, 0, 20, 235},
        ViewCase{"tilt160", 3, 160, false, 0, 0, 20, 235}, ViewCase{"tilt215", 3, 215, false, 0, 0, 20, 235},
        ViewCase{"tilt300", 3, 300, false, 0, 0, 20, 235}, ViewCase{"tilt340", 3, 340, false, 0, 0, 20, 235},
        ViewCase{"mirrored", 3, 0, true, 0, 0, 20, 235},
        ViewCase{"mirroredTurned", 3, 200, true, 0, 0, 20, 235},
        ViewCase{"twoPixel", 2, 0, false, 0, 0, 20, 235}, ViewCase{"large", 8, 0, false, 0, 0, 20, 235},
        ViewCase{"blur", 4, 0, false, 1.2f, 0, 20, 235}, ViewCase{"noise", 3, 0, false, 0, 12, 20, 235},
        ViewCase{"lowContrast", 3, 0, false, 0.5f, 2, 90, 160},
        // Turned half or three quarters round, the symbol is read backwards, on the forward scan lines'
        // edges read from the other end; the faint ones only at the sharpened setting.
        ViewCase{"halfTwoPixel", 2, 180, false, 0, 0, 20, 235},
        ViewCase{"halfBlur", 4, 180, false, 1.2f, 0, 20, 235},
        ViewCase{"halfFaint", 3, 180, false, 0.5f, 2, 110, 140},
        ViewCase{"threeQuarterFaint", 3, 270, false, 0.5f, 2, 110, 140},
        ViewCase{"blurNoiseTilt", 4, 20, false, 1, 6, 30, 220}));

// The finder reads lines some pixels apart first and the lines between only near the hits it found
// there: a symbol of three rows at two pixels a module (18 pixels high) is read wherever it lies between
// those lines, along rows and along columns; a faint one, which only the sharpened setting reads, with
// lines twice as far apart, at four pixels a module (36 pixels high).
struct PhaseCase {
    float angle;
    int offset; // pixels the symbol is moved across the finder's lines
    bool faint;
};
void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << (c.faint ? "faint_" : "") << "angle" << c.angle << "_offset" << c.offset;
}

class Pdf417LinePhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(Pdf417LinePhase, ReadsALowSymbolAtEveryOffset) {
    const PhaseCase& c = GetParam();
    const std::string data = Payload(8, 4);
    const zt::ModuleMatrix m = Encode(data, 1, 5, 3);
    zt::Finish f;
    if (c.faint) f.ink = 110, f.paper = 140, f.blur = 0.5f, f.noise = 2;
    // A page long enough across the lines that the symbol lies off the middle line at every offset.
    const bool across = c.angle == 90;
    const int along = c.faint ? 700 : 360, height = 160;
    zt::Canvas canvas(across ? height : along, across ? along : height, f.paper);
    zt::Placement p;
    p.moduleSize = c.faint ? 4 : 2;
    p.angle = c.angle;
    p.quietZone = 3;
    (across ? p.x : p.y) = 40.0f + static_cast<float>(c.offset);
    (across ? p.y : p.x) = static_cast<float>(along) / 2;
    const zt::Corners corners = canvas.place(m, p);
    const zt::Pdf417Run run = zt::runPdf417(canvas.finish(f));
    ExpectDecoded(run, data);
    ExpectCorners(run.records[0].info, corners, p.moduleSize);
}

std::vector<PhaseCase> PhaseCases() {
    std::vector<PhaseCase> cases;
    for (float angle : {0.0f, 90.0f}) {
        for (int offset = 0; offset < 32; offset += 2)
            cases.push_back({angle, offset, false});
        for (int offset = 0; offset < 32; offset += 4)
            cases.push_back({angle, offset, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Offsets, Pdf417LinePhase, ::testing::ValuesIn(PhaseCases()));

TEST(Pdf417Perspective, DecodesAKeystonedSymbol) {
    const std::string data = Payload(50, 5);
    const zt::ModuleMatrix m = Encode(data, 2, 4);
    zt::Canvas canvas(600, 300, 235);
    zt::Placement p;
    p.quad = zt::Corners{zt::Point{40, 45}, zt::Point{560, 30}, zt::Point{550, 265}, zt::Point{50, 250}};
    const zt::Corners grid = canvas.place(m, p);
    const zt::Pdf417Run run = zt::runPdf417(canvas.finish());
    ExpectDecoded(run, data);
    ExpectCorners(run.records[0].info, grid, 520.0f / m.cols);
}

TEST(Pdf417Symbologies, ReadsHibcAndLeavesMicroPdf417Alone) {
    const zt::ModuleMatrix hibc = Encode("A123BJC5D6E71", 2, 4, 0, BARCODE_HIBC_PDF);
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    const zt::Pdf417Run run = zt::runPdf417(zt::renderAlone(hibc, p, zt::Finish(), 8).image);
    ASSERT_EQ(run.returned, 1);
    EXPECT_EQ(run.records[0].data.substr(0, 1), "+");
    const zt::ModuleMatrix micro = Encode("MICRO", -1, 2, 0, BARCODE_MICROPDF417);
    EXPECT_EQ(zt::runPdf417(zt::renderAlone(micro, p, zt::Finish(), 8).image).returned, 0);
}

// A low symbol in an image cut close around it, under 53 pixels high: turned a quarter, the image is as
// narrow, and the finder, which reads columns as it reads rows, must still be given it.
class Pdf417NarrowImage : public ::testing::TestWithParam<int> {};

TEST_P(Pdf417NarrowImage, ReadsAtEveryQuarterTurn) {
    const std::string data = Payload(10, 6);
    const zt::ModuleMatrix m = Encode(data, 1, 4, 3);
    zt::Placement p;
    p.moduleSize = 2;
    p.quietZone = 2;
    p.angle = static_cast<float>(GetParam());
    const zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 1);
    ASSERT_LT(std::min(r.image.width, r.image.height), 53);
    const zt::Pdf417Run run = zt::runPdf417(r.image);
    ExpectDecoded(run, data);
    ExpectCorners(run.records[0].info, r.corners, p.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(QuarterTurns, Pdf417NarrowImage, ::testing::Values(0, 90, 180, 270));

// A symbol whose stop pattern is lost (here erased) is read from its start pattern alone, as a compact
// symbol is. The column after its last data column holds the right row indicators its size and level
// call for, so it is a full symbol: its right side is reported beyond that column and the stop pattern,
// where it was drawn, not at the end of its data.
class Pdf417StopPatternLost : public ::testing::TestWithParam<int> {};

TEST_P(Pdf417StopPatternLost, ReportsTheRightSideBeyondTheRightIndicator) {
    const std::string data = Payload(30, 7);
    zt::ModuleMatrix m = Encode(data, 2, 3);
    constexpr int stopModules = 18;
    for (int r = 0; r < m.rows; ++r)
        for (int c = m.cols - stopModules; c < m.cols; ++c)
            m.dark[static_cast<size_t>(r) * m.cols + c] = 0;
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    p.angle = static_cast<float>(GetParam());
    const zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 8);
    const zt::Pdf417Run run = zt::runPdf417(r.image);
    ExpectDecoded(run, data);
    ExpectCorners(run.records[0].info, r.corners, p.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(Turns, Pdf417StopPatternLost, ::testing::Values(0, 90, 180, 270, 20));

TEST(Pdf417Symbologies, ReadsCompactSymbols) {
    const std::string data = Payload(40, 9);
    const zt::ModuleMatrix m = Encode(data, 2, 4, 0, BARCODE_PDF417COMP);
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    const zt::Pdf417Run run = zt::runPdf417(zt::renderAlone(m, p, zt::Finish(), 8).image);
    ExpectDecoded(run, data);
}

// A compact symbol seen slightly from one side, its sides leaning against its rows. No stop pattern marks
// its right side: that lies where the rows lead from the start pattern, not square to it, and a lean of a
// few degrees along a symbol over a hundred modules long is several modules.
struct CompactSlantCase {
    const char* name;
    float lean;   // degrees each side leans, the near edge the longer one
    bool nearTop; // the top edge (matrix row 0) is the near one
    float angle;  // degrees the whole drawing is turned, counter-clockwise on screen
};
void PrintTo(const CompactSlantCase& c, std::ostream* os) {
    *os << c.name;
}

class Pdf417CompactSlant : public ::testing::TestWithParam<CompactSlantCase> {};

TEST_P(Pdf417CompactSlant, ReadsWithItsRightSideOnItsRows) {
    const CompactSlantCase& c = GetParam();
    const std::string data = Payload(40, 9);
    const zt::ModuleMatrix m = Encode(data, 2, 4, 0, BARCODE_PDF417COMP);
    ASSERT_GT(m.rows, 0);
    constexpr double pi = 3.14159265358979323846;
    const float moduleSize = 3, cx = 300, cy = 300;
    const double w = m.cols * moduleSize / 2.0, h = m.rows * moduleSize / 2.0;
    const double wide = w + 2 * h * std::tan(c.lean * pi / 180);
    const double top = c.nearTop ? wide : w, bottom = c.nearTop ? w : wide;
    const double a = c.angle * pi / 180;
    auto turned = [&](double x, double y) {
        return zt::Point{static_cast<float>(cx + x * std::cos(a) + y * std::sin(a)),
                         static_cast<float>(cy - x * std::sin(a) + y * std::cos(a))};
    };
    zt::Canvas canvas(600, 600, 235);
    zt::Placement p;
    p.quad = zt::Corners{turned(-top, -h), turned(top, -h), turned(bottom, h), turned(-bottom, h)};
    const zt::Corners grid = canvas.place(m, p);
    const zt::Pdf417Run run = zt::runPdf417(canvas.finish());
    ASSERT_NO_FATAL_FAILURE(ExpectDecoded(run, data));
    ExpectCorners(run.records[0].info, grid, moduleSize);
}

INSTANTIATE_TEST_SUITE_P(Leans, Pdf417CompactSlant,
                         ::testing::Values(CompactSlantCase{"NearTop3deg", 3, true, 0},
                                           CompactSlantCase{"NearBottom2degTurned160", 2, false, 160},
                                           CompactSlantCase{"NearBottom3degTurned160", 3, false, 160},
                                           CompactSlantCase{"NearBottom4degTurned140", 4, false, 140},
                                           CompactSlantCase{"NearTop4degTurned220", 4, true, 220},
                                           CompactSlantCase{"NearBottom4deg", 4, false, 0},
                                           CompactSlantCase{"NearBottom3degTurned20", 3, false, 20},
                                           CompactSlantCase{"NearTop3degTurned80", 3, true, 80},
                                           CompactSlantCase{"NearBottom5degTurned100", 5, false, 100},
                                           CompactSlantCase{"NearTop4degTurned300", 4, true, 300}),
                         [](const ::testing::TestParamInfo<CompactSlantCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Pdf417Empty, UniformAndNoiseImagesReadNothing) {
    for (uint8_t gray : {0, 128, 255})
        EXPECT_EQ(zt::runPdf417(zt::uniformImage(200, 150, gray)).returned, 0);
    zt::Canvas canvas(300, 200, 128);
    zt::Finish f;
    f.noise = 60;
    EXPECT_EQ(zt::runPdf417(canvas.finish(f)).returned, 0);
}

} // namespace
