// Handles misused as callers misuse them: every family refuses a handle it did not issue, or no
// longer holds, with its own invalid-handle answer, and never reads the memory behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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
    }
    return "?";
}

constexpr int kSide = 64;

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
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllFamilies, HandleMisuse,
    ::testing::Combine(::testing::Range<size_t>(0, zt::families().size()),
                       ::testing::Values(Misuse::DeletedOptionsUsedAgain, Misuse::DoubleDelete,
                                         Misuse::DoubleDisconnect, Misuse::OptionsOfDisconnectedDecoder,
                                         Misuse::CreateOnDisconnectedDecoder, Misuse::DecoderAsOptions,
                                         Misuse::OtherFamilysHandle, Misuse::NeverIssuedPointer)),
    [](const ::testing::TestParamInfo<HandleMisuse::ParamType>& info) {
        return std::string(zt::families()[std::get<0>(info.param)].name) + "_" +
               name(std::get<1>(info.param));
    });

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
