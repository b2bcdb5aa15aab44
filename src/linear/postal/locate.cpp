// Postal band location: among the candidate regions, the longest run of evenly spaced bars along a family
// of trial lines gives one scan line through the bar row and the bar pitch; the line is then centred on
// the bars' common height and searched once more in a finer family around it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "linear/decoder.h"

namespace {

enum RecognizerKind { kPostNet, kImb, kFourState };

constexpr int kBoxMargin = 5;      // trial lines keep this far inside the image
constexpr int kCentreMargin = 24;  // the dark-pixel centring reaches 24 pixels around a region centre
constexpr int kCorrectMargin = 13; // bar extents are probed up to 12.5 pixels off the line
constexpr int kExtentSteps = 11;   // perpendicular probes per bar side
constexpr int kExtentNone = 10;    // the extent of a bar side that no probe saw end
constexpr int kBarContrast = 20;   // grey step that starts and ends a bar on the correction walk
constexpr int kCorrectBars = 8;    // bars at each end that place an end point
constexpr int kLeastRun = 10;      // intervals a postal row has at least
constexpr int kImbIntervals = 65;  // the Intelligent Mail choice aims at 65 intervals (66 bar ends)
constexpr int kImbTooLong = 68;
// A four-state row is centred from its trackers when the line crosses at least this many, spread over at
// least half its length: three fix a straight line and a line far enough off to cross only that few; all
// at one end fix no slope worth more than the end bars' own estimate.
constexpr int kLeastTrackers = 3;

// How far a four-state line runs off the middle of the row at its two ends, along the downward normal
// (dC, -dR) / L, from the bars short on both sides of it (the trackers, and only they, reach about as
// far up as down from the middle): each gives the offset at its place, and a straight fit through them
// gives the offset at either end. False when too few trackers show, or all in one half of the line.
bool trackerOffsets(const TBarExtent* table, int bars, int row1, int col1, int dR, int dC, int L,
                    double& offset1, double& offset2) {
    int sum = 0, count = 0;
    for (int i = 0; i < bars; ++i)
        for (const int e : {table[i].extentUp, table[i].extentDown})
            if (e < kExtentNone) {
                sum += e;
                ++count;
            }
    if (count == 0) return false;
    const double mean = static_cast<double>(sum) / count;
    double n = 0, S = 0, D = 0, SS = 0, SD = 0, first = L, last = 0;
    for (int i = 0; i < bars; ++i) {
        const TBarExtent& b = table[i];
        if (!(b.extentUp < mean && b.extentDown < mean)) continue;
        const double at = static_cast<double>((b.row - row1) * dR + (b.col - col1) * dC) / L;
        const double off = (b.extentDown - b.extentUp) / 2.0;
        n += 1;
        S += at;
        D += off;
        SS += at * at;
        SD += at * off;
        first = std::min(first, at);
        last = std::max(last, at);
    }
    const double spread = n * SS - S * S;
    if (n < kLeastTrackers || last - first < L / 2.0 || spread <= 0) return false;
    const double slope = (n * SD - S * D) / spread, offset = (D - slope * S) / n;
    offset1 = offset;
    offset2 = offset + slope * L;
    return true;
}

} // namespace

void T_L_Decoder::BuildLine(int row, int col, int dRow, int dCol, int& row1, int& col1, int& row2,
                            int& col2) const {
    const int lastRow = rows - 1 - kBoxMargin, lastCol = cols - 1 - kBoxMargin;
    row = std::max(std::min(row, lastRow), kBoxMargin);
    col = std::max(std::min(col, lastCol), kBoxMargin);
    if (dRow == 0) {
        row1 = row2 = row;
        col1 = kBoxMargin;
        col2 = lastCol;
        return;
    }
    if (dCol == 0) {
        col1 = col2 = col;
        row1 = kBoxMargin;
        row2 = lastRow;
        return;
    }
    const int M = std::max(std::abs(dRow), std::abs(dCol));
    const int tb = std::min((row - (dRow < 0 ? lastRow : 0) - (dRow >= 1 ? kBoxMargin : 0)) * M / dRow,
                            (col - (dCol < 0 ? lastCol : 0) - (dCol >= 1 ? kBoxMargin : 0)) * M / dCol);
    row1 = (M * row - tb * dRow) / M;
    col1 = (M * col - tb * dCol) / M;
    const int tf = std::min(((dRow >= 1 ? lastRow : 0) + (dRow < 0 ? kBoxMargin : 0) - row) * M / dRow,
                            ((dCol >= 1 ? lastCol : 0) + (dCol < 0 ? kBoxMargin : 0) - col) * M / dCol);
    row2 = (tf * dRow + M * row) / M;
    col2 = (tf * dCol + M * col) / M;
}

int T_L_Decoder::SegmentRM4SCC_IMB(TScanlineInfo region, int minCount, int nOffsets, int nAngles, int step,
                                   TSegment* out) {
    return segment(false, region, minCount, nOffsets, nAngles, step, out);
}

int T_L_Decoder::SegmentRM4SCC_PN(TScanlineInfo region, int minCount, int nOffsets, int nAngles, int step,
                                  TSegment* out) {
    return segment(true, region, minCount, nOffsets, nAngles, step, out);
}

int T_L_Decoder::segment(bool postnet, TScanlineInfo region, int minCount, int nOffsets, int nAngles,
                         int step, TSegment* out) {
    int R0 = region.Row, C0 = region.Col;
    const int dr = region.DirRow, dc = region.DirCol;
    if (region.Score <= 9) return -1;
    const int D = std::max(std::abs(dr), std::abs(dc));
    if (D < 8) return -1;
    if (!postnet) {
        if (R0 < kCentreMargin || R0 >= rows - kCentreMargin || C0 < kCentreMargin ||
            C0 >= cols - kCentreMargin)
            return -1;
        // Move the centre onto the dark pixels around it: a region centre often falls between bars.
        int m = 0;
        for (int k = -kCentreMargin; k <= kCentreMargin; ++k)
            m += image[R0 + k][C0] + image[R0][C0 + k];
        m /= 4 * kCentreMargin + 2;
        int su = 0, sv = 0, n = 0;
        for (int a = -kCentreMargin; a <= kCentreMargin; ++a)
            for (int b = -8; b <= 8; ++b) {
                const int u = (a * dr - b * dc) / D, v = (b * dr + a * dc) / D;
                if (u * u + v * v < kCentreMargin * kCentreMargin + 1 && image[R0 + u][C0 + v] <= m) {
                    su += u;
                    sv += v;
                    ++n;
                }
            }
        if (n > 0) {
            R0 += su / n;
            C0 += sv / n;
        }
    }
    int pr = -2 * dc / D, pc = 2 * dr / D;
    if (std::abs(pr) == 2) pr /= 2;
    if (std::abs(pc) == 2) pc /= 2;
    auto sample = [&](int r, int c) { return pixel(r, c) + pixel(r - pr, c - pc) + pixel(r + pr, c + pc); };

    int thr = postnet ? 42 : 72;
    int astep = step;
    int s = 1, s2 = 1;
    int ldr = 0, ldc = 0, L = 0;
    long sums[4] = {0, 0, 0, 0};
    int samples = 0;
    for (int i = 1; i <= nOffsets; ++i, s = -s) {
        const int k = i / 2;
        const int tr = k == 0 ? R0 : R0 - k * step * s * ldc / L;
        const int tc = k == 0 ? C0 : C0 + k * step * s * ldr / L;
        if (tr < 0 || tr >= rows || tc < 0 || tc >= cols) return -1;
        for (int j = 1; j <= nAngles; ++j, s2 = -s2) {
            const int ka = j / 2;
            int tdr, tdc;
            if (D == dr) {
                tdr = D;
                tdc = dc + ka * astep * s2;
            } else {
                tdr = dr + ka * astep * s2;
                tdc = D;
            }
            int row1, col1, row2, col2;
            BuildLine(tr, tc, tdr, tdc, row1, col1, row2, col2);
            ldr = row2 - row1;
            ldc = col2 - col1;
            L = std::max(std::abs(ldr), std::abs(ldc));
            if (L < 8) return -1;
            auto at = [&](int x, int& r, int& c) {
                r = (row2 * (L - x) + row1 * x) / L;
                c = (col2 * (L - x) + col1 * x) / L;
            };
            auto s_ = [&](int t) {
                int r, c;
                at(t + 1, r, c);
                return sample(r, c);
            };
            int count = 0, p = 0, runStart = 0, lastEnd = 0;
            bool inBar = false;
            // A sliding window of the last four samples, s(t-3) .. s(t).
            int w3 = s_(-1), w2 = s_(0), w1 = s_(1);
            for (int t = postnet ? 1 : 2; t <= L - 2; ++t) {
                const int w0 = s_(t);
                const int d = postnet ? w1 - w0 : w3 + w2 - w1 - w0;
                w3 = w2;
                w2 = w1;
                w1 = w0;
                if (!postnet && std::abs(d) > 72) thr = (std::min(std::abs(d), 216) + 3 * thr) / 4;
                bool edge = false;
                if (!inBar && d > thr) {
                    inBar = true;
                    edge = true;
                } else if (inBar && d < -thr) {
                    inBar = false;
                    edge = true;
                    const int gap = t - lastEnd;
                    if (gap > 2) {
                        const bool fits =
                            postnet ? (std::abs(p) <= 2 * gap && gap <= 2 * std::abs(p))
                                    : (p <= std::max(gap + 5, 2 * gap) && gap <= std::max(p + 5, 2 * p));
                        if (fits) {
                            ++count;
                            p = (t - runStart) / count;
                            if (count >= minCount) {
                                if (count > minCount) {
                                    std::memset(sums, 0, sizeof(sums));
                                    samples = 0;
                                    minCount = count;
                                }
                                int r, c;
                                at(runStart, r, c);
                                sums[0] += r;
                                sums[1] += c;
                                at(t, r, c);
                                sums[2] += r;
                                sums[3] += c;
                                ++samples;
                                out->pitch = std::abs(p);
                                step = (step + out->pitch / 8) / 2 + 1;
                                astep = (astep + out->pitch / 16 + 1) / 2;
                            }
                        } else {
                            count = 1;
                            runStart = lastEnd;
                            p = gap;
                        }
                    }
                    lastEnd = t;
                }
                if (postnet && edge) thr = std::min(std::max((std::abs(d) + 6 * thr) / 8, 12), 72);
            }
            if (!postnet && minCount < kLeastRun) return -1;
        }
    }
    if (samples == 0) return 0;
    out->row1 = static_cast<int>((sums[0] + samples / 2) / samples);
    out->col1 = static_cast<int>((sums[1] + samples / 2) / samples);
    out->row2 = static_cast<int>((sums[2] + samples / 2) / samples);
    out->col2 = static_cast<int>((sums[3] + samples / 2) / samples);
    if (!postnet) {
        RowColToArea(out->row1, out->col1);
        RowColToArea(out->row2, out->col2);
    }
    return minCount;
}

void T_L_Decoder::CorrectSL(int& row1, int& row2, int& col1, int& col2) {
    correctLine(kPostNet, row1, row2, col1, col2);
}

void T_L_Decoder::CorrectSL_IMB(int& row1, int& row2, int& col1, int& col2) {
    correctLine(kImb, row1, row2, col1, col2);
}

void T_L_Decoder::CorrectSL_TADF(int& row1, int& row2, int& col1, int& col2) {
    correctLine(kFourState, row1, row2, col1, col2);
}

void T_L_Decoder::correctLine(int kind, int& row1, int& row2, int& col1, int& col2) {
    auto inner = [this](int r, int c) {
        return r > kCorrectMargin && r < rows - kCorrectMargin && c > kCorrectMargin &&
               c < cols - kCorrectMargin;
    };
    if (!inner(row1, col1) || !inner(row2, col2)) return;
    const int dR = row2 - row1, dC = col2 - col1;
    const int L = kind == kPostNet ? std::max(std::abs(dR), std::abs(dC))
                                   : static_cast<int>(std::sqrt(static_cast<double>(dR * dR + dC * dC)));
    if (kind == kPostNet ? L <= 9 : L == 0) return;
    TBarExtent* table = kind == kPostNet ? barExtentsPN : barExtentsIMB;
    if (kind != kPostNet) std::memset(barExtentsIMB, 0, sizeof(barExtentsIMB));
    const int barLimit = kind == kFourState ? std::min(TADFNum + 5, kExtentsIMB) : kExtentsPN;
    int bars = 0, hi = 0, lo = 256, loRow = 0, loCol = 0, prevRow = row1, prevCol = col1;
    bool inBar = false;
    auto extent = [&](int r, int c, int g, int dir) {
        for (int k = 1; k <= kExtentSteps; ++k) {
            const int tr = r + dir * (8 * k + 4) * dC / (8 * L), tc = c - dir * (8 * k + 4) * dR / (8 * L);
            if (pixel(tr, tc) > g + kBarContrast && pixel(tr - 1, tc) > g + kBarContrast &&
                pixel(tr + 1, tc) > g + kBarContrast && pixel(tr, tc - 1) > g + kBarContrast &&
                pixel(tr, tc + 1) > g + kBarContrast)
                return k - 1;
        }
        return kExtentNone;
    };
    for (int t = 1; t < L && bars < barLimit; ++t) {
        const int r = (row1 * (L - t) + row2 * t) / L, c = (col1 * (L - t) + col2 * t) / L;
        const int v = pixel(r, c);
        hi = std::max(hi, v);
        if (!inBar && v < hi - kBarContrast) inBar = true;
        if (inBar) {
            if (v <= lo) {
                lo = v;
                loRow = r;
                loCol = c;
            } else if (v > lo + kBarContrast) {
                const int cr = (loRow + prevRow + 1) / 2, cc = (loCol + prevCol + 1) / 2;
                const int g = pixel(cr, cc);
                table[bars++] = {cr, cc, extent(cr, cc, g, -1), extent(cr, cc, g, 1)};
                lo = 256;
                hi = v;
                inBar = false;
            }
        }
        prevRow = r;
        prevCol = c;
    }
    if (bars <= (kind == kPostNet ? kLeastRun : 2 * kLeastRun)) return;
    // The end bars' estimate below averages the shorter reaches on each side of eight bars; where those
    // bars are all full bars and descenders (or ascenders), the short reaches on one side come from
    // trackers and those on the other from long bars, and the end moves by half a bar the wrong way. A
    // four-state row, turned a degree or two from its region's direction, needs both ends on the middle
    // of the bars to keep the trackers at its ends on the line (the 37-bar layout starts and ends with
    // one), so it is centred from all its trackers where the line crosses enough of them.
    double offset1, offset2;
    if (kind == kFourState && trackerOffsets(table, bars, row1, col1, dR, dC, L, offset1, offset2)) {
        row1 += static_cast<int>(std::lround(offset1 * dC / L));
        col1 -= static_cast<int>(std::lround(offset1 * dR / L));
        row2 += static_cast<int>(std::lround(offset2 * dC / L));
        col2 -= static_cast<int>(std::lround(offset2 * dR / L));
        return;
    }
    auto move = [&](int first, bool strict, int& row, int& col) {
        int sumUp = 0, sumDown = 0;
        for (int i = first; i < first + kCorrectBars; ++i) {
            sumUp += table[i].extentUp;
            sumDown += table[i].extentDown;
        }
        const int limitUp = sumUp / kCorrectBars + 1, limitDown = sumDown / kCorrectBars + 1;
        int U = 0, nU = 0, W = 0, nW = 0;
        for (int i = first; i < first + kCorrectBars; ++i) {
            // An extent that reached the end of the probes says nothing of where that bar ends.
            const bool upOk = table[i].extentUp < kExtentNone, downOk = table[i].extentDown < kExtentNone;
            if (upOk && (strict ? table[i].extentUp < limitUp : table[i].extentUp <= limitUp)) {
                U += table[i].extentUp;
                ++nU;
            }
            if (downOk && (strict ? table[i].extentDown < limitDown : table[i].extentDown <= limitDown)) {
                W += table[i].extentDown;
                ++nW;
            }
        }
        if (nU <= 2 || nW <= 2) return;
        row += ((W * nU - U * nW) * dC) / (2 * L * nU * nW);
        col += ((U * nW - W * nU) * dR) / (2 * L * nU * nW);
    };
    move(0, kind == kFourState, row1, col1);
    move(bars - kCorrectBars, false, row2, col2);
}

int T_L_Decoder::recognize(int kind, int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1,
                           int& row2, int& col2, int& pitch) {
    if (kind == kPostNet) {
        pitch = 0;
    } else {
        row1 = col1 = row2 = col2 = pitch = 0;
    }
    const int n = Mark_Regions(colBeg, rowBeg, colEnd, rowEnd, kind == kFourState ? 32 : 15);
    const int target = kind == kImb ? kImbIntervals : TADFNum;
    int best = 0;
    auto minCountFor = [&] { return kind == kImb ? best : best - 1; };
    auto take = [&](const TSegment& seg) {
        row1 = seg.row1;
        col1 = seg.col1;
        row2 = seg.row2;
        col2 = seg.col2;
        pitch = seg.pitch;
    };
    auto correct = [&] {
        if (kind == kPostNet)
            CorrectSL(row1, row2, col1, col2);
        else if (kind == kImb)
            CorrectSL_IMB(row1, row2, col1, col2);
        else
            CorrectSL_TADF(row1, row2, col1, col2);
    };
    for (int i = 0; i < n; ++i) {
        TSegment seg{};
        const int count =
            Regions[i].Score < 10 ? 0 : SegmentRM4SCC_IMB(Regions[i], minCountFor(), 1, 3, 4, &seg);
        bool chosen = false;
        if (kind == kPostNet) {
            chosen = count > best;
        } else if (kind == kImb) {
            chosen = count < kImbTooLong && std::abs(count - target) < std::abs(best - target);
        } else {
            chosen = count > best && count < std::min(TADFNum + 3, 99) &&
                     std::abs(count - target) < std::abs(best - target);
        }
        if (chosen) {
            best = count;
            take(seg);
        }
        if (kind == kImb && BReason > 0) return 0;
        if (kind == kFourState && count != 0 && BReason > 0) return 0;
    }
    correct();
    const int dR = row2 - row1, dC = col2 - col1;
    if (dR * dR + dC * dC < (kind == kFourState ? 40 : 100)) return 0;
    TScanlineInfo built{};
    built.Row = (row1 + row2 + 1) / 2;
    built.Col = (col1 + col2 + 1) / 2;
    built.Score = 100;
    if (std::abs(dR) < std::abs(dC)) {
        built.DirRow = dR * 256 / dC;
        built.DirCol = 256;
    } else {
        built.DirCol = dC * 256 / dR;
        built.DirRow = 256;
    }
    Regions[0] = built;
    TSegment seg{};
    const int count2 = kind == kPostNet ? SegmentRM4SCC_PN(built, minCountFor(), 7, 1, pitch / 16 + 1, &seg)
                                        : SegmentRM4SCC_IMB(built, minCountFor(), 7, 1, pitch / 16 + 1, &seg);
    if (kind != kPostNet && BReason > 0) return 0;
    bool keep;
    if (kind == kPostNet)
        keep = count2 >= best;
    else if (kind == kImb)
        keep = std::abs(count2 - target) <= std::abs(best - target);
    else
        keep = count2 >= best && std::abs(count2 - target) <= std::abs(best - target);
    if (keep) {
        take(seg);
        correct();
        best = count2;
    }
    return best;
}

int T_L_Decoder::RecognizePostnet(int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1,
                                  int& row2, int& col2, int& pitch) {
    return recognize(kPostNet, colBeg, rowBeg, colEnd, rowEnd, row1, col1, row2, col2, pitch);
}

int T_L_Decoder::Recognize_IMB(int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1,
                               int& row2, int& col2, int& pitch) {
    return recognize(kImb, colBeg, rowBeg, colEnd, rowEnd, row1, col1, row2, col2, pitch);
}

int T_L_Decoder::Recognize_TADF(int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1,
                                int& row2, int& col2, int& pitch) {
    return recognize(kFourState, colBeg, rowBeg, colEnd, rowEnd, row1, col1, row2, col2, pitch);
}
