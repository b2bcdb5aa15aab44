// Symbols with little or no quiet zone: on the image border, and close to a dark surround.
#include <string>
#include <vector>

#include "qr_image_read.h"

namespace {

struct EdgeCase {
    int version;
    int quietZone; // modules of paper between the symbol and the image border
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << "version " << c.version << ", quiet zone " << c.quietZone;
}

class QrAtTheBorder : public testing::TestWithParam<EdgeCase> {};

// The image ends where the quiet zone ends, on all four sides: finders on the border are still found,
// and the outline is fitted against the border.
TEST_P(QrAtTheBorder, Reads) {
    const EdgeCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.option1 = 2;
    spec.option2 = c.version;
    spec.data = "EDGE " + std::to_string(c.version);
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    for (const float moduleSize : {3.0f, 4.0f}) {
        zt::Placement placement;
        placement.moduleSize = moduleSize;
        placement.quietZone = static_cast<float>(c.quietZone);
        const zt::Rendered r = zt::renderAlone(m, placement);
        const zt::QrRun run = zt::runQr(r.image);
        ASSERT_EQ(run.image.Status, 0) << moduleSize << " px";
        ASSERT_EQ(run.records.size(), 1u);
        EXPECT_EQ(qrt::text(run.records[0]), spec.data);
        EXPECT_EQ(run.records[0].info.Version, c.version);
        qrt::expectCorners(run.records[0].info, r.corners, false, moduleSize);
    }
}

std::vector<EdgeCase> edgeCases() {
    std::vector<EdgeCase> cases;
    for (int version = 1; version <= 12; ++version)
        for (int quietZone = 0; quietZone <= 2; ++quietZone)
            cases.push_back({version, quietZone});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, QrAtTheBorder, testing::ValuesIn(edgeCases()),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return "V" + std::to_string(info.param.version) + "_qz" +
                                    std::to_string(info.param.quietZone);
                         });

} // namespace
