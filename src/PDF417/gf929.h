#pragma once

#include <array>
#include <cstdint>

// Arithmetic in GF(929), the prime field of PDF417 error correction, and the lookup from a 17-module
// bar/space pattern to its symbol character. Field elements are 0..928; 3 generates the multiplicative
// group (order 928).

// Pattern lookup: index = modules 2..16 of a symbol character (dark = 1, module 2 in bit 14), entry =
// (cluster << 13) | value for the 2,787 symbol characters (clusters 0, 3, 6), Word_PDFNone elsewhere.
constexpr int Word_PDFIndexCount = 1 << 15;
constexpr uint16_t Word_PDFNone = 0xFFFF;
extern const std::array<uint16_t, Word_PDFIndexCount> Word_PDFCode;

// Pow3ar[i] = 3^i mod 929 for i < 928, Pow3ar[928] = 0. LN3ar inverts it on 2..928 with LN3ar[1] = 928
// (not 0) and LN3ar[0] = 0 (no logarithm; the entry only keeps lookups in range).
constexpr int GF929 = 929;
constexpr int GF929Order = 928;
extern const std::array<uint16_t, GF929> Pow3ar;
extern const std::array<uint16_t, GF929> LN3ar;

inline short Plus_929(short a, short b) {
    return static_cast<short>((a + b) % GF929);
}

inline short Minus_929(short a, short b) {
    short d = static_cast<short>(a - b);
    return d < 0 ? static_cast<short>(d + GF929) : d;
}

inline short Mul_929(short a, short b) {
    return static_cast<short>((int32_t(a) * int32_t(b)) % GF929);
}

// Division by 0 is not trapped: Div_929(a, 0) is a for a >= 2 and 0 for a = 1.
inline short Div_929(short a, short b) {
    if (a == 0) return 0;
    int d = static_cast<short>(LN3ar[a] - LN3ar[b]);
    if (d < 0) d += GF929Order;
    return static_cast<short>(Pow3ar[d]);
}

// The additive inverse; 929 for 0, which callers always pass through Plus_929 before use.
inline short adj_929(short a) {
    return static_cast<short>(GF929 - a);
}

// a^n. A negative n (never passed by the decoders) gives the inverse power instead of an index
// outside the table.
inline int Pow(int a, int n) {
    if (n == 0) return 1;
    if (a == 0) return 0;
    int e = (static_cast<int>(LN3ar[a]) * n) % GF929Order;
    if (e < 0) e += GF929Order;
    return Pow3ar[e];
}

// Codeword value of the pattern index (modules 2..16), or -1 with cluster -1 when it is no symbol
// character.
int GetCodePDF415(int index, int& cluster);

// Codeword value of a whole 17-module pattern (module 1 in bit 16, module 17 in bit 0); -1 with
// cluster -1 unless it starts with a bar, ends with a space and is a symbol character.
int GetCodePDF417(int pattern, int& cluster);
