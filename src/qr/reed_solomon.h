#pragma once

// Reed-Solomon over GF(256) with the QR field polynomial x^8 + x^4 + x^3 + x^2 + 1. Polynomials are
// byte arrays indexed by power (index 0 the constant term) with an explicit degree.

#include <array>
#include <cstdint>

struct GF256Tables {
    uint8_t pow[256]; // alpha^i, alpha = 2; pow[255] = 1 closes the cycle
    uint8_t ln[256];  // inverse of pow; ln[1] = 255, ln[0] unused
};

constexpr GF256Tables makeGF256() {
    GF256Tables t{};
    int x = 1;
    for (int i = 0; i < 256; ++i) {
        t.pow[i] = static_cast<uint8_t>(x);
        if (i > 0) t.ln[x] = static_cast<uint8_t>(i);
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    return t;
}

inline constexpr GF256Tables gfQR = makeGF256();
inline constexpr const uint8_t (&Pow2arQR)[256] = gfQR.pow;
inline constexpr const uint8_t (&LN2arQR)[256] = gfQR.ln;

// Generator polynomials g_k(x) = (x - alpha^0)..(x - alpha^(k-1)), k = 1..68, coefficients from x^0 up.
constexpr int MaxGeneratorDegree = 68;

uint8_t Mul_LnQR(uint8_t a, uint8_t b);
// a / b; 0 when either is 0 (a zero divisor is not an error).
uint8_t Div_LnQR(uint8_t a, uint8_t b);
uint8_t GornerQR(const uint8_t* p, int deg, int x);
// c = a b; degC is trimmed to the highest non-zero coefficient.
void GFPolinomMultSimpleQR(const uint8_t* a, const uint8_t* b, uint8_t* c, int degA, int degB, int& degC);
// c = a + b; degC is trimmed likewise.
void GFPolinomSumSimpleQR(const uint8_t* a, const uint8_t* b, uint8_t* c, int degA, int degB, int& degC);
// Quotient and remainder of a (working length n) by the monic b.
void GFPolinomDivideSimpleQR(int n, const uint8_t* a, const uint8_t* b, int degA, int degB, uint8_t* q,
                             uint8_t* rem, int& degQ, int& degRem);
// The r + 1 coefficients of g_r.
void GFPolinom(uint8_t* g, int r);
// Error locator L and evaluator W from the syndromes S[0..twoT-1]; always 1.
int Berlecamp_Massey_QR(const uint8_t* S, int twoT, uint8_t* L, int& degL, uint8_t* W, int& degW);
// Error value W(x) / L'(x).
uint8_t ForneyQR(const uint8_t* L, const uint8_t* W, int degL, int degW, uint8_t x);

// Corrects in place the block c of k data and r check codewords (c[0] the lowest power: the last
// check codeword). Returns, and writes to res, the corrected codewords, or -13 when uncorrectable.
int RSDeCode_BerlecampQR(int k, int r, uint8_t* c, int& res);
