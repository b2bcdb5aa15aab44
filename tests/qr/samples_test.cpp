// Regression over the real photographs: a minimum number read per folder and orientation, no misread.
#include <gtest/gtest.h>

#include <algorithm>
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

struct FolderCase {
    const char* folder;
    int minimumRead[4]; // at 0, 90, 180 and 270 degrees
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.folder;
}

class QrSamples : public testing::TestWithParam<FolderCase> {};

TEST_P(QrSamples, ReadsWithoutMisreads) {
    const FolderCase& c = GetParam();
    const std::vector<zt::Sample> samples = zt::loadSamples(c.folder);
    if (samples.empty()) GTEST_SKIP() << "sample set not beside the checkout";
    const TQR_OptMode options = {1, 3, 3, 0, 0, 0, 0, 0, 2, 0};
    for (int turns = 0; turns < 4; ++turns) {
        int read = 0;
        for (const zt::Sample& sample : samples) {
            zembra_tools::GrayImage image;
            std::string error;
            ASSERT_TRUE(zembra_tools::loadGray(sample.imagePath, image, error)) << error;
            const zt::QrRun run = zt::runQr(zt::quarterTurns(image, turns), options);
            if (run.image.Status != 0) continue;
            for (const zt::QrRecord& record : run.records) {
                EXPECT_TRUE(sameText(record.text, sample.expected))
                    << sample.imagePath << " at " << 90 * turns << " degrees read \""
                    << zt::qrUtf8(record.text) << "\"";
                read += sameText(record.text, sample.expected) ? 1 : 0;
            }
        }
        EXPECT_GE(read, c.minimumRead[turns]) << "at " << 90 * turns << " degrees of " << samples.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, QrSamples,
                         testing::Values(FolderCase{"qrcode-1", {8, 7, 7, 7}},
                                         FolderCase{"qrcode-3", {13, 12, 12, 11}},
                                         FolderCase{"qrcode-5", {9, 9, 9, 9}}),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             std::string name = info.param.folder;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace

namespace {

TEST(QrSamples, PhotosWithoutSymbolsReadNothing) {
    const std::vector<std::string> paths = zt::sampleImages("falsepositives-1");
    if (paths.empty()) GTEST_SKIP() << "sample set not beside the checkout";
    for (const std::string& path : paths) {
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(path, image, error)) << error;
        const zt::QrRun run = zt::runQr(image, {10, 3, 3, 0, 0, 0, 0, 0, 2, 0});
        EXPECT_NE(run.image.Status, 0) << path;
    }
}

} // namespace
