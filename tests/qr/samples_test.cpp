// The real photographs of the shared regression set, read at four quarter turns: a floor of reads per
// folder that only ever goes up, and no misread.
#include <gtest/gtest.h>

#include "support/qr_run.h"
#include "support/samples.h"

#include <image_io.h>

#include <string>

namespace {

zembra_tools::GrayImage quarterTurn(const zembra_tools::GrayImage& in) {
    zembra_tools::GrayImage out;
    out.width = in.height;
    out.height = in.width;
    out.pixels.resize(in.pixels.size());
    for (int r = 0; r < in.height; ++r)
        for (int c = 0; c < in.width; ++c)
            out.pixels[static_cast<size_t>(c) * out.width + (in.height - 1 - r)] =
                in.pixels[static_cast<size_t>(r) * in.width + c];
    return out;
}

// The collection records data without ECI escapes or group separators.
std::string evenedOut(const zt::QrRecord& record) {
    std::string text = zt::qrUtf8(record.text);
    const bool eci = record.identifier.size() == 3 && (record.identifier[2] - u'0') % 2 == 0;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (eci && text[i] == '\\' && i + 6 < text.size()) {
            i += 6;
            continue;
        }
        if (text[i] != '\x1d') out += text[i];
    }
    return out;
}

struct Folder {
    const char* name;
    int minimumReads; // out of 4 x images
};

void PrintTo(const Folder& f, std::ostream* os) {
    *os << f.name;
}

class RealPhotos : public testing::TestWithParam<Folder> {};

TEST_P(RealPhotos, ReadsWithoutMisreads) {
    const std::vector<zt::Sample> samples = zt::loadSamples(GetParam().name);
    if (samples.empty()) GTEST_SKIP() << "regression set not found";
    int reads = 0, misreads = 0;
    TQR_OptMode options = zt::qrDefaults();
    options.Polarity = 3;
    for (const zt::Sample& sample : samples) {
        zembra_tools::GrayImage image;
        std::string error;
        ASSERT_TRUE(zembra_tools::loadGray(sample.imagePath, image, error)) << error;
        for (int turn = 0; turn < 4; ++turn, image = quarterTurn(image)) {
            const zt::QrRun run = zt::runQr(image, options);
            if (run.image.Status != 0 || run.records.empty()) continue;
            if (evenedOut(run.records[0]) == sample.expected) {
                ++reads;
            } else {
                ++misreads;
                ADD_FAILURE() << sample.imagePath << " turn " << turn << " read \""
                              << evenedOut(run.records[0]) << "\"";
            }
        }
    }
    RecordProperty("reads", reads);
    EXPECT_EQ(misreads, 0);
    EXPECT_GE(reads, GetParam().minimumReads) << "of " << 4 * samples.size();
}

INSTANTIATE_TEST_SUITE_P(Folders, RealPhotos,
                         testing::Values(Folder{"qrcode-1", 28}, Folder{"qrcode-3", 40},
                                         Folder{"qrcode-5", 36}),
                         [](const testing::TestParamInfo<Folder>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

} // namespace
