/*
 * Decodes one 15-bit word of a binary BCH(15,5) code over GF(16) and flips at most three bits.
 * BCH_15_5_DeCodeF computes syndromes with GornerF, solves for the error locator with
 * GFGaussPsi_mxnF and flips the bits at the locator's roots. It then divides the corrected word by
 * the generator from GFPolinomF through GFPolinomDivideEx to confirm that the result is a
 * codeword. All field arithmetic goes through power and log tables built at compile time.
 */
#include "qr/bch.h"

#include <cstring>
#include <utility>

namespace {

struct GF16Tables {
    uint8_t pow[16]; // alpha^i for x^4 + x + 1, alpha = 2; pow[15] = 1 closes the cycle
    uint8_t ln[16];  // inverse of pow; ln[1] = 15, ln[0] = 0
};

constexpr GF16Tables makeGF16() {
    GF16Tables t{};
    int x = 1;
    for (int i = 0; i < 16; ++i) {
        t.pow[i] = static_cast<uint8_t>(x);
        if (i > 0) t.ln[x] = static_cast<uint8_t>(i);
        x <<= 1;
        // Bit 4 is reduced by x^4 + x + 1. For example, at i = 3 the value 8 shifts to 16 and
        // becomes 3, so pow[4] is 3.
        if (x & 0x10) x ^= 0x13;
    }
    return t;
}

constexpr GF16Tables gf16 = makeGF16();
constexpr const uint8_t (&Pow2arQRF)[16] = gf16.pow;
constexpr const uint8_t (&LN2arQRF)[16] = gf16.ln;
static_assert(Pow2arQRF[4] == 3 && Pow2arQRF[14] == 9 && LN2arQRF[1] == 15);

constexpr uint8_t GF10[11] = {1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1};

int trimmed(const uint8_t* p, int deg) {
    while (deg > 0 && p[deg] == 0)
        --deg;
    return deg;
}

} // namespace

uint8_t Mul_LnQRF(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    // Logs add modulo 15. For example, 2 times 9 gives ln 1 + 14 = 15, which is 0 modulo 15, and
    // pow[0] = 1.
    return Pow2arQRF[(LN2arQRF[a] + LN2arQRF[b]) % 15];
}

uint8_t Div_LnQRF(uint8_t a, uint8_t b) {
    if (a == 0) return 0;
    // Adding 15 keeps the log difference nonnegative before the modulus.
    return Pow2arQRF[(LN2arQRF[a] - LN2arQRF[b] + 15) % 15];
}

// p holds coefficients lowest first, with p[i] for x^i, and Horner's rule evaluates it from the
// top term down.
uint8_t GornerF(const uint8_t* p, int deg, int x) {
    uint8_t v = 0;
    for (int i = deg; i >= 0; --i)
        v = static_cast<uint8_t>(Mul_LnQRF(v, static_cast<uint8_t>(x)) ^ p[i]);
    return v;
}

// Coefficients are lowest first, for the degree-10 generator x^10 + x^8 + x^5 + x^4 + x^2 + x + 1.
void GFPolinomF(uint8_t* g) {
    std::memcpy(g, GF10, sizeof GF10);
}

// This is binary long division: each nonzero quotient term XORs in b unscaled, so b must be monic
// and a must have 0/1 coefficients. work holds 16 coefficients, so degA is at most 15. With n = 14
// and degB = 10, the quotient has degree up to 4 and the remainder takes the low 10 coefficients.
void GFPolinomDivideEx(int n, const uint8_t* a, const uint8_t* b, int degA, int degB, uint8_t* q,
                       uint8_t* rem, int& degQ, int& degRem) {
    uint8_t work[16] = {};
    std::memcpy(work, a, static_cast<size_t>(degA) + 1);
    degQ = n - degB;
    for (int i = degQ; i >= 0; --i) {
        q[i] = work[i + degB];
        if (q[i])
            for (int j = 0; j <= degB; ++j)
                work[i + j] ^= b[j];
    }
    degQ = trimmed(q, degQ);
    std::memcpy(rem, work, static_cast<size_t>(degB));
    degRem = trimmed(rem, degB - 1);
}

// Gaussian elimination over GF(16), with b copied in as column n, so n is at most 3. Column swaps
// made for pivoting are recorded in order and undone when unpermute is set. Returns the rank, or
// -1 when a zero row keeps a nonzero right-hand side.
int GFGaussPsi_mxnF(uint8_t (*a)[4], uint8_t* b, int m, int n, bool unpermute) {
    int order[3] = {0, 1, 2};
    for (int row = 0; row < m; ++row)
        a[row][n] = b[row];
    int rank = 0;
    for (int i = 0; i < m && i < n; ++i) {
        int pivotRow = -1, pivotCol = -1;
        for (int col = i; col < n && pivotRow < 0; ++col)
            for (int row = i; row < m; ++row)
                if (a[row][col] != 0) {
                    pivotRow = row;
                    pivotCol = col;
                    break;
                }
        if (pivotRow < 0) break;
        if (pivotCol != i) {
            for (int row = 0; row < m; ++row)
                std::swap(a[row][i], a[row][pivotCol]);
            std::swap(order[i], order[pivotCol]);
        }
        if (pivotRow != i)
            for (int col = i; col <= n; ++col)
                std::swap(a[i][col], a[pivotRow][col]);
        const uint8_t pivot = a[i][i];
        for (int col = n; col >= i; --col)
            a[i][col] = Div_LnQRF(a[i][col], pivot);
        for (int row = i + 1; row < m; ++row) {
            const uint8_t f = a[row][i];
            for (int col = i + 1; col <= n; ++col)
                a[row][col] ^= Mul_LnQRF(f, a[i][col]);
        }
        rank = i + 1;
    }
    for (int row = rank; row < m; ++row)
        if (a[row][n] != 0) return -1;
    uint8_t x[3] = {0, 0, 0};
    for (int i = rank - 1; i >= 0; --i) {
        uint8_t v = a[i][n];
        for (int col = i + 1; col < n; ++col)
            v ^= Mul_LnQRF(a[i][col], x[col]);
        x[i] = v;
    }
    for (int i = 0; i < n; ++i)
        b[unpermute ? order[i] : i] = x[i];
    return rank;
}

int BCH_15_5_DeCodeF(int k, int r, uint8_t* bits, uint8_t& data, int& res) {
    res = -13;
    data = 0;
    // Only 15-bit words are accepted; any other split returns -13 with data 0.
    if (k + r != 15) return res;
    const int deg = k + r - 1;
    for (int i = 0; i <= deg; ++i)
        bits[i] &= 1;
    // Syndromes are taken at alpha, alpha^3 and alpha^5. For a binary word the even syndromes are
    // squares of these, which gives s2 and s4 below.
    const uint8_t s1 = GornerF(bits, deg, Pow2arQRF[1]);
    const uint8_t s3 = GornerF(bits, deg, Pow2arQRF[3]);
    const uint8_t s5 = GornerF(bits, deg, Pow2arQRF[5]);
    bool check = true;
    if (s1 == 0 && s3 == 0 && s5 == 0) {
        res = 0;
        check = false;
    } else {
        // Peterson's equations for the locator x^3 + s1 x^2 + s2 x + s3, whose roots are the error
        // positions alpha^j; with fewer errors the system is singular and the free unknowns are 0.
        const uint8_t s2 = Mul_LnQRF(s1, s1), s4 = Mul_LnQRF(s2, s2);
        uint8_t a[3][4] = {{1, 0, 0, 0}, {s2, s1, 1, 0}, {s4, s3, s2, 0}};
        uint8_t sigma[3] = {s1, s3, s5};
        // When the system is inconsistent, res stays -13.
        if (GFGaussPsi_mxnF(a, sigma, 3, 3, true) >= 0) {
            const uint8_t locator[4] = {sigma[2], sigma[1], sigma[0], 1};
            int count = 0;
            // A root alpha^j marks bit j as flipped, and the search stops after three roots.
            for (int j = 0; j < 15 && count < 3; ++j)
                if (GornerF(locator, 3, Pow2arQRF[j]) == 0) {
                    bits[j] ^= 1;
                    ++count;
                }
            res = count;
        }
    }
    // A word whose three syndromes are all zero already divides the generator, so the check is
    // skipped.
    if (check) {
        uint8_t g[11], q[16], rem[10];
        int degQ = 0, degRem = 0;
        GFPolinomF(g);
        GFPolinomDivideEx(deg, bits, g, deg, 10, q, rem, degQ, degRem);
        for (int i = 0; i <= degRem; ++i)
            if (rem[i] != 0) res = -13;
    }
    // Coefficients 10 to 14 form the five data bits, with bit 10 lowest. data is filled even when
    // res is -13.
    data = static_cast<uint8_t>(bits[10] | bits[11] << 1 | bits[12] << 2 | bits[13] << 3 | bits[14] << 4);
    return res;
}
