// Symbols at the image border: bars cut by the image edge, bars running off the top and bottom, and
// crops only a few rows high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "linear_reads.h"
#include "support/samples.h"

namespace {

// Rows top..top + height - 1 and columns left..left + width - 1 of an image.
zembra_tools::GrayImage crop(const zembra_tools::GrayImage& image, int left, int top, int width, int height) {
    zembra_tools::GrayImage out;
    out.width = width;
    out.height = height;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            out.pixels.push_back(image.pixels[static_cast<size_t>(y) * image.width + x]);
    return out;
}

struct Cut {
    const char* name;
    int symbology;
    const char* data;
    std::string text;
};

void PrintTo(const Cut& c, std::ostream* os) {
    *os << c.name;
}

class CutAtTheEdge : public ::testing::TestWithParam<Cut> {};

// No quiet zone, the outer narrow bars cut by the image edge to half their width and the bars running
// off the top and bottom: read at 0 and 180 degrees, with corners on the image border.
TEST_P(CutAtTheEdge, Reads) {
    const Cut& c = GetParam();
    const float module = 4;
    zt::Placement p;
    p.moduleSize = module;
    p.quietZone = 0;
    zt::Finish f;
    f.blur = 0.5f;
    f.noise = 2;
    const zt::Rendered r = zt::renderAlone(lt::symbol(c.symbology, c.data), p, f, 0);
    const int half = static_cast<int>(module / 2);
    zembra_tools::GrayImage cut = crop(r.image, half, 10, r.image.width - 2 * half, r.image.height - 20);
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn ? "180 degrees" : "0 degrees");
        if (turn == 1) std::reverse(cut.pixels.begin(), cut.pixels.end());
        const zt::LinearRun run = zt::runLinear(cut);
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, c.text);
        EXPECT_EQ(run.symbols[0].rreason, RR_NO_QUIET_ZONE) << "no quiet zone on either side";
        const int* k = run.symbols[0].corners;
        const auto rowsOf = {k[0], k[2], k[4], k[6]};
        EXPECT_EQ(std::min(rowsOf), 0);
        EXPECT_EQ(std::max(rowsOf), cut.height - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Symbols, CutAtTheEdge,
                         ::testing::Values(Cut{"Code39", BARCODE_CODE39, "EDGE-39", "EDGE-39"},
                                           Cut{"Code39Long", BARCODE_CODE39, "CUT AT THE EDGE 0123456789",
                                               "CUT AT THE EDGE 0123456789"},
                                           Cut{"Code128", BARCODE_CODE128, "EDGE-128", "EDGE-128"},
                                           Cut{"Code128Long", BARCODE_CODE128, "CUT AT THE EDGE 0123456789",
                                               "CUT AT THE EDGE 0123456789"},
                                           Cut{"Itf", BARCODE_C25INTER, "01234567", "01234567"},
                                           Cut{"ItfLong", BARCODE_C25INTER, "0123456789012345",
                                               "0123456789012345"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A band of a few rows through the middle of a symbol, down to a single row: a crop too short for
// inspection lines a little way apart is confirmed by every line agreeing on the rows there are. Each
// band, turned a quarter (a few columns across a symbol whose bars lie along the rows) or upside down,
// reads as it does upright: in the wider ones the slanted line leaves through the image's side before
// the symbol's end.
TEST(ShortCrops, ReadDownToOneRow) {
    struct Symbol {
        int symbology;
        const char* data;
        std::string text;
    };
    for (const Symbol& s : {Symbol{BARCODE_CODE128, "Short 128", "Short 128"},
                            Symbol{BARCODE_EANX, "501234567890", "5012345678900"},
                            Symbol{BARCODE_C25INTER, "0123456789", "0123456789"}}) {
        SCOPED_TRACE(s.data);
        zt::Placement p;
        p.moduleSize = 2;
        p.quietZone = 12;
        p.angle = 4; // a little slant: the band's rows are not all alike
        const zt::Rendered r = zt::renderAlone(lt::symbol(s.symbology, s.data), p, zt::Finish(), 0);
        for (int height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 20, 24}) {
            const zembra_tools::GrayImage band =
                crop(r.image, 0, r.image.height / 2 - height / 2, r.image.width, height);
            for (int turns = 0; turns < 4; ++turns) {
                zembra_tools::GrayImage turned = zt::quarterTurns(band, turns);
                const zt::LinearRun run = zt::runLinear(turned);
                for (const zt::LinearSymbol& sym : run.symbols)
                    EXPECT_EQ(sym.text, s.text) << height << " rows, " << 90 * turns << " degrees";
                EXPECT_EQ(run.count, 1) << height << " rows, " << 90 * turns << " degrees";
            }
        }
    }
}

// A crop around a symbol whose bars are slanted, a band a few dozen rows high: a line square to the bars
// leaves the image through the band's long side part way along the symbol. What it read up to there is
// no whole symbol: in Interleaved 2 of 5 the pair cut at the side reads as a stop (or start) pattern, and
// no check digit need catch the shorter text. Every turn reads the whole text or nothing. Code 39 and
// Codabar without their optional checks stand beside it: their start and stop characters occur nowhere
// else in a symbol.
struct SideExit {
    const char* name;
    int symbology;
    const char* data;
    std::string text;
    float angle;  // slant of the bars, degrees
    float module; // pixels
    int height;   // rows of the band
    bool blurred; // blur and noise of a print photographed
};

void PrintTo(const SideExit& c, std::ostream* os) {
    *os << c.name;
}

// The band cropped from the symbol turned by `c.angle`, read at every turn: one result at most, and its
// text the whole text.
void expectWholeOrNothing(const SideExit& c) {
    zt::Placement p;
    p.moduleSize = c.module;
    p.quietZone = 12;
    p.angle = c.angle;
    zt::Finish f;
    if (c.blurred) {
        f.blur = 0.6f;
        f.noise = 3;
    }
    const zt::Rendered r = zt::renderAlone(lt::symbol(c.symbology, c.data), p, f, 0);
    const zembra_tools::GrayImage band =
        crop(r.image, 0, r.image.height / 2 - c.height / 2, r.image.width, c.height);
    for (int turns = 0; turns < 4; ++turns) {
        zembra_tools::GrayImage turned = zt::quarterTurns(band, turns);
        const zt::LinearRun run = zt::runLinear(turned);
        EXPECT_LE(run.count, 1) << 90 * turns << " degrees";
        for (const zt::LinearSymbol& sym : run.symbols)
            EXPECT_EQ(sym.text, c.text) << 90 * turns << " degrees, reason " << sym.rreason;
    }
}

class LineLeavesThroughSide : public ::testing::TestWithParam<SideExit> {};

TEST_P(LineLeavesThroughSide, ReadsWholeOrNothing) {
    expectWholeOrNothing(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Crops, LineLeavesThroughSide,
    ::testing::Values(
        // Leaves through the side after a pair that starts with a wide bar, a narrow space and a
        // narrow bar ("89"), or with the last bar cut by the side.
        SideExit{"Itf10", BARCODE_C25INTER, "0123456789", "0123456789", 4, 2, 24, false},
        SideExit{"Itf14", BARCODE_C25INTER, "01234567890123", "01234567890123", -8, 2, 44, false},
        SideExit{"Itf14Low", BARCODE_C25INTER, "01234567890123", "01234567890123", 3, 2, 16, true},
        // Enters through the side just before a pair that reads as a start pattern.
        SideExit{"Itf8585", BARCODE_C25INTER, "8585858585", "8585858585", 8, 3, 44, false},
        SideExit{"Itf5050", BARCODE_C25INTER, "5050505050", "5050505050", -7, 2.5f, 28, true},
        SideExit{"Itf6", BARCODE_C25INTER, "123456", "123456", 15, 2, 34, true},
        SideExit{"Itf20", BARCODE_C25INTER, "11223344556677889900", "11223344556677889900", 5, 2, 40, true},
        SideExit{"Code39", BARCODE_CODE39, "CODE39 TEXT", "CODE39 TEXT", 4, 2, 24, false},
        SideExit{"Code39Steep", BARCODE_CODE39, "CODE39 TEXT", "CODE39 TEXT", -8, 2, 44, true},
        SideExit{"Codabar", BARCODE_CODABAR, "A0123456789B", "A0123456789B", 4, 2, 24, false},
        SideExit{"CodabarSteep", BARCODE_CODABAR, "A0123456789B", "A0123456789B", -8, 2, 44, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Bars slanted 10 to 20 degrees in a band a few dozen rows high: the line square to the bars leaves the
// band, and the row (or column) through the same point, read instead, crosses the slanted symbol and runs
// out of its bars through their ends into paper part way along it. The digit pair cut there reads as a
// stop (or start) pattern with that paper as its quiet zone, and the lines beside the row run out of the
// bars at the same place: every turn reads the whole text or nothing.
class RowLeavesThroughBarEnds : public ::testing::TestWithParam<SideExit> {};

TEST_P(RowLeavesThroughBarEnds, ReadsWholeOrNothing) {
    expectWholeOrNothing(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Crops, RowLeavesThroughBarEnds,
    ::testing::Values(
        SideExit{"Itf10", BARCODE_C25INTER, "0123456789", "0123456789", 18, 2, 40, false},
        SideExit{"Itf10Steep", BARCODE_C25INTER, "0123456789", "0123456789", -20, 3, 52, false},
        SideExit{"Itf10Blurred", BARCODE_C25INTER, "0123456789", "0123456789", -19, 3, 40, true},
        SideExit{"Itf14", BARCODE_C25INTER, "01234567890123", "01234567890123", 15, 2, 58, true},
        SideExit{"Itf14Tall", BARCODE_C25INTER, "01234567890123", "01234567890123", -19, 3, 70, false},
        SideExit{"Itf14Blurred", BARCODE_C25INTER, "01234567890123", "01234567890123", -16, 3, 70, true},
        SideExit{"Itf5050", BARCODE_C25INTER, "5050505050", "5050505050", -18, 2, 40, false},
        SideExit{"Itf5050Blurred", BARCODE_C25INTER, "5050505050", "5050505050", -17, 2, 70, true},
        SideExit{"Itf8585", BARCODE_C25INTER, "8585858585", "8585858585", -16, 2, 70, false},
        SideExit{"Itf8585Blurred", BARCODE_C25INTER, "8585858585", "8585858585", -14, 2, 46, true},
        SideExit{"Itf8585Wide", BARCODE_C25INTER, "8585858585", "8585858585", -17, 3, 58, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Crops of noise and of text-like print a few rows high or a few columns wide, confirmed without lines
// apart, read nothing.
TEST(ShortCrops, NoiseAndPrintReadNothing) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        zt::Canvas canvas(640, 40, 235);
        canvas.printTexture(seed);
        const zembra_tools::GrayImage images[2] = {zt::noiseImage(640, 40, seed), canvas.finish()};
        for (const zembra_tools::GrayImage& image : images)
            for (int height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) {
                for (int top = 0; top + height <= image.height; top += 7) {
                    const zembra_tools::GrayImage band = crop(image, 0, top, image.width, height);
                    for (int turns : {0, 1}) {
                        zembra_tools::GrayImage turned = zt::quarterTurns(band, turns);
                        const zt::LinearRun run = zt::runLinear(turned);
                        EXPECT_EQ(run.count, 0)
                            << "seed " << seed << ", " << height << " rows from " << top << ", " << 90 * turns
                            << " degrees: " << (run.symbols.empty() ? "" : run.symbols[0].text);
                    }
                }
            }
    }
}

// Bars slanted 20 to 30 degrees in a band only a few dozen pixels high (a sheared label): the line square
// to the bars leaves the band before it has crossed the symbol; the row through the same point reads it.
TEST(SlantedBars, ShortBandReadsAlongTheRow) {
    const zt::ModuleMatrix m = lt::symbol(BARCODE_CODE128, "SLANT-128");
    const float module = 2, w = m.cols * module, h = 16;
    for (float slant : {20.0f, 25.0f, 30.0f}) {
        SCOPED_TRACE(slant);
        const float shift = h * std::tan(slant * 3.14159265f / 180);
        const int width = static_cast<int>(w + shift) + 60, height = static_cast<int>(h) + 40;
        zt::Canvas canvas(width, height, 235);
        zt::Placement p;
        p.quad = zt::Corners{zt::Point{30 + shift, 20}, zt::Point{30 + shift + w, 20},
                             zt::Point{30 + w, 20 + h}, zt::Point{30, 20 + h}};
        canvas.place(m, p);
        zembra_tools::GrayImage image = canvas.finish();
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 1) std::reverse(image.pixels.begin(), image.pixels.end());
            const zt::LinearRun run = zt::runLinear(image);
            ASSERT_EQ(run.count, 1) << turn;
            EXPECT_EQ(run.symbols[0].text, "SLANT-128");
        }
    }
}

} // namespace
