// The example program on the real photos: every record it prints is of a symbology the photo's folder
// holds, at every quarter turn, and the photos without a symbol read nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/samples.h"
#include "tool_run.h"

namespace {

// A family and the start of the identifier its records of one symbology carry ("" where the family
// prints none).
struct Holds {
    const char* family;
    const char* identifier;
};

struct PhotoFolder {
    const char* folder;
    std::vector<Holds> holds; // empty: the photos hold no symbol
};

void PrintTo(const PhotoFolder& f, std::ostream* os) {
    *os << f.folder;
}

// EAN-13, UPC-A and UPC-E read as ]E0, or ]E3 with an add-on.
const std::vector<Holds> kEanUpc = {{"linear", "]E0"}, {"linear", "]E3"}};

const PhotoFolder kFolders[] = {
    {"aztec-1", {{"aztec", ""}}},
    {"codabar-1", {{"linear", "]F"}}},
    {"code128-1", {{"linear", "]C"}}},
    {"code128-3", {{"linear", "]C"}}},
    {"code39-1", {{"linear", "]A"}}},
    {"datamatrix-1", {{"datamatrix", "]d"}}},
    {"datamatrix-2", {{"datamatrix", "]d"}}},
    {"ean13-1", kEanUpc},
    {"ean13-3", kEanUpc},
    {"falsepositives-1", {}},
    {"itf-1", {{"linear", "]I"}}},
    {"pdf417-1", {{"pdf417", ""}}},
    {"pdf417-3", {{"pdf417", ""}}},
    {"qrcode-1", {{"qr", "]Q"}}},
    {"qrcode-3", {{"qr", "]Q"}}},
    {"qrcode-5", {{"qr", "]Q"}}},
    {"rss14-1", {{"linear", "]e0"}}},
    {"rssexpanded-1", {{"linear", "]e0"}}},
    {"rssexpandedstacked-2", {{"linear", "]e0"}}},
    {"upca-1", kEanUpc},
    {"upca-3", kEanUpc},
    {"upce-1", kEanUpc},
};

bool held(const dt::Record& r, const PhotoFolder& f) {
    for (const Holds& h : f.holds)
        if (r.family == h.family && r.identifier.rfind(h.identifier, 0) == 0) return true;
    return false;
}

// One folder at one quarter turn per test, so that the test shards share the photos evenly.
class ToolPhotos : public ::testing::TestWithParam<std::tuple<PhotoFolder, int>> {};

TEST_P(ToolPhotos, PrintsOnlyWhatTheFolderHolds) {
    const PhotoFolder& f = std::get<0>(GetParam());
    const int turns = std::get<1>(GetParam());
    const std::vector<std::string> images = zt::sampleImages(f.folder);
    if (images.empty()) GTEST_SKIP() << "the photo set is not beside the checkout";
    for (const std::string& path : images) {
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(path, image, error)) << error;
        const dt::ToolRun run =
            turns == 0 ? dt::runOnFile(path) : dt::runOnImage(zt::quarterTurns(image, turns));
        const std::string where = path + " at " + std::to_string(90 * turns) + " degrees";
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << where << " exit " << run.exitCode;
        EXPECT_EQ(run.errors, "") << where;
        for (const dt::Record& r : run.records)
            EXPECT_TRUE(held(r, f)) << where << " printed " << r.family << " " << r.identifier << " "
                                    << r.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ToolPhotos,
                         ::testing::Combine(::testing::ValuesIn(kFolders), ::testing::Range(0, 4)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).folder;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name + "_at_" + std::to_string(90 * std::get<1>(info.param));
                         });

// A folder added to the photo set gets its row in the table above, or it would go unchecked.
TEST(ToolPhotoFolders, EveryFolderHasItsRow) {
    std::set<std::string> known;
    for (const PhotoFolder& f : kFolders)
        known.insert(f.folder);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SAMPLES_DIR, ec)) {
        if (!entry.is_directory()) continue;
        EXPECT_EQ(known.count(entry.path().filename().string()), 1u) << entry.path();
    }
}

} // namespace
