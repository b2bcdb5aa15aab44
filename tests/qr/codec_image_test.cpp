// Whole images through the public interface for what the codec decides: mirrored readings, the
// status of a symbol that fails after its outline was found, and Reed-Solomon counts.
#include <gtest/gtest.h>

#include "grid_reader.h"
#include "support/qr_run.h"
#include "support/render.h"

#include <cmath>
#include <string>

namespace {

using qrtest::widen;

constexpr float ModulePx = 4;

zt::SymbolSpec qr(const std::string& data, int version, int level) {
    zt::SymbolSpec spec;
    spec.data = data;
    spec.option1 = level;
    spec.option2 = version;
    return spec;
}

zt::Rendered render(const zt::ModuleMatrix& m, bool mirror = false) {
    zt::Placement placement;
    placement.moduleSize = ModulePx;
    placement.quietZone = 4;
    placement.mirror = mirror;
    return zt::renderAlone(m, placement, zt::Finish(), 8);
}

TQR_OptMode options(int mirror, int kinds) {
    TQR_OptMode o = zt::qrDefaults();
    o.Mirror = mirror;
    o.SymbolKinds = kinds;
    return o;
}

// Record corner i as (row, column) against a rendered grid corner (x, y).
void expectCorner(const TQR_Info& info, int i, const zt::Point& p) {
    EXPECT_NEAR(info.Corners[i][0], p.y, ModulePx) << "corner " << i;
    EXPECT_NEAR(info.Corners[i][1], p.x, ModulePx) << "corner " << i;
}

struct MirrorCase {
    const char* name;
    bool micro;
    bool mirroredImage;
    int mirrorOption; // 1 normal only, 2 mirrored only, 3 both
    bool reads;
};

void PrintTo(const MirrorCase& c, std::ostream* os) {
    *os << c.name;
}

class Mirroring : public testing::TestWithParam<MirrorCase> {};

TEST_P(Mirroring, ReadsOnlyTheAllowedMirrorState) {
    const MirrorCase& tc = GetParam();
    zt::SymbolSpec spec = qr(tc.micro ? "MIR 42" : "Mirror 12345", tc.micro ? 3 : 2, 1);
    if (tc.micro) spec.symbology = BARCODE_MICROQR;
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    const zt::Rendered r = render(m, tc.mirroredImage);
    const zt::QrRun run = zt::runQr(r.image, options(tc.mirrorOption, tc.micro ? 1 : 0));
    ASSERT_EQ(run.returned, 1);
    if (!tc.reads) {
        EXPECT_NE(run.image.Status, 0);
        return;
    }
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.records.size(), 1u);
    const TQR_Info& info = run.records[0].info;
    EXPECT_EQ(run.records[0].text, widen(spec.data));
    EXPECT_EQ(info.Mirrored, tc.mirroredImage ? 1 : 0);
    EXPECT_EQ(info.Micro, tc.micro ? 1 : 0);
    // Corner 1 is always the finder's outer corner, matrix (0, 0). A mirrored QR Code symbol is read
    // transposed, so its corners 0 and 2 trade places in matrix terms.
    const bool transposed = tc.mirroredImage && !tc.micro;
    expectCorner(info, 1, r.corners[0]);
    expectCorner(info, 0, r.corners[transposed ? 3 : 1]);
    expectCorner(info, 3, r.corners[2]);
    expectCorner(info, 2, r.corners[transposed ? 1 : 3]);
}

INSTANTIATE_TEST_SUITE_P(States, Mirroring,
                         testing::Values(MirrorCase{"QR_Plain_NormalOnly", false, false, 1, true},
                                         MirrorCase{"QR_Plain_MirroredOnly", false, false, 2, false},
                                         MirrorCase{"QR_Plain_Both", false, false, 3, true},
                                         MirrorCase{"QR_Mirrored_NormalOnly", false, true, 1, false},
                                         MirrorCase{"QR_Mirrored_MirroredOnly", false, true, 2, true},
                                         MirrorCase{"QR_Mirrored_Both", false, true, 3, true},
                                         MirrorCase{"Micro_Plain_NormalOnly", true, false, 1, true},
                                         MirrorCase{"Micro_Plain_MirroredOnly", true, false, 2, false},
                                         MirrorCase{"Micro_Mirrored_MirroredOnly", true, true, 2, true},
                                         MirrorCase{"Micro_Mirrored_Both", true, true, 3, true}),
                         [](const testing::TestParamInfo<MirrorCase>& info) { return info.param.name; });

// Flips the modules of the first `count` codewords of a symbol's matrix.
zt::ModuleMatrix damage(const zt::ModuleMatrix& m, bool micro, int count) {
    qrtest::GridReader reader;
    EXPECT_EQ(micro ? reader.readMicro(m) : reader.readQR(m), 0);
    zt::ModuleMatrix out = m;
    for (int i = 0; i < count; ++i)
        for (const ModuleCell& cell : reader.modulesOf(i))
            qrtest::flip(out, cell);
    return out;
}

struct DamageCase {
    const char* name;
    bool micro;
    int codewords; // flipped
    int status;
    int corrected;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageDamage : public testing::TestWithParam<DamageCase> {};

// Version 1-L corrects three codewords and M4-L four; one more makes the symbol a Reed-Solomon
// failure, reported with its corners but without text.
TEST_P(ImageDamage, CorrectedCountOrReedSolomonFailure) {
    const DamageCase& tc = GetParam();
    zt::SymbolSpec spec = qr("DAMAGE 42", tc.micro ? 4 : 1, 1);
    if (tc.micro) spec.symbology = BARCODE_MICROQR;
    const zt::ModuleMatrix m = damage(zt::encodeOrFail(spec), tc.micro, tc.codewords);
    const zt::Rendered r = render(m);
    const zt::QrRun run = zt::runQr(r.image, options(3, tc.micro ? 1 : 0));
    EXPECT_EQ(run.image.Status, tc.status);
    ASSERT_EQ(run.records.size(), 1u);
    const TQR_Info& info = run.records[0].info;
    EXPECT_EQ(info.Corrected, tc.corrected);
    EXPECT_EQ(info.ECLevel, 'L');
    EXPECT_EQ(info.Version, tc.micro ? 4 : 1);
    expectCorner(info, 1, r.corners[0]);
    EXPECT_EQ(run.records[0].text, tc.status == 0 ? widen(spec.data) : u"");
}

INSTANTIATE_TEST_SUITE_P(Codewords, ImageDamage,
                         testing::Values(DamageCase{"QR_One", false, 1, 0, 1},
                                         DamageCase{"QR_Three", false, 3, 0, 3},
                                         DamageCase{"QR_Four", false, 4, 4, -13},
                                         DamageCase{"Micro_Four", true, 4, 0, 4},
                                         DamageCase{"Micro_Five", true, 5, 4, -13}),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// A version 1-L symbol whose data codewords are replaced by `data` (padded with zeros) with fresh
// check codewords: any data stream, even an invalid one, in a symbol that corrects cleanly.
zt::ModuleMatrix withDataCodewords(const std::vector<uint8_t>& data) {
    const zt::ModuleMatrix m = zt::encodeOrFail(qr("0", 1, 1));
    qrtest::GridReader reader;
    EXPECT_EQ(reader.readQR(m), 0);
    std::vector<uint8_t> codewords(data);
    codewords.resize(19, 0);
    const std::vector<uint8_t> block = qrtest::rsEncodeBlock(codewords, 7);
    zt::ModuleMatrix out = m;
    for (int i = 0; i < 26; ++i) {
        const uint8_t wanted = block[25 - i], had = reader.block().Codewords[i];
        const std::vector<ModuleCell> cells = reader.modulesOf(i);
        for (int b = 0; b < 8; ++b)
            if (((wanted ^ had) >> b) & 1) qrtest::flip(out, cells[b]);
    }
    return out;
}

struct StageCase {
    const char* name;
    std::vector<uint8_t> data; // data codewords
    int status;
};

void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamStatus : public testing::TestWithParam<StageCase> {};

// With the default options both mirror states are tried; the status, and the record, must be those of
// the state that got furthest (the normal one reaches the data stream), not of the transposed one.
TEST_P(StreamStatus, ReachesTheCallerWithDefaultOptions) {
    const StageCase& tc = GetParam();
    const zt::Rendered r = render(withDataCodewords(tc.data));
    const zt::QrRun run = zt::runQr(r.image);
    EXPECT_EQ(run.returned, 1);
    EXPECT_EQ(run.image.Status, tc.status);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].info.Version, 1);
    EXPECT_EQ(run.records[0].info.ECLevel, 'L');
    EXPECT_EQ(run.records[0].info.Corrected, 0);
    if (tc.status == 0) {
        EXPECT_EQ(run.records[0].text, u"123");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamStatus,
    testing::Values(StageCase{"ValidNumeric", {0x10, 0x0C, 0x7B}, 0},
                    StageCase{"InvalidMode", {0x60, 0x00}, 5}, StageCase{"CountPastTheData", {0x4F, 0xF0}, 5},
                    StageCase{"StructuredAppend", {0x30, 0x12, 0x34, 0x10, 0x0C, 0x7B}, 10}),
    [](const testing::TestParamInfo<StageCase>& info) { return info.param.name; });

// The largest text of any symbol, 7089 digits in version 40-L, reaches the caller whole.
TEST(Capacity, FullNumericVersion40) {
    std::string digits;
    for (int i = 0; i < 7089; ++i)
        digits += static_cast<char>('0' + (i * 7) % 10);
    zt::Placement placement;
    placement.moduleSize = 3;
    placement.quietZone = 4;
    const zt::Rendered r = zt::renderAlone(zt::encodeOrFail(qr(digits, 40, 1)), placement);
    const zt::QrRun run = zt::runQr(r.image);
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].info.Length, 7089);
    EXPECT_EQ(run.records[0].text, widen(digits));
}

TEST(StreamStatus, StructuredAppendFromTheEncoder) {
    zt::SymbolSpec spec = qr("PART ONE", 2, 2);
    spec.structIndex = 1;
    spec.structCount = 2;
    const zt::QrRun run = zt::runQr(render(zt::encodeOrFail(spec)).image);
    EXPECT_EQ(run.image.Status, 10);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_TRUE(run.records[0].text.empty());
}

} // namespace
