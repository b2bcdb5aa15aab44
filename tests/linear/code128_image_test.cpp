// Code 128 and GS1-128 symbols drawn by the test bench and read through the public C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "linear/code128_tables.h"
#include "linear_reads.h"
#include "support/linear_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

// Draws Code 128 and GS1-128 symbols on synthetic canvases and checks what the linear reader
// reports, both through zt::runLinear and through the C handle functions. The parameterized suite
// turns each Transform through twelve angles. It renders with renderAlone, or, when tilt is set,
// places the module matrix into a perspective quadrilateral, then counts the angles where exactly
// one symbol with the expected text comes back. The other tests cover quality grades at known
// greys, several symbols in one image, quiet-zone, scan-direction and region options, rejection of
// a wrong check character, and results shared between handles.
zt::ModuleMatrix encode128(const std::string& data, int symbology = BARCODE_CODE128,
                           int inputMode = DATA_MODE) {
    return lt::symbol(symbology, data, inputMode);
}

float distance(const zt::Point& p, int row, int col) {
    return std::hypot(p.y - row, p.x - col);
}

// Every drawn corner has a reported corner close to it.
void expectCorners(const zt::Corners& drawn, const zt::LinearSymbol& s, float tolerance) {
    for (const zt::Point& p : drawn) {
        float best = 1e9f;
        // s.corners is read as four (row, column) pairs; each drawn point is matched to whichever
        // of them is nearest, so the order of the reported corners does not matter.
        for (int k = 0; k < 4; ++k)
            best = std::min(best, distance(p, s.corners[2 * k], s.corners[2 * k + 1]));
        EXPECT_LE(best, tolerance) << "corner (" << p.y << ", " << p.x << ")";
    }
}

// One transformation of the drawing, run over the whole circle in steps of 30 degrees.
struct Transform {
    const char* name;
    int symbology;
    const char* data;
    const char* ident;
    // Pixels per module, copied into the placement or used to size the perspective quad.
    float moduleSize;
    zt::Finish finish;
    bool mirror;
    float tilt;            // perspective: the far side shrinks by this fraction
    float cornerTolerance; // pixels; 0 where noise may stop the walk along the bars early
    // How many of the twelve angles must give a correct single read; every instantiated case asks
    // for all 12.
    int minReads;
};

// Lets gtest print a parameter by its name in test output instead of as raw bytes.
void PrintTo(const Transform& t, std::ostream* os) {
    *os << t.name;
}

class Code128Images : public ::testing::TestWithParam<Transform> {};

TEST_P(Code128Images, ReadAllAround) {
    const Transform& t = GetParam();
    // GS1-128 data is written with bracketed application identifiers, so it is encoded in GS1
    // mode.
    const int inputMode = t.symbology == BARCODE_GS1_128 ? GS1_MODE : DATA_MODE;
    const zt::ModuleMatrix m = encode128(t.data, t.symbology, inputMode);
    // The expected GS1 text is the data with the brackets dropped, for example [17]140704 becomes
    // 17140704, with nothing between the fields.
    const std::string expected = t.symbology == BARCODE_GS1_128 ? "0109501101530003"
                                                                  "17140704"
                                                                  "10AB-123"
                                                                : t.data;
    int reads = 0;
    // Steps 0, 30, ..., 330: twelve angles.
    for (int angle = 0; angle < 360; angle += 30) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        zt::Placement p;
        p.moduleSize = t.moduleSize;
        p.quietZone = 12;
        p.angle = static_cast<float>(angle);
        p.mirror = t.mirror;
        zt::Rendered r;
        if (t.tilt > 0) {
            // Symbol size in pixels without any quiet zone; the square canvas is 60 pixels wider
            // than the symbol and centred at (cx, cy).
            const float w = m.cols * t.moduleSize, h = m.rows * t.moduleSize;
            const int side = static_cast<int>(w) + 60;
            const float cx = side / 2.0f, cy = side / 2.0f, a = angle * 3.14159265f / 180;
            // Turns a point given relative to the symbol centre by the angle a and moves it to the
            // canvas centre, so the whole quad rotates like the renderAlone drawings.
            auto at = [&](float x, float y) {
                return zt::Point{cx + x * std::cos(a) + y * std::sin(a),
                                 cy - x * std::sin(a) + y * std::cos(a)};
            };
            // The right edge runs from -h/2*s to h/2*s while the left keeps its full height: with
            // tilt 0.3 and h = 60 the left edge is 60 px and the right 42 px.
            const float s = 1 - t.tilt;
            zt::Canvas canvas(side, side, t.finish.paper);
            // Corners go top-left, top-right, bottom-right, bottom-left in symbol coordinates.
            // r.corners is not filled on this path, which is why the Perspective case sets
            // cornerTolerance to 0.
            canvas.place(m, {.quad = zt::Corners{at(-w / 2, -h / 2), at(w / 2, -h / 2 * s),
                                                 at(w / 2, h / 2 * s), at(-w / 2, h / 2)}});
            r.image = canvas.finish(t.finish);
        } else {
            r = zt::renderAlone(m, p, t.finish, 6);
        }
        const zt::LinearRun run = zt::runLinear(r.image);
        // Every reported symbol must carry the expected text, even at angles that report zero or
        // several symbols, so a misread fails the test.
        for (const zt::LinearSymbol& s : run.symbols)
            EXPECT_EQ(s.text, expected);
        // Ident, type and corners are only checked on an angle that counts as a read.
        if (run.count == 1 && run.symbols[0].text == expected) {
            ++reads;
            EXPECT_EQ(run.symbols[0].ident, t.ident);
            EXPECT_EQ(run.symbols[0].type, 1);
            if (t.cornerTolerance > 0) expectCorners(r.corners, run.symbols[0], t.cornerTolerance);
        }
    }
    EXPECT_GE(reads, t.minReads);
}

// Ink and paper are grey levels; every other Finish field keeps its default.
zt::Finish finish(int ink, int paper, float blur = 0, float noise = 0) {
    zt::Finish f;
    f.ink = ink;
    f.paper = paper;
    f.blur = blur;
    f.noise = noise;
    return f;
}

// Fields in order: name, symbology, data, ident, moduleSize, finish, mirror, tilt,
// cornerTolerance, minReads. Noisy, LowContrast and Perspective skip the corner check.
INSTANTIATE_TEST_SUITE_P(
    Transforms, Code128Images,
    ::testing::Values(
        Transform{"SetB", BARCODE_CODE128, "Hello 128", "]C0", 3, finish(20, 235), false, 0, 8, 12},
        Transform{"SetC", BARCODE_CODE128, "0123456789012345", "]C0", 2, finish(20, 235), false, 0, 8, 12},
        Transform{"SmallModules", BARCODE_CODE128, "Zembra-7", "]C0", 1.5f, finish(20, 235), false, 0, 8, 12},
        Transform{"ForcedSetB", BARCODE_CODE128B, "1234", "]C0", 2, finish(20, 235), false, 0, 8, 12},
        Transform{"Gs1", BARCODE_GS1_128, "[01]09501101530003[17]140704[10]AB-123", "]C1", 2, finish(20, 235),
                  false, 0, 8, 12},
        Transform{"Mirrored", BARCODE_CODE128, "Mirror", "]C0", 2, finish(20, 235), true, 0, 8, 12},
        Transform{"Blurred", BARCODE_CODE128, "Blur 1", "]C0", 3, finish(20, 235, 1.2f), false, 0, 10, 12},
        Transform{"Noisy", BARCODE_CODE128, "Noise 1", "]C0", 3, finish(20, 235, 0, 12), false, 0, 0, 12},
        Transform{"LowContrast", BARCODE_CODE128, "Faint", "]C0", 3, finish(110, 160), false, 0, 0, 12},
        Transform{"Perspective", BARCODE_CODE128, "Tilted", "]C0", 3, finish(20, 235), false, 0.3f, 0, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// Draws the matrix alone with a 12-module quiet zone and the default finish unless one is given.
zt::Rendered renderOne(const zt::ModuleMatrix& m, float moduleSize, float angle = 0,
                       zt::Finish f = zt::Finish()) {
    zt::Placement p;
    p.moduleSize = moduleSize;
    p.quietZone = 12;
    p.angle = angle;
    return zt::renderAlone(m, p, f, 10);
}

// Starts from zt::linearDefaults and replaces only TypeCode.
TL_OptMode withType(int typeCode) {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = typeCode;
    return o;
}

// Ink 51 and paper 204 are reflectances of 20 % and 80 %: SC 60 % is grade B; Rmin, ECmin (60 %),
// modulation (1.0), defects (0) and decodability of a clean drawing are all A, so the line is B.
TEST(Code128Grades, CleanDrawingAtKnownGreys) {
    zt::Rendered r = renderOne(encode128("Grade 3"), 4, 0, finish(51, 204));
    const zt::LinearRun run = zt::runLinear(r.image);
    ASSERT_EQ(run.count, 1);
    const LINEAR_QUALITY& q = run.symbols[0].quality;
    EXPECT_FLOAT_EQ(q.Decode, 4);
    EXPECT_FLOAT_EQ(q.SC, 60.0f);
    EXPECT_FLOAT_EQ(q.Rmin, 20.0f);
    EXPECT_FLOAT_EQ(q.Rmax, 80.0f);
    EXPECT_FLOAT_EQ(q.GT, 50.0f);
    EXPECT_FLOAT_EQ(q.ECmin, 60.0f);
    EXPECT_FLOAT_EQ(q.MOD, 1.0f);
    EXPECT_FLOAT_EQ(q.Defects, 0.0f);
    EXPECT_FLOAT_EQ(q.SCGrade, 3);
    EXPECT_FLOAT_EQ(q.RminGrade, 4);
    EXPECT_FLOAT_EQ(q.ECminGrade, 4);
    EXPECT_FLOAT_EQ(q.MODGrade, 4);
    EXPECT_FLOAT_EQ(q.DecodabilityGrade, 4);
    EXPECT_FLOAT_EQ(q.OverallGrade, 3);
    EXPECT_FLOAT_EQ(q.AvgOverallGrade, 3);
    // Every inspection line read the symbol.
    for (const LINEAR_SCAN_LINE& l : run.symbols[0].lines)
        EXPECT_EQ(l.Length, 7);
    // bestLine indexes the line flagged Best.
    EXPECT_EQ(run.symbols[0].lines[run.symbols[0].bestLine].Best, 1);

    TL_OptMode noGrades = zt::linearDefaults();
    noGrades.ParamQ = 0;
    const zt::LinearRun plain = zt::runLinear(r.image, noGrades);
    ASSERT_EQ(plain.count, 1);
    // Reads the quality record as 27 consecutive floats starting at Decode; with ParamQ 0 the
    // symbol still decodes but none of them is filled.
    const float* f = &plain.symbols[0].quality.Decode;
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ(f[k], 0.0f) << k;
}

TEST(Code128Scenes, SeveralSymbolsInOneImage) {
    zt::Canvas canvas(900, 700, 235);
    const std::string texts[3] = {"ABC-1", "xyz 22", "12345678"};
    zt::Corners drawn[3];
    for (int i = 0; i < 3; ++i) {
        zt::Placement p;
        p.moduleSize = 2.5f;
        p.quietZone = 12;
        // Centres at (200, 150), (450, 350) and (700, 550), turned 0, 40 and 80 degrees.
        p.x = 200.0f + i * 250;
        p.y = 150.0f + i * 200;
        p.angle = i * 40.0f;
        drawn[i] = canvas.place(encode128(texts[i]), p);
    }
    zembra_tools::GrayImage image = canvas.finish();
    TL_OptMode o = zt::linearDefaults();
    // Room for up to five symbols, more than the three drawn.
    o.Count = 5;
    const zt::LinearRun run = zt::runLinear(image, o);
    ASSERT_EQ(run.count, 3);
    EXPECT_EQ(run.decodeResult, 1);
    for (int i = 0; i < 3; ++i) {
        // Symbols are looked up by text because the order in which they are reported is not
        // checked.
        const auto it = std::find_if(run.symbols.begin(), run.symbols.end(),
                                     [&](const zt::LinearSymbol& s) { return s.text == texts[i]; });
        ASSERT_NE(it, run.symbols.end()) << texts[i];
        expectCorners(drawn[i], *it, 8);
    }
    // Count 1 stops at the first stored symbol.
    EXPECT_EQ(zt::runLinear(image).count, 1);
}

TEST(Code128Scenes, QuietZoneCutByTheImageBorder) {
    const zt::ModuleMatrix m = encode128("Edge");
    // With 2-pixel modules the symbol is 2*m.cols wide, so a centre at m.cols + 3 leaves three
    // pixels of paper on the left and less than the quiet zone.
    zt::Canvas canvas(m.cols * 2 + 40, 120, 235);
    zt::Placement p;
    p.moduleSize = 2;
    p.x = m.cols + 3.0f; // the first bar three pixels from the left border
    p.y = 60;
    canvas.place(m, p);
    zembra_tools::GrayImage image = canvas.finish();
    const zt::LinearRun run = zt::runLinear(image);
    ASSERT_EQ(run.count, 1);
    EXPECT_EQ(run.symbols[0].text, "Edge");
    // The symbol is still reported; the cut quiet zone shows only in its own rreason, while the
    // run-wide rejReason stays 0.
    EXPECT_EQ(run.symbols[0].rreason, 8);
    EXPECT_EQ(run.rejReason, 0);
}

TEST(Code128Scenes, WrongCheckCharacterIsNotReported) {
    zt::ModuleMatrix m = encode128("Check");
    // The check character is the 11 modules before the 13 of the stop pattern; put another value there.
    const int at = m.cols - 24;
    // Run-length encodes row 0 across the 11 modules; a run closes where the colour changes or at
    // the character's last module, giving the six element widths.
    int widths[6], k = 0, run = 0;
    for (int c = at; c < at + 11; ++c) {
        ++run;
        if (c == at + 10 || m.at(0, c) != m.at(0, c + 1)) {
            widths[k++] = run;
            run = 0;
        }
    }
    ASSERT_EQ(k, 6);
    int value = -1;
    // Values 0 to 102 are searched; the match is the value of the drawn check character.
    for (int v = 0; v < 103; ++v)
        if (std::equal(widths, widths + 6, code128::kWidths[v])) value = v;
    ASSERT_GE(value, 0);
    // The next value, wrapping 102 to 0, so the check always differs from the computed one.
    const uint8_t* other = code128::kWidths[(value + 1) % 103];
    // Repaints the 11 columns in every row, with even elements dark. Each kWidths row sums to 11
    // modules, so the stop pattern stays untouched.
    for (int e = 0, c = at; e < 6; ++e)
        for (int w = 0; w < other[e]; ++w, ++c)
            for (int r = 0; r < m.rows; ++r)
                m.dark[static_cast<size_t>(r) * m.cols + c] = e % 2 == 0;
    zt::Rendered r = renderOne(m, 3);
    const zt::LinearRun read = zt::runLinear(r.image);
    EXPECT_EQ(read.count, 0);
    EXPECT_EQ(read.rejReason, 2);
}

TEST(Code128Scenes, ScanDirectionAndRegionOfInterest) {
    // Bars running across the image rows are read only by vertical scan lines.
    zt::Rendered r = renderOne(encode128("Vertical"), 2, 90);
    TL_OptMode rows = zt::linearDefaults();
    rows.ScanDir = 1;
    EXPECT_EQ(zt::runLinear(r.image, rows).count, 0);
    TL_OptMode cols = zt::linearDefaults();
    cols.ScanDir = 0;
    EXPECT_EQ(zt::runLinear(r.image, cols).count, 1);
    EXPECT_EQ(zt::runLinear(r.image).count, 1);

    zt::Canvas canvas(700, 300, 235);
    zt::Placement p;
    p.moduleSize = 2;
    // The symbol is centred at column 500, well right of column 300.
    p.x = 500;
    p.y = 150;
    canvas.place(encode128("Right"), p);
    zembra_tools::GrayImage image = canvas.finish();
    TL_OptMode left = zt::linearDefaults();
    left.ColBeg = 0;
    left.ColEnd = 300;
    // Columns 0 to 300 miss the symbol entirely, so nothing is found.
    const zt::LinearRun none = zt::runLinear(image, left);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.rejReason, 1);
    TL_OptMode right = zt::linearDefaults();
    right.ColBeg = 699; // bounds may come in either order
    right.ColEnd = 300;
    const zt::LinearRun found = zt::runLinear(image, right);
    ASSERT_EQ(found.count, 1);
    EXPECT_EQ(found.symbols[0].text, "Right");
    // A region three pixels wide lays no lines.
    TL_OptMode thin = zt::linearDefaults();
    thin.ColBeg = 400;
    thin.ColEnd = 402;
    thin.ScanDir = 1;
    EXPECT_EQ(zt::runLinear(image, thin).count, 0);
}

TEST(Code128Scenes, TypeCodeOneHidesGs1Form) {
    // The same GS1-128 image is read under three type settings: type 1 rejects it, 0x200 reads it
    // as ]C1 with the brackets dropped, and type 2 reads nothing.
    zt::Rendered r = renderOne(encode128("[01]09501101530003", BARCODE_GS1_128, GS1_MODE), 2);
    const zt::LinearRun hidden = zt::runLinear(r.image, withType(1));
    EXPECT_EQ(hidden.count, 0);
    EXPECT_EQ(hidden.rejReason, 2);
    const zt::LinearRun shown = zt::runLinear(r.image, withType(0x200));
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown.symbols[0].ident, "]C1");
    EXPECT_EQ(shown.symbols[0].text, "0109501101530003");
    // Another type alone does not read Code 128 at all.
    EXPECT_EQ(zt::runLinear(r.image, withType(2)).count, 0);
}

TEST(Code128Scenes, ImagesWithoutSymbolReadNothing) {
    zembra_tools::GrayImage uniform;
    uniform.width = 320;
    uniform.height = 240;
    // One grey level everywhere: no edges at all.
    uniform.pixels.assign(320 * 240, 180);
    zt::LinearRun run = zt::runLinear(uniform);
    EXPECT_EQ(run.count, 0);
    EXPECT_EQ(run.rejReason, 1);
    zt::Canvas canvas(320, 240, 128);
    zt::Finish f;
    f.noise = 60;
    f.seed = 7;
    zembra_tools::GrayImage noise = canvas.finish(f);
    run = zt::runLinear(noise);
    EXPECT_EQ(run.count, 0);
    // Dense stripes one pixel apart fill every edge list; they must end the search, not overrun it.
    zembra_tools::GrayImage stripes;
    stripes.width = 8000;
    stripes.height = 8;
    // Because 8000 is even, pixel i lies in column i % 8000 with the same parity as i, so every
    // column is one solid shade and the image is vertical stripes one pixel wide.
    stripes.pixels.resize(8000 * 8);
    for (size_t i = 0; i < stripes.pixels.size(); ++i)
        stripes.pixels[i] = (i % 2) ? 250 : 5;
    EXPECT_EQ(zt::runLinear(stripes).count, 0);
}

} // namespace

namespace {

// Results live in the decoder: a decode through any handle replaces what every handle reads.
TEST(LinearHandles, TwoHandlesShareTheResults) {
    zt::Rendered first = renderOne(encode128("First"), 2);
    zt::Rendered second = renderOne(encode128("Second"), 2);
    // Both handles come from the same decoder: b is an options handle created from a, and the test
    // expects the decode through b to be visible through a.
    Connect_Total_Decoder();
    void* a = Connect_L_Decoder(0, 0);
    void* b = Create_L_Options(a, zt::linearDefaults());
    // The row-pointer vectors must stay alive for as long as Decode_L_Bits reads through them.
    std::vector<uint8_t*> rows1 = first.image.rowPointers(), rows2 = second.image.rowPointers();
    ASSERT_EQ(Decode_L_Bits(a, first.image.height, first.image.width, rows1.data()), 1);
    ASSERT_EQ(zt::readLinear(a, 1).symbols.at(0).text, "First");
    ASSERT_EQ(Decode_L_Bits(b, second.image.height, second.image.width, rows2.data()), 1);
    const zt::LinearRun viaA = zt::readLinear(a, 1);
    ASSERT_EQ(viaA.count, 1);
    EXPECT_EQ(viaA.symbols[0].text, "Second");
    EXPECT_EQ(std::string(GetL_Info(a, 0)->ScanLine[viaA.symbols[0].bestLine].Text), "Second");
    Disconnect_L_Decoder(b);
    // Disconnecting b alone leaves a with no image results to return.
    EXPECT_EQ(GetL_ImageInfo(a), nullptr);
}

// Option 1000 chooses the short UPC-E text: 0, the six digits and the check digit.
TEST(LinearHandles, AdditionOptionShortensUpcE) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_UPCE;
    spec.data = "123456";
    spec.height = 30;
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    zt::Rendered r = renderOne(m, 2);
    std::vector<uint8_t*> rows = r.image.rowPointers();
    Connect_Total_Decoder();
    void* h = Connect_L_Decoder(0, 0);
    ASSERT_EQ(Decode_L_Bits(h, r.image.height, r.image.width, rows.data()), 1);
    // By default the UPC-E data 123456 comes back as the 12-digit expansion, ending in check digit
    // 5.
    EXPECT_EQ(zt::readLinear(h, 1).symbols.at(0).text, "012345000065");
    // The option stays on the handle, so the next decode of the same rows gives the eight-digit
    // form 01234565.
    ASSERT_EQ(Set_L_Addition_Option(h, 1000, 0), 0);
    ASSERT_EQ(Decode_L_Bits(h, r.image.height, r.image.width, rows.data()), 1);
    EXPECT_EQ(zt::readLinear(h, 1).symbols.at(0).text, "01234565");
    Disconnect_L_Decoder(h);
}

} // namespace

namespace {

// A dark stripe before the symbol. The line that finds the symbol is read with the caller's types and
// quiet zone (the caller's value replaces the symbology's only for the default set, whose own is 17
// because it holds the add-ons); the inspection lines re-read it with Code 128 alone, whose quiet zone
// is 10, and confirm it.
zembra_tools::GrayImage stripeBefore(const zt::ModuleMatrix& m, float gapModules) {
    // A one-module-wide dark column as tall as the symbol.
    zt::ModuleMatrix stripe;
    stripe.rows = m.rows;
    stripe.cols = 1;
    stripe.dark.assign(static_cast<size_t>(m.rows), 1);
    zt::Canvas canvas(m.cols * 2 + 160, m.rows * 2 + 40, 235);
    zt::Placement p;
    p.moduleSize = 2;
    p.x = canvas.width() / 2.0f;
    p.y = canvas.height() / 2.0f;
    const zt::Corners c = canvas.place(m, p);
    // The stripe centre lies 2*gap + 1 pixels left of corner c[0]: with 2-pixel modules, a
    // 10.5-module gap gives 22 pixels.
    p.x = c[0].x - 2 * gapModules - 1;
    canvas.place(stripe, p);
    return canvas.finish();
}

TEST(Code128Scenes, QuietZoneWidthFollowsTheOptions) {
    const zt::ModuleMatrix m = encode128("Quiet");
    struct Case {
        float gap;
        int typeCode;
        int quietZone;
        bool firstLineQuiet;
        int rreason;
    };
    // Every case reads once with rreason 0. The best line's quiet-zone check fails for the
    // 10.5-module gap under TypeCode -1, whether QuietZone is 12 or -1, and passes under 0x200
    // with either value.
    for (const Case& k : {Case{10.5f, -1, 12, false, 0}, Case{10.5f, 0x200, -1, true, 0},
                          Case{10.5f, 0x200, 12, true, 0}, Case{10.5f, -1, -1, false, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << "gap " << k.gap << " type " << k.typeCode << " quiet " << k.quietZone);
        zembra_tools::GrayImage image = stripeBefore(m, k.gap);
        TL_OptMode o = zt::linearDefaults();
        o.TypeCode = k.typeCode;
        o.QuietZone = k.quietZone;
        const zt::LinearRun run = zt::runLinear(image, o);
        ASSERT_EQ(run.count, 1);
        const zt::LinearSymbol& s = run.symbols[0];
        EXPECT_EQ(s.lines[s.bestLine].QuietZoneOk, k.firstLineQuiet);
        EXPECT_EQ(s.rreason, k.rreason);
    }
}

} // namespace
