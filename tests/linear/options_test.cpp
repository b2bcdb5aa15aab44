// Options applied to the decoder, type selection, result records and the handle's record bounds.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "linear/options.h"
#include "support/linear_run.h"
#include "support/render.h"
#include "zembra/zembra.h"

namespace {

// `value` is given to setTypeCode, and `mask` and `code` are the TypeMask and TypeCode expected
// after it.
struct TypeCase {
    const char* name;
    int value;
    int mask;
    int code;
};

void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class SetTypeCode : public ::testing::TestWithParam<TypeCase> {};

TEST_P(SetTypeCode, GivesMaskAndCode) {
    auto d = std::make_unique<T_L_Decoder>();
    d->setTypeCode(GetParam().value);
    EXPECT_EQ(d->TypeMask, GetParam().mask);
    EXPECT_EQ(d->TypeCode, GetParam().code);
}

// A single code n from 1 to 17 selects the bit 1 << (n + 8): 1 gives 0x200 and 17 gives 0x2000000.
// Zero, a negative value and values with no recognised bits fall back to mask 0x1C0FE00 with code
// 0. Larger values act as masks: 0x80200 keeps only 0x200, while 0x80000 alone is kept. The value
// 19 reads as code 17.
INSTANTIATE_TEST_SUITE_P(
    Values, SetTypeCode,
    ::testing::Values(TypeCase{"Zero", 0, 0x1C0FE00, 0}, TypeCase{"Negative", -5, 0x1C0FE00, 0},
                      TypeCase{"Code128", 1, 0x200, 1}, TypeCase{"DataBarExpanded", 13, 0x200000, 13},
                      TypeCase{"Ean13AddOn", 14, 0x400000, 14}, TypeCase{"UpceAddOn", 15, 0x800000, 15},
                      TypeCase{"Code93", 16, 0x1000000, 16}, TypeCase{"FourState", 17, 0x2000000, 17},
                      TypeCase{"Code128AndCode39", 0x600, 0x600, 0},
                      TypeCase{"WidthTypesWinOverDataBar", 0x80200, 0x200, 0},
                      TypeCase{"DataBarMask", 0x80000, 0x80000, 0},
                      TypeCase{"PostNetBitAlone", 0x10000, 0x1C0FE00, 0},
                      TypeCase{"LowBitsFourState", 19, 0x2000000, 17}, TypeCase{"LowBitsImb", 40, 0x20000, 9},
                      TypeCase{"LowBitsPharma", 34, 0x40000, 10}, TypeCase{"NoKnownBits", 32, 0x1C0FE00, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One option field of TL_OptMode, the value given and what the decoder holds after a decode.
struct ClampCase {
    // `field` is the TL_OptMode member set on the handle, and `target` is the T_L_Decoder member
    // that receives the clamped value.
    const char* name;
    int TL_OptMode::*field;
    int value;
    int T_L_Decoder::*target;
    int expected;
};

void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionClamp : public ::testing::TestWithParam<ClampCase> {};

// Builds a second handle on the same decoder with one option changed and decodes a blank 40 × 30
// white image. The clamping happens at decode time, so the decoder holds the clamped value even
// though nothing is read, while the handle keeps its own copy.
TEST_P(OptionClamp, AppliedAtDecode) {
    const ClampCase& c = GetParam();
    Connect_Total_Decoder();
    void* first = Connect_L_Decoder(0, 0);
    TL_OptMode o = zt::linearDefaults();
    o.*c.field = c.value;
    void* handle = Create_L_Options(first, o);
    T_L_Options* h = Get_T_L_Options(handle);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> pixels(40 * 30, 255);
    std::vector<uint8_t*> rows;
    for (int r = 0; r < 30; ++r)
        rows.push_back(pixels.data() + r * 40);
    ASSERT_EQ(Decode_L_Bits(handle, 30, 40, rows.data()), 0);
    EXPECT_EQ(h->Decoder->*c.target, c.expected);
    // The single exception is ColEnd 0, which the handle stores as -1.
    EXPECT_EQ(h->Options.*c.field, c.value == 0 && c.field == &TL_OptMode::ColEnd ? -1 : c.value)
        << "the handle keeps the caller's value";
    Disconnect_L_Decoder(first);
}

// Count outside 1–100 becomes 1, and QuietZone 3 or 19 becomes -1 while 12 is kept. SmartMode is
// capped at 300 but keeps any negative value down to INT_MIN. EC_Factor is held to 0–4, and ColBeg
// 40, equal to the column count, falls back to 0. ColEnd 0 means the last column, 39, while RowEnd
// 0 stays 0 and RowEnd 30 becomes 29.
INSTANTIATE_TEST_SUITE_P(
    Fields, OptionClamp,
    ::testing::Values(
        ClampCase{"CountZero", &TL_OptMode::Count, 0, &T_L_Decoder::Count, 1},
        ClampCase{"CountTooLarge", &TL_OptMode::Count, 101, &T_L_Decoder::Count, 1},
        ClampCase{"CountLargest", &TL_OptMode::Count, 100, &T_L_Decoder::Count, 100},
        ClampCase{"ParamQTwo", &TL_OptMode::ParamQ, 2, &T_L_Decoder::ParamQ, 0},
        ClampCase{"CheckI25On", &TL_OptMode::CheckSumI25, 1, &T_L_Decoder::CheckSumI25, 1},
        ClampCase{"CheckC39Other", &TL_OptMode::CheckSumC39, 7, &T_L_Decoder::CheckSumC39, 0},
        ClampCase{"QuietZoneBelow", &TL_OptMode::QuietZone, 3, &T_L_Decoder::QuietZone, -1},
        ClampCase{"QuietZoneAbove", &TL_OptMode::QuietZone, 19, &T_L_Decoder::QuietZone, -1},
        ClampCase{"QuietZoneIn", &TL_OptMode::QuietZone, 12, &T_L_Decoder::QuietZone, 12},
        ClampCase{"PharmaDir", &TL_OptMode::PharmacodeDir, 6, &T_L_Decoder::PharmacodeDir, 0},
        ClampCase{"ScanDirBad", &TL_OptMode::ScanDir, 3, &T_L_Decoder::ScanDir, 2},
        ClampCase{"ScanDirVertical", &TL_OptMode::ScanDir, 0, &T_L_Decoder::ScanDir, 0},
        ClampCase{"ScanStepZero", &TL_OptMode::ScanStep, 0, &T_L_Decoder::ScanStep, 8},
        ClampCase{"ScanStepLargest", &TL_OptMode::ScanStep, 20, &T_L_Decoder::ScanStep, 20},
        ClampCase{"TadfNum100", &TL_OptMode::TADFNum, 100, &T_L_Decoder::TADFNum, 65},
        ClampCase{"SmartModeKept", &TL_OptMode::SmartMode, -4, &T_L_Decoder::SmartMode, -4},
        ClampCase{"SmartModeHuge", &TL_OptMode::SmartMode, 1 << 30, &T_L_Decoder::SmartMode, 300},
        ClampCase{"SmartModeMost", &TL_OptMode::SmartMode, INT_MAX, &T_L_Decoder::SmartMode, 300},
        ClampCase{"SmartModeLeast", &TL_OptMode::SmartMode, INT_MIN, &T_L_Decoder::SmartMode, INT_MIN},
        ClampCase{"EcFactorAbove", &TL_OptMode::EC_Factor, 9, &T_L_Decoder::EC_Factor, 4},
        ClampCase{"EcFactorBelow", &TL_OptMode::EC_Factor, -3, &T_L_Decoder::EC_Factor, 0},
        ClampCase{"ColBegOutside", &TL_OptMode::ColBeg, 40, &T_L_Decoder::ColBeg, 0},
        ClampCase{"ColEndZeroIsLast", &TL_OptMode::ColEnd, 0, &T_L_Decoder::ColEnd, 39},
        ClampCase{"RowEndZeroStays", &TL_OptMode::RowEnd, 0, &T_L_Decoder::RowEnd, 0},
        ClampCase{"RowEndOutside", &TL_OptMode::RowEnd, 30, &T_L_Decoder::RowEnd, 29},
        ClampCase{"ColorDefault", &TL_OptMode::Color, 3, &T_L_Decoder::Color, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearOptions, TypeCode18ReadsFourStateOf69Bars) {
    Connect_Total_Decoder();
    void* first = Connect_L_Decoder(0, 0);
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = 18;
    void* handle = Create_L_Options(first, o);
    T_L_Options* h = Get_T_L_Options(handle);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> pixels(16 * 16, 90);
    std::vector<uint8_t*> rows;
    for (int r = 0; r < 16; ++r)
        rows.push_back(pixels.data() + r * 16);
    // Only the rewritten options matter here, so the answer of the decode is not checked.
    Decode_L_Bits(handle, 16, 16, rows.data());
    // At decode, TypeCode 18 is rewritten in the handle to 17 with TADFNum 69, and the decoder
    // takes code 17's mask.
    EXPECT_EQ(h->Options.TypeCode, 17);
    EXPECT_EQ(h->Options.TADFNum, 69);
    EXPECT_EQ(h->Decoder->TADFNum, 69);
    EXPECT_EQ(h->Decoder->TypeMask, 0x2000000);
    Disconnect_L_Decoder(first);
}

TEST(LinearOptions, FourStateOnLightBarsInvertsTheCallersImage) {
    Connect_Total_Decoder();
    void* first = Connect_L_Decoder(0, 0);
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = 17;
    o.Color = 2;
    void* h = Create_L_Options(first, o);
    std::vector<uint8_t> pixels(8 * 8, 10);
    std::vector<uint8_t*> rows;
    for (int r = 0; r < 8; ++r)
        rows.push_back(pixels.data() + r * 8);
    // The decode writes into the caller's buffer: each pixel becomes 255 − value, so 10 turns into
    // 245 at both the first and the last pixel.
    Decode_L_Bits(h, 8, 8, rows.data());
    EXPECT_EQ(pixels[0], 245);
    EXPECT_EQ(pixels[63], 245);
    Disconnect_L_Decoder(first);
}

// `length` is the length of the text stored before setBtype, because the I25 identifier depends on
// it.
struct IdentCase {
    const char* name;
    int code;
    int length;
    int btype;
    const char* ident;
};

void PrintTo(const IdentCase& c, std::ostream* os) {
    *os << c.name;
}

class SetBtype : public ::testing::TestWithParam<IdentCase> {};

TEST_P(SetBtype, GivesTypeAndIdentifier) {
    const IdentCase& c = GetParam();
    T_Result r{};
    r.setPChar("12345678901234", c.length);
    // setBtype must follow setPChar, since with code 4 the stored length decides the identifier:
    // 14 gives "]I1" and 6 gives "]I0".
    r.setBtype(c.code);
    EXPECT_EQ(r.Btype, c.btype);
    EXPECT_EQ(r.Ident[0], 0);
    EXPECT_EQ(std::string(r.Ident + 1, 3), c.ident);
}

// Code 257 gives Btype 1 with "]C1", while code 1 gives "]C0". Codes with no identifier of their
// own, such as 10, 16 and 33, get "]X0".
INSTANTIATE_TEST_SUITE_P(
    Codes, SetBtype,
    ::testing::Values(IdentCase{"Code128", 1, 5, 1, "]C0"}, IdentCase{"Gs1_128", 257, 5, 1, "]C1"},
                      IdentCase{"Code39", 2, 5, 2, "]A0"}, IdentCase{"Codabar", 3, 5, 3, "]F0"},
                      IdentCase{"I25Length14", 4, 14, 4, "]I1"}, IdentCase{"I25Length6", 4, 6, 4, "]I0"},
                      IdentCase{"Ean13", 5, 13, 5, "]E0"}, IdentCase{"Ean8", 6, 8, 6, "]E4"},
                      IdentCase{"Upce", 7, 8, 7, "]E0"}, IdentCase{"Pharmacode", 10, 3, 10, "]X0"},
                      IdentCase{"DataBar", 11, 14, 11, "]e0"}, IdentCase{"Ean13AddOn", 14, 13, 14, "]E3"},
                      IdentCase{"Code93", 16, 3, 16, "]X0"}, IdentCase{"CompositeAnswer", 33, 3, 33, "]X0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearResult, SetPCharKeepsEmbeddedNulBytes) {
    T_Result r{};
    const char data[] = {'A', 0, 'B', 'C'};
    // The embedded NUL is copied as data, and a terminator is still written after the 4 bytes.
    r.setPChar(data, 4);
    EXPECT_EQ(r.Length, 4);
    EXPECT_EQ(std::memcmp(r.Text, data, 4), 0);
    EXPECT_EQ(r.Text[4], 0);
    std::string longText(300, 'x');
    // 300 bytes are cut to 255, with the terminator at Text[255].
    r.setPChar(longText.c_str(), 300);
    EXPECT_EQ(r.Length, 255);
    EXPECT_EQ(r.Text[255], 0);
}

TEST(LinearDecoder, ReasonAndAreaHelpers) {
    auto d = std::make_unique<T_L_Decoder>();
    // 8 leaves the fresh decoder's 0 in place, while 5 is stored.
    d->setRejReason(8);
    EXPECT_EQ(d->RejReason, 0);
    d->setRejReason(5);
    EXPECT_EQ(d->RejReason, 5);
    d->rows = 30;
    d->cols = 40;
    int row = -3, col = 47;
    // Clamps into the 30 × 40 area: row -3 becomes 0 and column 47 becomes 39, the last column.
    d->RowColToArea(row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 39);
}

TEST(LinearDecoder, GettersAnswerOnlyStoredResults) {
    auto d = std::make_unique<T_L_Decoder>();
    // With ResCount 1, only index 0 is served; index 1 and -1 answer -1 or null.
    d->ResCount = 1;
    d->Results[0].setPChar("AB", 2);
    d->Results[0].setBtype(1);
    d->Results[0].RReason = 7;
    EXPECT_EQ(d->getLength(0), 2);
    EXPECT_EQ(d->getRReason(0), 7);
    EXPECT_EQ(d->getBtype(1), -1);
    EXPECT_EQ(d->getLength(-1), -1);
    EXPECT_EQ(d->getResDecode(1), nullptr);
    EXPECT_EQ(d->getRects(-1), nullptr);
}

// A handle made with Count 1 owns one record; another handle of the same decoder may report more.
TEST(LinearOptions, RecordIndexIsBoundedByTheHandlesOwnRecords) {
    Connect_Total_Decoder();
    void* small = Connect_L_Decoder(0, 0);
    T_L_Decoder* d = Get_T_L_Decoder(small);
    ASSERT_NE(d, nullptr);
    // The five results are filled directly in the decoder, bypassing any decode.
    for (int i = 0; i < 5; ++i) {
        d->Results[i].setPChar("X", 1);
        d->Results[i].setBtype(1);
        d->PQ.init(i);
    }
    d->ResCount = 5;
    // The image information reports all 5 results, but this handle was made with Count 1, so only
    // record 0 is served through it.
    ASSERT_EQ(GetL_ImageInfo(small)->Count, 5);
    EXPECT_NE(GetL_Info(small, 0), nullptr);
    EXPECT_EQ(GetL_Info(small, 1), nullptr);
    EXPECT_EQ(GetL_Info(small, 4), nullptr);
    Disconnect_L_Decoder(small);
}

} // namespace

namespace {

// A SmartMode far beyond any element count reads what the largest meaningful one reads (the EAN
// symbols are read, UPC-E with a positive SmartMode is not), with no overflow in the EAN/UPC start
// search or the UPC-E decoder.
class HugeSmartMode : public ::testing::TestWithParam<std::tuple<int, const char*, size_t>> {};

// Renders the symbol once and reads it with three SmartMode values, from kMaxEdges up to INT_MAX;
// all three must give the same list of texts.
TEST_P(HugeSmartMode, ReadsAsTheLargestMeaningfulValue) {
    zt::SymbolSpec spec;
    spec.symbology = std::get<0>(GetParam());
    spec.data = std::get<1>(GetParam());
    spec.height = 30;
    zt::Placement placement;
    placement.moduleSize = 2;
    placement.quietZone = 12;
    const zembra_tools::GrayImage image = zt::renderAlone(zt::encodeOrFail(spec), placement).image;
    std::vector<std::vector<std::string>> texts;
    for (int smartMode : {kMaxEdges, 1 << 30, INT_MAX}) {
        TL_OptMode o = zt::linearDefaults();
        o.SmartMode = smartMode;
        // Each run gets its own copy, since a decode can write into the caller's image, as the
        // light-bar four-state test shows.
        zembra_tools::GrayImage copy = image;
        const zt::LinearRun run = zt::runLinear(copy, o);
        texts.emplace_back();
        for (const zt::LinearSymbol& s : run.symbols)
            texts.back().push_back(s.text);
    }
    // One symbol is read for EAN-13 and EAN-8 and none for UPC-E, as the data-dependent count in
    // each case sets.
    EXPECT_EQ(texts[0].size(), std::get<2>(GetParam()));
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[2], texts[0]);
}

INSTANTIATE_TEST_SUITE_P(EanUpc, HugeSmartMode,
                         ::testing::Values(std::make_tuple(BARCODE_EANX, "501234567890", size_t{1}),
                                           std::make_tuple(BARCODE_UPCE, "123456", size_t{0}),
                                           std::make_tuple(BARCODE_EANX, "9638507", size_t{1})));

} // namespace
