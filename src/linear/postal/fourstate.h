#pragma once

#include <cstdint>

// Four-state bar letters and the GF(64) Reed-Solomon code of the 69-bar and 37-bar layouts.

// GF(64) with x^6 + x + 1, primitive element 2.
uint8_t NZP_Mul_Ln(uint8_t a, uint8_t b);
uint8_t NZP_Div_Ln(uint8_t a, uint8_t b);
uint8_t NZP_Gorner(const uint8_t* p, int deg, uint8_t x);
uint8_t NZP_Antilog(int i); // alpha^i, i taken mod 63

// Decodes cw[0..k+ecc-1] (coefficient of x^i at index i) in place; answers and sets `result` to the number
// of corrected symbols, or kRsUncorrectable.
constexpr int kRsUncorrectable = -13;
int NZP_RSDeCode_Berlecamp(int k, int ecc, uint8_t* cw, int& result);

// 0 when the 69 letters read "FAT" ... "TAF", or were read upside down and are now turned upright.
int Normalize_NZP(char* letters);

constexpr int kNzpBars = 69;
constexpr int kAupBars = 37;
constexpr int kTextRoom = 256; // the engine's text buffer
