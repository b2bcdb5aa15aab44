#pragma once

// BCH(15,5) decoding of QR Code and Micro QR format information (generator x^10 + x^8 + x^5 + x^4 +
// x^2 + x + 1, minimum distance 7, up to three bit errors corrected).

#include <cstdint>

// bits[i] (0 or 1) is the coefficient of x^i of the unmasked 15-bit word; the five data bits are
// bits 10..14. Corrects the word in place and writes its data bits (bit 10 the least significant).
// Called with k = 5, r = 10. Returns, and writes to res, the corrected bits (0..3), or -13 when no
// codeword lies within three bits.
int BCH_15_5_DeCodeF(int k, int r, uint8_t* bits, uint8_t& data, int& res);
