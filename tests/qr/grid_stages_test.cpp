// Stage tests entering at the module matrix: a libzint symbol is copied into the sample block as if it
// had been sampled, then read through format information, unmasking, codeword extraction with
// Reed-Solomon, and the data-stream parser.
#include <gtest/gtest.h>

#include "grid_reader.h"
#include "qr/qr_tables.h"
#include "version_levels.h"

#include <memory>
#include <string>

namespace {

using qrtest::widen;

// Fixture whose tests all share one GridReader. Each test encodes a symbol, reads it through
// readQR or readMicro, and then inspects the Proection block that the read filled in.
class GridStages : public testing::Test {
  protected:
    // One decoder is created for the whole suite. Each read loads the grid and the micro and
    // mirror flags again before decoding, so a test sees the block as its own last read left it.
    static void SetUpTestSuite() { reader = new qrtest::GridReader(); }
    static void TearDownTestSuite() {
        delete reader;
        reader = nullptr;
    }

    Proection& block() { return reader->block(); }
    int readQR(const zt::ModuleMatrix& m) { return reader->readQR(m); }
    int readMicro(const zt::ModuleMatrix& m) { return reader->readMicro(m); }

    // Fails the test unless the parser returns 0. The text keeps the symbology identifier in
    // front, for example "]Q1" followed by the data.
    std::u16string text() {
        std::u16string t;
        EXPECT_EQ(reader->parse(t), 0);
        return t;
    }

    // Flips every bit of the first `count` codewords of block 1 in the unmasked grid.
    void damageFirstBlock(int count) {
        // Must follow a successful read, because modulesOf takes the cells of the last read. It
        // changes only Unmasked, so the next call is getStreamData and not a fresh read.
        Proection& p = block();
        // Walks codewords in placement order and picks those assigned to block 1. Each picked
        // codeword has all 8 of its modules flipped, which is one codeword error to Reed-Solomon.
        // If block 1 has fewer than count codewords, all of them are flipped.
        for (int i = 0, flipped = 0; i < p.TotalCodewords && flipped < count; ++i) {
            if (p.CodewordBlock[i] != 1) continue;
            for (const ModuleCell& cell : reader->modulesOf(i))
                p.Unmasked[cell.row][cell.col] ^= 1;
            ++flipped;
        }
    }

    static qrtest::GridReader* reader;
};

qrtest::GridReader* GridStages::reader = nullptr;

// Printable bytes filling the symbol: libzint then mixes numeric, alphanumeric and byte segments.
std::string payload(int length, int seed) {
    static const char pool[] =
        "0123456789012345678901234567890123ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:abcdefxyz!?#";
    std::string s;
    // A linear congruential generator, so the same seed always gives the same payload. The top
    // half of the state picks the character, and sizeof pool - 1 leaves the terminating NUL out of
    // the choice.
    unsigned x = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        s += pool[(x >> 16) % (sizeof pool - 1)];
    }
    return s;
}

// Level 1 (L) with short fixed data; option2 sets the version directly.
zt::SymbolSpec versionSpec(int version) {
    zt::SymbolSpec spec;
    spec.option1 = 1;
    spec.option2 = version;
    spec.data = "CAPACITY";
    return spec;
}

using qrt::allVersionLevels;
using qrt::VersionLevel;

class QRVersionLevel : public GridStages, public testing::WithParamInterface<VersionLevel> {};

TEST_P(QRVersionLevel, MatrixReadsBackToItsText) {
    const auto [version, level] = GetParam();
    // numerr is indexed from zero. The data capacity adds group 2's blocks, each one codeword
    // longer. For 5-Q, with two blocks of 15 and two of 16: 2*15 + 2*16 = 62.
    const qr_tables::BlockLayout& l = qr_tables::numerr[version - 1][level - 1];
    const int dataCodewords = l.B1 * l.K1 + l.B2 * (l.K1 + 1);
    zt::SymbolSpec spec;
    spec.option1 = level;
    spec.option2 = version;
    spec.data = payload(dataCodewords - 3, version * 4 + level);
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    // The side is 17 + 4 * version modules, so version 1 is 21 and version 40 is 177; readQR
    // derives the version from that.
    ASSERT_EQ(m.rows, 17 + 4 * version);
    ASSERT_EQ(readQR(m), 0);
    EXPECT_EQ(block().ECLevel, "LMQH"[level - 1]);
    EXPECT_EQ(block().Corrected, 0);
    // Half of group 1's check codewords. For 1-L, with 26 codewords and 19 data codewords: (26 -
    // 19) / 2 = 3.
    EXPECT_EQ(block().BlockCapacity, (l.C1 - l.K1) / 2);
    EXPECT_EQ(block().TotalCodewords, qr_tables::dataCapacity[version - 1]);
    EXPECT_EQ(text(), u"]Q1" + widen(spec.data));
}

INSTANTIATE_TEST_SUITE_P(All, QRVersionLevel, testing::ValuesIn(allVersionLevels()),
                         [](const testing::TestParamInfo<VersionLevel>& info) {
                             return "V" + std::to_string(info.param.version) + "_" +
                                    "LMQH"[info.param.level - 1];
                         });

class QRMask : public GridStages, public testing::WithParamInterface<int> {};

TEST_P(QRMask, EveryMaskIsRemoved) {
    zt::SymbolSpec spec;
    spec.option1 = 2;
    spec.option2 = 7;
    // The mask number plus one, shifted left by 8, forces that mask, so masks 0 to 7 give 256 to
    // 2048. Version 7 is the smallest version carrying version information blocks.
    spec.option3 = (GetParam() + 1) << 8;
    spec.data = "Mask test 0123456789 with version information";
    ASSERT_EQ(readQR(zt::encodeOrFail(spec)), 0);
    EXPECT_EQ(block().Mask, GetParam());
    EXPECT_EQ(text(), u"]Q1" + widen(spec.data));
}

INSTANTIATE_TEST_SUITE_P(All, QRMask, testing::Range(0, 8));

struct MicroCase {
    int version, level; // level 1..3 = L, M, Q
    const char* data;
};

void PrintTo(const MicroCase& c, std::ostream* os) {
    *os << "M" << c.version << " level " << c.level;
}

class MicroVersionLevel : public GridStages, public testing::WithParamInterface<MicroCase> {};

TEST_P(MicroVersionLevel, MatrixReadsBackToItsText) {
    const MicroCase& tc = GetParam();
    // Micro QR has four masks, and every one is read back for each version and level.
    for (int mask = 0; mask < 4; ++mask) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_MICROQR;
        spec.option1 = tc.level;
        spec.option2 = tc.version;
        spec.option3 = (mask + 1) << 8;
        spec.data = tc.data;
        const zt::ModuleMatrix m = zt::encodeOrFail(spec);
        ASSERT_EQ(readMicro(m), 0) << "mask " << mask;
        EXPECT_EQ(block().Version, tc.version);
        EXPECT_EQ(block().ECLevel, "LMQ"[tc.level - 1]);
        EXPECT_EQ(block().Mask, mask);
        EXPECT_EQ(block().Micro, 1);
        EXPECT_EQ(text(), u"]Q1" + widen(tc.data)) << "mask " << mask;
    }
}

INSTANTIATE_TEST_SUITE_P(All, MicroVersionLevel,
                         testing::Values(MicroCase{1, 1, "12345"}, MicroCase{2, 1, "AB-12"},
                                         MicroCase{2, 2, "HI 7"}, MicroCase{3, 1, "Micro3L 77"},
                                         MicroCase{3, 2, "m3 byte"}, MicroCase{4, 1, "M4 low: 0123456789"},
                                         MicroCase{4, 2, "M4 medium 42"}, MicroCase{4, 3, "m4 Q"}),
                         [](const testing::TestParamInfo<MicroCase>& info) {
                             return "M" + std::to_string(info.param.version) + "_" +
                                    "LMQ"[info.param.level - 1];
                         });

struct DamageCase {
    const char* name;
    int symbology, version, level;
    int correctable; // codewords one block can correct
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class Damage : public GridStages, public testing::WithParamInterface<DamageCase> {};

// Up to half the check codewords of a block are corrected; one more and the symbol fails with 4. M1's
// two check codewords only detect errors.
TEST_P(Damage, CorrectsUpToTheLimitAndRefusesOnePast) {
    const DamageCase& tc = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = tc.symbology;
    spec.option1 = tc.level;
    spec.option2 = tc.version;
    spec.data = "1234";
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    const bool micro = tc.symbology == BARCODE_MICROQR;
    // Asserts that the undamaged symbol reads. The loop then reads again before each damage step,
    // because damageFirstBlock accumulates in Unmasked.
    ASSERT_EQ(micro ? readMicro(m) : readQR(m), 0);
    const int limit = tc.correctable;
    // k runs to one past the limit. For M1 the limit is 0, so the only step damages one codeword
    // and expects failure code 4.
    for (int k = 1; k <= limit + 1; ++k) {
        ASSERT_EQ(micro ? readMicro(m) : readQR(m), 0);
        damageFirstBlock(k);
        const int r = reader->decoder().getStreamData();
        if (k <= limit) {
            EXPECT_EQ(r, 0) << k;
            EXPECT_EQ(block().Corrected, k);
            EXPECT_EQ(block().MaxBlockCorrections, k);
            EXPECT_EQ(text(), u"]Q11234");
        } else {
            EXPECT_EQ(r, 4) << k;
            // The values the decoder leaves when a block cannot be corrected.
            EXPECT_EQ(block().Corrected, -13);
            EXPECT_EQ(block().MaxBlockCorrections, -1);
        }
    }
}

// correctable is half the block's check codewords, rounded down. V1-L has 7 check codewords, so 3;
// M1 has 2, which gives 0.
INSTANTIATE_TEST_SUITE_P(Blocks, Damage,
                         testing::Values(DamageCase{"V1_L", BARCODE_QRCODE, 1, 1, 3},
                                         DamageCase{"V5_Q", BARCODE_QRCODE, 5, 3, 9},
                                         DamageCase{"V40_H", BARCODE_QRCODE, 40, 4, 15},
                                         DamageCase{"M1", BARCODE_MICROQR, 1, 1, 0},
                                         DamageCase{"M4_Q", BARCODE_MICROQR, 4, 3, 7}),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// The largest symbol lists every function-pattern cell within the table's capacity.
TEST_F(GridStages, Version40ListsAllItsFunctionPatternCells) {
    ASSERT_EQ(readQR(zt::encodeOrFail(versionSpec(40))), 0);
    // Three finders with separators at 8 x 8 = 64 cells each. Two timing lines of 177 - 16 = 161
    // cells. Forty-six alignment patterns of 5 x 5. Two version blocks of 6 x 3.
    EXPECT_EQ(block().PatternCellCount, 3 * 64 + 2 * 161 + 46 * 25 + 2 * 18);
    EXPECT_LE(block().PatternCellCount, MaxModelRowCount);
}

// Version 5-Q: two blocks of 15 data codewords, two of 16, each followed by 18 check codewords.
TEST_F(GridStages, GroupTwoBlocksCarryTheExtraDataCodeword) {
    zt::SymbolSpec spec;
    spec.option1 = 3;
    spec.option2 = 5;
    spec.data = payload(40, 5);
    ASSERT_EQ(readQR(zt::encodeOrFail(spec)), 0);
    // Block numbers start at 1, so slot 0 stays unused. Each block holds its data plus 18 check
    // codewords: 15 + 18 = 33 and 16 + 18 = 34, and 2*33 + 2*34 = 134.
    int perBlock[5] = {};
    for (int i = 0; i < block().TotalCodewords; ++i)
        ++perBlock[block().CodewordBlock[i]];
    EXPECT_EQ(perBlock[1], 33);
    EXPECT_EQ(perBlock[2], 33);
    EXPECT_EQ(perBlock[3], 34);
    EXPECT_EQ(perBlock[4], 34);
    EXPECT_EQ(block().TotalCodewords, 134);
}

struct SpecialCase {
    const char* name;
    zt::SymbolSpec spec;
    std::u16string expected;
};

void PrintTo(const SpecialCase& c, std::ostream* os) {
    *os << c.name;
}

class SpecialData : public GridStages, public testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialData, IdentifierAndUnits) {
    const SpecialCase& tc = GetParam();
    ASSERT_EQ(readQR(zt::encodeOrFail(tc.spec)), 0);
    EXPECT_EQ(text(), tc.expected);
}

// Version and level stay at the spec's defaults, so libzint picks them.
zt::SymbolSpec special(std::string data, int inputMode, int eci = 0) {
    zt::SymbolSpec spec;
    spec.data = std::move(data);
    spec.inputMode = inputMode;
    spec.eci = eci;
    return spec;
}

// Kanji comes back as three UTF-16 units after "]Q1". Under ECI the identifier becomes "]Q2" with
// the six-digit ECI number after a backslash, and the two encoded bytes are returned unconverted
// as one unit each. GS1 gives "]Q3", and a GS (0x1D) ends the variable-length field of AI 10.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpecialData,
    testing::Values(SpecialCase{"Kanji", special("\xe6\xbc\xa2\xe5\xad\x97\xe3\x80\x80", UNICODE_MODE),
                                u"]Q1\u6f22\u5b57\u3000"},
                    SpecialCase{"Eci", special("\xce\xb1\xce\xb2", UNICODE_MODE, 9), u"]Q2\\000009\xe1\xe2"},
                    SpecialCase{"Gs1", special("[01]09501101530003[10]AB-12[21]XYZ", GS1_MODE),
                                u"]Q301095011015300031"
                                u"0AB-12\x1d"
                                u"21XYZ"}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return info.param.name; });

} // namespace
