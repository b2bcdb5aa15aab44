// An independent decoder must read what the bench draws, where the bench says it drew it: this catches
// a wrong module order, a flipped axis or a broken projective map that the bench's own tests could share.
#include <support/render.h>

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using zt::Corners;
using zt::Placement;
using zt::Point;

std::vector<ZXing::Result> peerRead(const zembra_tools::GrayImage& image) {
    ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    return ZXing::ReadBarcodes(view, hints);
}

// The peer reports the corners of a QR or Data Matrix symbol in the bench's order, give or take a module;
// for a mirrored one it goes round the other way, (row 0, col 0) then (row rows, col 0).
void expectNear(const Corners& drawn, const ZXing::Position& found, bool mirrored, float tolerance) {
    for (int i = 0; i < 4; ++i) {
        const int k = mirrored && i % 2 == 1 ? 4 - i : i;
        EXPECT_LT(std::hypot(drawn[i].x - found[k].x, drawn[i].y - found[k].y), tolerance)
            << "corner " << i << " drawn at " << drawn[i].x << "," << drawn[i].y << " found at " << found[k].x
            << "," << found[k].y;
    }
}

struct Scene {
    const char* name;
    int symbology;
    Placement placement;
    zt::Finish finish;
};

Placement at(float x, float y, float moduleSize, float angle, bool mirror = false) {
    Placement p;
    p.x = x;
    p.y = y;
    p.moduleSize = moduleSize;
    p.angle = angle;
    p.mirror = mirror;
    p.quietZone = 4;
    return p;
}

Placement quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    Placement p;
    p.quad = Corners{Point{x0, y0}, Point{x1, y1}, Point{x2, y2}, Point{x3, y3}};
    p.quietZone = 4;
    return p;
}

zt::Finish camera(float blur, float noise, float shade = 0) {
    zt::Finish f;
    f.blur = blur;
    f.noise = noise;
    f.shade = shade;
    f.shadeAngle = 30;
    return f;
}

std::ostream& operator<<(std::ostream& out, const Scene& scene) {
    return out << scene.name << ": " << scene.placement;
}

class PeerReads : public ::testing::TestWithParam<Scene> {};

TEST_P(PeerReads, TextAndCorners) {
    const Scene& scene = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = scene.symbology;
    spec.data = "ZEMBRA test bench 0123";
    zt::ModuleMatrix matrix;
    ASSERT_TRUE(zt::encode(spec, matrix));
    zt::Canvas canvas(240, 220, 160);
    const Corners drawn = canvas.place(matrix, scene.placement);
    const std::vector<ZXing::Result> results = peerRead(canvas.finish(scene.finish));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text(), spec.data);
    EXPECT_EQ(results[0].isMirrored(), scene.placement.mirror);
    expectNear(drawn, results[0].position(), scene.placement.mirror, 1.5f * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, PeerReads,
    ::testing::Values(
        Scene{"QrUpright", BARCODE_QRCODE, at(120, 110, 4, 0), camera(0.7f, 4)},
        Scene{"QrTurned30Fractional", BARCODE_QRCODE, at(120, 110, 3.5f, 30), camera(0.8f, 6, 0.4f)},
        Scene{"QrTurned200Mirrored", BARCODE_QRCODE, at(120, 110, 4, 200, true), camera(0.5f, 3)},
        Scene{"QrPerspective", BARCODE_QRCODE, quad(40, 30, 200, 50, 190, 190, 50, 170), camera(0.6f, 4)},
        Scene{"DataMatrixTurned75", BARCODE_DATAMATRIX, at(120, 110, 5, 75), camera(0.7f, 4)},
        Scene{"DataMatrixPerspective", BARCODE_DATAMATRIX, quad(60, 40, 180, 60, 170, 170, 70, 180),
              camera(0.6f, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// zint's own drawing of an EAN-13 (guard bars and quiet zones included) at 1.5 pixels per module.
TEST(PeerReadsCanvas, BitmapTurnedAtFractionalScale) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_EANX;
    spec.data = "590123412345";
    zembra_tools::GrayImage bitmap;
    ASSERT_TRUE(zt::encodeBitmap(spec, 1, bitmap)); // 2 bitmap pixels a module
    zt::Canvas canvas(260, 140, 90);
    canvas.place(bitmap, at(130, 70, 0.75f, 3));
    const std::vector<ZXing::Result> results = peerRead(canvas.finish(camera(0.5f, 3)));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text(), "5901234123457");
}

TEST(PeerReadsCanvas, SeveralSymbolsOnOnePage) {
    zt::SymbolSpec qr, code128;
    qr.data = "left";
    code128.symbology = BARCODE_CODE128;
    code128.data = "RIGHT-128";
    code128.height = 20;
    zt::ModuleMatrix a, b;
    ASSERT_TRUE(zt::encode(qr, a));
    ASSERT_TRUE(zt::encode(code128, b));
    zt::Canvas canvas(420, 160, 200);
    canvas.place(a, at(70, 80, 4, 10));
    Placement linear = at(270, 80, 2, -4);
    linear.quietZone = 10;
    canvas.place(b, linear);
    std::vector<std::string> texts;
    for (const auto& r : peerRead(canvas.finish(camera(0.6f, 3))))
        texts.push_back(r.text());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"RIGHT-128", "left"}));
}

} // namespace
