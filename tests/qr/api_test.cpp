// The QR family's C boundary: record layouts, option validation, handle registry and refused input.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "total_decoder.h"
#include "zembra/zembra.h"

// Hosts compiled against the record layouts read the records at these offsets.
static_assert(sizeof(TQR_OptMode) == 40);
// The record sizes and field offsets must stay as asserted, or hosts would read the wrong bytes.
static_assert(sizeof(TQR_ImageInfo) == 24);
static_assert(sizeof(TQR_Quality) == 56);
static_assert(offsetof(TQR_Info, Length) == 32);
static_assert(offsetof(TQR_Info, Text) == 40);
static_assert(offsetof(TQR_Info, Corrected) == 48);
static_assert(offsetof(TQR_Info, Modules) == 52);
static_assert(offsetof(TQR_Info, Version) == 56);
static_assert(offsetof(TQR_Info, ECLevel) == 60);
static_assert(offsetof(TQR_Info, Mask) == 64);
static_assert(offsetof(TQR_Info, Micro) == 68);
static_assert(offsetof(TQR_Info, Polarity) == 72);
static_assert(offsetof(TQR_Info, Mirrored) == 76);
static_assert(offsetof(TQR_Info, Quality) == 80);
static_assert(sizeof(TQR_Info) == 136);

namespace {

// Connects the library first, because Connect_QR_Decoder refuses while DC is zero, and disconnects
// the handle when the test ends.
struct Decoder {
    void* handle;
    Decoder() {
        Connect_Total_Decoder();
        handle = Connect_QR_Decoder(0, 0);
    }
    ~Decoder() { Disconnect_QR_Decoder(handle); }
};

// Values in the field order that fields() uses.
const TQR_OptMode defaults = {1, 1, 3, 0, 0, 0, 0, 0, 0, 0};

std::vector<int> fields(const TQR_OptMode& m) {
    return {m.MaxSymbols, m.Polarity, m.Mirror,     m.Reserved1,   m.QualityMask,
            m.Reserved2,  m.TimeOut,  m.AutoFilter, m.SymbolKinds, m.GeometryMode};
}

} // namespace

TEST(QrApi, VersionStrings) {
    EXPECT_STREQ(Get_QR_Version(), "19.04");
    EXPECT_STREQ(GetVersionDate_QR(), "Oct  4 2021");
    EXPECT_STREQ(GetVersionTime_QR(), "07:44:12");
}

TEST(QrApi, ConnectNeedsLibraryInitialisation) {
    const int saved = DC;
    // DC is put back afterwards so that the later tests can still connect.
    DC = 0;
    EXPECT_EQ(Connect_QR_Decoder(0, 0), nullptr);
    DC = saved;
    Connect_Total_Decoder();
    // Out-of-range connect arguments are still accepted.
    void* decoder = Connect_QR_Decoder(-7, 12345);
    EXPECT_NE(decoder, nullptr);
    Disconnect_QR_Decoder(decoder);
}

// `stored` lists the record as read back, in the order of fields(); `positional` selects
// Create_QR_OptionsP over the record form.
struct OptionCase {
    const char* name;
    TQR_OptMode given;
    bool positional;
    std::vector<int> stored;
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class QrOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(QrOptions, StoresValidatedRecord) {
    const OptionCase& c = GetParam();
    Decoder d;
    const TQR_OptMode& g = c.given;
    void* options = c.positional ? Create_QR_OptionsP(d.handle, g.MaxSymbols, g.Polarity, g.Mirror,
                                                      g.Reserved1, g.QualityMask, g.Reserved2, g.TimeOut,
                                                      g.AutoFilter, g.SymbolKinds, g.GeometryMode)
                                 : Create_QR_Options(d.handle, g);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(fields(*GetQR_OptMode(options)), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Clamps, QrOptions,
    testing::Values(
        OptionCase{"BelowRange", {0, 0, 0, 7, 9, 7, -5, 2, 3, 2}, false, {1, 1, 3, 0, 0xFFFF, 0, 0, 0, 0, 0}},
        OptionCase{
            "AboveRange", {11, 4, -1, 0, 0, 0, 100, 1, 2, 1}, false, {10, 1, 3, 0, 0, 0, 100, 1, 2, 1}},
        OptionCase{"InRange", {5, 3, 2, 0, 1, 0, 50, 1, 1, 1}, false, {5, 3, 2, 0, 0xFFFF, 0, 50, 1, 1, 1}},
        OptionCase{"PositionalIgnoresFilterAndTimeOut",
                   {11, 2, 1, 5, 0, 5, 100, 1, 2, 1},
                   true,
                   {10, 2, 1, 0, 0, 0, 0, 0, 2, 1}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

TEST(QrApi, RegistryHoldsThirtyTwoHandles) {
    Decoder d;
    std::vector<void*> handles;
    for (int i = 0; i < 32; ++i)
        handles.push_back(Create_QR_Options(d.handle, defaults));
    for (void* h : handles)
        ASSERT_NE(h, nullptr);
    // The 33rd request is refused while all 32 slots are live.
    EXPECT_EQ(Create_QR_Options(d.handle, defaults), nullptr);
    Delete_QR_Options(handles[7]);
    // Deleting one handle frees exactly one slot, so the next request succeeds and the one after
    // it fails again.
    EXPECT_NE(Create_QR_Options(d.handle, defaults), nullptr);
    EXPECT_EQ(Create_QR_Options(d.handle, defaults), nullptr);
    // The decoder frees the 32 live handles when it is disconnected.
}

TEST(QrApi, NullHandles) {
    unsigned char row[4] = {};
    unsigned char* rows[1] = {row};
    EXPECT_EQ(Create_QR_Options(nullptr, defaults), nullptr);
    // A null options handle makes a decode return -1; the getters return null, and the delete and
    // disconnect calls accept null.
    EXPECT_EQ(DecodeQR_Bits(nullptr, 1, 4, rows), -1);
    EXPECT_EQ(GetQR_ImageInfo(nullptr), nullptr);
    EXPECT_EQ(GetQR_OptMode(nullptr), nullptr);
    EXPECT_EQ(GetQR_Info(nullptr, 0), nullptr);
    Delete_QR_Options(nullptr);
    Disconnect_QR_Decoder(nullptr);
}

TEST(QrApi, RefusedImagesAreNotTouched) {
    Decoder d;
    // The 200-grey pixels let the test show that nothing was written to them.
    void* options = Create_QR_Options(d.handle, {1, 3, 3, 0, 1, 0, 0, 1, 2, 0});
    std::vector<unsigned char> pixels(64 * 64, 200);
    std::vector<unsigned char*> rows(64);
    for (int r = 0; r < 64; ++r)
        rows[r] = pixels.data() + r * 64;
    std::vector<unsigned char*> withNull = rows;
    withNull[63] = nullptr;

    struct Bad {
        int rows, cols;
        unsigned char** ptrs;
    };
    // A null row table, a null row, and zero or negative sizes must each return 0 with Status 1
    // and no symbols, without touching the pixels.
    for (const Bad& b : {Bad{64, 64, nullptr}, Bad{64, 64, withNull.data()}, Bad{0, 64, rows.data()},
                         Bad{64, 0, rows.data()}, Bad{-1, 64, rows.data()}, Bad{64, -5, rows.data()}}) {
        EXPECT_EQ(DecodeQR_Bits(options, b.rows, b.cols, b.ptrs), 0);
        EXPECT_EQ(GetQR_ImageInfo(options)->Status, 1);
        EXPECT_EQ(GetQR_ImageInfo(options)->SymbolCount, 0);
    }
    for (unsigned char p : pixels)
        ASSERT_EQ(p, 200);
}

TEST(QrApi, UniformImageFindsNothing) {
    Decoder d;
    void* options = Create_QR_Options(d.handle, defaults);
    for (int size : {1, 19, 200}) {
        std::vector<unsigned char> pixels(size * size, 255);
        std::vector<unsigned char*> rows(size);
        for (int r = 0; r < size; ++r)
            rows[r] = pixels.data() + r * size;
        // A blank image is read, not refused: the call returns 1 with Status 2 and no symbols, at
        // sizes from 1 to 200 pixels.
        EXPECT_EQ(DecodeQR_Bits(options, size, size, rows.data()), 1);
        EXPECT_EQ(GetQR_ImageInfo(options)->SymbolCount, 0);
        EXPECT_EQ(GetQR_ImageInfo(options)->Status, 2);
    }
    // Any index then gives the emptied first record.
    for (int index : {-1, 0, 1}) {
        // Even the out-of-range indexes -1 and 1 must return a non-null, emptied record.
        const TQR_Info* info = GetQR_Info(options, index);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Length, 0);
        EXPECT_EQ(info->Text[0], 0);
    }
}
