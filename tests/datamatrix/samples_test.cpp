// Regression over the real photos and scans of the shared sample set: every image at four
// quarter turns; a floor on the number read per folder and turn (raised as the decoder improves) and
// no misread at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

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
    zt::PhotoFloor floor; // of the images at each turn (the transcoded ECI images not counted)
    int searchEffort;
    int markingType = 0;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.floor.folder << " effort " << c.searchEffort << " marking " << c.markingType;
}

class DmSamples : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DmSamples, ReadsWithoutMisreads) {
    const FolderCase& c = GetParam();
    const bool found = zt::expectPhotoFloor(c.floor, [&](const zembra_tools::GrayImage& photo,
                                                         const zt::Sample& sample) {
        std::vector<zt::PhotoRead> reads;
        if (TranscodedEci(sample.imagePath)) return reads;
        zembra_tools::GrayImage image = photo;
        const zt::DmRun run =
            zt::runDataMatrix(image, TDM_OptMode{1, 3, 3, c.searchEffort, 0, c.markingType, 0, 0, 0});
        for (const zt::DmSymbol& s : run.symbols) {
            if (s.info.Corrected < 0) continue;
            const std::string text = AsRecorded(s);
            const bool gs1 = s.identifier == "]d2" || s.identifier == "]d5";
            const std::string expected = gs1 ? WithoutSeparators(sample.expected) : sample.expected;
            const bool part = s.info.StructTotal > 0 && s.info.StructTotal < 255;
            reads.push_back({text, text == expected || (part && expected.find(text) != std::string::npos)});
        }
        return reads;
    });
    if (!found) GTEST_SKIP() << "sample set not found";
}

// A higher effort never reads less: each candidate is judged on its own. With the dot-peen path as
// well (MarkingType 3, as zembra-decode asks), symbols at the image edge still read through the
// framed retry's second paper after the first one ran the dot path. Of the 28 images of datamatrix-1
// counted, mod-size-1 (12 x 12 pixels, under the smallest image searched) and distorted (its columns
// and rows of unequal widths) are not read at any turn.
INSTANTIATE_TEST_SUITE_P(Folders, DmSamples,
                         ::testing::Values(FolderCase{{"datamatrix-1", {26, 26, 26, 26}}, 0},
                                           FolderCase{{"datamatrix-1", {26, 26, 26, 26}}, 6},
                                           FolderCase{{"datamatrix-2", {13, 13, 13, 13}}, 0},
                                           FolderCase{{"datamatrix-2", {13, 13, 13, 13}}, 6},
                                           FolderCase{{"datamatrix-1", {26, 26, 26, 26}}, 3, 3},
                                           FolderCase{{"datamatrix-2", {13, 13, 13, 13}}, 3, 3}),
                         [](const auto& info) {
                             std::string name = zt::photoFloorName(info.param.floor);
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             name += "Effort" + std::to_string(info.param.searchEffort);
                             if (info.param.markingType != 0)
                                 name += "Marking" + std::to_string(info.param.markingType);
                             return name;
                         });

// Photos of other things and of other symbologies at every quarter turn, with the full effort and both
// marking types: a decoded Data Matrix record here is a misread.
TEST(DmNoSymbol, PhotosOfOtherThingsReadNothing) {
    const bool found = zt::expectNothingRead("falsepositives-1", [](const zembra_tools::GrayImage& photo) {
        bool read = false;
        for (int turns = 0; turns < 4; turns++) {
            zembra_tools::GrayImage turned = zt::quarterTurns(photo, turns);
            const zt::DmRun run = zt::runDataMatrix(turned, TDM_OptMode{4, 3, 3, 6, 0, 3, 0, 0, 0});
            for (const zt::DmSymbol& s : run.symbols) {
                if (s.info.Corrected < 0) continue;
                ADD_FAILURE() << "turned " << turns << " read as " << s.text;
                read = true;
            }
        }
        return read;
    });
    if (!found) GTEST_SKIP() << "sample set not found";
}

} // namespace
