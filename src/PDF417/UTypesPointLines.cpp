/*
 * Fixed-capacity lists of points, lines and oriented lines, plus the line comparison and the
 * height sort. A list allocates only when Clear(n) asks for more than it holds; otherwise it just
 * resets Count. Add reports false instead of growing. T_VECTORS builds a line in the working slot
 * Last(), and Add commits it by moving Count past it.
 */
#include "PDF417/UTypesPointLines.h"

#include <cassert>
#include <cstring>
#include <new>

#include "PDF417/qsort.h"

bool TVECTOR::operator==(const TVECTOR& o) const {
    // Only the four coordinates are compared, not the set flags or the width data.
    constexpr float same = 0.1f; // ends that moved by at most this much count as unchanged
    return std::fabs(Row - o.Row) <= same && std::fabs(Col - o.Col) <= same &&
           std::fabs(Row2 - o.Row2) <= same && std::fabs(Col2 - o.Col2) <= same;
}

void T_POINTS::Clear(int n) {
    // Reallocation discards the old items, while a smaller n keeps the larger buffer.
    if (n > Capacity) {
        Items.reset(new TPOINT[n]());
        Capacity = n;
    }
    Count = 0;
}

bool T_POINTS::Add(float x, float y, float w) {
    if (Count >= Capacity) return false;
    Items[Count++] = TPOINT(x, y, w);
    return true;
}

void T_VECTORS::Clear(int n) {
    if (n > Capacity) {
        Items.reset(new TVECTOR[n + 1]()); // the working line sits after the last committed one
        Capacity = n;
    }
    Count = 0;
}

// The new working slot is not cleared here; it keeps what it held until InitLast.
bool T_VECTORS::Add() {
    if (Count >= Capacity) return false;
    ++Count;
    return true;
}

TVECTOR& T_VECTORS::operator[](int i) {
    assert(i >= 0 && "Index>=0");
    assert(i < Capacity && "Index<MaxCount");
    return Items[i];
}

static int CompareLinesH(const void* a, const void* b) {
    // Longest first; differences under one row count as equal.
    const auto* la = static_cast<const TVECTOR*>(a);
    const auto* lb = static_cast<const TVECTOR*>(b);
    // The difference is truncated toward zero, so heights 12.9 and 12.1 compare equal. Heights 12
    // against 15 give 3, which puts the longer line first.
    return static_cast<int>(std::fabs(lb->getHig()) - std::fabs(la->getHig()));
}

void T_VECTORS::SortLines_H() {
    // Only the committed lines are sorted; the working line at Count stays where it is.
    QSORT(Items.get(), Count, sizeof(TVECTOR), CompareLinesH);
}

void T_TM_VECTORS::Clear(int n) {
    if (n > Capacity) {
        Items.reset(new T_TM_VECTOR[n]());
        Capacity = n;
    }
    Count = 0;
}

bool T_TM_VECTORS::Add(int transp, int mirror, const TVECTOR& line) {
    if (Count >= Capacity) return false;
    Items[Count].TTransp = transp;
    Items[Count].TMirrors = mirror;
    Items[Count].line = line;
    Items[Count].Pair = -1;
    ++Count;
    return true;
}

T_TM_VECTOR& T_TM_VECTORS::operator[](int i) {
    assert(i >= 0 && "Index>=0");
    assert(i < Capacity && "Index<MaxCount");
    return Items[i];
}
