/*
 * Checks the four-state Reed-Solomon correction and layout helpers of the linear decoder against
 * rows whose correct letters are known. damage() corrupts distinct groups of a good row, and the
 * parameterised test hands it to DecodeRS_NZP or DecodeRS_AUP: it expects either the exact count
 * of repaired groups with the row restored, or kRsUncorrectable with the letters untouched. The
 * layout tests turn a 69-bar row upside down for Normalize_NZP and build field bits by hand for
 * Format_NZP. The last test compares NZP_Mul_Ln and NZP_Div_Ln with pt::gfMul.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "linear/decoder.h"
#include "linear/postal/fourstate.h"
#include "postal_reads.h"

namespace {

// Changes `count` different groups (of `groups`, bar of group g = first + 3 g) to another value.
std::string damage(std::string l, int first, int groups, int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> order(static_cast<size_t>(groups));
    for (int g = 0; g < groups; ++g)
        order[static_cast<size_t>(g)] = g;
    // After the shuffle the first `count` entries name distinct groups, so count must not exceed
    // groups; the seed makes each run repeatable.
    std::shuffle(order.begin(), order.end(), rng);
    for (int i = 0; i < count; ++i) {
        const int bar = first + 3 * order[static_cast<size_t>(i)];
        // One of the three bars of the group is picked, e.g. first 2 and group 4 give bar 14 plus
        // 0 to 2.
        const size_t at = static_cast<size_t>(bar + static_cast<int>(rng() % 3));
        // Adding 1 to 3 modulo 4 never gives back the old value, so every chosen group really
        // changes.
        l[at] = pt::kLetters[(pt::letterValue(l[at]) + 1 + static_cast<int>(rng() % 3)) & 3];
    }
    return l;
}

std::unique_ptr<T_L_Decoder> engine() {
    return std::make_unique<T_L_Decoder>();
}

struct Damage {
    int bars;
    int groups;
    bool corrected;
};

class FourStateCorrection : public ::testing::TestWithParam<Damage> {};

TEST_P(FourStateCorrection, WithinTheCodeOrRefused) {
    const Damage d = GetParam();
    auto e = engine();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // The 37-bar rows come from AusPost numbers, e.g. seed 1 gives 10000000 + 7919 =
        // "10007919".
        const std::string good =
            d.bars == 69 ? pt::symbol69(seed)
                         : pt::letters(pt::barStates(
                               pt::postal(BARCODE_AUSPOST, std::to_string(10000000 + 7919 * seed))));
        ASSERT_EQ(good.size(), static_cast<size_t>(d.bars));
        // The 69-bar row is split into 23 groups from bar 0; the 37-bar row into 11 groups
        // covering bars 2 to 34.
        std::string l = damage(good, d.bars == 69 ? 0 : 2, d.bars == 69 ? 23 : 11, d.groups, seed);
        // The zeroed buffer ends the letters with a null, so std::string(buf) reads back exactly
        // what the decoder left in place.
        char buf[256] = {};
        std::copy(l.begin(), l.end(), buf);
        const int r = d.bars == 69 ? e->DecodeRS_NZP(buf) : e->DecodeRS_AUP(buf);
        if (d.corrected) {
            EXPECT_EQ(r, d.groups) << seed;
            EXPECT_EQ(std::string(buf), good) << seed;
        } else {
            EXPECT_EQ(r, kRsUncorrectable) << seed;
            EXPECT_EQ(std::string(buf), l) << "letters stay as read";
        }
    }
}

// The 69-bar row must correct up to 4 damaged groups and refuse 5; the 37-bar row is checked up to
// 2.
INSTANTIATE_TEST_SUITE_P(Groups, FourStateCorrection,
                         ::testing::Values(Damage{69, 0, true}, Damage{69, 1, true}, Damage{69, 2, true},
                                           Damage{69, 3, true}, Damage{69, 4, true}, Damage{69, 5, false},
                                           Damage{37, 0, true}, Damage{37, 1, true}, Damage{37, 2, true}),
                         [](const ::testing::TestParamInfo<Damage>& i) {
                             return std::to_string(i.param.bars) + "bars_" + std::to_string(i.param.groups);
                         });

TEST(FourStateLayout, UpsideDownRowIsTurnedUpright) {
    const std::string good = pt::symbol69(3);
    std::string turned(good.rbegin(), good.rend());
    for (char& c : turned)
        c = c == 'A' ? 'D' : c == 'D' ? 'A' : c;
    char buf[70] = {};
    std::copy(turned.begin(), turned.end(), buf);
    ASSERT_EQ(Normalize_NZP(buf), 0);
    EXPECT_EQ(std::string(buf), good);
    buf[0] = 'A';
    // The same row with its first bar changed to 'A' is refused with -1.
    EXPECT_EQ(Normalize_NZP(buf), -1);
}

TEST(FourStateLayout, FieldsOfThe69BarSymbol) {
    // Bits of the 21 data groups in field order: field k filled with a pattern the test can predict.
    const int widths[9] = {7, 7, 4, 5, 5, 17, 1, 2, 30};
    const long values[9] = {99, 12, 9, 31, 17, 98765, 1, 3, 987654321};
    std::string bits;
    for (int f = 0; f < 9; ++f)
        for (int b = widths[f] - 1; b >= 0; --b)
            bits += static_cast<char>('0' + ((values[f] >> b) & 1));
    bits.resize(126, '0');
    // Data group i goes to group position order[i], so groups 1-4, then 18-21, then 5-17; groups 0
    // and 22 keep their 'T' letters.
    const int order[21] = {1, 2, 3, 4, 18, 19, 20, 21, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    std::string l(69, 'T');
    for (int i = 0; i < 21; ++i)
        for (int b = 0; b < 3; ++b) {
            // Each bar carries two bits, high first, e.g. field 99 is 1100011, so bar 3 gets
            // kLetters[3].
            const int v = (bits[static_cast<size_t>(6 * i + 2 * b)] - '0') * 2 +
                          (bits[static_cast<size_t>(6 * i + 2 * b + 1)] - '0');
            l[static_cast<size_t>(3 * order[i] + b)] = pt::kLetters[v];
        }
    char buf[256] = {};
    std::copy(l.begin(), l.end(), buf);
    auto e = engine();
    const int n = e->Format_NZP(buf);
    // Format_NZP writes the fields into the buffer and returns its length; the field 9 is shown as
    // "09".
    const std::string expect = "\r\n99 / 12 / 09 / 31 / 17 / 98765 / 1 / 3 / 987654321";
    EXPECT_EQ(std::string(buf), expect);
    EXPECT_EQ(n, static_cast<int>(expect.size()));
}

TEST(FourStateLayout, FieldArithmetic) {
    EXPECT_EQ(NZP_Mul_Ln(0, 5), 0);
    // Every pair of nonzero values below 64 must multiply as pt::gfMul does, and division must
    // undo that multiplication.
    for (int a = 1; a < 64; ++a) {
        for (int b = 1; b < 64; ++b) {
            ASSERT_EQ(NZP_Mul_Ln(static_cast<uint8_t>(a), static_cast<uint8_t>(b)), pt::gfMul(a, b));
            ASSERT_EQ(NZP_Div_Ln(static_cast<uint8_t>(pt::gfMul(a, b)), static_cast<uint8_t>(b)), a);
        }
    }
}

} // namespace
