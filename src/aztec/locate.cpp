// Candidate bullseye centres: the deepest regions of the depth map, each reduced to the centroid of the
// connected region of one colour that holds it.

#include <emmintrin.h>

#include "aztec/T_AZ_Options.h"

namespace az {

namespace {

// Stack entries the fill may grow to before it stops pushing (the stack holds 2009: room for the
// three extra neighbours pushed at the limit).
constexpr int inpSize = 2000;
// Depth values at and above this are fill marks, not depths.
constexpr int takenDepth = 200;
constexpr unsigned char filledMark = 255;
constexpr unsigned char centroidMark = 254;
// A depth-map maximum above this is a full-range bullseye candidate whose light ring one level
// up also seeds a fill.
constexpr int fullRangeDepth = 6;
constexpr int maxCenters = 5;

} // namespace

int T_AZ_Options::FindCenter() {
    CenterCount = 0;
    const bool ringSeeds = FMaxx > fullRangeDepth;
    // A noise block holds only border depths (0 or 1) and seeds nothing.
    auto visit = [&](int r, int c) {
        if (NoiseInBlockRow[r / 32] && IsNoise(r, c)) return;
        // Read afresh: a fill started here may have marked pixels not yet visited.
        if (ringSeeds && Depth[r][c] == FMaxx - 1) ExploreCenter(r, c);
        if (Depth[r][c] == FMaxx) ExploreCenter(r, c);
    };
    // Nearly every pixel is shallower than the seeds: sixteen at a time are passed over when none of
    // them is a seed at the moment the scan reaches them.
    constexpr int lanes = 16;
    const __m128i deepest = _mm_set1_epi8(static_cast<char>(FMaxx));
    const __m128i ring = _mm_set1_epi8(static_cast<char>(ringSeeds ? FMaxx - 1 : FMaxx));
    // Rows no deeper than the seeds' depth, as the depth map left them, are passed over whole.
    const int seedDepth = ringSeeds ? FMaxx - 1 : FMaxx;
    for (int r = ImageRows - 1; r >= 0; --r) {
        if (RowDeepest[r] < seedDepth) continue;
        const unsigned char* d = Depth[r];
        int c = ImageCols - 1;
        for (; c >= 0 && (c + 1) % lanes != 0; --c)
            visit(r, c);
        const unsigned char* noise = NoiseInBlockRow[r / 32] ? NoiseBlock[r / 32] : nullptr;
        for (; c >= 0; c -= lanes) {
            if (noise != nullptr && noise[c / 32]) {
                c = c / 32 * 32 + lanes - 1; // the block's first sixteen: the loop steps past the block
                continue;
            }
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + c + 1 - lanes));
            if (_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(block, deepest), _mm_cmpeq_epi8(block, ring))) == 0)
                continue;
            for (int k = c; k > c - lanes; --k)
                visit(r, k);
        }
    }
    return CenterCount;
}

int T_AZ_Options::ExploreCenter(int row, int col) {
    SumRow = SumCol = FillCount = 0;
    V_FAB4Rx(col, row);
    if (FillCount < 1) return 0;
    const int r = static_cast<int>(SumRow / FillCount);
    const int c = static_cast<int>(SumCol / FillCount);
    Depth[r][c] = centroidMark;
    Center[CenterCount] = T_int_Point(c, r);
    if (CenterCount < maxCenters) ++CenterCount;
    return 1;
}

void T_AZ_Options::V_FAB4Rx(int x, int y) {
    const unsigned char colour = BW[y][x];
    int sp = 0;
    FillStack[0] = T_int_Point(x, y);
    while (sp >= 0) {
        const T_int_Point p = FillStack[sp];
        unsigned char* depth = &Depth[p.y][p.x];
        if (BW[p.y][p.x] != colour || *depth >= takenDepth) {
            --sp;
            continue;
        }
        *depth = filledMark;
        SumRow += p.y;
        SumCol += p.x;
        ++FillCount;
        if (sp >= inpSize) continue;
        const T_int_Point next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        int top = sp - 1;
        for (const T_int_Point& q : next)
            if (InRowCol(q)) FillStack[++top] = q;
        sp = top;
    }
}

} // namespace az
