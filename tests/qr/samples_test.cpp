// Regression over the real photographs: a minimum number read per folder and orientation, no misread.
#include <gtest/gtest.h>

#include <string>

#include "support/qr_run.h"
#include "support/samples.h"

namespace {

// The peer collection writes text as UTF-8 without ECI escapes; byte-mode data may be either UTF-8
// bytes or Latin-1 characters.
bool sameText(const std::u16string& units, const std::string& expected) {
    std::u16string plain;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'\\' && i + 6 < units.size()) {
            bool digits = true;
            for (size_t k = 1; k <= 6; ++k)
                digits = digits && units[i + k] >= u'0' && units[i + k] <= u'9';
            if (digits) {
                i += 6;
                continue;
            }
        }
        plain += units[i];
    }
    const std::string bytes = zt::qrUtf8(plain);
    if (bytes == expected) return true;
    std::string latin1;
    for (char16_t u : plain) {
        if (u >= 0x80 && u < 0x100) {
            latin1 += static_cast<char>(0xC0 | (u >> 6));
            latin1 += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            latin1 += zt::qrUtf8(std::u16string(1, u));
        }
    }
    return latin1 == expected;
}

class QrSamples : public testing::TestWithParam<zt::PhotoFloor> {};

TEST_P(QrSamples, ReadsWithoutMisreads) {
    const bool found = zt::expectPhotoFloor(GetParam(), [](const auto& image, const zt::Sample& sample) {
        std::vector<zt::PhotoRead> reads;
        const zt::QrRun run = zt::runQr(image, {1, 3, 3, 0, 0, 0, 0, 0, 2, 0});
        if (run.image.Status != 0) return reads;
        for (const zt::QrRecord& record : run.records)
            reads.push_back({zt::qrUtf8(record.text), sameText(record.text, sample.expected)});
        return reads;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

INSTANTIATE_TEST_SUITE_P(Photos, QrSamples,
                         testing::Values(zt::PhotoFloor{"qrcode-1", {8, 7, 7, 7}},
                                         zt::PhotoFloor{"qrcode-3", {13, 12, 12, 11}},
                                         zt::PhotoFloor{"qrcode-5", {9, 9, 9, 9}}),
                         [](const auto& info) { return zt::photoFloorName(info.param); });

TEST(QrSamples, PhotosWithoutSymbolsReadNothing) {
    const bool found = zt::expectNothingRead("falsepositives-1", [](const auto& image) {
        return zt::runQr(image, {10, 3, 3, 0, 0, 0, 0, 0, 2, 0}).image.Status == 0;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

} // namespace
