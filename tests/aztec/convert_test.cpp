// The codeword bit stream (stuffed bits dropped on reading) and the text modes, entered at the
// codeword boundary.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "aztec/word_stream.h"

namespace {

using Code = std::pair<int, int>; // value, bits

// Builds the data codewords of `codes` as a symbol stores them: b-bit words, a word whose first b - 1
// bits are equal carries the complement as its last bit, the last word padded with ones.
std::vector<unsigned short> Stuff(const std::vector<Code>& codes, int b) {
    // Flattens every code most significant bit first into one list of single bits, so that
    // codeword boundaries can fall anywhere inside a code.
    std::vector<int> bits;
    for (const Code& c : codes)
        for (int i = c.second - 1; i >= 0; --i)
            bits.push_back((c.first >> i) & 1);
    std::vector<unsigned short> words;
    size_t at = 0;
    while (at < bits.size()) {
        unsigned value = 0;
        int taken = 0;
        // Takes b - 1 data bits; once the list runs out each missing bit is a 1, which is how the
        // last word gets padded with ones.
        for (; taken < b - 1; ++taken)
            value = (value << 1) | (at < bits.size() ? bits[at++] : 1);
        const unsigned head = value;
        // Example with b = 6: a head of 00000 becomes word 000001 (1) and 11111 becomes 111110
        // (62). In both cases no data bit is consumed for the last position, so the following data
        // starts the next word.
        if (head == 0 || head == (1u << (b - 1)) - 1) {
            value = (value << 1) | (head == 0 ? 1 : 0);
        } else {
            value = (value << 1) | (at < bits.size() ? bits[at++] : 1);
        }
        words.push_back(static_cast<unsigned short>(value));
    }
    return words;
}

std::string Decode(const std::vector<unsigned short>& words, int b) {
    // One word more than the data holds, because the stream keeps a look-ahead word just past its
    // capacity.
    std::vector<unsigned short> storage(words.size() + 1);
    az::T_AZ_WordStream stream;
    // With fill set, reads past the end return ones; the check at the end of
    // StuffedBitsAreDroppedOnReading relies on this.
    stream.fill = true;
    stream.useH = true;
    stream.Init(storage.data(), b);
    stream.SetCapacity(static_cast<int>(words.size()));
    // Clear comes after Init and SetCapacity, so appending starts at the first word.
    stream.Clear();
    for (unsigned short w : words)
        for (int i = b - 1; i >= 0; --i)
            stream.AppendBit((w >> i) & 1);
    az::AZParseMap map;
    map.stream = &stream;
    map.ParseMap();
    // The length comes from GetLength, not from the terminator, so embedded NUL bytes such as the
    // one in ByteShiftShort survive. A null buffer is treated as empty.
    return std::string(map.text.c_str() ? map.text.c_str() : "", map.text.GetLength());
}

struct TextCase {
    const char* name;
    std::vector<Code> codes;
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

Code U(int v) {
    return {v, 5};
}
Code D(int v) {
    return {v, 4};
}

class TextModes : public testing::TestWithParam<TextCase> {};

TEST_P(TextModes, DecodeToTheirBytes) {
    const TextCase& c = GetParam();
    // Each case runs at four codeword sizes so that stuffed bits land at different points in the
    // same code sequence.
    for (int b : {6, 8, 10, 12})
        EXPECT_EQ(Decode(Stuff(c.codes, b), b), c.expected) << b << "-bit codewords";
}

// U(31) is the byte shift. In the long form, a zero 5-bit length is followed by an 11-bit count
// minus 31. For example, 40 bytes give 9, and 31 bytes give 0.
std::vector<Code> ByteRun(int count, int longForm) {
    std::vector<Code> codes = {U(31)};
    if (longForm) {
        codes.push_back(U(0));
        codes.push_back({count - 31, 11});
    } else {
        codes.push_back(U(count));
    }
    for (int i = 0; i < count; ++i)
        codes.push_back({(i * 37) & 255, 8});
    return codes;
}

std::string RunBytes(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>((i * 37) & 255);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TextModes,
    testing::Values(TextCase{"UpperLatchLower", {U(2), U(3), U(28), U(4)}, "ABc"},
                    TextCase{"LowerUpperShift", {U(28), U(2), U(28), U(3), U(4)}, "aBc"},
                    TextCase{"PunctShiftPair", {U(0), U(4), U(2)}, ", A"},
                    TextCase{"Fnc1ThenDigits",
                             {U(0), U(0), {0, 3}, U(30), D(2), D(3)},
                             "\x1d"
                             "01"},
                    TextCase{"EciFlagDropped", {U(0), U(0), {2, 3}, D(2), D(5), U(2)}, "A"},
                    TextCase{"MixedPunctLatchBackToUpper", {U(29), U(30), U(6), U(31), U(2)}, "!A"},
                    TextCase{"MixedControlBytes",
                             {U(29), U(2), U(15), U(20), U(27), U(29), U(3)},
                             "\x01\x1b@\x7f"
                             "B"},
                    TextCase{"ByteShiftShort",
                             {U(31), U(3), {0, 8}, {0x41, 8}, {0xFF, 8}, U(2)},
                             std::string("\0A\xff", 3) + "A"},
                    TextCase{"ByteShiftLong", ByteRun(40, 1), RunBytes(40)},
                    TextCase{"ByteShiftThirtyOne", ByteRun(31, 1), RunBytes(31)},
                    TextCase{"DigitUpperShift", {U(30), D(15), U(2), D(3), D(4), D(12), D(13)}, "A12,."},
                    TextCase{"DigitLatchBack", {U(30), D(11), D(1), D(14), U(26)}, "9 Y"},
                    TextCase{"PunctPairs", {U(0), U(2), U(0), U(3), U(0), U(5)}, "\r\n. : "}));

TEST(WordStream, StuffedBitsAreDroppedOnReading) {
    // Six-bit codewords 1 (00000 1), 62 (11111 0), 0, 63 lose their last bit; 2 keeps all six.
    const unsigned short words[5] = {1, 62, 0, 63, 2};
    std::vector<unsigned short> storage(6);
    az::T_AZ_WordStream stream;
    stream.fill = true;
    stream.useH = true;
    stream.Init(storage.data(), 6);
    stream.SetCapacity(5);
    stream.Clear();
    for (unsigned short w : words)
        for (int i = 5; i >= 0; --i)
            stream.AppendBit((w >> i) & 1);
    // Rewinds to the start and turns reading with stuffing on, so each all-equal head drops its
    // complement bit.
    stream.Seek(0, 0);
    stream.useH = false;
    stream.stuffing = true;
    std::string bits;
    while (!stream.EndOfStream())
        bits += stream.GetBit() ? '1' : '0';
    EXPECT_EQ(bits, "00000"
                    "11111"
                    "00000"
                    "11111"
                    "000010");
    // Past the end every bit is the fill bit.
    EXPECT_EQ(stream.GetBitsL(3), 7);
}

// Uses 4-bit words with room for two. The twenty appended ones fill 8 bits and the rest are
// discarded.
TEST(WordStream, AppendsStopAtTheCapacity) {
    std::vector<unsigned short> storage(3, 0);
    az::T_AZ_WordStream stream;
    stream.fill = false;
    stream.useH = false;
    stream.Init(storage.data(), 4);
    stream.SetCapacity(2);
    stream.Clear();
    for (int i = 0; i < 20; ++i)
        stream.AppendBit(true);
    EXPECT_EQ(stream.Length(), 8);
    // Each stored word is 1111, which is 15.
    EXPECT_EQ(storage[0], 15);
    EXPECT_EQ(storage[1], 15);
    EXPECT_EQ(storage[2], 0); // the look-ahead word is preset, never written past
}

} // namespace
