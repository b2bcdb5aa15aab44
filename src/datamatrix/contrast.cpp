// Contrast equalisation of the working image, so that cell marking can use one fixed threshold:
// block by block from the grown block levels, or over one candidate area between two grey limits.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/prep_wide.h"

namespace {

// A hard threshold at m softened into a ramp of slope 127 / w over m - w + 1 .. m + w - 1 (w 0: no
// ramp): 0 below the ramp, 255 above it. Computed rather than looked up, so that the compiler can map
// many pixels per instruction: the limits are narrowed to 16 bits (a pixel lies in 0..255, so a limit
// beyond that range answers alike), and the ramp value, whose true value lies in 1..255, is formed
// modulo 256 where 16-bit lanes suffice. The same form maps a block to one grey (slope 0) or leaves it
// as it is (slope 1, base 0).
struct Ramp {
    int16_t low;   // pixels below are 0
    int16_t high;  // pixels above are 255
    uint16_t base; // between: v x slope + base, modulo 256
    uint16_t slope;

    static Ramp threshold(int m, int w) {
        return {static_cast<int16_t>(std::clamp(w > 0 ? m - w + 1 : m, 0, 256)),
                static_cast<int16_t>(std::clamp(w > 0 ? m + w - 1 : m - 1, -1, 255)),
                static_cast<uint16_t>(128 - m * (w > 0 ? 127 / w : 128)),
                static_cast<uint16_t>(w > 0 ? 127 / w : 128)};
    }
    static Ramp constant(uint8_t grey) { return {0, 255, grey, 0}; }

    uint8_t operator()(int16_t v) const { return map(v, low, high, base, slope); }

    // Masks instead of branches, which a random pattern on noisy images would mispredict. A pixel
    // above the ramp is at or above its start too, so the ramp value kept there is covered by the
    // all-ones mask.
    static uint8_t map(int16_t v, int16_t low, int16_t high, uint16_t base, uint16_t slope) {
        const uint8_t ramp = static_cast<uint8_t>(static_cast<uint16_t>(v) * slope + base);
        const uint8_t kept = static_cast<uint8_t>(-static_cast<int>(v >= low));
        const uint8_t full = static_cast<uint8_t>(-static_cast<int>(v > high));
        return static_cast<uint8_t>((ramp & kept) | full);
    }
};

// Pixels of a row mapped into a local buffer before they are stored: the buffer cannot alias the
// ramp rows, so the loop runs in lanes.
constexpr int rampChunk = 256;

// Maps pixels first..last of one row, each through the ramp of its column in `ramps`.
void mapRowThroughRamps(uint8_t* row, const RampRows& ramps, int first, int last) {
    if (HasWideVectors())
        first = dm::MapRampsWide(row, ramps.low, ramps.high, ramps.base, ramps.slope, first, last);
    uint8_t out[rampChunk];
    for (int start = first; start <= last; start += rampChunk) {
        const int n = std::min(rampChunk, last - start + 1);
        const uint8_t* p = row + start;
        const int16_t* low = ramps.low + start;
        const int16_t* high = ramps.high + start;
        const uint16_t* base = ramps.base + start;
        const uint16_t* slope = ramps.slope + start;
        for (int i = 0; i < n; ++i)
            out[i] = Ramp::map(p[i], low[i], high[i], base[i], slope[i]);
        std::memcpy(row + start, out, static_cast<size_t>(n));
    }
}

// The four ramp columns of one block filled together: a block is a few dozen columns wide, too few for
// four separate fills to pay their set-up.
void setRamp(const RampRows& ramps, const Ramp& ramp, int first, int last) {
    int16_t* low = ramps.low;
    int16_t* high = ramps.high;
    uint16_t* base = ramps.base;
    uint16_t* slope = ramps.slope;
    for (int x = first; x <= last; ++x) {
        low[x] = ramp.low;
        high[x] = ramp.high;
        base[x] = ramp.base;
        slope[x] = ramp.slope;
    }
}

} // namespace

int TDMDecoder::Equalization() {
    if ((WorkHeight <= 9 && WorkWidth <= 9) || BlockRows <= 0 || BlockCols <= 0 ||
        EqualizeRamps.low == nullptr)
        return 0;
    int rMin = BlockRows, rMax = -1, cMin = BlockCols, cMax = -1;
    for (int r = 0; r < BlockRows; ++r)
        for (int c = 0; c < BlockCols; ++c)
            if (BlockGrown[r * BlockCols + c]) {
                rMin = std::min(rMin, r);
                rMax = std::max(rMax, r);
                cMin = std::min(cMin, c);
                cMax = std::max(cMax, c);
            }
    if (rMax < 0) return 0;
    const int B = BlockSize;
    // Pixels of each block row and column: the last ones reach the image's edge when less than a
    // block is left beyond them, and the half-scale search keeps the full-size grid, so only the part
    // inside the image is mapped. When the image is a whole number of blocks, the last but one block
    // reaches the edge too and covers the last block's pixels, which are then mapped twice.
    struct Span {
        int first, last;
        bool covered; // every pixel lies in an earlier block's span
        bool empty() const { return first > last; }
    };
    auto spanOf = [B](int k, int size, int coveredTo) {
        Span s{B * k, B * (k + 1) - 1, false};
        if ((size - 2) - s.last < B) s.last = size - 1;
        s.last = std::min(s.last, size - 1);
        s.covered = s.first <= coveredTo;
        return s;
    };
    Span rows[dm::lomaxrow], cols[dm::lomaxcol];
    for (int r = rMin, to = -1; r <= rMax; ++r) {
        rows[r] = spanOf(r, WorkHeight, to);
        if (!rows[r].empty()) to = std::max(to, rows[r].last);
    }
    for (int c = cMin, to = -1; c <= cMax; ++c) {
        cols[c] = spanOf(c, WorkWidth, to);
        if (!cols[c].empty()) to = std::max(to, cols[c].last);
    }
    // 20 : 2 : 1 weights of the block, its edge neighbours and its corner neighbours, out of 32.
    auto smoothed = [&](const int16_t* level, int r, int c) {
        auto at = [&](int i, int j) { return static_cast<int>(level[i * BlockCols + j]); };
        return 20 * at(r, c) + 2 * (at(r - 1, c) + at(r + 1, c) + at(r, c - 1) + at(r, c + 1)) +
               at(r - 1, c - 1) + at(r - 1, c + 1) + at(r + 1, c - 1) + at(r + 1, c + 1);
    };
    // Blocks without levels become middle grey; the others are thresholded at their smoothed levels.
    auto rampOf = [&](int r, int c) {
        const int k = r * BlockCols + c;
        if (!BlockGrown[k]) return Ramp::constant(127);
        int L, D;
        if (r == rMin || r == rMax || c == cMin || c == cMax) {
            L = BlockLight[k];
            D = BlockDark[k];
        } else {
            L = smoothed(BlockLight, r, c) / 32;
            D = smoothed(BlockDark, r, c) / 32 + 1;
        }
        int M = (L + D + 1) / 2;
        if (M < 0)
            L = D = M = 0;
        else if (M > 255)
            L = D = M = 255;
        const int W = L > M + 1 ? static_cast<int>((L - M - 1) * dm::equpart) : 0;
        return Ramp::threshold(M, W);
    };
    // Each pixel through the ramp of the first block that covers it, a row of blocks at a time and
    // each image row whole; then the blocks whose pixels an earlier block covered, in block order.
    const RampRows& ramps = EqualizeRamps;
    int firstCol = WorkWidth, lastCol = -1;
    for (int c = cMin; c <= cMax; ++c)
        if (!cols[c].empty() && !cols[c].covered) {
            firstCol = std::min(firstCol, cols[c].first);
            lastCol = std::max(lastCol, cols[c].last);
        }
    for (int r = rMin; r <= rMax; ++r) {
        if (rows[r].empty() || rows[r].covered || lastCol < 0) continue;
        for (int c = cMin; c <= cMax; ++c)
            if (!cols[c].empty() && !cols[c].covered)
                setRamp(ramps, rampOf(r, c), cols[c].first, cols[c].last);
        for (int y = rows[r].first; y <= rows[r].last; ++y)
            mapRowThroughRamps(WorkRows[y], ramps, firstCol, lastCol);
    }
    for (int r = rMin; r <= rMax; ++r)
        for (int c = cMin; c <= cMax; ++c) {
            if (rows[r].empty() || cols[c].empty() || !(rows[r].covered || cols[c].covered)) continue;
            const Ramp ramp = rampOf(r, c);
            for (int y = rows[r].first; y <= rows[r].last; ++y)
                for (int x = cols[c].first; x <= cols[c].last; ++x)
                    WorkRows[y][x] = ramp(WorkRows[y][x]);
        }
    return 0;
}

namespace {

// The area of a candidate box widened by 9/8 of a block on every side, kept `margin` pixels inside the
// image; end row and column excluded.
struct StretchBox {
    int top, left, bottomEnd, rightEnd;
};

StretchBox widenedBox(const TDMDecoder& d, int margin, int top, int left, int bottom, int right) {
    const int extra = 9 * d.BlockSize / 8;
    margin = std::max(margin, 0);
    return {std::max(top - extra, margin), std::max(left - extra, margin),
            std::min(d.WorkHeight - margin, bottom + extra), std::min(d.WorkWidth - margin, right + extra)};
}

void stretch(TDMDecoder& d, int m, int w, int margin, int top, int left, int bottom, int right) {
    if (d.EqualizeRamps.low == nullptr) return;
    // The whole box (on a large spot most of the image) goes through one ramp, computed in lanes. A
    // negative half-width is a hard threshold at m + w.
    const StretchBox box = widenedBox(d, margin, top, left, bottom, right);
    setRamp(d.EqualizeRamps, Ramp::threshold(w < 0 ? m + w : m, std::max(w, 0)), box.left, box.rightEnd - 1);
    for (int y = box.top; y < box.bottomEnd; ++y)
        mapRowThroughRamps(d.WorkRows[y], d.EqualizeRamps, box.left, box.rightEnd - 1);
}

} // namespace

int TDMDecoder::FlatRejectNoise(int, int lowLevel, int highLevel, int margin, int top, int left, int bottom,
                                int right) {
    const int m = (lowLevel + highLevel + 1) / 2;
    const int w = static_cast<int>((highLevel - lowLevel) * dm::equpart / 2);
    stretch(*this, m, w, margin, top, left, bottom, right);
    return 0;
}

int TDMDecoder::FlatRejectNoise2(int middle, int lowLevel, int highLevel, int margin, int top, int left,
                                 int bottom, int right) {
    int m = (lowLevel + highLevel + 1) / 2;
    int w = (highLevel - lowLevel) / 8;
    if (middle >= 0) {
        m = middle;
        w = std::max(4, (highLevel - lowLevel) / 8 - 1);
    }
    stretch(*this, m, w, margin, top, left, bottom, right);
    return 0;
}
