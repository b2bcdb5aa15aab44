// Pages of finder-like clutter under every option: whatever the search, the outline and the Micro QR
// path make of them, a decode ends with a clear status and stays inside the image (checked by the
// sanitizer build).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/qr_run.h"

namespace {

zembra_tools::GrayImage clutter(unsigned seed) {
    std::mt19937 random(seed);
    zembra_tools::GrayImage image;
    image.width = 120 + static_cast<int>(random() % 300);
    image.height = 120 + static_cast<int>(random() % 300);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 220);
    auto fill = [&image](int r0, int c0, int size, uint8_t v) {
        for (int r = std::max(r0, 0); r < std::min(r0 + size, image.height); ++r)
            for (int c = std::max(c0, 0); c < std::min(c0 + size, image.width); ++c)
                image.row(r)[c] = v;
    };
    // Finder patterns of random sizes, some cut by the border, and random blocks between them.
    for (int i = 0; i < 12; ++i) {
        const int m = 1 + static_cast<int>(random() % 6);
        const int r = static_cast<int>(random() % image.height) - 3 * m;
        const int c = static_cast<int>(random() % image.width) - 3 * m;
        fill(r, c, 7 * m, 30);
        fill(r + m, c + m, 5 * m, 220);
        fill(r + 2 * m, c + 2 * m, 3 * m, 30);
    }
    for (int i = 0; i < 60; ++i) {
        const int size = 2 + static_cast<int>(random() % 10);
        fill(static_cast<int>(random() % image.height), static_cast<int>(random() % image.width), size,
             static_cast<uint8_t>(random() % 2 == 0 ? 30 : 220));
    }
    return image;
}

class Clutter : public testing::TestWithParam<unsigned> {};

TEST_P(Clutter, EndsWithAClearStatus) {
    const zembra_tools::GrayImage image = clutter(GetParam());
    for (const TQR_OptMode& options :
         {TQR_OptMode{10, 3, 3, 0, 1, 0, 0, 1, 2, 0}, TQR_OptMode{10, 3, 3, 0, 1, 0, 0, 0, 2, 1}}) {
        const zt::QrRun run = zt::runQr(image, options);
        EXPECT_EQ(run.returned, 1);
        EXPECT_GE(run.image.SymbolCount, 0);
        EXPECT_LE(run.image.SymbolCount, 10);
        EXPECT_TRUE(run.image.Status == 0 || run.image.Status == 2 || run.image.Status == 3 ||
                    run.image.Status == 4 || run.image.Status == 5 || run.image.Status == 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Clutter, testing::Range(1u, 25u));

} // namespace
