#pragma once

// BCH(15,5) decoding of QR Code and Micro QR format information (generator x^10 + x^8 + x^5 + x^4 +
// x^2 + x + 1, minimum distance 7, up to three bit errors corrected) with syndromes over GF(16).

#include <cstdint>

// bits[i] (0 or 1) is the coefficient of x^i of the unmasked 15-bit word; the five data bits are
// bits 10..14. Corrects the word in place and writes its data bits (bit 10 the least significant).
// Called with k = 5, r = 10. Returns, and writes to res, the corrected bits (0..3), or -13 when the
// word is not within three bits of a codeword.
int BCH_15_5_DeCodeF(int k, int r, uint8_t* bits, uint8_t& data, int& res);

// Solves a x = b for m equations in n <= 3 unknowns over GF(16) (column n of a receives b); the
// solution replaces b, unknowns beyond the rank being 0. Returns the rank, or -1 when inconsistent.
int GFGaussPsi_mxnF(uint8_t (*a)[4], uint8_t* b, int m, int n, bool unpermute);
uint8_t GornerF(const uint8_t* p, int deg, int x);
// The generator polynomial, 11 coefficients from x^0 up.
void GFPolinomF(uint8_t* g);
// Quotient and remainder of binary polynomials; b is taken as monic.
void GFPolinomDivideEx(int n, const uint8_t* a, const uint8_t* b, int degA, int degB, uint8_t* q,
                       uint8_t* rem, int& degQ, int& degRem);
uint8_t Mul_LnQRF(uint8_t a, uint8_t b);
uint8_t Div_LnQRF(uint8_t a, uint8_t b);
