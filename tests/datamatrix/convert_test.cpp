/*
 * Checks how data codewords become text. Each test fills a fresh or reused parser's `Codewords`
 * and `TotalData`, then calls `ConvertCharArray`, and reads back `Text` and `TextLength` along
 * with the header fields the conversion sets. Every text starts with a three-byte identifier, `]d`
 * plus a digit, ahead of the decoded bytes. The table of cases goes through each encodation mode,
 * its latches and its stop conditions. The capacity tests feed full-size codeword runs, both built
 * by hand and random, and require the text to end inside the buffer with its NUL.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datamatrix/TDMParser.h"

namespace {

// Base 256 codeword at 0-based position pos for the byte value (the 255-state randomising).
int randomise255(int value, int pos) {
    // Worked example: for value 2 at position 1, (2 × 149) % 255 is 43, so the codeword is (2 + 43
    // + 1) % 256 = 46.
    return (value + ((pos + 1) * 149) % 255 + 1) % 256;
}

// Only the first `codewords.size()` entries of `Codewords` are written; `TotalData` tells the
// conversion where the data ends.
std::unique_ptr<TDMParser> convert(const std::vector<int>& codewords) {
    auto p = std::make_unique<TDMParser>();
    for (size_t i = 0; i < codewords.size(); ++i)
        p->Codewords[i] = static_cast<unsigned char>(codewords[i]);
    p->TotalData = static_cast<int>(codewords.size());
    p->ConvertCharArray();
    return p;
}

// Keeps the identifier, unlike the parsers in the other files, so that every expected text below
// starts with `]d`.
std::string textOf(const TDMParser& p) {
    return std::string(p.Text, static_cast<size_t>(p.TextLength));
}

struct ConvertCase {
    const char* name;
    std::vector<int> codewords;
    // The full expected text; it may hold NUL bytes, so it is built with an explicit length where
    // needed.
    std::string text; // identifier included
};

class Conversion : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Conversion, GivesTextWithIdentifier) {
    const ConvertCase& c = GetParam();
    const auto p = convert(c.codewords);
    EXPECT_EQ(textOf(*p), c.text);
    // The conversion must also leave a terminating NUL right after the counted text.
    EXPECT_EQ(p->Text[p->TextLength], '\0');
}

// The header text that codeword 236 (Macro 05) expands to. Cases build on it and add the trailer.
const std::string kMacro05 = std::string("[)>\x1e") + "05\x1d";

// Trace of the first case: ASCII codewords 66 and 67 give 'A' and 'B' (value minus 1). 142 gives
// the digit pair 142 − 130 = 12. 129 is a pad and ends the data, so the last 66 is never read.
INSTANTIATE_TEST_SUITE_P(
    Modes, Conversion,
    ::testing::Values(ConvertCase{"AsciiAndDigitPairs", {66, 67, 142, 129, 66}, "]d1AB12"},
                      ConvertCase{"AsciiZeroGives255", {0}, std::string("]d1\xff")},
                      ConvertCase{"UpperShift", {235, 66}, std::string("]d1\xc1")},
                      ConvertCase{"UpperShiftAbove128Stops", {66, 235, 200, 66}, "]d1A"},
                      ConvertCase{"Fnc1FirstIsGs1", {232, 50, 51}, "]d212"},
                      ConvertCase{"Fnc1SecondIsAim", {66, 232, 67}, "]d3AB"},
                      ConvertCase{"Fnc1LaterIsGroupSeparator",
                                  {66, 67, 232, 68},
                                  "]d1AB\x1d"
                                  "C"},
                      ConvertCase{"Fnc1AfterStructuredAppend", {233, 0x21, 5, 7, 232, 66}, "]d2A"},
                      ConvertCase{"Macro05", {236, 66}, "]d1" + kMacro05 + "A\x1e\x04"},
                      ConvertCase{"Macro06",
                                  {237},
                                  std::string("]d1[)>\x1e"
                                              "06\x1d\x1e\x04")},
                      ConvertCase{"EciOneCodeword", {241, 10, 66}, "]d4\\000009A"},
                      ConvertCase{"EciTwoCodewords", {241, 130, 10}, "]d4\\000644"},
                      ConvertCase{"EciThreeCodewords", {241, 193, 2, 3}, "]d4\\081155"},
                      ConvertCase{"EciAfterFnc1RaisesToFive", {232, 241, 27}, "]d5\\000026"},
                      ConvertCase{"EciZeroStops", {66, 241, 0, 67}, "]d1A"},
                      ConvertCase{"C40ThenUnlatch", {230, 89, 233, 254, 66}, "]d1ABCA"},
                      ConvertCase{"C40UpperShift", {230, 10, 255}, std::string("]d1\xc1")},
                      ConvertCase{"C40Shift2Fnc1IsGs",
                                  {230, 10, 135},
                                  "]d1\x1d"
                                  "A"},
                      ConvertCase{"C40LastCodewordIsAscii", {230, 89, 233, 66}, "]d1ABCA"},
                      ConvertCase{"C40ZeroPairStops", {230, 0, 0, 66, 67}, "]d1"},
                      ConvertCase{"TextLowerCase", {239, 89, 233}, "]d1abc"},
                      ConvertCase{"TextShift3IsUpperCase", {239, 94, 19}, "]d1bB"},
                      ConvertCase{"X12", {238, 89, 233}, "]d1ABC"},
                      ConvertCase{"X12CarriageReturn", {238, 0, 15}, "]d1\r\rA"},
                      ConvertCase{"EdifactUnlatch", {240, 4, 32, 223, 66}, "]d1ABCA"},
                      ConvertCase{"EdifactTwoLeftIsAscii", {240, 66, 67}, "]d1AB"},
                      ConvertCase{"Base256Length",
                                  {231, randomise255(2, 1), randomise255('x', 2), randomise255('y', 3), 66},
                                  "]d1xyA"},
                      ConvertCase{"Base256ZeroLengthTakesRest",
                                  {231, randomise255(0, 1), randomise255(0xE9, 2), randomise255(0, 3)},
                                  std::string("]d1\xe9\0", 5)},
                      ConvertCase{"ReservedCodewordStops", {66, 250, 67}, "]d1A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Worked example for the header: 0x21 has high nibble 2, giving position 2 + 1 = 3, and low nibble
// 1, giving total 17 − 1 = 16. File ids 5 and 7 follow, and 66 is the first data codeword.
TEST(ConversionHeader, StructuredAppendAndReaderProgramming) {
    auto p = convert({233, 0x21, 5, 7, 66});
    EXPECT_EQ(p->StructTotal, 16);
    EXPECT_EQ(p->StructPosition, 3);
    EXPECT_EQ(p->FileId1, 5);
    EXPECT_EQ(p->FileId2, 7);
    EXPECT_EQ(textOf(*p), "]d1A");
    EXPECT_EQ(p->ReaderProgramming, 0);

    // A second conversion on the same parser keeps nothing of the first.
    p->Codewords[0] = 234;
    p->Codewords[1] = 66;
    p->TotalData = 2;
    p->ConvertCharArray();
    EXPECT_EQ(p->ReaderProgramming, 1);
    EXPECT_EQ(p->StructTotal, -1);
    EXPECT_EQ(textOf(*p), "]d1A");
}

// Each {241, 10} pair gives the 7-byte escape `\000009`. The 779 pairs would give 5453 bytes.
TEST(ConversionCapacity, LongEciRunStopsAtTheTextBuffer) {
    // A 144 x 144 symbol full of ECI escapes would give 7 bytes per 2 codewords, past the buffer.
    std::vector<int> codewords;
    while (codewords.size() < 1558) {
        codewords.push_back(241);
        codewords.push_back(10);
    }
    const auto p = convert(codewords);
    EXPECT_LT(p->TextLength, TDMParser::TextCapacity);
    EXPECT_GT(p->TextLength, TDMParser::TextCapacity - 8);
    // The text after the 3-byte identifier must hold whole escapes only.
    EXPECT_EQ((p->TextLength - 3) % 7, 0); // no escape is cut in half
    EXPECT_EQ(p->Text[p->TextLength], '\0');
    // The third byte is the identifier digit, which ECI sets to 4.
    EXPECT_EQ(p->Text[2], '4');
}

// Length 0 means the byte field runs to the end of the data. The 1558 codewords minus the latch
// and the length byte leave 1556 bytes, plus the 3-byte identifier.
TEST(ConversionCapacity, LongBase256RunStopsAtTheTextBuffer) {
    std::vector<int> codewords = {231, randomise255(0, 1)};
    while (codewords.size() < 1558)
        codewords.push_back(randomise255('z', static_cast<int>(codewords.size())));
    const auto p = convert(codewords);
    EXPECT_EQ(p->TextLength, 1556 + 3);
    EXPECT_EQ(p->Text[p->TextLength - 1], 'z');
}

// Random data codewords, mode latches included: every conversion ends inside the text buffer
// with its NUL, whatever the codewords say.
TEST(ConversionCapacity, RandomCodewordsStayInTheBuffer) {
    // A fixed seed makes every run see the same 300 trials.
    std::mt19937 rng(2026);
    auto p = std::make_unique<TDMParser>();
    // The list includes the pad (129), the unlatch (254) and FNC1 (232) along with the mode
    // latches, so that random streams switch and stop often.
    const int latches[] = {230, 231, 235, 238, 239, 240, 241, 232, 129, 254};
    for (int trial = 0; trial < 300; ++trial) {
        // Data lengths run from 1 to 1558 codewords.
        const int total = 1 + static_cast<int>(rng() % 1558);
        // The whole array is filled, not only the first `total` entries. One value in four (`v % 4
        // == 0`) is taken from the latch list, indexed by bits 8 and up. The others use bits 16 to
        // 23 as a plain byte.
        for (int i = 0; i < TDMParser::CodewordCapacity; ++i) {
            const unsigned v = rng();
            p->Codewords[i] =
                static_cast<unsigned char>(v % 4 == 0 ? latches[(v >> 8) % 10] : (v >> 16) & 0xFF);
        }
        p->TotalData = total;
        p->ConvertCharArray();
        ASSERT_GE(p->TextLength, 3);
        ASSERT_LT(p->TextLength, TDMParser::TextCapacity);
        ASSERT_EQ(p->Text[p->TextLength], '\0');
        ASSERT_EQ(std::string(p->Text, 2), "]d");
    }
}

} // namespace
