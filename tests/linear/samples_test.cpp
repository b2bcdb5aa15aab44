// Regression over real photos of linear symbols: a minimum number read per folder, never a misread.
// A threshold only ever goes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

#include "image_io.h"
#include "support/linear_run.h"
#include "support/samples.h"

namespace {

// Our text is bytes (Latin-1 above 127), the sample's is UTF-8; GS1 field separators are not written
// in the samples.
std::string evenOut(const std::string& text, const std::string& ident) {
    std::string out;
    for (unsigned char c : text) {
        if (ident == "]C1" && c == 29) continue;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Folder {
    const char* name;
    int minReads; // out of two per image: 0 and 180 degrees (90 and 270 for the quarter-turn floors)
};

void PrintTo(const Folder& f, std::ostream* os) {
    *os << f.name;
}

// Reads every photo of the folder at the given quarter turns, expecting no misread; answers the reads
// and the number of decodes.
std::pair<int, int> readFolder(const char* folder, std::initializer_list<int> turns) {
    const std::vector<zt::Sample> samples = zt::loadSamples(folder);
    int reads = 0;
    int decodes = 0;
    for (const zt::Sample& s : samples) {
        // Symbols whose data the peer collection records converted (Code 32, PZN) are not compared.
        if (s.facts.count("format")) continue;
        zembra_tools::GrayImage image;
        std::string error;
        EXPECT_TRUE(zembra_tools::loadGray(s.imagePath, image, error)) << error;
        if (!error.empty()) continue;
        for (int turn : turns) {
            zembra_tools::GrayImage turned = zt::quarterTurns(image, turn);
            ++decodes;
            const zt::LinearRun run = zt::runLinear(turned);
            for (const zt::LinearSymbol& sym : run.symbols) {
                std::string text = evenOut(sym.text, sym.ident);
                if (sym.type == 7 && text.size() == 12) text = "0" + text; // UPC-E is written as a GTIN-13
                // The collection records some add-ons and leaves others out: an add-on read beyond the
                // recorded main digits is no misread, and a main symbol read without its add-on is
                // neither a read nor a misread.
                if ((sym.type == 14 || sym.type == 15) &&
                    (text.size() == s.expected.size() + 2 || text.size() == s.expected.size() + 5) &&
                    text.compare(0, s.expected.size(), s.expected) == 0)
                    text = s.expected;
                const size_t extra = s.expected.size() - std::min(s.expected.size(), text.size());
                if ((extra == 2 || extra == 5) && s.expected.compare(0, text.size(), text) == 0) continue;
                EXPECT_EQ(text, s.expected) << s.imagePath << " at " << 90 * turn << " degrees";
                if (text == s.expected) ++reads;
                const auto ident = s.facts.find("symbologyIdentifier");
                if (ident != s.facts.end()) {
                    EXPECT_EQ(sym.ident, ident->second) << s.imagePath;
                }
            }
        }
    }
    return {reads, decodes};
}

class LinearSamples : public ::testing::TestWithParam<Folder> {};

TEST_P(LinearSamples, ReadsWithoutMisreads) {
    if (zt::loadSamples(GetParam().name).empty()) GTEST_SKIP() << "sample set not found";
    const auto [reads, decodes] = readFolder(GetParam().name, {0, 2});
    EXPECT_GE(reads, GetParam().minReads);
    std::cout << GetParam().name << ": " << reads << " of " << decodes << " read\n";
}

INSTANTIATE_TEST_SUITE_P(Folders, LinearSamples,
                         ::testing::Values(Folder{"code128-1", 12}, Folder{"code128-3", 4},
                                           Folder{"code39-1", 8}, Folder{"codabar-1", 22},
                                           Folder{"itf-1", 26}, Folder{"ean13-1", 24}, Folder{"ean13-3", 16},
                                           Folder{"upca-1", 10}, Folder{"upca-3", 12}, Folder{"upce-1", 6}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// The same photos turned a quarter either way: their bars then lie along the rows, so the column lines
// read them, in the order the scan lays those lines.
class LinearSamplesQuarterTurns : public ::testing::TestWithParam<Folder> {};

TEST_P(LinearSamplesQuarterTurns, ReadsWithoutMisreads) {
    if (zt::loadSamples(GetParam().name).empty()) GTEST_SKIP() << "sample set not found";
    const auto [reads, decodes] = readFolder(GetParam().name, {1, 3});
    EXPECT_GE(reads, GetParam().minReads);
    std::cout << GetParam().name << " at 90 and 270 degrees: " << reads << " of " << decodes << " read\n";
}

INSTANTIATE_TEST_SUITE_P(Folders, LinearSamplesQuarterTurns,
                         ::testing::Values(Folder{"code128-1", 12}, Folder{"code128-3", 4},
                                           Folder{"code39-1", 8}, Folder{"codabar-1", 22},
                                           Folder{"itf-1", 24}, Folder{"ean13-1", 24}, Folder{"ean13-3", 16},
                                           Folder{"upca-1", 10}, Folder{"upca-3", 12}, Folder{"upce-1", 6}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Photos without a symbol: nothing is read at any quarter turn (noise and text must not confirm as
// Codabar or EAN).
TEST(LinearSamples, PhotosWithoutSymbolsReadNothing) {
    const std::vector<std::string> paths = zt::sampleImages("falsepositives-1");
    if (paths.empty()) GTEST_SKIP() << "sample set not found";
    for (const std::string& path : paths) {
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(path, image, error)) << error;
        for (int turns = 0; turns < 4; ++turns) {
            zembra_tools::GrayImage turned = zt::quarterTurns(image, turns);
            const zt::LinearRun run = zt::runLinear(turned);
            EXPECT_EQ(run.count, 0) << path << " turned " << turns << ": "
                                    << (run.symbols.empty() ? "" : run.symbols[0].text);
        }
    }
}

} // namespace
