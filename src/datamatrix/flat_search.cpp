// Flat-area search of the deep search: every outline the ring walk found but could not decode is
// taken again from the caller's pixels, its area's contrast is stretched between a dark and a light
// level estimated for it, and the candidate is processed once more. At the highest effort the area's
// illumination is first evened out by a local normalisation on a grid of tiles.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"

namespace {

constexpr int borderMargin = 8;  // the box stays this far inside the image
constexpr int leastBoxSide = 10; // narrower boxes hold no readable symbol
constexpr int leastAreaRange = 20;
constexpr int flatTileRange = 250; // mean tile range above which the tiles are not normalised
constexpr int keptSpots = 4;       // spots left for the second pass
constexpr int leastSpotArea = 900;

// How one attempt on a spot ended.
enum class Outcome { NextSpot, NextVariant, NoBlocks, Stretched, Skipped };

struct Box {
    int top, left, bottom, right;
    int height() const { return bottom - top; }
    int width() const { return right - left; }
};

uint8_t cellAt(const TDMDecoder& d, int r, int c) {
    if (r < 0 || c < 0 || r >= d.CellMapRows || c >= d.CellMapCols) return 0;
    return d.CellRows[r][c];
}

// Rows and columns (both ends included) written in the working image since it was last refilled.
struct Written {
    bool any = false;
    Box box{};

    void add(int top, int left, int bottom, int right) {
        if (!any) box = Box{top, left, bottom, right};
        box = Box{std::min(box.top, top), std::min(box.left, left), std::max(box.bottom, bottom),
                  std::max(box.right, right)};
        any = true;
    }
};

// Every attempt starts from the caller's pixels: the working rows are refilled from them. A sharpening
// pre-filter left the working image, its spots and every corner found in it shifted up and left; the
// caller's pixels are laid in with the same shift, so that spots, later passes and reported corners
// keep one frame. The dot image the dot-peen path saved in the caller's rows is already in its frame.
// The whole working image is refilled, or, when `written` is given, only the part written since the
// last refill (the rest still holds the caller's pixels): on a large image most attempts touch a small area.
void reload(TDMDecoder& d, const Written* written = nullptr) {
    int shift = 0;
    if (!d.DotPeenActive) {
        const int filter = d.OptMode.FilterMode;
        shift = filter == 3 || filter == 6 ? 2 : filter == 5 ? 1 : filter == 4 ? d.AutoFilterChoice : 0;
    }
    const int width = d.WorkWidth;
    if (d.WorkHeight <= 0 || width <= 0) return;
    if (written != nullptr && !written->any) return;
    const int top = written ? std::max(written->box.top, 0) : 0;
    const int bottom = written ? std::min(written->box.bottom, d.WorkHeight - 1) : d.WorkHeight - 1;
    const int left = written ? std::max(written->box.left, 0) : 0;
    const int end = written ? std::min(written->box.right, width - 1) + 1 : width;
    const int kept = std::max(width - shift, 0);
    for (int r = top; r <= bottom; ++r) {
        const uint8_t* src = d.CallerRows[std::min(r + shift, d.WorkHeight - 1)];
        uint8_t* dst = d.CopyRows[r];
        const int copied = std::max(std::min(kept, end) - left, 0);
        if (copied > 0) std::memcpy(dst + left, src + std::min(shift, width) + left, copied);
        std::fill(dst + left + copied, dst + std::max(end, left), src[width - 1]);
    }
}

bool makeAreaMaps(TDMDecoder& d) {
    if (d.AreaMinMap != nullptr) return true;
    // A tile is at least 12 pixels on a side, so a side holds at most min(rows, cols) / 12 tiles.
    const int side = std::min(d.CapacityRows(), d.CapacityCols()) / 12 + 1;
    const size_t bytes = static_cast<size_t>(side) * side;
    d.AreaMinMap = CHECK_ALLOC(new (std::nothrow) uint8_t[bytes]);
    d.AreaMaxMap = CHECK_ALLOC(new (std::nothrow) uint8_t[bytes]);
    d.AreaMinRows = CHECK_ALLOC(new (std::nothrow) uint8_t*[side]);
    d.AreaMaxRows = CHECK_ALLOC(new (std::nothrow) uint8_t*[side]);
    if (!d.AreaMinMap || !d.AreaMaxMap || !d.AreaMinRows || !d.AreaMaxRows) {
        delete[] d.AreaMinMap;
        delete[] d.AreaMaxMap;
        delete[] d.AreaMinRows;
        delete[] d.AreaMaxRows;
        d.AreaMinMap = d.AreaMaxMap = nullptr;
        d.AreaMinRows = d.AreaMaxRows = nullptr;
        return false;
    }
    for (int i = 0; i < side; ++i) {
        d.AreaMinRows[i] = d.AreaMinMap + static_cast<size_t>(i) * side;
        d.AreaMaxRows[i] = d.AreaMaxMap + static_cast<size_t>(i) * side;
    }
    d.AreaMapRows = d.AreaMapCols = side;
    return true;
}

uint8_t toByte(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

int neighbours8(uint8_t** m, int i, int j) {
    return m[i - 1][j - 1] + m[i - 1][j] + m[i - 1][j + 1] + m[i][j - 1] + m[i][j + 1] + m[i + 1][j - 1] +
           m[i + 1][j] + m[i + 1][j + 1];
}

// Smooths the border tiles of a map along its first and last column and its first and last row.
void smoothBorder(uint8_t** m, int n) {
    auto along = [&](auto at) {
        for (int i = n - 2; i >= 0; --i)
            at(i) = static_cast<uint8_t>((at(i + 1) + 7 * at(i) + 4) / 8);
        for (int i = 1; i < n; ++i)
            at(i) = static_cast<uint8_t>((7 * at(i) + at(i - 1) + 4) / 8);
    };
    for (int j : {0, n - 1})
        along([&](int i) -> uint8_t& { return m[i][j]; });
    for (int i : {0, n - 1})
        along([&](int j) -> uint8_t& { return m[i][j]; });
}

// Local normalisation of the area around the box: per tile the darkest and lightest levels, smoothed
// over the tile grid, stretch the tile's pixels to the full grey range.
Outcome normalise(TDMDecoder& d, const Box& box, int mode, Written& written) {
    int S = 16;
    if (box.height() < 64 && box.width() < 64) S = 12;
    if (box.height() >= 321 || box.width() >= 321) S = 24;
    int mR = S, mC = S;
    if (box.height() <= box.width())
        mC = box.width() * S / box.height();
    else
        mR = box.height() * S / box.width();
    const int top = std::max(0, box.top - (14 + mR));
    const int left = std::max(0, box.left - (14 + mC));
    const int bottom = std::min(d.WorkHeight - 1, box.bottom + 14 + mR);
    const int right = std::min(d.WorkWidth - 1, box.right + 14 + mC);
    const int H = bottom - top - 10, W = right - left - 10;
    const int N = std::min(H, W) / S;
    if (N <= 0 || !makeAreaMaps(d) || N > d.AreaMapRows) return Outcome::NextSpot;
    uint8_t** lows = d.AreaMinRows;
    uint8_t** highs = d.AreaMaxRows;
    auto tileRows = [&](int i, int& first, int& last) {
        first = top + 5 + i * H / N;
        last = top + 4 + (i + 1) * H / N;
    };
    auto tileCols = [&](int j, int& first, int& last) {
        first = left + 5 + j * W / N;
        last = left + 4 + (j + 1) * W / N;
    };

    d.AreaMin = d.AreaMax = d.WorkRows[top][left];
    long sumLo = 0, sumHi = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            int r0, r1, c0, c1;
            tileRows(i, r0, r1);
            tileCols(j, c0, c1);
            const int p0 = d.WorkRows[r0][c0];
            int lo = p0 - 3, hi = p0 + 3, changes = 1;
            for (int r = r0; r <= r1; r += 2)
                for (int c = c0; c <= c1; c += 2) {
                    const int v = d.WorkRows[r][c];
                    if (v < lo) {
                        lo = v;
                        ++changes;
                    } else if (v > hi) {
                        hi = v;
                        ++changes;
                    }
                }
            d.AreaMin = std::min(d.AreaMin, lo);
            d.AreaMax = std::max(d.AreaMax, hi);
            sumLo += lo;
            sumHi += hi;
            if (changes == 1) {
                lo = d.InkLevel != 0 ? 0 : 249;
                hi = d.InkLevel != 0 ? 6 : 255;
            }
            lows[i][j] = toByte(lo);
            highs[i][j] = toByte(hi);
        }
    if (mode == 2 && (sumHi - sumLo) / (static_cast<long>(N) * N) > flatTileRange) return Outcome::Skipped;
    if (d.AreaMax - d.AreaMin < leastAreaRange) return Outcome::NextSpot;

    if (N > 1) {
        smoothBorder(lows, N);
        smoothBorder(highs, N);
    }
    for (int i = N - 2; i >= 1; --i)
        for (int j = N - 2; j >= 1; --j) {
            int s[2];
            uint8_t** maps[2] = {lows, highs};
            for (int k = 0; k < 2; ++k) {
                s[k] = neighbours8(maps[k], i, j);
                int m = (s[k] + 24 * maps[k][i][j] + 15) / 32;
                if (8 * m > 4 * s[k])
                    m = 4 * s[k] / 8;
                else if (8 * m < s[k] / 4)
                    m = s[k] / 32;
                maps[k][i][j] = toByte(m);
            }
            const int dd = (s[1] - s[0]) / 8;
            const int lo = lows[i][j], hi = highs[i][j];
            if (hi - lo > 2 * dd + 1) {
                highs[i][j] = toByte((2 * dd + lo + hi + 2) / 2);
                lows[i][j] = toByte((lo + hi - 2 * dd) / 2);
            }
        }
    written.add(top, left, bottom, right);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            if (i > 0 && j > 0 && i < N - 1 && j < N - 1) {
                lows[i][j] = toByte((neighbours8(lows, i, j) + 24 * lows[i][j] + 15) / 32);
                highs[i][j] = toByte((neighbours8(highs, i, j) + 24 * highs[i][j] + 15) / 32);
            }
            const int lo = lows[i][j], hi = highs[i][j];
            const int range = std::max(4, hi - lo);
            int r0, r1, c0, c1;
            tileRows(i, r0, r1);
            tileCols(j, c0, c1);
            for (int r = r0; r <= r1; ++r) {
                uint8_t* p = d.WorkRows[r];
                for (int c = c0; c <= c1; ++c)
                    p[c] = toByte(((2 * p[c] - hi - lo) * 255 / range + 255) / 2);
            }
        }
    return Outcome::Stretched;
}

// Dark and light levels of the box from the block levels as first found; -1 in middle.
Outcome levelsFromBlocks(const TDMDecoder& d, const Box& box, int mode, int& lo, int& hi, int& middle) {
    const int B = d.BlockSize;
    long darkSum = 0, lightSum = 0;
    int count = 0;
    for (int r = box.top / B + 1; r < std::min(box.bottom / B, d.BlockRows); ++r)
        for (int c = box.left / B + 1; c < std::min(box.right / B, d.BlockCols); ++c) {
            const int k = r * d.BlockCols + c;
            if (d.FirstDark[k] >= 0 && d.FirstDark[k] <= d.FirstLight[k]) {
                darkSum += d.FirstDark[k];
                lightSum += d.FirstLight[k];
                ++count;
            }
        }
    if (count == 0) return Outcome::NoBlocks;
    lo = static_cast<int>(darkSum / count);
    hi = static_cast<int>(lightSum / count);
    if (hi - lo < 6) return Outcome::NextVariant;
    if (mode >= 2) {
        lo = (hi + 3 * lo) / 4;
        hi = (lo + 3 * hi) / 4;
    } else {
        // Very light paper pulls the upper level down toward the ink, at most 152 levels above it.
        const int cap = std::min(hi, 192);
        if (hi > 153 && lo + 102 < hi) hi = hi <= lo + 152 ? (hi + lo + 103) / 2 : lo + 152;
        hi = std::max(hi, cap);
    }
    middle = -1;
    return Outcome::Stretched;
}

// Levels of a normalised box from a histogram of grey levels weighted by how typical the local
// gradient is of a module edge.
Outcome levelsFromGradients(const TDMDecoder& d, const Box& box, int& lo, int& hi, int& middle) {
    const int r0 = (box.bottom + 3 * box.top) / 4, r1 = (box.top + 3 * box.bottom) / 4;
    const int c0 = (box.right + 3 * box.left) / 4, c1 = (box.left + 3 * box.right) / 4;
    const int winH = r1 - r0 + 1, winW = c1 - c0 + 1;
    const int sR = std::max(1, (winH - 1) / 26), sC = std::max(1, (winW - 1) / 26);
    const long warmUp = static_cast<long>(winW - 1) * (winH - 1) / (32L * sR * sC) + 5;
    int64_t table[256] = {};
    int64_t total = 0;
    long kept = 0, weighted = 0, sum = 0;
    int gMin = 255, gMax = 0;
    for (int r = r0; r < r1; r += sR)
        for (int c = c0; c < c1; c += sC) {
            const int p = d.WorkRows[r][c];
            const int g = std::max(std::abs(p - d.WorkRows[r][c + 1]), std::abs(p - d.WorkRows[r + 1][c]));
            if (g < 4 || g > 253) continue;
            ++kept;
            sum += g;
            gMin = std::min(gMin, g);
            gMax = std::max(gMax, g);
            if (kept <= warmUp) continue;
            const int mean = static_cast<int>(sum / kept);
            int ref = mean;
            if (gMax + gMin <= 5 * mean) {
                if (mean / 2 < gMin && mean < gMax && 2 * mean > gMax) ref = 9 * mean / 8;
            } else {
                ref = 7 * mean / 8;
            }
            const int lowG = std::max(ref / 6, gMin), highG = std::min(gMax, 2 * ref);
            const int dLo = ref - lowG, dHi = highG - ref;
            if (g < lowG || g > highG) continue;
            const int a = g - lowG, b = highG - g, half = (highG - lowG) / 2;
            int weight;
            if (g > ref) {
                if (dHi < 4) continue;
                const int w = 18 + 17 * (b < 6 * dHi / 8) + 19 * (b < 4 * dHi / 8) - 2 * (b < dHi / 8);
                weight = w * half + b * dLo;
            } else {
                if (dLo < 3) continue;
                const int w = 18 + 19 * (a > 3 * dLo / 8) + 17 * (a > 5 * dLo / 8) - 2 * (a > 7 * dLo / 8);
                weight = w * half + a * dHi;
            }
            table[p] += weight;
            total += weight;
            ++weighted;
        }
    if (weighted < 11) return Outcome::NextSpot;
    const int64_t halfTotal = total / 2, quarter = halfTotal / 2;
    lo = middle = hi = -1;
    int64_t running = 0;
    for (int level = 0; level < 256 && middle < 0; ++level) {
        running += table[level];
        if (lo < 0 && running >= quarter) lo = level;
        if (running >= halfTotal) middle = level;
    }
    running = 0;
    for (int level = 255; level >= lo && level >= 0; --level) {
        running += table[level];
        if (running >= quarter) {
            hi = level;
            break;
        }
    }
    if (middle - lo < 8 || hi - middle < 8) return Outcome::NextSpot;
    return Outcome::Stretched;
}

} // namespace

bool TDMDecoder::FlatRecognize(int pass) {
    if (!DeepSearch) return false;
    const int startCount = RecordCount;
    uint8_t** const savedRows = WorkRows;
    AreaMin = 256;
    AreaMax = -1;
    const bool extra = OptMode.SearchEffort == 6;
    bool ended = false;
    // The first refill replaces the equalised image of the ring walk; later ones only undo the
    // stretches of the attempts in between.
    bool refilled = false;
    Written written;

    for (int i = 0; i < SpotCandidateCount && !ended; ++i) {
        if (RecordCount >= OptMode.MaxSymbols && Rejected.stage == 0) break;
        const TDMSpot spot = SpotCandidates[i];
        CornerCount = 4;
        InkLevel = spot.inkLevel;
        PaperLevel = static_cast<uint8_t>(~InkLevel);
        const TDMPoint* q = spot.corners;
        const int centreRow = static_cast<int>((q[0].row + q[1].row + q[2].row + q[3].row) / 4);
        const int centreCol = static_cast<int>((q[0].col + q[1].col + q[2].col + q[3].col) / 4);
        if (cellAt(*this, centreRow / 3, centreCol / 3) == 0) continue;

        bool nextSpot = false;
        for (int v = 0; v <= (extra ? 1 : 0) && !nextSpot && !ended; ++v) {
            int mode = !extra ? 0 : v == 0 ? 1 : pass == 2 ? 2 : 3;
            std::memcpy(LCorners, spot.corners, sizeof LCorners);
            Box box{WorkHeight, WorkWidth, 0, 0};
            for (const TDMPoint& p : spot.corners) {
                box.top = std::min(box.top, static_cast<int>(p.row));
                box.left = std::min(box.left, static_cast<int>(p.col));
                box.bottom = std::max(box.bottom, static_cast<int>(p.row));
                box.right = std::max(box.right, static_cast<int>(p.col));
            }
            box.top = std::max(box.top, borderMargin);
            box.left = std::max(box.left, borderMargin);
            box.bottom = std::min(box.bottom, WorkHeight - borderMargin);
            box.right = std::min(box.right, WorkWidth - borderMargin);
            if (box.width() < leastBoxSide || box.height() < leastBoxSide) {
                nextSpot = true;
                break;
            }
            reload(*this, refilled ? &written : nullptr);
            refilled = true;
            written = Written{};
            WorkRows = CopyRows;

            bool normalised = false;
            for (;;) {
                if (!(normalised && mode == 3) && (mode == 2 || mode == 3)) {
                    const Outcome o = normalise(*this, box, mode, written);
                    if (o == Outcome::NextSpot) {
                        nextSpot = true;
                        break;
                    }
                    normalised = o == Outcome::Stretched;
                }
                int lo = 0, hi = 0, middle = -1;
                const Outcome estimate = normalised ? levelsFromGradients(*this, box, lo, hi, middle)
                                                    : levelsFromBlocks(*this, box, mode, lo, hi, middle);
                if (estimate == Outcome::NextSpot) {
                    nextSpot = true;
                    break;
                }
                if (estimate == Outcome::NextVariant) break;
                if (estimate == Outcome::NoBlocks) {
                    const long area = static_cast<long>(box.height()) * box.width();
                    nextSpot = area >= 9L * BlockSize * BlockSize / 2;
                    break;
                }
                // The stretch reaches 9 / 8 of a block beyond the box.
                const int reach = (9 * BlockSize) / 8;
                written.add(box.top - reach, box.left - reach, box.bottom + reach, box.right + reach);
                if (pass == 2)
                    FlatRejectNoise2(middle, lo, hi, borderMargin, box.top, box.left, box.bottom, box.right);
                else
                    FlatRejectNoise(middle, lo, hi, borderMargin, box.top, box.left, box.bottom, box.right);

                const int result = ProcessRect();
                if (result >= 0) {
                    const int k = ClearCBitRect();
                    if (k == dm::AlreadyMarked) break;
                    // The clearing may have removed this spot and others; carry on after the survivors.
                    i = std::min(i, k - 1);
                    const int n = Parser->TextLength;
                    if (TextUsed + n + 1 <= TextCapacity) {
                        const bool written = AppendDMInfo(RecordCount, result, TextUsed);
                        if (!written) {
                            ended = true;
                            break;
                        }
                        TextUsed += n + 1;
                        ++RecordCount;
                        if (RecordCount >= OptMode.MaxSymbols) {
                            ended = true;
                            break;
                        }
                    }
                    nextSpot = true;
                    break;
                }
                if (mode != 2) break;
                mode = 3;
                if (pass == 1) break;
            }
        }
    }

    if (pass == 2) {
        SpotCandidateCount = 0;
    } else {
        int count = std::min(SpotCandidateCount, static_cast<int>(dm::maxspotQ));
        for (int j = 1; j < count; ++j)
            if (SpotCandidates[j].area * 8 < SpotCandidates[0].area ||
                SpotCandidates[j].area < leastSpotArea) {
                count = j;
                break;
            }
        SpotCandidateCount = std::min(count, keptSpots);
        for (int j = SpotCandidateCount; j < dm::maxspotQ; ++j)
            SpotCandidates[j] = TDMSpot{};
        reload(*this, refilled ? &written : nullptr);
    }
    WorkRows = savedRows;
    return RecordCount > startCount;
}
