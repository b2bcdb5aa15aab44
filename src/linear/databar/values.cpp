// DataBar widths, character values and long arithmetic.
#include "linear/databar/values.h"

#include "linear/decoder.h"

const int Long1597[LongMaxL] = {7, 9, 5, 1};
const int Long4537077[LongMaxL] = {7, 7, 0, 7, 3, 5, 4};
const int Long2013571[LongMaxL] = {1, 7, 5, 3, 1, 0, 2};

// The first element starts at 1 and each next width is its pair sum minus the previous width, with
// the last element taking what is left of N. The widths are then shifted so the narrowest
// even-index... careful: the narrowest odd-position element becomes 1, and the shift keeps every
// pair sum. Example: K = 2, N = 8, e = {4, 5} first gives 1, 3, 2, 2 with minimum 2, then 2, 2, 3,
// 1.
void elements(const int* e, int* widths, int N, int K) {
    const int n = 2 * K;
    widths[0] = 1;
    int sum = 1;
    int minEven = 10;
    for (int i = 1; i < n - 2; i += 2) {
        widths[i] = e[i - 1] - widths[i - 1];
        widths[i + 1] = e[i] - widths[i];
        sum += widths[i] + widths[i + 1];
        if (widths[i] < minEven) minEven = widths[i];
    }
    widths[n - 1] = N - sum;
    if (widths[n - 1] < minEven) minEven = widths[n - 1];
    if (minEven > 1)
        for (int i = 0; i < n; i += 2) {
            widths[i] += minEven - 1;
            widths[i + 1] -= minEven - 1;
        }
}

// This has the same rebuild as elements, but it starts from 8 and shifts the elements at even
// positions so that the narrowest of them becomes 1.
void elementsExp(const int* e, int* widths, int N, int K) {
    const int n = 2 * K;
    widths[0] = 8;
    int sum = 8;
    int minOdd = 8;
    for (int i = 1; i < n - 2; i += 2) {
        widths[i] = e[i - 1] - widths[i - 1];
        widths[i + 1] = e[i] - widths[i];
        sum += widths[i] + widths[i + 1];
        if (widths[i + 1] < minOdd) minOdd = widths[i + 1];
    }
    widths[n - 1] = N - sum;
    if (minOdd > 1)
        for (int i = 0; i < n; i += 2) {
            widths[i] -= minOdd - 1;
            widths[i + 1] += minOdd - 1;
        }
}

// Each step multiplies by the next factor from n down and then divides by the next j, so every
// partial result stays an exact integer. Example: combins(5, 2) goes 5/1 = 5, then 20/2 = 10.
int combins(int n, int r) {
    int minDenom, maxDenom;
    if (n - r > r) {
        minDenom = r;
        maxDenom = n - r;
    } else {
        minDenom = n - r;
        maxDenom = r;
    }
    int val = 1;
    int j = 1;
    for (int i = n; i > maxDenom; --i) {
        val *= i;
        if (j <= minDenom) {
            val /= j;
            ++j;
        }
    }
    for (; j <= minDenom; ++j)
        val /= j;
    return val;
}

// For each element except the last, this counts the patterns that share the widths before it but
// are narrower here. After each element, n drops to the modules still left.
int getRSSvalue(const int* widths, int elementCount, int maxWidth, int noNarrow) {
    int n = 0;
    for (int i = 0; i < elementCount; ++i)
        n += widths[i];
    int value = 0;
    unsigned narrowMask = 0;
    for (int bar = 0; bar < elementCount - 1; ++bar) {
        // narrowMask is non-zero while an earlier element was 1 module wide, or while the current
        // one is tried at w = 1. That bit is cleared after the w = 1 pass.
        narrowMask |= 1u << bar;
        for (int w = 1; w < widths[bar]; ++w) {
            int subVal = combins(n - w - 1, elementCount - bar - 2);
            // Without a 1-module element so far, this removes the patterns whose remaining
            // elements are all at least 2 wide.
            if (noNarrow == 0 && narrowMask == 0 &&
                n - w - (elementCount - bar - 1) >= elementCount - bar - 1)
                subVal -= combins(n - w - (elementCount - bar), elementCount - bar - 2);
            // When several elements remain, this drops the patterns where any of them is wider
            // than maxWidth.
            if (elementCount - bar - 1 > 1) {
                int lessVal = 0;
                for (int mxw = n - w - (elementCount - bar - 2); mxw > maxWidth; --mxw)
                    lessVal += combins(n - w - mxw - 1, elementCount - bar - 3);
                subVal -= lessVal * (elementCount - 1 - bar);
            } else if (n - w > maxWidth) {
                --subVal;
            }
            value += subVal;
            narrowMask &= ~(1u << bar);
        }
        n -= widths[bar];
    }
    return value;
}

// Bit p is bit 11 - p % 12 of chars[p / 12]. Example: cursor 10, bits 4 reads the two low bits of
// chars[0] and then the two high bits of chars[1].
bool bitsToInt(const int* chars, int charCount, int& cursor, int bits, int& out) {
    if (cursor < 0 || cursor + bits > 12 * charCount) return false;
    int v = 0;
    for (int p = cursor; p < cursor + bits; ++p)
        v = (v << 1) | ((chars[p / 12] >> (11 - p % 12)) & 1);
    out = v;
    cursor += bits;
    return true;
}

// Carries move upward digit by digit, and the top digit keeps any overflow without being reduced.
void LongNorma(int* a) {
    for (int i = 0; i < LongMaxL - 1; ++i) {
        a[i + 1] += a[i] / 10;
        a[i] %= 10;
    }
}

void LongZero(int* a) {
    for (int i = 0; i < LongMaxL; ++i)
        a[i] = 0;
}

void LongSet(int* a, const int* b) {
    for (int i = 0; i < LongMaxL - 1; ++i)
        a[i] = b[i];
}

// Example: 1597 goes into digit 0 and is carried out to 7, 9, 5, 1.
void LongSet(int* a, int v) {
    LongZero(a);
    a[0] = v;
    LongNorma(a);
}

// a may be b or c, because each digit is read before it is written. The top digits of b and c are
// not used.
void LongAdd(int* a, const int* b, const int* c) {
    a[LongMaxL - 1] = 0;
    for (int i = 0; i < LongMaxL - 1; ++i)
        a[i] = b[i] + c[i];
    LongNorma(a);
}

void LongAdd(int* a, const int* b) {
    LongAdd(a, a, b);
}

// The product is built in t, so a may alias an input. Terms at position 19 or higher are dropped.
void LongMul(int* a, const int* b, const int* c) {
    int t[LongMaxL];
    LongZero(t);
    for (int i = 0; i < LongMaxL - 1; ++i)
        for (int j = 0; i + j < LongMaxL - 1; ++j)
            t[i + j] += b[i] * c[j];
    LongNorma(t);
    for (int i = 0; i < LongMaxL; ++i)
        a[i] = t[i];
}

void LongMul(int* a, const int* b) {
    int t[LongMaxL];
    LongMul(t, a, b);
    LongSet(a, t);
}

int rssCharValue(const int* group, const int* odd, const int* even, int K, int oddNoNarrow, bool evenMajor) {
    const int vOdd = getRSSvalue(odd, K, group[G_ODD_WIDEST], oddNoNarrow);
    const int vEven = getRSSvalue(even, K, group[G_EVEN_WIDEST], 1 - oddNoNarrow);
    return evenMajor ? group[G_TODD] * vEven + vOdd + group[G_SUM]
                     : group[G_TEVEN] * vOdd + vEven + group[G_SUM];
}

// Example: "12" gives 3·1 + 2 = 5, so the result is '5'. A sum that is a multiple of 10 gives '0'.
char gtinCheckDigit(const char* digits, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += (digits[i] - '0') * (i % 2 == 0 ? 3 : 1);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

namespace {

// The group of a character from the module sums of its odd and even elements; -1 when none has them.
int groupOf(const int (*sums)[2], int groups, int oddSum, int evenSum) {
    for (int g = 0; g < groups; ++g)
        if (sums[g][0] == oddSum && sums[g][1] == evenSum) return g;
    return -1;
}

// Elements at even positions become odd[] and the others become even[]. If count is odd, the last
// width is not used.
bool splitOddEven(const int* widths, int count, int* odd, int* even, const int (*sums)[2], int groups,
                  int& group) {
    int oddSum = 0, evenSum = 0;
    for (int k = 0; k < count / 2; ++k) {
        odd[k] = widths[2 * k];
        even[k] = widths[2 * k + 1];
        oddSum += odd[k];
        evenSum += even[k];
    }
    group = groupOf(sums, groups, oddSum, evenSum);
    return group >= 0;
}

// Each row equals the odd and even module columns of wordout_RSS, wordin_RSS, word_RSS_L and
// word_RSS_E in turn, so the group found is a row of that table.
constexpr int kOutsideSums[5][2] = {{12, 4}, {10, 6}, {8, 8}, {6, 10}, {4, 12}};
constexpr int kInsideSums[4][2] = {{5, 10}, {7, 8}, {9, 6}, {11, 4}};
constexpr int kLimitedSums[7][2] = {{17, 9}, {13, 13}, {9, 17}, {15, 11}, {11, 15}, {19, 7}, {7, 19}};
constexpr int kExpandedSums[5][2] = {{12, 5}, {10, 7}, {8, 9}, {6, 11}, {4, 13}};

} // namespace

bool T_L_Decoder::odd_even(const int* widths, int count, int* odd, int* even, bool outside, int& group) {
    return outside ? splitOddEven(widths, count, odd, even, kOutsideSums, 5, group)
                   : splitOddEven(widths, count, odd, even, kInsideSums, 4, group);
}

bool T_L_Decoder::odd_even_L(const int* widths, int count, int* odd, int* even, int& group) {
    return splitOddEven(widths, count, odd, even, kLimitedSums, 7, group);
}

bool T_L_Decoder::odd_even_E(const int* widths, int count, int* odd, int* even, int& group) {
    return splitOddEven(widths, count, odd, even, kExpandedSums, 5, group);
}
