// The 32-byte forms of the preparation's per-pixel loops must give what the one-pixel forms give, for
// every grey level and every ramp the equalisation makes (including the empty ramps at the ends of the
// grey scale), for the bin entries, the dot image's edges, closing and half-scale image, and touch nothing
// past the pixels they answer as done.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "datamatrix/prep_wide.h"

namespace {

// What a column's ramp gives a pixel: 0 below low, 255 above high, v x slope + base modulo 256 between.
uint8_t RampOf(int v, int low, int high, int base, int slope) {
    if (v > high) return 255;
    if (v < low) return 0;
    return static_cast<uint8_t>(v * slope + base);
}

struct Ramp {
    int16_t low, high;
    uint16_t base, slope;
};

// Ramps round thresholds across the whole grey scale (each half-width), ramps to one grey, unchanged
// pixels, and the limits' extremes (nothing kept: low 256; everything full: high -1).
std::vector<Ramp> Ramps() {
    std::vector<Ramp> ramps;
    for (int m = -3; m <= 259; m += 2)
        for (int w : {0, 1, 2, 5, 24, 63}) {
            const int slope = w > 0 ? 127 / w : 128;
            ramps.push_back({static_cast<int16_t>(std::clamp(w > 0 ? m - w + 1 : m, 0, 256)),
                             static_cast<int16_t>(std::clamp(w > 0 ? m + w - 1 : m - 1, -1, 255)),
                             static_cast<uint16_t>(128 - m * slope), static_cast<uint16_t>(slope)});
        }
    for (int grey : {0, 127, 255})
        ramps.push_back({0, 255, static_cast<uint16_t>(grey), 0});
    ramps.push_back({0, 255, 0, 1});
    ramps.push_back({256, 255, 7, 3});
    ramps.push_back({0, -1, 7, 3});
    return ramps;
}

TEST(DmPrepWide, RampsEqualOnePixelAtATime) {
    if (!HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors on this processor";
    const std::vector<Ramp> ramps = Ramps();
    // Every ramp meets every grey level: pixel i of the row is grey i % 256 under ramp i / 256 shifted
    // by the row's offset, so neighbouring columns carry different ramps.
    const int n = static_cast<int>(ramps.size()) * 256;
    for (int shift : {0, 1, 17}) {
        std::vector<int16_t> low(n + 64), high(n + 64);
        std::vector<uint16_t> base(n + 64), slope(n + 64);
        std::vector<uint8_t> row(n + 64);
        for (int i = 0; i < n + 64; ++i) {
            const Ramp& r = ramps[static_cast<size_t>((i / 7 + shift * i) % ramps.size())];
            low[i] = r.low;
            high[i] = r.high;
            base[i] = r.base;
            slope[i] = r.slope;
            row[i] = static_cast<uint8_t>(i * 131 + shift);
        }
        for (auto [first, last] : {std::pair{0, n - 1}, std::pair{shift, n - 1 - shift}, std::pair{5, 5 + 31},
                                   std::pair{3, 3 + 30}, std::pair{9, 8}}) {
            std::vector<uint8_t> out = row;
            const int done =
                dm::MapRampsWide(out.data(), low.data(), high.data(), base.data(), slope.data(), first, last);
            SCOPED_TRACE(testing::Message() << "shift " << shift << " pixels " << first << ".." << last);
            // From 32 pixels on, the last ones are done as the end of 32 that overlap those before.
            EXPECT_EQ(done, last + 1 - first >= 32 ? last + 1 : first);
            int wrong = 0;
            for (int i = 0; i < n + 64; ++i) {
                const uint8_t want =
                    i >= first && i < done ? RampOf(row[i], low[i], high[i], base[i], slope[i]) : row[i];
                if (out[i] != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << i << " grey " << int{row[i]} << ": " << int{out[i]}
                                  << ", want " << int{want};
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(DmPrepWide, BinEntriesEqualOnePixelAtATime) {
    if (!HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors on this processor";
    for (int width : {0, 31, 32, 33, 64, 95, 1000}) {
        // Rows at the extremes of the grey scale as well as between.
        std::vector<uint8_t> p(static_cast<size_t>(width) + 1), q(static_cast<size_t>(width) + 1);
        std::vector<uint16_t> offsets(static_cast<size_t>(width) + 1),
            entries(static_cast<size_t>(width) + 1, 7);
        for (int x = 0; x <= width; ++x) {
            p[x] = static_cast<uint8_t>(x % 5 == 0 ? 255 : x * 37);
            q[x] = static_cast<uint8_t>(x % 7 == 0 ? 255 : x * 91 + 3);
            offsets[x] = static_cast<uint16_t>(65535 - 256 * (x % 200) - 64 * (x % 4));
        }
        const int done = dm::BinEntriesWide(p.data(), q.data(), width, offsets.data(), entries.data());
        SCOPED_TRACE(width);
        EXPECT_EQ(done, width >= 32 ? width : 0);
        for (int x = 0; x <= width; ++x) {
            const uint16_t want =
                x < done ? static_cast<uint16_t>(offsets[x] + (p[x] + q[x] + p[x + 1] + q[x + 1]) / 16) : 7;
            ASSERT_EQ(entries[x], want) << "pixel " << x;
        }
    }
}

// Rows with every grey level, the extremes beside each other and odd sums, so that the truncations show.
std::vector<uint8_t> TestRow(int n, int seed) {
    std::vector<uint8_t> row(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        row[i] = static_cast<uint8_t>(i % 11 == 0 ? 255 : i % 13 == 0 ? 0 : i * (37 + 2 * seed) + seed);
    return row;
}

TEST(DmPrepWide, ClosingEqualsOnePixelAtATime) {
    if (!HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors on this processor";
    for (auto [first, last] :
         {std::pair{1, 32}, std::pair{1, 33}, std::pair{3, 300}, std::pair{5, 35}, std::pair{4, 3}}) {
        const int n = last + 2;
        const std::vector<uint8_t> a = TestRow(n, 1), m = TestRow(n, 2), b = TestRow(n, 3);
        std::vector<uint8_t> above = a;
        const int done = dm::CloseRowWide(above.data(), m.data(), b.data(), first, last);
        SCOPED_TRACE(testing::Message() << "pixels " << first << ".." << last);
        EXPECT_EQ(done, first + (last + 1 - first) / 32 * 32);
        for (int i = 0; i < n; ++i) {
            // Pixel i of the row is written into above[i - 1].
            const int x = i + 1;
            uint8_t want = a[i];
            if (x >= first && x < done) {
                const int m4 = std::max({a[x], b[x], m[x - 1], m[x + 1]});
                const int d4 = std::max({a[x - 1], a[x + 1], b[x - 1], b[x + 1]});
                want = static_cast<uint8_t>((m[x] + (m4 + d4) / 2) / 2);
            }
            ASSERT_EQ(above[i], want) << "above pixel " << i;
        }
    }
}

TEST(DmPrepWide, HalvingEqualsOnePixelAtATime) {
    if (!HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors on this processor";
    for (int width : {0, 31, 32, 33, 64, 100}) {
        const std::vector<uint8_t> p = TestRow(2 * width + 2, 4), q = TestRow(2 * width + 2, 5);
        std::vector<uint8_t> out(static_cast<size_t>(width) + 1, 7);
        const int done = dm::HalveRowWide(p.data(), q.data(), width, out.data());
        SCOPED_TRACE(width);
        EXPECT_EQ(done, width / 32 * 32);
        for (int c = 0; c <= width; ++c) {
            const uint8_t want =
                c < done ? static_cast<uint8_t>((p[2 * c] + q[2 * c] + p[2 * c + 1] + q[2 * c + 1]) / 4) : 7;
            ASSERT_EQ(out[c], want) << "pixel " << c;
        }
    }
}

TEST(DmPrepWide, DiagonalEdgesEqualOnePixelAtATime) {
    if (!HasWideVectors()) GTEST_SKIP() << "no 32-byte vectors on this processor";
    for (int n : {0, 31, 32, 33, 64, 100}) {
        const std::vector<uint8_t> a = TestRow(n + 1, 6), b = TestRow(n + 1, 7);
        std::vector<uint8_t> out(static_cast<size_t>(n) + 1, 7);
        const int done = dm::DiagonalEdgesWide(a.data(), b.data(), n, out.data());
        SCOPED_TRACE(n);
        EXPECT_EQ(done, n / 32 * 32);
        for (int c = 0; c <= n; ++c) {
            const uint8_t want =
                c < done ? static_cast<uint8_t>((std::abs(b[c] - a[c + 1]) + std::abs(a[c] - b[c + 1])) / 2)
                         : 7;
            ASSERT_EQ(out[c], want) << "pixel " << c;
        }
    }
}

} // namespace
