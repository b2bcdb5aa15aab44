// Handles misused as callers misuse them: every family refuses a handle it did not issue, or no
// longer holds, with its own invalid-handle answer, and never reads the memory behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/family_calls.h"
#include "support/render.h"
#include "zembra/zembra.h"

namespace {

using zt::FamilyCalls;

enum class Misuse {
    DeletedOptionsUsedAgain,
    DoubleDelete,
    DoubleDisconnect,
    OptionsOfDisconnectedDecoder,
    CreateOnDisconnectedDecoder,
    DecoderAsOptions,
    OtherFamilysHandle,
    NeverIssuedPointer,
    StaleHandleWhoseMemoryWasReused,
};

const char* name(Misuse m) {
    switch (m) {
    case Misuse::DeletedOptionsUsedAgain:
        return "DeletedOptionsUsedAgain";
    case Misuse::DoubleDelete:
        return "DoubleDelete";
    case Misuse::DoubleDisconnect:
        return "DoubleDisconnect";
    case Misuse::OptionsOfDisconnectedDecoder:
        return "OptionsOfDisconnectedDecoder";
    case Misuse::CreateOnDisconnectedDecoder:
        return "CreateOnDisconnectedDecoder";
    case Misuse::DecoderAsOptions:
        return "DecoderAsOptions";
    case Misuse::OtherFamilysHandle:
        return "OtherFamilysHandle";
    case Misuse::NeverIssuedPointer:
        return "NeverIssuedPointer";
    case Misuse::StaleHandleWhoseMemoryWasReused:
        return "StaleHandleWhoseMemoryWasReused";
    }
    return "?";
}

constexpr int kSide = 64;
// New handles made after a delete until one takes the freed object's memory (the allocator usually
// hands it to the very next one); below the options-per-decoder limit of every family.
constexpr size_t kReuseTries = 16;

class HandleMisuse : public ::testing::TestWithParam<std::tuple<size_t, Misuse>> {
  protected:
    void SetUp() override {
        Connect_Total_Decoder();
        decoder = family().connect(kSide, kSide);
        ASSERT_NE(decoder, nullptr);
        options = family().createOptions(decoder);
        ASSERT_NE(options, nullptr);
    }
    void TearDown() override {
        if (decoder != nullptr) family().disconnect(decoder);
    }

    const FamilyCalls& family() const { return zt::families()[std::get<0>(GetParam())]; }
    const FamilyCalls& otherFamily() const {
        return zt::families()[(std::get<0>(GetParam()) + 1) % zt::families().size()];
    }

    // Every entry point that takes an options handle refuses `handle`, and (unless it is a live
    // decoder) so does options creation.
    void expectRefused(const FamilyCalls& f, void* handle, bool liveDecoder = false) {
        EXPECT_EQ(f.decode(handle, image), f.invalidDecode);
        EXPECT_EQ(f.symbolCount(handle), -1);
        EXPECT_EQ(f.firstText(handle), "");
        if (!liveDecoder) {
            EXPECT_EQ(f.createOptions(handle), nullptr);
        }
    }
    // The decoder still serves a fresh options handle.
    void expectDecoderWorks() {
        void* fresh = family().createOptions(decoder);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(family().decode(fresh, image), family().invalidDecode);
        EXPECT_GE(family().symbolCount(fresh), 0);
        family().deleteOptions(fresh);
    }

    zembra_tools::GrayImage image = zt::uniformImage(kSide, kSide, 200);
    void* decoder = nullptr;
    void* options = nullptr;
};

TEST_P(HandleMisuse, IsRefused) {
    const FamilyCalls& f = family();
    switch (std::get<1>(GetParam())) {
    case Misuse::DeletedOptionsUsedAgain:
        f.deleteOptions(options);
        expectRefused(f, options);
        expectDecoderWorks();
        break;
    case Misuse::DoubleDelete:
        f.deleteOptions(options);
        f.deleteOptions(options);
        expectDecoderWorks();
        break;
    case Misuse::DoubleDisconnect:
        f.disconnect(decoder);
        f.disconnect(decoder);
        expectRefused(f, decoder);
        decoder = nullptr;
        break;
    case Misuse::OptionsOfDisconnectedDecoder:
        f.disconnect(decoder);
        decoder = nullptr;
        if (f.optionsOutliveDecoder) {
            // The options handle keeps its own storage and decodes on until it is deleted.
            EXPECT_NE(f.decode(options, image), f.invalidDecode);
            EXPECT_GE(f.symbolCount(options), 0);
            f.deleteOptions(options);
        }
        expectRefused(f, options);
        f.deleteOptions(options);
        f.disconnect(options);
        break;
    case Misuse::CreateOnDisconnectedDecoder: {
        void* stale = decoder;
        f.disconnect(decoder);
        decoder = nullptr;
        EXPECT_EQ(f.createOptions(stale), nullptr);
        break;
    }
    case Misuse::DecoderAsOptions:
        if (f.decoderIsOptions) GTEST_SKIP() << "the decoder handle is an options handle";
        expectRefused(f, decoder, true);
        f.deleteOptions(decoder);
        expectDecoderWorks();
        break;
    case Misuse::OtherFamilysHandle: {
        const FamilyCalls& other = otherFamily();
        void* foreignDecoder = other.connect(kSide, kSide);
        ASSERT_NE(foreignDecoder, nullptr);
        void* foreign = other.createOptions(foreignDecoder);
        ASSERT_NE(foreign, nullptr);
        expectRefused(f, foreign);
        expectRefused(f, foreignDecoder);
        f.deleteOptions(foreign);
        f.disconnect(foreignDecoder);
        // Neither call took the foreign handles away from their own family.
        EXPECT_NE(other.decode(foreign, image), other.invalidDecode);
        other.disconnect(foreignDecoder);
        expectDecoderWorks();
        break;
    }
    case Misuse::NeverIssuedPointer: {
        // Bytes that look like a live object: the linear tag first, then pointers to itself.
        alignas(16) static unsigned char fake[4096];
        const uint64_t tag = 0x7178FB0D;
        std::memcpy(fake, &tag, sizeof tag);
        for (size_t at = 8; at + sizeof(void*) <= sizeof fake; at += sizeof(void*)) {
            void* self = fake;
            std::memcpy(fake + at, &self, sizeof self);
        }
        expectRefused(f, fake);
        f.deleteOptions(fake);
        f.disconnect(fake);
        expectDecoderWorks();
        break;
    }
    case Misuse::StaleHandleWhoseMemoryWasReused: {
        const void* freedObject = f.imageInfo(options);
        ASSERT_NE(freedObject, nullptr);
        f.deleteOptions(options);
        std::vector<void*> made;
        bool reused = false;
        while (!reused && made.size() < kReuseTries) {
            void* fresh = f.createOptions(decoder);
            if (fresh == nullptr) break;
            made.push_back(fresh);
            reused = f.imageInfo(fresh) == freedObject;
        }
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer holds freed memory back from reuse; elsewhere it comes back at once.
        EXPECT_TRUE(reused) << "no new handle took the freed object's memory";
#endif
        expectRefused(f, options);
        f.deleteOptions(options);
        for (void* fresh : made) {
            EXPECT_NE(f.decode(fresh, image), f.invalidDecode);
            EXPECT_EQ(f.symbolCount(fresh), 0);
            f.deleteOptions(fresh);
        }
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllFamilies, HandleMisuse,
    ::testing::Combine(::testing::Range<size_t>(0, zt::families().size()),
                       ::testing::Values(Misuse::DeletedOptionsUsedAgain, Misuse::DoubleDelete,
                                         Misuse::DoubleDisconnect, Misuse::OptionsOfDisconnectedDecoder,
                                         Misuse::CreateOnDisconnectedDecoder, Misuse::DecoderAsOptions,
                                         Misuse::OtherFamilysHandle, Misuse::NeverIssuedPointer,
                                         Misuse::StaleHandleWhoseMemoryWasReused)),
    [](const ::testing::TestParamInfo<HandleMisuse::ParamType>& info) {
        return std::string(zt::families()[std::get<0>(info.param)].name) + "_" +
               name(std::get<1>(info.param));
    });

// The entry points that take the address of the caller's handle, given the handle itself (C converts
// a void* to a void** without a word). Aztec's disconnect accepts that form; the others refuse it
// without writing through it, and the handle goes on working.
struct HandleForItsAddress {
    const char* name;
    const char* family;
    bool decoderHandle; // the decoder handle is passed, else an options handle
    void (*call)(void** handleRef);
    bool accepted;
};

class HandleInPlaceOfItsAddress : public ::testing::TestWithParam<HandleForItsAddress> {};

TEST_P(HandleInPlaceOfItsAddress, IsTakenOrRefusedWithoutWritingThroughIt) {
    const HandleForItsAddress& c = GetParam();
    const FamilyCalls* found = nullptr;
    for (const FamilyCalls& each : zt::families())
        if (std::string(each.name) == c.family) found = &each;
    ASSERT_NE(found, nullptr);
    const FamilyCalls& f = *found;
    Connect_Total_Decoder();
    void* decoder = f.connect(kSide, kSide);
    ASSERT_NE(decoder, nullptr);
    void* options = f.createOptions(decoder);
    ASSERT_NE(options, nullptr);
    c.call(static_cast<void**>(c.decoderHandle ? decoder : options));
    zembra_tools::GrayImage image = zt::uniformImage(kSide, kSide, 200);
    if (c.accepted) {
        EXPECT_EQ(f.createOptions(decoder), nullptr);
    } else {
        EXPECT_NE(f.decode(options, image), f.invalidDecode);
        void* another = f.createOptions(decoder);
        EXPECT_NE(another, nullptr);
        f.deleteOptions(another);
    }
    f.deleteOptions(options);
    f.disconnect(decoder);
}

INSTANTIATE_TEST_SUITE_P(
    VoidPointerPointerEntryPoints, HandleInPlaceOfItsAddress,
    ::testing::Values(
        HandleForItsAddress{"DmDisconnect", "datamatrix", true, Disconnect_DM_Decoder, false},
        HandleForItsAddress{"DmDeleteOptions", "datamatrix", false, Delete_DM_Options, false},
        HandleForItsAddress{"Pdf417Disconnect", "pdf417", true, Disconnect_PDF417_Decoder, false},
        HandleForItsAddress{"Pdf417DeleteOptions", "pdf417", false, Delete_PDF417_Options, false},
        HandleForItsAddress{"AztecDisconnect", "aztec", true, Disconnect_AZ_Decoder, true}),
    [](const ::testing::TestParamInfo<HandleForItsAddress>& info) { return std::string(info.param.name); });

// A handle whose memory was freed and handed out again to another object is still refused.
TEST(HandleReuse, FreedAddressReusedByAnotherFamilyIsRefusedAsItsOldKind) {
    Connect_Total_Decoder();
    for (const FamilyCalls& f : zt::families()) {
        for (const FamilyCalls& other : zt::families()) {
            if (&f == &other) continue;
            void* decoder = f.connect(kSide, kSide);
            void* options = f.createOptions(decoder);
            f.deleteOptions(options);
            // Make many objects of the other family so that one may land on the freed address.
            std::vector<void*> made;
            for (int i = 0; i < 8; ++i)
                made.push_back(other.connect(kSide, kSide));
            zembra_tools::GrayImage image = zt::uniformImage(kSide, kSide, 200);
            EXPECT_EQ(f.decode(options, image), f.invalidDecode) << f.name << " after " << other.name;
            for (void* m : made)
                other.disconnect(m);
            f.disconnect(decoder);
        }
    }
}

} // namespace
