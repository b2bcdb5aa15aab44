// Regression over real photos of DataBar symbols: a minimum number read per folder at 0 and 180
// degrees, never a misread; and images with no symbol read nothing with the DataBar types on.
// A threshold only ever goes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>

#include "image_io.h"
#include "linear/linear_types.h"
#include "support/linear_run.h"
#include "support/samples.h"

namespace {

TL_OptMode dataBarOptions() {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = kDataBarMask;
    return o;
}

struct Folder {
    const char* name;
    int minReads; // out of two per image: 0 and 180 degrees
};

void PrintTo(const Folder& f, std::ostream* os) {
    *os << f.name;
}

// ZEMBRA_DATABAR_RECORD names a file to which every photo decode appends what it gave (image, turn,
// result count, reject reason and each symbol's type, reason, corners and text), so that two builds can
// be compared decode by decode.
void record(const std::string& path, int turn, const zt::LinearRun& run) {
    const char* file = std::getenv("ZEMBRA_DATABAR_RECORD");
    if (file == nullptr) return;
    std::ofstream out(file, std::ios::app);
    out << path << ' ' << turn << ' ' << run.count << ' ' << run.rejReason;
    for (const zt::LinearSymbol& sym : run.symbols) {
        out << " | " << sym.type << ' ' << sym.rreason;
        for (int c : sym.corners)
            out << ' ' << c;
        out << ' ' << sym.text;
    }
    out << '\n';
}

class DataBarSamples : public ::testing::TestWithParam<Folder> {};

TEST_P(DataBarSamples, ReadsWithoutMisreads) {
    const std::vector<zt::Sample> samples = zt::loadSamples(GetParam().name);
    if (samples.empty()) GTEST_SKIP() << "sample set not found";
    int reads = 0;
    for (const zt::Sample& s : samples) {
        // Some of the collection's texts keep the GS1 field separators; this library writes none.
        std::string expected = s.expected;
        expected.erase(std::remove(expected.begin(), expected.end(), '\x1D'), expected.end());
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(s.imagePath, image, error)) << error;
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 1) std::reverse(image.pixels.begin(), image.pixels.end());
            const zt::LinearRun run = zt::runLinear(image, dataBarOptions());
            record(s.imagePath, turn, run);
            for (const zt::LinearSymbol& sym : run.symbols) {
                EXPECT_EQ(sym.text, expected) << s.imagePath << (turn ? " at 180 degrees" : "");
                if (sym.text == expected) ++reads;
                const auto ident = s.facts.find("symbologyIdentifier");
                if (ident != s.facts.end()) {
                    EXPECT_EQ(sym.ident, ident->second) << s.imagePath;
                }
            }
        }
    }
    EXPECT_GE(reads, GetParam().minReads);
    std::cout << GetParam().name << ": " << reads << " of " << 2 * samples.size() << " read\n";
}

INSTANTIATE_TEST_SUITE_P(Folders, DataBarSamples,
                         ::testing::Values(Folder{"rss14-1", 18}, Folder{"rssexpanded-1", 54},
                                           Folder{"rssexpandedstacked-2", 2}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(DataBarSamples, ImagesWithoutSymbolReadNothing) {
    const std::vector<std::string> images = zt::sampleImages("falsepositives-1");
    if (images.empty()) GTEST_SKIP() << "sample set not found";
    for (const std::string& path : images) {
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(path, image, error)) << error;
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 1) std::reverse(image.pixels.begin(), image.pixels.end());
            const zt::LinearRun run = zt::runLinear(image, dataBarOptions());
            record(path, turn, run);
            EXPECT_EQ(run.count, 0) << path;
        }
    }
}

} // namespace
