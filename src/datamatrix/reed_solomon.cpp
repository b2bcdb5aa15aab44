/*
 * Corrects a Reed-Solomon block over GF(256) in place. Syndromes come from evaluating the block at
 * 2^1 to 2^2t. Berlekamp-Massey turns them into an error locator and an evaluator, a search over
 * the positions finds the locator's roots, and Forney's formula gives the values XORed into the
 * block. Every polynomial here, the block included, stores the coefficient of x^i at index i, with
 * its degree passed separately. Products and buffers are cut to GF_POLY_SIZE coefficients.
 */
#include "datamatrix/reed_solomon.h"

#include <array>
#include <cstring>

namespace DM {

namespace {

constexpr int kFieldPolynomial = 301;
constexpr int kUncorrectable = -13;

// Pow2ar[i] = 2^i (Pow2ar[255] = 1) and LN2ar, its inverse; derived once at compile time.
struct GFTables {
    std::array<unsigned char, 256> pow{};
    std::array<unsigned char, 256> ln{};
};

constexpr GFTables makeTables() {
    GFTables t;
    int v = 1;
    for (int i = 0; i < 256; ++i) {
        t.pow[i] = static_cast<unsigned char>(v);
        // Each step doubles v, and a carry out of bit 7 is reduced by the field polynomial. For
        // example, 0x80 doubles to 0x100 and becomes 256 ^ 301 = 45, which the static_assert
        // checks as Pow2ar[8].
        v <<= 1;
        if (v & 0x100) v ^= kFieldPolynomial;
    }
    // 2^255 = 1, so LN2ar[1] ends as 255; LN2ar[0] stays 0.
    for (int i = 1; i < 256; ++i)
        t.ln[t.pow[i]] = static_cast<unsigned char>(i);
    return t;
}

constexpr GFTables kTables = makeTables();
constexpr const std::array<unsigned char, 256>& Pow2ar = kTables.pow;
constexpr const std::array<unsigned char, 256>& LN2ar = kTables.ln;
static_assert(Pow2ar[255] == 1 && LN2ar[1] == 255 && Pow2ar[8] == (301 & 0xFF), "GF(256) tables");

// Drops zero top coefficients; an all-zero polynomial answers degree 0.
int lowerDegree(const unsigned char* p, int deg) {
    while (deg > 0 && p[deg] == 0)
        --deg;
    return deg < 0 ? 0 : deg;
}

} // namespace

unsigned char Mul_Ln(unsigned char a, unsigned char b) {
    if (a == 0 || b == 0) return 0;
    // The log sum lies in 2 to 510. A sum of 255 maps to Pow2ar[255] = 1, and 256 to 510 wrap to 1
    // to 255. Example: 2 x 2 gives 1 + 1 = 2, so Pow2ar[2] = 4.
    int s = LN2ar[a] + LN2ar[b];
    if (s >= 256) s -= 255;
    return Pow2ar[s];
}

unsigned char Div_Ln(unsigned char a, unsigned char b) {
    if (a == 0) return 0;
    // The difference lies in -254 to 254, and negatives wrap by 255, the multiplicative group's
    // order.
    int d = LN2ar[a] - LN2ar[b];
    if (d < 0) d += 255;
    return Pow2ar[d];
}

unsigned char Gorner(const unsigned char* p, int deg, unsigned char x) {
    unsigned char v = 0;
    // Horner's rule from the highest coefficient down: v = v x + p[i].
    for (int i = deg; i >= 0; --i)
        v = static_cast<unsigned char>(Mul_Ln(v, x) ^ p[i]);
    return v;
}

void GFPolinomMultSimple(const unsigned char* a, const unsigned char* b, unsigned char* out, int da, int db,
                         int& dout) {
    dout = da + db;
    // Terms above degree GF_POLY_SIZE - 1 are not computed.
    if (dout >= GF_POLY_SIZE) dout = GF_POLY_SIZE - 1;
    std::memset(out, 0, static_cast<size_t>(dout) + 1);
    for (int i = 0; i <= da; ++i)
        for (int j = 0; j <= db && i + j <= dout; ++j)
            out[i + j] ^= Mul_Ln(a[i], b[j]);
    dout = lowerDegree(out, dout);
}

void GFPolinomSumSimple(const unsigned char* a, const unsigned char* b, unsigned char* out, int da, int db,
                        int& dout) {
    dout = da > db ? da : db;
    for (int i = 0; i <= dout; ++i) {
        const unsigned char x = i <= da ? a[i] : 0;
        const unsigned char y = i <= db ? b[i] : 0;
        out[i] = static_cast<unsigned char>(x ^ y);
    }
    dout = lowerDegree(out, dout);
}

void GFPolinomDivideCommon(int n, const unsigned char* a, const unsigned char* b, int da, int db,
                           unsigned char* q, unsigned char* r, int& dq, int& dr) {
    // Divides by b's true leading coefficient. If that is zero, no step runs and the remainder is
    // a's low coefficients.
    db = lowerDegree(b, db);
    unsigned char rem[GF_POLY_SIZE];
    // Copies n + 1 coefficients; the one caller passes n = da.
    std::memcpy(rem, a, static_cast<size_t>(n) + 1);
    dq = da - db;
    if (dq < 0) dq = 0;
    std::memset(q, 0, static_cast<size_t>(dq) + 1);
    for (int i = da; i >= db && b[db] != 0; --i) {
        if (rem[i] == 0) continue;
        const unsigned char f = Div_Ln(rem[i], b[db]);
        q[i - db] = f;
        for (int j = 0; j <= db; ++j)
            rem[i - db + j] ^= Mul_Ln(f, b[j]);
    }
    // The remainder's degree is below the divisor's, so db coefficients are kept.
    dr = db - 1;
    if (dr < 0) dr = 0;
    std::memcpy(r, rem, static_cast<size_t>(dr) + 1);
    dq = lowerDegree(q, dq);
    dr = lowerDegree(r, dr);
}

int Berlecamp_Massey(const unsigned char* S, int twoT, unsigned char* lambda, int& dl, unsigned char* omega,
                     int& dw) {
    unsigned char B[GF_POLY_SIZE] = {1};
    unsigned char next[GF_POLY_SIZE];
    unsigned char shifted[GF_POLY_SIZE];
    int dB = 0;
    std::memset(lambda, 0, GF_POLY_SIZE);
    lambda[0] = 1;
    dl = 0;
    int L = 0;
    // For each r, d is the current locator's discrepancy against the syndromes. A nonzero d adds d
    // x B to the locator. When 2L <= r - 1, L becomes r - L and B becomes the old locator divided
    // by d. Otherwise B moves one degree up.
    for (int r = 1; r <= twoT; ++r) {
        unsigned char d = 0;
        for (int i = 0; i <= dl && i <= r; ++i)
            d ^= Mul_Ln(lambda[i], S[r - i]);
        const bool take = d != 0 && 2 * L <= r - 1;
        // d x B, shifted one degree up: B is kept as the previous locator aligned to this step.
        int dNext = dl;
        if (d != 0) {
            std::memset(shifted, 0, static_cast<size_t>(dB) + 2);
            for (int i = 0; i <= dB && i + 1 < GF_POLY_SIZE; ++i)
                shifted[i + 1] = Mul_Ln(d, B[i]);
            const int dShifted = dB + 1 < GF_POLY_SIZE ? dB + 1 : GF_POLY_SIZE - 1;
            GFPolinomSumSimple(lambda, shifted, next, dl, dShifted, dNext);
        } else {
            std::memcpy(next, lambda, static_cast<size_t>(dl) + 1);
        }
        if (take) {
            for (int i = 0; i <= dl; ++i)
                B[i] = Div_Ln(lambda[i], d);
            dB = dl;
            L = r - L;
        } else if (dB + 1 < GF_POLY_SIZE) {
            std::memmove(B + 1, B, static_cast<size_t>(dB) + 1);
            B[0] = 0;
            ++dB;
        }
        std::memset(lambda, 0, GF_POLY_SIZE);
        std::memcpy(lambda, next, static_cast<size_t>(dNext) + 1);
        dl = dNext;
    }
    unsigned char product[GF_POLY_SIZE];
    unsigned char xPow[GF_POLY_SIZE] = {};
    unsigned char quotient[GF_POLY_SIZE];
    int dp = 0;
    int dq = 0;
    // omega = lambda S mod x^2t, taken as the remainder of dividing the product by x^twoT.
    GFPolinomMultSimple(lambda, S, product, dl, twoT, dp);
    xPow[twoT] = 1;
    std::memset(omega, 0, GF_POLY_SIZE);
    GFPolinomDivideCommon(dp, product, xPow, dp, twoT, quotient, omega, dq, dw);
    // The answer is always 1; only the outputs carry results.
    return 1;
}

unsigned char Forney(const unsigned char* lambda, const unsigned char* omega1, int dl, int dw1,
                     unsigned char x) {
    // Formal derivative in characteristic 2: only the odd powers survive, each lowered by one.
    unsigned char derivative[GF_POLY_SIZE] = {};
    int dd = 0;
    // A formal derivative keeps the odd powers only, each lowered one degree.
    for (int i = 1; i <= dl; i += 2) {
        derivative[i - 1] = lambda[i];
        dd = i - 1;
    }
    return Div_Ln(Gorner(omega1, dw1, x), Gorner(derivative, dd, x));
}

int RSDeCode_Berlecamp(int dataCount, int eccCount, unsigned char* block, int& result) {
    result = kUncorrectable;
    const int n = dataCount + eccCount;
    // With an odd eccCount, t rounds down, so the last check symbol takes no part.
    const int t = eccCount / 2;
    if (n <= 0 || n > 255 || t <= 0) return result;

    unsigned char S[GF_POLY_SIZE] = {};
    int nonZero = 0;
    for (int j = 1; j <= 2 * t; ++j) {
        S[j] = Gorner(block, n - 1, Pow2ar[j]);
        if (S[j] != 0) ++nonZero;
    }
    // All syndromes zero means the block is already a codeword: nothing changes and the result is
    // 0.
    if (nonZero == 0) {
        result = 0;
        return result;
    }

    unsigned char lambda[GF_POLY_SIZE];
    unsigned char omega[GF_POLY_SIZE];
    int dl = 0;
    int dw = 0;
    Berlecamp_Massey(S, 2 * t, lambda, dl, omega, dw);
    // S[0] is zero, so omega has no constant term, and omega + 1 is omega / x, the form Forney
    // evaluates.
    const unsigned char* omega1 = omega + 1;
    const int dw1 = dw > 0 ? dw - 1 : 0;

    int positions[GF_POLY_SIZE];
    unsigned char values[GF_POLY_SIZE];
    int roots = 0;
    // The search tries x = 2^0, 2^-1, 2^-2 and so on; a root at 2^-i marks an error in block[i].
    // It stops after t roots.
    unsigned char x = 1;
    for (int i = 0; i < n && roots < t; ++i) {
        if (Gorner(lambda, dl, x) == 0) {
            positions[roots] = i;
            values[roots] = dw > 0 ? Forney(lambda, omega1, dl, dw1, x) : 0;
            ++roots;
        }
        x = Div_Ln(x, 2);
    }

    int corrected = 0;
    for (int k = 0; k < roots; ++k) {
        if (values[k] == 0) continue;
        block[positions[k]] ^= values[k];
        ++corrected;
    }
    // After the corrections, every syndrome must be zero, or the block is reported uncorrectable.
    for (int j = 1; j <= 2 * t; ++j)
        if (Gorner(block, n - 1, Pow2ar[j]) != 0) return result;
    result = corrected;
    return result;
}

} // namespace DM
