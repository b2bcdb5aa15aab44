// 2D components above EAN/UPC and GS1-128 symbols, drawn by the test bench and read through the linear
// family's C interface with its default types: the linear text, "|" and the component's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linear/linear_types.h"
#include "support/linear_run.h"
#include "support/render.h"

namespace {

// One case pairs a composite symbology with the same linear symbology without a component, both
// fed the same primary data; the expected type, identifier and linear text must match in both
// forms, and `separator` is what locates the component's last rows when it is painted over.
struct HostCase {
    const char* name;
    int symbology; // the composite symbology
    int plain;     // the same linear symbol without a component
    std::string primary;
    int cc;        // 1 CC-A, 2 CC-B, 3 CC-C
    int separator; // module rows between the component and the linear symbol
    int type;
    std::string ident;
    std::string text; // the linear text
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.name;
}

struct Component {
    std::string data;
    std::string text; // FNC1 after a variable-length field written as byte 0x0F
};

// Each entry is GS1 component data and the text expected after the "|". Only the first has a
// variable-length field (AI 10) followed by another field, so only it carries the 0x0F byte; AI 17
// has a fixed length, so the second needs none.
const std::vector<Component> kComponents = {
    {"[10]ABC123[21]XYZ", std::string("10ABC123") + '\x0F' + "21XYZ"},
    {"[17]010101[10]1234567890", "17010101101234567890"},
    {"[21]A1B2C3D4E5F6G7H8", "21A1B2C3D4E5F6G7H8"},
};

// The column count is left at libzint's default here, so only the CC form in `option1` varies
// between cases.
zt::ModuleMatrix composite(const HostCase& c, const Component& component) {
    zt::SymbolSpec spec;
    spec.symbology = c.symbology;
    spec.primary = c.primary;
    spec.data = component.data;
    spec.inputMode = GS1_MODE;
    spec.option1 = c.cc;
    return zt::encodeOrFail(spec);
}

// Runs with the default linear options, not a DataBar-only type mask, so the host's own type and
// identifier come back from the C interface.
zt::LinearRun read(const zt::ModuleMatrix& m, float module, float angle, const zt::Finish& finish) {
    zt::Placement p;
    p.moduleSize = module;
    p.quietZone = 12;
    p.angle = angle;
    zt::Rendered r = zt::renderAlone(m, p, finish, 6);
    return zt::runLinear(r.image);
}

class HostComposites : public ::testing::TestWithParam<HostCase> {};

// Every component at every angle must give exactly one symbol, with both the symbol's reason and
// the run's reason OK.
TEST_P(HostComposites, LinearTextBarAndComponentAllAround) {
    const HostCase& c = GetParam();
    for (const Component& component : kComponents) {
        SCOPED_TRACE(component.data);
        const zt::ModuleMatrix m = composite(c, component);
        for (float angle : {0.0f, 90.0f, 180.0f, 270.0f, 7.0f, 183.0f}) {
            SCOPED_TRACE(angle);
            const zt::LinearRun run = read(m, 3, angle, zt::Finish());
            ASSERT_EQ(run.count, 1);
            const zt::LinearSymbol& s = run.symbols[0];
            EXPECT_EQ(s.type, c.type);
            EXPECT_EQ(s.ident, c.ident);
            EXPECT_EQ(s.text, c.text + "|" + component.text);
            EXPECT_EQ(s.rreason, RR_OK);
            EXPECT_EQ(run.rejReason, RR_OK);
        }
    }
}

TEST_P(HostComposites, SmallBlurredAndNoisy) {
    const HostCase& c = GetParam();
    const Component& component = kComponents[0];
    const zt::ModuleMatrix m = composite(c, component);
    struct Camera {
        float module, angle, blur, noise;
    };
    // Each camera shrinks the module, turns the image, or adds blur and noise, always on the first
    // component, whose 0x0F byte must still come through.
    for (const Camera& cam :
         {Camera{2, 0, 0, 0}, Camera{2.5f, 90, 0.8f, 0}, Camera{3, 180, 0.7f, 0}, Camera{3, 3, 0.5f, 4}}) {
        SCOPED_TRACE(cam.module);
        SCOPED_TRACE(cam.angle);
        zt::Finish finish;
        finish.blur = cam.blur;
        finish.noise = cam.noise;
        const zt::LinearRun run = read(m, cam.module, cam.angle, finish);
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, c.text + "|" + component.text);
        EXPECT_EQ(run.symbols[0].rreason, RR_OK);
    }
}

TEST_P(HostComposites, ComponentPaintedOverLeavesTheLinearReadWithItsReason) {
    const HostCase& c = GetParam();
    zt::ModuleMatrix m = composite(c, kComponents[1]);
    // The component stands above the linear symbol: paint over all of it but its lowest row, which the
    // reader still finds.
    auto rowOf = [&m](int r) {
        return std::vector<uint8_t>(m.dark.begin() + static_cast<long>(r) * m.cols,
                                    m.dark.begin() + static_cast<long>(r + 1) * m.cols);
    };
    // Walks up from the bottom row over every row identical to it, taking the topmost such row as
    // where the linear symbol starts.
    int linear = m.rows - 1;
    while (linear > 0 && rowOf(linear - 1) == rowOf(m.rows - 1))
        --linear;
    // Steps back over the separator rows. For example, linear = 30 with separator 6 gives
    // componentEnd = 24, so rows 0 to 21 are cleared and rows 22 and 23 are kept.
    const int componentEnd = linear - c.separator;
    for (int row = 0; row < componentEnd - 2; ++row)
        for (int col = 0; col < m.cols; ++col)
            m.dark[static_cast<size_t>(row) * m.cols + col] = 0;
    // Only the two crossings along the bars' length are checked, which is enough to show the
    // reason holds in both reading directions.
    for (float angle : {0.0f, 180.0f}) {
        SCOPED_TRACE(angle);
        const zt::LinearRun run = read(m, 3, angle, zt::Finish());
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].type, c.type);
        EXPECT_EQ(run.symbols[0].text, c.text);
        EXPECT_EQ(run.symbols[0].rreason, RR_NO_COMPOSITE);
        EXPECT_EQ(run.rejReason, RR_NO_COMPOSITE);
    }
}

// Encodes the plain symbology from the same primary, choosing GS1 mode only for bracketed data, so
// the linear text must equal the composite case's.
TEST_P(HostComposites, WithoutComponentTheLinearReadIsUnchanged) {
    const HostCase& c = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = c.plain;
    spec.data = c.primary;
    spec.inputMode = c.primary[0] == '[' ? GS1_MODE : DATA_MODE;
    const zt::ModuleMatrix m = zt::encodeOrFail(spec);
    for (float angle : {0.0f, 90.0f}) {
        SCOPED_TRACE(angle);
        const zt::LinearRun run = read(m, 3, angle, zt::Finish());
        ASSERT_EQ(run.count, 1);
        EXPECT_EQ(run.symbols[0].text, c.text);
        EXPECT_EQ(run.symbols[0].rreason, RR_OK);
    }
}

// EAN/UPC hosts use a 6-row separator and GS1-128 uses 1. CC-C appears only with GS1-128, and
// UPC-A is expected as LT_EAN13 with a leading 0.
INSTANTIATE_TEST_SUITE_P(
    Hosts, HostComposites,
    ::testing::Values(
        HostCase{"Ean13CCA", BARCODE_EANX_CC, BARCODE_EANX, "331234567890", 1, 6, LT_EAN13, "]E0",
                 "3312345678903"},
        HostCase{"Ean13CCB", BARCODE_EANX_CC, BARCODE_EANX, "331234567890", 2, 6, LT_EAN13, "]E0",
                 "3312345678903"},
        HostCase{"Ean8CCA", BARCODE_EANX_CC, BARCODE_EANX, "1234567", 1, 6, LT_EAN8, "]E4", "12345670"},
        HostCase{"Ean8CCB", BARCODE_EANX_CC, BARCODE_EANX, "1234567", 2, 6, LT_EAN8, "]E4", "12345670"},
        HostCase{"UpcaCCA", BARCODE_UPCA_CC, BARCODE_UPCA, "12345678901", 1, 6, LT_EAN13, "]E0",
                 "0123456789012"},
        HostCase{"UpcaCCB", BARCODE_UPCA_CC, BARCODE_UPCA, "12345678901", 2, 6, LT_EAN13, "]E0",
                 "0123456789012"},
        HostCase{"UpceCCA", BARCODE_UPCE_CC, BARCODE_UPCE, "0123456", 1, 6, LT_UPCE, "]E0", "012345000065"},
        HostCase{"UpceCCB", BARCODE_UPCE_CC, BARCODE_UPCE, "0123456", 2, 6, LT_UPCE, "]E0", "012345000065"},
        HostCase{"Gs1128CCA", BARCODE_GS1_128_CC, BARCODE_GS1_128, "[01]12345678901231", 1, 1, LT_CODE128,
                 "]C1", "0112345678901231"},
        HostCase{"Gs1128CCB", BARCODE_GS1_128_CC, BARCODE_GS1_128, "[01]12345678901231", 2, 1, LT_CODE128,
                 "]C1", "0112345678901231"},
        HostCase{"Gs1128CCC", BARCODE_GS1_128_CC, BARCODE_GS1_128, "[01]12345678901231", 3, 1, LT_CODE128,
                 "]C1", "0112345678901231"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
