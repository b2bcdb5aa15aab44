// The bar search on rendered symbols: the direction across the bars, from matched edges or from pixel
// gradients, follows the bars' slant.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "linear_reads.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees the direction may miss by: the scan line must still cross every bar of a symbol 20 times as
// long as it is high.
constexpr double kMaxError = 8;

struct DirectionCase {
    float module; // pixels per module: below about 2 the edges are dense and gradients orient them
    float angle;  // degrees, counter-clockwise on screen
    float blur;
    bool crisp = false; // every pixel ink or paper, as a scanner set to black and white gives them
};

std::string name(const DirectionCase& c) {
    return "M" + std::to_string(static_cast<int>(c.module * 10)) + "A" +
           std::to_string(static_cast<int>(c.angle)) + "B" + std::to_string(static_cast<int>(c.blur * 10)) +
           (c.crisp ? "Crisp" : "");
}

class BarDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(BarDirection, FollowsTheSlant) {
    const DirectionCase& c = GetParam();
    zt::Placement p;
    p.moduleSize = c.module;
    p.quietZone = 10;
    p.angle = c.angle;
    zt::Finish f;
    f.blur = c.blur;
    f.noise = 0;
    zt::Rendered r = zt::renderAlone(lt::symbol(BARCODE_CODE128, "BAR-DIRECTION-0123456789"), p, f, 4);
    if (c.crisp)
        for (uint8_t& v : r.image.pixels)
            v = v < 128 ? f.ink : f.paper;
    std::vector<uint8_t*> rows = r.image.rowPointers();
    auto d = std::make_unique<T_L_Decoder>();
    d->setTypeCode(0);
    d->setScanStep(8);
    d->InitBits(r.image.height, r.image.width, rows.data());
    const int row = r.image.height / 2, third = r.image.width / 3;
    const TLine t = d->searchbar(third, 2 * third, row, true, 20);
    ASSERT_NE(t.dx, static_cast<float>(r.image.height + r.image.width)) << "no bars found";
    // Across the bars, as an axis: the sign of the direction does not matter.
    const double a = c.angle * kPi / 180;
    const double cosine = std::fabs(t.dx * std::cos(a) - t.dy * std::sin(a)) / std::hypot(t.dx, t.dy);
    EXPECT_GT(cosine, std::cos(kMaxError * kPi / 180)) << "direction " << t.dx << ", " << t.dy;
}

INSTANTIATE_TEST_SUITE_P(
    Slants, BarDirection,
    ::testing::Values(DirectionCase{1, 0, 0}, DirectionCase{1, 10, 0}, DirectionCase{1, 20, 0},
                      DirectionCase{1, 30, 0}, DirectionCase{1, 45, 0}, DirectionCase{1, 160, 0},
                      DirectionCase{1.5f, 0, 0}, DirectionCase{1.5f, 10, 0}, DirectionCase{1.5f, 20, 0},
                      DirectionCase{1.5f, 30, 0}, DirectionCase{1.5f, 45, 0}, DirectionCase{1.5f, 160, 0},
                      DirectionCase{2, 0, 0}, DirectionCase{2, 10, 0}, DirectionCase{2, 20, 0},
                      DirectionCase{2, 30, 0}, DirectionCase{2, 45, 0}, DirectionCase{2, 160, 0},
                      DirectionCase{1.5f, 20, 0.6f}, DirectionCase{3, 0, 0}, DirectionCase{3, 20, 0},
                      DirectionCase{3, 160, 0.6f},
                      // Crisp staircases, whose gradient at one pixel is mostly a step along the row: read
                      // there, the direction came out 16-21 degrees off.
                      DirectionCase{1.3f, 20, 0, true}, DirectionCase{1.5f, 10, 0, true},
                      DirectionCase{1.5f, 15, 0, true}, DirectionCase{1.5f, 20, 0, true},
                      DirectionCase{1.5f, 25, 0, true}, DirectionCase{1.5f, 160, 0, true},
                      DirectionCase{2, 10, 0, true}, DirectionCase{2, 15, 0, true},
                      DirectionCase{2, 20, 0, true}, DirectionCase{2, 25, 0, true}),
    [](const auto& info) { return name(info.param); });

} // namespace

namespace {

// Slanted crisp symbols read whole: the line along a direction 20 degrees off leaves the bars before it
// has crossed them.
struct CrispCase {
    int symbology;
    const char* data;
    const char* text;
    float module;
    float angle;
};

class CrispSlant : public ::testing::TestWithParam<CrispCase> {};

TEST_P(CrispSlant, Reads) {
    const CrispCase& c = GetParam();
    zt::Placement p;
    p.moduleSize = c.module;
    p.quietZone = 10;
    p.angle = c.angle;
    zt::Finish f;
    zt::Rendered r = zt::renderAlone(lt::symbol(c.symbology, c.data), p, f, 4);
    for (uint8_t& v : r.image.pixels)
        v = v < 128 ? f.ink : f.paper;
    const zt::LinearRun run = zt::runLinear(r.image);
    ASSERT_EQ(run.symbols.size(), 1u);
    EXPECT_EQ(run.symbols[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Symbols, CrispSlant,
                         ::testing::Values(CrispCase{BARCODE_CODE128, "CRISP-0123", "CRISP-0123", 1.5f, 15},
                                           CrispCase{BARCODE_CODE128, "CRISP-0123", "CRISP-0123", 1.5f, 20},
                                           CrispCase{BARCODE_CODE128, "CRISP-0123", "CRISP-0123", 2, 20},
                                           CrispCase{BARCODE_CODE128, "CRISP-0123", "CRISP-0123", 2, 160},
                                           CrispCase{BARCODE_EANX, "501234567890", "5012345678900", 1.5f, 20},
                                           CrispCase{BARCODE_EANX, "501234567890", "5012345678900", 2, 15},
                                           CrispCase{BARCODE_EANX, "501234567890", "5012345678900", 2, 25}),
                         [](const auto& info) {
                             return std::string(info.param.symbology == BARCODE_CODE128 ? "Code128"
                                                                                        : "Ean13") +
                                    "M" + std::to_string(static_cast<int>(info.param.module * 10)) + "A" +
                                    std::to_string(static_cast<int>(info.param.angle));
                         });

} // namespace
