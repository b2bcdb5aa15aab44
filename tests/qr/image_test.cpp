// What a decode does to and with the caller's image: images beyond the working area or cut through a
// symbol, the inversion of the second polarity pass and the sharpening pre-filter.
#include <algorithm>
#include <string>
#include <vector>

#include "qr_image_read.h"

namespace {

struct Decoder {
    void* handle;
    void* options;
    explicit Decoder(const TQR_OptMode& mode) {
        Connect_Total_Decoder();
        handle = Connect_QR_Decoder(0, 0);
        options = Create_QR_Options(handle, mode);
    }
    ~Decoder() { Disconnect_QR_Decoder(handle); }
    int decode(zembra_tools::GrayImage& image) {
        std::vector<uint8_t*> rows = image.rowPointers();
        return DecodeQR_Bits(options, image.height, image.width, rows.data());
    }
};

zt::Rendered symbol(const char* data, float moduleSize = 4, float blur = 0) {
    zt::SymbolSpec spec;
    spec.data = data;
    zt::Placement p;
    p.moduleSize = moduleSize;
    p.quietZone = 4;
    zt::Finish f;
    f.blur = blur;
    return zt::renderAlone(zt::encodeOrFail(spec), p, f, 4);
}

void paste(const zembra_tools::GrayImage& from, zembra_tools::GrayImage& to, int x, int y) {
    for (int r = 0; r < from.height; ++r)
        std::copy_n(from.pixels.data() + static_cast<size_t>(r) * from.width, from.width, to.row(y + r) + x);
}

// Scan lines longer than the working area are skipped, never read past it.
TEST(QrImage, BeyondTheWorkingArea) {
    const zt::Rendered s = symbol("BIG PAGE");
    for (const auto& [width, height] : {std::pair{200, 5100}, std::pair{8200, 200}}) {
        zembra_tools::GrayImage page = zt::uniformImage(width, height, 235);
        paste(s.image, page, 10, 10);
        const zt::QrRun run = zt::runQr(page, qrt::options(1, 3, 3, 1, 2));
        EXPECT_EQ(run.returned, 1);
        EXPECT_LE(run.image.SymbolCount, 1);
    }
}

TEST(QrImage, SymbolCutAtTheBorder) {
    const zt::Rendered s = symbol("CUT THROUGH THE MIDDLE", 3);
    for (const float keep : {0.3f, 0.6f, 0.85f}) {
        zembra_tools::GrayImage cut = s.image;
        cut.height = static_cast<int>(s.image.height * keep);
        cut.pixels.resize(static_cast<size_t>(cut.width) * cut.height);
        const zt::QrRun run = zt::runQr(cut, qrt::options(2, 3, 3, 1, 2));
        EXPECT_EQ(run.returned, 1);
        // At 0.85 only the quiet zone and one pixel row of the last module row are gone: the symbol may
        // be read against the border, and then only as it is.
        if (keep < 0.8f) {
            EXPECT_NE(run.image.Status, 0) << keep;
        } else if (run.image.Status == 0) {
            ASSERT_EQ(run.records.size(), 1u);
            EXPECT_EQ(qrt::text(run.records[0]), "CUT THROUGH THE MIDDLE");
        }
    }
}

// The second pass inverts the working area of the caller's image and leaves it so; one pass with
// Polarity 1 leaves it untouched.
TEST(QrImage, PolarityPassesAndTheCallersImage) {
    zembra_tools::GrayImage image = zt::uniformImage(60, 40, 100);
    Decoder normal(qrt::options(1, 1));
    EXPECT_EQ(normal.decode(image), 1);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t p) { return p == 100; }));
    for (int polarity : {2, 3}) {
        zembra_tools::GrayImage inverted = zt::uniformImage(60, 40, 100);
        Decoder d(qrt::options(1, polarity));
        EXPECT_EQ(d.decode(inverted), 1);
        EXPECT_EQ(GetQR_ImageInfo(d.options)->Status, 2);
        EXPECT_TRUE(
            std::all_of(inverted.pixels.begin(), inverted.pixels.end(), [](uint8_t p) { return p == 155; }));
    }
}

TEST(QrPrefilter, LeavesCrispFlatAndSmallImagesAlone) {
    const TQR_OptMode filtered = {1, 1, 3, 0, 0, 0, 0, 1, 0, 0};
    zembra_tools::GrayImage crisp = symbol("CRISP").image;
    zembra_tools::GrayImage flat = zt::uniformImage(100, 100, 90);
    zembra_tools::GrayImage small = symbol("SMALL", 4, 1.5f).image;
    small.height = 19;
    small.pixels.resize(static_cast<size_t>(small.width) * 19);
    for (zembra_tools::GrayImage* image : {&crisp, &flat, &small}) {
        const zembra_tools::GrayImage before = *image;
        Decoder d(filtered);
        d.decode(*image);
        EXPECT_EQ(image->pixels, before.pixels);
    }
}

// A soft image is sharpened in place, moved two pixels up and left: the symbol's corners move with it.
TEST(QrPrefilter, SharpensASoftImageInPlace) {
    const zt::Rendered soft = symbol("SOFT FOCUS 12345", 4, 1.6f);
    const zt::QrRun plain = zt::runQr(soft.image);
    ASSERT_EQ(plain.image.Status, 0);

    zembra_tools::GrayImage image = soft.image;
    Decoder d({1, 1, 3, 0, 0, 0, 0, 1, 0, 0});
    EXPECT_EQ(d.decode(image), 1);
    ASSERT_EQ(GetQR_ImageInfo(d.options)->Status, 0);
    EXPECT_NE(image.pixels, soft.image.pixels);
    for (int r = 0; r < image.height - 4; ++r)
        for (int c = 0; c < image.width - 4; ++c)
            ASSERT_LE(image.row(r)[c], 249);
    const TQR_Info* info = GetQR_Info(d.options, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(info->Corners[i][0], plain.records[0].info.Corners[i][0] - 2, 1);
        EXPECT_NEAR(info->Corners[i][1], plain.records[0].info.Corners[i][1] - 2, 1);
    }
}

} // namespace

namespace {

// Pages of symbols in a block, a quiet zone apart: neighbouring symbols' finders make many false
// triples, which must neither hide a symbol nor be tried for every finder of the page.
class QrPage : public testing::TestWithParam<int> {};

TEST_P(QrPage, ReadsEverySymbol) {
    const int count = GetParam();
    zt::Canvas canvas(1920, 1080, 235);
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
        zt::SymbolSpec spec;
        spec.option2 = 10;
        spec.data = "PAGE SYMBOL " + std::to_string(i);
        expected.push_back(spec.data);
        zt::Placement p;
        p.moduleSize = 5;
        p.quietZone = 4;
        p.x = 960 + (i % 5 - 2) * 360.0f;
        p.y = 540 + (i / 5 - 0.5f * ((count - 1) / 5)) * 360.0f;
        canvas.place(zt::encodeOrFail(spec), p);
    }
    const zt::QrRun run = zt::runQr(canvas.finish(), qrt::options(count));
    ASSERT_EQ(run.image.Status, 0);
    std::vector<std::string> read;
    for (const zt::QrRecord& r : run.records)
        read.push_back(qrt::text(r));
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
}

INSTANTIATE_TEST_SUITE_P(Symbols, QrPage, testing::Values(5, 6, 10));

} // namespace
