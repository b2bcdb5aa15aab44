#pragma once

// Reed-Solomon decoding of one ECC 200 block over GF(256), primitive polynomial 301
// (x^8 + x^5 + x^3 + x^2 + 1), generator roots 2^1 .. 2^k.
//
// Polynomials are byte arrays indexed by power (entry i is the coefficient of x^i) with an
// explicit degree; every polynomial buffer has room for GF_POLY_SIZE coefficients.

namespace DM {

constexpr int GF_POLY_SIZE = 256;

unsigned char Mul_Ln(unsigned char a, unsigned char b);
unsigned char Div_Ln(unsigned char a, unsigned char b);
unsigned char Gorner(const unsigned char* p, int deg, unsigned char x);

void GFPolinomMultSimple(const unsigned char* a, const unsigned char* b, unsigned char* out, int da, int db,
                         int& dout);
void GFPolinomSumSimple(const unsigned char* a, const unsigned char* b, unsigned char* out, int da, int db,
                        int& dout);
void GFPolinomDivideCommon(int n, const unsigned char* a, const unsigned char* b, int da, int db,
                           unsigned char* q, unsigned char* r, int& dq, int& dr);

// S[0..twoT] with S[0] = 0; writes the error locator (degree dl) and evaluator (degree dw).
int Berlecamp_Massey(const unsigned char* S, int twoT, unsigned char* lambda, int& dl, unsigned char* omega,
                     int& dw);
unsigned char Forney(const unsigned char* lambda, const unsigned char* omega1, int dl, int dw1,
                     unsigned char x);

// block[i] is the coefficient of x^i: the block's last codeword is block[0].
// Returns the number of corrected codewords, or -13 when the block cannot be corrected;
// the same value is stored in result.
int RSDeCode_Berlecamp(int dataCount, int eccCount, unsigned char* block, int& result);

} // namespace DM
