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
    return plain == expected || zt::latin1ToUtf8(plain) == expected;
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

class AztecSamples : public testing::TestWithParam<zt::PhotoFloor> {};

TEST_P(AztecSamples, ReadsWithoutMisreads) {
    const bool found = zt::expectPhotoFloor(GetParam(), [](const auto& image, const zt::Sample& sample) {
        std::vector<zt::PhotoRead> reads;
        const zt::AztecRun run = zt::runAztec(image);
        if (run.returned == 1)
            reads.push_back({run.text, sameText(withoutAppendHeader(sample, run.text), sample.expected)});
        return reads;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

INSTANTIATE_TEST_SUITE_P(Photos, AztecSamples, testing::Values(zt::PhotoFloor{"aztec-1", {23, 23, 23, 23}}),
                         [](const auto& info) { return zt::photoFloorName(info.param); });

// Photos without any symbol read nothing.
TEST(AztecSamples, FalsePositivesReadNothing) {
    if (!zt::expectNothingRead("falsepositives-1",
                               [](const auto& image) { return zt::runAztec(image).returned == 1; }))
        GTEST_SKIP() << "sample set not beside the checkout";
}

} // namespace
