/*
 * Checks the image writers from both ends: a 7 x 3 gray image written as PNG and as PGM must load
 * back through zembra_tools::loadGray with the same size and bytes, and an empty image or a path
 * in a missing directory must make the writers return false.
 */
#include <support/image_write.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class ImageWrite : public ::testing::TestWithParam<const char*> {};

TEST_P(ImageWrite, RoundTripsThroughTheLoader) {
    zembra_tools::GrayImage image;
    image.width = 7;
    image.height = 3;
    // Values 0, 12, ..., 240: each of the 21 pixels differs, so a swapped, shifted or transposed
    // pixel changes the loaded bytes.
    for (int i = 0; i < 21; ++i)
        image.pixels.push_back(static_cast<uint8_t>(i * 12));
    const std::string path = ::testing::TempDir() + "zembra_write_test" + GetParam();
    ASSERT_TRUE(zt::writeImage(path, image));
    zembra_tools::GrayImage loaded;
    std::string error;
    ASSERT_TRUE(zembra_tools::loadGray(path, loaded, error)) << error;
    std::remove(path.c_str());
    EXPECT_EQ(loaded.width, 7);
    EXPECT_EQ(loaded.height, 3);
    EXPECT_EQ(loaded.pixels, image.pixels);
}

// The name generator drops the leading dot, so the instances are named png and pgm.
INSTANTIATE_TEST_SUITE_P(Formats, ImageWrite, ::testing::Values(".png", ".pgm"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(ImageWriteFailure, EmptyImageOrUnwritablePath) {
    zembra_tools::GrayImage image;
    EXPECT_FALSE(zt::writeImage(::testing::TempDir() + "zembra_empty.png", image));
    image.width = image.height = 1;
    image.pixels = {0};
    EXPECT_FALSE(zt::writePng("/nonexistent/dir/x.png", image));
    EXPECT_FALSE(zt::writePgm("/nonexistent/dir/x.pgm", image));
}

} // namespace
