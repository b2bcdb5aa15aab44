// Growing the block levels out from the seeds skips a block it turned down earlier in the same sweep
// until a block next to it joins the list. The grown blocks and their levels must be what judging every
// block each time it is reached gives: on noise (many blocks turned down and reached again), modules
// on a gradient, a symbol in one corner of even paper, grids of fewer than 16 blocks (nothing is turned
// down), one row or one column of blocks, and the half-scale search. The seed criteria the growing
// starts from must be the plain neighbourhood count's on the same images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "block_page.h"
#include "datamatrix/TDMDecoder.h"

namespace {

// Each case draws one page with DrawBlockPage from its size and kind, and both tests run on it
// with the given search effort and no frame.
struct GrowCase {
    const char* name;
    int rows, cols;
    int kind;   // 0 noise, 1 modules on a gradient, 2 modules in one corner on even paper, 3 patches
    int effort; // 1 searches the half-scale image
};

// The block list as plain growing keeps it: every block judged each time a listed neighbour reaches it.
constexpr int kListCapacity = 16000;

// Plain reference for the block list. It writes its entries into the decoder's own FillStackRows
// and FillStackCols arrays and marks each in BlockGrown, so seeds() must run before grow(), and
// the decoder's level arrays are changed in place.
struct PlainList {
    TDMDecoder& d;
    int size = 0;

    // Row-major index into the per-block arrays: with 20 block columns, block (2, 3) is 43.
    int at(int r, int c) const { return r * d.BlockCols + c; }

    // Once kListCapacity entries are held, the block is neither marked nor listed, and the false
    // return stops seeding or growing.
    bool append(int r, int c) {
        if (size >= kListCapacity) return false;
        d.BlockGrown[at(r, c)] = 1;
        d.FillStackRows[size] = static_cast<int16_t>(r);
        d.FillStackCols[size] = static_cast<int16_t>(c);
        ++size;
        return true;
    }

    // Takes blocks in falling BlockCrit order; ties go to the lower index because only a strictly
    // greater criterion replaces the best. Each taken block is set to -101, so it is never taken
    // twice and BlockCrit is used up.
    void seeds() {
        const int blocks = d.BlockRows * d.BlockCols;
        int threshold = 100, leastSeeds = 8;
        for (;;) {
            int best = -1;
            for (int k = 0; k < blocks; ++k)
                if (d.BlockCrit[k] > 0 && (best < 0 || d.BlockCrit[k] > d.BlockCrit[best])) best = k;
            if (best < 0) return;
            const int crit = d.BlockCrit[best];
            d.BlockCrit[best] = -101;
            // Below the threshold, with more than leastSeeds seeds, the cut-off is reconsidered.
            // For 1200 blocks leastSeeds becomes min(23, 1200/32 + 8) = 23. Ten seeds at criterion
            // 95 then go on, with the threshold lowered to 85.
            if (crit < threshold && size > leastSeeds) {
                // Grids of under 64 blocks stop at the first criterion below 100 once more than
                // eight seeds are held.
                if (blocks < 64) return;
                leastSeeds = std::min(23, std::max(leastSeeds, blocks / 32 + 8));
                if (size > leastSeeds + 1) return;
                threshold = crit - 10;
                if (threshold < 60) return;
            }
            if (!append(best / d.BlockCols, best % d.BlockCols) || size >= kListCapacity) return;
        }
    }

    // Two sweeps over the list. Because the loop re-reads size, blocks appended during a sweep are
    // themselves visited in that sweep. A neighbour that is turned down is judged afresh each time
    // another listed block reaches it.
    void grow() {
        for (int sweep = 1; sweep <= 2; ++sweep)
            for (int e = 0; e < size; ++e)
                for (int k = 0; k < 8; ++k) {
                    // dm::aroundi8 and dm::aroundj8 give the eight neighbour offsets; neighbours
                    // off the grid or already grown are skipped.
                    const int nr = d.FillStackRows[e] + dm::aroundi8[k];
                    const int nc = d.FillStackCols[e] + dm::aroundj8[k];
                    if (nr < 0 || nr >= d.BlockRows || nc < 0 || nc >= d.BlockCols) continue;
                    const int n = at(nr, nc);
                    if (d.BlockGrown[n]) continue;
                    const int mid = d.BlockMid[n];
                    int L = d.BlockLight[n], D = d.BlockDark[n];
                    // A block with its own middle level counts its own levels as one sample of the
                    // average, and only such a block tallies similar and dissimilar neighbours.
                    int SL = mid > 0 ? L : 0, SD = mid > 0 ? D : 0, count = mid > 0 ? 1 : 0;
                    int maxL = D >= 0 ? L : 0, minD = D >= 0 ? D : 255;
                    // Similarity band is 18% of the block's own light-to-dark span, truncated.
                    const int t = static_cast<int>((L - D) * 0.18);
                    int similar = 0, dissimilar = 0;
                    // The 3x3 window includes the block itself. It adds no average sample, since
                    // it is not grown, but its levels can widen maxL and minD.
                    for (int i = nr - 1; i <= nr + 1; ++i)
                        for (int j = nc - 1; j <= nc + 1; ++j) {
                            if (i < 0 || i >= d.BlockRows || j < 0 || j >= d.BlockCols) continue;
                            const int m = at(i, j);
                            if (d.BlockGrown[m]) {
                                SL += d.BlockLight[m];
                                SD += d.BlockDark[m];
                                ++count;
                                if (mid > 0) ++(std::abs(mid - d.BlockMid[m]) < t ? similar : dissimilar);
                            }
                            if (d.BlockLight[m] >= 0 && d.BlockDark[m] >= 0) {
                                maxL = std::max(maxL, static_cast<int>(d.BlockLight[m]));
                                minD = std::min(minD, static_cast<int>(d.BlockDark[m]));
                            }
                        }
                    if (count == 0) continue;
                    // Dark averages get one added. lateL and lateD fold the window's extreme light
                    // and dark in as one extra sample.
                    const int aL = SL / count, aD = SD / count + 1;
                    const int lateL = (SL + maxL) / (count + 1), lateD = (SD + minD) / (count + 1) + 1;
                    bool accept = false;
                    // Six similar grown neighbours keep the block's own levels. While the list
                    // holds under 16 blocks, the plain averages are taken outright.
                    if (similar >= 6) {
                        accept = true;
                    } else if (size < 16) {
                        L = aL;
                        D = aD;
                        accept = true;
                    } else if (count > 1 && (D < 0 || mid != -1)) {
                        // When the window's extremes span more than 7/4 of the average span,
                        // levels move halfway towards them. For example, aL 150 and aD 101 give
                        // 7*49/4 = 85, so an extreme span of 100 sets L = (150 + maxL) / 2.
                        if (count > 2 && (7 * (aL - aD)) / 4 < maxL - minD) {
                            L = (aL + maxL) / 2;
                            D = (aD + minD + 1) / 2;
                            accept = true;
                        } else if (D < aD || aL < L) {
                            L = lateL;
                            D = lateD;
                            accept = sweep == 2;
                        } else {
                            // Otherwise the block keeps its own levels unless it has fewer than
                            // two similar or more than one dissimilar neighbour.
                            if (similar < 2 || dissimilar > 1) {
                                L = aL;
                                D = aD;
                            }
                            accept = true;
                        }
                    } else if (count > 1) {
                        if (9 * L < aD + 8 * aL) {
                            if (9 * D <= aL + 8 * aD) {
                                D = (aD + D + 1) / 2;
                                L = aL;
                            }
                        } else {
                            L = (aL + L) / 2;
                            D = aD;
                        }
                        if (L - D < 5) {
                            L = lateL;
                            D = lateD;
                            accept = sweep == 2;
                        } else {
                            accept = true;
                        }
                    }
                    if (!accept) continue;
                    // Middle level is the integer midpoint of the accepted dark and light, stored
                    // before the block is listed.
                    d.BlockMid[n] = static_cast<int16_t>((D + L) / 2);
                    d.BlockLight[n] = static_cast<int16_t>(L);
                    d.BlockDark[n] = static_cast<int16_t>(D);
                    // A full list ends the whole growing, not just this neighbour.
                    if (!append(nr, nc)) return;
                }
    }
};

// Each block's seed criterion as a plain count over its neighbourhood: which neighbours have levels,
// how many agree with the block's middle level and how many reversals those hold.
void PlainCriteria(TDMDecoder& d, std::vector<int>& crit) {
    // Blocks without a middle level, or with at most one reversal of their own, keep -50 and are
    // never seeds.
    crit.assign(static_cast<size_t>(d.BlockRows * d.BlockCols), -50);
    for (int r = 0; r < d.BlockRows; ++r)
        for (int c = 0; c < d.BlockCols; ++c) {
            const int k = r * d.BlockCols + c;
            if (d.BlockMid[k] < 0) continue;
            const int own = d.BlockCrossings[k];
            // Agreement band is the block size plus 18% of the block's grey range.
            const int tolerance = static_cast<int>(d.BlockSize + 0.18 * (d.BlockMax[k] - d.BlockMin[k]));
            int sum = own, all = 0, lit = 0, similar = 0, similarMids = 0, dissimilar = 0, far = 0;
            for (int i = r - 1; i <= r + 1; ++i)
                for (int j = c - 1; j <= c + 1; ++j) {
                    if (i < 0 || i >= d.BlockRows || j < 0 || j >= d.BlockCols) continue;
                    const int m = i * d.BlockCols + j;
                    ++all;
                    if (d.BlockLight[m] >= 0) ++lit;
                    // The block itself and neighbours without a middle level still count in all
                    // and lit, but not in the agreement tallies.
                    if (m == k || d.BlockMid[m] < 0) continue;
                    if (std::abs(d.BlockMid[k] - d.BlockMid[m]) <= tolerance) {
                        sum += d.BlockCrossings[m];
                        ++similar;
                        similarMids += d.BlockMid[m];
                    } else {
                        ++dissimilar;
                        far += d.BlockCrossings[m];
                    }
                }
            if (own <= 1) continue;
            int bonus = 0;
            // The bonus needs dissimilar neighbours averaging at most two reversals each, and more
            // than half the window's blocks with a light level.
            if (far <= 2 * dissimilar && all < 2 * lit) {
                if (similar > 3 && (dissimilar + similar) * own >= far + sum + 1)
                    bonus = 21;
                else if (dissimilar == 0)
                    bonus = 20;
            }
            // Penalty for the block's middle level straying from its similar neighbours' mean,
            // plus a reward for their number. Three similar mids summing 12 away over a tolerance
            // of 24 give -16*12/24 + 32 = 24, contributing 24/4 = 6.
            int dev = -16 * std::abs(d.BlockMid[k] * similar - similarMids) / tolerance;
            dev += similar >= 3 ? 32 : similar == 2 ? 27 : similar == 1 ? 16 : 0;
            // Integer divisions truncate before the final scaling by 4.
            crit[static_cast<size_t>(k)] = (bonus + (sum - far) / d.MaxCrossings + dev / 4) * 4;
        }
}

class DmBlockGrow : public ::testing::TestWithParam<GrowCase> {};

// The criteria of every block, on the edges and corners of the grid too, are the plain count's.
TEST_P(DmBlockGrow, CriteriaEqualThePlainNeighbourhoodCount) {
    const GrowCase& c = GetParam();
    std::vector<uint8_t> image;
    std::vector<uint8_t*> rows;
    DrawBlockPage(c.kind, c.rows, c.cols, image, rows);
    auto d = std::make_unique<TDMDecoder>(c.rows, c.cols);
    d->OptMode.SearchEffort = c.effort;
    d->FrameWidth = 0;
    ASSERT_EQ(d->InitBits(c.rows, c.cols, rows.data()), 0);
    d->SmoothFax();
    d->SetLoInfo();
    d->CalcLoContrast();
    d->SetLoCrits();
    std::vector<int> want;
    PlainCriteria(*d, want);
    int wrong = 0, positive = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        positive += want[k] > 0;
        if (d->BlockCrit[k] != want[k] && ++wrong <= 3)
            ADD_FAILURE() << "block " << k / static_cast<size_t>(d->BlockCols) << ","
                          << k % static_cast<size_t>(d->BlockCols) << ": " << d->BlockCrit[k] << " / "
                          << want[k];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(positive, 0);
}

// One decoder runs ExploreImage; the reference runs the same steps up to the criteria, then the
// plain seeding and growing. Grown flags and all three levels must match block by block.
TEST_P(DmBlockGrow, EqualJudgingEveryBlockEachTime) {
    const GrowCase& c = GetParam();
    std::vector<uint8_t> image;
    std::vector<uint8_t*> rows;
    auto d = std::make_unique<TDMDecoder>(c.rows, c.cols);
    auto ref = std::make_unique<TDMDecoder>(c.rows, c.cols);
    for (TDMDecoder* x : {d.get(), ref.get()}) {
        // Each decoder smooths its own copy of the image.
        DrawBlockPage(c.kind, c.rows, c.cols, image, rows);
        x->OptMode.SearchEffort = c.effort;
        x->FrameWidth = 0;
        ASSERT_EQ(x->InitBits(c.rows, c.cols, rows.data()), 0);
        if (x == d.get()) {
            ASSERT_EQ(d->ExploreImage(), 0);
        } else {
            ref->SmoothFax();
            ref->SetLoInfo();
            ref->CalcLoContrast();
            ref->SetLoCrits();
            PlainList list{*ref};
            list.seeds();
            list.grow();
        }
    }
    ASSERT_EQ(d->BlockRows, ref->BlockRows);
    ASSERT_EQ(d->BlockCols, ref->BlockCols);
    const int blocks = d->BlockRows * d->BlockCols;
    int grown = 0, wrong = 0;
    // Growth counted on the reference must be non-zero, so the cases cannot pass with nothing
    // grown.
    for (int k = 0; k < blocks; ++k) {
        grown += ref->BlockGrown[k];
        if (d->BlockGrown[k] == ref->BlockGrown[k] && d->BlockLight[k] == ref->BlockLight[k] &&
            d->BlockDark[k] == ref->BlockDark[k] && d->BlockMid[k] == ref->BlockMid[k])
            continue;
        if (++wrong <= 3)
            ADD_FAILURE() << "block " << k / d->BlockCols << "," << k % d->BlockCols << ": grown "
                          << int{d->BlockGrown[k]} << " / " << int{ref->BlockGrown[k]} << ", levels "
                          << d->BlockDark[k] << ".." << d->BlockMid[k] << ".." << d->BlockLight[k] << " / "
                          << ref->BlockDark[k] << ".." << ref->BlockMid[k] << ".." << ref->BlockLight[k];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(grown, 0);
}

// Case names become the test name suffixes.
INSTANTIATE_TEST_SUITE_P(
    Images, DmBlockGrow,
    ::testing::Values(GrowCase{"Noise640", 480, 640, 0, 0}, GrowCase{"Noise1920", 1080, 1920, 0, 0},
                      GrowCase{"ModulesOddSize", 251, 333, 1, 0}, GrowCase{"CornerSymbol", 600, 800, 2, 0},
                      GrowCase{"Patches640", 480, 640, 3, 0}, GrowCase{"Patches1920", 1080, 1920, 3, 0},
                      GrowCase{"FewBlocks", 90, 110, 3, 0}, GrowCase{"OneBlockRow", 30, 1500, 3, 0},
                      GrowCase{"OneBlockColumn", 1500, 30, 1, 0}, GrowCase{"HalfScale", 481, 643, 3, 1}),
    [](const ::testing::TestParamInfo<GrowCase>& info) { return info.param.name; });

} // namespace
