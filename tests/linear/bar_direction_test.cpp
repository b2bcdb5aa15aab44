// The bar search on rendered symbols: the direction across the bars, from matched edges or from pixel
// gradients, follows the bars' slant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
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

// Down a column the search reads the same pixels whether the rows lie a fixed stride apart or anywhere
// (each reached through its pointer), and follows the slant of bars turned a quarter more, by edge
// matching (3 px modules) and by gradients (1 and 1.5 px).
TEST(BarDirection, AlongAColumnWhateverTheRowStorage) {
    for (const DirectionCase& c :
         {DirectionCase{1, 20, 0}, DirectionCase{1.5f, 160, 0}, DirectionCase{3, 10, 0}}) {
        SCOPED_TRACE(name(c));
        zt::Placement p;
        p.moduleSize = c.module;
        p.quietZone = 10;
        p.angle = c.angle + 90;
        zt::Finish f;
        f.noise = 0;
        zt::Rendered r = zt::renderAlone(lt::symbol(BARCODE_CODE128, "BAR-DIRECTION-0123456789"), p, f, 4);
        const int height = r.image.height, width = r.image.width;
        // The same image with its rows stored in another order: the even rows from the front of the
        // buffer, the odd ones from its back; and bottom row first (a negative stride, as a bottom-up
        // bitmap gives its rows).
        std::vector<int> slot(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            slot[static_cast<size_t>(y)] = (y % 2 == 0 ? y / 2 : height - 1 - y / 2);
        std::vector<uint8_t> shuffled(r.image.pixels.size()), bottomUp(r.image.pixels.size());
        std::vector<uint8_t*> even = r.image.rowPointers(), scattered(even.size()), upward(even.size());
        for (int y = 0; y < height; ++y) {
            scattered[static_cast<size_t>(y)] =
                shuffled.data() + static_cast<size_t>(slot[static_cast<size_t>(y)]) * width;
            upward[static_cast<size_t>(y)] = bottomUp.data() + static_cast<size_t>(height - 1 - y) * width;
            for (uint8_t* to : {scattered[static_cast<size_t>(y)], upward[static_cast<size_t>(y)]})
                std::copy(even[static_cast<size_t>(y)], even[static_cast<size_t>(y)] + width, to);
        }
        constexpr int kLayouts = 3;
        TLine found[kLayouts];
        bool second[kLayouts];
        TLine secondBar[kLayouts];
        std::vector<uint8_t*>* layouts[kLayouts] = {&even, &scattered, &upward};
        for (int k = 0; k < kLayouts; ++k) {
            auto d = std::make_unique<T_L_Decoder>();
            d->setTypeCode(0);
            d->setScanStep(8);
            d->InitBits(height, width, layouts[k]->data());
            EXPECT_EQ(d->UniformRows, k == 1 ? 0 : 1) << "layout " << k;
            if (k == 2) {
                EXPECT_EQ(d->RowStride, -static_cast<std::ptrdiff_t>(width));
            }
            const int col = width / 2, third = height / 3;
            found[k] = d->searchbar(third, 2 * third, col, false, 20);
            second[k] = d->HasSecondBar;
            secondBar[k] = d->SecondBar;
        }
        ASSERT_NE(found[0].dx, static_cast<float>(height + width)) << "no bars found";
        for (int k = 1; k < kLayouts; ++k) {
            SCOPED_TRACE("layout " + std::to_string(k));
            EXPECT_EQ(found[k].x, found[0].x);
            EXPECT_EQ(found[k].y, found[0].y);
            EXPECT_EQ(found[k].dx, found[0].dx);
            EXPECT_EQ(found[k].dy, found[0].dy);
            EXPECT_EQ(second[k], second[0]);
            if (second[0]) {
                EXPECT_EQ(secondBar[k].dx, secondBar[0].dx);
                EXPECT_EQ(secondBar[k].dy, secondBar[0].dy);
            }
        }
        const double a = (c.angle + 90) * kPi / 180;
        const double cosine = std::fabs(found[0].dx * std::cos(a) - found[0].dy * std::sin(a)) /
                              std::hypot(found[0].dx, found[0].dy);
        EXPECT_GT(cosine, std::cos(kMaxError * kPi / 180))
            << "direction " << found[0].dx << ", " << found[0].dy;
    }
}

// The edge search of the bar search, checked against a sample-by-sample walk that keeps both steepest
// steps and its state in one loop, along rows and along columns held three ways (rows a fixed stride
// apart downward, upward, and rows in no order), over stretches that start and end anywhere, hold no
// edge, an edge at their last pixel, or more edges than the list takes.
struct PlainEdges {
    std::vector<It_Pos_Wid> items;
    bool firstRising = false;
};

PlainEdges plainEdges(const std::vector<int>& v, int beg, int end, int thr) {
    PlainEdges out;
    int low = v[beg], high = low, cur = low;
    bool dark = false;
    int gPlus = 0, gPlusIdx = 0, gMinus = 0, gMinusIdx = 0;
    auto append = [&](int pos, bool rising) {
        if (static_cast<int>(out.items.size()) >= kMaxItems) return false;
        if (out.items.empty())
            out.firstRising = rising;
        else
            out.items.back().Wid = pos - out.items.back().Pos;
        out.items.push_back({pos, 0});
        return true;
    };
    for (int j = beg + 1; j <= end; ++j) {
        const int prev = cur;
        cur = v[j];
        const int d = cur - prev;
        if (prev < low)
            low = prev;
        else if (prev > high)
            high = prev;
        if (dark && prev - low > thr && gPlus > 0) {
            if (!append(gPlusIdx, true)) break;
            dark = false;
            low = high;
            gPlus = gMinus = 0;
        } else if (!dark && high - prev > thr && gMinus < 0) {
            if (!append(gMinusIdx, false)) break;
            dark = true;
            high = low;
            gPlus = gMinus = 0;
        }
        if (d > gPlus) {
            gPlus = d;
            gPlusIdx = j;
        } else if (d < gMinus) {
            gMinus = d;
            gMinusIdx = j;
        }
        if (out.items.empty()) dark = gPlus > -gMinus;
    }
    if (!out.items.empty()) out.items.back().Wid = end - out.items.back().Pos;
    return out;
}

TEST(BarSearchEdges, MatchTheSampleBySampleWalk) {
    constexpr int kLength = 1400; // room for more than kMaxItems edges of one-pixel stripes
    std::mt19937 random(17);
    // Profiles: stripes of random widths at random levels, noise, one-pixel stripes (a full list), a
    // flat stretch with one step at its end, and a ramp with no swing over the threshold.
    std::vector<std::vector<int>> profiles;
    for (int k = 0; k < 6; ++k) {
        std::vector<int> v;
        bool ink = k % 2 == 0;
        while (static_cast<int>(v.size()) < kLength) {
            const int width = 1 + static_cast<int>(random() % 7);
            const int level =
                ink ? 20 + static_cast<int>(random() % 90) : 130 + static_cast<int>(random() % 120);
            for (int w = 0; w < width; ++w)
                v.push_back(std::clamp(level + static_cast<int>(random() % 21) - 10, 0, 255));
            ink = !ink;
        }
        v.resize(kLength);
        profiles.push_back(v);
    }
    std::vector<int> noise(kLength), stripes(kLength), step(kLength, 200), ramp(kLength);
    for (int i = 0; i < kLength; ++i) {
        noise[i] = static_cast<int>(random() % 256);
        stripes[i] = i % 2 ? 240 : 15;
        ramp[i] = 100 + i % 9;
    }
    step.back() = 20;
    for (const auto& v : {noise, stripes, step, ramp})
        profiles.push_back(v);

    const int other = 5; // the profile's line among the image's lines
    const std::pair<int, int> stretches[] = {
        {1, kLength - 2}, {0, kLength - 1}, {37, 38}, {500, 517}, {kLength - 40, kLength - 1}};
    for (size_t k = 0; k < profiles.size(); ++k) {
        const std::vector<int>& v = profiles[k];
        // A row image (the profile along row `other`) and a column image (down column `other`), the
        // other pixels mid grey.
        std::vector<uint8_t> wide(static_cast<size_t>(kLength) * 9, 128),
            tall(static_cast<size_t>(kLength) * 9, 128);
        for (int i = 0; i < kLength; ++i) {
            wide[static_cast<size_t>(other) * kLength + i] = static_cast<uint8_t>(v[i]);
            tall[static_cast<size_t>(i) * 9 + other] = static_cast<uint8_t>(v[i]);
        }
        std::vector<uint8_t*> rowPointers(9);
        for (int r = 0; r < 9; ++r)
            rowPointers[r] = wide.data() + static_cast<size_t>(r) * kLength;
        // The column image's rows downward, upward (a negative stride) and shuffled (no stride): its
        // column reads the same profile whichever way its rows are stored.
        std::vector<uint8_t> upward(tall.size()), shuffled(tall.size());
        std::vector<uint8_t*> down(kLength), up(kLength), mixed(kLength);
        for (int r = 0; r < kLength; ++r) {
            down[r] = tall.data() + static_cast<size_t>(r) * 9;
            up[r] = upward.data() + static_cast<size_t>(kLength - 1 - r) * 9;
            mixed[r] = shuffled.data() + static_cast<size_t>((r * 3) % kLength) * 9; // 3 is prime to kLength
            std::copy(down[r], down[r] + 9, up[r]);
            std::copy(down[r], down[r] + 9, mixed[r]);
        }
        struct Layout {
            const char* name;
            std::vector<uint8_t*>* rows;
            bool alongRow;
        } layouts[] = {{"row", &rowPointers, true},
                       {"column", &down, false},
                       {"upward column", &up, false},
                       {"shuffled column", &mixed, false}};
        for (const Layout& layout : layouts) {
            auto d = std::make_unique<T_L_Decoder>();
            const int height = layout.alongRow ? 9 : kLength, width = layout.alongRow ? kLength : 9;
            d->InitBits(height, width, layout.rows->data());
            for (const auto& [beg, end] : stretches)
                for (int thr : {5, 20, 60}) {
                    SCOPED_TRACE(std::string(layout.name) + " profile " + std::to_string(k) + " stretch " +
                                 std::to_string(beg) + ".." + std::to_string(end) + " thr " +
                                 std::to_string(thr));
                    const PlainEdges want = plainEdges(v, beg, end, thr);
                    bool firstRising = !want.firstRising;
                    const int n = d->binpos(firstRising, beg, end, other, d->ItemsA, thr, layout.alongRow);
                    ASSERT_EQ(n, static_cast<int>(want.items.size()));
                    for (int i = 0; i < n; ++i) {
                        EXPECT_EQ(d->ItemsA[i].Pos, want.items[i].Pos) << "edge " << i;
                        EXPECT_EQ(d->ItemsA[i].Wid, want.items[i].Wid) << "edge " << i;
                    }
                    if (n > 0) {
                        EXPECT_EQ(firstRising, want.firstRising);
                    }
                }
        }
    }
}

} // namespace

namespace {

// The gradient search's sums over each edge's transition, on a fixture whose sums are known: vertical
// stripes three pixels wide whose paper brightens by 3 a row and whose ink darkens by 1, so that every
// edge leans the same way once turned and all fall in one class. The stretch starts two pixels before
// its first edge and ends one after its last: each transition is four pixels, two of ink and two of
// paper, and sums 2 * (6 - 2) = 8 across the line (turned on the falling edges) and twice the row's
// contrast along it. Seventeen edges (nine rising) on each of three lines sum to 17 * 2 * 360 along and
// 3 * 8 across; a transition that loses or gains a pixel at either end moves the across sum several
// times over. Down a column the fixture is turned over its diagonal and the two sums trade places.
TEST(BarDirection, TransitionSumsOfAKnownRamp) {
    constexpr int kLong = 96, kAcross = 40, kLine = 20, kBeg = 31, kEnd = 82;
    constexpr float kAlong = 17 * 2 * 360, kAcrossSum = 3 * 8;
    for (bool alongRow : {true, false}) {
        SCOPED_TRACE(alongRow ? "row" : "column");
        const int height = alongRow ? kAcross : kLong, width = alongRow ? kLong : kAcross;
        std::vector<uint8_t> pixels(static_cast<size_t>(height) * width);
        std::vector<uint8_t*> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const int a = alongRow ? x : y, d = alongRow ? y : x;
                rows[static_cast<size_t>(y)][x] = static_cast<uint8_t>((a / 3) % 2 ? 100 + 3 * d : 60 - d);
            }
        }
        auto dec = std::make_unique<T_L_Decoder>();
        dec->setTypeCode(0);
        dec->setScanStep(8);
        dec->InitBits(height, width, rows.data());
        const TLine t = dec->searchbar(kBeg, kEnd, kLine, alongRow, 20);
        ASSERT_EQ(dec->GradientLine, 1);
        const float along = alongRow ? t.dx : t.dy, across = alongRow ? t.dy : t.dx;
        ASSERT_NE(along, 0.0f);
        EXPECT_NEAR(across / along, kAcrossSum / kAlong, 1e-6f) << "direction " << t.dx << ", " << t.dy;
    }
}

} // namespace
