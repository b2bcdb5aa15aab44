// Regression over the real photos and scans of the shared sample set: every image at four
// quarter turns; a floor on the number read per folder (raised as the decoder improves) and no
// misread at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <image_io.h>

#include "support/dm_run.h"
#include "support/samples.h"

namespace {

// The sample set writes GS1 data mostly without separators (some files keep them, so both sides are
// compared without) and ECI data without its escapes.
std::string WithoutSeparators(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\x1d'), text.end());
    return text;
}

// The recorded text of these is their data transcoded from its ECI character sets into UTF-8; this
// library reports the bytes as encoded, with ECI escapes, so no comparison holds.
bool TranscodedEci(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name == "eci.png" || name == "eci-mixed.png";
}

std::string AsRecorded(const zt::DmSymbol& s) {
    std::string text;
    const bool gs1 = s.identifier == "]d2" || s.identifier == "]d5";
    const bool eci = s.identifier >= "]d4";
    for (size_t i = 0; i < s.text.size(); i++) {
        if (gs1 && s.text[i] == '\x1d') continue;
        if (eci && s.text[i] == '\\' && i + 6 < s.text.size()) {
            i += 6;
            continue;
        }
        text += s.text[i];
    }
    return text;
}

struct FolderCase {
    const char* folder;
    int searchEffort;
    int minimumRead; // of images x 4 turns (the transcoded ECI images not counted)
    int markingType = 0;
};

class DmSamples : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DmSamples, ReadsWithoutMisreads) {
    const std::vector<zt::Sample> samples = zt::loadSamples(GetParam().folder);
    if (samples.empty()) GTEST_SKIP() << "sample set not found";
    int read = 0, misread = 0;
    for (const zt::Sample& sample : samples) {
        if (TranscodedEci(sample.imagePath)) continue;
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(sample.imagePath, image, error)) << error;
        for (int turns = 0; turns < 4; turns++) {
            zembra_tools::GrayImage turned = zt::quarterTurns(image, turns);
            const zt::DmRun run = zt::runDataMatrix(
                turned, TDM_OptMode{1, 3, 3, GetParam().searchEffort, 0, GetParam().markingType, 0, 0, 0});
            for (const zt::DmSymbol& s : run.symbols) {
                if (s.info.Corrected < 0) continue;
                const std::string text = AsRecorded(s);
                const bool gs1 = s.identifier == "]d2" || s.identifier == "]d5";
                const std::string expected = gs1 ? WithoutSeparators(sample.expected) : sample.expected;
                const bool part = s.info.StructTotal > 0 && s.info.StructTotal < 255;
                if (text == expected || (part && expected.find(text) != std::string::npos)) {
                    read++;
                } else {
                    misread++;
                    ADD_FAILURE() << sample.imagePath << " turned " << turns << " read as " << text;
                }
            }
        }
    }
    EXPECT_EQ(misread, 0);
    EXPECT_GE(read, GetParam().minimumRead) << "of " << 4 * samples.size();
}

// A higher effort never reads less: each candidate is judged on its own. With the dot-peen path as
// well (MarkingType 3, as zembra-decode asks), symbols at the image edge still read through the
// framed retry's second paper after the first one ran the dot path.
INSTANTIATE_TEST_SUITE_P(
    Folders, DmSamples,
    ::testing::Values(FolderCase{"datamatrix-1", 0, 104}, FolderCase{"datamatrix-1", 6, 104},
                      FolderCase{"datamatrix-2", 0, 52}, FolderCase{"datamatrix-2", 6, 52},
                      FolderCase{"datamatrix-1", 3, 104, 3}, FolderCase{"datamatrix-2", 3, 52, 3}),
    [](const auto& info) {
        std::string name = info.param.folder;
        name.erase(name.find('-'), 1);
        name += "Effort" + std::to_string(info.param.searchEffort);
        if (info.param.markingType != 0) name += "Marking" + std::to_string(info.param.markingType);
        return name;
    });

// Photos of other things and of other symbologies, upright and turned once (two turns keep the full
// effort affordable): a decoded Data Matrix record here is a misread.
TEST(DmNoSymbol, PhotosOfOtherThingsReadNothing) {
    const std::vector<std::string> paths = zt::sampleImages("falsepositives-1");
    if (paths.empty()) GTEST_SKIP() << "sample set not found";
    for (const std::string& path : paths) {
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(path, image, error)) << error;
        for (int turns = 0; turns < 2; turns++) {
            zembra_tools::GrayImage turned = zt::quarterTurns(image, turns);
            const zt::DmRun run = zt::runDataMatrix(turned, TDM_OptMode{4, 3, 3, 6, 0, 0, 0, 0, 0});
            for (const zt::DmSymbol& s : run.symbols)
                EXPECT_LT(s.info.Corrected, 0) << path << " turned " << turns << " read as " << s.text;
        }
    }
}

} // namespace
