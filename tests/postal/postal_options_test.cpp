/*
 * Reads drawn postal symbols through zt::runLinear with options from pt::postalOptions and checks
 * how option fields change the outcome. The fields covered are the PostNet check-digit reason, the
 * Intelligent Mail error factor, the four-state bar count TADFNum and Color, and the ParamQ switch
 * for the bar measurements of the postal record. Symbols come from libzint through pt::postal or
 * from grids built here (postnetGrid, withBar, pt::fromLetters), and every one is drawn by
 * pt::draw before reading. A final test expects no result at all on empty, tiny, noisy, striped or
 * cut images for every postal type.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "linear/postal/usps.h"
#include "postal_reads.h"

namespace {

// A PostNet grid drawn from digits as written (the last one standing for the check digit): frame bars,
// five bars a digit with the tall ones of the published patterns, 12 modules tall, short bars 6.
zt::ModuleMatrix postnetGrid(const std::string& digits) {
    // Each pattern has exactly two tall bars.
    static const char* kPatterns[10] = {"11000", "00011", "00101", "00110", "01001",
                                        "01010", "01100", "10001", "10010", "10100"};
    std::string tall = "1";
    for (char d : digits)
        tall += kPatterns[d - '0'];
    tall += "1";
    zt::ModuleMatrix m;
    m.rows = 12;
    // Bars sit on even columns with a light column between, so "123455" gives 32 bars and 63
    // columns.
    m.cols = 2 * static_cast<int>(tall.size()) - 1;
    m.dark.assign(static_cast<size_t>(m.rows * m.cols), 0);
    for (size_t i = 0; i < tall.size(); ++i)
        for (int r = tall[i] == '1' ? 0 : 6; r < m.rows; ++r)
            m.dark[static_cast<size_t>(r * m.cols) + 2 * i] = 1;
    return m;
}

zt::LinearRun read(const zt::ModuleMatrix& m, TL_OptMode o, pt::View v = pt::View()) {
    zt::Rendered r = pt::draw(m, v);
    return zt::runLinear(r.image, o);
}

TEST(PostNet, WrongCheckDigitStillReadsWithItsReason) {
    // The digits 1+2+3+4+5 sum to 15 and the last 5 brings the total to 20, a multiple of ten, so
    // the read is clean; "123450" totals 15 and still reads, but with rreason 6.
    zt::LinearRun good = read(postnetGrid("123455"), pt::postalOptions(8));
    ASSERT_EQ(good.count, 1);
    EXPECT_EQ(good.symbols[0].text, "123455");
    EXPECT_EQ(good.symbols[0].rreason, 0);
    EXPECT_EQ(good.symbols[0].ident, "]X0");
    zt::LinearRun bad = read(postnetGrid("123450"), pt::postalOptions(8));
    ASSERT_EQ(bad.count, 1);
    EXPECT_EQ(bad.symbols[0].text, "123450");
    EXPECT_EQ(bad.symbols[0].rreason, 6);
}

TEST(PostNet, OtherLengthsAreNoPostNet) {
    // Eight digits make 42 bars: no PostNet size.
    EXPECT_EQ(read(postnetGrid("12345670"), pt::postalOptions(8)).count, 0);
}

// The symbol with bar `bar` changed to `state`.
zt::ModuleMatrix withBar(zt::ModuleMatrix m, int bar, uint8_t state) {
    for (int r = 0; r < m.rows; ++r) {
        // Rows 3-4 are always dark; bit 0 adds rows 0-2 above and bit 1 adds rows 5 and below, so
        // state 3 is a full bar and state 2 lacks its top.
        const bool dark = (r >= 3 && r <= 4) || (r < 3 && (state & 1)) || (r > 4 && (state & 2));
        m.dark[static_cast<size_t>(r * m.cols + 2 * bar)] = dark;
    }
    return m;
}

TEST(IntelligentMail, OneDamagedBarNeedsTheErrorFactor) {
    const std::string input = "01234567094987654321-01234567891";
    const zt::ModuleMatrix good = pt::postal(BARCODE_USPS_IMAIL, input);
    const std::vector<uint8_t> states = pt::barStates(good);
    // A full bar drawn without its ascender, on a bar whose single repair is unambiguous.
    int bar = -1;
    // Only a full bar that TDecodeUSPS repairs with one wrong bar allowed is used, so the damage
    // is known to be within reach.
    for (int b = 0; b < 65 && bar < 0; ++b) {
        if (states[static_cast<size_t>(b)] != 3) continue;
        std::vector<uint8_t> bad = states;
        bad[static_cast<size_t>(b)] = 2;
        TDecodeUSPS u;
        u.SetMaxWrongCount(1);
        if (u.Decode(bad.data())) bar = b;
    }
    ASSERT_GE(bar, 0);
    const zt::ModuleMatrix damaged = withBar(good, bar, 2);
    TL_OptMode o = pt::postalOptions(9);
    // With EC_Factor 0 the damaged bar is refused; with 1 the symbol reads and the text comes out
    // grouped with dashes.
    o.EC_Factor = 0;
    EXPECT_EQ(read(damaged, o).count, 0);
    o.EC_Factor = 1;
    zt::LinearRun run = read(damaged, o);
    ASSERT_EQ(run.count, 1);
    EXPECT_EQ(run.symbols[0].text, "01-234-567094-987654321-01234567891");
}

TEST(FourState, BarCountOption) {
    const zt::ModuleMatrix aus = pt::postal(BARCODE_AUSPOST, "12345678");
    const std::string letters = pt::letters(pt::barStates(aus));
    TL_OptMode o = pt::postalOptions(17);
    o.TADFNum = 37;
    EXPECT_EQ(read(aus, o).symbols.at(0).text, letters);
    o.TADFNum = 65; // the default count: a 37-bar row is not what is asked for
    EXPECT_EQ(read(aus, o).count, 0);
    // 99 accepts both the 37-bar and the 69-bar rows, while 65 refuses both.
    o.TADFNum = 99;
    EXPECT_EQ(read(aus, o).symbols.at(0).text, letters);
    const zt::ModuleMatrix bars69 = pt::fromLetters(pt::symbol69(8));
    EXPECT_EQ(read(bars69, pt::postalOptions(18)).count, 1);
    EXPECT_EQ(read(bars69, o).count, 1);
    o.TADFNum = 65;
    EXPECT_EQ(read(bars69, o).count, 0);
}

TEST(FourState, DamagedGroupsInTheImage) {
    struct Case {
        std::string good;
        int first, groups, damaged;
        bool reads;
    };
    const std::string aus = pt::letters(pt::barStates(pt::postal(BARCODE_AUSREPLY, "87654321")));
    const Case cases[] = {
        {pt::symbol69(21), 0, 23, 4, true}, {pt::symbol69(21), 0, 23, 5, false}, {aus, 2, 11, 2, true}};
    for (const Case& c : cases) {
        std::string l = c.good;
        // Turn one bar of each damaged group into another state.
        for (int g = 0; g < c.damaged; ++g) {
            // The middle bar of every odd group is changed, e.g. first 2 gives bars 6 and 12; 'T'
            // becomes 'F' and any other letter becomes 'T', so each bar changes.
            char& x = l[static_cast<size_t>(c.first + 3 * (2 * g + 1) + 1)];
            x = x == 'T' ? 'F' : 'T';
        }
        TL_OptMode o = pt::postalOptions(17);
        // Each row is asked for at its own length, 69 or 37.
        o.TADFNum = static_cast<int>(l.size());
        zt::LinearRun run = read(pt::fromLetters(l), o);
        if (!c.reads) {
            EXPECT_EQ(run.count, 0);
            EXPECT_EQ(run.rejReason, 5);
            continue;
        }
        ASSERT_EQ(run.count, 1) << c.damaged;
        if (l.size() == 37)
            EXPECT_EQ(run.symbols[0].text, c.good);
        else
            EXPECT_EQ(run.symbols[0].text.substr(0, 2), "\r\n");
    }
}

TEST(FourState, LightBarsOnDarkGroundWithColor2) {
    const zt::ModuleMatrix aus = pt::postal(BARCODE_AUSPOST, "12345678");
    pt::View v;
    v.invert = true;
    zt::Rendered r = pt::draw(aus, v);
    const uint8_t before = r.image.pixels[0];
    TL_OptMode o = pt::postalOptions(17);
    o.TADFNum = 37;
    zembra_tools::GrayImage copy = r.image;
    // Run on a copy, so the in-place inversion cannot alter the image the Color 2 run reads.
    EXPECT_EQ(zt::runLinear(copy, o).count, 0);
    o.Color = 2;
    zt::LinearRun run = zt::runLinear(r.image, o);
    ASSERT_EQ(run.count, 1);
    EXPECT_EQ(run.symbols[0].text, pt::letters(pt::barStates(aus)));
    // The decoder inverts the caller's image in place and leaves it so.
    EXPECT_EQ(r.image.pixels[0], 255 - before);
}

TEST(FourState, BarMeasurements) {
    const zt::ModuleMatrix aus = pt::postal(BARCODE_AUSROUTE, "34567890");
    const std::string letters = pt::letters(pt::barStates(aus));
    TL_OptMode o = pt::postalOptions(17);
    o.TADFNum = 37;
    zt::LinearRun run = read(aus, o);
    ASSERT_EQ(run.count, 1);
    const LINEAR_POSTAL& p = run.symbols[0].postal;
    EXPECT_EQ(p.barCount, 37);
    EXPECT_EQ(std::string(p.barLetter, 37), letters);
    EXPECT_EQ(p.countT, std::count(letters.begin(), letters.end(), 'T'));
    EXPECT_EQ(p.countA, std::count(letters.begin(), letters.end(), 'A'));
    EXPECT_EQ(p.countD, std::count(letters.begin(), letters.end(), 'D'));
    EXPECT_EQ(p.countF, std::count(letters.begin(), letters.end(), 'F'));
    EXPECT_EQ(p.qzGradeLeft + p.qzGradeRight + p.qzGradeTop + p.qzGradeBottom, 16);
    int inkOk = 0;
    for (int k = 0; k < 37; ++k) {
        // At 3 pixels a module, which the lengths 24, 15 and 6 for 8, 5 and 2 modules imply, a bar
        // is one module wide and the pitch is two.
        EXPECT_NEAR(p.barWidth[k], 3, 1.5) << k;
        if (k < 36) {
            EXPECT_NEAR(p.barPitch[k], 6, 1.5) << k;
        }
        EXPECT_NEAR(p.barAngle[k], 0, 6) << k;
        EXPECT_NEAR(p.bottomOffset[k], 0, 2) << k;
        // Full bars 8 modules, half bars 5, trackers 2.
        const float want = letters[static_cast<size_t>(k)] == 'F'   ? 24
                           : letters[static_cast<size_t>(k)] == 'T' ? 6
                                                                    : 15;
        EXPECT_NEAR(p.barLength[k], want, 4) << k;
        inkOk += p.inkLowGrade[k] == 4 && p.inkHighGrade[k] == 4;
    }
    // A few bars may miss the top ink grades; at least 31 of the 37 must reach 4 on both.
    EXPECT_GT(inkOk, 30);
    EXPECT_GT(p.barCol[36], p.barCol[0]); // reading order runs left to right
    // With ParamQ 0 the symbol still reads, but the postal record stays empty.
    o.ParamQ = 0;
    run = read(aus, o);
    ASSERT_EQ(run.count, 1);
    EXPECT_EQ(run.symbols[0].postal.barCount, 0);
}

TEST(IntelligentMail, BarMeasurements) {
    const zt::ModuleMatrix imb = pt::postal(BARCODE_USPS_IMAIL, "01234567094987654321");
    pt::View v;
    v.angle = 180;
    zt::LinearRun run = read(imb, pt::postalOptions(9), v);
    ASSERT_EQ(run.count, 1);
    const LINEAR_POSTAL& p = run.symbols[0].postal;
    EXPECT_EQ(p.barCount, 65);
    // The letters come back in the order of the upright symbol although it was drawn turned.
    EXPECT_EQ(std::string(p.barLetter, 65), pt::letters(pt::barStates(imb)));
    EXPECT_EQ(p.countT + p.countA + p.countD + p.countF, 65);
    EXPECT_GT(p.barCol[0], p.barCol[64]); // turned half a turn: the first bar read is on the right
}

// Images with nothing or too little to read, and symbols cut by the border: no result and no fault.
TEST(PostalRobustness, EmptyTinyAndCutImages) {
    const int types[] = {8, 9, 17, 18};
    std::vector<zembra_tools::GrayImage> images;
    // Uniform squares from 1 to 60 pixels, then one-pixel strips, give nothing to read.
    for (int size : {1, 2, 5, 11, 12, 24, 49, 60})
        images.push_back(zt::uniformImage(size, size, 200));
    images.push_back(zt::uniformImage(1, 400, 90));
    images.push_back(zt::uniformImage(400, 1, 90));
    zembra_tools::GrayImage noise = zt::uniformImage(300, 200, 128);
    std::mt19937 rng(3);
    for (uint8_t& px : noise.pixels)
        px = static_cast<uint8_t>(rng() & 255);
    images.push_back(noise);
    // Striped: bars everywhere, of every height.
    zembra_tools::GrayImage stripes = zt::uniformImage(400, 300, 230);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if ((x / 3) % 2 == 0 && (y * 7 + x) % 50 < 30)
                stripes.pixels[static_cast<size_t>(y * 400 + x)] = 20;
    images.push_back(stripes);
    for (int sym : {BARCODE_POSTNET, BARCODE_USPS_IMAIL, BARCODE_AUSPOST}) {
        zt::Rendered r = pt::draw(
            pt::postal(sym, sym == BARCODE_USPS_IMAIL ? "01234567094987654321" : "12345678"), pt::View());
        // Keep the left half, the top half and a corner.
        for (int part = 0; part < 3; ++part) {
            const int w = part == 1 ? r.image.width : r.image.width / 2;
            const int h = part == 0 ? r.image.height : r.image.height / 2;
            // Each cut copies row by row from the full image width.
            zembra_tools::GrayImage cut = zt::uniformImage(w, h, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    cut.pixels[static_cast<size_t>(y * w + x)] =
                        r.image.pixels[static_cast<size_t>(y * r.image.width + x)];
            images.push_back(cut);
        }
    }
    for (int type : types) {
        // The image is taken by value, so any change the reader makes in place does not reach the
        // next type.
        for (zembra_tools::GrayImage image : images) {
            TL_OptMode o = pt::postalOptions(type);
            // 99 is the bar count that accepts rows of any length, so type 17 is tried at its
            // widest.
            if (type == 17) o.TADFNum = 99;
            const zt::LinearRun run = zt::runLinear(image, o);
            EXPECT_EQ(run.count, 0) << type << " " << image.width << "x" << image.height;
        }
    }
}

} // namespace
