/*
 * Checks the codeword-to-byte conversion of TConvert in three ways: symbols encoded by zint and
 * read back must convert to their own data, hand-built codeword streams must give an expected
 * result and text, and single cases cover failures, the swap into reading order and the caller's
 * capacity. Every stream goes through convertSymbol, which loads the codeword array, runs
 * ConvertPDFArray and then Decodation, so each test depends on that order of calls. numericGroup
 * builds numeric-compaction codewords by long division of a decimal string by 900.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PDF417/convert.h"
#include "pdf417_symbols.h"

namespace {

using pdf417test::encodeAndRead;
using pdf417test::ReadSymbol;

// The record buffer of a decoded PDF417 symbol holds 2,712 bytes.
constexpr int DataBytesCapacity = 2712;

// Holds one conversion's outcome: result stays -1 and text empty unless ConvertPDFArray runs, and
// text is filled only when it returns 1.
struct Converted {
    int result = -1;
    std::string text;
};

// Converts codewords (reading order, the length descriptor first) the way the grid reader does.
Converted convertSymbol(TConvert& cv, const std::vector<int>& codewords) {
    // The whole array is zeroed first so no codeword left by an earlier call on the same TConvert
    // lies past the new stream, as happens when one object is reused across cases.
    std::fill(std::begin(cv.Codewords), std::end(cv.Codewords), 0);
    std::copy(codewords.begin(), codewords.end(), cv.Codewords);
    Converted out;
    out.result = cv.ConvertPDFArray();
    // The buffer is prefilled with 0x7F so the check below can only pass if Decodation wrote the
    // terminating zero itself.
    std::vector<char> buffer(DataBytesCapacity, '\x7F');
    int length = 0;
    if (out.result == 1) {
        cv.Decodation(buffer.data(), length, DataBytesCapacity);
        out.text.assign(buffer.data(), static_cast<size_t>(length));
        // Decodation must end the text with a zero byte right after its length bytes.
        EXPECT_EQ(buffer[static_cast<size_t>(length)], 0);
    }
    return out;
}

// Numeric compaction of up to 44 digits: "1" and the digits as one base-900 number, most significant
// codeword first.
std::vector<int> numericGroup(const std::string& digits) {
    // The leading "1" keeps leading zeros alive in the number: for "5" the number is "15", whose
    // single codeword 15 is what NumericOneDigitGroup converts back to "5".
    std::string number = "1" + digits;
    std::vector<int> out;
    // Each pass divides the decimal string by 900; the remainder is the next codeword from the
    // least significant end, so it goes in front, and the quotient becomes the next number.
    while (number != "0") {
        std::string quotient;
        int rest = 0;
        for (char d : number) {
            rest = rest * 10 + (d - '0');
            // Leading zeros of the quotient are dropped, so the string shrinks until the empty
            // quotient turns into "0" and ends the loop.
            if (!quotient.empty() || rest / 900 > 0) quotient += static_cast<char>('0' + rest / 900);
            rest %= 900;
        }
        out.insert(out.begin(), rest);
        number = quotient.empty() ? "0" : quotient;
    }
    return out;
}

// Data codewords with the length descriptor in front.
std::vector<int> withLength(std::vector<int> data) {
    // The descriptor counts itself as well as the data: {1} becomes {2, 1}.
    data.insert(data.begin(), static_cast<int>(data.size()) + 1);
    return data;
}

struct RoundTrip {
    const char* name;
    int symbology;
    std::string data;
    int eci;
    int structIndex;
    int structCount;
    std::string expected; // empty: the data itself
};

// Every byte value from 0 to 255 once, in order.
std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + (i * 7 + i / 10) % 10);
    return s;
}

std::string randomBytes(int n, unsigned seed) {
    // A fixed seed gives each case the same bytes on every run; the counts 5, 6, 7 and 11, 12, 13
    // lie on either side of the six-byte groups of byte compaction.
    std::mt19937 rng(seed);
    std::string s(static_cast<size_t>(n), '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

class ConversionRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

INSTANTIATE_TEST_SUITE_P(
    Zint, ConversionRoundTrip,
    ::testing::Values(
        RoundTrip{"UpperText", BARCODE_PDF417, "HELLO WORLD", 0, 0, 0, ""},
        RoundTrip{"MixedText", BARCODE_PDF417, "Hello, World! a@b.c #1-2 $3/4+5%6*7=8^9 &\t\r\n", 0, 0, 0,
                  ""},
        RoundTrip{"Punctuation", BARCODE_PDF417, ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'", 0, 0, 0, ""},
        RoundTrip{"ShiftsInLower", BARCODE_PDF417, "aBcDeF gh.iJ", 0, 0, 0, ""},
        RoundTrip{"OneByte", BARCODE_PDF417, std::string(1, '\xE9'), 0, 0, 0, ""},
        RoundTrip{"FiveBytes", BARCODE_PDF417, randomBytes(5, 5), 0, 0, 0, ""},
        RoundTrip{"SixBytes", BARCODE_PDF417, randomBytes(6, 6), 0, 0, 0, ""},
        RoundTrip{"SevenBytes", BARCODE_PDF417, randomBytes(7, 7), 0, 0, 0, ""},
        RoundTrip{"ElevenBytes", BARCODE_PDF417, randomBytes(11, 11), 0, 0, 0, ""},
        RoundTrip{"TwelveBytes", BARCODE_PDF417, randomBytes(12, 12), 0, 0, 0, ""},
        RoundTrip{"ThirteenBytes", BARCODE_PDF417, randomBytes(13, 13), 0, 0, 0, ""},
        RoundTrip{"EveryByteValue", BARCODE_PDF417, allBytes(), 0, 0, 0, ""},
        RoundTrip{"ThirteenDigits", BARCODE_PDF417, digits(13), 0, 0, 0, ""},
        RoundTrip{"FortyFourDigits", BARCODE_PDF417, digits(44), 0, 0, 0, ""},
        RoundTrip{"FortyFiveDigits", BARCODE_PDF417, digits(45), 0, 0, 0, ""},
        RoundTrip{"LeadingZeros", BARCODE_PDF417, "0000000000000000000000000000001", 0, 0, 0, ""},
        RoundTrip{"ThousandDigits", BARCODE_PDF417, digits(1000), 0, 0, 0, ""},
        RoundTrip{"DigitsBetweenText", BARCODE_PDF417, "ORDER " + digits(30) + " SHIPPED\x01\x02", 0, 0, 0,
                  ""},
        RoundTrip{"BytesBetweenDigits", BARCODE_PDF417, digits(20) + "\xFF\xFE" + digits(20), 0, 0, 0, ""},
        RoundTrip{"Eci3", BARCODE_PDF417, "caf\xE9 na\xEFve", 3, 0, 0, ""},
        RoundTrip{"Eci26", BARCODE_PDF417, "\xE2\x82\xAC 100", 26, 0, 0, ""},
        RoundTrip{"EciTwoCodewords", BARCODE_PDF417, "ABC", 1000, 0, 0, ""},
        RoundTrip{"EciHighRange", BARCODE_PDF417, "ABC", 811000, 0, 0, ""},
        RoundTrip{"MacroFirst", BARCODE_PDF417, "PART ONE OF A SET", 0, 1, 3, ""},
        RoundTrip{"MacroLast", BARCODE_PDF417, "last part 99", 0, 3, 3, ""},
        RoundTrip{"Compact", BARCODE_PDF417COMP, "COMPACT 12345 bytes \x80", 0, 0, 0, ""},
        RoundTrip{"Hibc", BARCODE_HIBC_PDF, "A123BJC5D6E71", 0, 0, 0, "+A123BJC5D6E71G"}),
    [](const auto& info) { return std::string(info.param.name); });

// Encodes with zint, reads the codewords out of the symbol and converts them back; for HIBC the
// expected text adds the leading "+" and the final character the symbol carries.
TEST_P(ConversionRoundTrip, ZintSymbolConvertsBackToItsData) {
    const RoundTrip rt = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = rt.symbology;
    spec.data = rt.data;
    spec.eci = rt.eci;
    spec.structIndex = rt.structIndex;
    spec.structCount = rt.structCount;
    // Only a structured-append symbol gets a file identifier; zero counts mean a plain symbol.
    if (rt.structCount > 0) spec.structId = "4711";
    const ReadSymbol read = encodeAndRead(spec);
    ASSERT_TRUE(read.ok) << read.error;
    auto cv = std::make_unique<TConvert>();
    const Converted c = convertSymbol(*cv, read.codewords);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.text, rt.expected.empty() ? rt.data : rt.expected);
    // None of these symbols holds a linkage codeword, so the converter must not report one.
    EXPECT_FALSE(cv->HasLinkage());
}

struct Crafted {
    const char* name;
    std::vector<int> data; // data codewords after the length descriptor
    int result;
    std::string expected;
};

class CraftedStreams : public ::testing::TestWithParam<Crafted> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, CraftedStreams,
    ::testing::Values(
        Crafted{"NumericGroup", {902, 1, 624, 434, 632, 282, 200}, 1, "000213298174000"},
        Crafted{"NumericOneDigitGroup", {902, 15}, 1, "5"},
        Crafted{"NumericBelowTenEnds", {902, 9, 900, 1}, 1, "AB"},
        Crafted{"NumericTwoDigitValueEnds", {902, 25, 900, 1}, 1, "AB"},
        Crafted{"NumericWithoutLeadingOneEnds", {902, 250, 900, 1}, 1, "AB"},
        Crafted{"TextLatchLower", {1, 812, 119}, 1, "ABcd"},
        Crafted{"TextPunctuationShiftTakesOneCharacter", {29 * 30 + 20, 1 * 30 + 29}, 1, "\"B"},
        Crafted{"TextShiftByte",
                {1, 913, 200, 1},
                1,
                "AB\xC8"
                "AB"},
        Crafted{"TrailingShiftEnds", {1, 913}, 1, "AB"},
        Crafted{
            "TrailingShiftAfterNumericEnds", {902, 1, 624, 434, 632, 282, 200, 913}, 1, "000213298174000"},
        Crafted{"Byte901FiveLeft", {901, 1, 2, 3, 4, 5}, 1, std::string("\x01\x02\x03\x04\x05", 5)},
        Crafted{"Byte901GroupBeforeMore",
                {901, 0, 0, 0, 1, 0, 65},
                1,
                std::string("\0\0\0\0\x03\x84"
                            "A",
                            7)},
        Crafted{"Byte924Group", {924, 0, 0, 0, 1, 0}, 1, std::string("\0\0\0\0\x03\x84", 6)},
        Crafted{"Byte924ShortGroupIsBytes", {924, 65, 66}, 1, "AB"},
        Crafted{"NumericShiftByteResumes", {902, 11, 102, 913, 66, 11, 102}, 1, "0002B0002"},
        Crafted{"EciThenAlpha", {901, 65, 927, 3, 1}, 1, "AAB"},
        Crafted{"Eci926TakesTwo", {926, 5, 6, 1}, 1, "AB"}, Crafted{"Eci925", {925, 5, 1}, 1, "AB"},
        Crafted{"MacroEndsTheData", {1, 928, 0, 1, 17, 18, 923, 1, 1}, 1, "AB"},
        Crafted{"Linkage918Skipped", {918, 1}, 1, "AB"}, Crafted{"Reserved903", {1, 903, 1}, 0, ""},
        Crafted{"Reserved912", {1, 912, 1}, 0, ""}, Crafted{"Reserved914", {914}, 0, ""},
        Crafted{"Reserved917", {917}, 0, ""}, Crafted{"Reserved919", {919}, 0, ""},
        Crafted{"Reserved921", {921}, 0, ""}, Crafted{"Reserved923", {923}, 0, ""},
        Crafted{"AboveTheField", {1, 929}, 0, ""}, Crafted{"NegativeCodeword", {1, -1}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(CraftedStreams, ConvertAsTheRulesSay) {
    const Crafted cs = GetParam();
    auto cv = std::make_unique<TConvert>();
    // Crafted cases list only the data; withLength puts the descriptor in front as a reader would.
    const Converted c = convertSymbol(*cv, withLength(cs.data));
    EXPECT_EQ(c.result, cs.result);
    // A failing stream's text is not compared, because convertSymbol skips Decodation when the
    // result is not 1.
    if (cs.result == 1) {
        EXPECT_EQ(c.text, cs.expected);
    }
}

TEST(Conversion, AFailureKeepsTheBytesConvertedSoFar) {
    auto cv = std::make_unique<TConvert>();
    // Codeword 1 gives "AB" and 812 (27 * 30 + 2) a lower latch and then "c", so three bytes are
    // converted before the reserved 903 makes the conversion fail.
    EXPECT_EQ(convertSymbol(*cv, withLength({1, 812, 903, 1})).result, 0);
    EXPECT_EQ(cv->ByteCount(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cv->ConvertedBytes()), 3), "ABc");
}

TEST(Conversion, LengthDescriptorsOutsideTheArrayFail) {
    auto cv = std::make_unique<TConvert>();
    // A descriptor above RS_MaxCodewords and a negative one both fail, while a descriptor of 1
    // with nothing after it succeeds with empty text.
    EXPECT_EQ(convertSymbol(*cv, {RS_MaxCodewords + 1, 1}).result, 0);
    EXPECT_EQ(convertSymbol(*cv, {-4, 1}).result, 0);
    EXPECT_EQ(convertSymbol(*cv, {1}).result, 1) << "only the descriptor: no data";
}

TEST(Conversion, SwapTurnsPowerOrderIntoReadingOrder) {
    auto cv = std::make_unique<TConvert>();
    for (int i = 0; i < 5; ++i)
        cv->Codewords[i] = i;
    cv->Codewords[5] = 99;
    // SwapPDFWords(4) reverses slots 0 through 4 only; slot 5 must keep its 99.
    cv->SwapPDFWords(4);
    EXPECT_EQ(std::vector<int>(cv->Codewords, cv->Codewords + 6), (std::vector<int>{4, 3, 2, 1, 0, 99}));
}

TEST(Conversion, NumericOfALargestSymbolFitsTheRecord) {
    // 928 codewords at level 0: 926 data codewords, all numeric, the most digits a symbol can carry.
    std::vector<int> data = {902};
    // The 902 latch is followed by groups of 44 equal digits, the digit changing per group, until
    // the stream holds at least 924 codewords.
    for (int g = 0; data.size() < 924; ++g) {
        const std::vector<int> group = numericGroup(std::string(44, static_cast<char>('0' + g % 10)));
        data.insert(data.end(), group.begin(), group.end());
    }
    data.resize(924); // the last group cut short
    auto cv = std::make_unique<TConvert>();
    const Converted c = convertSymbol(*cv, withLength(data));
    EXPECT_EQ(c.result, 1);
    // The digits must fill most of the record yet stay below its capacity, and nothing but digits
    // may appear.
    EXPECT_GT(c.text.size(), 2600u);
    EXPECT_LT(c.text.size(), static_cast<size_t>(DataBytesCapacity));
    EXPECT_EQ(c.text.find_first_not_of("0123456789"), std::string::npos);
}

TEST(Decodation, StopsAtTheCallersCapacity) {
    auto cv = std::make_unique<TConvert>();
    std::vector<int> data = {902};
    // Ninety groups of 44 nines give 3,960 digits, more than the record holds.
    // ConvertPDFArrayMicro is used because this stream has no length descriptor in front.
    for (int g = 0; g < 90; ++g) {
        const std::vector<int> group = numericGroup(std::string(44, '9'));
        data.insert(data.end(), group.begin(), group.end());
    }
    std::copy(data.begin(), data.end(), cv->Codewords);
    ASSERT_EQ(cv->ConvertPDFArrayMicro(static_cast<int>(data.size())), 1);
    ASSERT_GT(cv->ByteCount(), DataBytesCapacity);

    std::vector<char> buffer(DataBytesCapacity + 64, '\x7F');
    int length = 0;
    cv->Decodation(buffer.data(), length, DataBytesCapacity);
    // Decodation writes capacity minus one bytes and puts the zero in the last slot; the 0x7F
    // bytes past the capacity show that nothing was written beyond it.
    EXPECT_EQ(length, DataBytesCapacity - 1);
    EXPECT_EQ(buffer[DataBytesCapacity - 1], 0);
    for (size_t i = DataBytesCapacity; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '\x7F') << i;

    // Appending after what the caller has, into a small field.
    char field[8];
    // Decodation appends after the caller's first length bytes: from four bytes in a field of
    // eight, only three converted bytes fit before the terminator.
    std::memcpy(field, "0123", 4);
    length = 4;
    cv->Decodation(field, length, 8);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(std::string(field), "0123" + std::string(cv->ConvertedBytes(), cv->ConvertedBytes() + 3));

    length = 100; // a length past the capacity appends nothing and still terminates inside
    cv->Decodation(field, length, 8);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(field[7], 0);
}

} // namespace
