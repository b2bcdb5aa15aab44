// Several small symbols on an image of about 120 x 120 pixels, among the false triples that texture, blur
// and noise make: the search and sampling bounds of a small image must leave enough work to reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/qr_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

struct SmallImageCase {
    int size;
    unsigned seed;
    bool textured;
    int atLeast; // symbols of the four that must read
};

void PrintTo(const SmallImageCase& c, std::ostream* os) {
    *os << c.size << "px seed " << c.seed << (c.textured ? " textured" : " plain");
}

class SmallImage : public testing::TestWithParam<SmallImageCase> {};

// Four version 1 symbols at 2 px per module, one in each quarter, turned a few degrees.
TEST_P(SmallImage, SeveralSymbolsAmongFalseTriples) {
    const SmallImageCase& c = GetParam();
    zt::Canvas canvas(c.size, c.size, 235);
    if (c.textured) canvas.printTexture(c.seed);
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        zt::SymbolSpec spec;
        spec.data = "S" + std::to_string(i) + "-" + std::to_string(c.seed);
        spec.option2 = 1;
        texts.push_back(spec.data);
        zt::Placement p;
        p.moduleSize = 2.0f;
        p.quietZone = 2;
        p.angle = static_cast<float>((c.seed * 7 + i * 11) % 20) - 10;
        p.x = c.size * (i % 2 == 0 ? 0.27f : 0.73f);
        p.y = c.size * (i / 2 == 0 ? 0.27f : 0.73f);
        canvas.place(zt::encodeOrFail(spec), p);
    }
    zt::Finish f;
    f.seed = c.seed;
    f.noise = 6;
    f.blur = 0.6f;
    TQR_OptMode o = zt::qrDefaults();
    o.MaxSymbols = 4;
    o.Polarity = 3;
    const zt::QrRun run = zt::runQr(canvas.finish(f), o);
    int read = 0;
    for (const auto& r : run.records) {
        if (r.info.Corrected < 0) continue;
        EXPECT_NE(std::find(texts.begin(), texts.end(), zt::qrUtf8(r.text)), texts.end())
            << zt::qrUtf8(r.text);
        ++read;
    }
    EXPECT_GE(read, c.atLeast);
}

INSTANTIATE_TEST_SUITE_P(Bounds, SmallImage,
                         testing::Values(SmallImageCase{116, 5, false, 3}, SmallImageCase{116, 5, true, 3},
                                         SmallImageCase{127, 5, false, 3}, SmallImageCase{127, 5, true, 3},
                                         SmallImageCase{127, 1, false, 2}, SmallImageCase{127, 1, true, 2}));

} // namespace
