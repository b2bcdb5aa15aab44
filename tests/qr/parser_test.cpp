/*
 * Tests the QR bit-stream parser. Each case packs (value, bit count) fields most significant bit
 * first into a Proection's codewords. It then runs TQRParser::convert2res and checks the return
 * code and the UTF-16 text left in TextUnits. Stream owns the block and the parser, and parse
 * clears the read position and text length before every conversion, so a stream can be parsed more
 * than once. The table covers each mode, ECI, FNC1, structured append, invalid input and Micro QR
 * streams. The ParseLimits tests hold the text buffer and stream bounds and check bitsToInt's bit
 * order.
 */
#include <gtest/gtest.h>

#include "qr/parser.h"

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bits = std::vector<std::pair<int, int>>; // (value, bit count), most significant bit first

struct Stream {
    // Held through a pointer so that convert2res can be given p.get() directly.
    std::unique_ptr<Proection> p = std::make_unique<Proection>();
    TQRParser parser;

    // dataCodewords of 0 means the stream is exactly as long as the packed bits.
    Stream(int version, bool micro, int ecIndex, const Bits& bits, int dataCodewords = 0) {
        p->Version = version;
        p->Micro = micro;
        p->ECIndex = ecIndex;
        int pos = 0;
        // Bits are only ORed in, so the codewords must start cleared. pos counts bits written; bit
        // pos lands in byte pos >> 3 under mask 0x80 >> (pos & 7), e.g. the first field {1, 4}
        // writes 0001 and sets mask 0x10 of byte 0.
        for (auto [value, len] : bits)
            for (int i = len - 1; i >= 0; --i, ++pos)
                if ((value >> i) & 1) p->Codewords[pos >> 3] |= static_cast<uint8_t>(0x80 >> (pos & 7));
        // Rounds the packed bits up to whole codewords: 30 bits give (30 + 7) / 8 = 4. An explicit
        // count can lengthen the stream with zero bytes, as "Empty" does with 4 bits in 2
        // codewords.
        parser.DataCodewords = dataCodewords > 0 ? dataCodewords : (pos + 7) / 8;
    }

    int parse() {
        p->BitPos = 0;
        p->TextLength = 0;
        return parser.convert2res(p.get());
    }

    // Copies exactly TextLength units, so embedded zero units (as in "Byte") are kept.
    std::u16string text() const { return std::u16string(p->TextUnits, p->TextUnits + p->TextLength); }
};

// expected is convert2res's return value: 0 for a decoded stream, and otherwise 5, 10 or -5 in the
// cases below.
struct ParseCase {
    const char* name;
    int version;
    bool micro;
    int ecIndex;
    Bits bits;
    int dataCodewords;
    int expected;
    std::u16string text;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ConvertsTheStream) {
    const ParseCase& tc = GetParam();
    Stream s(tc.version, tc.micro, tc.ecIndex, tc.bits, tc.dataCodewords);
    EXPECT_EQ(s.parse(), tc.expected);
    // Failing cases with no expected text skip the text check, since their partial output is not
    // specified.
    if (tc.expected == 0 || !tc.text.empty()) {
        EXPECT_EQ(s.text(), tc.text);
    }
    // Whatever the outcome, the parser must leave room in the text buffer: at most MaxTextUnits -
    // 1 units.
    EXPECT_LE(s.p->TextLength, MaxTextUnits - 1);
}

// Every decoded text begins with the identifier ]Q and a digit that the ECI and FNC1 cases change.
// In "Numeric" the count 8 takes 10 bits, and groups 012, 345 and 67 (10, 10 and 7 bits) give
// 01234567. In "Alphanumeric" the pairs 10 * 45 + 12 and 41 * 45 + 4 give AC and -4, and the last
// 6-bit value 2 ends the text.
const ParseCase parseCases[] = {
    {"Empty", 1, false, 0, {{0, 4}}, 2, 0, u"]Q1"},
    {"Numeric", 1, false, 0, {{1, 4}, {8, 10}, {12, 10}, {345, 10}, {67, 7}, {0, 4}}, 0, 0, u"]Q101234567"},
    {"NumericSingleDigit", 10, false, 0, {{1, 4}, {4, 12}, {123, 10}, {4, 4}, {0, 4}}, 0, 0, u"]Q11234"},
    {"NumericOverflowGroup", 1, false, 0, {{1, 4}, {3, 10}, {1023, 10}}, 0, 0, u"]Q1:23"},
    {"Alphanumeric",
     1,
     false,
     0,
     {{2, 4}, {5, 9}, {10 * 45 + 12, 11}, {41 * 45 + 4, 11}, {2, 6}},
     0,
     0,
     u"]Q1AC-42"},
    {"Byte",
     27,
     false,
     0,
     {{4, 4}, {3, 16}, {'a', 8}, {0xE9, 8}, {0, 8}, {0, 4}},
     0,
     0,
     std::u16string(u"]Q1a\u00e9") + char16_t(0)},
    {"KanjiRanges", 1, false, 0, {{8, 4}, {2, 8}, {0, 13}, {5952, 13}}, 0, 0, u"]Q1\u3000\u6f3e"},
    {"EciThenByte", 1, false, 0, {{7, 4}, {3, 8}, {4, 4}, {1, 8}, {'A', 8}}, 0, 0, u"]Q2\\000003A"},
    {"Eci14Bit", 1, false, 0, {{7, 4}, {2, 2}, {1000, 14}, {0, 4}}, 0, 0, u"]Q2\\001000"},
    {"Eci21Bit", 1, false, 0, {{7, 4}, {6, 3}, {999999, 21}, {0, 4}}, 0, 0, u"]Q2\\999999"},
    {"Fnc1First", 1, false, 0, {{5, 4}, {1, 4}, {2, 10}, {1, 7}, {0, 4}}, 0, 0, u"]Q301"},
    {"Fnc1FirstAfterEci", 1, false, 0, {{7, 4}, {26, 8}, {5, 4}, {0, 4}}, 0, 0, u"]Q4\\000026"},
    {"Fnc1FirstPercentIsSeparator",
     1,
     false,
     0,
     {{5, 4}, {2, 4}, {6, 9}, {1 * 45 + 38, 11}, {10 * 45 + 38, 11}, {38 * 45 + 2, 11}, {0, 4}},
     0,
     0,
     u"]Q31\x1d"
     u"A%2"},
    {"Fnc1Second", 1, false, 0, {{9, 4}, {37, 8}, {1, 4}, {1, 10}, {7, 4}, {0, 4}}, 0, 0, u"]Q57"},
    {"StructuredAppend", 1, false, 0, {{3, 4}, {0x21, 8}, {0x55, 8}}, 0, 10, u""},
    {"InvalidMode", 1, false, 0, {{6, 4}, {0, 12}}, 0, 5, u""},
    {"AlphanumericFinalValueOutsideTable", 1, false, 0, {{2, 4}, {1, 9}, {45, 6}}, 0, 5, u""},
    {"AlphanumericPairOutsideTable", 1, false, 0, {{2, 4}, {2, 9}, {2025, 11}}, 0, 5, u""},
    {"CountPastTheStream", 1, false, 0, {{4, 4}, {200, 8}, {'x', 8}}, 0, 5, u""},
    {"MicroM1PartialTerminator", 1, true, 0, {{3, 3}, {123, 10}, {0, 4}, {0, 3}}, 3, 0, u"]Q1123"},
    {"MicroM2Alphanumeric", 2, true, 0, {{1, 1}, {2, 3}, {10 * 45 + 11, 11}, {0, 5}}, 5, 0, u"]Q1AB"},
    {"MicroM4Byte", 4, true, 1, {{2, 3}, {2, 5}, {'h', 8}, {'i', 8}, {0, 9}}, 14, 0, u"]Q1hi"},
    {"MicroReservedMode", 4, true, 0, {{5, 3}, {1, 5}, {0, 8}}, 16, -5, u""},
};

// The test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Streams, Parse, testing::ValuesIn(parseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// Version 40-L holds 7089 digits: the longest text of any symbol must be accepted whole.
TEST(ParseLimits, FullCapacityNumericSymbol) {
    // Numeric mode with a 14-bit count, then 7089 / 3 = 2363 ten-bit groups: 4 + 14 + 23630 =
    // 23648 bits, exactly 2956 codewords.
    Bits bits = {{1, 4}, {7089, 14}};
    for (int i = 0; i < 7089 / 3; ++i)
        bits.push_back({i % 1000, 10});
    Stream s(40, false, 0, bits, 2956);
    ASSERT_EQ(s.parse(), 0);
    EXPECT_EQ(s.p->TextLength, 3 + 7089);
    // Group i is i % 1000 written as three digits, so the last digit is that of the last group,
    // 2362: '2'.
    EXPECT_EQ(s.p->TextUnits[3 + 7088], '0' + (7089 / 3 - 1) % 10);
}

// A stream of nothing but ECI designators would write 7 units per 12 bits: it must stop at the end of
// the text buffer with an invalid-stream answer.
TEST(ParseLimits, EciFloodStopsAtTheTextBuffer) {
    Bits bits;
    // Each field is mode 7 in 4 bits followed by designator 3 in 8. 1970 of them fill 23640 of the
    // 23648 bits and would write 13790 units if none stopped.
    for (int i = 0; i < 1970; ++i)
        bits.push_back({(7 << 8) | 3, 12});
    Stream s(40, false, 0, bits, 2956);
    EXPECT_EQ(s.parse(), 5);
    EXPECT_LE(s.p->TextLength, MaxTextUnits - 1);
}

TEST(ParseLimits, TooManyDigitsForTheBuffer) {
    // A count one digit above version 40-L's capacity is refused before any digit is read.
    Stream s(40, false, 0, {{1, 4}, {7090, 14}}, 2956);
    EXPECT_EQ(s.parse(), 5);
}

// Random streams of every kind of symbol end with an answer, never past the stream or the text buffer.
TEST(ParseLimits, RandomStreamsStayInBounds) {
    // Fixed seed, so a failing trial repeats.
    std::mt19937 rng(7);
    const auto p = std::make_unique<Proection>();
    TQRParser parser;
    for (int trial = 0; trial < 3000; ++trial) {
        // Every fourth trial is a Micro QR symbol, with versions 1 to 4 and at most 16 codewords.
        // The others take versions 1 to 40 and up to MaxDataCapacity codewords.
        const bool micro = trial % 4 == 0;
        p->Micro = micro;
        p->Version = micro ? 1 + static_cast<int>(rng() % 4) : 1 + static_cast<int>(rng() % 40);
        p->ECIndex = static_cast<int>(rng() % 3);
        parser.DataCodewords = 1 + static_cast<int>(rng() % (micro ? 16 : MaxDataCapacity));
        // Only the first DataCodewords bytes are refreshed. Bytes after them keep earlier trials'
        // values, which the parser must not read.
        for (int i = 0; i < parser.DataCodewords; ++i)
            p->Codewords[i] = static_cast<uint8_t>(rng());
        p->BitPos = 0;
        p->TextLength = 0;
        const int r = parser.convert2res(p.get());
        // The only answers allowed are the four the table uses.
        ASSERT_TRUE(r == 0 || r == 5 || r == 10 || r == -5) << r;
        ASSERT_LE(p->TextLength, MaxTextUnits - 1);
        // The read position may reach the end of the stream but never pass it.
        ASSERT_LE(p->BitPos, 8 * parser.DataCodewords);
    }
}

TEST(ParseLimits, BitsToIntReadsBigEndianAcrossBytes) {
    const uint8_t data[] = {0xA5, 0x3C};
    // From bit 4, eight bits of 1010 0101 0011 1100 are 0101 0011 = 0x53. A zero-bit read gives 0.
    EXPECT_EQ(TQRParser::bitsToInt(data, 4, 8), 0x53);
    EXPECT_EQ(TQRParser::bitsToInt(data, 0, 0), 0);
}

} // namespace
