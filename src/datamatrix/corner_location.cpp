// Corner location in the cell map: a marked spot is flooded, its extreme cells give three or
// four corners; decoded symbols are wiped from the map, failed outlines are kept as spots.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <initializer_list>

#include "datamatrix/TDMDecoder.h"

int SquareSize(TPOINTint a, TPOINTint b, TPOINTint c) {
    const int ur = a.row - b.row, uc = a.col - b.col;
    const int vr = c.row - b.row, vc = c.col - b.col;
    return (uc * vr - ur * vc) - std::abs(ur * vr + uc * vc);
}

namespace {

// Cell value, or 0 outside the map: a point computed from corners may lie off the map.
uint8_t CellAt(const TDMDecoder& d, int r, int c) {
    if (r < 0 || c < 0 || r >= d.CellMapRows || c >= d.CellMapCols) return 0;
    return d.CellRows[r][c];
}

TDMPoint ToPoint(TPOINTint p) {
    return TDMPoint{static_cast<float>(p.row), static_cast<float>(p.col)};
}

} // namespace

int TDMDecoder::GetSpotCorners(int cellRow, int cellCol, uint8_t bit) {
    CornerCount = 0;
    SpotCellCount = 0;
    if (cellRow < 0 || cellCol < 0 || cellRow >= CellMapRows || cellCol >= CellMapCols) return 0;
    // One stack entry a cell: the cell's place in the map as one flat array in the high half, row and
    // column packed (row << 16 | column) in the low half. A step to a neighbour is one addition to
    // both, and a popped cell is found in the map without a multiplication. Members are copied to
    // locals: a store through a byte pointer could otherwise change them, and they would be read again
    // after every cell.
    uint8_t* const map = CellMap;
    const int stride = CellMapCols, mapRows = CellMapRows;
    int cells = 0;
    uint64_t* const stack = SpotStack;
    const uint64_t place = static_cast<uint64_t>(static_cast<size_t>(cellRow) * stride + cellCol) << 32;
    map[place >> 32] &= static_cast<uint8_t>(~bit);
    stack[0] = place | static_cast<uint32_t>(cellRow) << 16 | static_cast<uint32_t>(cellCol);
    int top = 1;
    // What a step right and a step down add to an entry.
    const uint64_t right = uint64_t{1} << 32 | 1u;
    const uint64_t down = static_cast<uint64_t>(stride) << 32 | 0x10000u;
    // The extreme cells, packed like the low half of the stack entries.
    const uint32_t start = static_cast<uint32_t>(stack[0]);
    enum { Right, Top, Left, Bottom, TopRight, TopLeft, BottomLeft, BottomRight };
    uint32_t* const extreme = SpotExtremes;
    int minS = cellRow + cellCol, maxS = minS, minD = cellCol - cellRow, maxD = minD;
    int minRow = cellRow, maxRow = cellRow, minCol = cellCol, maxCol = cellCol;
    // Clears the bit of a neighbour that has it and stacks the neighbour; 1 when it had the bit.
    auto take = [&](uint64_t entry, uint8_t& cell) {
        if (!(cell & bit)) return 0;
        cell &= static_cast<uint8_t>(~bit);
        stack[top] = entry;
        top++;
        return 1;
    };
    // One unsigned test ends a flood both on an empty stack (top - 1 wraps) and on a full one. A flood
    // that stacks more than this many cells fails; each pop's four pushes stay in the stack.
    constexpr unsigned mostStacked = dm::stacksize - 8;
    // Outside a walled map each step checks the map's edge. The extremes are written only when they
    // move: they wait in memory and leave the registers to the bounds compared at every cell.
    auto floodChecked = [&]() {
        std::fill(extreme, extreme + 8, start);
        while (static_cast<unsigned>(top - 1) < mostStacked) {
            top--;
            const uint64_t wide = stack[top];
            const uint32_t entry = static_cast<uint32_t>(wide);
            const int r = static_cast<int>(entry >> 16), c = static_cast<int>(entry & 0xFFFF);
            const int s = r + c, d = c - r;
            if (s < minS) {
                minS = s;
                extreme[TopLeft] = entry;
            } else if (s > maxS) {
                maxS = s;
                extreme[BottomRight] = entry;
            }
            if (d < minD) {
                minD = d;
                extreme[BottomLeft] = entry;
            } else if (d > maxD) {
                maxD = d;
                extreme[TopRight] = entry;
            }
            cells++;
            // Right, left, below, above: the order decides which cell wins a tie for an extreme. Every
            // stacked cell lies inside the extremes so far, so a neighbour stacked to the right can only
            // widen the greatest column (Right), one to the left the least (Left), one below the greatest
            // row (Bottom) and one above the least (Top).
            uint8_t* const here = map + (wide >> 32);
            if (c + 1 < stride &&
                (take(wide + right, here[1]) & static_cast<int>(c + 1 > maxCol))) {
                maxCol = c + 1;
                extreme[Right] = entry + 1;
            }
            if (c > 0 && (take(wide - right, here[-1]) & static_cast<int>(c - 1 < minCol))) {
                minCol = c - 1;
                extreme[Left] = entry - 1;
            }
            if (r + 1 < mapRows &&
                (take(wide + down, here[stride]) & static_cast<int>(r + 1 > maxRow))) {
                maxRow = r + 1;
                extreme[Bottom] = entry + 0x10000u;
            }
            if (r > 0 &&
                (take(wide - down, here[-stride]) & static_cast<int>(r - 1 < minRow))) {
                minRow = r - 1;
                extreme[Top] = entry - 0x10000u;
            }
        }
        return top == 0;
    };
    // Inside a walled map (the recognition walk's) every marked cell has all four neighbours on the
    // map, so the steps need no edge checks. This flood keeps the eight bounds and extreme cells in
    // vectors, so that one rarely taken branch a cell finds whether any extreme moves, in place of
    // eight that mispredicted on texture. A cell's [s, -s, d, -d] below diagonal = [minS, -maxS, minD,
    // -maxD] in a lane makes it that lane's extreme (top left, bottom right, bottom left, top right);
    // its [c, -c, r, -r] above axis = [maxCol - 1, -minCol - 1, maxRow - 1, -minRow - 1] in a lane makes
    // its neighbour on that side (right, left, below, above) that lane's extreme when the neighbour is
    // stacked. Cells are stacked in the checked flood's order, so ties go the same way.
    auto floodWalled = [&]() {
        const ptrdiff_t rowStep = stride;
        const __m128i zero = _mm_setzero_si128();
        const __m128i negateOdd = _mm_set_epi32(-1, 0, -1, 0);
        const __m128i sideBit = _mm_set_epi32(8, 4, 2, 1);
        const __m128i sideStep = _mm_set_epi32(-0x10000, 0x10000, -1, 1);
        auto blend = [](__m128i keep, __m128i take, __m128i where) {
            return _mm_or_si128(_mm_and_si128(where, take), _mm_andnot_si128(where, keep));
        };
        __m128i diagonal = _mm_set_epi32(-maxD, minD, -maxS, minS);
        __m128i axis = _mm_set_epi32(-minRow - 1, maxRow - 1, -minCol - 1, maxCol - 1);
        __m128i diagonalCell = _mm_set1_epi32(static_cast<int>(start));
        __m128i axisCell = diagonalCell;
        while (static_cast<unsigned>(top - 1) < mostStacked) {
            top--;
            const uint64_t wide = stack[top];
            const uint32_t entry = static_cast<uint32_t>(wide);
            // [c, r, 0, 0] from the packed entry, then [c, -c, r, -r] and [s, -s, d, -d].
            const __m128i packed = _mm_cvtsi32_si128(static_cast<int>(entry));
            const __m128i ccrr = _mm_shuffle_epi32(_mm_unpacklo_epi16(packed, zero), _MM_SHUFFLE(1, 1, 0, 0));
            const __m128i place = _mm_sub_epi32(_mm_xor_si128(ccrr, negateOdd), negateOdd);
            const __m128i sums = _mm_add_epi32(_mm_shuffle_epi32(place, _MM_SHUFFLE(1, 0, 1, 0)),
                                               _mm_shuffle_epi32(place, _MM_SHUFFLE(2, 3, 3, 2)));
            const __m128i diagonalMoves = _mm_cmpgt_epi32(diagonal, sums);
            const __m128i axisReached = _mm_cmpgt_epi32(place, axis);
            cells++;
            uint8_t* const here = map + (wide >> 32);
            int taken = 0;
            if (here[1] & bit) {
                here[1] &= static_cast<uint8_t>(~bit);
                stack[top++] = wide + right;
                taken = 1;
            }
            if (here[-1] & bit) {
                here[-1] &= static_cast<uint8_t>(~bit);
                stack[top++] = wide - right;
                taken |= 2;
            }
            if (here[rowStep] & bit) {
                here[rowStep] &= static_cast<uint8_t>(~bit);
                stack[top++] = wide + down;
                taken |= 4;
            }
            if (here[-rowStep] & bit) {
                here[-rowStep] &= static_cast<uint8_t>(~bit);
                stack[top++] = wide - down;
                taken |= 8;
            }
            if ((_mm_movemask_ps(_mm_castsi128_ps(diagonalMoves)) |
                 (_mm_movemask_ps(_mm_castsi128_ps(axisReached)) & taken)) != 0) {
                const __m128i entries = _mm_shuffle_epi32(packed, 0);
                diagonal = blend(diagonal, sums, diagonalMoves);
                diagonalCell = blend(diagonalCell, entries, diagonalMoves);
                const __m128i sides = _mm_and_si128(_mm_shuffle_epi32(_mm_cvtsi32_si128(taken), 0), sideBit);
                const __m128i axisMoves = _mm_and_si128(axisReached, _mm_cmpeq_epi32(sides, sideBit));
                axis = blend(axis, place, axisMoves);
                axisCell = blend(axisCell, _mm_add_epi32(entries, sideStep), axisMoves);
            }
        }
        alignas(16) uint32_t cell[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(cell), diagonalCell);
        _mm_store_si128(reinterpret_cast<__m128i*>(cell + 4), axisCell);
        const int order[8] = {TopLeft, BottomRight, BottomLeft, TopRight, Right, Left, Bottom, Top};
        for (int i = 0; i < 8; i++)
            extreme[order[i]] = cell[i];
        return top == 0;
    };
    const TDMCellBounds& w = CellBounds;
    const bool walled = SpotMapWalled && cellRow >= w.firstRow && cellRow <= w.lastRow &&
                        cellCol >= w.firstCol && cellCol <= w.lastCol;
    const bool whole = walled ? floodWalled() : floodChecked();
    if (!whole) {
        SpotCellCount = cells;
        return 0;
    }
    SpotCellCount = cells;
    if (3 * SpotCellCount < 40) return 0;

    // Squareness at each extreme along the axis cycle and the diagonal cycle, both counter-clockwise.
    auto unpack = [](uint32_t entry) {
        return TPOINTint{static_cast<int>(entry >> 16), static_cast<int>(entry & 0xFFFF)};
    };
    const TPOINTint axis[4] = {unpack(extreme[Right]), unpack(extreme[Top]), unpack(extreme[Left]),
                               unpack(extreme[Bottom])};
    const TPOINTint diag[4] = {unpack(extreme[TopRight]), unpack(extreme[TopLeft]),
                               unpack(extreme[BottomLeft]), unpack(extreme[BottomRight])};
    int axisValue[4], diagValue[4];
    int best = 0, axisSum = 0, diagSum = 0;
    bool any = false;
    for (int i = 0; i < 4; i++) {
        axisValue[i] = SquareSize(axis[(i + 3) % 4], axis[i], axis[(i + 1) % 4]);
        diagValue[i] = SquareSize(diag[(i + 3) % 4], diag[i], diag[(i + 1) % 4]);
        axisSum += axisValue[i];
        diagSum += diagValue[i];
        for (int v : {axisValue[i], diagValue[i]})
            if (!any || v > best) {
                best = v;
                any = true;
            }
    }
    if (best < 20) return 0;
    FourthCornerFound = 0;
    const bool useAxis = axisSum > diagSum;
    const TPOINTint* cycle = useAxis ? axis : diag;
    const int* value = useAxis ? axisValue : diagValue;
    int vertex = -1;
    for (int i = 0; i < 4; i++)
        if (value[i] > 0 && (vertex < 0 || value[i] > value[vertex])) vertex = i;
    // A spot whose chosen cycle has no positive corner gives no outline.
    if (vertex < 0) return 0;
    LCorners[0] = ToPoint(cycle[(vertex + 3) % 4]);
    LCorners[1] = ToPoint(cycle[vertex]);
    LCorners[2] = ToPoint(cycle[(vertex + 1) % 4]);
    CornerCount = 3;
    const int opposite = (vertex + 2) % 4;
    if (value[opposite] >= (2 * best) / 3) {
        LCorners[3] = ToPoint(cycle[opposite]);
        FourthCornerFound = 1;
        CornerCount = 4;
    }
    return 0;
}

bool TDMDecoder::CornersToDibit(uint8_t bit) {
    TDMPoint* p = LCorners;
    if (CornerCount == 3) {
        p[3] = TDMPoint{p[2].row + p[0].row - p[1].row, p[2].col + p[0].col - p[1].col};
        CornerCount = 4;
    }
    if (CellAt(*this, static_cast<int>(p[0].row + p[2].row) / 2, static_cast<int>(p[0].col + p[2].col) / 2) ==
            0 &&
        CellAt(*this, static_cast<int>(p[1].row + p[3].row) / 2, static_cast<int>(p[1].col + p[3].col) / 2) ==
            0)
        return false;
    for (int i = 0; i < 4; i++) {
        float r = 3.0f * p[i].row + 0.5f, c = 3.0f * p[i].col + 0.5f;
        if (r < 1)
            r = 1;
        else if (r >= static_cast<float>(WorkHeight - 1))
            r = static_cast<float>(WorkHeight - 2);
        if (c < 1)
            c = 1;
        else if (c >= static_cast<float>(WorkWidth - 1))
            c = static_cast<float>(WorkWidth - 2);
        p[i] = TDMPoint{r, c};
    }
    if (bit == dm::C_Flag) {
        InkLevel = Define_InV_OutV();
        if (InkLevel != 0 && InkLevel != 255) return false;
    } else if (bit == dm::B_Flag) {
        InkLevel = 0;
    } else if (bit == dm::W_Flag) {
        InkLevel = 255;
    }
    PaperLevel = static_cast<uint8_t>(~InkLevel);
    return true;
}

namespace {

void ClearSpot(TDMSpot& spot) {
    spot = TDMSpot{};
}

TDMPoint SpotCentre(const TDMSpot& s) {
    return TDMPoint{(s.corners[0].row + s.corners[1].row + s.corners[2].row + s.corners[3].row) / 4,
                    (s.corners[0].col + s.corners[1].col + s.corners[2].col + s.corners[3].col) / 4};
}

} // namespace

int TDMDecoder::ClearCBitRect() {
    float minR = Corners[0].row, maxR = minR, minC = Corners[0].col, maxC = minC;
    for (const TDMPoint& p : Corners) {
        minR = p.row < minR ? p.row : minR;
        maxR = p.row > maxR ? p.row : maxR;
        minC = p.col < minC ? p.col : minC;
        maxC = p.col > maxC ? p.col : maxC;
    }
    int r0 = static_cast<int>(minR / 3) - 2, r1 = static_cast<int>(maxR / 3) + 2;
    int c0 = static_cast<int>(minC / 3) - 2, c1 = static_cast<int>(maxC / 3) + 2;
    r0 = r0 < CellBounds.firstRow ? CellBounds.firstRow : r0;
    c0 = c0 < CellBounds.firstCol ? CellBounds.firstCol : c0;
    r1 = r1 > CellBounds.lastRow ? CellBounds.lastRow : r1;
    c1 = c1 > CellBounds.lastCol ? CellBounds.lastCol : c1;
    if (CellAt(*this, (r0 + r1) / 2, (c0 + c1) / 2) == 0) return dm::AlreadyMarked;
    int cr[4], cc[4];
    for (int i = 0; i < 4; i++) {
        cr[i] = static_cast<int>(Corners[i].row / 3);
        cc[i] = static_cast<int>(Corners[i].col / 3);
    }
    const int64_t margin = 2 * ((r1 - r0) + (c1 - c0));
    static constexpr int from[4] = {3, 0, 1, 2};
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            bool inside = true;
            for (int s = 0; s < 4 && inside; s++) {
                const int j = from[s], k = (j + 1) % 4;
                const int64_t side = static_cast<int64_t>(r - cr[j]) * (cc[k] - cc[j]) -
                                     static_cast<int64_t>(c - cc[j]) * (cr[k] - cr[j]);
                inside = side <= margin;
            }
            if (inside && r >= 0 && c >= 0 && r < CellMapRows && c < CellMapCols) CellRows[r][c] = 0;
        }

    int firstRemoved = -1, kept = 0;
    for (int i = 0; i < SpotCandidateCount; i++) {
        const TDMPoint m = SpotCentre(SpotCandidates[i]);
        if (CellAt(*this, static_cast<int>(m.row) / 3, static_cast<int>(m.col) / 3) != 0) {
            if (kept != i) {
                SpotCandidates[kept] = SpotCandidates[i];
                ClearSpot(SpotCandidates[i]);
            }
            kept++;
        } else {
            ClearSpot(SpotCandidates[i]);
            if (firstRemoved < 0) firstRemoved = i;
        }
    }
    SpotCandidateCount = kept;
    return firstRemoved >= 0 ? firstRemoved : SpotCandidateCount;
}

int TDMDecoder::CollectSpotCorners() {
    if (DeepSearch != 1) return 0;
    const TDMPoint* p = LCorners;
    const TDMPoint m{(p[0].row + p[1].row + p[2].row + p[3].row) / 4,
                     (p[0].col + p[1].col + p[2].col + p[3].col) / 4};
    if (CellAt(*this, static_cast<int>(m.row) / 3, static_cast<int>(m.col) / 3) == 0) return 0;
    if (SpotCandidateCount == 0)
        for (TDMSpot& s : SpotCandidates)
            ClearSpot(s);
    const int area = static_cast<int>(p[0].col - p[1].col) * static_cast<int>(p[2].row - p[1].row) -
                     static_cast<int>(p[0].row - p[1].row) * static_cast<int>(p[2].col - p[1].col);
    int pos = SpotCandidateCount;
    for (int i = 0; i < SpotCandidateCount; i++)
        if (SpotCandidates[i].area < area) {
            pos = i;
            break;
        }
    if (pos >= dm::maxspotQ || area < 120) return 0;

    // An outline that repeats a kept spot of about the same area, centre and corners is not kept twice.
    int k = pos;
    int diff = area - SpotCandidates[pos].area;
    if (pos > 0 && SpotCandidates[pos - 1].area - area < diff) {
        k = pos - 1;
        diff = SpotCandidates[pos - 1].area - area;
    }
    const float qr = m.row - static_cast<float>(static_cast<int>(p[1].row));
    const float qc = m.col - static_cast<float>(static_cast<int>(p[1].col));
    const int q = static_cast<int>(qc * qc + qr * qr);
    const float f = q > 4095 ? static_cast<float>(q / 4096) : 1.0f;
    auto dist2 = [](TDMPoint a, TDMPoint b) {
        return (a.row - b.row) * (a.row - b.row) + (a.col - b.col) * (a.col - b.col);
    };
    const TDMSpot& near = SpotCandidates[k];
    if (0.04f * static_cast<float>(q) >= static_cast<float>(diff) && dist2(m, SpotCentre(near)) < 0.015f * f)
        for (int i = 0; i < 4; i++) {
            const int j = (i + 2) % 4;
            if (dist2(p[i], near.corners[i]) < 0.012f * f && dist2(p[j], near.corners[j]) < 0.012f * f)
                return 0;
        }

    for (int i = dm::maxspotQ - 1; i > pos; i--)
        SpotCandidates[i] = SpotCandidates[i - 1];
    TDMSpot& spot = SpotCandidates[pos];
    std::memcpy(spot.corners, p, sizeof spot.corners);
    spot.area = area;
    spot.inkLevel = InkLevel;
    if (SpotCandidateCount < dm::maxspotQ) SpotCandidateCount++;
    return 0;
}

bool TDMDecoder::SpotNearCallerEdge() const {
    // Corners of a cut symbol's spot stay within a quarter of its side of the edge that cuts it (the
    // outline refinement moves them no further); the fixed part covers small spots.
    constexpr float leastReach = 2.0f * dm::frameWidth;
    constexpr float sideShare = 0.25f;
    const TDMPoint* p = LCorners;
    const TDMPoint fourth =
        CornerCount == 3 ? TDMPoint{p[2].row + p[0].row - p[1].row, p[2].col + p[0].col - p[1].col} : p[3];
    float top = fourth.row, bottom = fourth.row, left = fourth.col, right = fourth.col;
    for (int i = 0; i < 3; i++) {
        top = std::min(top, p[i].row);
        bottom = std::max(bottom, p[i].row);
        left = std::min(left, p[i].col);
        right = std::max(right, p[i].col);
    }
    // Cells are 3 x 3 working pixels; the working image is halved at effort 1 and again on the
    // dot-peen path, and the frame with it.
    const float scale = (OptMode.SearchEffort == 1 ? 0.5f : 1.0f) * (DotPeenActive ? 0.5f : 1.0f);
    const float margin = static_cast<float>(FrameWidth) * scale;
    top *= 3;
    bottom *= 3;
    left *= 3;
    right *= 3;
    const float reach = std::max(leastReach * scale, sideShare * std::max(bottom - top, right - left));
    const float height = static_cast<float>(WorkHeight), width = static_cast<float>(WorkWidth);
    const float distance = std::min(std::min(top - margin, left - margin),
                                    std::min(height - margin - bottom, width - margin - right));
    return distance <= reach;
}
