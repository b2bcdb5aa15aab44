// The pre-filters through the public interface: each rescues the image it is made for, and the
// corners come back in the caller's pixels whatever shift the filter left in the working image.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

struct PrefilterCase {
    const char* name;
    float blur;       // Gaussian sigma, pixels
    int speckPercent; // share of pixels replaced by pure black or white specks
    int filterMode;
    int markingType;
    int filterChoice; // reported by the automatic filter
};

std::ostream& operator<<(std::ostream& out, const PrefilterCase& c) {
    return out << c.name;
}

class DmPrefilter : public testing::TestWithParam<PrefilterCase> {};

TEST_P(DmPrefilter, ReadsWithCornersInCallerPixels) {
    const PrefilterCase& tc = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = "FILTERS 0123456789";
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    zt::Placement p;
    p.moduleSize = 5;
    p.angle = 33;
    p.quietZone = 2;
    zt::Finish f;
    f.blur = tc.blur;
    f.noise = 4;
    zt::Rendered r = zt::renderAlone(m, p, f, 30);
    unsigned seed = 7;
    for (uint8_t& px : r.image.pixels) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 100 < static_cast<unsigned>(tc.speckPercent)) px = (seed >> 8) & 1 ? 255 : 0;
    }
    TDM_OptMode options = zt::dmOptions(1, 0);
    options.FilterMode = tc.filterMode;
    options.MarkingType = tc.markingType;
    const zt::DmRun run = zt::runDataMatrix(r.image, options);
    ASSERT_EQ(run.image.Status, 0);
    EXPECT_EQ(run.image.FilterChoice, tc.filterChoice);
    ASSERT_EQ(run.symbols.size(), 1u);
    EXPECT_EQ(run.symbols[0].text, spec.data);
    const int role[4] = {0, 3, 2, 1}; // renderer's corner for each record corner of an upright symbol
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(run.symbols[0].info.Corners[k].Row, r.corners[role[k]].y, p.moduleSize / 2)
            << "corner " << k;
        EXPECT_NEAR(run.symbols[0].info.Corners[k].Col, r.corners[role[k]].x, p.moduleSize / 2)
            << "corner " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, DmPrefilter,
                         testing::Values(PrefilterCase{"BlurredBlockMeans", 2.5f, 0, 1, 0, 0},
                                         PrefilterCase{"BlurredRecursiveMean", 2.5f, 0, 2, 0, 0},
                                         PrefilterCase{"BlurredSharpened", 2.5f, 0, 3, 0, 0},
                                         PrefilterCase{"BlurredAutomatic", 2.5f, 0, 4, 0, 2},
                                         PrefilterCase{"CrispAutomaticLeavesAlone", 0, 0, 4, 0, 0},
                                         PrefilterCase{"CrispWidened", 0, 0, 5, 0, 0},
                                         PrefilterCase{"BlurredSharpenedDilated", 2.5f, 0, 6, 0, 0},
                                         PrefilterCase{"UnknownFilterValue", 0, 0, 7, 0, 0},
                                         PrefilterCase{"SpecklesSmoothedAsFax", 0, 20, 0, 2, 0}),
                         [](const testing::TestParamInfo<PrefilterCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
