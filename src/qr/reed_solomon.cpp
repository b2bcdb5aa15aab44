#include "qr/reed_solomon.h"

#include <cstring>

namespace {

// Longest block polynomial: a Reed-Solomon block over GF(256) has at most 255 codewords.
constexpr int MaxBlockLength = 255;

struct Generators {
    uint8_t coef[MaxGeneratorDegree + 1][MaxGeneratorDegree + 1]; // [k][power]
};

constexpr uint8_t mul(uint8_t a, uint8_t b) {
    return (a == 0 || b == 0) ? 0 : gfQR.pow[(gfQR.ln[a] + gfQR.ln[b]) % 255];
}

constexpr Generators makeGenerators() {
    Generators g{};
    g.coef[0][0] = 1;
    for (int k = 1; k <= MaxGeneratorDegree; ++k) {
        // g_k = g_(k-1) (x + alpha^(k-1))
        const uint8_t root = gfQR.pow[k - 1];
        for (int i = 0; i <= k; ++i) {
            const uint8_t shifted = i > 0 ? g.coef[k - 1][i - 1] : 0;
            const uint8_t scaled = i < k ? mul(g.coef[k - 1][i], root) : 0;
            g.coef[k][i] = static_cast<uint8_t>(shifted ^ scaled);
        }
    }
    return g;
}

constexpr Generators Gx_a = makeGenerators();

int trimmed(const uint8_t* p, int deg) {
    while (deg > 0 && p[deg] == 0)
        --deg;
    return deg;
}

} // namespace

uint8_t Mul_LnQR(uint8_t a, uint8_t b) {
    return mul(a, b);
}

uint8_t Div_LnQR(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return Pow2arQR[(LN2arQR[a] - LN2arQR[b] + 255) % 255];
}

uint8_t GornerQR(const uint8_t* p, int deg, int x) {
    uint8_t v = 0;
    for (int i = deg; i >= 0; --i)
        v = static_cast<uint8_t>(Mul_LnQR(v, static_cast<uint8_t>(x)) ^ p[i]);
    return v;
}

void GFPolinomMultSimpleQR(const uint8_t* a, const uint8_t* b, uint8_t* c, int degA, int degB, int& degC) {
    degC = degA + degB;
    std::memset(c, 0, static_cast<size_t>(degC) + 1);
    for (int i = 0; i <= degA; ++i)
        for (int j = 0; j <= degB; ++j)
            c[i + j] ^= Mul_LnQR(a[i], b[j]);
    degC = trimmed(c, degC);
}

void GFPolinomSumSimpleQR(const uint8_t* a, const uint8_t* b, uint8_t* c, int degA, int degB, int& degC) {
    degC = degA > degB ? degA : degB;
    for (int i = 0; i <= degC; ++i)
        c[i] = static_cast<uint8_t>((i <= degA ? a[i] : 0) ^ (i <= degB ? b[i] : 0));
    degC = trimmed(c, degC);
}

void GFPolinomDivideSimpleQR(int n, const uint8_t* a, const uint8_t* b, int degA, int degB, uint8_t* q,
                             uint8_t* rem, int& degQ, int& degRem) {
    uint8_t work[MaxBlockLength + 1] = {};
    std::memcpy(work, a, static_cast<size_t>(degA) + 1);
    degQ = n - degB;
    for (int i = degQ; i >= 0; --i) {
        const uint8_t f = work[i + degB]; // b is monic
        q[i] = f;
        for (int j = 0; j <= degB; ++j)
            work[i + j] ^= Mul_LnQR(f, b[j]);
    }
    degQ = trimmed(q, degQ);
    degRem = degB - 1;
    std::memcpy(rem, work, static_cast<size_t>(degB));
    degRem = trimmed(rem, degRem);
}

void GFPolinom(uint8_t* g, int r) {
    std::memcpy(g, Gx_a.coef[r], static_cast<size_t>(r) + 1);
}

int Berlecamp_Massey_QR(const uint8_t* S, int twoT, uint8_t* L, int& degL, uint8_t* W, int& degW) {
    uint8_t B[MaxBlockLength + 1] = {1};
    uint8_t T[MaxBlockLength + 1];
    std::memset(L, 0, static_cast<size_t>(twoT) + 2);
    L[0] = 1;
    degL = 0;
    int degB = 0, l = 0;
    for (int q = 1; q <= twoT; ++q) {
        uint8_t d = 0;
        for (int i = 0; i <= degL && i < q; ++i)
            d ^= Mul_LnQR(L[i], S[q - 1 - i]);
        if (d != 0) {
            std::memcpy(T, L, static_cast<size_t>(twoT) + 2);
            const int degT = degL;
            uint8_t dxB[MaxBlockLength + 2] = {0}; // d x B
            for (int i = 0; i <= degB; ++i)
                dxB[i + 1] = Mul_LnQR(d, B[i]);
            GFPolinomSumSimpleQR(T, dxB, L, degT, degB + 1, degL);
            if (2 * l <= q - 1) {
                for (int i = 0; i <= degT; ++i)
                    B[i] = Div_LnQR(T[i], d);
                std::memset(B + degT + 1, 0, static_cast<size_t>(MaxBlockLength - degT));
                degB = degT;
                l = q - l;
                continue;
            }
        }
        std::memmove(B + 1, B, static_cast<size_t>(degB) + 1);
        B[0] = 0;
        ++degB;
    }
    // Evaluator from the syndromes that start at alpha^1, so that the error value needs no extra
    // factor; with two check codewords nothing is left of it and errors are only detected.
    const int keep = twoT - 2;
    degW = 0;
    W[0] = 0;
    if (keep > 0) {
        uint8_t product[2 * MaxBlockLength + 2];
        int degP = 0;
        GFPolinomMultSimpleQR(L, S + 1, product, degL, twoT - 2, degP);
        std::memcpy(W, product, static_cast<size_t>(keep));
        degW = trimmed(W, keep - 1);
    }
    return 1;
}

uint8_t ForneyQR(const uint8_t* L, const uint8_t* W, int degL, int degW, uint8_t x) {
    uint8_t derivative = 0, power = 1; // sum of the odd-power terms i L_i x^(i-1)
    const uint8_t x2 = Mul_LnQR(x, x);
    for (int i = 1; i <= degL; i += 2) {
        derivative ^= Mul_LnQR(L[i], power);
        power = Mul_LnQR(power, x2);
    }
    return Div_LnQR(GornerQR(W, degW, x), derivative);
}

int RSDeCode_BerlecampQR(int k, int r, uint8_t* c, int& res) {
    res = -13;
    const int n = k + r - 1;
    if (k < 1 || r < 1 || r > MaxGeneratorDegree || n >= MaxBlockLength) return res;
    const int t = r / 2;
    uint8_t S[MaxBlockLength + 1] = {};
    bool clean = true;
    for (int i = 0; i < r; ++i) {
        S[i] = GornerQR(c, n, Pow2arQR[i]);
        clean = clean && S[i] == 0;
    }
    if (clean) return res = 0;

    uint8_t L[MaxBlockLength + 2], W[MaxBlockLength + 1];
    int degL = 0, degW = 0;
    Berlecamp_Massey_QR(S, 2 * t, L, degL, W, degW);

    int found = 0, count = 0;
    for (int j = 0; j <= n && found < t; ++j) {
        const uint8_t x = Pow2arQR[(255 - j % 255) % 255];
        if (GornerQR(L, degL, x) != 0) continue;
        ++found;
        const uint8_t value = ForneyQR(L, W, degL, degW, x);
        if (value != 0) {
            c[j] ^= value;
            ++count;
        }
    }
    if (found != degL) return res;

    uint8_t g[MaxGeneratorDegree + 1], q[MaxBlockLength + 1], rem[MaxGeneratorDegree + 1];
    int degQ = 0, degRem = 0;
    GFPolinom(g, r);
    GFPolinomDivideSimpleQR(n, c, g, n, r, q, rem, degQ, degRem);
    for (int i = 0; i <= degRem; ++i)
        if (rem[i] != 0) return res;
    return res = count;
}
