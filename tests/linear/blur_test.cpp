// Small modules under blur and low contrast: the thin elements barely swing, and a line that does not
// read at first is read again from a sharpened profile with swings judged against the bars around them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "linear_reads.h"

namespace {

struct BlurCase {
    const char* name;
    int symbology;
    const char* data;
    std::string text;
    int minReads; // of the 72 drawings (4 module sizes, 3 blurs, 3 contrasts, 2 angles)
};

void PrintTo(const BlurCase& c, std::ostream* os) {
    *os << c.name;
}

class Blurred : public ::testing::TestWithParam<BlurCase> {};

TEST_P(Blurred, ReadsRightOrNotAtAll) {
    const BlurCase& c = GetParam();
    const zt::ModuleMatrix m = lt::symbol(c.symbology, c.data);
    int reads = 0;
    for (float module : {1.4f, 1.8f, 2.2f, 3.0f}) {
        for (float blur : {0.3f, 0.4f, 0.5f}) {
            for (int contrast : {35, 80, 200}) {
                for (float angle : {0.0f, 8.0f}) {
                    zt::Placement p;
                    p.moduleSize = module;
                    p.quietZone = 12;
                    p.angle = angle;
                    zt::Finish f;
                    f.paper = 128 + contrast / 2;
                    f.ink = f.paper - contrast;
                    f.blur = blur * module;
                    f.noise = 1.5f;
                    zt::Rendered r = zt::renderAlone(m, p, f, 4);
                    const zt::LinearRun run = zt::runLinear(r.image);
                    for (const zt::LinearSymbol& s : run.symbols) {
                        EXPECT_EQ(s.text, c.text)
                            << module << " px, blur " << blur << ", contrast " << contrast;
                        reads += s.text == c.text;
                    }
                }
            }
        }
    }
    EXPECT_GE(reads, c.minReads);
}

INSTANTIATE_TEST_SUITE_P(Symbols, Blurred,
                         ::testing::Values(BlurCase{"Ean13", BARCODE_EANX, "501234567890", "5012345678900",
                                                    0},
                                           BlurCase{"UpcA", BARCODE_UPCA, "72527270270", "0725272702703", 64},
                                           BlurCase{"UpcE", BARCODE_UPCE, "123456", "012345000065", 66},
                                           BlurCase{"Code128", BARCODE_CODE128, "Blur 128", "Blur 128", 68}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
