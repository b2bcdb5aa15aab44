// Error correction of four-state symbols: Reed-Solomon over GF(64) on three-bar symbols, in the 69-bar
// layout (8 check symbols) and the 37-bar customer-code layout (4 check symbols), and the printed fields
// of the 69-bar symbol.
#include <array>
#include <cstdio>
#include <cstring>

#include "linear/decoder.h"
#include "linear/postal/fourstate.h"

namespace {

// When a shift sets bit 64, XOR with 0x43 clears that bit and adds x + 1, which reduces the value
// back below 64.
constexpr int kFieldPoly = 0x43; // x^6 + x + 1
constexpr int kFieldSize = 64;
// The 63 nonzero field elements form one cycle of powers of alpha, so exponents wrap modulo 63.
constexpr int kOrder = 63;
// Room for any polynomial the decoder forms: a locator times the syndromes of the larger code.
constexpr int kPolyRoom = 243;

// antilog maps an exponent to its field value and log maps a value back to its exponent; 0 has no
// logarithm, so callers handle it first.
struct GfTables {
    std::array<uint8_t, kFieldSize> antilog{};
    std::array<uint8_t, kFieldSize> log{};
};

// Built at compile time by doubling and reducing: 1, 2, 4, 8, 16, 32, then 64 ^ 0x43 = 3, so
// alpha^6 = x + 1.
constexpr GfTables makeTables() {
    GfTables t{};
    int v = 1;
    for (int i = 0; i < kOrder; ++i) {
        t.antilog[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
        v <<= 1;
        if (v & kFieldSize) v ^= kFieldPoly;
    }
    // log[1] is set to 63, not 0, so every log lies in 1..63; a product's exponent sum can then
    // land on 63, which this entry maps back to 1.
    t.antilog[kOrder] = 1;
    for (int i = 1; i < kOrder; ++i)
        t.log[t.antilog[static_cast<size_t>(i)]] = static_cast<uint8_t>(i);
    t.log[1] = kOrder;
    return t;
}
constexpr GfTables kGf = makeTables();

struct Poly {
    uint8_t c[kPolyRoom];
    int deg;
};

// Trims zero leading coefficients but keeps degree 0, so the zero polynomial has degree 0 with
// c[0] = 0.
void lowerDegree(Poly& p) {
    while (p.deg > 0 && p.c[p.deg] == 0)
        --p.deg;
}

// Schoolbook product; field addition is XOR. Degrees must add to at most kPolyRoom - 1.
void NZP_GFPolinomMultSimple(const Poly& a, const Poly& b, Poly& out) {
    std::memset(out.c, 0, sizeof(out.c));
    out.deg = a.deg + b.deg;
    for (int i = 0; i <= a.deg; ++i)
        for (int j = 0; j <= b.deg; ++j)
            out.c[i + j] ^= NZP_Mul_Ln(a.c[i], b.c[j]);
    lowerDegree(out);
}

// Field addition is XOR, so a sum can cancel leading terms; lowerDegree then drops them.
void NZP_GFPolinomSumSimple(const Poly& a, const Poly& b, Poly& out) {
    std::memset(out.c, 0, sizeof(out.c));
    out.deg = a.deg > b.deg ? a.deg : b.deg;
    for (int i = 0; i <= out.deg; ++i)
        out.c[i] = static_cast<uint8_t>((i <= a.deg ? a.c[i] : 0) ^ (i <= b.deg ? b.c[i] : 0));
    lowerDegree(out);
}

// Error locator L from the syndromes S[1..twoT] (S[0] = 0), and E = L * S mod x^twoT.
int NZP_Berlecamp_Massey(const uint8_t* S, int twoT, Poly& L, Poly& E) {
    // B is the correction polynomial and len the current register length; both start at 1 and 0.
    Poly B{}, T{}, xB{};
    std::memset(&L, 0, sizeof(L));
    L.c[0] = 1;
    B.c[0] = 1;
    int len = 0;
    for (int r = 1; r <= twoT; ++r) {
        uint8_t delta = 0;
        // The discrepancy: how far L fails to predict syndrome r from the earlier ones.
        for (int i = 0; i <= L.deg && i <= r; ++i)
            delta ^= NZP_Mul_Ln(L.c[i], S[r - i]);
        std::memset(&xB, 0, sizeof(xB));
        xB.deg = B.deg + 1;
        for (int i = 0; i <= B.deg; ++i)
            xB.c[i + 1] = B.c[i];
        // L predicts this syndrome already; only the correction polynomial shifts by x.
        if (delta == 0) {
            B = xB;
            continue;
        }
        // T = L + delta * x * B, the locator corrected for this discrepancy.
        Poly scaled = xB;
        for (int i = 0; i <= scaled.deg; ++i)
            scaled.c[i] = NZP_Mul_Ln(scaled.c[i], delta);
        NZP_GFPolinomSumSimple(L, scaled, T);
        // The register must grow: the old L, divided by delta, becomes the new correction
        // polynomial and the length becomes r - len.
        if (2 * len <= r - 1) {
            for (int i = 0; i <= L.deg; ++i)
                B.c[i] = NZP_Div_Ln(L.c[i], delta);
            std::memset(B.c + L.deg + 1, 0, sizeof(B.c) - static_cast<size_t>(L.deg + 1));
            B.deg = L.deg;
            len = r - len;
        } else {
            B = xB;
        }
        L = T;
    }
    // S[0] is 0, so E has no constant term; the caller later drops that term by shifting E down
    // one place.
    Poly S_{};
    S_.deg = twoT;
    std::memcpy(S_.c, S, static_cast<size_t>(twoT + 1));
    lowerDegree(S_);
    NZP_GFPolinomMultSimple(L, S_, E);
    // Mod x^twoT: the remainder of the division by x^twoT is the low twoT coefficients.
    for (int i = twoT; i <= E.deg; ++i)
        E.c[i] = 0;
    if (E.deg >= twoT) E.deg = twoT - 1;
    lowerDegree(E);
    return 1;
}

// E1(x) / L'(x); in characteristic 2 only the odd powers of L survive the derivative.
uint8_t NZP_Forney(const Poly& L, const Poly& E1, uint8_t x) {
    // L'(x) has coefficient L[i] at x^(i-1) for odd i; even terms vanish because i * L[i] is zero
    // in characteristic 2.
    Poly d{};
    d.deg = L.deg > 0 ? L.deg - 1 : 0;
    for (int i = 1; i <= L.deg; i += 2)
        d.c[i - 1] = L.c[i];
    return NZP_Div_Ln(NZP_Gorner(E1.c, E1.deg, x), NZP_Gorner(d.c, d.deg, x));
}

// S[i] = cw(alpha^i), where cw[0..n] are the coefficients and n is the highest degree.
void syndromes(const uint8_t* cw, int n, int twoT, uint8_t* S) {
    S[0] = 0;
    for (int i = 1; i <= twoT; ++i)
        S[i] = NZP_Gorner(cw, n, NZP_Antilog(i));
}

// Two bits per bar: the first is clear exactly for F and A, the second exactly for F and D; any other
// letter reads as T.
int letterValue(char c) {
    // F = 0, A = 1, D = 2, T = 3; kLetters below inverts the mapping.
    const int first = (c == 'F' || c == 'A') ? 0 : 1;
    const int second = (c == 'F' || c == 'D') ? 0 : 1;
    return first * 2 + second;
}

constexpr char kLetters[] = "FADT";

// Each symbol takes three bars, six bits.
struct Layout {
    const int* order; // group of each symbol, highest coefficient first
    int symbols;
    int firstBar; // bar of group 0
    int k, ecc;
};

constexpr int sequence_NZP[23] = {0, 1, 2, 3,  4,  18, 19, 20, 21, 22, 5, 6,
                                  7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr int sequence_AUP[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// k + ecc - 1 = 22 is the highest coefficient of 23 symbols; ecc / 2 = 4 errors can be corrected
// from 8 syndromes.
constexpr Layout kNzp = {sequence_NZP, 23, 0, 15, 8};
// Symbols start at bar 2; ecc = 5 gives t = 2, so four syndromes and up to two corrected symbols
// over coefficients 0..10.
constexpr Layout kAup = {sequence_AUP, 11, 2, 6, 5};

// Packs the letters into bits, corrects the symbols and writes the corrected letters back.
int decodeLayout(const Layout& lay, char* letters, uint8_t* bits) {
    // The first letter fills the high bits: "ADT" packs to 1 * 16 + 2 * 4 + 3 = 27.
    uint8_t cw[kPolyRoom] = {};
    for (int i = 0; i < lay.symbols; ++i) {
        const int bar = lay.firstBar + 3 * lay.order[i];
        int value = 0;
        for (int b = 0; b < 3; ++b) {
            const int v = letterValue(letters[bar + b]);
            bits[6 * i + 2 * b] = static_cast<uint8_t>(v >> 1);
            bits[6 * i + 2 * b + 1] = static_cast<uint8_t>(v & 1);
            value = value * 4 + v;
        }
        cw[lay.symbols - 1 - i] = static_cast<uint8_t>(value);
    }
    int result = 0;
    NZP_RSDeCode_Berlecamp(lay.k, lay.ecc, cw, result);
    // On failure the letters and the bits read so far stay as they were.
    if (result < 0) return result;
    for (int i = 0; i < lay.symbols; ++i) {
        const int value = cw[lay.symbols - 1 - i];
        const int bar = lay.firstBar + 3 * lay.order[i];
        for (int b = 0; b < 3; ++b) {
            const int v = (value >> (4 - 2 * b)) & 3;
            bits[6 * i + 2 * b] = static_cast<uint8_t>(v >> 1);
            bits[6 * i + 2 * b + 1] = static_cast<uint8_t>(v & 1);
            letters[bar + b] = kLetters[v];
        }
    }
    return result;
}

} // namespace

// Negative exponents wrap too: -1 gives alpha^62.
uint8_t NZP_Antilog(int i) {
    i %= kOrder;
    if (i < 0) i += kOrder;
    return kGf.antilog[static_cast<size_t>(i)];
}

uint8_t NZP_Mul_Ln(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    int s = kGf.log[a & 63] + kGf.log[b & 63];
    if (s >= kFieldSize) s -= kOrder;
    return kGf.antilog[static_cast<size_t>(s)];
}

uint8_t NZP_Div_Ln(uint8_t a, uint8_t b) {
    if (a == 0) return 0;
    int d = kGf.log[a & 63] - kGf.log[b & 63];
    if (d < 0) d += kOrder;
    return kGf.antilog[static_cast<size_t>(d)];
}

// Horner evaluation, p[deg] being the highest coefficient.
uint8_t NZP_Gorner(const uint8_t* p, int deg, uint8_t x) {
    uint8_t v = 0;
    for (int i = deg; i >= 0; --i)
        v = static_cast<uint8_t>(NZP_Mul_Ln(v, x) ^ p[i]);
    return v;
}

int NZP_RSDeCode_Berlecamp(int k, int ecc, uint8_t* cw, int& result) {
    // n is the highest coefficient index, not the symbol count.
    const int n = k + ecc - 1;
    const int t = ecc / 2;
    uint8_t S[kPolyRoom];
    syndromes(cw, n, 2 * t, S);
    bool clean = true;
    for (int i = 1; i <= 2 * t; ++i)
        clean = clean && S[i] == 0;
    // With all syndromes zero the word is taken as it is and nothing is corrected.
    if (clean) return result = 0;

    Poly L{}, E{};
    NZP_Berlecamp_Massey(S, 2 * t, L, E);
    Poly E1{};
    E1.deg = E.deg > 0 ? E.deg - 1 : 0;
    for (int i = 1; i <= E.deg; ++i)
        E1.c[i - 1] = E.c[i];

    // Chien search: x = alpha^-p at position p, so a root of L there marks an error in coefficient
    // p. The search stops once t roots are found.
    int positions[kPolyRoom], found = 0;
    uint8_t values[kPolyRoom];
    uint8_t x = 1;
    const uint8_t alpha = NZP_Antilog(1);
    for (int p = 0; p <= n && found < t; ++p) {
        if (NZP_Gorner(L.c, L.deg, x) == 0) {
            positions[found] = p;
            values[found++] = NZP_Forney(L, E1, x);
        }
        x = NZP_Div_Ln(x, alpha);
    }
    int corrected = 0;
    for (int i = 0; i < found; ++i) {
        if (values[i] == 0) continue;
        cw[positions[i]] ^= values[i];
        ++corrected;
    }
    // Recomputing the syndromes catches a locator whose roots do not account for the errors, for
    // example when more than t symbols are wrong.
    syndromes(cw, n, 2 * t, S);
    for (int i = 1; i <= 2 * t; ++i)
        if (S[i] != 0) return result = kRsUncorrectable;
    return result = corrected;
}

// "FDT" ... "TDF" is the upright symbol read upside down: reversing the bars and exchanging A and
// D restores "FAT" ... "TAF". Any other frame answers -1.
int Normalize_NZP(char* letters) {
    const char* first = letters;
    const char* last = letters + kNzpBars - 3;
    if (std::strncmp(first, "FAT", 3) == 0 && std::strncmp(last, "TAF", 3) == 0) return 0;
    if (std::strncmp(first, "FDT", 3) != 0 || std::strncmp(last, "TDF", 3) != 0) return -1;
    for (int i = 0; i < kNzpBars / 2; ++i)
        std::swap(letters[i], letters[kNzpBars - 1 - i]);
    for (int i = 0; i < kNzpBars; ++i)
        letters[i] = letters[i] == 'A' ? 'D' : letters[i] == 'D' ? 'A' : letters[i];
    return 0;
}

int T_L_Decoder::DecodeRS_NZP(char* letters) {
    return decodeLayout(kNzp, letters, BitsTADF);
}

// Cleared first because the 11-symbol layout fills only 66 of the bits.
int T_L_Decoder::DecodeRS_AUP(char* letters) {
    std::memset(BitsTADF, 0, sizeof(BitsTADF));
    return decodeLayout(kAup, letters, BitsTADF);
}

int T_L_Decoder::Format_NZP(char* letters) {
    // The data groups of the 69-bar symbol in field order; the last eight are check symbols.
    static constexpr int kFormatOrder[21] = {1, 2, 3,  4,  18, 19, 20, 21, 5,  6, 7,
                                             8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (int i = 0; i < 21; ++i)
        for (int b = 0; b < 3; ++b) {
            const int v = letterValue(letters[3 * kFormatOrder[i] + b]);
            BitsTADF[6 * i + 2 * b] = static_cast<uint8_t>(v >> 1);
            BitsTADF[6 * i + 2 * b + 1] = static_cast<uint8_t>(v & 1);
        }
    // Field widths add up to 78 bits, so only the first 13 groups of kFormatOrder are read into
    // fields.
    static constexpr int kFieldWidth[9] = {7, 7, 4, 5, 5, 17, 1, 2, 30};
    int field[9], bit = 0;
    for (int f = 0; f < 9; ++f) {
        field[f] = 0;
        for (int i = 0; i < kFieldWidth[f]; ++i)
            field[f] = field[f] * 2 + BitsTADF[bit++];
    }
    // The fields overwrite the letters, beginning with CR LF, and the character count is returned
    // as the new text length.
    return std::snprintf(letters, kTextRoom,
                         "\r\n%02d / %02d / %02d / %02d / %02d / %05d / %01d / %01d / %09d", field[0],
                         field[1], field[2], field[3], field[4], field[5], field[6], field[7], field[8]);
}
