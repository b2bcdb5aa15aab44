// Regression over the real photographs: a minimum number read at each quarter turn, no misread.
#include <string>

#include <gtest/gtest.h>

#include "support/aztec_run.h"
#include "support/samples.h"

namespace {

// The collection writes GS1 data without FNC1 and text as UTF-8; the family reports the symbol's bytes
// (FNC1 as the byte 29), which for text outside ASCII are Latin-1 when no ECI says otherwise.
bool sameText(const std::string& bytes, const std::string& expected) {
    if (bytes == expected) return true;
    std::string plain;
    for (char c : bytes)
        if (c != '\x1d') plain += c;
    if (plain == expected) return true;
    std::string utf8;
    for (char c : plain) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8 == expected;
}

// The family reports a structured-append header (an optional " ID " and two letters for position and
// count) as part of the text; the collection records the data behind it.
std::string withoutAppendHeader(const zt::Sample& sample, const std::string& text) {
    if (sample.facts.count("sequenceSize") == 0) return text;
    size_t at = 0;
    if (!text.empty() && text[0] == ' ') {
        const size_t end = text.find(' ', 1);
        if (end == std::string::npos) return text;
        at = end + 1;
    }
    return text.size() >= at + 2 ? text.substr(at + 2) : text;
}

struct FolderCase {
    const char* folder;
    int minimumRead[4]; // at 0, 90, 180 and 270 degrees
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.folder;
}

class AztecSamples : public testing::TestWithParam<FolderCase> {};

TEST_P(AztecSamples, ReadsWithoutMisreads) {
    const FolderCase& c = GetParam();
    const std::vector<zt::Sample> samples = zt::loadSamples(c.folder);
    if (samples.empty()) GTEST_SKIP() << "sample set not beside the checkout";
    for (int turns = 0; turns < 4; ++turns) {
        int read = 0;
        for (const zt::Sample& sample : samples) {
            zembra_tools::GrayImage image;
            std::string error;
            ASSERT_TRUE(zembra_tools::loadGray(sample.imagePath, image, error)) << error;
            const zt::AztecRun run = zt::runAztec(zt::quarterTurns(image, turns));
            if (run.returned != 1) continue;
            const bool same = sameText(withoutAppendHeader(sample, run.text), sample.expected);
            EXPECT_TRUE(same) << sample.imagePath << " at " << 90 * turns << " degrees read \"" << run.text
                              << "\"";
            read += same ? 1 : 0;
        }
        EXPECT_GE(read, c.minimumRead[turns]) << "at " << 90 * turns << " degrees of " << samples.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, AztecSamples, testing::Values(FolderCase{"aztec-1", {23, 23, 23, 23}}),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             std::string name = info.param.folder;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// Photos without any symbol read nothing.
TEST(AztecSamples, FalsePositivesReadNothing) {
    const std::vector<std::string> images = zt::sampleImages("falsepositives-1");
    if (images.empty()) GTEST_SKIP() << "sample set not beside the checkout";
    for (const std::string& path : images) {
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(path, image, error)) << error;
        EXPECT_NE(zt::runAztec(image).returned, 1) << path;
    }
}

} // namespace
