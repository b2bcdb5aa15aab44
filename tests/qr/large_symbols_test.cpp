// Large symbols at few pixels per module, most of them holding little data: the version estimate from
// the finder geometry moves by a version per pixel the outline misses, and padding leaves the outer
// module column or row light over long stretches, so that the side carrying a single finder is
// marked by little more than that finder.
#include <string>

#include "qr_image_read.h"

namespace {

const char levelLetter[4] = {'L', 'M', 'Q', 'H'};

struct LargeCase {
    int version;
    int level; // zint option_1: 1 L .. 4 H
    const char* data;
    float moduleSize;
    float angle;
};

std::string caseName(const LargeCase& c) {
    std::string name = "V" + std::to_string(c.version) + levelLetter[c.level - 1] + "_" +
                       std::to_string(static_cast<int>(c.moduleSize * 10)) + "tenthsPx_" +
                       std::to_string(static_cast<int>(c.angle)) + "deg";
    return name;
}

void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << caseName(c) << " \"" << c.data << "\"";
}

class LargeSymbols : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeSymbols, ReadWithVersionAndCorners) {
    const LargeCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.data = c.data;
    spec.option1 = c.level;
    spec.option2 = c.version;
    zt::Placement placement;
    placement.moduleSize = c.moduleSize;
    placement.angle = c.angle;
    const qrt::Read r = qrt::renderAndRead(spec, placement, zt::Finish(), qrt::options());
    ASSERT_EQ(r.matrix.cols, 17 + 4 * c.version);
    ASSERT_EQ(r.run.image.Status, 0);
    ASSERT_EQ(r.run.image.SymbolCount, 1);
    const zt::QrRecord& rec = r.run.records[0];
    EXPECT_EQ(qrt::text(rec), spec.data);
    EXPECT_EQ(rec.info.Version, c.version);
    EXPECT_EQ(rec.info.ECLevel, levelLetter[c.level - 1]);
    // Upright at whole pixels per module every module is read as drawn.
    if (c.angle == 0) {
        EXPECT_EQ(rec.info.Corrected, 0);
    }
    qrt::expectCorners(rec.info, r.rendered.corners, false, c.moduleSize);
}

std::vector<LargeCase> largeCases() {
    std::vector<LargeCase> cases;
    for (int version = 20; version <= 40; ++version)
        cases.push_back({version, 3, "Test 123 abc", 3, 0});
    const LargeCase turned[] = {
        {21, 2, "Test 123 abc", 3, 4},     {21, 2, "1234567890123", 3, 4},
        {21, 2, "Test 123 abc", 2.5f, 17}, {31, 1, "Test 123 abc", 3, 4},
        {31, 3, "Test 123 abc", 2.5f, 4},  {35, 1, "Test 123 abc", 2.5f, 4},
        {37, 3, "Test 123 abc", 2.5f, 17}, {39, 3, "Test 123 abc", 3, 4},
        {40, 1, "Test 123 abc", 3, 17},    {40, 2, "Test 123 abc", 2.5f, 17},
    };
    cases.insert(cases.end(), std::begin(turned), std::end(turned));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LittleData, LargeSymbols, testing::ValuesIn(largeCases()),
                         [](const testing::TestParamInfo<LargeCase>& info) {
                             return caseName(info.param) + (info.param.data[0] == '1' ? "_digits" : "");
                         });

// The largest symbol at 3 pixels per module, turned 7 degrees, alone on a plain 1280 x 960 frame with the
// blur and grain of a camera: its finders are crossed by every direction's lines, but rows and columns
// alone gather too few run sequences for some of them; a finder search that walked the diagonals only near
// the candidates the rows and columns left lost it.
TEST(LargeSymbolOnFrame, TurnedOnAPlainCameraFrameReads) {
    zt::SymbolSpec spec;
    spec.option2 = 40;
    spec.data = "BENCHMARK 0123456789";
    const zt::ModuleMatrix matrix = zt::encodeOrFail(spec);
    zt::Canvas canvas(1280, 960, 235);
    zt::Placement placement;
    placement.x = 640;
    placement.y = 480;
    placement.moduleSize = 3;
    placement.angle = 7;
    placement.quietZone = 10;
    canvas.place(matrix, placement);
    zt::Finish finish;
    finish.blur = 0.6f;
    finish.noise = 4;
    const zt::QrRun run = zt::runQr(canvas.finish(finish), qrt::options());
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(qrt::text(run.records[0]), spec.data);
    EXPECT_EQ(run.records[0].info.Version, 40);
}

} // namespace
