/*
 * Builds each supported generator polynomial over GF(929) at compile time and decodes codeword
 * sequences against them, correcting errors and erasures. A decode first takes syndromes by
 * evaluating the sequence at 3^1 .. 3^twoT. It then runs Berlekamp–Massey seeded with the erasure
 * locators, finds the locator's roots by trying every position, gets each error value by Forney's
 * formula and adds it in place. The corrected sequence is accepted only when dividing it by the
 * generator leaves a zero remainder. The work polynomials and the erasure list are members of
 * T_RS, filled by MatrixToTarin or AddErasure and read by the short decode overload.
 */
#include "PDF417/reed_solomon.h"

#include <array>
#include <cstdint>

#include "PDF417/gf929.h"

namespace {

// Error-correction counts with a generator: PDF417 levels 0..8 (2^(level+1), ISO/IEC 15438) and the
// MicroPDF417 / composite component counts (ISO/IEC 24728).
constexpr int GeneratorCounts[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13,  14,
                                   15, 16, 18, 21, 26, 32, 38, 44, 50, 64, 128, 256, 512};
// 26 counts: the 15 from 2 to 16, then the 11 larger ones.
constexpr int GeneratorCountTotal = sizeof(GeneratorCounts) / sizeof(GeneratorCounts[0]);

// Each generator of degree k has k + 1 coefficients, so this is the length of the packed array.
constexpr int GeneratorCoefficientTotal() {
    int total = 0;
    for (int k : GeneratorCounts)
        total += k + 1;
    return total;
}

// All generators back to back, each low power first.
constexpr std::array<uint16_t, GeneratorCoefficientTotal()> BuildGenerators() {
    std::array<uint16_t, GeneratorCoefficientTotal()> all{};
    int offset = 0;
    for (int k : GeneratorCounts) {
        // Each generator starts as the constant 1 and is multiplied by one linear factor per loop
        // step.
        uint16_t* g = &all[offset];
        g[0] = 1;
        int root = 1;
        for (int i = 1; i <= k; ++i) {
            // Root i is 3^i, matching the syndrome points the decoder evaluates at.
            root = root * 3 % GF929;
            // g := g (x - root)
            g[i] = g[i - 1];
            // Coefficients are updated from the top down, so g[j - 1] still holds its old value
            // when it is read. Example for k = 2: after root 3, g = {926, 1}; after root 9, g =
            // {27, 917, 1}, which is x^2 - 12x + 27 mod 929.
            for (int j = i - 1; j >= 1; --j)
                g[j] = static_cast<uint16_t>((g[j - 1] + (GF929 - root) * g[j]) % GF929);
            // Adding GF929 - root instead of subtracting keeps every operand non-negative; 928 *
            // 928 + 928 fits an int.
            g[0] = static_cast<uint16_t>((GF929 - root) * g[0] % GF929);
        }
        // The next generator starts right after this one's k + 1 coefficients, the same offsets
        // BuildGx_b recomputes.
        offset += k + 1;
    }
    return all;
}

constexpr std::array<uint16_t, GeneratorCoefficientTotal()> GeneratorCoefficients = BuildGenerators();

struct TGenerator {
    int count;
    const uint16_t* poly;
};

struct TGeneratorTable {
    // One extra slot holds the (-1, null) terminator that GFPolinom_A stops on.
    TGenerator entry[GeneratorCountTotal + 1];
};

constexpr TGeneratorTable BuildGx_b() {
    TGeneratorTable table{};
    int offset = 0;
    for (int i = 0; i < GeneratorCountTotal; ++i) {
        table.entry[i] = {GeneratorCounts[i], GeneratorCoefficients.data() + offset};
        offset += GeneratorCounts[i] + 1;
    }
    table.entry[GeneratorCountTotal] = {-1, nullptr};
    return table;
}

// Count and polynomial of each supported generator, ended by (-1, null).
constexpr TGeneratorTable Gx_b = BuildGx_b();

// Drops zero leading coefficients but never goes below degree 0, so the zero polynomial keeps
// degree 0.
void Lower(const int* p, int& degree) {
    while (degree > 0 && p[degree] == 0)
        --degree;
}

} // namespace

// Values are cast to short for the field helpers; all inputs are expected to be field values below
// 929.
int Gorner(const int* c, int degree, int x) {
    int value = c[degree];
    for (int i = degree - 1; i >= 0; --i)
        value = Plus_929(Mul_929(static_cast<short>(value), static_cast<short>(x)), static_cast<short>(c[i]));
    return value;
}

int GFPolinom_A(int* out, int k) {
    // A linear scan over the 26 entries; the first entry with an equal count wins.
    for (const TGenerator* g = Gx_b.entry; g->count >= 0; ++g) {
        if (g->count != k) continue;
        for (int i = 0; i <= k; ++i)
            out[i] = g->poly[i];
        return 1;
    }
    return 0;
}

bool T_RS::AddErasure(int position) {
    if (ErasureCount >= RS_ErasureCapacity) return false;
    Erasures[ErasureCount++] = position;
    return true;
}

int T_RS::MatrixToTarin(int* out, const TCodewordGrid& matrix, int rows, int columns, int last) {
    // The bounds keep every erasure and the end marker inside Erasures: at most 90 x 30 cells plus
    // one slot.
    if (last < 0 || last >= RS_MaxCodewords || rows < 1 || rows >= RS_GridRows || columns < 1 ||
        columns >= RS_GridColumns || rows * columns != last + 1)
        return -1;
    ErasureCount = 0;
    for (int i = 0; i <= last; ++i) {
        // Reading index i is row i / columns + 1, column i % columns + 1. For example, with 3
        // columns, i = 4 is cell (2, 2) and lands at out[last - 4].
        const int cell = matrix[i / columns + 1][i % columns + 1];
        if (cell < 0) {
            out[last - i] = 0;
            // Positions are stored in power order, the same indexing the decoder uses for locators
            // 3^p.
            Erasures[ErasureCount++] = last - i;
        } else {
            out[last - i] = cell;
        }
    }
    // End marker for readers of the list; not counted.
    Erasures[ErasureCount] = -1;
    return 0;
}

int T_RS::DeCode_Berlecamp_Erasure_PDF(int dataCount, int ecCount, int* codewords, int& result) {
    return DeCode_Berlecamp_Erasure_PDF(dataCount, ecCount, codewords, Erasures, ErasureCount, result);
}

void T_RS::GFPolinomMultSimple(const int* a, const int* b, int* out, int degA, int degB, int& degOut) {
    // The result has degree degA + degB before trimming, and out must have room for that many
    // coefficients plus one.
    degOut = degA + degB;
    for (int i = 0; i <= degOut; ++i)
        out[i] = 0;
    for (int i = 0; i <= degA; ++i)
        for (int j = 0; j <= degB; ++j)
            out[i + j] = Plus_929(static_cast<short>(out[i + j]),
                                  Mul_929(static_cast<short>(a[i]), static_cast<short>(b[j])));
    Lower(out, degOut);
}

void T_RS::GFPolinomSumSimple(const int* a, const int* b, int* out, int degA, int degB, int& degOut) {
    // The shorter operand is padded with zeros up to the longer one's degree.
    degOut = degA > degB ? degA : degB;
    for (int i = 0; i <= degOut; ++i) {
        const int ai = i <= degA ? a[i] : 0;
        const int bi = i <= degB ? b[i] : 0;
        out[i] = Plus_929(static_cast<short>(ai), static_cast<short>(bi));
    }
    Lower(out, degOut);
}

bool T_RS::GFPolinomDivideSimple(const int* a, const int* b, int degA, int degB, int* quotient,
                                 int* remainder, int& degQuotient, int& degRemainder) {
    // Long division runs in the remainder buffer, which starts as a copy of the dividend.
    for (int i = 0; i <= degA; ++i)
        remainder[i] = a[i];
    degQuotient = degA - degB;
    for (int i = degQuotient; i >= 0; --i) {
        // The divisor is taken as monic, so each quotient coefficient is simply the current
        // leading remainder coefficient.
        const int q = remainder[i + degB];
        quotient[i] = q;
        if (q != 0)
            for (int j = 0; j <= degB; ++j)
                remainder[i + j] = Minus_929(static_cast<short>(remainder[i + j]),
                                             Mul_929(static_cast<short>(q), static_cast<short>(b[j])));
        if (StopRequested()) return false;
    }
    // When the dividend's degree is below the divisor's, the loop does not run and the quotient is
    // zero.
    if (degQuotient < 0) {
        degQuotient = 0;
        quotient[0] = 0;
    } else {
        Lower(quotient, degQuotient);
    }
    // Once the division is done, only the coefficients below the divisor's degree can be nonzero.
    degRemainder = degB - 1 < degA ? degB - 1 : degA;
    if (degRemainder < 0) {
        degRemainder = 0;
        remainder[0] = 0;
    }
    Lower(remainder, degRemainder);
    return true;
}

int T_RS::Berlecamp_Massey_Erasure(const int* S, int twoT, int* locator, int& locatorDegree,
                                   const int* erasures, int erasureCount, int* evaluator,
                                   int& evaluatorDegree) {
    // The locator and the normalised previous locator both start as 1, with length 0.
    locator[0] = 1;
    locatorDegree = 0;
    Previous[0] = 1;
    int previousDegree = 0;
    int length = 0;
    for (int r = 1; r <= twoT; ++r) {
        // The first erasureCount steps each fold in one erasure factor instead of a syndrome, and
        // only up to twoT of them are used.
        if (r <= erasureCount) {
            // locator := (1 - X x) locator, X the erasure's locator.
            const int factor[2] = {1, adj_929(static_cast<short>(Pow(3, erasures[r - 1]))) % GF929};
            // degA is passed by value, so writing the new degree through the same variable is
            // fine.
            GFPolinomMultSimple(locator, factor, Product, locatorDegree, 1, locatorDegree);
            for (int i = 0; i <= locatorDegree; ++i)
                locator[i] = Previous[i] = Product[i];
            previousDegree = locatorDegree;
            ++length;
            continue;
        }
        int delta = 0;
        // The discrepancy convolves the current locator with the syndromes ending at S[r].
        for (int i = 0; i <= locatorDegree && r - i >= 1; ++i)
            delta = Plus_929(static_cast<short>(delta),
                             Mul_929(static_cast<short>(locator[i]), static_cast<short>(S[r - i])));
        if (delta == 0) {
            // previous := x previous
            for (int i = previousDegree; i >= 0; --i)
                Previous[i + 1] = Previous[i];
            Previous[0] = 0;
            ++previousDegree;
        } else {
            // correction := -delta x previous; new locator := locator + correction.
            Correction[0] = 0;
            for (int i = 0; i <= previousDegree; ++i)
                Correction[i + 1] =
                    adj_929(Mul_929(static_cast<short>(delta), static_cast<short>(Previous[i]))) % GF929;
            int newDegree = 0;
            GFPolinomSumSimple(locator, Correction, Product, locatorDegree, previousDegree + 1, newDegree);
            // The length grows when twice the length is at most r + erasureCount - 1; the old
            // locator, scaled by 1 / delta, then becomes the previous one.
            if (2 * length <= r + erasureCount - 1) {
                length = r + erasureCount - length;
                const short inverse = Div_929(1, static_cast<short>(delta));
                for (int i = 0; i <= locatorDegree; ++i)
                    Previous[i] = Mul_929(inverse, static_cast<short>(locator[i]));
                previousDegree = locatorDegree;
            } else {
                for (int i = previousDegree; i >= 0; --i)
                    Previous[i + 1] = Previous[i];
                Previous[0] = 0;
                ++previousDegree;
            }
            for (int i = 0; i <= newDegree; ++i)
                locator[i] = Product[i];
            locatorDegree = newDegree;
        }
        // A locator of degree above twoT has more roots than the syndromes can resolve.
        if (locatorDegree > twoT) return -1;
    }
    // Evaluator: (locator x S(x)) mod x^twoT with S(x) = sum of S_j x^j, divided by x: its coefficients are
    // those of x^1 .. x^(twoT-1) of the product.
    evaluatorDegree = twoT - 2;
    // Coefficient m - 1 of the evaluator is sum of locator[i] * S[m - i] for i < m. For example,
    // twoT = 2 gives the single coefficient locator[0] * S[1].
    for (int m = 1; m < twoT; ++m) {
        int sum = 0;
        for (int i = 0; i <= locatorDegree && i < m; ++i)
            sum = Plus_929(static_cast<short>(sum),
                           Mul_929(static_cast<short>(locator[i]), static_cast<short>(S[m - i])));
        evaluator[m - 1] = sum;
    }
    if (evaluatorDegree < 0) {
        evaluatorDegree = 0;
        evaluator[0] = 0;
    }
    Lower(evaluator, evaluatorDegree);
    return 1;
}

int T_RS::Forney(const int* locator, const int* evaluator, int locatorDegree, int evaluatorDegree, int x) {
    // Formal derivative of the locator evaluated at x.
    int derivative = 0;
    // Horner on the coefficients i * locator[i] gives the sum of i * locator[i] * x^(i - 1).
    for (int i = locatorDegree; i >= 1; --i)
        derivative = Plus_929(Mul_929(static_cast<short>(derivative), static_cast<short>(x)),
                              Mul_929(static_cast<short>(i % GF929), static_cast<short>(locator[i])));
    // Error value = evaluator(x) / locator'(x) at the root x.
    return Div_929(static_cast<short>(Gorner(evaluator, evaluatorDegree, x)), static_cast<short>(derivative));
}

int T_RS::DeCode_Berlecamp_Erasure_PDF(int dataCount, int ecCount, int* codewords, const int* erasures,
                                       int erasureCount, int& result) {
    // Every early return before the decode succeeds reports CheckFailed.
    result = CheckFailed;
    const int n = dataCount + ecCount;
    // Only sequences that fit the work polynomials, values of the field and a known generator are
    // decodable; anything else cannot pass the closing check anyway.
    if (dataCount < 0 || ecCount < 0 || n < 1 || n > RS_MaxCodewords || !GFPolinom_A(Generator, ecCount))
        return result;
    for (int i = 0; i < n; ++i)
        if (codewords[i] < 0 || codewords[i] >= GF929) return result;
    if (erasureCount < 0) erasureCount = 0;
    if (erasureCount > RS_ErasureCapacity) erasureCount = RS_ErasureCapacity;

    // An odd count's last error-correction codeword adds no syndrome.
    const int twoT = ecCount / 2 * 2;
    int x = 1;
    bool clean = true;
    Syndromes[0] = 0;
    for (int j = 1; j <= twoT; ++j) {
        // x runs through 3^1 .. 3^twoT, the roots of the generator.
        x = x * 3 % GF929;
        Syndromes[j] = Gorner(codewords, n - 1, x);
        clean = clean && Syndromes[j] == 0;
        if (StopRequested()) return result = Stopped;
    }
    if (StopRequested()) return result = Stopped;
    // All syndromes being zero means the sequence is already a codeword, so nothing is corrected.
    if (clean) return result = 0;

    int locatorDegree = 0;
    int evaluatorDegree = 0;
    if (Berlecamp_Massey_Erasure(Syndromes, twoT, Locator, locatorDegree, erasures, erasureCount, Evaluator,
                                 evaluatorDegree) < 0)
        return result = LocatorFailed;
    if (StopRequested()) return result = Stopped;

    // Roots 3^(-p) of the locator mark the positions p to correct.
    int roots = 0;
    // x is 3^(-p) for position p, the inverse of that position's locator.
    x = 1;
    for (int p = 0; p < n; ++p) {
        if (Gorner(Locator, locatorDegree, x) == 0) {
            ErrorPositions[roots] = p;
            ErrorValues[roots] = Forney(Locator, Evaluator, locatorDegree, evaluatorDegree, x);
            ++roots;
            if (StopRequested()) return result = Stopped;
        }
        x = Div_929(static_cast<short>(x), 3);
    }
    if (StopRequested()) return result = Stopped;

    int corrected = 0;
    for (int i = 0; i < roots; ++i) {
        // A root whose value is zero leaves the codeword unchanged and is not counted.
        if (ErrorValues[i] == 0) continue;
        const int p = ErrorPositions[i];
        codewords[p] = Plus_929(static_cast<short>(codewords[p]), static_cast<short>(ErrorValues[i]));
        ++corrected;
    }

    if (StopRequested()) return result = Stopped;
    int degQuotient = 0;
    int degRemainder = 0;
    // Dividend receives the remainder of dividing the corrected sequence by the generator.
    if (!GFPolinomDivideSimple(codewords, Generator, n - 1, ecCount, Quotient, Dividend, degQuotient,
                               degRemainder))
        return result = Stopped;
    if (StopRequested()) return result = Stopped;
    // Any nonzero remainder coefficient means the correction did not produce a codeword.
    for (int i = 0; i <= degRemainder; ++i)
        if (Dividend[i] != 0) return result = CheckFailed;
    // On success the return value is the number of codewords changed, erasures included.
    return result = corrected;
}
