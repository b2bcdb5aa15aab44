// Interleaved 2 of 5 and EAN/UPC: element widths taken from encoded symbols, then rendered symbols
// through the public interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "linear_reads.h"

namespace {

// Returns libzint's module grid of `data` through lt::symbol, which fixes the height at 30 modules
// and uses data mode unless told otherwise.
zt::ModuleMatrix encode(int symbology, const std::string& data) {
    return lt::symbol(symbology, data);
}

// Maps a linear type code to the T_L_Decoder member that reads that symbology from element widths;
// any type not listed, LT_UPCE among them, falls through to decodeUPCE.
lt::WidthDecoder decoderOf(int type) {
    switch (type) {
    case LT_I25:
        return &T_L_Decoder::decodeInterleaved;
    case LT_EAN13:
        return &T_L_Decoder::decodeEAN13;
    case LT_EAN8:
        return &T_L_Decoder::decodeEAN8;
    case LT_EAN13_ADDON:
        return &T_L_Decoder::decodeEAN13Ex;
    case LT_UPCE_ADDON:
        return &T_L_Decoder::decodeUPCEEx;
    default:
        return &T_L_Decoder::decodeUPCE;
    }
}

// Runs one symbology decoder on `widths` through lt::readWidths, setting AdditionOption in the
// setup hook so that it is in place before the decoder reads. The decoder's answer is returned
// unchanged. Only a successful exact-mode read adds checks: it must score above 0.86 and span
// every element, from 0 to widths.size().
lt::WidthRead decode(int type, const std::vector<float>& widths, bool reverse = false, int smartMode = 0,
                     int addition = 1) {
    const lt::WidthRead r = lt::readWidths(decoderOf(type), widths, reverse, smartMode,
                                           [&](T_L_Decoder& d) { d.AdditionOption = addition; });
    // The span check is limited to SmartMode 0 because with SmartMode 1 the run may carry extra
    // elements around the symbol, as ElementCountsAndOptions builds, and then the span cannot
    // reach the run's ends.
    if (r.answer > 0 && smartMode == 0) {
        // Exact widths; the bars of 1, 2, 7 and 8 lie one module from their decision threshold (13 / 15).
        EXPECT_GT(r.decodability, 0.86f);
        EXPECT_EQ(r.spanFirst, 0);
        EXPECT_EQ(r.spanLast, static_cast<int>(widths.size()));
    }
    return r;
}

// One encoded symbol, the type it must read as, the text expected and whether its check digit must
// pass. The text is the decoder's form, not the input. UPC-A gains the leading 0 of EAN-13, and
// UPC-E "123456" expands to "012345000065". An add-on's digits follow the main symbol's full text.
struct WidthCase {
    const char* name;
    int symbology;
    const char* data;
    int type;
    std::string text;
    bool checkOk;
};

// Gives gtest the case name instead of a byte dump of the struct.
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.name;
}

class DigitSymbols : public ::testing::TestWithParam<WidthCase> {};

// Flattens the encoded symbol to its element widths and expects the same answer, text and check
// result read forwards and backwards, with Reversed set only on the backward read.
TEST_P(DigitSymbols, ReadBothWays) {
    const WidthCase& c = GetParam();
    const std::vector<float> w = zt::elementWidths(encode(c.symbology, c.data));
    lt::expectBothWays([&](bool reverse) { return decode(c.type, w, reverse); }, c.type, c.text, c.checkOk);
}

// I25 reads without a valid check digit but reports checkOk false, as with "123450" and the single
// pair "12". For example, "+12345" after UPC-A gives "0725272702703" followed by "12345".
INSTANTIATE_TEST_SUITE_P(
    Symbols, DigitSymbols,
    ::testing::Values(
        WidthCase{"I25WithCheck", BARCODE_C25INTER, "123457", LT_I25, "123457", true},
        WidthCase{"I25WrongCheck", BARCODE_C25INTER, "123450", LT_I25, "123450", false},
        WidthCase{"I25OnePair", BARCODE_C25INTER, "12", LT_I25, "12", false},
        WidthCase{"Ean13", BARCODE_EANX, "501234567890", LT_EAN13, "5012345678900", true},
        WidthCase{"UpcAReadsAsEan13", BARCODE_UPCA, "72527270270", LT_EAN13, "0725272702703", true},
        WidthCase{"Ean8", BARCODE_EANX, "9638507", LT_EAN8, "96385074", true},
        WidthCase{"UpcE", BARCODE_UPCE, "123456", LT_UPCE, "012345000065", true},
        WidthCase{"UpcEShortForm", BARCODE_UPCE, "0654321", LT_UPCE, "065100004327", true},
        WidthCase{"Ean13AddOn2", BARCODE_EANX, "501234567890+12", LT_EAN13_ADDON, "501234567890012", true},
        WidthCase{"UpcAAddOn5", BARCODE_UPCA, "72527270270+12345", LT_EAN13_ADDON, "072527270270312345",
                  true},
        WidthCase{"UpcEAddOn5", BARCODE_UPCE, "123456+12345", LT_UPCE_ADDON, "01234500006512345", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DigitSymbolLimits, ElementCountsAndOptions) {
    const std::vector<float> pair = zt::elementWidths(encode(BARCODE_C25INTER, "12"));
    // One I25 pair has 17 elements: 4 for the start, 10 for the two interleaved digits and 3 for
    // the stop.
    ASSERT_EQ(pair.size(), 17u);
    // Without its last element the run has 16 elements, and even SmartMode -1 does not read it.
    EXPECT_EQ(decode(LT_I25, std::vector<float>(pair.begin(), pair.end() - 1), false, -1).answer, -1);
    // "1234" gives 4 + 2 × 10 + 3 = 27 elements, so the appended width makes 28.
    std::vector<float> two = zt::elementWidths(encode(BARCODE_C25INTER, "1234"));
    two.push_back(30);
    EXPECT_EQ(decode(LT_I25, two).answer, -1) << "28 elements are refused before reading";

    // One extra element on each side: read with SmartMode 1, refused with SmartMode 0.
    std::vector<float> ean = zt::elementWidths(encode(BARCODE_EANX, "501234567890"));
    // A 40-wide element on each side turns the 59 elements of an EAN-13 symbol into 61.
    ean.insert(ean.begin(), 40);
    ean.push_back(40);
    EXPECT_EQ(decode(LT_EAN13, ean, false, 1).answer, LT_EAN13);
    EXPECT_EQ(decode(LT_EAN13, ean, false, 0).answer, -1);

    // With AdditionOption 0, UPC-E comes back as its 8-digit form "01234565" rather than the
    // 12-digit expansion that the parameterised case gets with the default 1.
    const lt::WidthRead upce =
        decode(LT_UPCE, zt::elementWidths(encode(BARCODE_UPCE, "123456")), false, 0, 0);
    EXPECT_EQ(upce.text, "01234565");
}

TEST(DigitSymbolLimits, AddOnRuns) {
    const std::vector<float> ean = zt::elementWidths(encode(BARCODE_EANX, "501234567890+12"));
    // The 73 elements are 59 for the EAN-13 symbol, 1 gap space and 13 for the two-digit add-on: a
    // 3-element guard, a digit of 4, a 2-element separator and a digit of 4.
    ASSERT_EQ(ean.size(), 73u);
    EXPECT_EQ(decode(LT_EAN13_ADDON, ean, false, 1).answer, -1) << "SmartMode 1 reads no add-on";
    std::vector<float> longer = ean;
    // Appending one width gives the 74 elements named in the message, refused even with SmartMode
    // -1.
    longer.push_back(40);
    EXPECT_EQ(decode(LT_EAN13_ADDON, longer, false, -1).answer, -1) << "74 elements";

    // Reversing a digit's elements swaps sets A and B: the parity no longer fits the five-digit check.
    std::vector<float> ean5 = zt::elementWidths(encode(BARCODE_EANX, "501234567890+51234"));
    // A five-digit add-on has 3 + 5 × 4 + 4 × 2 = 31 elements, so 59 + 1 + 31 = 91.
    ASSERT_EQ(ean5.size(), 91u);
    // Elements 0–58 are the main symbol, 59 the gap and 60–62 the add-on guard, so 63–66 are the
    // add-on's first digit.
    std::reverse(ean5.begin() + 63, ean5.begin() + 67);
    EXPECT_EQ(decode(LT_EAN13_ADDON, ean5).answer, -1);
    std::vector<float> upce5 = zt::elementWidths(encode(BARCODE_UPCE, "123456+51234"));
    // UPC-E has 33 elements (3 + 6 × 4 + 6), so with the gap and a five-digit add-on the run holds
    // 33 + 1 + 31 = 65. After the gap at 33 and the guard at 34–36, the first add-on digit is
    // 37–40.
    ASSERT_EQ(upce5.size(), 65u);
    std::reverse(upce5.begin() + 37, upce5.begin() + 41);
    // Unlike the plain UPC-E read with AdditionOption 0 above, the add-on read still gives the
    // 12-digit expansion followed by the add-on digits.
    const lt::WidthRead upce = decode(LT_UPCE_ADDON, upce5, false, 0, 0);
    EXPECT_EQ(upce.answer, LT_UPCE_ADDON) << "UPC-E does not check its add-on";
    EXPECT_EQ(upce.text, "01234500006551234") << "always the UPC-A form";
}

// An add-on cut by the image edge: the run holds the main symbol, its gap and part of the add-on. The main
// symbol reads alone, from whichever end the gap says it lies at; a whole add-on run does not fall back.
TEST(DigitSymbolLimits, CutAddOnLeavesTheMainSymbol) {
    // `main` is the element count of the main symbol: 59 for EAN-13 and UPC-A, 33 for UPC-E.
    struct Cut {
        int symbology;
        const char* data;
        int type;
        const char* text;
        size_t main;
    };
    for (const Cut& c : {Cut{BARCODE_EANX, "501234567890+51234", LT_EAN13, "5012345678900", 59},
                         Cut{BARCODE_UPCA, "72527270270+12", LT_EAN13, "0725272702703", 59},
                         Cut{BARCODE_UPCE, "123456+51234", LT_UPCE, "012345000065", 33}}) {
        SCOPED_TRACE(c.data);
        const std::vector<float> whole = zt::elementWidths(encode(c.symbology, c.data));
        // The cuts range from the gap plus the add-on's first guard bar (main + 2) up to all but
        // the last two elements of the whole run.
        for (size_t keep : {c.main + 2, c.main + 6, c.main + 12, whole.size() - 2}) {
            if (keep % 2 == 0) ++keep; // a run with SmartMode 0 ends on a bar
            const std::vector<float> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
            // readWidths is called directly rather than decode, because the run holds more
            // elements than the main symbol, so the span cannot end at the run's size as decode
            // would demand.
            lt::expectBothWays([&](bool reverse) { return lt::readWidths(decoderOf(c.type), cut, reverse); },
                               c.type, c.text, true);
        }
        // The main decoder refuses the uncut run, since a complete add-on follows the gap.
        EXPECT_EQ(decode(c.type, whole).answer, -1) << "a whole add-on is the add-on decoder's";
    }
    // A narrow space after the guard is no gap to an add-on.
    std::vector<float> narrow = zt::elementWidths(encode(BARCODE_EANX, "501234567890+51234"));
    // The 69 elements are the main symbol, the gap at index 59 and part of the add-on. Only the
    // gap is narrowed to 9, so the rest of the add-on stays in the run.
    narrow.resize(69);
    narrow[59] = 3 * 3;
    EXPECT_EQ(decode(LT_EAN13, narrow).answer, -1);
}

// The photo cuts the add-on at the image edge: the main symbol is still read, at 0 and 180 degrees.
TEST(DigitSymbolLimits, CutAddOnImage) {
    const zt::ModuleMatrix m = encode(BARCODE_EANX, "501234567890+51234");
    zt::Placement p;
    p.moduleSize = 2;
    p.quietZone = 12;
    // A zero margin puts the quiet zone at the image edge, so the crop below starts at the
    // symbol's left quiet zone.
    const zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 0);
    // Keep the quiet zone, the main symbol, its gap and about a third of the add-on.
    const int keep = static_cast<int>((12 + 95 + 9 + 16) * p.moduleSize);
    zembra_tools::GrayImage cut;
    cut.width = keep;
    cut.height = r.image.height;
    // Copies the first `keep` pixels of each row of the full render, row by row.
    for (int y = 0; y < cut.height; ++y)
        for (int x = 0; x < keep; ++x)
            cut.pixels.push_back(r.image.pixels[static_cast<size_t>(y) * r.image.width + x]);
    for (int turn = 0; turn < 2; ++turn) {
        // Reversing the whole row-major buffer reverses both the row order and each row, which
        // turns the image by 180 degrees.
        if (turn == 1) std::reverse(cut.pixels.begin(), cut.pixels.end());
        const zt::LinearRun run = zt::runLinear(cut);
        // Exactly one symbol must come back, so the cut add-on must not yield a second read.
        ASSERT_EQ(run.count, 1) << turn;
        EXPECT_EQ(run.symbols[0].text, "5012345678900");
        EXPECT_EQ(run.symbols[0].type, LT_EAN13);
    }
}

// 1 and 7 (and 2 and 8) share their edge distances; the bar widths decide.
TEST(DigitSymbolLimits, BarsTellOneFromSeven) {
    // Each digit's four widths sum to 7 modules. Only the bar totals differ: 1.6 + 2.6 = 4.2 for
    // set A and 1.45 + 1.45 = 2.9 for set B.
    auto d = std::make_unique<T_L_Decoder>();
    const float setA[4] = {1.6f, 1.4f, 2.6f, 1.4f};     // bars 4.2 modules
    const float setB[4] = {1.45f, 2.55f, 1.45f, 1.55f}; // bars 2.9 modules
    std::copy(setA, setA + 4, d->Widths);
    std::copy(setB, setB + 4, d->Widths + 4);
    unsigned char parity = 0;
    // The digit starting at Widths[0] reads as 7 with parity 0, and the digit starting at
    // Widths[4] as 7 with parity 1.
    EXPECT_EQ(d->decodeSymbEAN(true, 0, 1, parity), 7);
    EXPECT_EQ(parity, 0);
    EXPECT_EQ(d->decodeSymbEAN(true, 4, 2, parity), 7);
    EXPECT_EQ(parity, 1);
}

// `ident` is the three-character symbology identifier and `type` the numeric type reported for the
// read.
struct ImageCase {
    const char* name;
    int symbology;
    const char* data;
    std::string text;
    const char* ident;
    int type;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class DigitImages : public ::testing::TestWithParam<ImageCase> {};

// Every read symbol must match at each of the eight turns that readAllAround produces, and eight
// correct reads must be counted in all.
TEST_P(DigitImages, ReadAllAround) {
    const ImageCase& c = GetParam();
    const zt::ModuleMatrix m = encode(c.symbology, c.data);
    zt::Finish f;
    // Light blur and noise keep the rendered edges from being perfectly sharp.
    f.blur = 0.5f;
    f.noise = 3;
    int reads = 0;
    for (const lt::TurnedRun& turned : lt::readAllAround(m, 2, f)) {
        for (const zt::LinearSymbol& s : turned.run.symbols) {
            EXPECT_EQ(s.text, c.text) << turned.angle;
            EXPECT_EQ(s.ident, c.ident);
            EXPECT_EQ(s.type, c.type);
            reads += s.text == c.text;
        }
    }
    EXPECT_EQ(reads, 8);
}

// ITF-14 input gains its check digit: 13 digits in give 14 out, with identifier "]I1", where plain
// I25 gives "]I0".
INSTANTIATE_TEST_SUITE_P(
    Symbols, DigitImages,
    ::testing::Values(ImageCase{"I25", BARCODE_C25INTER, "1234567890", "1234567890", "]I0", 4},
                      ImageCase{"Itf14", BARCODE_ITF14, "1234567890123", "12345678901231", "]I1", 4},
                      ImageCase{"Ean13", BARCODE_EANX, "501234567890", "5012345678900", "]E0", 5},
                      ImageCase{"Ean8", BARCODE_EANX, "9638507", "96385074", "]E4", 6},
                      ImageCase{"UpcA", BARCODE_UPCA, "72527270270", "0725272702703", "]E0", 5},
                      ImageCase{"UpcE", BARCODE_UPCE, "123456", "012345000065", "]E0", 7},
                      ImageCase{"Ean13AddOn5", BARCODE_EANX, "501234567890+51234", "501234567890051234",
                                "]E3", 14},
                      ImageCase{"UpcEAddOn2", BARCODE_UPCE, "123456+12", "01234500006512", "]E3", 15}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
