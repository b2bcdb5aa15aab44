// libzint symbols of every size and kind drawn upright and read through the public interface: text,
// symbol parameters, corners and every module the decoder placed.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "aztec_read.h"
#include "support/turn_table.h"
#include "zembra/zembra.h"

namespace {

constexpr float moduleSize = 3;

zt::Placement upright(float size = moduleSize) {
    zt::Placement p;
    p.moduleSize = size;
    p.quietZone = 2;
    return p;
}

// Codewords and bits per codeword of each layer count (ISO/IEC 24778 table 1).
int codewordBits(int layers) {
    return layers <= 2 ? 6 : (layers <= 8 ? 8 : (layers <= 22 ? 10 : 12));
}
int codewords(bool compact, int layers) {
    return ((compact ? 88 : 112) + 16 * layers) * layers / codewordBits(layers);
}

class EverySize : public testing::TestWithParam<int> {};

TEST_P(EverySize, ReadsTextParametersCornersAndModules) {
    const int version = GetParam();
    const bool compact = version <= 4;
    const int layers = compact ? version : version - 4;
    // The smallest of each type hold a few characters only.
    const zt::SymbolSpec s =
        azt::spec(version == 1 || version == 5 ? "Size 1" : "Every size 0123456789 abc", version);
    const azt::Read r = azt::renderAndRead(zt::encodeOrFail(s), upright(), zt::Finish(), 0, true);
    ASSERT_EQ(r.run.returned, 1);
    EXPECT_EQ(r.run.text, s.data);
    EXPECT_EQ(r.run.info.Type, compact ? 1 : 0);
    EXPECT_EQ(r.run.info.Layers, layers);
    EXPECT_EQ(r.run.info.Size, r.matrix.rows);
    EXPECT_EQ(r.run.info.Corrected, 0);
    EXPECT_EQ(r.run.layersProp, layers);
    EXPECT_EQ(r.run.codewordsProp, codewords(compact, layers));
    EXPECT_EQ(r.run.codewordBitsProp, codewordBits(layers));
    EXPECT_EQ(r.run.dataWordsProp, r.run.info.DataCodewords);
    EXPECT_GT(r.run.info.DataCodewords, 0);
    EXPECT_LT(r.run.info.DataCodewords, codewords(compact, layers));
    azt::expectCorners(r, moduleSize);
    azt::expectModules(r);
}

INSTANTIATE_TEST_SUITE_P(Versions, EverySize, testing::Range(1, 37),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param <= 4 ? "Compact" + std::to_string(info.param)
                                                    : "Full" + std::to_string(info.param - 4);
                         });

struct KindCase {
    const char* name;
    zt::SymbolSpec spec;
    std::string expected;
    bool invert;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

zt::SymbolSpec withMode(zt::SymbolSpec s, int inputMode, int eci = 0) {
    s.inputMode = inputMode;
    s.eci = eci;
    return s;
}

zt::SymbolSpec withOutput(zt::SymbolSpec s, int outputOptions) {
    s.outputOptions = outputOptions;
    return s;
}

zt::SymbolSpec structured(zt::SymbolSpec s, int index, int count) {
    s.structIndex = index;
    s.structCount = count;
    return s;
}

std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

class Kinds : public testing::TestWithParam<KindCase> {};

TEST_P(Kinds, DecodeToTheirData) {
    const KindCase& c = GetParam();
    zt::Finish finish;
    finish.invert = c.invert;
    const azt::Read r = azt::renderAndRead(zt::encodeOrFail(c.spec), upright(), finish);
    ASSERT_EQ(r.run.returned, 1);
    EXPECT_EQ(r.run.text, c.expected);
    EXPECT_EQ(r.run.info.Size, r.matrix.rows);
}

const std::string mixed = "Mixed: a-Z 0123, CR\r\nLF @\\^_`|~ {}[]!? \x01\x7f end.";

INSTANTIATE_TEST_SUITE_P(
    Data, Kinds,
    testing::Values(
        KindCase{"EcLevel1", azt::spec(mixed, 0, 1), mixed, false},
        KindCase{"EcLevel2", azt::spec(mixed, 0, 2), mixed, false},
        KindCase{"EcLevel3", azt::spec(mixed, 0, 3), mixed, false},
        KindCase{"EcLevel4", azt::spec(mixed, 0, 4), mixed, false},
        KindCase{"Binary", azt::spec(allBytes()), allBytes(), false},
        KindCase{"LongText", azt::spec(std::string(1500, 'x') + "END"), std::string(1500, 'x') + "END",
                 false},
        KindCase{"Digits", azt::spec("12345678901234567890.,55"), "12345678901234567890.,55", false},
        // FNC1 comes out as the byte 29 (GS) in front of the element strings.
        KindCase{"Gs1", withMode(azt::spec("[01]09501101530003[17]140704[10]AB-123"), GS1_MODE),
                 "\x1d"
                 "010950110153000317140704"
                 "10AB-123",
                 false},
        // The ECI designator is read and dropped; the bytes follow as encoded.
        KindCase{"Eci", withMode(azt::spec("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"), UNICODE_MODE, 26),
                 "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", false},
        KindCase{"ReaderInitCompact", withOutput(azt::spec("INIT", 1), READER_INIT), "INIT", false},
        KindCase{"ReaderInitFull", withOutput(azt::spec("INIT FULL", 5), READER_INIT), "INIT FULL", false},
        KindCase{"LightOnDark", azt::spec("LIGHT ON DARK 42"), "LIGHT ON DARK 42", true},
        KindCase{"LightOnDarkFull", azt::spec("LIGHT ON DARK FULL", 9), "LIGHT ON DARK FULL", true}));

// The structured-append header (position and count as Upper-mode letters after an M/L U/L pair) is
// part of the text the family reports.
TEST(Kinds, StructuredAppendKeepsItsHeaderInTheText) {
    const azt::Read r =
        azt::renderAndRead(zt::encodeOrFail(structured(azt::spec("PART TWO"), 2, 3)), upright());
    ASSERT_EQ(r.run.returned, 1);
    EXPECT_EQ(r.run.text.substr(r.run.text.size() - 8), "PART TWO");
    EXPECT_GT(r.run.text.size(), 8u);
}

// Flips module (x, y) of the symbol (coordinates from the centre module).
void flip(zt::ModuleMatrix& m, int x, int y) {
    const int half = m.rows / 2;
    uint8_t& cell = m.dark[static_cast<size_t>((y + half) * m.cols + x + half)];
    cell = cell ? 0 : 1;
}

TEST(Damage, CorrectedCountsTheDamagedCodewords) {
    // Five layers of 8-bit codewords: outer modules of the top side five positions (10 bits) apart
    // lie in different codewords.
    for (int k : {1, 3, 6}) {
        zt::ModuleMatrix m = zt::encodeOrFail(azt::spec("DAMAGE TEST 0123456789", 9, 4));
        const int q = m.rows / 2;
        for (int i = 0; i < k; ++i)
            flip(m, -q + 4 + 5 * i, -q);
        const azt::Read r = azt::renderAndRead(m, upright());
        ASSERT_EQ(r.run.returned, 1) << k;
        EXPECT_EQ(r.run.text, "DAMAGE TEST 0123456789");
        EXPECT_EQ(r.run.info.Corrected, k);
    }
}

// A compact symbol of two layers with every data module inverted: the bullseye and the mode message
// stay readable.
zt::ModuleMatrix DataLost() {
    zt::ModuleMatrix m = zt::encodeOrFail(azt::spec("DATA LOST", 2, 1));
    const int q = m.rows / 2;
    for (int y = -q; y <= q; ++y)
        for (int x = -q; x <= q; ++x)
            if (std::abs(x) > 5 || std::abs(y) > 5) flip(m, x, y);
    return m;
}

TEST(Damage, UncorrectableDataGivesDataStatus) {
    const azt::Read r = azt::renderAndRead(DataLost(), upright());
    EXPECT_EQ(r.run.returned, AZ_Data_RS_Error);
    EXPECT_EQ(r.run.image.Status, AZ_Data_RS_Error);
    EXPECT_EQ(r.run.image.Found, 0);
    EXPECT_FALSE(r.run.hasRecord);
}

TEST(Damage, UncorrectableModeMessageGivesModeStatus) {
    // Four of the seven 4-bit words of a compact mode message, two more than it corrects.
    zt::ModuleMatrix m = zt::encodeOrFail(azt::spec("MODE LOST", 2));
    flip(m, -3, -5);
    flip(m, 1, -5);
    flip(m, 5, -2);
    flip(m, 5, 2);
    const azt::Read r = azt::renderAndRead(m, upright());
    EXPECT_EQ(r.run.returned, AZ_Mode_RS_Error);
    EXPECT_EQ(r.run.image.Status, AZ_Mode_RS_Error);
    EXPECT_FALSE(r.run.hasRecord);
}

TEST(Damage, ModeMessageWithOneWrongWordStillReads) {
    zt::ModuleMatrix m = zt::encodeOrFail(azt::spec("MODE FIXED", 6));
    flip(m, -5, -7);
    flip(m, -4, -7);
    const azt::Read r = azt::renderAndRead(m, upright());
    ASSERT_EQ(r.run.returned, 1);
    EXPECT_EQ(r.run.text, "MODE FIXED");
    EXPECT_EQ(r.run.info.Layers, 2);
}

// What one decode through a given options handle reported.
struct Outcome {
    int returned = 0;
    TAZ_ImageInfo image{};
    std::string text;
    int corrected = -1;
    float corners[4][2] = {};
};

Outcome DecodeOn(void* options, zembra_tools::GrayImage image) {
    std::vector<uint8_t*> rows = image.rowPointers();
    Outcome o;
    o.returned = Decode_AZ_Bits(options, image.height, image.width, rows.data());
    o.image = *Get_AZ_ImageInfo(options);
    if (const AZ_Info* info = Get_AZ_Info(options, 0)) {
        o.text.assign(info->Text, static_cast<size_t>(info->TextLength));
        o.corrected = info->Corrected;
        std::copy(&info->Corners[0][0], &info->Corners[0][0] + 8, &o.corners[0][0]);
    }
    return o;
}

// One options handle reads each of a run of images as a fresh handle reads it: a decode whose
// candidate needed the closer look (a symbol read only on the gray image, data beyond repair) leaves
// nothing that judges the next image, such as reading modules from the gray image or asking a plain
// read for the closer look's spare check.
TEST(Reuse, EachImageReadsAsOnAFreshHandle) {
    // Four check codewords of six bits, one of them spent: read plainly, too little left for a closer
    // look to trust.
    zt::ModuleMatrix spent = zt::encodeOrFail(azt::spec(std::string(17, '7'), 1));
    flip(spent, -spent.rows / 2 + 2, -spent.rows / 2);
    const zt::ModuleMatrix turned = zt::encodeOrFail(azt::spec("Turn table 0123456789 ABC", 8));
    const std::vector<zembra_tools::GrayImage> images = {
        zt::renderAlone(DataLost(), upright()).image, zt::renderAlone(spent, upright()).image,
        zt::renderTurned(turned, zt::TurnCase{2.0f, 20.0f, false, false}).image,
        zt::renderAlone(spent, upright()).image};
    int rows = 0, cols = 0;
    for (const zembra_tools::GrayImage& image : images)
        rows = std::max(rows, image.height), cols = std::max(cols, image.width);
    Connect_Total_Decoder();
    void* decoder = Connect_AZ_Decoder(rows, cols);
    void* reused = Create_AZ_Options(decoder, TAZ_OptMode{});
    std::vector<Outcome> after;
    for (size_t i = 0; i < images.size(); ++i) {
        void* fresh = Create_AZ_Options(decoder, TAZ_OptMode{});
        const Outcome alone = DecodeOn(fresh, images[i]);
        Delete_AZ_Options(fresh);
        after.push_back(DecodeOn(reused, images[i]));
        const Outcome& o = after.back();
        EXPECT_EQ(o.returned, alone.returned) << "image " << i;
        EXPECT_EQ(o.image.Status, alone.image.Status) << "image " << i;
        EXPECT_EQ(o.image.Found, alone.image.Found) << "image " << i;
        EXPECT_EQ(o.text, alone.text) << "image " << i;
        EXPECT_EQ(o.corrected, alone.corrected) << "image " << i;
        EXPECT_TRUE(std::equal(&o.corners[0][0], &o.corners[0][0] + 8, &alone.corners[0][0]))
            << "image " << i << ": corners";
    }
    // The run holds what it is meant to: data beyond repair after which the closer look read nothing,
    // a plain read with a codeword corrected, a symbol only the closer look reads.
    EXPECT_EQ(after[0].returned, AZ_Data_RS_Error);
    EXPECT_EQ(after[1].returned, 1);
    EXPECT_EQ(after[1].corrected, 1);
    EXPECT_EQ(after[2].returned, 1);
    Delete_AZ_Options(reused);
    Disconnect_AZ_Decoder(&decoder);
}

TEST(Empty, ImagesWithoutASymbolReadNothing) {
    for (int gray : {0, 128, 255}) {
        const zt::AztecRun run = zt::runAztec(zt::uniformImage(200, 150, static_cast<uint8_t>(gray)));
        EXPECT_EQ(run.returned, AZ_NotFound_Error) << gray;
        EXPECT_FALSE(run.hasRecord);
    }
    zt::Canvas noise(300, 200);
    zt::Finish f;
    f.noise = 60;
    const zt::AztecRun run = zt::runAztec(noise.finish(f));
    EXPECT_LT(run.returned, 1);
}

} // namespace
