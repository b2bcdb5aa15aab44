// Images of awkward sizes through every preparation path: each pre-filter, the half-scale search,
// the deep search with its equalisations, fax smoothing and the dot image. None may read anything
// out of noise or touch a pixel outside the image (the sanitizer build watches).

#include <gtest/gtest.h>

#include <string>

#include "support/dm_run.h"

namespace {

struct Path {
    const char* name;
    int searchEffort;
    int markingType;
};

std::ostream& operator<<(std::ostream& out, const Path& p) {
    return out << p.name;
}

class DmOddImages : public testing::TestWithParam<Path> {};

zembra_tools::GrayImage noise(int width, int height, unsigned seed) {
    zembra_tools::GrayImage img;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<size_t>(width) * height);
    for (uint8_t& p : img.pixels) {
        seed = seed * 1103515245u + 12345u;
        p = static_cast<uint8_t>(seed >> 24);
    }
    return img;
}

TEST_P(DmOddImages, EveryFilterRefusesOrReadsNothing) {
    const Path& path = GetParam();
    struct Size {
        int width, height;
    };
    // Below, at and just above the least searchable size (36 pixels), the block and tile sizes
    // (12, 24, 25), and thin strips.
    const Size sizes[] = {{1, 1},   {1, 300}, {300, 1}, {19, 19}, {20, 20},  {35, 500},
                          {36, 36}, {37, 49}, {49, 37}, {75, 50}, {100, 24}, {97, 131}};
    for (int filter = 0; filter <= 7; ++filter)
        for (const Size& size : sizes) {
            zembra_tools::GrayImage img = noise(size.width, size.height, 7u * filter + size.width);
            TDM_OptMode options = zt::dmOptions(4, path.searchEffort, 3, 0, path.markingType);
            options.FilterMode = filter;
            const zt::DmRun run = zt::runDataMatrix(img, options);
            const std::string where = "filter " + std::to_string(filter) + ", " + std::to_string(size.width) +
                                      " x " + std::to_string(size.height);
            EXPECT_GE(run.result, -1) << where;
            EXPECT_LE(run.image.SymbolCount, 4) << where;
            EXPECT_NE(run.image.Status, 0) << where;
            for (const zt::DmSymbol& s : run.symbols)
                EXPECT_LT(s.info.Corrected, 0) << where;
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, DmOddImages,
                         testing::Values(Path{"Printed", 0, 0}, Path{"HalfScale", 1, 0},
                                         Path{"DeepSearch", 6, 0}, Path{"FaxSmoothing", 5, 2},
                                         Path{"DotPeen", 6, 1}, Path{"PrintedThenDotPeen", 3, 3}),
                         [](const testing::TestParamInfo<Path>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
