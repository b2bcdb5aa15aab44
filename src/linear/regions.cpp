// Candidate regions: 24 x 24-pixel blocks with many strong gradients of one orientation, scored by their
// bar-space transitions and grouped along the direction across the bars, strongest first.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "linear/decoder.h"

namespace {

constexpr int kBlock = 24;
// The list holds 88 ranked blocks. When it is full, an entry pushed past the last rank lands in
// slot 88 and is overwritten by the next insertion.
constexpr int kMaxBlocks = 88; // slot 88 of the block list takes the spill

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

// Returns a step with one component 12 and the other in twelfths. Sx and Sy sum the dominant
// gradient magnitudes, and Cx and Cy sum the signed cross components.
void T_L_Decoder::blockDirection(int Sx, int Sy, int Cx, int Cy, int& dR, int& dC) {
    if (2 * Sx < Sy) {
        const int q = 12 * Cx / Sy;
        dR = 12;
        // The cross component is pushed one further from zero. For example, Sx 100, Sy 1000 and Cx
        // 300 give q 3, so dC is 4 and dR is 12.
        dC = q + sign(q);
    } else if (2 * Sy < Sx) {
        const int q = 12 * Cy / Sx;
        dC = 12;
        dR = q + sign(q);
    } else if (Sy + std::abs(Cy) <= std::abs(Cx) + Sx) {
        if (Cx < 0) {
            // Flipping the signs makes the cross sum non-negative before the sums are combined.
            Sy = -Sy;
            Cx = -Cx;
        }
        // Opposite gradients may cancel: a zero sum leaves the direction along the columns.
        dR = Sx + Cx != 0 ? 12 * (Sy + Cy) / (Sx + Cx) : 0;
        dC = 12;
    } else {
        if (Cy < 0) {
            Sx = -Sx;
            Cy = -Cy;
        }
        dC = Sy + Cy != 0 ? 12 * (Sx + Cx) / (Sy + Cy) : 0;
        dR = 12;
    }
}

int T_L_Decoder::transitionScore(int R, int C, int dR, int dC) const {
    // Corners a and b differ by twice the step, and a and c differ by its perpendicular, so the
    // points span a square around R, C.
    const AbsPos a{R - dR - dC, C + dR - dC}, b{R + dR - dC, C + dR + dC};
    const AbsPos c{R - dR + dC, C - dC - dR}, d{R + dR + dC, C + dC - dR};
    for (const AbsPos& p : {a, b, c, d})
        if (p.row < 0 || p.row >= rows || p.col < 0 || p.col >= cols) return 0;
    int score = 0, high = 0, low = 512;
    for (int i = 0; i <= 12; ++i) {
        // Each of the 13 profile samples moves along the step and averages 13 pixels across it.
        const AbsPos e{(a.row * i + b.row * (12 - i)) / 12, (a.col * i + b.col * (12 - i)) / 12};
        const AbsPos f{(c.row * i + d.row * (12 - i)) / 12, (c.col * i + d.col * (12 - i)) / 12};
        int sum = 0;
        for (int j = 0; j <= 12; ++j)
            sum += pixel((e.row * j + f.row * (12 - j)) / 12, (e.col * j + f.col * (12 - j)) / 12);
        const int m = sum / 13;
        high = std::max(high, m);
        low = std::min(low, m);
        // A swing in the mean of more than 11 scores 1, and more than 23 scores 2. After a swing,
        // the range restarts at the current mean.
        if (high - low > 11) {
            ++score;
            if (high - low > 23) ++score;
            high = low = m;
        }
    }
    return score;
}

void T_L_Decoder::refineBlock(TBlockRecord& blk) const {
    const int R = blk.row, C = blk.col, dR = blk.dirRow, dC = blk.dirCol;
    const int e = std::abs(dR) + std::abs(dC) + 2;
    if (!(R > e && C > e && R < rows - e && C < cols - e)) return;
    int best = 0, bestT = 0;
    // The centre is shifted across the step in 13 offsets, and the offset with the most grey-level
    // jumps above 10 along 24 samples is kept. On a tie, the larger t wins.
    for (int t = 12; t >= -12; t -= 2) {
        auto at = [&](int u) {
            return pixel((u * dR + 12 * R - t * dC) / 12, (u * dC + 12 * C + t * dR) / 12);
        };
        int prev = at(11), transitions = 0;
        for (int u = 12; u >= -11; --u) {
            const int v = at(u);
            if (std::abs(v - prev) > 10) ++transitions;
            prev = v;
        }
        if (transitions > best) {
            best = transitions;
            bestT = t;
        }
    }
    if (best > 0) {
        // The transition count replaces the earlier score, and the list is not re-sorted.
        blk.score = best;
        blk.row = (12 * R - bestT * dC) / 12;
        blk.col = (12 * C + bestT * dR) / 12;
    }
}

int T_L_Decoder::Mark_Regions(int colBeg, int rowBeg, int colEnd, int rowEnd, int limit) {
    if (rowBeg < 0 || colBeg < 0 || rowEnd + 1 > rows || colEnd + 1 > cols) return 0;
    // limit is clamped to 3..kMaxRegions.
    limit = std::min(std::max(limit, 3), kMaxRegions);
    std::memset(BlockList, 0, sizeof(BlockList));
    int c = 0;
    // Only whole blocks are scanned. Each one samples 11 by 11 odd offsets with central
    // differences.
    for (int b = rowBeg / kBlock; b < rowEnd / kBlock; ++b)
        for (int a = colBeg / kBlock; a < colEnd / kBlock; ++a) {
            int strong = 0, Sx = 0, Sy = 0, Cx = 0, Cy = 0;
            for (int r = kBlock * b + 1; r <= kBlock * b + 21; r += 2)
                for (int k = kBlock * a + 1; k <= kBlock * a + 21; k += 2) {
                    const int gy = pixel(r + 1, k) - pixel(r - 1, k);
                    const int gx = pixel(r, k + 1) - pixel(r, k - 1);
                    // A sample counts as strong only when the squared gradient magnitude exceeds
                    // 245.
                    if (gx * gx + gy * gy <= 245) continue;
                    ++strong;
                    const int s = gx * gy < 0 ? -1 : 1;
                    if (std::abs(gy) > std::abs(gx)) {
                        Sy += std::abs(gy);
                        Cx += s * std::abs(gx);
                    } else {
                        Sx += std::abs(gx);
                        Cy += s * std::abs(gy);
                    }
                }
            // For example, 12 strong samples of 85 each sum to 1020, which passes the 1008 check.
            if (strong < 12 || std::max(Sy, Sx) <= 1008) continue;
            int dR = 0, dC = 0;
            blockDirection(Sx, Sy, Cx, Cy, dR, dC);
            const int R = kBlock * b + 12, C = kBlock * a + 12;
            const int score = transitionScore(R, C, dR, dC);
            if (score <= 0) continue;
            int at = 0;
            // Blocks are inserted in descending score order, and an equal score goes after the
            // existing ones.
            while (at < c && BlockList[at].score >= score)
                ++at;
            for (int k = std::min(c, kMaxBlocks); k > at; --k)
                BlockList[k] = BlockList[k - 1];
            BlockList[at] = {score, R, C, dR, dC};
            if (c < kMaxBlocks) ++c;
        }
    // This loop also refines slot c or the spill slot. A zeroed record fails the bounds check in
    // refineBlock.
    for (int i = 0; i <= std::min(c, kMaxBlocks); ++i)
        refineBlock(BlockList[i]);

    std::memset(Regions, 0, sizeof(Regions));
    int n = 0;
    for (int i = 0; i < c; ++i) {
        const TBlockRecord& bi = BlockList[i];
        if (bi.score <= 0) continue;
        int count = 1, rowSum = bi.row, colSum = bi.col, total = bi.score, spread = 0;
        AbsPos P{bi.row, bi.col}, Q = P;
        for (int j = 0; j < i; ++j) {
            const TBlockRecord& bj = BlockList[j];
            if (bj.score <= 0) continue;
            const int x1 = (bj.col - bi.col) * bj.dirRow - (bj.row - bi.row) * bj.dirCol;
            const int x2 = (bj.col - bi.col) * bi.dirRow - (bj.row - bi.row) * bi.dirCol;
            // Each cross product measures the offset across a direction. With step (12, 0), x is
            // 12 times the column offset, so a block must lie within 11 columns.
            if (x1 < -143 || x1 > 143 || x2 < -143 || x2 > 143) continue;
            ++count;
            rowSum += bj.row;
            colSum += bj.col;
            total += bj.score;
            const AbsPos pj{bj.row, bj.col};
            const int dP = (pj.row - P.row) * (pj.row - P.row) + (pj.col - P.col) * (pj.col - P.col);
            const int dQ = (pj.row - Q.row) * (pj.row - Q.row) + (pj.col - Q.col) * (pj.col - Q.col);
            // P and Q track the two furthest members, and spread holds the squared distance
            // between them.
            if (dQ < dP && dP > spread) {
                Q = pj;
                spread = dP;
            } else if (dQ > spread) {
                P = pj;
                spread = dQ;
            }
        }
        int at = 0;
        // Only ranks 0..n are tried, so a total weaker than all of them is dropped.
        while (at <= n && Regions[at].Score >= total)
            ++at;
        if (at > n) continue;
        for (int k = n; k > at; --k)
            Regions[k] = Regions[k - 1];
        TScanlineInfo& reg = Regions[at];
        reg = TScanlineInfo{};
        reg.Score = total;
        reg.Row = rowSum / count;
        reg.Col = colSum / count;
        // The longer axis becomes 256 and the other is given in 256ths. For example, dr 30 and dc
        // 120 give DirRow 64. A single block keeps a zero direction.
        if (P.row != Q.row || P.col != Q.col) {
            const int dr = Q.row - P.row, dc = Q.col - P.col;
            if (std::abs(dr) < std::abs(dc)) {
                reg.DirRow = 256 * dr / dc;
                reg.DirCol = 256;
            } else {
                reg.DirCol = 256 * dc / dr;
                reg.DirRow = 256;
            }
        }
        // n stops growing at limit minus 2, and slot n takes the spill.
        if (n < limit - 2) ++n;
    }
    return n;
}
