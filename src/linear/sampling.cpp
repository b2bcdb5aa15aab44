// Scan-line geometry and grey-profile sampling: a line becomes integer samples of grey x 5L, each with
// the image row and column it was taken at.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

// A band sample's taps after its centre, in pairs mirrored through the centre: each pair's pixels are
// added before they are weighed. On a diagonal the centre and both pairs weigh the same (`centre`), and
// the second two pairs weigh nothing.
struct BandTaps {
    std::ptrdiff_t pair[4]; // one tap of each pair, from the centre; the other is the opposite offset
    int weight[4];
    int centre;
    std::ptrdiff_t aheadLow, aheadHigh; // the pixels fetched ahead, from the centre
};

// The samples at places first..last - 1 while their centres lie inside the image (rows 3..rows - 4 and
// columns 3..cols - 4, every tap then in it) with rows evenly spaced; answers the first place not sampled.
// Alone in its loop the sum keeps its offsets and weights close.
template <bool Diagonal>
int weighInside(const int* rowAt, const int* colAt, int* value, int first, int last, uint8_t* const* image,
                unsigned insideRows, unsigned insideCols, const BandTaps& t) {
    const std::ptrdiff_t o1 = t.pair[0], o3 = t.pair[1], o5 = t.pair[2], o7 = t.pair[3];
    const int w1 = t.weight[0], w3 = t.weight[1], w5 = t.weight[2], w7 = t.weight[3], w0 = t.centre;
    const std::ptrdiff_t aheadLow = t.aheadLow, aheadHigh = t.aheadHigh;
    int idx = first;
    for (; idx < last; ++idx) {
        const int r = rowAt[idx], c = colAt[idx];
        if (static_cast<unsigned>(r - 3) >= insideRows || static_cast<unsigned>(c - 3) >= insideCols) break;
        const uint8_t* centre = image[r] + c;
        // Reckoned as numbers: near the image's end the pixels fetched ahead may fall outside it, which a
        // prefetch never faults on.
        const auto at = reinterpret_cast<std::uintptr_t>(centre);
        __builtin_prefetch(reinterpret_cast<const void*>(at + static_cast<std::uintptr_t>(aheadLow)));
        __builtin_prefetch(reinterpret_cast<const void*>(at + static_cast<std::uintptr_t>(aheadHigh)));
        if (Diagonal)
            value[idx] = w0 * (centre[0] + centre[o1] + centre[-o1] + centre[o3] + centre[-o3]);
        else
            value[idx] = w0 * centre[0] + w1 * (centre[o1] + centre[-o1]) + w3 * (centre[o3] + centre[-o3]) +
                         w5 * (centre[o5] + centre[-o5]) + w7 * (centre[o7] + centre[-o7]);
    }
    return idx;
}

} // namespace

void T_L_Decoder::storeSample(int i, int row, int col, int scale) {
    row = std::min(std::max(row, 0), rows - 1);
    col = std::min(std::max(col, 0), cols - 1);
    ScanVal[i] = image[row][col] * scale;
    ScanRow[i] = row;
    ScanCol[i] = col;
}

bool T_L_Decoder::getLineLimits(TLine line) {
    if (Trunc(line.dx) == 0) {
        if (line.x < 0 || line.x >= cols) return false;
        LineBeg = {0, line.x};
        LineEnd = {rows - 1, line.x};
        return true;
    }
    if (Trunc(line.dy) == 0) {
        if (line.y < 0 || line.y >= rows) return false;
        LineBeg = {line.y, 0};
        LineEnd = {line.y, cols - 1};
        return true;
    }
    const float k = line.dy / line.dx;
    const float k2 = line.dx / line.dy;
    const float x = static_cast<float>(line.x);
    const float y = static_cast<float>(line.y);
    AbsPos found[4];
    int n = 0;
    const int r0 = Trunc(y - x * k + 0.5f);
    if (r0 >= 0 && r0 < rows) found[n++] = {r0, 0};
    const int c1 = Trunc(x - y * k2 + 0.5f);
    if (c1 >= 0 && c1 < cols) found[n++] = {0, c1};
    const int c2 = Trunc(static_cast<float>(rows - 1 - line.y) * k2 + x + 0.5f);
    if (c2 >= 0 && c2 < cols) found[n++] = {rows - 1, c2};
    const int r3 = Trunc(static_cast<float>(cols - 1 - line.x) * k + y + 0.5f);
    if (r3 >= 0 && r3 < rows) found[n++] = {r3, cols - 1};
    if (n < 2) return false;
    int bi = 0, bj = 1, best = -1;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            int d = getDistance(found[i].col, found[i].row, found[j].col, found[j].row);
            if (d > best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    LineBeg = found[bi];
    LineEnd = found[bj];
    return true;
}

bool T_L_Decoder::useBandSampler(int a, int b) const {
    if (9 * a <= 50 * b && 9 * b <= 50 * a) return (3 * a < 4 * b && 3 * b < 4 * a) || GradientLine;
    return false;
}

int T_L_Decoder::getScanLine() {
    const int a = std::abs(LineEnd.col - LineBeg.col);
    const int b = std::abs(LineEnd.row - LineBeg.row);
    if (CompositeState <= 0 && useBandSampler(a, b)) return getScanLine_45();
    return getScanLine_oth();
}

int T_L_Decoder::getScanLine_45() {
    return bandSample(LineBeg, LineEnd);
}

int T_L_Decoder::getScanLine_oth() {
    return plainSample(LineBeg, LineEnd, false);
}

int T_L_Decoder::plainSample(AbsPos beg, AbsPos end, bool segment) {
    const int a = std::abs(end.col - beg.col);
    const int b = std::abs(end.row - beg.row);
    const int sc = sign(end.col - beg.col);
    const int sr = sign(end.row - beg.row);
    const int L = segment ? std::max(a, b) : std::min(std::max(a, b), kMaxSamples / 2 - 1);
    const int scale = 5 * L;
    const int zone = segment ? 2 : 3;
    auto inZone = [&](int row, int col) {
        return col >= zone && col <= cols - 1 - zone && row >= zone && row <= rows - 1 - zone;
    };
    auto inImage = [&](int row, int col) { return col >= 0 && col < cols && row >= 0 && row < rows; };

    // End walk, backward from the far end.
    int col = end.col, row = end.row;
    int ct = L / 2, rt = L / 2;
    int i = L;
    while (i >= 0) {
        ct += a;
        if (ct > L) {
            ct -= L;
            col -= sc;
            if (!segment && col < 1) return 0;
        }
        rt += b;
        if (rt > L) {
            rt -= L;
            row -= sr;
            if (!segment && row < 1) return 0;
        }
        if (!segment && !inImage(row, col)) return 0;
        storeSample(i--, row, col, scale);
        if (inZone(row, col)) break;
    }
    const int endLowest = i + 1;

    // Start walk, forward from the near end.
    col = beg.col;
    row = beg.row;
    ct = rt = L / 2;
    i = 0;
    while (i <= L) {
        ct += a;
        if (ct > L) {
            ct -= L;
            col += sc;
            if (!segment && col >= cols - 1) return 0;
        }
        rt += b;
        if (rt > L) {
            rt -= L;
            row += sr;
            if (!segment && row >= rows - 1) return 0;
        }
        if (!segment && !inImage(row, col)) return 0;
        storeSample(i++, row, col, scale);
        if (inZone(row, col)) break;
    }

    // Interior, continuing the start walk. Both walks step before they sample, so the start walk runs
    // a step ahead and the end walk a step behind: where they meet the interior holds at the end
    // walk's first sample instead of stepping past it and back, which read a bar there twice (a bar cut
    // by the image edge at the end of a line became two).
    const int lastCol = endLowest <= L ? ScanCol[endLowest] : end.col;
    const int lastRow = endLowest <= L ? ScanRow[endLowest] : end.row;
    // Every interior point lies between the two walks' last points, both inside the image: no clamping.
    if (b == 0) {
        // A row: one pointer, the column stepping alone.
        const uint8_t* pixels = image[row];
        for (; i < endLowest; ++i) {
            ct += a;
            if (ct > L) {
                ct -= L;
                if (col != lastCol) col += sc;
            }
            ScanVal[i] = pixels[col] * scale;
            ScanRow[i] = row;
            ScanCol[i] = col;
        }
        return L + 1;
    }
    const int aheadRow = kPrefetchAhead * b / std::max(L, 1) * sr;
    const int aheadCol = kPrefetchAhead * a / std::max(L, 1) * sc;
    // With rows evenly spaced the pixel fetched ahead is a fixed distance away, reckoned as a number: past
    // the image's end a prefetch never faults. The layout is one loop each: a byte member read at every
    // sample is read again after each store into the tables, which could alias it for the compiler.
    const auto ahead = static_cast<std::uintptr_t>(aheadRow * RowStride + aheadCol);
    auto walk = [&](auto uniform) __attribute__((always_inline)) {
        for (; i < endLowest; ++i) {
            ct += a;
            if (ct > L) {
                ct -= L;
                if (col != lastCol) col += sc;
            }
            rt += b;
            if (rt > L) {
                rt -= L;
                if (row != lastRow) row += sr;
            }
            const uint8_t* pixel = image[row] + col;
            if (decltype(uniform)::value)
                __builtin_prefetch(
                    reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(pixel) + ahead));
            else
                prefetchPixel(row + aheadRow, col + aheadCol);
            ScanVal[i] = *pixel * scale;
            ScanRow[i] = row;
            ScanCol[i] = col;
        }
    };
    if (UniformRows)
        walk(std::true_type{});
    else
        walk(std::false_type{});
    return L + 1;
}

int T_L_Decoder::bandSample(AbsPos beg, AbsPos end) {
    const int A = std::abs(end.col - beg.col);
    const int B = std::abs(end.row - beg.row);
    const int sc = sign(end.col - beg.col);
    const int sr = sign(end.row - beg.row);
    const int L = std::max(A, B);
    const int n = std::min(A + B + 1, kMaxSamples - 1);
    if (n < 2) {
        storeSample(0, beg.row, beg.col, 5 * L);
        return 1;
    }
    storeSample(n - 1, end.row, end.col, 5 * L);
    storeSample(0, beg.row, beg.col, 5 * L);
    auto inZone = [&](int row, int col) {
        return col >= 2 && col <= cols - 3 && row >= 2 && row <= rows - 3;
    };

    int col = end.col, row = end.row, ct = A, rt = B;
    int i = n - 2;
    while (i > 0 && !inZone(row, col)) {
        ct += A;
        if (ct > L) {
            ct -= L;
            col -= sc;
            storeSample(i--, row, col, 5 * L);
        }
        if (i <= 0) break;
        rt += B;
        if (rt > L) {
            rt -= L;
            row -= sr;
            storeSample(i--, row, col, 5 * L);
        }
    }
    const int endFree = i;

    int R = beg.row, C = beg.col;
    ct = A;
    rt = B;
    i = 1;
    while (i < n - 1 && !inZone(R, C)) {
        ct += A;
        if (ct > L) {
            ct -= L;
            C += sc;
            storeSample(i++, R, C, 5 * L);
        }
        if (i >= n - 1) break;
        rt += B;
        if (rt > L) {
            rt -= L;
            R += sr;
            storeSample(i++, R, C, 5 * L);
        }
    }

    // Four side points across the line: p1, m1 on the near pair, p2, m2 on the far pair.
    int e1c = 2 * B, e1r = 2 * A;
    AbsPos p1{R, C}, m1{R, C};
    if (e1c > L) {
        e1c -= L;
        p1.col = C - sr;
        m1.col = C + sr;
    }
    if (e1r > L) {
        e1r -= L;
        p1.row = R + sc;
        m1.row = R - sc;
    }
    int e2c = B + e1c, e2r = A + e1r;
    AbsPos p2 = p1, m2 = m1;
    if (e2c > L) {
        e2c -= L;
        p2.col -= sr;
        m2.col += sr;
    }
    if (e2r > L) {
        e2r -= L;
        p2.row += sc;
        m2.row -= sc;
    }
    // Every point a sample reads keeps its offset from the centre along the whole interior, and so does its
    // weight: a sample is one weighted sum over fixed taps.
    struct Tap {
        int dr, dc, w;
    };
    Tap taps[9];
    int nTaps = 0;
    if (A == B) {
        for (const AbsPos& p : {AbsPos{R, C}, p1, m1, p2, m2})
            taps[nTaps++] = {p.row - R, p.col - C, L};
    } else {
        const bool columnMajor = A > B;
        const int small = columnMajor ? B : A;
        taps[nTaps++] = {0, 0, L};
        auto pair = [&](const AbsPos& p, const AbsPos& m, int e) {
            const int dir = e > small ? 1 : -1; // outward neighbour, or the one toward the centre
            const int ndr = columnMajor ? 0 : dir * sc, ndc = columnMajor ? -dir * sr : 0;
            taps[nTaps++] = {p.row - R + ndr, p.col - C + ndc, e};
            taps[nTaps++] = {m.row - R - ndr, m.col - C - ndc, e};
            taps[nTaps++] = {p.row - R, p.col - C, L - e};
            taps[nTaps++] = {m.row - R, m.col - C, L - e};
        };
        pair(p1, m1, columnMajor ? e1c : e1r);
        pair(p2, m2, columnMajor ? e2c : e2r);
    }
    // No tap lies more than 3 pixels from the centre: away from the border the reads need no clamping.
    std::ptrdiff_t offsets[9];
    for (int k = 0; k < nTaps; ++k)
        offsets[k] = taps[k].dr * RowStride + taps[k].dc;
    // A sample reads rows up to three either side of its centre. The leading tap row (the bottom one on
    // a walk down, the top one on a walk up) is fetched ahead: every row the taps read passes through it
    // first.
    int lowTap = 0, highTap = 0;
    for (int k = 0; k < nTaps; ++k) {
        lowTap = std::min(lowTap, taps[k].dr);
        highTap = std::max(highTap, taps[k].dr);
    }
    const int aheadRow = kPrefetchAhead * B / std::max(A + B, 1) * sr;
    const int aheadCol = kPrefetchAhead * A / std::max(A + B, 1) * sc;
    // The walk's places first, every one kept as it is (a place outside the image is clamped once its
    // sample is taken), then the samples at them. Apart, neither loop holds the other's state: in one loop
    // the walk's counters and the taps' offsets and weights did not fit the registers and went through
    // memory at every sample.
    const int first = i;
    auto place = [&](int idx) __attribute__((always_inline)) {
        ScanRow[idx] = R;
        ScanCol[idx] = C;
    };
    while (i <= endFree) {
        if (A == B) {
            C += sc;
            place(i++);
            if (i > endFree) break;
            R += sr;
            place(i++);
        } else if (A > B) {
            C += sc;
            place(i++);
            rt += B;
            if (rt > L) {
                rt -= L;
                if (i > endFree) break;
                R += sr;
                place(i++);
            }
        } else {
            ct += A;
            if (ct > L) {
                ct -= L;
                C += sc;
                place(i++);
                if (i > endFree) break;
            }
            R += sr;
            place(i++);
        }
    }
    // The taps come as the centre and pairs of one weight mirrored through it (p and m of each pair).
    const bool diagonal = A == B;
    BandTaps band{};
    band.centre = L;
    for (int k = 0; k < (diagonal ? 2 : 4); ++k) {
        band.pair[k] = offsets[1 + 2 * k];
        band.weight[k] = taps[1 + 2 * k].w;
    }
    // Inside the image the pixels fetched ahead lie a fixed distance from the centre.
    band.aheadLow = (aheadRow + lowTap) * RowStride + aheadCol;
    band.aheadHigh = (aheadRow + highTap) * RowStride + aheadCol;
    const unsigned insideRows = static_cast<unsigned>(std::max(rows - 6, 0));
    const unsigned insideCols = static_cast<unsigned>(std::max(cols - 6, 0));
    for (int idx = first; idx < i; ++idx) {
        if (UniformRows) {
            idx = diagonal ? weighInside<true>(ScanRow, ScanCol, ScanVal, idx, i, image, insideRows,
                                               insideCols, band)
                           : weighInside<false>(ScanRow, ScanCol, ScanVal, idx, i, image, insideRows,
                                                insideCols, band);
            if (idx == i) break;
        }
        const int r = ScanRow[idx], c = ScanCol[idx];
        const bool inside = r >= 3 && r < rows - 3 && c >= 3 && c < cols - 3;
        prefetchPixel(r + aheadRow + lowTap, c + aheadCol);
        prefetchPixel(r + aheadRow + highTap, c + aheadCol);
        int v = 0;
        if (inside) {
            for (int k = 0; k < nTaps; ++k)
                v += taps[k].w * image[r + taps[k].dr][c + taps[k].dc];
        } else {
            for (int k = 0; k < nTaps; ++k)
                v += taps[k].w * pixel(r + taps[k].dr, c + taps[k].dc);
        }
        ScanVal[idx] = v;
        ScanRow[idx] = std::min(std::max(r, 0), rows - 1);
        ScanCol[idx] = std::min(std::max(c, 0), cols - 1);
    }
    return n;
}

int T_L_Decoder::getScanLine(int x1, int y1, int x2, int y2, int ext1, int ext2, int& len) {
    const int a = std::abs(x2 - x1);
    const int b = std::abs(y2 - y1);
    if (useBandSampler(a, b)) return getScanLine_45(x1, y1, x2, y2, ext1, ext2, len);
    return getScanLine_oth(x1, y1, x2, y2, ext1, ext2, len);
}

void T_L_Decoder::extendSegment(int x1, int y1, int x2, int y2, int ext1, int ext2, int cap, AbsPos& beg,
                                AbsPos& end) const {
    const int a = std::abs(x2 - x1);
    const int b = std::abs(y2 - y1);
    const int sc = sign(x2 - x1);
    const int sr = sign(y2 - y1);
    const int L = std::min(std::max(a, b), cap);
    auto walk = [&](int x, int y, int dir, int steps, AbsPos& out) {
        int ct = 0, rt = 0;
        for (int s = 0; s < steps; ++s) {
            out = {y, x};
            ct += a;
            if (ct > L) {
                ct -= L;
                x += dir * sc;
            }
            rt += b;
            if (rt > L) {
                rt -= L;
                y += dir * sr;
            }
            if (x < 0 || x >= cols || y < 0 || y >= rows) break;
        }
    };
    beg = {y1, x1};
    end = {y2, x2};
    walk(x1, y1, -1, 2 * std::max(ext1, 0) + 1, beg);
    walk(x2, y2, 1, 2 * std::max(ext2, 0) + 1, end);
    RowColToArea(beg.row, beg.col);
    RowColToArea(end.row, end.col);
}

int T_L_Decoder::getScanLine_45(int x1, int y1, int x2, int y2, int ext1, int ext2, int& len) {
    AbsPos beg, end;
    extendSegment(x1, y1, x2, y2, ext1, ext2, kMaxSamples, beg, end);
    len = std::max(std::abs(end.col - beg.col), std::abs(end.row - beg.row));
    return bandSample(beg, end);
}

int T_L_Decoder::getScanLine_oth(int x1, int y1, int x2, int y2, int ext1, int ext2, int& len) {
    AbsPos beg, end;
    extendSegment(x1, y1, x2, y2, ext1, ext2, kMaxSamples / 2 - 1, beg, end);
    len = std::max(std::abs(end.col - beg.col), std::abs(end.row - beg.row));
    return plainSample(beg, end, true);
}
