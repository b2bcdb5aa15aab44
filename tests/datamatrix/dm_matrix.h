#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// What libzint is asked for an ECC 200 symbol of `data`: the size of zint's option_2 index, or with 0
// the smallest square that holds it.
inline zt::SymbolSpec dmSpec(const std::string& data, int sizeIndex = 0) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.data = data;
    spec.option2 = sizeIndex;
    spec.option3 = sizeIndex == 0 ? DM_SQUARE : 0;
    return spec;
}

// An ECC 200 size: libzint's option_2 index and the rows and columns it gives.
struct Ecc200Size {
    int sizeIndex;
    int rows, cols;
};

// Every ECC 200 size in libzint's index order: the 24 squares, then the 6 rectangles.
inline std::vector<Ecc200Size> ecc200Sizes() {
    return {{1, 10, 10},  {2, 12, 12},  {3, 14, 14},    {4, 16, 16},    {5, 18, 18},    {6, 20, 20},
            {7, 22, 22},  {8, 24, 24},  {9, 26, 26},    {10, 32, 32},   {11, 36, 36},   {12, 40, 40},
            {13, 44, 44}, {14, 48, 48}, {15, 52, 52},   {16, 64, 64},   {17, 72, 72},   {18, 80, 80},
            {19, 88, 88}, {20, 96, 96}, {21, 104, 104}, {22, 120, 120}, {23, 132, 132}, {24, 144, 144},
            {25, 8, 18},  {26, 8, 32},  {27, 12, 26},   {28, 12, 36},   {29, 16, 36},   {30, 16, 48}};
}

// Names a size case by its rows and columns, e.g. "8x18".
inline std::string ecc200SizeName(const ::testing::TestParamInfo<Ecc200Size>& info) {
    return std::to_string(info.param.rows) + "x" + std::to_string(info.param.cols);
}
