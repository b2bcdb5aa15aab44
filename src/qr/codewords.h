#pragma once

#include "qr/Proection.h"

// Reads the codewords of an unmasked symbol (Unmasked, DataMap, Version, ECIndex, Dim) in placement
// order, de-interleaves them into Codewords and corrects every block. Records per codeword its block
// and modules for grading. Returns 0, or 4 when a block is uncorrectable (Corrected -13); writes the
// number of data codewords to dataCodewords.
int extractCodewords(Proection& p, bool micro, int& dataCodewords);
