#pragma once

#include <cmath>
#include <cstdlib>

// Exact rounding rules shared by the linear, DataBar and postal stages.

inline int Trunc(float x) {
    return static_cast<int>(x);
}
inline int Lin_Round(int x) {
    return x;
}
// A floor, not a rounding to nearest.
inline int Lin_Round(float x) {
    return static_cast<int>(std::floor(x));
}
inline float Norma(float a, float b) {
    return std::sqrt(a * a + b * b);
}

// Chessboard distance.
inline int getDistance(int x1, int y1, int x2, int y2) {
    int a = std::abs(x1 - x2);
    int b = std::abs(y1 - y2);
    return a > b ? a : b;
}

inline int getDistance2(int x1, int y1, int x2, int y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

template <typename T> inline void Swap(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// Reverses a[first .. last].
inline void Swap(float* a, int first, int last) {
    while (first < last)
        Swap(a[first++], a[last--]);
}

// + 0.5 then truncation toward zero: the engine's rounding of non-negative positions.
inline int roundHalfUp(float x) {
    return static_cast<int>(x + 0.5f);
}
