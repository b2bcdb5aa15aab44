// Whole images through the public C interface: every QR version and level, the Micro QR sizes, every
// mask and the data modes, each checked for its text, identifier and symbol parameters.
#include <random>

#include "qr/qr_tables.h"
#include "qr_image_read.h"
#include "version_levels.h"

namespace {

// Digits filling about 60% of the symbol: a mostly empty symbol is mostly padding, whose regular
// pattern can leave an outer column light over long stretches.
std::string digitsFor(int version, int level, unsigned seed) {
    // layout.E is taken off dataCapacity before converting to bits. A further 4 and 14 bits go to
    // the numeric mode indicator and the widest character count.
    const qr_tables::BlockLayout& layout = qr_tables::numerr[version - 1][level - 1];
    const int dataBits = 8 * (qr_tables::dataCapacity[version - 1] - layout.E) - 4 - 14;
    std::mt19937 random(seed);
    // Numeric mode packs three digits in ten bits, and 6/10 of that gives the 60% fill. With 1000
    // data bits that is 300, then 180 digits. The seed fixes the digits, so a failing case
    // repeats.
    std::string digits(static_cast<size_t>(dataBits * 3 / 10 * 6 / 10), '0');
    for (char& d : digits)
        d = static_cast<char>('0' + random() % 10);
    return digits;
}

using qrt::allVersionLevels;
using qrt::levelLetter;
using qrt::VersionLevel;

class QrVersions : public testing::TestWithParam<VersionLevel> {};

TEST_P(QrVersions, DecodesWithParameters) {
    const VersionLevel& c = GetParam();
    zt::SymbolSpec spec;
    // The seed 4·version+level differs for every pair because level runs 1 to 4; for example,
    // version 2 level 3 gives 11.
    spec.data = digitsFor(c.version, c.level, static_cast<unsigned>(4 * c.version + c.level));
    spec.option1 = c.level;
    spec.option2 = c.version;
    zt::Placement placement;
    placement.moduleSize = 4;
    placement.angle = 4;
    const qrt::Read r = qrt::renderAndRead(spec, placement, zt::Finish(), qrt::options());
    // A QR symbol is 17+4·version modules wide: 21 for version 1 and 177 for version 40.
    ASSERT_EQ(r.matrix.cols, 17 + 4 * c.version);
    EXPECT_EQ(r.run.returned, 1);
    ASSERT_EQ(r.run.image.Status, 0);
    ASSERT_EQ(r.run.image.SymbolCount, 1);
    const zt::QrRecord& rec = r.run.records[0];
    EXPECT_EQ(qrt::text(rec), spec.data);
    EXPECT_EQ(qrt::identifier(rec), "]Q1");
    EXPECT_EQ(rec.info.Version, c.version);
    EXPECT_EQ(rec.info.Modules, 17 + 4 * c.version);
    EXPECT_EQ(rec.info.ECLevel, levelLetter[c.level - 1]);
    EXPECT_EQ(rec.info.Micro, 0);
    EXPECT_EQ(rec.info.Mirrored, 0);
    EXPECT_EQ(rec.info.Polarity, 1);
    EXPECT_EQ(rec.info.Corrected, 0);
    // The encoder picks the mask itself here, so only its range 0 to 7 can be checked.
    EXPECT_GE(rec.info.Mask, 0);
    EXPECT_LE(rec.info.Mask, 7);
    // The reported corners are compared with the rendered outline at this module size.
    qrt::expectCorners(rec.info, r.rendered.corners, false, placement.moduleSize);
}

INSTANTIATE_TEST_SUITE_P(All, QrVersions, testing::ValuesIn(allVersionLevels()),
                         [](const testing::TestParamInfo<VersionLevel>& info) {
                             return "V" + std::to_string(info.param.version) +
                                    levelLetter[info.param.level - 1];
                         });

struct MicroCase {
    int version; // M1..M4
    int level;   // zint option_1: 1 L, 2 M, 3 Q
};

class MicroVersions : public testing::TestWithParam<MicroCase> {};

TEST_P(MicroVersions, DecodesWithParameters) {
    const MicroCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_MICROQR;
    // M1 holds digits only, so it gets 12345. Larger sizes get text such as M312 for M3.
    spec.data = c.version == 1 ? "12345" : "M" + std::to_string(c.version) + "12";
    spec.option1 = c.level;
    spec.option2 = c.version;
    zt::Placement placement;
    placement.moduleSize = 4;
    placement.quietZone = 2;
    // As in the Masks test, the last argument is 1 for Micro symbols.
    const qrt::Read r = qrt::renderAndRead(spec, placement, zt::Finish(), qrt::options(1, 1, 3, 0, 1));
    // Micro symbols are 9+2·version modules wide: 11 for M1 up to 17 for M4.
    ASSERT_EQ(r.matrix.cols, 9 + 2 * c.version);
    ASSERT_EQ(r.run.image.Status, 0);
    ASSERT_EQ(r.run.image.SymbolCount, 1);
    const zt::QrRecord& rec = r.run.records[0];
    EXPECT_EQ(qrt::text(rec), spec.data);
    EXPECT_EQ(qrt::identifier(rec), "]Q1");
    EXPECT_EQ(rec.info.Version, c.version);
    EXPECT_EQ(rec.info.Modules, 9 + 2 * c.version);
    // M1 only detects errors and reports level L.
    EXPECT_EQ(rec.info.ECLevel, levelLetter[c.level - 1]);
    EXPECT_EQ(rec.info.Micro, 1);
    EXPECT_EQ(rec.info.Corrected, 0);
    qrt::expectCorners(rec.info, r.rendered.corners, false, placement.moduleSize);
}

// Only the levels each size offers: L for M1, L and M for M2 and M3, and up to Q for M4.
INSTANTIATE_TEST_SUITE_P(All, MicroVersions,
                         testing::Values(MicroCase{1, 1}, MicroCase{2, 1}, MicroCase{2, 2}, MicroCase{3, 1},
                                         MicroCase{3, 2}, MicroCase{4, 1}, MicroCase{4, 2}, MicroCase{4, 3}),
                         [](const testing::TestParamInfo<MicroCase>& info) {
                             return "M" + std::to_string(info.param.version) +
                                    levelLetter[info.param.level - 1];
                         });

struct MaskCase {
    int symbology;
    int mask;
};

class Masks : public testing::TestWithParam<MaskCase> {};

TEST_P(Masks, ReportsTheMaskUsed) {
    const MaskCase& c = GetParam();
    const bool micro = c.symbology == BARCODE_MICROQR;
    zt::SymbolSpec spec;
    spec.symbology = c.symbology;
    spec.data = "MASK" + std::to_string(c.mask);
    // The mask is forced through option3 as mask+1 shifted up 8 bits; mask 3 gives 4<<8 = 0x400.
    spec.option3 = (c.mask + 1) << 8;
    zt::Placement placement;
    placement.moduleSize = 4;
    const qrt::Read r =
        qrt::renderAndRead(spec, placement, zt::Finish(), qrt::options(1, 1, 3, 0, micro ? 1 : 0));
    ASSERT_EQ(r.run.image.SymbolCount, 1);
    EXPECT_EQ(r.run.image.Status, 0);
    EXPECT_EQ(qrt::text(r.run.records[0]), spec.data);
    EXPECT_EQ(r.run.records[0].info.Mask, c.mask);
}

// Eight QR masks and four Micro QR masks give twelve cases.
std::vector<MaskCase> allMasks() {
    std::vector<MaskCase> all;
    for (int m = 0; m < 8; ++m)
        all.push_back({BARCODE_QRCODE, m});
    for (int m = 0; m < 4; ++m)
        all.push_back({BARCODE_MICROQR, m});
    return all;
}

INSTANTIATE_TEST_SUITE_P(All, Masks, testing::ValuesIn(allMasks()),
                         [](const testing::TestParamInfo<MaskCase>& info) {
                             return std::string(info.param.symbology == BARCODE_MICROQR ? "Micro" : "QR") +
                                    std::to_string(info.param.mask);
                         });

struct ContentCase {
    const char* name;
    std::string data;
    int inputMode;
    int eci;
    std::string identifier;
    std::string text; // as qrUtf8 gives it
};

void PrintTo(const ContentCase& c, std::ostream* os) {
    *os << c.name;
}

class Contents : public testing::TestWithParam<ContentCase> {};

TEST_P(Contents, TextAndIdentifier) {
    const ContentCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.data = c.data;
    spec.inputMode = c.inputMode;
    spec.eci = c.eci;
    zt::Placement placement;
    placement.moduleSize = 3;
    const qrt::Read r = qrt::renderAndRead(spec, placement, zt::Finish(), qrt::options());
    ASSERT_EQ(r.run.image.SymbolCount, 1);
    EXPECT_EQ(r.run.image.Status, 0);
    EXPECT_EQ(qrt::identifier(r.run.records[0]), c.identifier);
    EXPECT_EQ(qrt::text(r.run.records[0]), c.text);
}

// Byte data comes back through qrUtf8 of the same bytes taken as code units, so 0xa9 and 0xff
// become two-byte UTF-8. An ECI gives the identifier ]Q2 and text led by the escape \000026. GS1
// gives ]Q3 with the brackets dropped.
INSTANTIATE_TEST_SUITE_P(
    Modes, Contents,
    testing::Values(
        ContentCase{"Numeric", std::string(300, '7'), DATA_MODE, 0, "]Q1", std::string(300, '7')},
        ContentCase{"Alphanumeric", "HTTP://EXAMPLE.ORG/ABC-123 $%*+./:", DATA_MODE, 0, "]Q1",
                    "HTTP://EXAMPLE.ORG/ABC-123 $%*+./:"},
        ContentCase{"Bytes", std::string("bytes\x01\x7f\xa9\xff", 9), DATA_MODE, 0, "]Q1",
                    zt::qrUtf8(u"bytes\x01\x7f\xa9\xff")},
        ContentCase{"Kanji", "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88", UNICODE_MODE, 0,
                    "]Q1", "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"},
        ContentCase{"Eci", "caf\xc3\xa9", UNICODE_MODE, 26, "]Q2", "\\000026caf\xc3\xa9"},
        ContentCase{"Gs1", "[01]09501101530003[10]ABC123", GS1_MODE, 0, "]Q3", "010950110153000310ABC123"}),
    [](const testing::TestParamInfo<ContentCase>& info) { return info.param.name; });

} // namespace
