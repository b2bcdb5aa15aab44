// A symbol filling its image to every edge is read only by the framed retry, and an edge holding as
// much ink as paper has the retry try both papers, the dark one first. With both marking types at
// effort 3 or more the first try runs the dot-peen path as well, which keeps a copy of its dot image
// for the flat search: the second try must still read the image it was given, and so read what the
// printed marking type alone reads. The caller's own image receives the dot image of the plain pass in
// its top-left corner, as documented, and nothing else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "datamatrix/TDMDecoder.h"
#include "dm_matrix.h"
#include "support/dm_run.h"
#include "support/render.h"

namespace {

struct FramedCase {
    const char* name;
    int sizeIndex; // zint's option_2
    float moduleSize;
    int searchEffort;
};

std::ostream& operator<<(std::ostream& out, const FramedCase& c) {
    return out << c.name;
}

const std::string kData = "FRAME 0123";

class DmFramedTries : public ::testing::TestWithParam<FramedCase> {};

TEST_P(DmFramedTries, SecondPaperReadsItsOwnImage) {
    const FramedCase& c = GetParam();
    zt::Placement p;
    p.moduleSize = c.moduleSize;
    zt::Finish finish;
    finish.blur = 0.5f;
    finish.noise = 3;
    finish.seed = 3;
    const zt::Rendered drawn = zt::renderAlone(encodeDm(kData, c.sizeIndex), p, finish);
    const zembra_tools::GrayImage& page = drawn.image;

    // Two papers, the dark one first: the solid L puts more ink than paper on the edge.
    {
        zembra_tools::GrayImage image = page;
        std::vector<uint8_t*> rows = image.rowPointers();
        const EdgeEvidence edge = FindEdgeEvidence(image.height, image.width, rows.data());
        ASSERT_TRUE(edge.cut);
        ASSERT_FALSE(edge.lightPaper);
    }

    for (const int marking : {0, 3}) {
        SCOPED_TRACE("marking type " + std::to_string(marking));
        zembra_tools::GrayImage image = page;
        const zt::DmRun run = zt::runDataMatrix(image, zt::dmOptions(1, c.searchEffort, 1, 0, marking));
        ASSERT_EQ(run.image.Status, 0);
        ASSERT_EQ(run.image.SymbolCount, 1);
        EXPECT_EQ(run.symbols[0].text, kData);
        EXPECT_EQ(run.symbols[0].info.DotPeen, 0);
        const int role[4] = {0, 3, 2, 1};
        for (int k = 0; k < 4; k++) {
            const zt::Point& at = drawn.corners[static_cast<size_t>(role[k])];
            EXPECT_NEAR(run.symbols[0].info.Corners[k].Row, at.y, c.moduleSize) << "corner " << k;
            EXPECT_NEAR(run.symbols[0].info.Corners[k].Col, at.x, c.moduleSize) << "corner " << k;
        }
        if (marking == 0) {
            EXPECT_EQ(image.pixels, page.pixels);
            continue;
        }
        // The dot image is half the image's size less a pixel on each side.
        const int h = image.height / 2 - 1, w = image.width / 2 - 1;
        int changedInside = 0, changedOutside = 0;
        for (int r = 0; r < image.height; r++)
            for (int col = 0; col < image.width; col++) {
                const size_t i = static_cast<size_t>(r) * image.width + col;
                if (image.pixels[i] == page.pixels[i]) continue;
                (r < h && col < w ? changedInside : changedOutside)++;
            }
        EXPECT_GT(changedInside, 0);
        EXPECT_EQ(changedOutside, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WholeImage, DmFramedTries,
                         ::testing::Values(FramedCase{"Square16Effort3", 4, 4, 3},
                                           FramedCase{"Square18Effort3", 5, 3, 3},
                                           FramedCase{"Square18Effort6", 5, 4, 6}),
                         [](const ::testing::TestParamInfo<FramedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
