#pragma once

// Arithmetic in GF(2^m) through antilog and log tables, and one errors-only Reed-Solomon decoder
// (syndromes, Berlekamp-Massey, Chien search, Forney) written once over the field type. The fields,
// primitive polynomials and the consecutive roots alpha^1.. are those of ISO/IEC 24778.

#include <cstring>

namespace az {

// Fills the antilog and log tables of GF(2^m) with primitive polynomial `poly`.
constexpr void Galua_Generator(int m, unsigned int poly, unsigned short* alphaOf, unsigned short* indexOf) {
    const unsigned int top = 1u << m;
    const unsigned int half = top >> 1;
    for (int i = 0; i < m; ++i) {
        alphaOf[i] = static_cast<unsigned short>(1u << i);
        indexOf[1u << i] = static_cast<unsigned short>(i);
    }
    alphaOf[m] = static_cast<unsigned short>(poly ^ top);
    indexOf[alphaOf[m]] = static_cast<unsigned short>(m);
    for (unsigned int i = static_cast<unsigned int>(m) + 1; i + 2 <= top; ++i) {
        const unsigned int p = alphaOf[i - 1];
        alphaOf[i] = static_cast<unsigned short>(p < half ? p << 1 : alphaOf[m] ^ ((p ^ half) << 1));
        indexOf[alphaOf[i]] = static_cast<unsigned short>(i);
    }
    indexOf[0] = 0xFFFF;
}

// One field GF(2^M). The tables are built by the compiler, so they exist, read-only, before any code
// of the library runs and no initialisation order can expose them empty.
template <int M, unsigned Poly> struct Galua_xor {
    static constexpr int Size = 1 << M;
    static constexpr int Modulus = Size - 1;
    static constexpr unsigned short One = 1;
    static constexpr unsigned short Alpha = 2;
    static constexpr unsigned short Zero = 0;

    struct Tables {
        unsigned short alphaOf[Size] = {}; // alpha^i; the last entry is never reached
        unsigned short indexOf[Size] = {}; // log; 0xFFFF for 0
        constexpr Tables() { Galua_Generator(M, Poly, alphaOf, indexOf); }
    };
    static constexpr Tables tables{};
    static constexpr const unsigned short (&Alpha_of)[Size] = tables.alphaOf;
    static constexpr const unsigned short (&Index_of)[Size] = tables.indexOf;

    static unsigned short Add(unsigned short a, unsigned short b) { return a ^ b; }
    static unsigned short Sub(unsigned short a, unsigned short b) { return a ^ b; }
    static unsigned short Adj(unsigned short a) { return a; }
    static unsigned short Mul(unsigned short a, unsigned short b) {
        if (a == 0) return 0;
        if (a == 1) return b;
        if (b == 0) return 0;
        if (b == 1) return a;
        int e = Index_of[a] + Index_of[b];
        if (e >= Modulus) e -= Modulus;
        return Alpha_of[e];
    }
    // 0xFFFF (outside every field) for a division by zero.
    static unsigned short Div(unsigned short a, unsigned short b) {
        if (a == 0) return 0;
        if (b == 0) return 0xFFFF;
        if (b == 1) return a;
        int e = Index_of[a] - Index_of[b];
        if (e < 0) e += Modulus;
        return Alpha_of[e];
    }
    static bool InField(unsigned short a) { return a < Size; }
};

using Galua_xor_4 = Galua_xor<4, 19>;     // mode message
using Galua_xor_6 = Galua_xor<6, 67>;     // data, 1 or 2 layers
using Galua_xor_8 = Galua_xor<8, 301>;    // data, 3 to 8 layers
using Galua_xor_10 = Galua_xor<10, 1033>; // data, 9 to 22 layers
using Galua_xor_12 = Galua_xor<12, 4201>; // data, 23 to 32 layers

// p(x) by Horner's rule, p[k] the coefficient of x^k.
template <typename F> unsigned short Gorner(const unsigned short* p, int deg, unsigned short x) {
    unsigned short v = p[deg];
    for (int k = deg - 1; k >= 0; --k)
        v = F::Add(F::Mul(v, x), p[k]);
    return v;
}

// The Reed-Solomon work object for words of up to N codewords. Everything lives in fixed arrays, so a
// correction allocates nothing.
template <int N> class T_Galua_Polinom {
  public:
    // Products reach degree deg(lambda) + 2t <= 2N, so the product and the dividend hold 2N + 1 terms.
    static constexpr int Wide = 2 * N + 2;

    // word[k] is the coefficient of x^k: the last check codeword is word[0]. One spare entry beyond
    // the last codeword takes the bit stream's look-ahead word.
    unsigned short word[N + 1] = {};
    unsigned short product[Wide] = {};
    unsigned short dividend[Wide] = {};
    unsigned short divisor[Wide] = {};
    unsigned short connection[N + 2] = {};
    unsigned short nextPrevious[Wide] = {};
    unsigned short update[Wide] = {};
    unsigned short previous[Wide] = {};
    unsigned short errorValue[N + 1] = {};
    unsigned short lambda[N + 2] = {};
    unsigned short omega[Wide] = {};
    unsigned short syndrome[N + 2] = {};
    unsigned short errorPos[N + 1] = {};
    unsigned short derivative[N + 2] = {};

    static constexpr int Uncorrectable = -13;

    template <typename F>
    void SumSimple(const unsigned short* a, int degA, const unsigned short* b, int degB, unsigned short* out,
                   int& degOut) {
        const int d = degA > degB ? degA : degB;
        for (int i = 0; i <= d; ++i) {
            const unsigned short x = i <= degA ? a[i] : 0;
            const unsigned short y = i <= degB ? b[i] : 0;
            out[i] = F::Add(x, y);
        }
        degOut = d;
        while (degOut > 0 && out[degOut] == 0)
            --degOut;
    }

    template <typename F>
    void MultSimple(const unsigned short* a, int degA, const unsigned short* b, int degB, unsigned short* out,
                    int& degOut) {
        const int d = degA + degB;
        for (int i = 0; i <= d; ++i)
            product[i] = 0;
        for (int j = 0; j <= degA; ++j) {
            if (a[j] == 0) continue;
            for (int k = 0; k <= degB; ++k)
                product[j + k] = F::Add(product[j + k], F::Mul(a[j], b[k]));
        }
        degOut = d;
        while (degOut > 0 && product[degOut] == 0)
            --degOut;
        for (int i = 0; i <= degOut; ++i)
            out[i] = product[i];
    }

    template <typename F>
    void DivideSimple(const unsigned short* a, int degA, const unsigned short* b, int degB, unsigned short* q,
                      int& degQ, unsigned short* r, int& degR) {
        std::memset(dividend, 0, sizeof dividend);
        std::memset(divisor, 0, sizeof divisor);
        for (int i = 0; i <= degA; ++i)
            dividend[i] = a[i];
        while (degB > 0 && b[degB] == 0)
            --degB;
        degQ = 0;
        q[0] = 0;
        if (b[degB] != 0) {
            const unsigned short lead = b[degB];
            for (int i = 0; i <= degB; ++i)
                divisor[i] = lead == 1 ? b[i] : F::Div(b[i], lead);
            if (degA >= degB) {
                for (int i = 0; i <= degA - degB; ++i) {
                    const unsigned short top = dividend[degA - i];
                    for (int j = 1; j <= degB; ++j)
                        dividend[degA - i - j] =
                            F::Sub(dividend[degA - i - j], F::Mul(top, divisor[degB - j]));
                }
                degQ = degA - degB;
                for (int k = 0; k <= degQ; ++k)
                    q[k] = F::Div(dividend[degB + k], lead);
            }
        }
        degR = degB - 1;
        if (degR < 0) degR = 0;
        for (int k = 0; k <= degR; ++k)
            r[k] = degB > 0 ? dividend[k] : 0;
        while (degQ > 0 && q[degQ] == 0)
            --degQ;
        while (degR > 0 && r[degR] == 0)
            --degR;
    }

    template <typename F>
    int Berlecamp_Massey(const unsigned short* S, int n, unsigned short* lam, int& degLambda,
                         unsigned short* om, int& degOmega) {
        std::memset(nextPrevious, 0, sizeof nextPrevious);
        std::memset(update, 0, sizeof update);
        std::memset(connection, 0, sizeof connection);
        std::memset(previous, 0, sizeof previous);
        connection[0] = 1;
        previous[0] = 1;
        int degC = 0;
        int degB = 0;
        int L = 0;
        for (int r = 1; r <= n; ++r) {
            unsigned short d = 0;
            for (int i = 0; i <= degC && i <= r; ++i)
                d = F::Add(d, F::Mul(connection[i], S[r - i]));
            const bool grow = d != 0 && 2 * L <= r - 1;
            const int newL = grow ? r - L : L;
            int degLam = degC;
            if (d == 0) {
                for (int i = 0; i <= degC; ++i)
                    lam[i] = connection[i];
            } else {
                update[0] = 0;
                for (int i = 1; i <= degB + 1; ++i)
                    update[i] = F::Mul(d, previous[i - 1]);
                SumSimple<F>(connection, degC, update, degB + 1, lam, degLam);
            }
            int degNext;
            if (grow) {
                const unsigned short inv = F::Div(1, d);
                for (int i = 0; i <= degC; ++i)
                    nextPrevious[i] = F::Mul(connection[i], inv);
                degNext = degC;
            } else {
                nextPrevious[0] = 0;
                for (int i = 1; i <= degB + 1; ++i)
                    nextPrevious[i] = previous[i - 1];
                degNext = degB + 1;
            }
            // Lambda has at most L + 1 terms and B never exceeds n, both well inside N + 1 entries.
            if (degLam > N || degNext > N) return 0;
            L = newL;
            for (int i = 0; i <= degLam; ++i)
                connection[i] = lam[i];
            degC = degLam;
            for (int i = 0; i <= degNext; ++i)
                previous[i] = nextPrevious[i];
            degB = degNext;
        }
        degLambda = degC;
        for (int i = 0; i <= degC; ++i)
            lam[i] = connection[i];
        // Omega = (Lambda * S) mod x^n: only the low n coefficients of the product count.
        MultSimple<F>(lam, degLambda, S, n, update, degOmega);
        std::memset(nextPrevious, 0, sizeof nextPrevious);
        nextPrevious[n] = 1;
        int degQ = 0;
        DivideSimple<F>(update, degOmega, nextPrevious, n, previous, degQ, om, degOmega);
        return 1;
    }

    // Omega'(x) / Lambda'(x); 0xFFFF when the derivative vanishes there.
    template <typename F>
    unsigned short Forney(const unsigned short* lam, int degLambda, const unsigned short* om, int degOmega,
                          unsigned short x) {
        int degD = degLambda > 0 ? degLambda - 1 : 0;
        for (int i = 0; i <= degD; ++i)
            derivative[i] = 0;
        for (int i = 1; i <= degLambda; i += 2)
            derivative[i - 1] = lam[i];
        const unsigned short num = degOmega >= 0 ? Gorner<F>(om, degOmega, x) : 0;
        return F::Div(num, Gorner<F>(derivative, degD, x));
    }

    // Corrects word[0 .. nData + nCheck - 1] in place; the number of codewords changed, or -13.
    template <typename F> int RSDeCode_Berlecamp(int nData, int nCheck, int& corrected) {
        const int n = nData + nCheck;
        const int t = nCheck / 2;
        corrected = nCheck + 1;
        std::memset(syndrome, 0, sizeof syndrome);
        std::memset(omega, 0, sizeof omega);
        std::memset(lambda, 0, sizeof lambda);
        if (n <= 0 || n > N) {
            corrected = Uncorrectable;
            return Uncorrectable;
        }
        for (int k = 0; k < n; ++k) {
            if (!F::InField(word[k])) {
                corrected = Uncorrectable;
                return Uncorrectable;
            }
        }
        if (!Syndromes<F>(n, t)) {
            corrected = 0;
            return 0;
        }
        int degLambda = 0;
        int degOmega = 0;
        if (!Berlecamp_Massey<F>(syndrome, 2 * t, lambda, degLambda, omega, degOmega)) {
            corrected = Uncorrectable;
            return Uncorrectable;
        }
        int roots = 0;
        unsigned short x = 1;
        const int degOmegaX = degOmega - 1;
        for (int j = 0; j < n && roots < t; ++j) {
            if (Gorner<F>(lambda, degLambda, x) == 0) {
                errorPos[roots] = static_cast<unsigned short>(j);
                errorValue[roots] =
                    degOmegaX >= 0 ? Forney<F>(lambda, degLambda, omega + 1, degOmegaX, x) : 0;
                ++roots;
            }
            x = F::Div(x, F::Alpha);
        }
        corrected = 0;
        for (int i = 0; i < roots; ++i) {
            if (errorValue[i] == 0) continue;
            // A vanishing derivative gives no field element: the word cannot be corrected.
            if (!F::InField(errorValue[i])) {
                corrected = Uncorrectable;
                return Uncorrectable;
            }
            word[errorPos[i]] = F::Add(word[errorPos[i]], errorValue[i]);
            ++corrected;
        }
        if (Syndromes<F>(n, t)) {
            corrected = Uncorrectable;
            return Uncorrectable;
        }
        return corrected;
    }

  private:
    // S_1 .. S_2t of the received word; true when any is non-zero.
    template <typename F> bool Syndromes(int n, int t) {
        bool any = false;
        unsigned short x = 1;
        syndrome[0] = 0;
        for (int i = 1; i <= 2 * t; ++i) {
            x = F::Mul(x, F::Alpha);
            syndrome[i] = Gorner<F>(word, n - 1, x);
            if (syndrome[i] != 0) any = true;
        }
        return any;
    }
};

} // namespace az
