// Where a line's elements are cut into runs for the decoders: a symbol's quiet zone separates it from the
// darker ground beyond, whatever place on the line the quiet zone falls at and however narrow the
// symbology lets it be, and the gap between an EAN/UPC symbol and its add-on does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "linear_reads.h"

namespace {

constexpr int kSamplesPerModule = 4;
constexpr int kInk = 30, kPaper = 225, kGround = 110;

struct SeparationCase {
    const char* name;
    int symbology;
    const char* data;
    int lead; // modules of paper, then of ground, before the ground (0: the line starts on ground)
    int quietBefore, quietAfter; // modules of paper beside the symbol, ground beyond on both sides
    int type;
    std::string text;
};

void PrintTo(const SeparationCase& c, std::ostream* os) {
    *os << c.name;
}

// The grey profile along a line across `widths` (modules, a bar first): `lead` modules of paper and as many
// of ground (at least 2), the quiet zone, the elements, the other quiet zone and ground.
std::vector<int> profile(const std::vector<float>& widths, int lead, int quietBefore, int quietAfter,
                         bool reverse) {
    std::vector<int> g;
    auto add = [&g](float modules, int grey) {
        g.insert(g.end(), static_cast<size_t>(modules * kSamplesPerModule + 0.5f), grey);
    };
    add(static_cast<float>(lead), kPaper);
    add(static_cast<float>(std::max(lead, 2)), kGround);
    add(static_cast<float>(quietBefore), kPaper);
    for (size_t e = 0; e < widths.size(); ++e)
        add(widths[e], e % 2 ? kPaper : kInk);
    add(static_cast<float>(quietAfter), kPaper);
    add(2, kGround);
    if (reverse) std::reverse(g.begin(), g.end());
    return g;
}

// A decoder of the default set whose current line holds the profile `g`, its edges found; answers what the
// element-width stage makes of it.
int readLine(T_L_Decoder& d, const std::vector<int>& g) {
    static std::vector<uint8_t> pixels(20 * 20, kPaper);
    static std::vector<uint8_t*> rows;
    if (rows.empty())
        for (int r = 0; r < 20; ++r)
            rows.push_back(pixels.data() + r * 20);
    d.setTypeCode(0);
    d.InitBits(20, 20, rows.data());
    d.TrackExtent = 0;
    EXPECT_LE(g.size(), static_cast<size_t>(kMaxSamples));
    d.ScanLen = static_cast<int>(std::min(g.size(), static_cast<size_t>(kMaxSamples)));
    for (int i = 0; i < d.ScanLen; ++i) {
        d.ScanVal[i] = 5 * g[static_cast<size_t>(i)];
        d.ScanRow[i] = d.ScanCol[i] = 5;
    }
    if (!d.searchborders(10 * 1 * 20, 1)) return -2;
    float decodability = -1;
    bool quietZoneOk = false, checkOk = false;
    int limit = 10 * 1 * 20;
    return d.makelin(limit, 1, decodability, quietZoneOk, checkOk);
}

class RunSeparation : public ::testing::TestWithParam<SeparationCase> {};

// The default set of symbologies, read both ways along the line.
TEST_P(RunSeparation, QuietZonesSeparateTheSymbol) {
    const SeparationCase& c = GetParam();
    const std::vector<float> widths = zt::elementWidths(lt::symbol(c.symbology, c.data), 1);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "right to left" : "left to right");
        auto d = std::make_unique<T_L_Decoder>();
        EXPECT_EQ(readLine(*d, profile(widths, c.lead, c.quietBefore, c.quietAfter, reverse)), c.type);
        EXPECT_EQ(std::string(d->Text, static_cast<size_t>(std::max(d->TextLen, 0))), c.text);
    }
}

// A line that crosses an EAN-13 symbol and leaves the shorter bars of its add-on after the add-on's guard and
// first digit: the main symbol is not read as a symbol of its own there (a line lower down reads both),
// as it is where the image edge cuts the add-on.
TEST(RunSeparation, MainSymbolBesidePartOfAnAddOnInsideTheImage) {
    std::vector<float> widths = zt::elementWidths(lt::symbol(BARCODE_EANX, "590123412345+12"), 1);
    ASSERT_EQ(widths.size(), 73u);
    widths.resize(59 + 1 + 7);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "right to left" : "left to right");
        auto d = std::make_unique<T_L_Decoder>();
        EXPECT_EQ(readLine(*d, profile(widths, 2, 11, 10, reverse)), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, RunSeparation,
    ::testing::Values(
        // Symbols whose trailing quiet zone falls where an add-on gap could stand after an EAN-13 symbol
        // (the 57th or 58th element of the line): it separates as every quiet zone does.
        SeparationCase{"CodabarQuietAtElement57", BARCODE_CODABAR, "A40156B", 2, 10, 10, LT_CODABAR,
                       "A40156B"},
        SeparationCase{"Interleaved2of5QuietAtElement59", BARCODE_C25INTER, "0123456789", 2, 10, 10, LT_I25,
                       "0123456789"},
        // EAN/UPC symbols with the quiet zones their symbology asks for, narrower than the split limit
        // of ten narrow elements: beside their guards they separate the symbol from the ground.
        SeparationCase{"Ean8", BARCODE_EANX, "9638507", 2, 7, 7, LT_EAN8, "96385074"},
        SeparationCase{"UpcA", BARCODE_UPCA, "01234567890", 2, 9, 9, LT_EAN13, "0012345678905"},
        SeparationCase{"UpcE", BARCODE_UPCE, "0123456", 0, 9, 7, LT_UPCE, "012345000065"},
        // The add-on's own quiet zone of 5 modules ends its run, and its gap of 9 does not.
        SeparationCase{"Ean13AddOn2", BARCODE_EANX, "590123412345+12", 2, 11, 5, LT_EAN13_ADDON,
                       "590123412345712"},
        SeparationCase{"Ean13AddOn5", BARCODE_EANX, "590123412345+51234", 0, 11, 5, LT_EAN13_ADDON,
                       "590123412345751234"},
        SeparationCase{"UpcEAddOn2", BARCODE_UPCE, "0123456+12", 2, 9, 5, LT_UPCE_ADDON, "01234500006512"},
        SeparationCase{"UpcEAddOn5", BARCODE_UPCE, "0123456+51234", 0, 9, 5, LT_UPCE_ADDON,
                       "01234500006551234"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same where the line crosses the whole add-on but blur has closed the one-module space between its
// digits: its guard beside the gap keeps the gap from passing for the main symbol's quiet zone.
TEST(RunSeparation, MainSymbolBesideABlurredAddOn) {
    std::vector<float> widths = zt::elementWidths(lt::symbol(BARCODE_EANX, "590123412345+12"), 1);
    ASSERT_EQ(widths.size(), 73u);
    // The first digit's last bar, the delineator's space and its bar become one bar.
    widths[66] += widths[67] + widths[68];
    widths.erase(widths.begin() + 67, widths.begin() + 69);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "right to left" : "left to right");
        auto d = std::make_unique<T_L_Decoder>();
        EXPECT_EQ(readLine(*d, profile(widths, 2, 11, 5, reverse)), -1);
    }
}

} // namespace
