// The outline probes' walk: its verdict must be the one the full walk's count and spread give
// (Weight2 with its profile, then StopLineOut or StopLineIn), whatever the walk's length, so the
// short, listed and summed forms of the walk and its early end all agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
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
// has settled, the longest listed walk and the first summed one.
INSTANTIATE_TEST_SUITE_P(Lengths, DmProbeWalk,
                         ::testing::Values(5, 6, 24, 60, 127, 128, 129, 160, 300, 700, 1023, 1024, 1025,
                                           1500));

} // namespace
