// Candidate regions of the block search, and the choice of driver by the enabled types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "linear/decoder.h"
#include "support/linear_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// Member order matters: `image` is set before `rows`, so `rowPointers()` is taken from the
// moved-in image, and the decoder then gets `rows.data()`.
struct Scene {
    zembra_tools::GrayImage image;
    std::vector<uint8_t*> rows;
    std::unique_ptr<T_L_Decoder> d = std::make_unique<T_L_Decoder>();

    explicit Scene(zembra_tools::GrayImage img) : image(std::move(img)), rows(image.rowPointers()) {
        d->setTypeCode(0);
        d->InitBits(image.height, image.width, rows.data());
    }
    // The rectangle's corners are inclusive, so a 480 x 360 image is searched from (0,0) to
    // (479,359).
    int regions(int limit) { return d->Mark_Regions(0, 0, image.width - 1, image.height - 1, limit); }
};

// One Code 128 symbol centred at (240,180) on a 480 x 360 page of grey 235, at 2 px per module.
zembra_tools::GrayImage code128Scene(float angle) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_CODE128;
    spec.data = "REGIONS-128";
    spec.height = 40;
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    zt::Canvas canvas(480, 360, 235);
    zt::Placement p;
    p.moduleSize = 2;
    p.x = 240;
    p.y = 180;
    p.angle = angle;
    canvas.place(m, p);
    return canvas.finish();
}

TEST(MarkRegions, FindsTheSymbolAndItsDirection) {
    Scene s(code128Scene(0));
    const int n = s.regions(15);
    ASSERT_GT(n, 0);
    const TScanlineInfo& top = s.d->Regions[0];
    // The best region must lie near the symbol's centre: within 45 rows of 180 and 160 columns of
    // 240.
    EXPECT_NEAR(top.Row, 180, 45);
    EXPECT_NEAR(top.Col, 240, 160);
    // The bars stand upright: the direction across them is along the rows.
    EXPECT_EQ(std::abs(top.DirCol), 256);
    EXPECT_LE(std::abs(top.DirRow), 40);
    // The regions come back ordered by falling score.
    for (int i = 1; i < n; ++i)
        EXPECT_GE(s.d->Regions[i - 1].Score, s.d->Regions[i].Score);
}

TEST(MarkRegions, NothingToFind) {
    Scene s(code128Scene(0));
    // A negative first row gives no regions.
    EXPECT_EQ(s.d->Mark_Regions(-1, 0, 100, 100, 15), 0);
    EXPECT_EQ(s.d->Mark_Regions(0, 0, 480, 100, 15), 0) << "the rectangle leaves the image";
    EXPECT_EQ(s.d->Mark_Regions(0, 150, 479, 160, 15), 0) << "one band of 24 rows holds no whole block";
    // A page of even grey 128 has no edges, so even a limit of 80 finds nothing.
    zembra_tools::GrayImage flat;
    flat.width = 200;
    flat.height = 200;
    flat.pixels.assign(200 * 200, 128);
    Scene f(flat);
    EXPECT_EQ(f.regions(80), 0);
}

TEST(MarkRegions, RegionCountStaysBelowTheLimit) {
    // Noise alone, with no symbol, on a 720 x 480 page.
    zt::Canvas canvas(720, 480, 128);
    zt::Finish noisy;
    noisy.noise = 50;
    Scene s(canvas.finish(noisy));
    EXPECT_LE(s.regions(15), 13);
    EXPECT_LE(s.regions(500), 88) << "a limit above the list is held to it";
}

// Postal types run their own driver, which reads nothing without a recognised bar row.
TEST(Drivers, PostalTypesDoNotRunTheScanLineDriver) {
    zembra_tools::GrayImage image = code128Scene(0);
    for (int type : {8, 9, 17}) {
        TL_OptMode o = zt::linearDefaults();
        o.TypeCode = type;
        const zt::LinearRun run = zt::runLinear(image, o);
        EXPECT_EQ(run.count, 0) << type;
        EXPECT_EQ(run.rejReason, 1) << type;
    }
    // With the default options the same image reads its one symbol, so the empty reads above come
    // from the type choice.
    EXPECT_EQ(zt::runLinear(image).count, 1);
}

} // namespace
