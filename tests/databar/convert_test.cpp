// DataBar Expanded data: bit strings through the encodation methods, field by field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "linear/decoder.h"

namespace {

// Bits written as '0' and '1' (other characters are only for reading) into 12-bit data characters
// behind a check character, the last one padded with the given pattern.
std::vector<int> characters(const std::string& text, const std::string& pad = "00100") {
    std::string bits;
    for (char c : text)
        if (c == '0' || c == '1') bits += c;
    for (size_t i = 0; bits.size() % 12 != 0; ++i)
        bits += pad[i % pad.size()];
    std::vector<int> values = {0};
    for (size_t p = 0; p < bits.size(); p += 12)
        values.push_back(std::stoi(bits.substr(p, 12), nullptr, 2));
    return values;
}

std::string bitsOf(int value, int count) {
    std::string s;
    for (int b = count - 1; b >= 0; --b)
        s += ((value >> b) & 1) ? '1' : '0';
    return s;
}

struct Decoded {
    std::string text;
    int linked;
};

Decoded decodation(const std::vector<int>& values) {
    auto d = std::make_unique<T_L_Decoder>();
    Decoded r;
    r.linked = d->decodation_RSS_E_(values.data(), static_cast<int>(values.size()));
    r.text.assign(d->Text, static_cast<size_t>(d->TextLen));
    return r;
}

// The compressed GTIN 90012345678908 as four 3-digit groups.
const std::string kGtin = bitsOf(1, 10) + bitsOf(234, 10) + bitsOf(567, 10) + bitsOf(890, 10);

struct MethodCase {
    const char* name;
    std::string bits;
    std::string pad;
    std::string text;
};

class ExpandedMethods : public ::testing::TestWithParam<MethodCase> {};

TEST_P(ExpandedMethods, Text) {
    EXPECT_EQ(decodation(characters(GetParam().bits, GetParam().pad)).text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandedMethods,
    ::testing::Values(
        MethodCase{"Weight3103", "0 0100" + kGtin + bitsOf(1750, 15), "0", "01900123456789083103001750"},
        MethodCase{"Weight3202", "0 0101" + kGtin + bitsOf(9999, 15), "0", "01900123456789083202009999"},
        MethodCase{"Weight3203", "0 0101" + kGtin + bitsOf(10000, 15), "0", "01900123456789083203000000"},
        MethodCase{"NoDate", "0 0111000" + kGtin + bitsOf(201750, 20) + bitsOf(38400, 16), "0",
                   "01900123456789083102001750"},
        MethodCase{"ExpiryDate", "0 0111111" + kGtin + bitsOf(1750, 20) + bitsOf(10 * 384 + 2 * 32 + 12, 16),
                   "0", "0190012345678908320000175017100312"},
        // Nine price digits: four pairs and the last digit packed in the 4 bits left, as digit + 1.
        MethodCase{"Price3922OddDigits",
                   "0 01100 00" + kGtin + "10" + bitsOf(21, 7) + bitsOf(45, 7) + bitsOf(69, 7) +
                       bitsOf(93, 7) + bitsOf(10, 4),
                   "0", "01900123456789083922123456789"},
        // The price is general-purpose data: a later field follows it after FNC1.
        MethodCase{"Price3932ThenField",
                   "0 01101 00" + kGtin + "00" + bitsOf(978, 10) + bitsOf(21, 7) +
                       bitsOf(3 * 11 + 10 + 8, 7) + bitsOf(11 + 8, 7),
                   "0", "0190012345678908393097812310"},
        MethodCase{"Gtin",
                   "0 1 00" + bitsOf(0, 4) + bitsOf(123, 10) + bitsOf(456, 10) + bitsOf(789, 10) +
                       bitsOf(12, 10),
                   "0000", "0101234567890128"},
        MethodCase{"GtinDigitUnchecked",
                   "0 1 00" + bitsOf(12, 4) + bitsOf(0, 10) + bitsOf(0, 10) + bitsOf(0, 10) + bitsOf(0, 10),
                   "0000", "01<0000000000004"},
        MethodCase{"PairOfFnc1AndZero", "0 00 00" + bitsOf(118, 7), "0000", "0"},
        MethodCase{"Alphanumeric", "0 00 00 0000" + bitsOf(32, 6) + bitsOf(5, 5) + bitsOf(62, 6), "00100",
                   "A0/"},
        // FNC1 in alphanumeric mode latches to numeric; a printer that latches again with 000 before
        // the next field's digits is read the same.
        MethodCase{"Fnc1AfterLetterThenDigits",
                   "0 00 00" + bitsOf(1 * 11 + 2 + 8, 7) + "0000" + bitsOf(32, 6) + bitsOf(15, 5) +
                       bitsOf(4 * 11 + 2 + 8, 7) + bitsOf(2 * 11 + 1 + 8, 7),
                   "0000", "12A4221"},
        MethodCase{"Fnc1AfterLetterLatchedAgain",
                   "0 00 00" + bitsOf(1 * 11 + 2 + 8, 7) + "0000" + bitsOf(32, 6) + bitsOf(15, 5) + "000" +
                       bitsOf(4 * 11 + 2 + 8, 7) + bitsOf(2 * 11 + 1 + 8, 7),
                   "0000", "12A4221"},
        MethodCase{"Iso646", "0 00 00 0000 00100" + bitsOf(89, 7) + bitsOf(90, 7) + bitsOf(233, 8), "00100",
                   "Za\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExpandedData, LinkageFlagIsTheFirstBit) {
    EXPECT_EQ(decodation(characters("1 00 00" + bitsOf(20, 7), "0000")).linked, 1);
    EXPECT_EQ(decodation(characters("0 00 00" + bitsOf(20, 7), "0000")).linked, 0);
}

TEST(ExpandedData, MissingFieldKeepsWhatWasWritten) {
    // The compressed GTIN is cut after its first group: only what it wrote stays.
    const std::vector<int> values = characters("0 0100" + bitsOf(1, 10) + bitsOf(234, 10), "0");
    EXPECT_EQ(decodation(std::vector<int>(values.begin(), values.begin() + 3)).text, "019001");
}

} // namespace
