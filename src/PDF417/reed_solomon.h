#pragma once

#include "PDF417/break_reason.h"

// Reed-Solomon error-and-erasure decoding over GF(929) for PDF417 symbols and composite components.
//
// A sequence of n codewords r0 .. r(n-1) in reading order is the polynomial sum of r_i x^(n-1-i): callers
// store it in power order (index = power of x, the last error-correction codeword at index 0). Position
// p of that array has the locator 3^p. The generator for k error-correction codewords is
// (x - 3)(x - 3^2) ... (x - 3^k).

// Codewords of one sequence: a PDF417 symbol has at most 928, a composite component at most 176.
constexpr int RS_MaxCodewords = 1500;
// The PDF417 codeword grid: data rows 1..90 and data columns 1..30 (row 0 and column 0 unused).
constexpr int RS_GridRows = 91;
constexpr int RS_GridColumns = 31;
using TCodewordGrid = int[RS_GridRows][RS_GridColumns];
// One erasure per cell of the largest grid (90 x 30) plus the end marker.
constexpr int RS_ErasureCapacity = 90 * 30 + 1;

// c(x) by Horner's rule from c[degree] down.
int Gorner(const int* c, int degree, int x);

// Copies the k + 1 coefficients (low power first, x^k coefficient 1) of the generator for k
// error-correction codewords into out and returns 1; 0 (out untouched) when k is not one of the
// PDF417 and MicroPDF417 counts: 2..16, 18, 21, 26, 32, 38, 44, 50, 64, 128, 256, 512.
int GFPolinom_A(int* out, int k);

class T_RS {
  public:
    enum Status { Stopped = -1, LocatorFailed = -20, CheckFailed = -21 };

    // Polled at fixed points of every decode when set; a decode it stops returns Stopped.
    TBreakReasonClass* StopSource = nullptr;

    // Copies cells (row, column), rows 1..rows and columns 1..columns read row by row, into out in power
    // order (reading index i to out[last - i]); a cell below 0 becomes 0 and an erasure. Returns 0, or -1
    // (nothing changed, no erasures) when rows x columns is not last + 1 or does not fit the grid or out
    // (RS_MaxCodewords).
    int MatrixToTarin(int* out, const TCodewordGrid& matrix, int rows, int columns, int last);

    // The stored erasure list, for gatherers of other symbol layouts.
    void ClearErasures() { ErasureCount = 0; }
    bool AddErasure(int position);
    int GetErasureCount() const { return ErasureCount; }
    const int* GetErasures() const { return Erasures; }

    // Corrects codewords (power order, dataCount + ecCount of them) in place with the stored erasures.
    // Result and return value: codewords corrected (>= 0), Stopped, LocatorFailed or CheckFailed.
    int DeCode_Berlecamp_Erasure_PDF(int dataCount, int ecCount, int* codewords, int& result);
    // The same with the given erasure positions.
    int DeCode_Berlecamp_Erasure_PDF(int dataCount, int ecCount, int* codewords, const int* erasures,
                                     int erasureCount, int& result);

  private:
    bool StopRequested() { return StopSource != nullptr && StopSource->CheckTerminated(); }

    // Locator of the erasures and errors from syndromes S[1..twoT]; its evaluator divided by x. Returns 1,
    // or -1 when the locator degree passes twoT.
    int Berlecamp_Massey_Erasure(const int* S, int twoT, int* locator, int& locatorDegree,
                                 const int* erasures, int erasureCount, int* evaluator, int& evaluatorDegree);
    // The value to add at the position whose locator root is x.
    static int Forney(const int* locator, const int* evaluator, int locatorDegree, int evaluatorDegree,
                      int x);

    static void GFPolinomMultSimple(const int* a, const int* b, int* out, int degA, int degB, int& degOut);
    static void GFPolinomSumSimple(const int* a, const int* b, int* out, int degA, int degB, int& degOut);
    // Long division by a monic divisor; false when the stop source ended it.
    bool GFPolinomDivideSimple(const int* a, const int* b, int degA, int degB, int* quotient, int* remainder,
                               int& degQuotient, int& degRemainder);

    // Work polynomials, coefficient i of x^i.
    int Locator[RS_MaxCodewords] = {};
    int Correction[RS_MaxCodewords] = {};
    int Product[RS_MaxCodewords] = {};
    int Previous[RS_MaxCodewords] = {};
    int Dividend[RS_MaxCodewords] = {};
    int Quotient[RS_MaxCodewords] = {};
    int Evaluator[RS_MaxCodewords] = {};
    int ErrorValues[RS_MaxCodewords] = {};
    int Generator[RS_MaxCodewords] = {};
    int Syndromes[RS_MaxCodewords] = {};
    int ErrorPositions[RS_MaxCodewords] = {};
    int Erasures[RS_ErasureCapacity] = {};
    int ErasureCount = 0;
};
