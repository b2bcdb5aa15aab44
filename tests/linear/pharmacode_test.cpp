// Pharmacode: bar classes to values in the directions the option asks for, and rendered symbols.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "linear_reads.h"

namespace {

// A run of bars (1 narrow, 2 wide) separated by spaces, sampled left to right along an image row.
std::unique_ptr<T_L_Decoder> pharmaRun(const std::vector<float>& widths, int direction) {
    auto d = std::make_unique<T_L_Decoder>();
    d->PharmacodeDir = direction;
    d->ElemCount = static_cast<int>(widths.size());
    d->EdgePosCount = d->ElemCount + 1;
    float pos = 10;
    for (int i = 0; i < d->ElemCount; ++i) {
        d->Widths[i] = widths[i];
        d->EdgePos[i] = pos;
        pos += widths[i];
    }
    d->EdgePos[d->ElemCount] = pos;
    d->ScanLen = static_cast<int>(pos) + 10;
    for (int i = 0; i < d->ScanLen; ++i) {
        d->ScanRow[i] = 50;
        d->ScanCol[i] = 100 + i;
    }
    return d;
}

struct PharmaCase {
    const char* name;
    std::vector<float> widths;
    int direction;
    int answer;
    std::string text;
};

void PrintTo(const PharmaCase& c, std::ostream* os) {
    *os << c.name;
}

class PharmaValue : public ::testing::TestWithParam<PharmaCase> {};

TEST_P(PharmaValue, ReadsInTheAskedDirection) {
    const PharmaCase& c = GetParam();
    auto d = pharmaRun(c.widths, c.direction);
    float decodability = -1;
    bool checkOk = false;
    EXPECT_EQ(d->decodePHARMA(decodability, checkOk), c.answer);
    if (c.answer < 0) return;
    EXPECT_EQ(std::string(d->Text, static_cast<size_t>(d->TextLen)), c.text);
    EXPECT_EQ(decodability, 1.0f);
    EXPECT_TRUE(checkOk);
}

const std::vector<float> kNarrowNarrowWide{2, 4, 2, 4, 6};

INSTANTIATE_TEST_SUITE_P(
    Runs, PharmaValue,
    ::testing::Values(PharmaCase{"ThreeNarrow", {2, 4, 2, 4, 2}, 0, 10, "7"},
                      PharmaCase{"LeftToRight", kNarrowNarrowWide, 0, 10, "8"},
                      PharmaCase{"RightToLeft", kNarrowNarrowWide, 2, 10, "11"},
                      PharmaCase{"BothValues", kNarrowNarrowWide, 4, 10, "8 11"},
                      PharmaCase{
                          "BarsBelowSevenTenthsOfTheWidestSpaceAreNarrow", {3, 5, 3.2f, 5, 3.4f}, 0, 10, "7"},
                      PharmaCase{"UnevenSpaces", {2, 4, 2, 9.6f, 2}, 0, -1, ""},
                      PharmaCase{"FourElements", {2, 4, 2, 4}, 0, -1, ""},
                      PharmaCase{"ThirtyThreeElements", std::vector<float>(33, 3), 0, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PharmaImages, ReadAllAround) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PHARMA;
    spec.data = "1234";
    spec.height = 30;
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = 10;
    o.PharmacodeDir = 4;
    int reads = 0;
    for (const lt::TurnedRun& turned : lt::readAllAround(m, 3, zt::Finish(), o)) {
        const zt::LinearRun& run = turned.run;
        for (const zt::LinearSymbol& s : run.symbols) {
            // Read one way it is 1234, the other way 1835; the order follows the image.
            EXPECT_TRUE(s.text == "1234 1835" || s.text == "1835 1234") << s.text;
            EXPECT_EQ(s.type, 10);
            ++reads;
        }
        if (turned.angle == 0) {
            ASSERT_EQ(run.count, 1);
            EXPECT_EQ(run.symbols[0].text, "1234 1835");
        }
    }
    EXPECT_EQ(reads, 8);
}

// A Pharmacode on a wide textured page, Pharmacode the only type asked for. It has no start or stop
// pattern, so a line read only round another bar's place and cut inside the symbol or inside a few
// strokes of print would hand a shorter run over as a whole value ("31", "7"): every value read must be
// the symbol's own.
struct WidePage {
    const char* value;
    float moduleSize;
    int place; // x = 120 + 150 * place, page texture seed 7 + place
};

void PrintTo(const WidePage& c, std::ostream* os) {
    *os << c.value << " module " << c.moduleSize << " place " << c.place;
}

class PharmaWidePage : public ::testing::TestWithParam<WidePage> {};

TEST_P(PharmaWidePage, ReadsNoShorterValue) {
    const WidePage& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PHARMA;
    spec.data = c.value;
    spec.height = 30;
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Canvas canvas(1920, 1080, 235);
    canvas.printTexture(static_cast<unsigned>(7 + c.place));
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    p.quietZone = 6;
    p.x = 120 + 150.0f * static_cast<float>(c.place);
    p.y = 300 + 40.0f * static_cast<float>(c.place % 5);
    canvas.place(m, p);
    zt::Finish finish;
    finish.blur = 0.6f;
    finish.noise = 2;
    finish.seed = static_cast<unsigned>(c.place + 1);
    zembra_tools::GrayImage image = canvas.finish(finish);
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = 10;
    o.PharmacodeDir = 0;
    const zt::LinearRun run = zt::runLinear(image, o);
    for (const zt::LinearSymbol& s : run.symbols)
        EXPECT_EQ(s.text, c.value);
}

INSTANTIATE_TEST_SUITE_P(Textured, PharmaWidePage,
                         ::testing::Values(WidePage{"131070", 2, 0}, WidePage{"131070", 3, 0},
                                           WidePage{"131070", 2, 3}, WidePage{"1234", 2, 0},
                                           WidePage{"1234", 3, 0}, WidePage{"7", 3, 0}, WidePage{"7", 2, 1}));

} // namespace
