#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/symbol.h"

// libzint's ECC 200 module matrix of `data`, at the size of zint's option_2 index (0 picks the
// smallest that holds it).
inline zt::ModuleMatrix encodeDm(const std::string& data, int sizeIndex) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = data;
    spec.option2 = sizeIndex;
    return zt::encodeOrFail(spec);
}
