#include "PDF417/qsort.h"

#include <cstring>

namespace {

// Ranges this short are finished by moving the largest element to the end, which beats the partition
// overhead on the handful of hits a scan line gives.
constexpr int ShortRange = 8;
// Every pending range is at most half of its parent, so 64 levels cover any int count.
constexpr int StackDepth = 64;

void SwapBytes(char* a, char* b, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

} // namespace

void QSORT(void* base, int count, size_t size, int (*compare)(const void*, const void*)) {
    if (count < 2 || base == nullptr || size == 0) return;
    char* data = static_cast<char*>(base);
    auto at = [&](int i) { return data + static_cast<size_t>(i) * size; };
    int loStack[StackDepth], hiStack[StackDepth];
    int depth = 0;
    int lo = 0, hi = count - 1;
    for (;;) {
        if (hi - lo + 1 <= ShortRange) {
            for (int end = hi; end > lo; --end) {
                int largest = lo;
                for (int i = lo + 1; i <= end; ++i)
                    if (compare(at(i), at(largest)) > 0) largest = i;
                if (largest != end) SwapBytes(at(largest), at(end), size);
            }
        } else {
            int mid = lo + (hi - lo) / 2;
            // Median of first, middle and last becomes the pivot at lo.
            if (compare(at(mid), at(lo)) < 0) SwapBytes(at(mid), at(lo), size);
            if (compare(at(hi), at(lo)) < 0) SwapBytes(at(hi), at(lo), size);
            if (compare(at(hi), at(mid)) < 0) SwapBytes(at(hi), at(mid), size);
            SwapBytes(at(mid), at(lo), size);
            int i = lo, j = hi + 1;
            for (;;) {
                do
                    ++i;
                while (i <= hi && compare(at(i), at(lo)) < 0);
                do
                    --j;
                while (j > lo && compare(at(j), at(lo)) > 0);
                if (i >= j) break;
                SwapBytes(at(i), at(j), size);
            }
            SwapBytes(at(lo), at(j), size);
            // Smaller side first; the larger waits on the stack.
            int leftLo = lo, leftHi = j - 1, rightLo = j + 1, rightHi = hi;
            bool leftSmaller = leftHi - leftLo < rightHi - rightLo;
            int pushLo = leftSmaller ? rightLo : leftLo, pushHi = leftSmaller ? rightHi : leftHi;
            int nextLo = leftSmaller ? leftLo : rightLo, nextHi = leftSmaller ? leftHi : rightHi;
            if (pushLo < pushHi && depth < StackDepth) {
                loStack[depth] = pushLo;
                hiStack[depth] = pushHi;
                ++depth;
            }
            if (nextLo < nextHi) {
                lo = nextLo;
                hi = nextHi;
                continue;
            }
        }
        if (depth == 0) return;
        --depth;
        lo = loStack[depth];
        hi = hiStack[depth];
    }
}
