// The outline probes' walk: its verdict must be the one the full walk's count and spread give
// (Weight2 with its profile, then StopLineOut or StopLineIn), whatever the walk's length, so the
// short, listed and summed forms of the walk and its early end all agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "datamatrix/TDMDecoder.h"
#include "run_page.h"

namespace {

constexpr int kRows = 420, kCols = 1700;

class DmProbeWalk : public ::testing::TestWithParam<int> {};

TEST_P(DmProbeWalk, StopsAsTheFullWalkSays) {
    static RunPage page(kRows, kCols, 14, 9);
    TDMDecoder& d = *page.d;
    const int len = GetParam();
    // Both ink bands of the passes (exact ink, and ink with a little grey), and an empty band.
    const int bands[][2] = {{0, 0}, {0, 14}, {255, 255}, {241, 255}, {20, 10}};
    int verdicts[2] = {0, 0};
    for (int i = 0; i < 40; i++) {
        // Lines of every slant, from start points across the page, as long as the walk or shorter.
        const float row = 5.0f + static_cast<float>((i * 37) % (kRows - 10));
        const float col = 5.0f + static_cast<float>((i * 53) % 100);
        const float slant = static_cast<float>(i % 9 - 4) / 8.0f;
        const float reach = static_cast<float>(i % 2 == 0 ? len : len / 2 + 1);
        const TVector probe{row, col, slant * std::min(reach, 400.0f), reach};
        for (const auto& band : bands) {
            TLineInfo info{};
            d.Weight2(d.WorkRows, probe, band[0], band[1], len, info);
            for (int minCount : {0, 3, len / 5, len / 3, len / 2, 2 * len / 3, len})
                for (bool outward : {true, false}) {
                    const bool expected = outward ? d.StopLineOut(info.count, info.spread, minCount, len)
                                                  : d.StopLineIn(info.count, info.spread, minCount, len);
                    ASSERT_EQ(d.ProbeStops(probe, band[0], band[1], len, minCount, outward), expected)
                        << "line " << i << " band " << band[0] << ".." << band[1] << " least count "
                        << minCount << (outward ? " outward" : " inward") << " count " << info.count
                        << " spread " << info.spread;
                    verdicts[expected]++;
                }
        }
    }
    // Both verdicts occur, so neither is answered by chance.
    EXPECT_GT(verdicts[0], 0);
    EXPECT_GT(verdicts[1], 0);
}

// Around the lengths where the walk changes form: the least probe, the first walk asked whether it
// has settled, the longest listed walk and the first summed one; and listed walks round the steps of
// eight answers in which their changes are summed (the last step reaching past the walk's end).
INSTANTIATE_TEST_SUITE_P(Lengths, DmProbeWalk,
                         ::testing::Values(5, 6, 7, 8, 9, 15, 16, 17, 24, 60, 127, 128, 129, 160, 300, 700,
                                           1016, 1017, 1023, 1024, 1025, 1500));

// CorrectLine walks each end's probes through one search object set up for all of them: every probe
// must answer as it does walked alone (ProbeStops), whether the probe before it ended early, needed
// the spread or was cut by the page's edge. The searches are repeated here probe by probe.
TEST(DmProbeWalk, SearchesMatchProbesWalkedAlone) {
    // Wide enough for half lines past the listed walk's capacity (summed walks).
    static RunPage page(300, 2400, 21, 11);
    TDMDecoder& d = *page.d;
    struct Line {
        float row, col, dRow, dCol;
    };
    const Line lines[] = {
        {40, 30, 2, 70},       // short: no early end
        {100, 200, -6, 600},   // listed, asked whether settled
        {150, -40, 5, 2380},   // summed, its start off the page
        {250, 900, 40, -1700}, // leaning, its end off the page
    };
    int searches = 0, stoppedEarly = 0;
    for (uint8_t ink : {uint8_t{0}, uint8_t{255}})
        for (int pass : {1, 2})
            for (const Line& l : lines)
                for (float step : {1.5f, -1.0f, 8.0f})
                    for (float range : {12.0f, 90.0f}) {
                        d.InkLevel = ink;
                        d.RecognitionPass = pass;
                        const TVector dir{l.row + 30, l.col + l.dCol / 2, -30, 1};
                        const float frac = 0.3f;
                        TVector line{l.row, l.col, l.dRow, l.dCol};
                        const float answer = d.CorrectLine(line, dir, frac, step, range);

                        // The same search, each probe walked alone.
                        float r0, c0, r1, c1;
                        d.AdjustVectorToArea(TVector{l.row, l.col, l.dRow, l.dCol}, r0, c0, r1, c1);
                        const float hr = (r1 - r0) / 2, hc = (c1 - c0) / 2;
                        const int halfLen = static_cast<int>(TDMDecoder::Eu_norm(hr, hc));
                        const int span = static_cast<int>(std::fabs(dir.dRow) + std::fabs(dir.dCol));
                        const float sr = dir.dRow * step / static_cast<float>(span);
                        const float sc = dir.dCol * step / static_cast<float>(span);
                        const bool outward = step > 0;
                        const int kMax = static_cast<int>(range / std::fabs(step));
                        const int minIn = static_cast<int>(static_cast<float>(halfLen) * frac);
                        const int least = outward ? std::max(minIn, 3) : minIn;
                        const int lo = ink == 0    ? 0
                                       : pass == 2 ? 241
                                                   : 255,
                                  hi = ink == 0 ? (pass == 2 ? 14 : 0) : 255;
                        auto search = [&](float br, float bc, float dr, float dc, float& er, float& ec) {
                            int k = 1;
                            er = br;
                            ec = bc;
                            while (k <= kMax) {
                                const TVector probe{br + static_cast<float>(k) * sr,
                                                    bc + static_cast<float>(k) * sc, dr, dc};
                                er = probe.row;
                                ec = probe.col;
                                if (d.ProbeStops(probe, lo, hi, halfLen, least, outward)) break;
                                k += k / 8 + 1;
                            }
                            return k;
                        };
                        float pr, pc, qr, qc;
                        const int k1 = search(r0, c0, hr, hc, pr, pc);
                        const int k2 = search(r1, c1, -hr, -hc, qr, qc);
                        const float expected = outward ? static_cast<float>(std::max(k1, k2)) * step : 1.0f;
                        SCOPED_TRACE(testing::Message()
                                     << "line at " << l.row << ", " << l.col << " ink " << int(ink)
                                     << " pass " << pass << " step " << step << " range " << range);
                        EXPECT_EQ(answer, expected);
                        EXPECT_EQ(line.row, pr);
                        EXPECT_EQ(line.col, pc);
                        EXPECT_EQ(line.dRow, qr - pr);
                        EXPECT_EQ(line.dCol, qc - pc);
                        searches++;
                        stoppedEarly += (k1 <= kMax && k1 > 1) || (k2 <= kMax && k2 > 1);
                    }
    // Searches that walked several probes before one stopped, so that the later probes' answers count.
    EXPECT_EQ(searches, 96);
    EXPECT_GT(stoppedEarly, 10);
}

// The walk steps its fixed-point position a pixel at a time instead of dividing: pixel k of its
// len + 1 must be the one the division names, start + floor((f + k |d|) / (64 len)) on each axis (f
// the start's fraction, mirrored for a walk going up or left), though never more than k pixels
// away, as the walk moves at most one pixel a step. Starts and slopes in whole sub-steps put the sum
// exactly on a pixel boundary or one sub-step short of it, where an off-by-one in the step shows.
struct WalkedLine {
    const char* name;
    TVector v;
    int len;
};

std::ostream& operator<<(std::ostream& out, const WalkedLine& line) {
    return out << line.name;
}

class DmWalkPixels : public ::testing::TestWithParam<WalkedLine> {};

TEST_P(DmWalkPixels, AreTheOnesTheDivisionNames) {
    const WalkedLine& line = GetParam();
    constexpr int rows = 64, cols = 96;
    std::vector<uint8_t> pixels(size_t(rows) * cols, 255);
    TDMDecoder d(rows, cols);
    for (int r = 0; r < rows; r++)
        d.WorkRows[r] = pixels.data() + size_t(r) * cols;
    d.WorkHeight = rows;
    d.WorkWidth = cols;
    float r0, c0, r1, c1;
    d.AdjustVectorToArea(line.v, r0, c0, r1, c1);
    const int len = line.len;
    const int64_t L = 64 * int64_t{len};
    auto axis = [&](float x0, float x1, int k) {
        const int64_t whole = static_cast<int>(x0), d64 = static_cast<int>(64.0f * (x1 - x0));
        const int64_t fraction = static_cast<int>(static_cast<float>(L) * (x0 - static_cast<float>(whole)));
        const int64_t f = d64 < 0 ? L - fraction - 1 : fraction;
        const int64_t moved = std::min<int64_t>(k, (f + k * std::abs(d64)) / L);
        return static_cast<int>(d64 < 0 ? whole - moved : whole + moved);
    };
    std::vector<std::pair<int, int>> walked;
    for (int k = 0; k <= len; k++)
        walked.emplace_back(axis(r0, r1, k), axis(c0, c1, k));
    // Each walked pixel alone is painted dark: the count must be its multiplicity along the walk.
    for (int k = 0; k <= len; k++) {
        const auto [row, col] = walked[size_t(k)];
        pixels[size_t(row) * cols + col] = 0;
        TLineInfo info{};
        d.Weight(d.WorkRows, line.v, 0, len, info);
        EXPECT_EQ(info.count, std::count(walked.begin(), walked.end(), walked[size_t(k)]))
            << "pixel " << k << " at " << row << ", " << col;
        pixels[size_t(row) * cols + col] = 255;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DmWalkPixels,
    ::testing::Values(
        // Half a pixel or a whole one a step (2048 sub-steps to the pixel at this length): from a pixel
        // corner every whole step and every second half step lands exactly on the boundary; from
        // 1023/2048 of a pixel the first half step falls one sub-step short of it. Going up or left
        // the fractions are mirrored, so there the two starts swap roles.
        WalkedLine{"DownRightOnTheBoundary", TVector{10, 5, 16, 32}, 32},
        WalkedLine{"DownRightJustShort", TVector{10.49951171875f, 5.49951171875f, 16, 16}, 32},
        WalkedLine{"UpLeftOnTheBoundary", TVector{30.49951171875f, 40, -16, -32}, 32},
        WalkedLine{"UpLeftJustShort", TVector{30.5f, 40.5f, -16, -16}, 32},
        WalkedLine{"UpRight", TVector{50.3f, 20.6f, -37.1f, 52.9f}, 64},
        WalkedLine{"DownLeft", TVector{3.7f, 80.2f, 45.5f, -61.3f}, 70},
        // Rows further than the walk is long: a step a pixel, behind the division.
        WalkedLine{"SteeperThanLong", TVector{5.25f, 10.75f, 50, 20}, 30},
        // Along one axis only: the other must stay put, from a pixel's corner and from 1/4096 of a
        // pixel short of the next one (within the last of the pixel's 64 len sub-steps).
        WalkedLine{"RightOnly", TVector{20.999755859375f, 10.25f, 0, 40}, 40},
        WalkedLine{"LeftOnly", TVector{33, 70, 0, -50}, 50},
        WalkedLine{"DownOnly", TVector{5.5f, 60.999755859375f, 50, 0}, 50},
        WalkedLine{"UpOnly", TVector{60, 30, -40, 0}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
