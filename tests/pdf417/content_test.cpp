// What a decode reports beyond the text: compaction modes, Macro PDF417 and ECI round trips, reading
// orientations, several symbols and the scan setting that read them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/pdf417_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// Draws the encoded spec as the only symbol in its image, three pixels a module, with a quiet zone
// of 3 and the default Finish, turned by `angle` degrees.
zembra_tools::GrayImage Draw(const zt::SymbolSpec& spec, float angle = 0) {
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    p.angle = angle;
    return zt::renderAlone(zt::encodeOrFail(spec), p, zt::Finish(), 8).image;
}

// Every test here uses EC level 2 and five data columns, which leaves the row count to the
// encoder.
zt::SymbolSpec Pdf417(const std::string& data) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = data;
    spec.option1 = 2;
    spec.option2 = 5;
    return spec;
}

struct ContentCase {
    const char* name;
    std::string data;
    // Copied into the spec's `eci`: 0 in every case but "eci", which uses 3.
    int eci;
};
// Names each instantiated case after `name`, so a failure shows which content failed.
void PrintTo(const ContentCase& c, std::ostream* os) {
    *os << c.name;
}

class Pdf417Content : public ::testing::TestWithParam<ContentCase> {};

TEST_P(Pdf417Content, RoundTrips) {
    zt::SymbolSpec spec = Pdf417(GetParam().data);
    spec.eci = GetParam().eci;
    const zt::Pdf417Run run = zt::runPdf417(Draw(spec));
    ASSERT_EQ(run.returned, 1);
    // The whole std::string is compared, so the bytes case's zero byte and high bytes must all
    // come back; its explicit length of 14 is what keeps the text after the `\x00`.
    EXPECT_EQ(run.records[0].data, GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Pdf417Content,
    ::testing::Values(ContentCase{"text", "Mixed Case text, with punctuation: #1!", 0},
                      ContentCase{"numeric", "12345678901234567890123456789012345678901234", 0},
                      ContentCase{"bytes", std::string("\x01\x80\xFF\x00\x7F binary\xC3\xA9", 14), 0},
                      ContentCase{"bytesMultipleOfSix",
                                  std::string("\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B", 12), 0},
                      ContentCase{"mixed", "ABC 0123456789012345 \xE4\xF6\xFC abc", 0},
                      ContentCase{"eci",
                                  "Gr\xFC\xDF"
                                  "e",
                                  3}));

// Part 2 of 3 with file id "4711": the record's data must be the part's own text alone, with none
// of the Macro PDF417 fields mixed into it.
TEST(Pdf417Macro, StructuredAppendPartKeepsItsData) {
    zt::SymbolSpec spec = Pdf417("PART TWO OF THREE");
    spec.structIndex = 2;
    spec.structCount = 3;
    spec.structId = "4711";
    const zt::Pdf417Run run = zt::runPdf417(Draw(spec));
    ASSERT_EQ(run.returned, 1);
    EXPECT_EQ(run.records[0].data, "PART TWO OF THREE");
}

// (DirectMode, drawn angle, read)
struct DirectCase {
    // A `DM_` value passed to the decoder as `PDF417_Property_DirectMode`.
    int directMode;
    float angle;
    // Whether exactly one symbol is read (true) or none (false).
    bool reads;
};
void PrintTo(const DirectCase& c, std::ostream* os) {
    *os << "mode" << c.directMode << "_angle" << c.angle;
}

class Pdf417DirectMode : public ::testing::TestWithParam<DirectCase> {};

// The same upright symbol is drawn at each angle, and only the DirectMode property changes between
// cases.
TEST_P(Pdf417DirectMode, ReadsOnlyTheChosenOrientations) {
    const DirectCase& c = GetParam();
    const zt::Pdf417Run run =
        zt::runPdf417(Draw(Pdf417("ORIENTATIONS"), c.angle), {{PDF417_Property_DirectMode, c.directMode}});
    EXPECT_EQ(run.returned, c.reads ? 1 : 0);
}

// Left-right reads only at 0, Horizontal reads at 180 but not 90, Vertical reads at 90 and 270 but
// not 0, and All reads at 270.
INSTANTIATE_TEST_SUITE_P(
    Modes, Pdf417DirectMode,
    ::testing::Values(DirectCase{DM_LeftRight, 0, true}, DirectCase{DM_LeftRight, 180, false},
                      DirectCase{DM_LeftRight, 90, false}, DirectCase{DM_Horizontal, 180, true},
                      DirectCase{DM_Horizontal, 90, false}, DirectCase{DM_Vertical, 0, false},
                      DirectCase{DM_Vertical, 90, true}, DirectCase{DM_Vertical, 270, true},
                      DirectCase{DM_All, 270, true}));

// One module matrix is drawn upright and half turned, so the only difference between the two runs
// is orientation.
TEST(Pdf417Report, UpsideDownSymbolReportsItsOwnCornerOrder) {
    const zt::ModuleMatrix m = zt::encodeOrFail(Pdf417("CORNERS"));
    zt::Placement p;
    p.moduleSize = 3;
    p.quietZone = 3;
    for (float angle : {0.0f, 180.0f}) {
        p.angle = angle;
        const zt::Rendered r = zt::renderAlone(m, p, zt::Finish(), 8);
        const zt::Pdf417Run run = zt::runPdf417(r.image);
        ASSERT_EQ(run.returned, 1);
        // Corner 0 is the top of the start pattern, wherever the symbol lies.
        const TPDF417_Info& info = run.records[0].info;
        // SymbolCorners holds y before x, so index 0 is compared with the drawn corner's y and
        // index 1 with its x, each within 6 pixels.
        EXPECT_NEAR(info.SymbolCorners[0], r.corners[0].y, 6) << angle;
        EXPECT_NEAR(info.SymbolCorners[1], r.corners[0].x, 6) << angle;
    }
}

// Goes through the decoder's own calls rather than runPdf417: connect the total decoder, then a
// PDF417 handle, decode, query the level, and disconnect through the handle's address.
TEST(Pdf417Report, FirstPassReadIsLevel140) {
    Connect_Total_Decoder();
    zembra_tools::GrayImage image = Draw(Pdf417("LEVEL"));
    void* handle = Connect_PDF417_Decoder(image.height + 1, image.width + 1);
    // The pointer array must stay alive through Decode_PDF417_Bits, which is handed its data().
    std::vector<uint8_t*> rows = image.rowPointers();
    ASSERT_EQ(Decode_PDF417_Bits(handle, image.height, image.width, rows.data()), 1);
    EXPECT_EQ(PDF417_Options_ResultLevel(handle), 140);
    Disconnect_PDF417_Decoder(&handle);
}

TEST(Pdf417Report, SeveralSymbolsUpToMaxSymbolCount) {
    const std::string texts[3] = {"FIRST SYMBOL", "SECOND SYMBOL", "THIRD SYMBOL"};
    // 700 by 420 pixels on paper of gray 235.
    zt::Canvas canvas(700, 420, 235);
    for (int i = 0; i < 3; ++i) {
        zt::Placement p;
        p.moduleSize = 2;
        // Centres at (200, 90), (500, 220) and (200, 350): alternating left and right, 130 pixels
        // apart down the page.
        p.x = 200.0f + 300 * (i % 2);
        p.y = 90.0f + 130 * i;
        canvas.place(zt::encodeOrFail(Pdf417(texts[i])), p);
    }
    const zembra_tools::GrayImage image = canvas.finish();
    // A cap of 5 allows all three to be returned, while the last two runs show that a cap of 2
    // gives two and the default gives only one.
    const zt::Pdf417Run all = zt::runPdf417(image, {{PDF417_Property_MaxSymbolCount, 5}});
    ASSERT_EQ(all.returned, 3);
    for (const zt::Pdf417Record& r : all.records) {
        bool known = false;
        for (const std::string& t : texts)
            known = known || r.data == t;
        EXPECT_TRUE(known) << r.data;
    }
    // Together with the check above, the three records must be three different known texts, so no
    // symbol is counted twice.
    EXPECT_NE(all.records[0].data, all.records[1].data);
    EXPECT_NE(all.records[1].data, all.records[2].data);
    EXPECT_NE(all.records[0].data, all.records[2].data);
    EXPECT_EQ(zt::runPdf417(image, {{PDF417_Property_MaxSymbolCount, 2}}).returned, 2);
    EXPECT_EQ(zt::runPdf417(image).returned, 1);
}

// Symbols side by side with little space between them: once one is read, outlines pairing its start or
// stop pattern with a neighbour's are not sampled, and every neighbour is still read.
TEST(Pdf417Report, SymbolsSideBySideAreEachRead) {
    const std::string texts[2] = {"LEFT SYMBOL", "RIGHT SYMBOL"};
    zt::Canvas canvas(560, 160, 235);
    // Left edge of the next symbol, starting 10 pixels in from the canvas edge.
    float x = 10;
    for (const std::string& text : texts) {
        const zt::ModuleMatrix m = zt::encodeOrFail(Pdf417(text));
        zt::Placement p;
        p.moduleSize = 2;
        p.x = x + m.cols; // two pixels a module: half the width is cols pixels
        p.y = 80;
        canvas.place(m, p);
        x += 2.0f * m.cols + 6; // three modules of space
    }
    // Without a MaxSymbolCount above one, only a single symbol would come back.
    const zt::Pdf417Run run = zt::runPdf417(canvas.finish(), {{PDF417_Property_MaxSymbolCount, 5}});
    ASSERT_EQ(run.returned, 2);
    for (const std::string& text : texts) {
        // Each text must be found exactly once: neither missed nor read a second time.
        int found = 0;
        for (const zt::Pdf417Record& r : run.records)
            found += r.data == text ? 1 : 0;
        EXPECT_EQ(found, 1) << text;
    }
}

} // namespace
