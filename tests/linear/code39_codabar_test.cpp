// Code 39 and Codabar: element widths to text, and rendered symbols through the public interface.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "linear/code39_codabar_tables.h"
#include "linear_reads.h"

namespace {

// Widths of a narrow/wide symbol; each character is followed by a one-module gap but the last.
std::vector<float> narrowWide(const std::vector<int>& patterns, int elements, float wide = 3) {
    // Turns Code 39 and Codabar characters into narrow/wide element widths and decodes them, first
    // as width lists and then as rendered symbols. narrowWide reads each table pattern from its
    // top bit down; a set bit is a wide element of 2*wide px and a clear bit a narrow one of 2 px,
    // with a 2-px gap between characters. decode selects decodeCode39 or decodeCodabar, sets
    // FullASCII and CheckSumCB on the decoder, and requires any successful read to have
    // decodability above 0.9. The tests cover check characters, full ASCII, Luhn checking,
    // element-count limits, a width jump, and images read all around.
    std::vector<float> w;
    for (size_t c = 0; c < patterns.size(); ++c) {
        for (int e = elements - 1; e >= 0; --e)
            w.push_back((patterns[c] >> e) & 1 ? wide * 2 : 2);
        if (c + 1 < patterns.size()) w.push_back(2);
    }
    return w;
}

std::vector<float> code39(const std::string& data) {
    // The start/stop pattern at both ends wraps the data characters.
    std::vector<int> p{narrowwide::kCode39StartStop};
    for (char c : data)
        p.push_back(narrowwide::kCode39[std::string(narrowwide::kCode39Chars).find(c)]);
    p.push_back(narrowwide::kCode39StartStop);
    return narrowWide(p, 9);
}

std::vector<float> codabar(const std::string& text) {
    std::vector<int> p;
    for (char c : text)
        p.push_back(narrowwide::kCodabar[std::string(narrowwide::kCodabarChars).find(c)]);
    // Codabar wide elements are 5 px against 2 px narrow.
    return narrowWide(p, 7, 2.5f);
}

lt::WidthRead decode(int type, const std::vector<float>& widths, bool reverse = false, int smartMode = 0,
                     int fullAscii = 0, int checkCB = 0) {
    // LT_CODE39 selects decodeCode39; any other type selects decodeCodabar.
    const lt::WidthRead r =
        lt::readWidths(type == LT_CODE39 ? &T_L_Decoder::decodeCode39 : &T_L_Decoder::decodeCodabar, widths,
                       reverse, smartMode, [&](T_L_Decoder& d) {
                           d.FullASCII = fullAscii;
                           d.CheckSumCB = checkCB;
                       });
    if (r.answer > 0) {
        EXPECT_GT(r.decodability, 0.9f) << "exact widths";
    }
    return r;
}

struct TextCase {
    const char* name;
    int type;
    std::vector<float> widths;
    int fullAscii;
    int checkCB;
    std::string text;
    bool checkOk;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class NarrowWideText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NarrowWideText, ReadsBothWays) {
    const TextCase& c = GetParam();
    lt::expectBothWays(
        [&](bool reverse) { return decode(c.type, c.widths, reverse, 0, c.fullAscii, c.checkCB); }, c.type,
        c.text, c.checkOk);
}

// Full ASCII pairs: +A gives a, %U gives NUL, /Z gives ':' and %W gives '`'. With CheckSumCB,
// 12344 passes the Luhn check (4*2 + 3 + 2*2 + 1 = 16, which needs a 4 to reach 20) while 12345
// fails.
INSTANTIATE_TEST_SUITE_P(
    Symbols, NarrowWideText,
    ::testing::Values(
        TextCase{"Code39WithCheck", LT_CODE39, code39("ABCX"), 0, 0, "ABCX", true},
        TextCase{"Code39WrongCheck", LT_CODE39, code39("ABCY"), 0, 0, "ABCY", false},
        TextCase{"FullAscii", LT_CODE39, code39("+A%U/Z%W $6"), 1, 0, std::string("a\0:` 6", 6), false},
        TextCase{"PlainKeepsShiftCharacters", LT_CODE39, code39("+A"), 0, 0, "+A", false},
        TextCase{"CodabarStartStopKept", LT_CODABAR, codabar("A1234B"), 0, 0, "A1234B", true},
        TextCase{"CodabarLuhn", LT_CODABAR, codabar("A12344B"), 0, 1, "A12344B", true},
        TextCase{"CodabarLuhnWrong", LT_CODABAR, codabar("A12345B"), 0, 1, "A12345B", false},
        TextCase{"CodabarMinusFailsLuhn", LT_CODABAR, codabar("C12-4D"), 0, 1, "C12-4D", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NarrowWide, ElementCountsAndWidthJumps) {
    std::vector<float> w = code39("A");
    // Three characters of 9 elements plus two gaps: 29.
    ASSERT_EQ(w.size(), 29u);
    EXPECT_EQ(decode(LT_CODE39, w).answer, 2);
    EXPECT_EQ(decode(LT_CODE39, std::vector<float>(w.begin(), w.end() - 1), false, -1).answer, -1);
    w.push_back(30);
    EXPECT_EQ(decode(LT_CODE39, w).answer, -1) << "30 elements are refused before reading";
    // A character more than 1.5 times as wide as its neighbour ends the attempt.
    std::vector<float> jump = code39("AB");
    // Elements 20 to 28 are the third character, B in *AB*, so it becomes 1.6 times as wide as its
    // neighbours.
    for (size_t i = 20; i < 29; ++i)
        jump[i] *= 1.6f;
    EXPECT_EQ(decode(LT_CODE39, jump).answer, -1);
    // Two data characters with a negative SmartMode only when the symbol fills the run.
    std::vector<float> two = codabar("A12B");
    // Four characters of 7 elements plus three gaps: 31 elements.
    EXPECT_EQ(decode(LT_CODABAR, two, false, -1).answer, 3);
    two.insert(two.begin(), {2, 2});
    EXPECT_EQ(decode(LT_CODABAR, two, false, -1).answer, -1);
}

struct ImageCase {
    const char* name;
    int symbology;
    const char* data;
    int option2;
    int fullAscii;
    std::string text;
    const char* ident;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class NarrowWideImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(NarrowWideImages, ReadAllAround) {
    const ImageCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = c.symbology;
    spec.data = c.data;
    spec.option2 = c.option2;
    spec.height = 30;
    zt::ModuleMatrix m;
    // option2 is passed to the encoder; the Code39Check case expects the encoder to append the
    // check character X to ABC.
    ASSERT_TRUE(zt::encode(spec, m));
    TL_OptMode o = zt::linearDefaults();
    o.FullASCII = c.fullAscii;
    int reads = 0;
    for (const lt::TurnedRun& turned : lt::readAllAround(m, 2, zt::Finish(), o)) {
        for (const zt::LinearSymbol& s : turned.run.symbols) {
            EXPECT_EQ(s.text, c.text) << turned.angle;
            EXPECT_EQ(s.ident, c.ident);
            reads += s.text == c.text;
        }
    }
    // Across all turned images there must be exactly 8 matching reads, and no symbol may carry
    // other text.
    EXPECT_EQ(reads, 8);
}

// The full ASCII symbol is only read back as a:b%c because the decoder's FullASCII is set to 1.
INSTANTIATE_TEST_SUITE_P(
    Symbols, NarrowWideImages,
    ::testing::Values(ImageCase{"Code39", BARCODE_CODE39, "ABC-123", 0, 0, "ABC-123", "]A0"},
                      ImageCase{"Code39Check", BARCODE_CODE39, "ABC", 1, 0, "ABCX", "]A0"},
                      ImageCase{"Code39FullAscii", BARCODE_EXCODE39, "a:b%c", 0, 1, "a:b%c", "]A0"},
                      ImageCase{"Codabar", BARCODE_CODABAR, "C12-34$D", 0, 0, "C12-34$D", "]F0"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
