// Triples whose finders lie far apart: one timing line covered by long runs refuses a wide triple before
// its outline walk (on a photographed page of print, triples of letter rings hundreds of modules wide
// have their other timing line along a line of text), while a narrow triple is forgiven one broken line
// and large symbols on a printed page still read.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qr/TQRDecoder.h"
#include "qr_image_read.h"

namespace {

constexpr uint8_t ink = 25;
constexpr uint8_t paper = 230;
constexpr int module = 3;

struct TimingCase {
    const char* name;
    int span;              // modules between the corner finder's centre and each other one's
    bool acrossAlternates; // the timing line from the corner finder to the one on its right
    bool downAlternates;   // the timing line from the corner finder to the one below it
    bool accepted;
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

class WideTriple : public testing::TestWithParam<TimingCase> {};

// Three finder patterns on paper, the corner one top-left; each timing line either alternates module by
// module (a symbol's timing pattern, or a line of text) or is blank paper (the gap between lines of text).
TEST_P(WideTriple, TimingLinesBeforeTheOutline) {
    const TimingCase& c = GetParam();
    const int margin = 10 * module;
    const int side = 2 * margin + (c.span + 7) * module;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, paper);
    std::vector<unsigned char*> rows(side);
    for (int r = 0; r < side; ++r)
        rows[r] = pixels.data() + static_cast<size_t>(r) * side;
    auto dark = [&](int row, int col) {
        for (int r = 0; r < module; ++r)
            for (int k = 0; k < module; ++k)
                rows[margin + row * module + r][margin + col * module + k] = ink;
    };
    // Module coordinates of the symbol: the finders' top-left modules at (0, 0), (0, span), (span, 0).
    auto finder = [&](int row, int col) {
        for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 7; ++k) {
                const bool ring = r == 0 || r == 6 || k == 0 || k == 6;
                const bool centre = r >= 2 && r <= 4 && k >= 2 && k <= 4;
                if (ring || centre) dark(row + r, col + k);
            }
    };
    finder(0, 0);
    finder(0, c.span);
    finder(c.span, 0);
    for (int j = 8; j < c.span - 1; j += 2) {
        if (c.acrossAlternates) dark(6, j);
        if (c.downAlternates) dark(j, 6);
    }

    auto d = std::make_unique<TQRDecoder>(0, 0);
    d->options = qrt::options();
    ASSERT_EQ(d->InitBits(side, side, rows.data()), 0);
    auto place = [&](Area& a, int row, int col) {
        a.ClearArea();
        a.row = static_cast<int16_t>(margin + (row + 3) * module + module / 2);
        a.column = static_cast<int16_t>(margin + (col + 3) * module + module / 2);
        a.size = 3 * module;
    };
    place(d->triple[0], c.span, 0);
    place(d->triple[1], 0, 0);
    place(d->triple[2], 0, c.span);
    d->darkLevel = ink;
    d->lightLevel = paper;
    EXPECT_EQ(d->checkTimingLines(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Lines, WideTriple,
                         testing::Values(TimingCase{"WideBothAlternate", 70, true, true, true},
                                         TimingCase{"WideAcrossBlank", 70, false, true, false},
                                         TimingCase{"WideDownBlank", 70, true, false, false},
                                         TimingCase{"WideBothBlank", 70, false, false, false},
                                         TimingCase{"NarrowAcrossBlank", 40, false, true, true},
                                         TimingCase{"NarrowDownBlank", 40, true, false, true},
                                         TimingCase{"NarrowBothBlank", 40, false, false, false}),
                         [](const testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

struct LargeCase {
    const char* name;
    int version;
    float moduleSize;
    float angle;
    float keystone; // the far side this fraction of the width shorter, the near side as much longer
};

void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << c.name;
}

class LargeOnPrint : public testing::TestWithParam<LargeCase> {};

// Symbols wide enough for the one-line refusal, turned (one of them seen in slight perspective) on a page
// of print under uneven light, blurred and noisy as a camera sees them, in both polarities' passes.
TEST_P(LargeOnPrint, Reads) {
    const LargeCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.option2 = c.version;
    spec.data = "WIDE TRIPLE " + std::string(c.name);
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    const float extent = (static_cast<float>(matrix.cols) + 8) * c.moduleSize * 1.5f;
    const int side = static_cast<int>(extent);
    zt::Canvas canvas(side, side, 235);
    canvas.printTexture(5);
    zt::Placement placement;
    placement.quietZone = 4;
    // Turned counter-clockwise on screen.
    const float half = c.moduleSize * static_cast<float>(matrix.cols) / 2, centre = extent / 2;
    const float k = c.keystone;
    const float grid[4][2] = {{-(1 - k), -1}, {1 - k, -1}, {1 + k, 1}, {-(1 + k), 1}};
    const float a = c.angle * 3.14159265f / 180, cosA = std::cos(a), sinA = std::sin(a);
    zt::Corners quad;
    for (int i = 0; i < 4; ++i) {
        const float lx = grid[i][0] * half, ly = grid[i][1] * half;
        quad[i] = {centre + cosA * lx + sinA * ly, centre - sinA * lx + cosA * ly};
    }
    placement.quad = quad;
    canvas.place(matrix, placement);
    zt::Finish finish;
    finish.shade = 0.45f;
    finish.shadeAngle = 150;
    finish.blur = 0.6f;
    finish.noise = 3;
    const zt::QrRun run = zt::runQr(canvas.finish(finish), qrt::options(1, 3));
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(zt::qrUtf8(run.records[0].text), spec.data);
}

INSTANTIATE_TEST_SUITE_P(Versions, LargeOnPrint,
                         testing::Values(LargeCase{"V14", 14, 2.5f, 25, 0},
                                         LargeCase{"V14Tilted", 14, 4, 25, 0.05f},
                                         LargeCase{"V25", 25, 2.5f, 25, 0},
                                         LargeCase{"V40Upright", 40, 2.5f, 0, 0},
                                         LargeCase{"V40", 40, 3, 25, 0}),
                         [](const testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

} // namespace
