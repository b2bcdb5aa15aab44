// DataBar symbols drawn by the test bench and read through the linear family's C interface: every
// form at turns over the whole circle, camera faults, several symbols, and the records a read leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "databar/databar_test_util.h"
#include "linear/linear_types.h"
#include "support/linear_run.h"
#include "support/render.h"

namespace {

// Starts from the linear family's defaults and turns on the DataBar types only. Count is the one
// setting callers vary: 10 in the several-symbol test, where three symbols are drawn, and 1
// everywhere else.
TL_OptMode dataBarOptions(int count = 1) {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = kDataBarMask;
    o.Count = count;
    return o;
}

// One DataBar form: the encoder's symbology and data, columns passed on as option2, and what a
// read must report. The expected text is the data with its AI written out. Omni's 13 digits
// 2001234567890 gain the prefix 01 and the check digit 9, and Expanded drops the brackets around
// its AIs.
struct FormCase {
    const char* name;
    int symbology;
    std::string data;
    int columns;
    int type;
    std::string text;
};

// Lets gtest name a failing case by its form name instead of dumping the struct's bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

// Other tests pick forms by index (0 Omni, 4 Limited, 5 Expanded, 6 ExpandedStacked2), so
// inserting or reordering entries changes what they test. Omni and Truncated share their data and
// differ only in the height that formSymbol gives by name.
const std::vector<FormCase> kForms = {
    {"Omni", BARCODE_DBAR_OMN, "2001234567890", 0, LT_RSS14, "0120012345678909"},
    {"Truncated", BARCODE_DBAR_OMN, "2001234567890", 0, LT_RSS14, "0120012345678909"},
    {"Stacked", BARCODE_DBAR_STK, "0412345678901", 0, LT_RSS14, "0104123456789018"},
    {"StackedOmni", BARCODE_DBAR_OMNSTK, "0412345678901", 0, LT_RSS14, "0104123456789018"},
    {"Limited", BARCODE_DBAR_LTD, "1501234567890", 0, LT_RSS_LIMITED, "0115012345678907"},
    {"Expanded", BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231", 0, LT_RSS_EXPANDED,
     "0198898765432106320201234515991231"},
    {"ExpandedStacked2", BARCODE_DBAR_EXPSTK, "[01]98898765432106[3202]012345[15]991231", 2, LT_RSS_EXPANDED,
     "0198898765432106320201234515991231"},
    {"ExpandedStacked3", BARCODE_DBAR_EXPSTK, "[01]90012345678908[3922]1234[10]ABC-123", 3, LT_RSS_EXPANDED,
     "01900123456789083922123410ABC-123"},
};

// Encodes a form to its module matrix. The Truncated height is keyed on the name, so renaming that
// entry draws it at full height.
zt::ModuleMatrix formSymbol(const FormCase& c) {
    zt::SymbolSpec spec;
    spec.symbology = c.symbology;
    spec.data = c.data;
    // Bracketed AI data is encoded in GS1 mode, plain digits in data mode.
    spec.inputMode = c.data[0] == '[' ? GS1_MODE : DATA_MODE;
    spec.option2 = c.columns;
    // The truncated form is 13 modules high, the height of a stacked row pair.
    if (std::string(c.name) == "Truncated") spec.height = 13;
    return zt::encodeOrFail(spec);
}

class DataBarForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(DataBarForms, ReadAllAround) {
    const FormCase& c = GetParam();
    const zt::ModuleMatrix m = formSymbol(c);
    // Twelve turns, from 0 to 330 degrees. SCOPED_TRACE adds the angle to any failure, and the
    // ASSERT below ends the test at the first angle that reads nothing or more than one symbol.
    for (int angle = 0; angle < 360; angle += 30) {
        SCOPED_TRACE(angle);
        zt::Placement p;
        p.moduleSize = 3;
        p.quietZone = 12;
        p.angle = static_cast<float>(angle);
        zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 6);
        const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
        ASSERT_EQ(run.count, 1);
        const zt::LinearSymbol& s = run.symbols[0];
        EXPECT_EQ(s.type, c.type);
        // ]e0 is the symbology identifier for GS1 DataBar, the same for every form here.
        EXPECT_EQ(s.ident, "]e0");
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.rreason, RR_OK);
        EXPECT_EQ(run.rejReason, RR_OK);
        // The outline holds the symbol's centre.
        float rowSum = 0, colSum = 0;
        // The reader's corners are eight ints stored row then column for each point, so the even
        // indices sum rows and the odd ones sum columns.
        for (int k = 0; k < 4; ++k) {
            rowSum += static_cast<float>(s.corners[2 * k]);
            colSum += static_cast<float>(s.corners[2 * k + 1]);
        }
        float cx = 0, cy = 0;
        // The renderer's corners are x,y points. Their mean is the drawn centre, compared with the
        // row mean as y and the column mean as x.
        for (const zt::Point& q : r.corners) {
            cx += q.x / 4;
            cy += q.y / 4;
        }
        // The tolerance is four modules, which is 12 pixels at moduleSize 3.
        EXPECT_NEAR(rowSum / 4, cy, 4 * p.moduleSize);
        EXPECT_NEAR(colSum / 4, cx, 4 * p.moduleSize);
    }
}

// A camera fault: a module size in pixels and the finish applied after drawing.
struct Fault {
    const char* name;
    float moduleSize;
    zt::Finish finish;
};

void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

// ink and paper are the grey levels of the bars and the background. 20 on 235 is the usual
// contrast; LowContrast narrows it to 110 on 170, a step of 60 levels.
zt::Finish finishWith(float blur, float noise, int ink, int paper, bool invert = false) {
    zt::Finish f;
    f.blur = blur;
    f.noise = noise;
    f.ink = ink;
    f.paper = paper;
    f.invert = invert;
    return f;
}

class DataBarFaults : public ::testing::TestWithParam<Fault> {};

// Each fault is applied to every form at a fixed 7-degree turn, so a failure names both the fault,
// through the parameter, and the form, through the trace.
TEST_P(DataBarFaults, EveryFormReads) {
    const Fault& f = GetParam();
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        zt::Placement p;
        p.moduleSize = f.moduleSize;
        p.quietZone = 12;
        p.angle = 7;
        zt::Rendered r = zt::renderAlone(formSymbol(c), p, f.finish, 6);
        const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, c.text);
    }
}

// Test names come from the fault names, for example Camera/DataBarFaults.EveryFormReads/Blur.
INSTANTIATE_TEST_SUITE_P(Camera, DataBarFaults,
                         ::testing::Values(Fault{"Blur", 3, finishWith(1.2f, 0, 20, 235)},
                                           Fault{"Noise", 3, finishWith(0.5f, 12, 20, 235)},
                                           Fault{"LowContrast", 3, finishWith(0.6f, 2, 110, 170)},
                                           Fault{"TwoPixelModules", 2, finishWith(0.5f, 2, 20, 235)}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Forms, DataBarForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataBarImages, PerspectiveView) {
    // Omni, Limited and ExpandedStacked2, taken by index from kForms.
    for (const FormCase& c : {kForms[0], kForms[4], kForms[6]}) {
        SCOPED_TRACE(c.name);
        const zt::ModuleMatrix m = formSymbol(c);
        // w and h size the symbol at 3 pixels a module only to place the quad. The quad itself
        // sets the scale and the skew.
        const float w = static_cast<float>(m.cols) * 3, h = static_cast<float>(m.rows) * 3;
        zt::Canvas canvas(static_cast<int>(w) + 160, static_cast<int>(h) + 160, 235);
        zt::Placement p;
        // An uneven quadrilateral: the top edge rises 20 pixels from left to right, the right edge
        // leans out 20 and the left edge in 10, and every corner stays inside the 160-pixel
        // margin.
        p.quad = zt::Corners{zt::Point{60, 70}, zt::Point{60 + w, 50}, zt::Point{80 + w, 90 + h},
                             zt::Point{50, 80 + h}};
        canvas.place(m, p);
        zembra_tools::GrayImage image = canvas.finish(finishWith(0.6f, 2, 20, 235));
        const zt::LinearRun run = zt::runLinear(image, dataBarOptions());
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, c.text);
    }
}

// A scan or photo cropped at the symbol's outer bars: no quiet zone, the first or last bar running
// into the image border or a module of paper after it. Read both ways round.
TEST(DataBarImages, CroppedAtTheGuardBars) {
    for (const FormCase& c : {kForms[0], kForms[4], kForms[5], kForms[6]}) {
        SCOPED_TRACE(c.name);
        for (float angle : {0.0f, 180.0f}) {
            SCOPED_TRACE(angle);
            zt::Placement p;
            p.moduleSize = 2;
            p.angle = angle;
            zt::Rendered r = zt::renderAlone(formSymbol(c), p, finishWith(0.4f, 2, 20, 235), 0);
            const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
            ASSERT_EQ(run.count, 1);
            EXPECT_EQ(run.symbols[0].text, c.text);
        }
    }
}

TEST(DataBarImages, SmallSymbolOnNoisyPage) {
    // A symbol of 2-pixel modules covers a small part of each crossing line; the paper around it shows
    // only noise, which must not count as bars.
    for (const FormCase& c : {kForms[0], kForms[4], kForms[6]}) {
        SCOPED_TRACE(c.name);
        // The 640x480 page is far wider than the symbol, so most of each line crossing the symbol
        // is noise of level 4 over paper at 235.
        zt::Canvas canvas(640, 480, 235);
        zt::Placement p;
        p.x = 320;
        p.y = 240;
        p.moduleSize = 2;
        p.angle = 7;
        p.quietZone = 10;
        canvas.place(formSymbol(c), p);
        zembra_tools::GrayImage image = canvas.finish(finishWith(0.6f, 4, 20, 235));
        const zt::LinearRun run = zt::runLinear(image, dataBarOptions());
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, c.text);
    }
}

TEST(DataBarImages, SeveralSymbolsEachOnce) {
    zt::Canvas canvas(600, 600, 235);
    const int picks[3] = {0, 4, 5};
    const float ys[3] = {103, 283, 480};
    for (int i = 0; i < 3; ++i) {
        zt::Placement p;
        p.moduleSize = 3;
        p.x = 300;
        p.y = ys[i];
        // 4*i-4 turns the three symbols to -4, 0 and 4 degrees.
        p.angle = static_cast<float>(4 * i - 4);
        canvas.place(formSymbol(kForms[static_cast<size_t>(picks[i])]), p);
    }
    zembra_tools::GrayImage image = canvas.finish(finishWith(0.5f, 2, 20, 235));
    const zt::LinearRun run = zt::runLinear(image, dataBarOptions(10));
    std::vector<std::string> texts;
    for (const zt::LinearSymbol& s : run.symbols)
        texts.push_back(s.text);
    // Both lists are sorted so the read order does not matter. Equal vectors mean each symbol was
    // read exactly once, since a duplicate or a miss changes the length.
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected;
    for (int i : picks)
        expected.push_back(kForms[static_cast<size_t>(i)].text);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

// Upright Omni on a light finish: the line that gave the read is one of the first ten, and the
// grades reach an SC above 0.5 and an overall grade of at least 3.
TEST(DataBarImages, GradedLinesCarryQuality) {
    const zt::ModuleMatrix m = formSymbol(kForms[0]);
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 12;
    zt::Rendered r = zt::renderAlone(m, p, finishWith(0.5f, 1, 20, 235), 6);
    const zt::LinearRun run = zt::runLinear(r.image, dataBarOptions());
    ASSERT_EQ(run.count, 1);
    const zt::LinearSymbol& s = run.symbols[0];
    EXPECT_GE(s.bestLine, 0);
    EXPECT_LT(s.bestLine, 10);
    EXPECT_GT(s.quality.SC, 0.5f);
    EXPECT_GE(s.quality.OverallGrade, 3.0f);
}

// Flat grey 200, then mid-grey 128 with noise 40, both with no symbol: neither may yield a read.
TEST(DataBarImages, NothingOnPlainPaperOrNoise) {
    zembra_tools::GrayImage paper = zt::uniformImage(400, 300, 200);
    EXPECT_EQ(zt::runLinear(paper, dataBarOptions()).count, 0);
    zt::Canvas canvas(400, 300, 128);
    zt::Finish f;
    f.noise = 40;
    zembra_tools::GrayImage noise = canvas.finish(f);
    EXPECT_EQ(zt::runLinear(noise, dataBarOptions()).count, 0);
}

} // namespace
