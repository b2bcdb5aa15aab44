// Contrast equalisation of the working image, so that cell marking can use one fixed threshold:
// block by block from the grown block levels, or over one candidate area between two grey limits.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "datamatrix/TDMDecoder.h"

namespace {

// Maps the pixels of rows top..bottom, columns left..right (both included) through `table`.
void mapRect(uint8_t** rows, const uint8_t* table, int top, int left, int bottom, int right) {
    for (int y = top; y <= bottom; ++y) {
        uint8_t* p = rows[y];
        for (int x = left; x <= right; ++x)
            p[x] = table[p[x]];
    }
}

// Pixels mapped at a time by thresholdRect: a whole number of lanes, so that a block's row (25
// pixels and more) is mapped without a pixel-by-pixel tail.
constexpr int thresholdChunk = 32;
// Longest row piece mapped through the buffer: a block of the largest grid reaches twice its size at
// the image edge; longer pieces (none in practice) are mapped where they stand.
constexpr int thresholdBuffer =
    2 * ((dm::maxImageSide + 2 * dm::frameWidth) / dm::lomaxcol + 1) + thresholdChunk;

// Maps the pixels of the rectangle through a hard threshold at m softened into a ramp of slope
// 127 / w over m - w + 1 .. m + w - 1 (w 0: no ramp): 0 below the ramp, 255 above it. Computed
// rather than looked up, so that the compiler can map many pixels per instruction: the limits are
// narrowed to 16 bits (a pixel lies in 0..255, so a limit beyond that range answers alike), and the
// ramp value, whose true value lies in 1..255, is formed modulo 256 where 16-bit lanes suffice.
// Each row piece is copied into a buffer, mapped there a whole chunk at a time (the bytes past the
// piece are mapped too and dropped) and copied back.
void thresholdRect(uint8_t** rows, int m, int w, int top, int left, int bottom, int right) {
    const int16_t low = static_cast<int16_t>(std::clamp(w > 0 ? m - w + 1 : m, 0, 256));
    const int16_t high = static_cast<int16_t>(std::clamp(w > 0 ? m + w - 1 : m - 1, -1, 255));
    const uint16_t base = static_cast<uint16_t>(128 - m * (w > 0 ? 127 / w : 128));
    const uint16_t slope = static_cast<uint16_t>(w > 0 ? 127 / w : 128);
    auto map = [&](uint8_t* p, int n) {
        for (int x = 0; x < n; ++x) {
            const int16_t v = p[x];
            const uint8_t ramp = static_cast<uint8_t>(static_cast<uint16_t>(v) * slope + base);
            // Masks instead of branches, which a random pattern on noisy images would mispredict.
            // A pixel above the ramp is at or above its start too, so the ramp value kept there is
            // covered by the all-ones mask.
            const uint8_t kept = static_cast<uint8_t>(-static_cast<int>(v >= low));
            const uint8_t full = static_cast<uint8_t>(-static_cast<int>(v > high));
            p[x] = static_cast<uint8_t>((ramp & kept) | full);
        }
    };
    const int n = right - left + 1;
    if (n <= 0) return;
    if (n > thresholdBuffer - thresholdChunk) {
        for (int y = top; y <= bottom; ++y)
            map(rows[y] + left, n);
        return;
    }
    // Only the piece's bytes are copied in; the rest of its last chunk is set once.
    uint8_t buffer[thresholdBuffer];
    const int chunks = (n + thresholdChunk - 1) / thresholdChunk;
    std::fill(buffer + n, buffer + chunks * thresholdChunk, 0);
    for (int y = top; y <= bottom; ++y) {
        uint8_t* p = rows[y] + left;
        std::memcpy(buffer, p, static_cast<size_t>(n));
        for (int chunk = 0; chunk < chunks; ++chunk)
            map(buffer + chunk * thresholdChunk, thresholdChunk);
        std::memcpy(p, buffer, static_cast<size_t>(n));
    }
}

// Ramp of half-width w around m: 0 at or below m - w, 255 at or above m + w, graded between.
void fillRamp(uint8_t* table, int m, int w) {
    for (int p = 0; p < 256; ++p) {
        if (p >= m + w)
            table[p] = 255;
        else if (p <= m - w)
            table[p] = 0;
        else
            table[p] = static_cast<uint8_t>(128 + (p - m) * (127 / w));
    }
}

} // namespace

int TDMDecoder::Equalization() {
    if ((WorkHeight <= 9 && WorkWidth <= 9) || BlockRows <= 0 || BlockCols <= 0) return 0;
    int rMin = BlockRows, rMax = -1, cMin = BlockCols, cMax = -1;
    for (int r = 0; r < BlockRows; ++r)
        for (int c = 0; c < BlockCols; ++c)
            if (BlockGrown[r * BlockCols + c]) {
                rMin = std::min(rMin, r);
                rMax = std::max(rMax, r);
                cMin = std::min(cMin, c);
                cMax = std::max(cMax, c);
            }
    const int B = BlockSize;
    // 20 : 2 : 1 weights of the block, its edge neighbours and its corner neighbours, out of 32.
    auto smoothed = [&](const int16_t* level, int r, int c) {
        auto at = [&](int i, int j) { return static_cast<int>(level[i * BlockCols + j]); };
        return 20 * at(r, c) + 2 * (at(r - 1, c) + at(r + 1, c) + at(r, c - 1) + at(r, c + 1)) +
               at(r - 1, c - 1) + at(r - 1, c + 1) + at(r + 1, c - 1) + at(r + 1, c + 1);
    };
    for (int r = rMin; r <= rMax; ++r)
        for (int c = cMin; c <= cMax; ++c) {
            int top = B * r, left = B * c;
            int bottom = B * (r + 1) - 1, right = B * (c + 1) - 1;
            if ((WorkHeight - 2) - bottom < B) bottom = WorkHeight - 1;
            if ((WorkWidth - 2) - right < B) right = WorkWidth - 1;
            // The half-scale search keeps the full-size grid: only the part inside the image is mapped.
            bottom = std::min(bottom, WorkHeight - 1);
            right = std::min(right, WorkWidth - 1);
            if (top > bottom || left > right) continue;
            const int k = r * BlockCols + c;
            if (!BlockGrown[k]) {
                for (int y = top; y <= bottom; ++y)
                    std::fill(WorkRows[y] + left, WorkRows[y] + right + 1, 127);
                continue;
            }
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
            thresholdRect(WorkRows, M, W, top, left, bottom, right);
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
    uint8_t table[256];
    fillRamp(table, m, w);
    StretchBox box = widenedBox(d, margin, top, left, bottom, right);
    mapRect(d.WorkRows, table, box.top, box.left, box.bottomEnd - 1, box.rightEnd - 1);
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
