// Regression over the real photographs: a minimum number read per folder and orientation, no misread.
#include <gtest/gtest.h>

#include <string>

#include "support/pdf417_run.h"
#include "support/samples.h"

namespace {

class Pdf417Samples : public testing::TestWithParam<zt::PhotoFloor> {};

// The decoded bytes are what the symbol holds; the peer collection writes text as UTF-8, so bytes of
// a Latin-1 symbol are compared after widening them to UTF-8 too.
TEST_P(Pdf417Samples, ReadsWithoutMisreads) {
    const bool found = zt::expectPhotoFloor(GetParam(), [](const auto& image, const zt::Sample& sample) {
        std::vector<zt::PhotoRead> reads;
        const zt::Pdf417Run run = zt::runPdf417(image);
        if (run.image.SymbolCount < 1) return reads;
        for (const zt::Pdf417Record& record : run.records)
            reads.push_back({record.data, record.data == sample.expected ||
                                              zt::latin1ToUtf8(record.data) == sample.expected});
        return reads;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

INSTANTIATE_TEST_SUITE_P(Photos, Pdf417Samples,
                         testing::Values(zt::PhotoFloor{"pdf417-1", {14, 14, 13, 13}},
                                         zt::PhotoFloor{"pdf417-3", {15, 15, 15, 15}}));

// Up to ten symbols asked for, as zembra-decode asks: a photo without a symbol reads none.
TEST(Pdf417Samples, PhotosWithoutSymbolsReadNothing) {
    const bool found = zt::expectNothingRead("falsepositives-1", [](const auto& image) {
        return zt::runPdf417(image, {{PDF417_Property_MaxSymbolCount, 10}}).returned > 0;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

} // namespace
