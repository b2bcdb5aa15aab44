// Regression over real photos of linear symbols: a floor of reads per folder at each quarter turn, never a
// misread. A floor only ever goes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// What the default reader read from one photo, each symbol's text evened out to the collection's
// conventions; a symbol that is neither a read nor a misread is left out.
std::vector<zt::PhotoRead> readPhoto(const zembra_tools::GrayImage& image, const zt::Sample& s) {
    std::vector<zt::PhotoRead> reads;
    // Symbols whose data the peer collection records converted (Code 32, PZN) are not compared.
    if (s.facts.count("format")) return reads;
    zembra_tools::GrayImage copy = image;
    const zt::LinearRun run = zt::runLinear(copy);
    const auto ident = s.facts.find("symbologyIdentifier");
    for (const zt::LinearSymbol& sym : run.symbols) {
        std::string text = evenOut(sym.text, sym.ident);
        if (sym.type == 7 && text.size() == 12) text = "0" + text; // UPC-E is written as a GTIN-13
        // The collection records some add-ons and leaves others out: an add-on read beyond the recorded
        // main digits is no misread, and a main symbol read without its add-on is neither a read nor a
        // misread.
        if ((sym.type == 14 || sym.type == 15) &&
            (text.size() == s.expected.size() + 2 || text.size() == s.expected.size() + 5) &&
            text.compare(0, s.expected.size(), s.expected) == 0)
            text = s.expected;
        const size_t extra = s.expected.size() - std::min(s.expected.size(), text.size());
        if ((extra == 2 || extra == 5) && s.expected.compare(0, text.size(), text) == 0) continue;
        const bool sameIdent = ident == s.facts.end() || sym.ident == ident->second;
        reads.push_back({sym.ident + " " + text, text == s.expected && sameIdent});
    }
    return reads;
}

class LinearSamples : public ::testing::TestWithParam<zt::PhotoFloor> {};

// Each photo is also read turned a quarter either way (its bars then lie along the rows, so the column
// lines read it) and upside down.
TEST_P(LinearSamples, ReadsWithoutMisreads) {
    if (!zt::expectPhotoFloor(GetParam(), readPhoto)) GTEST_SKIP() << "sample set not beside the checkout";
}

INSTANTIATE_TEST_SUITE_P(
    Photos, LinearSamples,
    ::testing::Values(zt::PhotoFloor{"code128-1", {6, 6, 6, 6}}, zt::PhotoFloor{"code128-3", {2, 2, 2, 2}},
                      zt::PhotoFloor{"code39-1", {4, 4, 4, 4}}, zt::PhotoFloor{"codabar-1", {11, 11, 11, 11}},
                      zt::PhotoFloor{"itf-1", {13, 13, 13, 13}}, zt::PhotoFloor{"ean13-1", {12, 12, 12, 12}},
                      zt::PhotoFloor{"ean13-3", {8, 8, 8, 8}}, zt::PhotoFloor{"upca-1", {5, 5, 5, 5}},
                      zt::PhotoFloor{"upca-3", {6, 6, 6, 6}}, zt::PhotoFloor{"upce-1", {3, 3, 3, 3}}),
    [](const auto& info) { return zt::photoFloorName(info.param); });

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
