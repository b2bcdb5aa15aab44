// The Aztec family's entry points: handles, the registry checks, records and statuses.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "support/aztec_run.h"
#include "support/render.h"
#include "zembra/zembra.h"

namespace {

// An Aztec symbol of `data` alone on a two-module quiet zone, drawn at four pixels a module; with
// the default text the record test expects one layer and a size of 15 modules.
zembra_tools::GrayImage CompactImage(const std::string& data = "API 42") {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_AZTEC;
    spec.data = data;
    zt::Placement p;
    p.moduleSize = 4;
    p.quietZone = 2;
    return zt::renderAlone(zt::encodeOrFail(spec), p).image;
}

// One decoder and one options object made from it, released in reverse order. The library is
// initialised first because Connect_AZ_Decoder gives null until Connect_Total_Decoder has run, as
// the first test shows.
struct Handles {
    void* decoder = nullptr;
    void* options = nullptr;
    Handles(int rows, int cols) {
        Connect_Total_Decoder();
        decoder = Connect_AZ_Decoder(rows, cols);
        options = Create_AZ_Options(decoder, TAZ_OptMode{});
    }
    ~Handles() {
        Delete_AZ_Options(options);
        Disconnect_AZ_Decoder(&decoder);
    }
    // The row pointers are built from the image and kept alive in `rows` through the call, since
    // only their array is handed over.
    int decode(zembra_tools::GrayImage& image) {
        std::vector<uint8_t*> rows = image.rowPointers();
        return Decode_AZ_Bits(options, image.height, image.width, rows.data());
    }
};

} // namespace

TEST(AztecApi, ConnectNeedsTheLibraryInitialisation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, where nothing initialised the library
    // The child exits with 0 only if connecting gave null, so the check runs where
    // Connect_Total_Decoder was never called; the parent then initialises and connects normally.
    EXPECT_EXIT(std::exit(Connect_AZ_Decoder(10, 10) == nullptr ? 0 : 1), testing::ExitedWithCode(0), "");
    Connect_Total_Decoder();
    void* decoder = Connect_AZ_Decoder(10, 10);
    EXPECT_NE(decoder, nullptr);
    Disconnect_AZ_Decoder(&decoder);
    // Disconnecting clears the caller's pointer, which is what lets a later disconnect through it
    // do nothing.
    EXPECT_EQ(decoder, nullptr);
}

TEST(AztecApi, RecordsOfADecodedSymbol) {
    zembra_tools::GrayImage image = CompactImage();
    Handles h(image.height, image.width);
    ASSERT_EQ(h.decode(image), 1);
    const TAZ_ImageInfo* info = Get_AZ_ImageInfo(h.options);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Found, 1);
    EXPECT_EQ(info->Status, AZ_OK);
    AZ_Info* first = Get_AZ_Info(h.options, 0);
    ASSERT_NE(first, nullptr);
    // With one symbol found, index 1 gives the same record as index 0, while 2 and a negative
    // index give none.
    EXPECT_EQ(Get_AZ_Info(h.options, 1), first);
    EXPECT_EQ(Get_AZ_Info(h.options, 2), nullptr);
    EXPECT_EQ(Get_AZ_Info(h.options, -1), nullptr);
    EXPECT_EQ(std::string(first->Text, first->TextLength), "API 42");
    EXPECT_EQ(first->Type, 1);
    EXPECT_EQ(first->Layers, 1);
    EXPECT_EQ(first->Size, 15);
    // Every reserved byte of the record is expected to be zero after a decode.
    for (uint8_t b : first->Reserved)
        EXPECT_EQ(b, 0);
}

TEST(AztecApi, FailedDecodeLeavesNoRecord) {
    // One grey level everywhere holds no symbol, so the decode must report NotFound and keep no
    // record.
    zembra_tools::GrayImage blank = zt::uniformImage(120, 90, 200);
    Handles h(blank.height, blank.width);
    EXPECT_EQ(h.decode(blank), AZ_NotFound_Error);
    const TAZ_ImageInfo* info = Get_AZ_ImageInfo(h.options);
    EXPECT_EQ(info->Found, 0);
    EXPECT_EQ(info->Status, AZ_NotFound_Error);
    EXPECT_EQ(Get_AZ_Info(h.options, 0), nullptr);
}

TEST(AztecApi, ImagesBeyondTheDecoderSizeAreRefused) {
    zembra_tools::GrayImage image = CompactImage();
    {
        // A decoder made one row smaller than the image refuses it rather than reading past its
        // size.
        Handles h(image.height - 1, image.width);
        EXPECT_EQ(h.decode(image), AZ_NotFound_Error);
    }
    {
        // Wider than the decoder was made for: refused, never copied past the work images.
        Handles h(image.height, image.width - 1);
        EXPECT_EQ(h.decode(image), AZ_NotFound_Error);
        EXPECT_EQ(Get_AZ_ImageInfo(h.options)->Status, AZ_NotFound_Error);
    }
    {
        // A decoder made for a zero-sized image refuses any real image.
        Handles h(0, 0);
        EXPECT_EQ(h.decode(image), AZ_NotFound_Error);
    }
}

TEST(AztecApi, DegenerateImagesGiveNotFound) {
    Handles h(100, 100);
    // Zero height, a null row array, null row pointers and a negative width each give NotFound
    // instead of a read.
    EXPECT_EQ(Decode_AZ_Bits(h.options, 0, 10, nullptr), AZ_NotFound_Error);
    EXPECT_EQ(Decode_AZ_Bits(h.options, 10, 10, nullptr), AZ_NotFound_Error);
    std::vector<uint8_t*> rows(10, nullptr);
    EXPECT_EQ(Decode_AZ_Bits(h.options, 10, 10, rows.data()), AZ_NotFound_Error);
    EXPECT_EQ(Decode_AZ_Bits(h.options, 10, -3, rows.data()), AZ_NotFound_Error);
    // All-dark images too small to hold any symbol give NotFound, not a crash.
    for (int size : {1, 2, 3, 5}) {
        zembra_tools::GrayImage tiny = zt::uniformImage(size, size, 0);
        EXPECT_EQ(h.decode(tiny), AZ_NotFound_Error) << size;
    }
}

TEST(AztecApi, InvalidHandlesAreRefused) {
    Connect_Total_Decoder();
    int notAHandle[64] = {};
    // A zeroed buffer that was never a handle is told apart from real ones: decoding gives
    // AZ_DISCONNECTED, the getters give null or 0, and deleting or disconnecting it does nothing.
    EXPECT_EQ(Decode_AZ_Bits(notAHandle, 1, 1, nullptr), AZ_DISCONNECTED);
    EXPECT_EQ(Decode_AZ_Bits(nullptr, 1, 1, nullptr), AZ_DISCONNECTED);
    EXPECT_EQ(Get_AZ_ImageInfo(notAHandle), nullptr);
    EXPECT_EQ(Get_AZ_Info(notAHandle, 0), nullptr);
    EXPECT_EQ(Get_AZ_DebugProp(notAHandle, 1, 0, 0), 0);
    EXPECT_EQ(Create_AZ_Options(notAHandle, TAZ_OptMode{}), nullptr);
    Delete_AZ_Options(notAHandle);
    Delete_AZ_Options(nullptr);
    Disconnect_AZ_Decoder(nullptr);
    void* nothing = nullptr;
    Disconnect_AZ_Decoder(&nothing);
    void* foreign = notAHandle;
    Disconnect_AZ_Decoder(&foreign);
    // A pointer the library did not hand out is left unchanged by Disconnect_AZ_Decoder.
    EXPECT_EQ(foreign, static_cast<void*>(notAHandle));

    // A decoder handle is not an options handle, nor the other way round.
    void* decoder = Connect_AZ_Decoder(50, 50);
    void* options = Create_AZ_Options(decoder, TAZ_OptMode{});
    // The two handle kinds are not interchangeable: decoding through a decoder handle is refused
    // like any foreign pointer.
    EXPECT_EQ(Decode_AZ_Bits(decoder, 1, 1, nullptr), AZ_DISCONNECTED);
    EXPECT_EQ(Create_AZ_Options(options, TAZ_OptMode{}), nullptr);
    void* asDecoder = options;
    Disconnect_AZ_Decoder(&asDecoder);
    // Disconnecting an options handle is refused and leaves the caller's pointer as it was.
    EXPECT_EQ(asDecoder, options);

    // Deleted handles are stale: refused, and freeing them again does nothing.
    Delete_AZ_Options(options);
    EXPECT_EQ(Decode_AZ_Bits(options, 1, 1, nullptr), AZ_DISCONNECTED);
    Delete_AZ_Options(options);
    // A second copy of the decoder handle, disconnected after the first, finds it already gone:
    // the original is cleared, the copy is left non-null and refused from then on.
    void* copy = decoder;
    Disconnect_AZ_Decoder(&decoder);
    Disconnect_AZ_Decoder(&copy);
    EXPECT_EQ(decoder, nullptr);
    EXPECT_NE(copy, nullptr); // a stale handle is left as it is
    EXPECT_EQ(Create_AZ_Options(copy, TAZ_OptMode{}), nullptr);
}

TEST(AztecApi, DisconnectTakesTheHandleItselfToo) {
    Connect_Total_Decoder();
    void* decoder = Connect_AZ_Decoder(50, 50);
    // Here the handle itself is passed instead of its address; afterwards the decoder is gone,
    // since creating options from it is refused.
    Disconnect_AZ_Decoder(static_cast<void**>(decoder));
    EXPECT_EQ(Create_AZ_Options(decoder, TAZ_OptMode{}), nullptr);
}

TEST(AztecApi, OptionsOutliveTheirDecoder) {
    zembra_tools::GrayImage image = CompactImage("OUTLIVES");
    Connect_Total_Decoder();
    void* decoder = Connect_AZ_Decoder(image.height, image.width);
    void* options = Create_AZ_Options(decoder, TAZ_OptMode{});
    // Two options objects from one decoder, which is then disconnected before either of them
    // decodes.
    void* second = Create_AZ_Options(decoder, TAZ_OptMode{});
    Disconnect_AZ_Decoder(&decoder);
    std::vector<uint8_t*> rows = image.rowPointers();
    // Decoding works through options whose decoder is already disconnected.
    EXPECT_EQ(Decode_AZ_Bits(options, image.height, image.width, rows.data()), 1);
    EXPECT_EQ(std::string(Get_AZ_Info(options, 0)->Text), "OUTLIVES");
    // Options objects are independent: the second one has decoded nothing.
    EXPECT_EQ(Get_AZ_Info(second, 0), nullptr);
    Delete_AZ_Options(options);
    Delete_AZ_Options(second);
}

TEST(AztecApi, TheImageIsOnlyRead) {
    zembra_tools::GrayImage image = CompactImage();
    // A copy taken before decoding, compared pixel by pixel afterwards.
    const zembra_tools::GrayImage before = image;
    Handles h(image.height, image.width);
    ASSERT_EQ(h.decode(image), 1);
    EXPECT_EQ(image.pixels, before.pixels);
}

TEST(AztecApi, DebugPropertiesOutsideTheirRangesGiveZero) {
    zembra_tools::GrayImage image = CompactImage();
    Handles h(image.height, image.width);
    // Before any decode nothing is read from undefined storage either.
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 0, 5, 5), 0);
    ASSERT_EQ(h.decode(image), 1);
    // Property numbers outside the known set give 0, with no error.
    for (int property : {64, -1, 5, 6, 99, 1000})
        EXPECT_EQ(Get_AZ_DebugProp(h.options, property, 0, 0), 0);
    // Row and column arguments past the image, negative, or past a property's own range give 0 as
    // well.
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 0, image.height, 0), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 0, 0, image.width), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 0, -1, 0), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 3, 6, 0), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 9, 200, 0), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 20, 30, 0), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 21, 2, 8), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 26, 2, -5), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 31, 2, 512), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 50, 78, 0), 0);
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 43, 0, -78), 0);
    // Property 26 counts corners from the other end.
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 26, 2, 0), Get_AZ_DebugProp(h.options, 21, 2, 3));
    // Property 7 is expected to read 0 for this symbol.
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 7, 0, 0), 0);
    // A module never placed shows -999.
    EXPECT_EQ(Get_AZ_DebugProp(h.options, 43, 77, 77), -999);
}

// Work images too large to allocate make options creation give a null handle, nothing thrown.
TEST(AztecApi, OptionsTooLargeToAllocateGiveNull) {
    Connect_Total_Decoder();
    // Connecting with the largest int for both sides still gives a decoder handle; only creating
    // options fails.
    void* decoder = Connect_AZ_Decoder(2147483647, 2147483647);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(Create_AZ_Options(decoder, TAZ_OptMode{}), nullptr);
    // The decoder is still released although its options were never made.
    Disconnect_AZ_Decoder(&decoder);
}
