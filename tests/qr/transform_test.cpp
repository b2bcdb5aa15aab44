// Whole images under the transformations a camera adds: rotation, perspective, blur, noise, low
// contrast, small modules, mirroring and inversion; and several symbols in one image.
#include <algorithm>

#include "qr_image_read.h"

namespace {

// One camera case: the symbology, where and how the grid is drawn, how the image is finished, the
// decoder options, and the polarity and mirror flag the record must report.
struct TransformCase {
    const char* name;
    int symbology;
    zt::Placement placement;
    zt::Finish finish;
    TQR_OptMode options;
    int polarity; // expected in the record
    bool mirrored;
};

// This lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) {
    *os << c.name;
}

// Only the angle and the module size are set; every other Placement field keeps its default. The
// module size defaults to 4 pixels.
zt::Placement turned(float angle, float moduleSize = 4) {
    zt::Placement p;
    p.angle = angle;
    p.moduleSize = moduleSize;
    return p;
}

zt::Placement mirroredAt(float angle) {
    zt::Placement p = turned(angle);
    p.mirror = true;
    return p;
}

// The fixed seed 7 makes the noise identical on every run, so a failure can be repeated.
zt::Finish finish(int ink, int paper, float blur = 0, float noise = 0, bool invert = false) {
    zt::Finish f;
    f.ink = ink;
    f.paper = paper;
    f.blur = blur;
    f.noise = noise;
    f.invert = invert;
    f.seed = 7;
    return f;
}

// Dark ink at 20 on paper at 235, with no blur, noise or inversion.
const zt::Finish plain = finish(20, 235);

class Transforms : public testing::TestWithParam<TransformCase> {};

TEST_P(Transforms, ReadsTextCornersAndReading) {
    const TransformCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = c.symbology;
    // Micro QR gets a shorter text and a 2-module quiet zone; QR Code cases keep Placement's
    // default quiet zone.
    const bool micro = c.symbology == BARCODE_MICROQR;
    spec.data = micro ? "MICRO 42" : "Transformed symbol 0123456789 ABC";
    zt::Placement placement = c.placement;
    if (micro) placement.quietZone = 2;
    const qrt::Read r = qrt::renderAndRead(spec, placement, c.finish, c.options);
    // These are ASSERTs, not EXPECTs, because the lines below read records[0].
    ASSERT_EQ(r.run.image.Status, 0);
    ASSERT_EQ(r.run.image.SymbolCount, 1);
    const zt::QrRecord& rec = r.run.records[0];
    EXPECT_EQ(qrt::text(rec), spec.data);
    // This is 1 in the plain cases and 2 in the inverted ones.
    EXPECT_EQ(rec.info.Polarity, c.polarity);
    EXPECT_EQ(rec.info.Mirrored, c.mirrored ? 1 : 0);
    EXPECT_EQ(rec.info.Micro, micro ? 1 : 0);
    // Micro QR corners follow the symbol's own rows and columns, so mirroring does not reorder them.
    qrt::expectCorners(rec.info, r.rendered.corners, c.mirrored && !micro, 1.2f * placement.moduleSize);
}

const TQR_OptMode qr = qrt::options();
// The fifth argument is 1 only in the Micro QR cases.
const TQR_OptMode microOnly = qrt::options(1, 1, 3, 0, 1);
// All ten option fields are written out: the first three match microOnly, and the last is 1.
const TQR_OptMode alternativeGeometry = {1, 1, 3, 0, 0, 0, 0, 0, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Camera, Transforms,
    testing::Values(TransformCase{"Turn30", BARCODE_QRCODE, turned(30), plain, qr, 1, false},
                    TransformCase{"Turn45", BARCODE_QRCODE, turned(45), plain, qr, 1, false},
                    TransformCase{"Turn90", BARCODE_QRCODE, turned(90), plain, qr, 1, false},
                    TransformCase{"Turn137", BARCODE_QRCODE, turned(137), plain, qr, 1, false},
                    TransformCase{"Turn180", BARCODE_QRCODE, turned(180), plain, qr, 1, false},
                    TransformCase{"Turn222", BARCODE_QRCODE, turned(222), plain, qr, 1, false},
                    TransformCase{"Turn270", BARCODE_QRCODE, turned(270), plain, qr, 1, false},
                    TransformCase{"Turn328", BARCODE_QRCODE, turned(328), plain, qr, 1, false},
                    TransformCase{"Blur", BARCODE_QRCODE, turned(10), finish(20, 235, 1.2f), qr, 1, false},
                    TransformCase{"Noise", BARCODE_QRCODE, turned(10), finish(20, 235, 0, 12), qr, 1, false},
                    TransformCase{"LowContrast", BARCODE_QRCODE, turned(10), finish(100, 150), qr, 1, false},
                    TransformCase{"TwoPixelModules", BARCODE_QRCODE, turned(0, 2.2f), plain, qr, 1, false},
                    TransformCase{"Mirrored", BARCODE_QRCODE, mirroredAt(0), plain, qr, 1, true},
                    TransformCase{"MirroredTurned", BARCODE_QRCODE, mirroredAt(120), plain, qr, 1, true},
                    TransformCase{"MirroredOnly", BARCODE_QRCODE, mirroredAt(0), plain, qrt::options(1, 1, 2),
                                  1, true},
                    TransformCase{"InvertedBothPolarities", BARCODE_QRCODE, turned(20),
                                  finish(20, 235, 0, 0, true), qrt::options(1, 3), 2, false},
                    TransformCase{"InvertedOnly", BARCODE_QRCODE, turned(20), finish(20, 235, 0, 0, true),
                                  qrt::options(1, 2), 2, false},
                    TransformCase{"AlternativeGeometry", BARCODE_QRCODE, turned(33), plain,
                                  alternativeGeometry, 1, false},
                    TransformCase{"AlternativeGeometryNoisy", BARCODE_QRCODE, turned(200),
                                  finish(20, 235, 0.8f, 8), alternativeGeometry, 1, false},
                    TransformCase{"MicroTurned", BARCODE_MICROQR, turned(33), plain, microOnly, 1, false},
                    TransformCase{"MicroMirrored", BARCODE_MICROQR, mirroredAt(0), plain, microOnly, 1, true},
                    TransformCase{"MicroInverted", BARCODE_MICROQR, turned(0), finish(20, 235, 0, 0, true),
                                  qrt::options(1, 3, 3, 0, 1), 2, false}),
    [](const testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

// The grid is drawn into an uneven quadrilateral instead of being turned, so no single module size
// exists, and the corner tolerance is a fixed 7 pixels.
TEST(Transforms, Perspective) {
    zt::SymbolSpec spec;
    spec.data = "Perspective 0123456789";
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    // The third argument, 235, equals plain's paper level.
    zt::Canvas canvas(260, 240, 235);
    zt::Placement placement;
    // The corners go top-left, top-right, bottom-right, bottom-left; the sides have unequal
    // lengths, which gives the perspective.
    placement.quad =
        zt::Corners{zt::Point{40, 30}, zt::Point{215, 45}, zt::Point{205, 200}, zt::Point{55, 215}};
    placement.quietZone = 4;
    // place returns where the grid's corners actually landed, and the record's corners are checked
    // against them.
    const zt::Corners corners = canvas.place(m, placement);
    // runQr is called without options, so its defaults apply.
    const zt::QrRun run = zt::runQr(canvas.finish(plain));
    ASSERT_EQ(run.image.SymbolCount, 1);
    EXPECT_EQ(qrt::text(run.records[0]), spec.data);
    qrt::expectCorners(run.records[0].info, corners, false, 7);
}

TEST(Transforms, WrongMirrorStateReadsNothing) {
    zt::SymbolSpec spec;
    spec.data = "Read as printed only";
    // With third argument 1, unlike 2 in MirroredOnly or 3 in qr, a mirrored print must not
    // decode: the call returns 1 and Status is non-zero.
    const qrt::Read r = qrt::renderAndRead(spec, mirroredAt(0), plain, qrt::options(1, 1, 1));
    EXPECT_EQ(r.run.returned, 1);
    EXPECT_NE(r.run.image.Status, 0);
}

// Three symbols on one page: MaxSymbols bounds how many are reported.
TEST(Transforms, SeveralSymbols) {
    const char* texts[3] = {"FIRST SYMBOL", "second symbol", "third 333"};
    zt::Canvas canvas(520, 220, 235);
    for (int i = 0; i < 3; ++i) {
        zt::SymbolSpec spec;
        spec.data = texts[i];
        // The symbols are turned 0, 15 and 30 degrees and centred at x = 90, 260 and 430 on y =
        // 110, so all three fit on the 520 × 220 page.
        zt::Placement p = turned(15.0f * i, 4);
        p.x = 90.0f + 170 * i;
        p.y = 110;
        p.quietZone = 4;
        canvas.place(zt::encodeOrFail(spec), p);
    }
    const zembra_tools::GrayImage image = canvas.finish(plain);
    const zt::QrRun all = zt::runQr(image, qrt::options(3));
    ASSERT_EQ(all.image.SymbolCount, 3);
    std::vector<std::string> read;
    for (const zt::QrRecord& rec : all.records)
        read.push_back(qrt::text(rec));
    // The order of the records is not asserted, so the texts are compared after sorting.
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{"FIRST SYMBOL", "second symbol", "third 333"}));

    // With room for one symbol, only one is reported and Status stays 0: finding more than the
    // limit is not an error.
    const zt::QrRun one = zt::runQr(image, qrt::options(1));
    EXPECT_EQ(one.image.SymbolCount, 1);
    EXPECT_EQ(one.image.Status, 0);
}

} // namespace
