// What the Data Matrix interface accepts at its limits: connect sizes, many decoders, images one
// pixel wide or high.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "support/dm_run.h"
#include "support/render.h"
#include "zembra/datamatrix.h"

namespace {

struct ConnectCase {
    const char* name;
    int rows;
    int cols;
    bool accepted;
};

class DmConnectSize : public ::testing::TestWithParam<ConnectCase> {};

// Work buffers grow with the connect size: beyond 8192 x 8192 pixels (or a side beyond the search
// limit) the request is refused instead of taking gigabytes.
TEST_P(DmConnectSize, IsBoundedAndRefusedBeyond) {
    const ConnectCase& c = GetParam();
    Connect_Total_Decoder();
    void* decoder = Connect_DM_Decoder(c.rows, c.cols);
    EXPECT_EQ(decoder != nullptr, c.accepted);
    Disconnect_DM_Decoder(&decoder);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DmConnectSize,
                         ::testing::Values(ConnectCase{"HundredMillionRows", 100000000, 1, false},
                                           ConnectCase{"LargestInts", INT_MAX, INT_MAX, false},
                                           ConnectCase{"AreaJustOver", 8192, 8193, false},
                                           ConnectCase{"WideAndShort", 4, 98301, true},
                                           ConnectCase{"NegativeIsZero", INT_MIN, -1, true},
                                           ConnectCase{"Photo", 3000, 4000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The number of decoders is bounded by memory only.
TEST(DmDecoders, MoreThanAThousandAtOnce) {
    Connect_Total_Decoder();
    std::vector<void*> decoders;
    for (int i = 0; i < 1100; ++i) {
        decoders.push_back(Connect_DM_Decoder(0, 0));
        ASSERT_NE(decoders.back(), nullptr) << "decoder " << i;
    }
    void* options = Create_DM_Options(decoders.back(), zt::dmOptions());
    EXPECT_NE(options, nullptr);
    for (void*& d : decoders)
        Disconnect_DM_Decoder(&d);
}

struct ThinCase {
    int rows;
    int cols;
};

class DmThinImage : public ::testing::TestWithParam<std::tuple<ThinCase, TDM_OptMode>> {};

// Images one or two pixels across are refused as too small, whatever the options, without a step
// outside the image.
TEST_P(DmThinImage, IsRefusedAsTooSmall) {
    const ThinCase c = std::get<0>(GetParam());
    zembra_tools::GrayImage image = zt::uniformImage(c.cols, c.rows, 90);
    for (int i = 0; i < c.rows * c.cols; i += 3)
        image.pixels[i] = 240;
    const zt::DmRun run = zt::runDataMatrix(image, std::get<1>(GetParam()));
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.image.SymbolCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DmThinImage,
    ::testing::Combine(::testing::Values(ThinCase{1, 1}, ThinCase{1, 400}, ThinCase{400, 1}, ThinCase{2, 400},
                                         ThinCase{400, 2}),
                       ::testing::Values(zt::dmOptions(), zt::dmOptions(1, 1), zt::dmOptions(1, 3, 3, 15, 3),
                                         TDM_OptMode{1, 3, 1, 0, 0, 0, 0, 4, 0},
                                         TDM_OptMode{1, 3, 1, 0, 0, 2, 0, 5, 1},
                                         TDM_OptMode{1, 3, 1, 6, 0, 1, 0, 1, 0})));

} // namespace
