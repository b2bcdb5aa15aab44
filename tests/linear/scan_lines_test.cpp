// Where the scan lines fall: every few lines are read first across the whole image, the lines between
// them only beside what those met. A symbol must still be found wherever it lies between the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "linear_reads.h"

namespace {

const char* const kText = "SCAN-LINES-128";

// A Code 128 symbol `modulesHigh` modules high at 2 px per module (unless given), its centre at (x, y),
// turned by `angle` degrees, on a page (640 x 480 unless given).
struct Page {
    zt::Canvas canvas;
    zt::Placement placement;

    Page(float x, float y, float angle, float modulesHigh, bool textured, int width = 640, int height = 480,
         float moduleSize = 2)
        : canvas(width, height, 235) {
        if (textured) canvas.printTexture(3);
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_CODE128;
        spec.data = kText;
        spec.height = modulesHigh;
        placement.x = x;
        placement.y = y;
        placement.moduleSize = moduleSize;
        placement.angle = angle;
        placement.quietZone = 10;
        canvas.place(zt::encodeOrFail(spec), placement);
    }

    zt::LinearRun read(int scanStep = 8) {
        zt::Finish finish;
        finish.blur = 0.6f;
        finish.noise = 4;
        zembra_tools::GrayImage image = canvas.finish(finish);
        TL_OptMode o = zt::linearDefaults();
        o.ScanStep = scanStep;
        return zt::runLinear(image, o);
    }
};

struct Crossing {
    const char* name;
    float angle; // 0: bars square to the rows, 90: to the columns
};

void PrintTo(const Crossing& c, std::ostream* os) {
    *os << c.name;
}

class ScanLinePhase : public ::testing::TestWithParam<Crossing> {};

// A symbol 34 pixels high on a textured page, moved one pixel at a time across 32 lines' worth of
// offsets: at every offset some line crosses it and it reads.
TEST_P(ScanLinePhase, ShortSymbolReadsAtEveryOffset) {
    const float angle = GetParam().angle;
    for (int shift = 0; shift < 32; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const float across = 200.0f + static_cast<float>(shift);
        Page page(angle == 0 ? 320.0f : across, angle == 0 ? across : 240.0f, angle, 17, true);
        const zt::LinearRun run = page.read();
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, kText);
    }
}

// At the default step a symbol 20 pixels high (two and a half steps), on a plain page, reads at every
// offset: the lines read first must lie close enough that one of them crosses it.
TEST_P(ScanLinePhase, TwentyPixelSymbolReadsAtTheDefaultStep) {
    const float angle = GetParam().angle;
    for (int shift = 0; shift < 32; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const float across = 200.0f + static_cast<float>(shift);
        Page page(angle == 0 ? 320.0f : across, angle == 0 ? across : 240.0f, angle, 10, false);
        const zt::LinearRun run = page.read();
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, kText);
    }
}

// The scan step stays the measure of how short a symbol may be: with lines 1 pixel apart, a symbol 10
// pixels high reads at every offset.
TEST_P(ScanLinePhase, ShortSymbolReadsWithTheFinestStep) {
    const float angle = GetParam().angle;
    for (int shift = 0; shift < 8; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const float across = 50.0f + static_cast<float>(shift);
        const bool rows = angle == 0;
        Page page(rows ? 240.0f : across, rows ? across : 240.0f, angle, 5, false, rows ? 480 : 120,
                  rows ? 120 : 480);
        const zt::LinearRun run = page.read(1);
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, kText);
    }
}

// A symbol about 28 pixels high with a dark stroke along its middle over part of its length: the line
// through the stroke meets a run of bars with a quiet zone beside it but cannot read the symbol; the
// lines a few pixels either side, which read it, must then be read too. Centred on the middle row (or
// column) and moved a few pixels, so that the stroke lies on the lines read first and on those between.
TEST_P(ScanLinePhase, StrokedSymbolReadsBesideTheStroke) {
    const float angle = GetParam().angle;
    for (int shift = -4; shift <= 4; shift += 2) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const float across = (angle == 0 ? 240.0f : 320.0f) + static_cast<float>(shift);
        Page page(angle == 0 ? 320.0f : across, angle == 0 ? across : 240.0f, angle, 14, false);
        // The stroke: 3 pixels wide, over the symbol's middle third.
        zt::ModuleMatrix stroke;
        stroke.rows = 3;
        stroke.cols = 100;
        stroke.dark.assign(static_cast<size_t>(stroke.rows * stroke.cols), 1);
        zt::Placement p = page.placement;
        p.moduleSize = 1;
        p.quietZone = 0;
        page.canvas.place(stroke, p);
        const zt::LinearRun run = page.read();
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, kText);
    }
}

// On a large frame a line is read first only over a stretch around the bars that led to it. A symbol
// longer than that stretch must still be read whole (at 6 px per module about 1,150 px, at 16 px about
// 3,000 px, on a plain page), and a small symbol on a textured page near either end of a long line must
// be read from its own bars.
TEST_P(ScanLinePhase, LongLinesReadAroundTheirBars) {
    const bool rows = GetParam().angle == 0;
    struct Case {
        const char* name;
        int length;  // of the page along the line
        float along; // the symbol's centre along the line
        float moduleSize;
        bool textured;
        int leastExtent; // pixels the corners must span along the line
    };
    const Case cases[] = {
        {"long symbol, middle", 2400, 1200, 6, false, 1100},
        {"long symbol, near the start", 2400, 700, 6, false, 1100},
        {"long symbol, near the end", 2400, 1750, 6, false, 1100},
        {"large modules", 4000, 2000, 16, false, 2900},
        {"short symbol, far end", 2400, 2200, 2, true, 360},
        {"short symbol, near end", 2400, 200, 2, true, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float across = 150;
        Page page(rows ? c.along : across, rows ? across : c.along, GetParam().angle, 30, c.textured,
                  rows ? c.length : 300, rows ? 300 : c.length, c.moduleSize);
        const zt::LinearRun run = page.read();
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, kText);
        // The corners as (row, column) pairs: their spread along the line.
        int least = 1 << 30, most = -1;
        for (int k = 0; k < 4; ++k) {
            const int at = run.symbols[0].corners[2 * k + (rows ? 1 : 0)];
            least = std::min(least, at);
            most = std::max(most, at);
        }
        EXPECT_GE(most - least, c.leastExtent);
    }
}

INSTANTIATE_TEST_SUITE_P(Crossings, ScanLinePhase,
                         ::testing::Values(Crossing{"Rows", 0}, Crossing{"Columns", 90}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
