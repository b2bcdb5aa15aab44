// The linear family's C interface: record layouts, the calling sequence, handle lifetime and bad images.
#include <gtest/gtest.h>

#include <ostream>

#include <cstddef>
#include <vector>

#include "image_io.h"
#include "support/linear_run.h"
#include "total_decoder.h"
#include "zembra/zembra.h"

// The records are read by C hosts: natural C alignment on x86-64.
static_assert(sizeof(TL_OptMode) == 80, "20 ints");
// TypeCode at 4 is the second int, CheckSumCB at 48 the thirteenth, ColBeg at 56 the fifteenth and
// Color at 76 the last of the 20.
static_assert(offsetof(TL_OptMode, TypeCode) == 4 && offsetof(TL_OptMode, CheckSumCB) == 48 &&
                  offsetof(TL_OptMode, ColBeg) == 56 && offsetof(TL_OptMode, Color) == 76,
              "TL_OptMode field order");
// Three ints, with BReason third.
static_assert(sizeof(TL_ImageInfo) == 12 && offsetof(TL_ImageInfo, BReason) == 8, "TL_ImageInfo");
// Best at 8 and Length at 11 leave Length a single byte before the field at 16.
static_assert(sizeof(LINEAR_SCAN_LINE) == 24 && offsetof(LINEAR_SCAN_LINE, Best) == 8 &&
                  offsetof(LINEAR_SCAN_LINE, Length) == 11 && offsetof(LINEAR_SCAN_LINE, Text) == 16,
              "LINEAR_SCAN_LINE");
// DecodeGrade sits at float index 9 and AvgDecodeGrade at float index 18.
static_assert(sizeof(LINEAR_QUALITY) == 27 * sizeof(float) && offsetof(LINEAR_QUALITY, DecodeGrade) == 36 &&
                  offsetof(LINEAR_QUALITY, AvgDecodeGrade) == 72,
              "LINEAR_QUALITY");
// barCount occupies the last 4 bytes of the 7752.
static_assert(sizeof(LINEAR_POSTAL) == 7752 && offsetof(LINEAR_POSTAL, barLetter) == 3616 &&
                  offsetof(LINEAR_POSTAL, BarRefl) == 4516 && offsetof(LINEAR_POSTAL, barCount) == 7748,
              "LINEAR_POSTAL");
// Rects at offset 2 leaves a 2-byte field first, and BarInfo at 384 ends the record at 392.
static_assert(offsetof(TL_Info, Rects) == 2 && offsetof(TL_Info, Btype) == 18 &&
                  offsetof(TL_Info, BestLine) == 20 && offsetof(TL_Info, Length) == 21 &&
                  offsetof(TL_Info, ResDecode) == 24 && offsetof(TL_Info, ScanLine) == 32 &&
                  offsetof(TL_Info, Quality) == 272 && offsetof(TL_Info, BarInfo) == 384 &&
                  sizeof(TL_Info) == 392,
              "TL_Info");

namespace {

class LinearInterface : public ::testing::Test {
  protected:
    // Each test starts with the library set up and a 64 × 48 image of uniform grey 200 that holds
    // no symbol.
    void SetUp() override {
        Connect_Total_Decoder();
        image.width = 64;
        image.height = 48;
        image.pixels.assign(64 * 48, 200);
        rows = image.rowPointers();
    }
    // Decode_L_Bits takes rows before columns, the reverse of width and height.
    int decode(void* h) { return Decode_L_Bits(h, image.height, image.width, rows.data()); }

    zembra_tools::GrayImage image;
    std::vector<uint8_t*> rows;
};

TEST_F(LinearInterface, ConnectNeedsTheLibraryInitialised) {
    // With DC cleared, Connect_L_Decoder gives null; after Connect_Total_Decoder runs again, it
    // succeeds.
    DC = 0;
    EXPECT_EQ(Connect_L_Decoder(0, 0), nullptr);
    Connect_Total_Decoder();
    void* h = Connect_L_Decoder(0, 0);
    ASSERT_NE(h, nullptr);
    Disconnect_L_Decoder(h);
}

TEST_F(LinearInterface, CallingSequenceOnAnEmptyImage) {
    void* h = Connect_L_Decoder(0, 0);
    // Nothing decoded yet: zeros, and no record.
    const TL_ImageInfo* info = GetL_ImageInfo(h);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Count, 0);
    EXPECT_EQ(info->RejReason, 0);
    EXPECT_EQ(info->BReason, 0);
    EXPECT_EQ(GetL_Info(h, 0), nullptr);

    // 1000 gets 0, and 999 gets 100, the same answer that deleted and foreign handles get below.
    EXPECT_EQ(Set_L_Addition_Option(h, 1000, 0), 0);
    EXPECT_EQ(Set_L_Addition_Option(h, 999, 0), 100);
    // The blank image decodes to 0 symbols and sets RejReason to 1.
    EXPECT_EQ(decode(h), 0);
    info = GetL_ImageInfo(h);
    EXPECT_EQ(info->Count, 0);
    EXPECT_EQ(info->RejReason, 1);
    // A negative record index is refused like index 0 when nothing was read.
    EXPECT_EQ(GetL_Info(h, -1), nullptr);
    EXPECT_EQ(GetL_Info(h, 0), nullptr);
    EXPECT_STREQ(Get_L_Version(), "19.06.7");
    EXPECT_STREQ(GetVersionDate_L(), "Oct  4 2021");
    EXPECT_STREQ(GetVersionTime_L(), "07:44:10");
    Disconnect_L_Decoder(h);
}

TEST_F(LinearInterface, DeletedHandleIsRefusedEverywhere) {
    void* first = Connect_L_Decoder(0, 0);
    // The handle from Create_L_Options shares the decoder of `first`.
    void* extra = Create_L_Options(first, zt::linearDefaults());
    ASSERT_NE(extra, nullptr);
    Delete_L_Options(extra);
    // Every entry point refuses the deleted handle: -1 from decode, null from the getters and from
    // Create_L_Options, and 100 from Set_L_Addition_Option. Calling Delete and Disconnect on it
    // again must not disturb anything.
    EXPECT_EQ(decode(extra), -1);
    EXPECT_EQ(GetL_ImageInfo(extra), nullptr);
    EXPECT_EQ(GetL_Info(extra, 0), nullptr);
    EXPECT_EQ(Create_L_Options(extra, zt::linearDefaults()), nullptr);
    EXPECT_EQ(Set_L_Addition_Option(extra, 1000, 1), 100);
    Delete_L_Options(extra);
    Disconnect_L_Decoder(extra);
    // The decoder and its first handle live on.
    EXPECT_EQ(decode(first), 0);
    Disconnect_L_Decoder(first);
}

TEST_F(LinearInterface, DisconnectInvalidatesEveryHandleOfTheDecoder) {
    void* first = Connect_L_Decoder(0, 0);
    std::vector<void*> handles;
    // More handles than a fixed registry would hold: all are freed with the decoder.
    for (int i = 0; i < 40; ++i)
        handles.push_back(Create_L_Options(first, zt::linearDefaults()));
    // `other` is connected before the disconnect, so it exists while the other decoder's handles
    // are torn down.
    void* other = Connect_L_Decoder(0, 0);
    // Disconnecting through any one handle, here the eighth extra one, invalidates `first` and all
    // 40 extra handles.
    Disconnect_L_Decoder(handles[7]);
    for (void* h : handles)
        EXPECT_EQ(decode(h), -1);
    EXPECT_EQ(decode(first), -1);
    EXPECT_EQ(GetL_ImageInfo(first), nullptr);
    Disconnect_L_Decoder(first);
    Delete_L_Options(first);
    // Another decoder is untouched.
    EXPECT_EQ(decode(other), 0);
    Disconnect_L_Decoder(other);
}

TEST_F(LinearInterface, DeletingTheLastHandleFreesTheDecoder) {
    void* first = Connect_L_Decoder(0, 0);
    void* extra = Create_L_Options(first, zt::linearDefaults());
    // Deleting `first` keeps the decoder alive while `extra` still refers to it.
    Delete_L_Options(first);
    EXPECT_EQ(decode(extra), 0);
    Delete_L_Options(extra); // the leak checker of the sanitizer build sees a decoder left behind
    // After the last handle is deleted, the handle is refused.
    EXPECT_EQ(decode(extra), -1);
}

TEST_F(LinearInterface, NullAndForeignHandles) {
    // A zeroed buffer stands for a pointer that was never returned by the library.
    int notAHandle[16] = {};
    for (void* h : {static_cast<void*>(nullptr), static_cast<void*>(notAHandle)}) {
        EXPECT_EQ(decode(h), -1);
        EXPECT_EQ(GetL_ImageInfo(h), nullptr);
        EXPECT_EQ(GetL_Info(h, 0), nullptr);
        EXPECT_EQ(Create_L_Options(h, zt::linearDefaults()), nullptr);
        EXPECT_EQ(Set_L_Addition_Option(h, 1000, 0), 100);
        Delete_L_Options(h);
        Disconnect_L_Decoder(h);
    }
}

// `rows` and `cols` are passed to Decode_L_Bits exactly as given, even when zero, negative or too
// large.
struct BadImage {
    const char* name;
    int rows;
    int cols;
    bool nullArray;
    int nullRow; // index of a null row pointer, -1 none
};

void PrintTo(const BadImage& c, std::ostream* os) {
    *os << c.name;
}

class LinearBadImage : public ::testing::TestWithParam<BadImage> {};

TEST_P(LinearBadImage, IsRefusedWithoutReadingIt) {
    const BadImage& c = GetParam();
    Connect_Total_Decoder();
    // One real row shared by every pointer: a decoder that read the image would run past it.
    std::vector<uint8_t> row(16, 128);
    // At least one pointer exists, so nullRow 9 and the null-array case have a vector to work
    // with; every pointer aims at the same 16-byte row.
    std::vector<uint8_t*> rows(static_cast<size_t>(c.rows > 0 ? c.rows : 1), row.data());
    if (c.nullRow >= 0) rows[static_cast<size_t>(c.nullRow)] = nullptr;
    void* h = Connect_L_Decoder(0, 0);
    // The handle itself is valid, so the answer is 0 symbols, not -1, and the refusal shows only
    // in RejReason.
    EXPECT_EQ(Decode_L_Bits(h, c.rows, c.cols, c.nullArray ? nullptr : rows.data()), 0);
    const TL_ImageInfo* info = GetL_ImageInfo(h);
    EXPECT_EQ(info->Count, 0);
    EXPECT_EQ(info->RejReason, 1);
    EXPECT_EQ(GetL_Info(h, 0), nullptr);
    Disconnect_L_Decoder(h);
}

// Besides zero and negative sizes, 5001 rows, 8001 columns, a null row array and one null row
// among 16 must all be refused.
INSTANTIATE_TEST_SUITE_P(Images, LinearBadImage,
                         ::testing::Values(BadImage{"ZeroRows", 0, 16, false, -1},
                                           BadImage{"ZeroCols", 16, 0, false, -1},
                                           BadImage{"NegativeRows", -5, 16, false, -1},
                                           BadImage{"NegativeCols", 16, -1, false, -1},
                                           BadImage{"TooManyRows", 5001, 16, false, -1},
                                           BadImage{"TooManyCols", 16, 8001, false, -1},
                                           BadImage{"NullRowArray", 16, 16, true, -1},
                                           BadImage{"NullRow", 16, 16, false, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
