/*
 * Tests the PDF417 Reed-Solomon decoder T_RS over GF(929), mostly on real codeword streams read
 * back from libzint symbols through pdf417_symbols. Codewords are reversed into power order, with
 * the last check codeword at index 0. They are damaged with a seeded mix of errors and erasures,
 * decoded with DeCode_Berlecamp_Erasure_PDF and compared with the original. For check counts
 * libzint does not produce, encodeSequence builds systematic sequences from GFPolinom_A. Further
 * tests pin the generator polynomials, the rejection of bad input, the MatrixToTarin path from
 * grid to array with its erasure list, and TBreakReasonClass, which can stop a decode early.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "PDF417/gf929.h"
#include "PDF417/reed_solomon.h"
#include "pdf417_symbols.h"

namespace {

using pdf417test::encodeAndRead;
using pdf417test::ReadSymbol;

// A sequence in power order (index = power of x, the last check codeword first).
std::vector<int> powerOrder(const std::vector<int>& reading) {
    // The last check codeword ends the reading order, so reversing puts it at power 0.
    return {reading.rbegin(), reading.rend()};
}

// Systematic sequence for any supported check count (also the odd composite ones): data x^k plus the
// negated remainder by the generator.
std::vector<int> encodeSequence(const std::vector<int>& data, int k) {
    std::vector<int> g(static_cast<size_t>(k) + 1);
    // GFPolinom_A returns 1 for a supported k and fills g with k + 1 coefficients, leading g[k] =
    // 1 included.
    EXPECT_EQ(GFPolinom_A(g.data(), k), 1);
    const int n = static_cast<int>(data.size()) + k;
    std::vector<int> c(static_cast<size_t>(n), 0);
    // data[0] lands at power n - 1, so the data occupy powers k..n-1, that is data * x^k.
    for (size_t i = 0; i < data.size(); ++i)
        c[static_cast<size_t>(n - 1) - i] = data[i];
    std::vector<int> rem(c);
    // Long division from the top power down. Subtracting f * g shifted by i - k clears rem[i]
    // because g[k] = 1, leaving the remainder in rem[0..k-1].
    for (int i = n - 1; i >= k; --i) {
        const int f = rem[static_cast<size_t>(i)];
        for (int j = 0; j <= k; ++j) {
            auto& r = rem[static_cast<size_t>(i - k + j)];
            r = Minus_929(static_cast<short>(r),
                          Mul_929(static_cast<short>(f), static_cast<short>(g[static_cast<size_t>(j)])));
        }
    }
    for (int i = 0; i < k; ++i)
        c[static_cast<size_t>(i)] = adj_929(static_cast<short>(rem[static_cast<size_t>(i)])) % GF929;
    return c;
}

struct Damage {
    std::vector<int> erasures;
    // Only codewords whose value actually changed count here, which is what a successful decode
    // reports.
    int changed = 0; // codewords that differ from the original after the damage
};

// Distinct random positions: the first `errors` get a wrong value, the next `erasures` become 0 and are
// listed as erasures (as the grid reader does with unread cells).
Damage damage(std::vector<int>& c, int errors, int erasures, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> positions(c.size());
    std::iota(positions.begin(), positions.end(), 0);
    // After the shuffle, the first errors + erasures positions are distinct. Their total must not
    // exceed c.size().
    std::shuffle(positions.begin(), positions.end(), rng);
    Damage d;
    for (int i = 0; i < errors + erasures; ++i) {
        auto& v = c[static_cast<size_t>(positions[static_cast<size_t>(i)])];
        if (i < errors) {
            // Adding 1..928 mod 929 always changes the value and keeps it a field element. For
            // example, 928 with a draw of 0 becomes 0.
            v = (v + 1 + static_cast<int>(rng() % 928)) % GF929;
            ++d.changed;
        } else {
            // Zeroing a codeword that is already 0 lists it as an erasure without counting it as
            // changed.
            d.changed += v != 0;
            v = 0;
            d.erasures.push_back(positions[static_cast<size_t>(i)]);
        }
    }
    return d;
}

struct DamageCase {
    const char* name;
    int ecLevel;
    int columns;
    int dataBytes;
    int errors;
    int erasures;
    bool corrects;
};

class ReedSolomonOnZintSymbols : public ::testing::TestWithParam<DamageCase> {};

// k check codewords (t = k / 2) correct e errors and f erasures while 2e + f <= 2t, except f = 2t
// erasures alone (the evaluator has no room for its top coefficient); one more fails.
INSTANTIATE_TEST_SUITE_P(
    Limits, ReedSolomonOnZintSymbols,
    ::testing::Values(DamageCase{"L0_OneError", 0, 3, 20, 1, 0, true},
                      DamageCase{"L0_OneErasure", 0, 3, 20, 0, 1, true},
                      DamageCase{"L2_FourErrors", 2, 4, 60, 4, 0, true},
                      DamageCase{"L2_ThreeErrorsTwoErasures", 2, 4, 60, 3, 2, true},
                      DamageCase{"L2_SevenErasures", 2, 4, 60, 0, 7, true},
                      DamageCase{"L2_FiveErrors", 2, 4, 60, 5, 0, false},
                      DamageCase{"L2_FourErrorsOneErasure", 2, 4, 60, 4, 1, false},
                      DamageCase{"L2_EightErasuresAlone", 2, 4, 60, 0, 8, false},
                      DamageCase{"L5_ThirtyTwoErrors", 5, 10, 300, 32, 0, true},
                      DamageCase{"L5_TenErrorsFortyFourErasures", 5, 10, 300, 10, 44, true},
                      DamageCase{"L5_SixtyThreeErasures", 5, 10, 300, 0, 63, true},
                      DamageCase{"L5_ThirtyThreeErrors", 5, 10, 300, 33, 0, false},
                      DamageCase{"L5_TenErrorsFortyFiveErasures", 5, 10, 300, 10, 45, false},
                      DamageCase{"L8_TwoHundredFiftySixErrors", 8, 30, 300, 256, 0, true},
                      DamageCase{"L8_HundredErrorsThreeHundredTwelveErasures", 8, 30, 300, 100, 312, true},
                      DamageCase{"L8_TwoHundredFiftySevenErrors", 8, 30, 300, 257, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ReedSolomonOnZintSymbols, CorrectsUpToTheLimitAndRefusesOneMore) {
    const DamageCase dc = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.option1 = dc.ecLevel;
    spec.option2 = dc.columns;
    // The data bytes come from a generator seeded with the byte count, so each case encodes the
    // same symbol on every run.
    std::mt19937 rng(dc.dataBytes);
    spec.data.resize(static_cast<size_t>(dc.dataBytes));
    for (char& ch : spec.data)
        ch = static_cast<char>(rng() & 0xFF);
    const ReadSymbol read = encodeAndRead(spec);
    ASSERT_TRUE(read.ok) << read.error;
    const int n = static_cast<int>(read.codewords.size());
    // 2 << level gives 8 check codewords at level 2, 64 at level 5 and 512 at level 8.
    const int k = pdf417test::ecCount(dc.ecLevel);
    const std::vector<int> original = powerOrder(read.codewords);

    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::vector<int> c = original;
        const Damage d = damage(c, dc.errors, dc.erasures, seed);
        auto rs = std::make_unique<T_RS>();
        int result = 0;
        // The first argument is the data count n - k. The return value is mirrored into result.
        const int rc = rs->DeCode_Berlecamp_Erasure_PDF(n - k, k, c.data(), d.erasures.data(),
                                                        static_cast<int>(d.erasures.size()), result);
        EXPECT_EQ(rc, result);
        if (dc.corrects) {
            // A success reports exactly the changed codewords, so erasures of values that were
            // already 0 are not counted.
            EXPECT_EQ(rc, d.changed) << "seed " << seed;
            EXPECT_EQ(c, original) << "seed " << seed;
        } else {
            // Past the limit, either failure code is accepted. Each case runs three seeds with
            // different damage positions.
            EXPECT_TRUE(rc == T_RS::LocatorFailed || rc == T_RS::CheckFailed)
                << "seed " << seed << ": " << rc;
        }
    }
}

// An odd check count forms only k - 1 syndromes: its last codeword adds no correction power.
TEST(ReedSolomonOddCount, SevenCheckCodewordsCorrectLikeSix) {
    std::vector<int> data(20);
    std::iota(data.begin(), data.end(), 100);
    const std::vector<int> original = encodeSequence(data, 7);
    struct Case {
        int errors, erasures;
        bool corrects;
    };
    // Six syndromes give t = 3. So 2e + f <= 6 corrects, 2e + f of 7 or 8 fails, and six erasures
    // alone fail as f = 2t does in the parameterised cases.
    for (const Case& cs : {Case{1, 4, true}, Case{3, 0, true}, Case{0, 5, true}, Case{2, 3, false},
                           Case{0, 6, false}, Case{4, 0, false}}) {
        std::vector<int> c = original;
        const Damage d = damage(c, cs.errors, cs.erasures, 7);
        auto rs = std::make_unique<T_RS>();
        int result = 0;
        rs->DeCode_Berlecamp_Erasure_PDF(20, 7, c.data(), d.erasures.data(),
                                         static_cast<int>(d.erasures.size()), result);
        if (cs.corrects) {
            EXPECT_EQ(result, d.changed) << cs.errors << " errors, " << cs.erasures << " erasures";
            EXPECT_EQ(c, original);
        } else {
            EXPECT_LT(result, 0) << cs.errors << " errors, " << cs.erasures << " erasures";
        }
    }
}

TEST(ReedSolomonGenerators, EveryGeneratorIsTheProductOfItsRoots) {
    // The counts include odd ones and every level count 2^(level + 1) up to 512.
    for (int k : {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13,  14,
                  15, 16, 18, 21, 26, 32, 38, 44, 50, 64, 128, 256, 512}) {
        std::vector<int> g(static_cast<size_t>(k) + 1);
        ASSERT_EQ(GFPolinom_A(g.data(), k), 1) << k;
        EXPECT_EQ(g[static_cast<size_t>(k)], 1);
        int root = 1;
        // Each generator must vanish at 3^1..3^k and, as checked after the loop, not at 3^(k+1).
        for (int i = 1; i <= k; ++i) {
            root = root * 3 % GF929;
            EXPECT_EQ(Gorner(g.data(), k, root), 0) << "k " << k << " root 3^" << i;
        }
        EXPECT_NE(Gorner(g.data(), k, root * 3 % GF929), 0);
    }
    std::vector<int> g2(3);
    GFPolinom_A(g2.data(), 2);
    // k = 2 gives (x - 3)(x - 9) = x^2 - 12x + 27, and -12 mod 929 is 917, stored lowest power
    // first.
    EXPECT_EQ(g2, (std::vector<int>{27, 917, 1}));
    std::vector<int> untouched(20, -5);
    // Unsupported counts return 0 and leave the array untouched at -5.
    for (int k : {0, 1, 17, 20, 24, 1024}) {
        EXPECT_EQ(GFPolinom_A(untouched.data(), k), 0) << k;
    }
    EXPECT_EQ(untouched, std::vector<int>(20, -5));
}

TEST(ReedSolomonErasures, AnErasedZeroIsRestoredSilently) {
    std::vector<int> data(10, 0);
    data[3] = 77;
    // Ten data codewords with a single nonzero one and 8 check codewords give n = 18.
    const std::vector<int> original = encodeSequence(data, 8);
    std::vector<int> c = original;
    // Erase a data codeword whose value is 0 and one check codeword; damage one more.
    const int zeroPosition = static_cast<int>(c.size()) - 1;
    ASSERT_EQ(c[static_cast<size_t>(zeroPosition)], 0);
    const int erasures[2] = {zeroPosition, 0};
    const bool checkWasZero = c[0] == 0;
    c[0] = 0;
    c[5] = (c[5] + 1) % GF929;
    auto rs = std::make_unique<T_RS>();
    int result = 0;
    rs->DeCode_Berlecamp_Erasure_PDF(10, 8, c.data(), erasures, 2, result);
    // The error at c[5] always counts. The erased check codeword counts only if it was nonzero,
    // and the erased zero never does.
    EXPECT_EQ(result, checkWasZero ? 1 : 2);
    EXPECT_EQ(c, original);
}

TEST(ReedSolomonInput, SequencesItCannotHoldAreRefused) {
    auto rs = std::make_unique<T_RS>();
    // The vector is 8 longer than RS_MaxCodewords, so the first call's RS_MaxCodewords + 2
    // codewords exceed the limit while staying inside the buffer.
    std::vector<int> c(RS_MaxCodewords + 8, 0);
    int result = 0;
    EXPECT_EQ(rs->DeCode_Berlecamp_Erasure_PDF(RS_MaxCodewords, 2, c.data(), nullptr, 0, result),
              T_RS::CheckFailed);
    // 17 is also among the counts refused by GFPolinom_A in the generator test.
    EXPECT_EQ(rs->DeCode_Berlecamp_Erasure_PDF(10, 17, c.data(), nullptr, 0, result), T_RS::CheckFailed)
        << "no generator for 17";
    EXPECT_EQ(rs->DeCode_Berlecamp_Erasure_PDF(-3, 4, c.data(), nullptr, 0, result), T_RS::CheckFailed);
    // 929 and -1 lie outside 0..928, so the sequence is refused before decoding.
    c[4] = 929;
    EXPECT_EQ(rs->DeCode_Berlecamp_Erasure_PDF(10, 4, c.data(), nullptr, 0, result), T_RS::CheckFailed)
        << "not a field element";
    c[4] = -1;
    EXPECT_EQ(rs->DeCode_Berlecamp_Erasure_PDF(10, 4, c.data(), nullptr, 0, result), T_RS::CheckFailed);
    c[4] = 0;
    EXPECT_EQ(rs->DeCode_Berlecamp_Erasure_PDF(10, 4, c.data(), nullptr, 0, result), 0)
        << "all zero is clean";
}

// The largest symbols hold 928 codewords: 29 columns x 32 rows and 16 columns x 58 rows.
class ReedSolomonLargest : public ::testing::TestWithParam<int> {};

// 29 x 32 and 16 x 58 both hold exactly 928 codewords.
INSTANTIATE_TEST_SUITE_P(Columns, ReedSolomonLargest, ::testing::Values(29, 16));

TEST_P(ReedSolomonLargest, NineHundredTwentyEightCodewordsCorrect) {
    ReadSymbol read;
    // Digit counts from 2400 upward are tried until the symbol fills exactly 928 codewords. The
    // digits follow (i * 7 + i / 13) % 10.
    for (int digits = 2400; digits < 2600 && static_cast<int>(read.codewords.size()) != 928; ++digits) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_PDF417;
        spec.option1 = 5;
        spec.option2 = GetParam();
        for (int i = 0; i < digits; ++i)
            spec.data += static_cast<char>('0' + (i * 7 + i / 13) % 10);
        read = encodeAndRead(spec);
        ASSERT_TRUE(read.ok) << read.error;
    }
    ASSERT_EQ(read.codewords.size(), 928u);
    const std::vector<int> original = powerOrder(read.codewords);
    std::vector<int> c = original;
    const Damage d = damage(c, 20, 20, 99);
    auto rs = std::make_unique<T_RS>();
    int result = 0;
    // Level 5 gives 64 check codewords. 20 errors and 20 erasures need 2 * 20 + 20 = 60 <= 64.
    rs->DeCode_Berlecamp_Erasure_PDF(928 - 64, 64, c.data(), d.erasures.data(),
                                     static_cast<int>(d.erasures.size()), result);
    EXPECT_EQ(result, d.changed);
    EXPECT_EQ(c, original);
}

TEST(ReedSolomonMatrix, GridCellsBecomePowerOrderAndUnreadCellsErasures) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "grid cells to codewords";
    spec.option1 = 2;
    spec.option2 = 3;
    const ReadSymbol read = encodeAndRead(spec);
    ASSERT_TRUE(read.ok) << read.error;
    static TCodewordGrid grid;
    // 12345 in the cells the symbol leaves empty shows that only written cells reach the output.
    for (auto& row : grid)
        std::fill(std::begin(row), std::end(row), 12345);
    const int n = static_cast<int>(read.codewords.size());
    for (int i = 0; i < n; ++i)
        grid[i / read.columns + 1][i % read.columns + 1] = read.codewords[static_cast<size_t>(i)];
    const int unread[3] = {0, 7, n - 1}; // reading indices
    // -1 marks an unread cell.
    for (int i : unread)
        grid[i / read.columns + 1][i % read.columns + 1] = -1;

    auto rs = std::make_unique<T_RS>();
    std::vector<int> out(RS_MaxCodewords, -9);
    // Output is power order: reading index i lands at n - 1 - i, and unread cells become 0.
    // Erasures are listed by power in reading order (0 to n - 1, 7 to n - 8, n - 1 to 0), ending
    // in -1.
    ASSERT_EQ(rs->MatrixToTarin(out.data(), grid, read.rows, read.columns, n - 1), 0);
    ASSERT_EQ(rs->GetErasureCount(), 3);
    EXPECT_EQ(rs->GetErasures()[0], n - 1);
    EXPECT_EQ(rs->GetErasures()[1], n - 8);
    EXPECT_EQ(rs->GetErasures()[2], 0);
    EXPECT_EQ(rs->GetErasures()[3], -1) << "end marker";
    EXPECT_EQ(out[static_cast<size_t>(n - 1)], 0);
    EXPECT_EQ(out[static_cast<size_t>(n - 2)], read.codewords[1]);
    EXPECT_EQ(out[static_cast<size_t>(n)], -9) << "nothing past last";

    int result = 0;
    // This overload takes the erasures MatrixToTarin recorded. Level 2 means 8 check codewords.
    rs->DeCode_Berlecamp_Erasure_PDF(n - 8, 8, out.data(), result);
    // Only unread cells whose codeword was nonzero count as corrections.
    EXPECT_EQ(result, 3 - (read.codewords[0] == 0) - (read.codewords[7] == 0) - (read.codewords.back() == 0));
    // Reading the first n outputs backwards must give the reading order again.
    EXPECT_TRUE(std::equal(read.codewords.begin(), read.codewords.end(), out.rend() - n));
}

TEST(ReedSolomonMatrix, SizesOutsideTheGridOrTheArrayAreRefused) {
    static TCodewordGrid grid;
    auto rs = std::make_unique<T_RS>();
    // A pending erasure is added first so the test can see that refused calls keep it.
    rs->AddErasure(5);
    std::vector<int> out(RS_MaxCodewords, -9);
    struct Case {
        int rows, columns, last;
    };
    for (const Case& cs : {Case{3, 4, 12}, Case{3, 4, 10}, Case{91, 1, 90}, Case{0, 5, -1}, Case{30, 31, 929},
                           Case{90, 30, 2699}, Case{-2, -3, 5}}) {
        EXPECT_EQ(rs->MatrixToTarin(out.data(), grid, cs.rows, cs.columns, cs.last), -1)
            << cs.rows << "x" << cs.columns << " last " << cs.last;
    }
    EXPECT_EQ(rs->GetErasureCount(), 1) << "a refused grid leaves the list alone";
    EXPECT_EQ(out, std::vector<int>(RS_MaxCodewords, -9));
    // The largest symbols: 928 codewords.
    EXPECT_EQ(rs->MatrixToTarin(out.data(), grid, 32, 29, 927), 0);
    EXPECT_EQ(rs->MatrixToTarin(out.data(), grid, 58, 16, 927), 0);
    EXPECT_EQ(rs->GetErasureCount(), 0);
}

// The engine's decoder polls its stop source; the composite reader's has none and runs to the end.
TEST(ReedSolomonStopSource, AStoppedDecodeReturnsMinusOneAndAFreeOneFinishes) {
    std::vector<int> data(40);
    std::iota(data.begin(), data.end(), 1);
    const std::vector<int> original = encodeSequence(data, 16);
    std::vector<int> c = original;
    const Damage d = damage(c, 3, 2, 5);

    int timeOut = -1; // a negative limit stops at the first check
    int breakReason = 0;
    // stop works on the variables it was built with, so later assignments to timeOut and
    // breakReason change its behaviour.
    TBreakReasonClass stop(timeOut, breakReason);
    stop.StartTimer();
    auto engineRs = std::make_unique<T_RS>();
    engineRs->StopSource = &stop;
    std::vector<int> stopped = c;
    int result = 0;
    // A stopped decode returns -1, stores Stopped in result and records Timeout as the break
    // reason.
    EXPECT_EQ(engineRs->DeCode_Berlecamp_Erasure_PDF(40, 16, stopped.data(), d.erasures.data(), 2, result),
              -1);
    EXPECT_EQ(result, T_RS::Stopped);
    EXPECT_EQ(breakReason, TBreakReasonClass::Timeout);

    auto compositeRs = std::make_unique<T_RS>();
    // With no StopSource, the same damage is corrected in full.
    EXPECT_EQ(compositeRs->DeCode_Berlecamp_Erasure_PDF(40, 16, c.data(), d.erasures.data(), 2, result),
              d.changed);
    EXPECT_EQ(c, original);

    // A generous limit never stops.
    timeOut = 60000;
    breakReason = 0;
    // The timer restarts with the 60 s limit, and three errors are corrected without setting a
    // break reason.
    stop.StartTimer();
    stopped = original;
    damage(stopped, 3, 0, 6);
    EXPECT_EQ(engineRs->DeCode_Berlecamp_Erasure_PDF(40, 16, stopped.data(), nullptr, 0, result), 3);
    EXPECT_EQ(breakReason, 0);
}

TEST(BreakReason, LimitZeroNeverStopsAndABreakReasonStaysUntilCleared) {
    int timeOut = 0;
    int breakReason = 0;
    TBreakReasonClass stop(timeOut, breakReason);
    stop.StartTimer();
    // A limit of 0 never stops by itself.
    EXPECT_FALSE(stop.CheckTerminated());
    EXPECT_GE(stop.GetAsMilliSeconds(), 0);
    // A nonzero break reason stops the check regardless of the limit, until it is cleared.
    breakReason = 2;
    EXPECT_TRUE(stop.CheckTerminated());
    breakReason = 0;
    timeOut = -5;
    // A negative limit stops at once and records Timeout. That reason stays, so the next check
    // stops too.
    EXPECT_TRUE(stop.CheckTerminated());
    EXPECT_EQ(breakReason, TBreakReasonClass::Timeout);
    EXPECT_TRUE(stop.CheckTerminated());
}

} // namespace
