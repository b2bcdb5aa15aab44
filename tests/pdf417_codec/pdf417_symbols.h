#pragma once

// Reads the codewords of libzint's PDF417 symbols straight from their module grids, through the
// library's symbol-character table: the codec tests take real codeword streams (with libzint's error
// correction) from here.

#include <string>
#include <vector>

#include "support/symbol.h"

namespace pdf417test {

struct ReadSymbol {
    bool ok = false;
    std::string error;
    int rows = 0;
    int columns = 0; // data columns
    int ecLevel = -1;
    std::vector<int> codewords; // reading order, rows x columns
};

// A PDF417 symbol (normal or compact) as zint draws it, without quiet zones.
ReadSymbol readPdf417(const zt::ModuleMatrix& matrix, bool compact);

// The 2D component of a libzint composite symbol: CC-A and CC-B rows (row address patterns around one
// to four data columns) or a CC-C PDF417 symbol above the linear symbol. ecLevel stays -1 for CC-A and
// CC-B; their check-codeword count is what componentCheckCount finds.
ReadSymbol readComponent(const zt::ModuleMatrix& matrix);

// Check codewords of a clean sequence (reading order): the number of leading roots 3, 3^2, ... it has.
int componentCheckCount(const std::vector<int>& codewords);

// Encodes `spec` with libzint and reads it back.
ReadSymbol encodeAndRead(const zt::SymbolSpec& spec);

// Error-correction codewords of a level: 2^(level + 1).
inline int ecCount(int level) {
    return 2 << level;
}

} // namespace pdf417test
