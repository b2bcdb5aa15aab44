// Outside input of every shape: tiny and thin images, stripes, noise and symbols cut at the border give a
// status and never read outside the image (the sanitizer build checks every access).
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/linear_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

zembra_tools::GrayImage randomScene(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    zembra_tools::GrayImage img;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<size_t>(width) * height);
    const int kind = static_cast<int>(rng() % 3);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            uint8_t v;
            if (kind == 0) {
                v = static_cast<uint8_t>(rng());
            } else if (kind == 1) {
                v = ((c + r / 3) / (1 + static_cast<int>(seed % 4))) % 2 ? 240 : 15; // slanted stripes
            } else {
                v = (c * 7 + r * 3) % 11 < 5 ? 30 : 220; // a fine diagonal grating
            }
            img.pixels[static_cast<size_t>(r) * width + c] = v;
        }
    return img;
}

TEST(LinearRobustness, OddImagesGiveAStatus) {
    const int sizes[][2] = {{1, 1},   {2, 9},   {9, 2},   {5, 5},   {7, 300},
                            {300, 7}, {17, 17}, {64, 48}, {333, 97}};
    unsigned seed = 1;
    for (const auto& s : sizes)
        for (int k = 0; k < 3; ++k, ++seed) {
            zembra_tools::GrayImage img = randomScene(s[0], s[1], seed);
            for (int type : {-1, 10, 0x1000}) {
                TL_OptMode o = zt::linearDefaults();
                o.TypeCode = type;
                o.Count = 5;
                o.ScanStep = 1 + static_cast<int>(seed % 20);
                const zt::LinearRun run = zt::runLinear(img, o);
                EXPECT_GE(run.decodeResult, 0);
                EXPECT_LE(run.count, 5);
                EXPECT_TRUE(run.rejReason == 1 || run.rejReason == 2 || run.count > 0) << run.rejReason;
            }
        }
}

// A start search anywhere on the line (a non-zero SmartMode) with every other option at its most
// costly: on noise, stripes and the repeating patterns a short fuzz input makes, nothing is read and
// the decode answers so. The sanitizer build runs the same images.
struct Busy {
    const char* name;
    int kind; // 0 uniform noise, 1 a 5-pixel pattern repeated along the rows, 2 noise around a symbol
    int smartMode;
};

void PrintTo(const Busy& b, std::ostream* os) {
    *os << b.name;
}

zembra_tools::GrayImage busyImage(int kind) {
    const int side = 256;
    std::mt19937 rng(5);
    zembra_tools::GrayImage img;
    if (kind == 2) {
        // Code 128 in the lower right corner, far from the centre lines that start the search, on
        // paper of its own; noise everywhere else.
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_CODE128;
        spec.data = "NOISE";
        zt::ModuleMatrix m;
        EXPECT_TRUE(zt::encode(spec, m));
        zt::Canvas canvas(side, side, 235);
        zt::Placement p;
        p.x = 190;
        p.y = 215;
        p.moduleSize = 1;
        canvas.place(m, p);
        img = canvas.finish();
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                if (r < 180 || c < 115)
                    img.pixels[static_cast<size_t>(r) * side + c] = static_cast<uint8_t>(rng());
        return img;
    }
    img.width = img.height = side;
    img.pixels.resize(side * side);
    const uint8_t pattern[5] = {99, 206, 239, 189, 230};
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = kind == 0 ? static_cast<uint8_t>(rng()) : pattern[i % 5];
    return img;
}

class BusyImages : public ::testing::TestWithParam<Busy> {};

TEST_P(BusyImages, SearchAnywhereReadsOnlyWhatIsThere) {
    zembra_tools::GrayImage img = busyImage(GetParam().kind);
    TL_OptMode o = zt::linearDefaults();
    o.Count = 100;
    o.ScanStep = 1;
    o.SmartMode = GetParam().smartMode;
    const zt::LinearRun run = zt::runLinear(img, o);
    if (GetParam().kind == 2) {
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, "NOISE");
        return;
    }
    EXPECT_EQ(run.decodeResult, 0);
    EXPECT_EQ(run.count, 0);
    EXPECT_TRUE(run.rejReason == 1 || run.rejReason == 2) << run.rejReason;
}

INSTANTIATE_TEST_SUITE_P(Pages, BusyImages,
                         ::testing::Values(Busy{"Noise", 0, -1}, Busy{"NoiseBounded", 0, 300},
                                           Busy{"Pattern", 1, -1}, Busy{"PatternBounded", 1, 7},
                                           Busy{"SymbolInNoise", 2, -1}, Busy{"SymbolInNoiseExact", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A symbol pushed over each border of the image in turn, at an angle, read or not but never past it.
TEST(LinearRobustness, SymbolsCutAtTheBorder) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_CODE128;
    spec.data = "Cut at the border";
    spec.height = 20;
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    const float places[][2] = {{0, 100}, {300, 100}, {150, 0}, {150, 200}, {0, 0}, {300, 200}};
    for (const auto& at : places)
        for (float angle : {0.0f, 30.0f, 45.0f, 100.0f}) {
            zt::Canvas canvas(300, 200, 235);
            zt::Placement p;
            p.moduleSize = 2;
            p.x = at[0];
            p.y = at[1];
            p.angle = angle;
            canvas.place(m, p);
            zembra_tools::GrayImage img = canvas.finish();
            const zt::LinearRun run = zt::runLinear(img);
            for (const zt::LinearSymbol& s : run.symbols)
                EXPECT_EQ(s.text, spec.data);
        }
}

// Rows may lie anywhere in memory: bottom-up in one buffer, or apart at uneven distances. A slanted symbol
// (its lines sampled in bands across several rows) reads exactly as from the same rows laid top-down.
TEST(LinearRobustness, RowLayoutDoesNotChangeTheRead) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_CODE128;
    spec.data = "Rows anywhere";
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    zt::Canvas canvas(360, 300, 235);
    zt::Placement p;
    p.x = 180;
    p.y = 150;
    p.moduleSize = 2;
    p.angle = 40;
    canvas.place(m, p);
    zt::Finish finish;
    finish.noise = 6;
    zembra_tools::GrayImage img = canvas.finish(finish);
    const zt::LinearRun topDown = zt::runLinear(img);
    ASSERT_EQ(topDown.count, 1);

    const int rows = img.height, cols = img.width;
    std::vector<uint8_t> bottomUp(img.pixels.size());
    std::vector<std::vector<uint8_t>> apart(static_cast<size_t>(rows));
    std::vector<uint8_t*> bottomUpRows(static_cast<size_t>(rows)), apartRows(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const uint8_t* src = img.pixels.data() + static_cast<size_t>(r) * cols;
        bottomUpRows[r] = bottomUp.data() + static_cast<size_t>(rows - 1 - r) * cols;
        std::memcpy(bottomUpRows[r], src, static_cast<size_t>(cols));
        apart[r].assign(src, src + cols);
        apart[r].resize(static_cast<size_t>(cols + 37 * (r % 5)));
        apartRows[r] = apart[r].data();
    }
    for (std::vector<uint8_t*>* layout : {&bottomUpRows, &apartRows}) {
        Connect_Total_Decoder();
        void* first = Connect_L_Decoder(0, 0);
        void* handle = Create_L_Options(first, zt::linearDefaults());
        const zt::LinearRun run = zt::readLinear(handle, Decode_L_Bits(handle, rows, cols, layout->data()));
        Disconnect_L_Decoder(first);
        ASSERT_EQ(run.count, topDown.count);
        EXPECT_EQ(run.rejReason, topDown.rejReason);
        const zt::LinearSymbol &a = run.symbols[0], &b = topDown.symbols[0];
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.bestLine, b.bestLine);
        EXPECT_EQ(a.lineTexts, b.lineTexts);
        EXPECT_EQ(std::memcmp(a.corners, b.corners, sizeof(a.corners)), 0);
        EXPECT_EQ(std::memcmp(&a.quality, &b.quality, sizeof(a.quality)), 0);
    }
}

} // namespace
