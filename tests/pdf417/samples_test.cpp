// Regression over the real photographs: a minimum number read per folder and orientation, no misread.
#include <gtest/gtest.h>

#include <string>

#include "support/pdf417_run.h"
#include "support/samples.h"

namespace {

// The decoded bytes are what the symbol holds; the peer collection writes text as UTF-8, so bytes of
// a Latin-1 symbol are compared after widening them to UTF-8 too.
bool sameData(const std::string& data, const std::string& expected) {
    if (data == expected) return true;
    std::string utf8;
    for (unsigned char c : data) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8 == expected;
}

struct FolderCase {
    const char* folder;
    int minimumRead[4]; // at 0, 90, 180 and 270 degrees
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.folder;
}

class Pdf417Samples : public testing::TestWithParam<FolderCase> {};

TEST_P(Pdf417Samples, ReadsWithoutMisreads) {
    const FolderCase& c = GetParam();
    const std::vector<zt::Sample> samples = zt::loadSamples(c.folder);
    if (samples.empty()) GTEST_SKIP() << "sample set not beside the checkout";
    for (int turns = 0; turns < 4; ++turns) {
        int read = 0;
        for (const zt::Sample& sample : samples) {
            zembra_tools::GrayImage image;
            std::string error;
            ASSERT_TRUE(zembra_tools::loadGray(sample.imagePath, image, error)) << error;
            const zt::Pdf417Run run = zt::runPdf417(zt::quarterTurns(image, turns));
            if (run.image.SymbolCount < 1) continue;
            for (const zt::Pdf417Record& record : run.records) {
                const bool same = sameData(record.data, sample.expected);
                EXPECT_TRUE(same) << sample.imagePath << " at " << 90 * turns << " degrees read \""
                                  << record.data << "\"";
                read += same ? 1 : 0;
            }
        }
        EXPECT_GE(read, c.minimumRead[turns]) << "at " << 90 * turns << " degrees of " << samples.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, Pdf417Samples,
                         testing::Values(FolderCase{"pdf417-1", {13, 11, 12, 10}},
                                         FolderCase{"pdf417-3", {15, 15, 15, 15}}));

} // namespace
