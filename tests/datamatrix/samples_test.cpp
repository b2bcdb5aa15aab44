// Regression over the shared photos and scans: every image at four turns, a least number read per
// folder and no misread. A threshold only ever goes up.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "image_io.h"
#include "support/dm_run.h"
#include "support/samples.h"

namespace {

using zembra_tools::GrayImage;

GrayImage turnedClockwise(const GrayImage& in) {
    GrayImage out;
    out.width = in.height;
    out.height = in.width;
    out.pixels.resize(in.pixels.size());
    for (int r = 0; r < in.height; ++r)
        for (int c = 0; c < in.width; ++c)
            out.pixels[static_cast<size_t>(c) * out.width + (in.height - 1 - r)] =
                in.pixels[static_cast<size_t>(r) * in.width + c];
    return out;
}

// The collection writes GS1 data without its group separators.
std::string comparable(const zt::DmSymbol& symbol) {
    std::string text = symbol.text;
    if (symbol.identifier == "]d2") text.erase(std::remove(text.begin(), text.end(), '\x1d'), text.end());
    return text;
}

struct SampleCase {
    const char* folder;
    int searchEffort;
    int leastRead; // of the folder's images times four turns
};

std::ostream& operator<<(std::ostream& out, const SampleCase& c) {
    return out << c.folder << " effort " << c.searchEffort;
}

class DmSamples : public testing::TestWithParam<SampleCase> {};

TEST_P(DmSamples, ReadAtEveryTurnWithoutMisreads) {
    const SampleCase& tc = GetParam();
    const std::vector<zt::Sample> samples = zt::loadSamples(tc.folder);
    if (samples.empty()) GTEST_SKIP() << "sample set not beside the checkout";
    int read = 0;
    for (const zt::Sample& sample : samples) {
        GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(sample.imagePath, image, error)) << error;
        for (int turn = 0; turn < 4; ++turn) {
            GrayImage work = image;
            const zt::DmRun run = zt::runDataMatrix(work, zt::dmOptions(4, tc.searchEffort, 3));
            bool good = false;
            for (const zt::DmSymbol& symbol : run.symbols) {
                if (symbol.info.Corrected < 0) continue;
                EXPECT_EQ(comparable(symbol), sample.expected) << sample.imagePath << " turned " << 90 * turn;
                good = good || comparable(symbol) == sample.expected;
            }
            read += good;
            image = turnedClockwise(image);
        }
    }
    EXPECT_GE(read, tc.leastRead) << "of " << 4 * samples.size();
}

INSTANTIATE_TEST_SUITE_P(Photos, DmSamples,
                         testing::Values(SampleCase{"datamatrix-1", 0, 74}, SampleCase{"datamatrix-1", 6, 73},
                                         SampleCase{"datamatrix-2", 0, 52},
                                         SampleCase{"datamatrix-2", 6, 52}),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             std::string name = info.param.folder;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + "Effort" + std::to_string(info.param.searchEffort);
                         });

TEST(DmSamples, PhotosWithoutASymbolReadNothing) {
    const std::filesystem::path dir = std::filesystem::path(ZEMBRA_SAMPLES_DIR) / "falsepositives-1";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) GTEST_SKIP() << "sample set not beside the checkout";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".png") continue;
        GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(entry.path().string(), image, error)) << error;
        for (int turn = 0; turn < 4; ++turn) {
            GrayImage work = image;
            const zt::DmRun run = zt::runDataMatrix(work, zt::dmOptions(4, 6, 3));
            for (const zt::DmSymbol& symbol : run.symbols)
                EXPECT_LT(symbol.info.Corrected, 0)
                    << entry.path() << " turned " << 90 * turn << ": " << symbol.text;
            image = turnedClockwise(image);
        }
    }
}

} // namespace
