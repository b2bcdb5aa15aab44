/*
 * Tests the Intelligent Mail reading pieces: the 13-bit character table and its lookups, the
 * big-number arithmetic, whole-symbol decoding and repair of damaged bars. Each decoding test
 * takes a Mail, has libzint encode its input, reduces the grid to 65 bar states with
 * pt::barStates, and hands those to TDecodeUSPS::Decode. The decoded fields, joined with dashes,
 * are compared with Mail::text. Repair tests flip state bits in the good bars and raise or lower
 * the tolerance with SetMaxWrongCount before each Decode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "linear/postal/usps.h"
#include "postal_reads.h"

namespace {

// The tracking code and routing code of one Intelligent Mail symbol, as libzint takes them.
struct Mail {
    std::string tracking;
    std::string routing;
    // libzint takes the routing code after a dash, and only when there is one.
    std::string input() const { return routing.empty() ? tracking : tracking + "-" + routing; }
    // Same layout as the decoded fields; an empty routing code leaves a trailing dash, e.g.
    // "01234567094987654321" gives "01-234-567094-987654321-".
    std::string text() const {
        return tracking.substr(0, 2) + "-" + tracking.substr(2, 3) + "-" + tracking.substr(5, 6) + "-" +
               tracking.substr(11, 9) + "-" + routing;
    }
};

std::vector<uint8_t> imbBars(const Mail& m) {
    return pt::barStates(pt::postal(BARCODE_USPS_IMAIL, m.input()));
}

// Joins the decoder's fields in the order Mail::text writes them, so a decode can be compared with
// one string.
std::string fields(const TDecodeUSPS& u) {
    return std::string(u.BarcodeId) + "-" + u.ServiceTypeId + "-" + u.MailerId + "-" + u.SerialNumber + "-" +
           u.RoutingCode;
}

TEST(UspsTables, CharacterTableFollowsTheConstructionRule) {
    int fives = 0, twos = 0;
    // The first 1287 entries must have five ones and the last 78 two; each must map back to its
    // own index uninverted, and its 13-bit complement must map back marked inverted.
    for (int i = 0; i < 1365; ++i) {
        const int c = TableD(i);
        const int ones = __builtin_popcount(static_cast<unsigned>(c));
        (i < 1287 ? fives : twos) += ones == (i < 1287 ? 5 : 2);
        uint16_t index;
        bool inverted;
        ASSERT_TRUE(ToTableD(static_cast<uint16_t>(c), index, inverted));
        EXPECT_EQ(index, i);
        EXPECT_FALSE(inverted);
        ASSERT_TRUE(ToTableD(static_cast<uint16_t>(~c & 0x1FFF), index, inverted));
        EXPECT_TRUE(inverted);
    }
    EXPECT_EQ(fives, 1287);
    EXPECT_EQ(twos, 78);
    // Every 13-bit pattern with a right count of ones is a character or an inverted one.
    int valid = 0;
    // 2730 patterns are valid: those with 5, 8, 2 or 11 ones, which is 1287 + 1287 + 78 + 78, the
    // characters and their complements.
    for (int c = 0; c < 8192; ++c)
        valid += TestTableD(static_cast<uint16_t>(c));
    EXPECT_EQ(valid, 2730);
    EXPECT_EQ(TestCount(5), 0);
    EXPECT_EQ(TestCount(13), 2);
    EXPECT_EQ(TestCount(0), 2);
    EXPECT_EQ(TestCount(4), 1);
}

TEST(UspsTables, BigNumberArithmetic) {
    TBinaryData b;
    b.Zero_Int();
    // The product is about 1.365e12, so the value must hold more than 32 bits.
    b.Add_Int(1000100001);
    b.Mul_Int(1365);
    // A negative addend subtracts.
    b.Add_Int(-1);
    EXPECT_EQ(b.Compare_Int(1000100001), 1);
    // 1000100001 * 1365 - 1 = 1000100000 * 1365 + 1364, so division by 1365 must return the
    // remainder 1364 and leave the quotient 1000100000.
    EXPECT_EQ(b.Div_Int(1365), 1364);
    EXPECT_EQ(b.Compare_Int(1000100000), 0);
    b.Add_Int(-1000100000);
    EXPECT_EQ(b.Compare_Int(0), 0);
}

// Every routing length, and data values at the edges of the routing ranges, read as libzint writes them.
class UspsDecode : public ::testing::TestWithParam<Mail> {};

TEST_P(UspsDecode, ReadsLibzintBarsBothWays) {
    const Mail m = GetParam();
    std::vector<uint8_t> bars = imbBars(m);
    ASSERT_EQ(bars.size(), 65u);
    TDecodeUSPS u;
    ASSERT_TRUE(u.Decode(bars.data())) << "reason " << u.Reason;
    EXPECT_EQ(fields(u), m.text());
    EXPECT_EQ(u.Reversed, 0);
    // Upside down: bar order reversed, ascenders and descenders exchanged.
    std::vector<uint8_t> turned(bars.rbegin(), bars.rend());
    for (uint8_t& b : turned)
        b = b == 1 ? 2 : b == 2 ? 1 : b;
    ASSERT_TRUE(u.Decode(turned.data()));
    EXPECT_EQ(fields(u), m.text());
    EXPECT_EQ(u.Reversed, 1);
}

// Routing codes of 0, 5, 9 and 11 digits, each with all-zero data and with data at the high end of
// the ranges.
INSTANTIATE_TEST_SUITE_P(
    Routing, UspsDecode,
    ::testing::Values(Mail{"01234567094987654321", ""}, Mail{"01234567094987654321", "01234"},
                      Mail{"01234567094987654321", "012345678"}, Mail{"01234567094987654321", "01234567891"},
                      Mail{"00000000000000000000", ""}, Mail{"00000000000000000000", "00000"},
                      Mail{"00000000000000000000", "000000000"}, Mail{"00000000000000000000", "00000000000"},
                      Mail{"94999999999999999999", "99999999999"}, Mail{"53123999999999999999", "99999"}));

TEST(UspsRepair, OneFlippedBarNeedsTheTolerance) {
    const Mail m{"01234567094987654321", "01234567891"};
    const std::vector<uint8_t> good = imbBars(m);
    int repaired = 0;
    for (int bar = 0; bar < 65; ++bar) {
        for (int side = 1; side <= 2; ++side) {
            std::vector<uint8_t> bad = good;
            // Side 1 toggles the ascender bit and side 2 the descender bit, so each of the 65 bars
            // is damaged in two ways, 130 cases in all.
            bad[static_cast<size_t>(bar)] ^= static_cast<uint8_t>(side);
            TDecodeUSPS u;
            u.SetMaxWrongCount(0);
            // With no tolerance, any single flipped half-bar must be refused.
            EXPECT_FALSE(u.Decode(bad.data())) << bar;
            u.SetMaxWrongCount(1);
            if (u.Decode(bad.data())) {
                EXPECT_EQ(fields(u), m.text()) << "bar " << bar;
                ++repaired;
            }
        }
    }
    // A repair is refused only when two candidates pass the frame check with different data.
    EXPECT_GT(repaired, 120);
}

TEST(UspsRepair, DamageUpToTheLimit) {
    const Mail m{"01234567094987654321", "012345678"};
    const std::vector<uint8_t> good = imbBars(m);
    std::mt19937 rng(11);
    int read = 0, wrong = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<uint8_t> bad = good;
        // Three bars of three different characters' ascenders.
        std::vector<int> chars;
        // The 200-draw limit keeps the loop finite even if the random bars keep landing on
        // characters already used.
        for (int k = 0; static_cast<int>(chars.size()) < 3 && k < 200; ++k) {
            const int bar = static_cast<int>(rng() % 65);
            const int c = kImbAscender[bar].character;
            bool used = false;
            for (int d : chars)
                used = used || d == c;
            if (used) continue;
            chars.push_back(c);
            bad[static_cast<size_t>(bar)] ^= 1;
        }
        TDecodeUSPS u;
        u.SetMaxWrongCount(4);
        if (u.Decode(bad.data())) {
            ++read;
            wrong += fields(u) != m.text();
        }
        u.SetMaxWrongCount(2);
        // A tolerance below the damage may refuse the symbol, but it must never return wrong
        // fields.
        EXPECT_FALSE(u.Decode(bad.data()) && fields(u) != m.text());
    }
    EXPECT_GT(read, 30);
    EXPECT_EQ(wrong, 0);
}

TEST(UspsRepair, HopelessOrBadInputFails) {
    // All-zero bars give no valid character, which must be reported as rr_USPS_Wrong_1.
    std::vector<uint8_t> bars(65, 0); // every character empty
    TDecodeUSPS u;
    u.SetMaxWrongCount(4);
    EXPECT_FALSE(u.Decode(bars.data()));
    EXPECT_EQ(u.Reason, rr_USPS_Wrong_1);
    bars = imbBars({"01234567094987654321", ""});
    // A state of 4 is outside the four bar states and must be refused as rr_USPS_Barcode.
    bars[10] = 4;
    EXPECT_FALSE(u.Decode(bars.data()));
    EXPECT_EQ(u.Reason, rr_USPS_Barcode);
    // The tolerance is held between 0 and 4.
    u.SetMaxWrongCount(9);
    EXPECT_EQ(u.MaxWrongCount, 4);
    u.SetMaxWrongCount(-3);
    EXPECT_EQ(u.MaxWrongCount, 0);
}

} // namespace
