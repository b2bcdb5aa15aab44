// The flat-area search: outlines that the ring walk could not read are stretched between levels
// estimated for their area and read again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "datamatrix/TDMDecoder.h"
#include "support/dm_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace {

struct FlatCase {
    const char* name;
    int contrast;     // grey levels between ink and paper, centred on 128
    float shade;      // light falling off across the image
    float noise;      // grey levels
    int searchEffort; // 5: second pass; 6: with the tile normalisation
    int filterMode;
};

std::ostream& operator<<(std::ostream& out, const FlatCase& c) {
    return out << c.name;
}

class FlatSearchReads : public testing::TestWithParam<FlatCase> {};

// Faint, unevenly lit symbols that neither ring walk reads; only the flat-area search does. With a
// sharpening or widening pre-filter the corners must still come back in the caller's pixels.
TEST_P(FlatSearchReads, FaintShadedSymbol) {
    const FlatCase& tc = GetParam();
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = "Flat area 12345";
    zt::ModuleMatrix m;
    ASSERT_TRUE(zt::encode(spec, m));
    zt::Placement p;
    p.moduleSize = 6;
    p.angle = 17;
    p.quietZone = 2;
    zt::Finish f;
    f.ink = 128 - tc.contrast / 2;
    f.paper = 128 + tc.contrast / 2;
    f.shade = tc.shade;
    f.blur = 1.0f;
    f.noise = tc.noise;
    zt::Rendered r = zt::renderAlone(m, p, f, 40);
    TDM_OptMode options = zt::dmOptions(1, tc.searchEffort);
    options.FilterMode = tc.filterMode;
    zt::DmRun run = zt::runDataMatrix(r.image, options);
    ASSERT_EQ(run.image.Status, 0);
    ASSERT_EQ(run.symbols.size(), 1u);
    EXPECT_EQ(run.symbols[0].text, spec.data);
    const int role[4] = {0, 3, 2, 1}; // renderer's corner for each record corner of an upright symbol
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(run.symbols[0].info.Corners[k].Row, r.corners[role[k]].y, 2.5f) << "corner " << k;
        EXPECT_NEAR(run.symbols[0].info.Corners[k].Col, r.corners[role[k]].x, 2.5f) << "corner " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Shaded, FlatSearchReads,
                         testing::Values(FlatCase{"Contrast24", 24, 0.6f, 0, 5, 0},
                                         FlatCase{"Contrast32", 32, 0.6f, 0, 5, 0},
                                         FlatCase{"Contrast16Sharpened", 16, 0.6f, 0, 5, 3},
                                         FlatCase{"Contrast24Widened", 24, 0.6f, 0, 5, 5},
                                         FlatCase{"Contrast24SharpenedDilated", 24, 0.6f, 0, 5, 6},
                                         FlatCase{"Contrast16NoisyTiles", 16, 0.3f, 3, 6, 0}),
                         [](const testing::TestParamInfo<FlatCase>& info) {
                             return std::string(info.param.name);
                         });

// Two faint symbols that only the second pass's flat search reads: each is recorded once, and the
// search goes on to the next spot after each decode.
TEST(FlatSearchReadsEach, TwoFaintSymbols) {
    struct Light {
        int contrast;
        float shade;
    };
    for (Light light : {Light{16, 0.5f}, Light{24, 0.6f}}) {
        zt::Canvas canvas(420, 220, 128 + light.contrast / 2);
        const std::vector<std::string> texts = {"FAINT ONE 111", "faint two 222"};
        for (int i = 0; i < 2; ++i) {
            zt::SymbolSpec spec;
            spec.symbology = BARCODE_DATAMATRIX;
            spec.data = texts[i];
            zt::ModuleMatrix m;
            ASSERT_TRUE(zt::encode(spec, m));
            zt::Placement p;
            p.x = 105.0f + 210 * i;
            p.y = 110;
            p.moduleSize = 6;
            p.angle = 10.0f + 40 * i;
            p.quietZone = 2;
            canvas.place(m, p);
        }
        zt::Finish f;
        f.ink = 128 - light.contrast / 2;
        f.paper = 128 + light.contrast / 2;
        f.shade = light.shade;
        f.blur = 1.0f;
        zembra_tools::GrayImage img = canvas.finish(f);
        const zt::DmRun run = zt::runDataMatrix(img, zt::dmOptions(4, 5));
        EXPECT_EQ(run.result, 2) << "contrast " << light.contrast;
        std::vector<std::string> read;
        for (const zt::DmSymbol& s : run.symbols)
            read.push_back(s.text);
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, texts) << "contrast " << light.contrast;
    }
}

// An engine prepared on a noisy image for the deep search, with spots set by hand.
struct SpotFixture : testing::Test {
    static constexpr int size = 300;
    std::unique_ptr<TDMDecoder> d = std::make_unique<TDMDecoder>(size, size);
    zembra_tools::GrayImage img;
    std::vector<uint8_t*> rows;

    void prepare(int searchEffort, uint8_t cells) {
        img.width = img.height = size;
        img.pixels.resize(size * size);
        unsigned x = 12345;
        for (uint8_t& p : img.pixels) {
            x = x * 1103515245u + 12345u;
            p = static_cast<uint8_t>(x >> 24);
        }
        rows = img.rowPointers();
        d->OptMode.SearchEffort = searchEffort;
        ASSERT_EQ(d->InitBits(size, size, rows.data()), 0);
        ASSERT_EQ(d->RejectNoise(), 0);
        std::fill(d->CellMap, d->CellMap + d->CellMapRows * d->CellMapCols, cells);
        d->CellBounds = TDMCellBounds{1, 1, size / 3 - 2, size / 3 - 2};
    }
    void addSpot(float top, float left, float bottom, float right, int area) {
        TDMSpot& s = d->SpotCandidates[d->SpotCandidateCount++];
        s.corners[0] = {top, left};
        s.corners[1] = {bottom, left};
        s.corners[2] = {bottom, right};
        s.corners[3] = {top, right};
        s.area = area;
        s.inkLevel = 0;
    }
    bool workIsCallerImage() const {
        for (int r = 0; r < size; ++r)
            if (!std::equal(rows[r], rows[r] + size, d->WorkRows[r])) return false;
        return true;
    }
};

TEST_F(SpotFixture, CoveredSpotsAreSkippedAndTheFirstPassKeepsTheLargest) {
    prepare(3, 0); // every cell cleared, as if decoded symbols covered the spots
    for (int area : {5000, 4000, 600, 3000})
        addSpot(100, 100, 170, 170, area);
    EXPECT_FALSE(d->FlatRecognize(1));
    EXPECT_EQ(d->SpotCandidateCount, 2); // the third spot is below 900 and cuts the list
    EXPECT_EQ(d->SpotCandidates[2].area, 0);
    EXPECT_EQ(d->SpotCandidates[3].corners[2].row, 0.0f);
    // The first pass leaves a fresh copy of the caller's image for the second.
    EXPECT_TRUE(workIsCallerImage());
    EXPECT_EQ(d->RecordCount, 0);
}

TEST_F(SpotFixture, SmallAreasCutTheList) {
    prepare(3, 0);
    for (int area : {40000, 30000, 20000, 10000, 4000, 3000})
        addSpot(100, 100, 170, 170, area);
    EXPECT_FALSE(d->FlatRecognize(1));
    EXPECT_EQ(d->SpotCandidateCount, 4); // 4000 x 8 is below 40000: four at most in any case
}

TEST_F(SpotFixture, DegenerateSpotsAreSkippedSafely) {
    struct Spot {
        float top, left, bottom, right;
    };
    // A line, a thin sliver, a spot in the image corner, one beyond the border, one across the image.
    const Spot spots[] = {
        {150, 20, 150, 280}, {100, 50, 104, 250}, {0, 0, 12, 12}, {-50, 280, 400, 900}, {2, 2, 297, 297}};
    for (int effort : {3, 6})
        for (int pass : {1, 2}) {
            prepare(effort, dm::Examined_Flag);
            for (const Spot& s : spots)
                addSpot(s.top, s.left, s.bottom, s.right, 2000);
            EXPECT_FALSE(d->FlatRecognize(pass)) << "effort " << effort << " pass " << pass;
            EXPECT_EQ(d->RecordCount, 0);
            if (pass == 2) {
                EXPECT_EQ(d->SpotCandidateCount, 0);
            }
        }
}

} // namespace
