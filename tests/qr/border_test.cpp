// Symbols with little or no quiet zone: on the image border, and close to a dark surround.
#include <random>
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

namespace {

// A dark surround close to the symbol: a printed frame one module beyond the symbol, or dark textured
// ground (cloth, a dark label) around a narrow quiet zone.
enum class Surround { Frame, Texture };

struct SurroundCase {
    Surround surround;
    int version;
    float angle;
};

void PrintTo(const SurroundCase& c, std::ostream* os) {
    *os << (c.surround == Surround::Frame ? "frame" : "texture") << ", version " << c.version << " at "
        << c.angle;
}

// A square of `side` modules, dark `thickness` modules deep along its edges and light inside.
zt::ModuleMatrix frame(int side, int thickness) {
    zt::ModuleMatrix m;
    m.rows = m.cols = side;
    m.dark.assign(static_cast<size_t>(side) * side, 0);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            m.dark[static_cast<size_t>(r) * side + c] =
                r < thickness || c < thickness || r >= side - thickness || c >= side - thickness;
    return m;
}

// Dark ground with light flecks: a random grid whose cells are dark three times out of four.
zt::ModuleMatrix texture(int side, unsigned seed) {
    zt::ModuleMatrix m;
    m.rows = m.cols = side;
    m.dark.resize(static_cast<size_t>(side) * side);
    std::mt19937 random(seed);
    for (uint8_t& d : m.dark)
        d = random() % 4 != 0;
    return m;
}

class QrDarkSurround : public testing::TestWithParam<SurroundCase> {};

TEST_P(QrDarkSurround, Reads) {
    const SurroundCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.option1 = 2;
    spec.option2 = c.version;
    spec.data = "SURROUND " + std::to_string(c.version);
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    const float moduleSize = 4;
    const int side = static_cast<int>((m.cols + 10) * moduleSize * 1.5f);
    zt::Canvas canvas(side, side, 235);
    zt::Placement ground;
    ground.x = ground.y = side / 2.0f;
    ground.angle = c.angle;
    if (c.surround == Surround::Frame) {
        ground.moduleSize = moduleSize;
        canvas.place(frame(m.cols + 2 + 2 * 4, 4), ground);
    } else {
        ground.moduleSize = moduleSize / 2;
        canvas.place(texture(2 * (m.cols + 16), static_cast<unsigned>(c.version)), ground);
    }
    zt::Placement placement = ground;
    placement.moduleSize = moduleSize;
    placement.quietZone = 1;
    const zt::Corners corners = canvas.place(m, placement);
    const zt::QrRun run = zt::runQr(canvas.finish());
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(qrt::text(run.records[0]), spec.data);
    EXPECT_EQ(run.records[0].info.Version, c.version);
    qrt::expectCorners(run.records[0].info, corners, false, moduleSize);
}

std::vector<SurroundCase> surroundCases() {
    std::vector<SurroundCase> cases;
    for (const Surround s : {Surround::Frame, Surround::Texture})
        for (const int version : {1, 2, 4, 7, 10})
            for (const float angle : {0.0f, 12.0f})
                cases.push_back({s, version, angle});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, QrDarkSurround, testing::ValuesIn(surroundCases()),
                         [](const testing::TestParamInfo<SurroundCase>& info) {
                             return std::string(info.param.surround == Surround::Frame ? "Frame"
                                                                                       : "Texture") +
                                    "_V" + std::to_string(info.param.version) + "_" +
                                    std::to_string(static_cast<int>(info.param.angle));
                         });

} // namespace
