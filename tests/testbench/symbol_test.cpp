/*
 * Tests zt::encode, which has zint draw a SymbolSpec and returns its modules as a ModuleMatrix of
 * dark and light cells, and zt::encodeBitmap, which returns a gray image of the same symbol
 * instead. The tests check that refused data fails with a message, that the grid has the expected
 * size, and that fixed patterns such as finders, clock tracks and start and stop bars sit where
 * the symbology puts them. Linear and stacked symbols are checked to repeat their rows over the
 * given height, and the spec's option fields are checked to change the drawing.
 */
#include <support/symbol.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using zt::ModuleMatrix;
using zt::SymbolSpec;

// EAN accepts only digits. The third call passes no error string, so encode must still fail when
// there is nowhere to put the message.
TEST(Encode, RefusedDataFailsWithZintsMessage) {
    SymbolSpec spec;
    spec.symbology = BARCODE_EANX;
    spec.data = "not digits";
    ModuleMatrix matrix;
    std::string error;
    EXPECT_FALSE(zt::encode(spec, matrix, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(zt::encode(spec, matrix));
}

// QR side is 17 + 4 × version modules: version 1 gives 21, 7 gives 45 and 40 gives 177.
struct QrSize {
    int version;
    int modules;
};

// Lets gtest print a failing parameter as readable text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const QrSize& q) {
    return out << "version " << q.version << ", " << q.modules << " modules";
}

class QrVersion : public ::testing::TestWithParam<QrSize> {};

// Also pins the bit order read out of zint: the three finder patterns must sit at the three corners.
TEST_P(QrVersion, SizeAndFinderPatterns) {
    SymbolSpec spec;
    spec.data = "ZEMBRA";
    // The symbology is left at its default. The finder checks below only pass if that default
    // draws QR.
    spec.option2 = GetParam().version;
    ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    const int n = GetParam().modules;
    ASSERT_EQ(m.rows, n);
    ASSERT_EQ(m.cols, n);
    // Top-left, top-right and bottom-left finders; for version 1 (n = 21) the right and bottom
    // ones start at 14. Each 7×7 finder is a dark ring, a light ring and a dark 3×3 core.
    const int origins[3][2] = {{0, 0}, {0, n - 7}, {n - 7, 0}};
    for (const auto& o : origins) {
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                const bool ring = r == 0 || r == 6 || c == 0 || c == 6;
                const bool core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
                EXPECT_EQ(m.at(o[0] + r, o[1] + c), ring || core) << "finder at " << o[0] << "," << o[1];
            }
        }
    }
    // Column n + 3 lies past the right edge, 24 for version 1; at must answer light there rather
    // than read outside the cells.
    EXPECT_FALSE(m.at(n - 4, n - 4 + 7)) << "outside the grid reads light";
}

// Names the cases V1, V7 and V40.
INSTANTIATE_TEST_SUITE_P(Versions, QrVersion,
                         ::testing::Values(QrSize{1, 21}, QrSize{7, 45}, QrSize{40, 177}),
                         [](const auto& info) { return "V" + std::to_string(info.param.version); });

// Six characters fit the 12×12 size. The left column and the bottom row are solid, and the top row
// alternates starting dark.
TEST(Encode, DataMatrixHasItsLShapedFinderBottomLeft) {
    SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = "ZEMBRA";
    ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    ASSERT_EQ(m.rows, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(m.at(i, 0));
        EXPECT_TRUE(m.at(11, i));
        EXPECT_EQ(m.at(0, i), i % 2 == 0) << "clock track along the top";
    }
}

TEST(Encode, LinearSymbolBecomesIdenticalRowsOfTheGivenHeight) {
    SymbolSpec spec;
    spec.symbology = BARCODE_CODE128;
    spec.data = "ZEMBRA-128";
    spec.height = 12;
    ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    ASSERT_EQ(m.rows, 12);
    // Start character B is 2 1 1 2 1 4 (bar first), the stop ends in a 2-module bar.
    const int start[] = {1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(m.at(0, c), start[c] == 1) << c;
    // The stop's final 2-module bar fills the last two columns, so the matrix carries no quiet
    // zone on the right.
    EXPECT_TRUE(m.at(0, m.cols - 1));
    EXPECT_TRUE(m.at(0, m.cols - 2));
    // dark is row-major, so row r starts at r × cols and must equal row 0.
    for (int r = 1; r < m.rows; ++r)
        EXPECT_TRUE(std::equal(m.dark.begin(), m.dark.begin() + m.cols, m.dark.begin() + r * m.cols)) << r;
}

TEST(Encode, StackedRowsShareTheHeight) {
    SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "ZEMBRA";
    spec.option2 = 2; // data columns
    ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    // zint draws each PDF417 row three modules high; every row starts with the start pattern 8 1 1 1 1 1 1 3.
    ASSERT_EQ(m.rows % 3, 0);
    // Eight dark start modules are followed by a light one at column 8.
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < 8; ++c)
            EXPECT_TRUE(m.at(r, c));
        EXPECT_FALSE(m.at(r, 8));
        // Offset of the first row of r's 3-row band; for r = 5 that is row 3.
        const int band = 3 * (r / 3) * m.cols;
        EXPECT_TRUE(
            std::equal(m.dark.begin() + band, m.dark.begin() + band + m.cols, m.dark.begin() + r * m.cols))
            << "row " << r << " differs from its band";
    }
}

// Each option must reach zint and change the modules; only difference from the plain symbol is
// checked.
TEST(Encode, StructuredAppendAndReaderInitReachZint) {
    SymbolSpec plain;
    plain.symbology = BARCODE_DATAMATRIX;
    plain.data = "AB";
    SymbolSpec part = plain;
    // Symbol 2 of a 3-symbol structured append.
    part.structIndex = 2;
    part.structCount = 3;
    SymbolSpec init = plain;
    init.outputOptions = READER_INIT;
    ModuleMatrix a, b, c;
    ASSERT_TRUE(zt::encode(plain, a));
    ASSERT_TRUE(zt::encode(part, b));
    ASSERT_TRUE(zt::encode(init, c));
    EXPECT_NE(a.dark, b.dark);
    EXPECT_NE(a.dark, c.dark);
}

TEST(EncodeBitmap, HalfScaleIsOnePixelPerModule) {
    SymbolSpec spec;
    spec.data = "ZEMBRA";
    ModuleMatrix m;
    zembra_tools::GrayImage image;
    ASSERT_TRUE(zt::encode(spec, m));
    // At scale 0.5 there is exactly one pixel per module, so the image must match the matrix cell
    // for cell: dark 0, light 255.
    ASSERT_TRUE(zt::encodeBitmap(spec, 0.5f, image));
    ASSERT_EQ(image.width, m.cols);
    ASSERT_EQ(image.height, m.rows);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            ASSERT_EQ(image.row(r)[c], m.at(r, c) ? 0 : 255) << r << "," << c;
}

TEST(EncodeBitmap, RefusedDataFails) {
    SymbolSpec spec;
    // POSTNET takes digits only.
    spec.symbology = BARCODE_POSTNET;
    spec.data = "ABC";
    zembra_tools::GrayImage image;
    std::string error;
    EXPECT_FALSE(zt::encodeBitmap(spec, 1, image, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
