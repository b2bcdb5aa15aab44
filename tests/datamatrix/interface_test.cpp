// Handles, option clamping, record access and refusal of bad images through the C interface.

#include <gtest/gtest.h>

#include <vector>

#include "total_decoder.h"
#include "zembra/datamatrix.h"

namespace {

// All rows point into one contiguous buffer filled with a single grey level. There is one pointer
// per row, so tests can null out an individual row.
struct Image {
    int rows, cols;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char*> rowPointers;
    Image(int r, int c, unsigned char grey = 200) : rows(r), cols(c), pixels(size_t(r) * c, grey) {
        for (int i = 0; i < r; i++)
            rowPointers.push_back(pixels.data() + size_t(i) * c);
    }
};

// The fields are, in order: MaxSymbols, Polarity, Mirror, SearchEffort, QualityMask, MarkingType,
// TimeOut, FilterMode, LocateMode. These are the same values that the clamp cases expect when
// every field is out of range.
TDM_OptMode Defaults() {
    return TDM_OptMode{1, 3, 1, 0, 0, 0, 0, 0, 0};
}

// Each test gets a decoder connected at 200 by 300. TearDown disconnects it, which also frees any
// option handles still attached.
class DmInterface : public ::testing::Test {
  protected:
    void SetUp() override {
        Connect_Total_Decoder();
        decoder = Connect_DM_Decoder(200, 300);
        ASSERT_NE(decoder, nullptr);
    }
    void TearDown() override { Disconnect_DM_Decoder(&decoder); }
    void* decoder = nullptr;
};

TEST(DmConnect, RefusedUntilLibraryInitialised) {
    // Resetting DC makes the next connect fail until Connect_Total_Decoder is called again.
    DC = 0;
    EXPECT_EQ(Connect_DM_Decoder(100, 100), nullptr);
    Connect_Total_Decoder();
    void* decoder = Connect_DM_Decoder(100, 100);
    EXPECT_NE(decoder, nullptr);
    Disconnect_DM_Decoder(&decoder);
    // Disconnect writes null back through the pointer it is given.
    EXPECT_EQ(decoder, nullptr);
}

TEST(DmConnect, VersionStrings) {
    // Each build string is compared byte for byte.
    EXPECT_STREQ(GetDMVersion(), "18.01.6");
    EXPECT_STREQ(GetVersionDate_DM(), "Oct  4 2021");
    EXPECT_STREQ(GetVersionTime_DM(), "07:44:10");
}

struct ClampCase {
    const char* name;
    TDM_OptMode given;
    TDM_OptMode expected;
};

class DmOptionClamp : public DmInterface, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(DmOptionClamp, ReadsBackClamped) {
    void* options = Create_DM_Options(decoder, GetParam().given);
    ASSERT_NE(options, nullptr);
    const TDM_OptMode* got = GetDM_OptMode(options);
    ASSERT_NE(got, nullptr);
    const TDM_OptMode& e = GetParam().expected;
    EXPECT_EQ(got->MaxSymbols, e.MaxSymbols);
    EXPECT_EQ(got->Polarity, e.Polarity);
    EXPECT_EQ(got->Mirror, e.Mirror);
    EXPECT_EQ(got->SearchEffort, e.SearchEffort);
    EXPECT_EQ(got->QualityMask, e.QualityMask);
    EXPECT_EQ(got->MarkingType, e.MarkingType);
    EXPECT_EQ(got->TimeOut, e.TimeOut);
    EXPECT_EQ(got->FilterMode, e.FilterMode);
    EXPECT_EQ(got->LocateMode, e.LocateMode);
    Delete_DM_Options(&options);
}

// Out-of-range fields fall back to the default rather than to the nearest bound: SearchEffort 7
// reads back as 0, not 6, and QualityMask 65536 reads back as 0. MaxSymbols is the exception and
// is capped, so 1000 reads back as 400. TimeOut and FilterMode keep large values such as 1000 and
// 99.
INSTANTIATE_TEST_SUITE_P(
    Fields, DmOptionClamp,
    ::testing::Values(
        ClampCase{"AllOutOfRange", {0, 0, 0, 7, -1, 9, -3, -2, 5}, {1, 3, 1, 0, 0, 0, 0, 0, 0}},
        ClampCase{"UpperBounds", {1000, 4, 4, 6, 65536, 3, 5, 99, 1}, {400, 3, 1, 6, 0, 3, 5, 99, 1}},
        ClampCase{"InRangeKept", {10, 2, 3, 5, 65535, 1, 1000, 4, 0}, {10, 2, 3, 5, 65535, 1, 1000, 4, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DmInterface, ThirtyTwoOptionsPerDecoder) {
    std::vector<void*> handles;
    for (int i = 0; i < 32; i++) {
        // Create_DM_OptionsP takes the fields as separate arguments in the struct's order. Here
        // MarkingType cycles through 0 to 3.
        handles.push_back(Create_DM_OptionsP(decoder, 1, 3, 1, 0, 0, i % 4, 0, 0, 0));
        ASSERT_NE(handles.back(), nullptr);
    }
    // A 33rd handle is refused. Deleting one frees its slot and nulls the caller's pointer, so the
    // next create succeeds.
    EXPECT_EQ(Create_DM_Options(decoder, Defaults()), nullptr);
    Delete_DM_Options(&handles[5]);
    EXPECT_EQ(handles[5], nullptr);
    void* again = Create_DM_Options(decoder, Defaults());
    EXPECT_NE(again, nullptr);
    // The rest go with the decoder in TearDown.
}

TEST_F(DmInterface, NullAndStaleHandlesAreRefused) {
    void* none = nullptr;
    // Deleting or disconnecting through a null pointer, or a pointer to null, must return without
    // effect.
    Delete_DM_Options(&none);
    Disconnect_DM_Decoder(&none);
    Delete_DM_Options(nullptr);
    Disconnect_DM_Decoder(nullptr);
    EXPECT_EQ(Create_DM_Options(nullptr, Defaults()), nullptr);
    EXPECT_EQ(DecodeDM_Bits(nullptr, 0, 0, nullptr), -1);
    EXPECT_EQ(GetDM_ImageInfo(nullptr), nullptr);
    EXPECT_EQ(GetDM_OptMode(nullptr), nullptr);
    EXPECT_EQ(GetDM_Info(nullptr, 0), nullptr);

    // A copy of a deleted handle is refused, not freed twice.
    void* options = Create_DM_Options(decoder, Defaults());
    // The copy keeps the old address after the handle is deleted. Every later call through it must
    // be refused, and deleting it only nulls the copy.
    void* copy = options;
    Delete_DM_Options(&options);
    EXPECT_EQ(options, nullptr);
    Image image(50, 50);
    EXPECT_EQ(DecodeDM_Bits(copy, image.rows, image.cols, image.rowPointers.data()), -1);
    EXPECT_EQ(GetDM_Info(copy, 0), nullptr);
    Delete_DM_Options(&copy);
    EXPECT_EQ(copy, nullptr);
}

TEST(DmDisconnect, FreesAttachedOptionsOnce) {
    Connect_Total_Decoder();
    void* decoder = Connect_DM_Decoder(64, 64);
    void* earlier = Create_DM_Options(decoder, Defaults());
    // An option handle created and deleted before the others leaves a freed slot behind, so
    // disconnect must not free it a second time.
    Delete_DM_Options(&earlier);
    void* a = Create_DM_Options(decoder, Defaults());
    void* b = Create_DM_OptionsP(decoder, 5, 3, 1, 0, 0, 1, 0, 0, 0);
    void* c = Create_DM_Options(decoder, Defaults());
    ASSERT_TRUE(a && b && c);
    void* decoderCopy = decoder;
    Disconnect_DM_Decoder(&decoder);
    EXPECT_EQ(decoder, nullptr);
    // Handles of a disconnected decoder, and the decoder itself, are dead.
    Delete_DM_Options(&b);
    EXPECT_EQ(b, nullptr);
    // After disconnect, handles still held by the caller are refused and return null.
    EXPECT_EQ(GetDM_ImageInfo(a), nullptr);
    EXPECT_EQ(Create_DM_Options(decoderCopy, Defaults()), nullptr);
    // The stale decoder address must be refused, not freed again.
    Disconnect_DM_Decoder(&decoderCopy);
}

TEST_F(DmInterface, RecordIndexRules) {
    void* options = Create_DM_OptionsP(decoder, 3, 3, 1, 0, 0, 0, 0, 0, 0);
    Image image(100, 100);
    // A blank image decodes with a count of 0, yet record 0 is still returned. Any negative index
    // gives back that same record, and index 1 gives null.
    EXPECT_EQ(DecodeDM_Bits(options, image.rows, image.cols, image.rowPointers.data()), 0);
    EXPECT_EQ(GetDM_ImageInfo(options)->SymbolCount, 0);
    TDM_Info* first = GetDM_Info(options, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetDM_Info(options, -3), first);
    EXPECT_EQ(GetDM_Info(options, 1), nullptr);
}

struct ImageCase {
    const char* name;
    int rows, cols;
    int expected;
};

class DmImageSize : public DmInterface, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(DmImageSize, Result) {
    const ImageCase& c = GetParam();
    void* options = Create_DM_Options(decoder, Defaults());
    // At least one row and column are allocated so there are row pointers to pass, while the real
    // sizes, including 0 and -4, go to the decoder.
    Image image(c.rows > 0 ? c.rows : 1, c.cols > 0 ? c.cols : 1);
    // Sizes below 36 return -1. From 36 up the result is 0, even beyond the connect size of 200 by
    // 300. In every case the status is 1 and no symbols are recorded.
    EXPECT_EQ(DecodeDM_Bits(options, c.rows, c.cols, image.rowPointers.data()), c.expected);
    const TDM_ImageInfo* info = GetDM_ImageInfo(options);
    EXPECT_EQ(info->SymbolCount, 0);
    EXPECT_EQ(info->Status, 1);
    EXPECT_EQ(info->FilterChoice, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Images, DmImageSize,
    ::testing::Values(ImageCase{"TooFewRows", 35, 200, -1}, ImageCase{"TooFewCols", 200, 35, -1},
                      ImageCase{"SmallestSearched", 36, 36, 0}, ImageCase{"ExactConnectSize", 200, 300, 0},
                      ImageCase{"OneRowTooMany", 201, 300, 0}, ImageCase{"OneColTooMany", 200, 301, 0},
                      ImageCase{"NoRows", 0, 100, -1}, ImageCase{"NegativeCols", 100, -4, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DmInterface, MissingRowsAreRefused) {
    void* options = Create_DM_Options(decoder, Defaults());
    // A null row array, or a single null row (row 57), gives a result of 0 rather than -1, with
    // status 1.
    EXPECT_EQ(DecodeDM_Bits(options, 100, 100, nullptr), 0);
    Image image(100, 100);
    image.rowPointers[57] = nullptr;
    EXPECT_EQ(DecodeDM_Bits(options, 100, 100, image.rowPointers.data()), 0);
    EXPECT_EQ(GetDM_ImageInfo(options)->Status, 1);
}

TEST(DmConnect, NegativeSizeRefusesEveryImage) {
    Connect_Total_Decoder();
    // A negative height still yields a decoder, but decoding a 40 by 40 image through it returns
    // 0.
    void* decoder = Connect_DM_Decoder(-5, 100);
    ASSERT_NE(decoder, nullptr);
    void* options = Create_DM_Options(decoder, Defaults());
    Image image(40, 40);
    EXPECT_EQ(DecodeDM_Bits(options, 40, 40, image.rowPointers.data()), 0);
    Disconnect_DM_Decoder(&decoder);
}

} // namespace

namespace {

// Cell coordinates of the search are 16-bit: a side above 3 x 32767 pixels is refused, at connect
// and at decode.
TEST(DmConnect, SidesBeyondTheSearchLimitAreRefused) {
    Connect_Total_Decoder();
    // The limit is 3 × 32767 = 98301, so a side of 98302 is refused at connect.
    EXPECT_EQ(Connect_DM_Decoder(98302, 40), nullptr);
    void* decoder = Connect_DM_Decoder(98301, 40);
    ASSERT_NE(decoder, nullptr);
    void* options = Create_DM_Options(decoder, Defaults());
    Image tall(98302, 40);
    // A decoder connected at 98301 rows still refuses an image of 98302 rows, returning 0 with
    // status 1.
    EXPECT_EQ(DecodeDM_Bits(options, 98302, 40, tall.rowPointers.data()), 0);
    EXPECT_EQ(GetDM_ImageInfo(options)->Status, 1);
    Disconnect_DM_Decoder(&decoder);
}

} // namespace
