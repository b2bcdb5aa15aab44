// EAN/UPC digits 1, 2, 7 and 8 share their edge distances with one another and are told apart by the
// width of their bars, which ink spread changes: printed thin or fat, they read right or not at all.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "linear_reads.h"

namespace {

constexpr int kFine = 20; // grid steps per module of the spread symbols

struct SpreadCase {
    const char* name;
    int symbology;
    const char* data;
    std::string text;
};

void PrintTo(const SpreadCase& c, std::ostream* os) {
    *os << c.name;
}

class InkSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(InkSpread, ReadsRightOrNotAtAll) {
    const SpreadCase& c = GetParam();
    const zt::ModuleMatrix m = lt::symbol(c.symbology, c.data);
    int reads = 0, tries = 0;
    for (float gain : {-0.4f, -0.3f, -0.2f, 0.2f, 0.3f, 0.4f}) {
        const zt::ModuleMatrix spread = zt::printGain(m, gain, kFine);
        for (float module : {1.5f, 2.0f, 3.0f}) {
            for (float blur : {0.3f, 0.5f}) {
                zt::Placement p;
                p.moduleSize = module / kFine;
                p.quietZone = 12 * kFine;
                zt::Finish f;
                f.blur = blur * module;
                f.noise = 2;
                zt::Rendered r = zt::renderAlone(spread, p, f, 4);
                const zt::LinearRun run = zt::runLinear(r.image);
                ++tries;
                for (const zt::LinearSymbol& s : run.symbols) {
                    EXPECT_EQ(s.text, c.text) << "gain " << gain << ", " << module << " px, blur " << blur;
                    reads += s.text == c.text;
                }
            }
        }
    }
    // A digit whose bars are too near their threshold is refused rather than guessed; a third still read.
    EXPECT_GE(reads, tries / 3);
}

INSTANTIATE_TEST_SUITE_P(
    Digits, InkSpread,
    ::testing::Values(SpreadCase{"Ean13Lead1", BARCODE_EANX, "172817281728", "1728172817286"},
                      SpreadCase{"Ean13Lead8", BARCODE_EANX, "817281728172", "8172817281728"},
                      SpreadCase{"UpcA", BARCODE_UPCA, "72817281728", "0728172817287"},
                      SpreadCase{"UpcE", BARCODE_UPCE, "172817", "017281000070"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
