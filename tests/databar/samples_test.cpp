// Regression over real photos of DataBar symbols: a minimum number read per folder at each quarter turn,
// never a misread; and images with no symbol read nothing with the DataBar types on, at any quarter turn.
// A floor only ever goes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "image_io.h"
#include "linear/linear_types.h"
#include "support/decode_record.h"
#include "support/linear_run.h"
#include "support/samples.h"

namespace {

TL_OptMode dataBarOptions() {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = kDataBarMask;
    return o;
}

// ZEMBRA_DATABAR_RECORD names a file to which every photo decode appends what it gave (image, its size
// and pixel hash, which tell the turn, the result count, reject reason and each symbol's type, reason,
// corners and text), so that two builds can be compared decode by decode.
void record(const std::string& path, const zembra_tools::GrayImage& image, const zt::LinearRun& run) {
    const char* file = std::getenv("ZEMBRA_DATABAR_RECORD");
    if (file == nullptr) return;
    std::ofstream out(file, std::ios::app);
    out << path << ' ' << image.width << 'x' << image.height << ' ' << std::hex << zt::pixelHash(image)
        << std::dec << ' ' << run.count << ' ' << run.rejReason;
    for (const zt::LinearSymbol& sym : run.symbols) {
        out << " | " << sym.type << ' ' << sym.rreason;
        for (int c : sym.corners)
            out << ' ' << c;
        out << ' ' << sym.text;
    }
    out << '\n';
}

class DataBarSamples : public ::testing::TestWithParam<zt::PhotoFloor> {};

TEST_P(DataBarSamples, ReadsWithoutMisreads) {
    const bool found = zt::expectPhotoFloor(GetParam(), [](const auto& photo, const zt::Sample& sample) {
        // Some of the collection's texts keep the GS1 field separators; this library writes none.
        std::string expected = sample.expected;
        expected.erase(std::remove(expected.begin(), expected.end(), '\x1D'), expected.end());
        const auto ident = sample.facts.find("symbologyIdentifier");
        zembra_tools::GrayImage image = photo;
        const zt::LinearRun run = zt::runLinear(image, dataBarOptions());
        record(sample.imagePath, photo, run);
        std::vector<zt::PhotoRead> reads;
        for (const zt::LinearSymbol& sym : run.symbols)
            reads.push_back({sym.ident + sym.text, sym.text == expected && (ident == sample.facts.end() ||
                                                                            sym.ident == ident->second)});
        return reads;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

INSTANTIATE_TEST_SUITE_P(Photos, DataBarSamples,
                         ::testing::Values(zt::PhotoFloor{"rss14-1", {9, 9, 9, 9}},
                                           zt::PhotoFloor{"rssexpanded-1", {35, 35, 35, 35}},
                                           zt::PhotoFloor{"rssexpandedstacked-2", {1, 1, 1, 1}}),
                         [](const auto& info) { return zt::photoFloorName(info.param); });

TEST(DataBarSamples, ImagesWithoutSymbolReadNothing) {
    const bool found = zt::expectNothingRead("falsepositives-1", [](const zembra_tools::GrayImage& photo) {
        bool read = false;
        for (int turns = 0; turns < 4; ++turns) {
            zembra_tools::GrayImage image = zt::quarterTurns(photo, turns);
            const zt::LinearRun run = zt::runLinear(image, dataBarOptions());
            record("falsepositives", image, run);
            read = read || run.count > 0;
        }
        return read;
    });
    if (!found) GTEST_SKIP() << "sample set not beside the checkout";
}

} // namespace
