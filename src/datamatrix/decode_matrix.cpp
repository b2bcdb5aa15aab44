// From the sampled module matrix to corrected codewords and text: upright reading first, then
// the transposed (mirrored) one.
#include <cstring>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"

namespace {

// Stages reported to the keeping of the best rejected candidate.
constexpr int kStageDecoded = 0;
constexpr int kStageNotECC200 = 3;
constexpr int kStageCorrection = 5;

} // namespace

void TDMDecoder::TransponDMcells() {
    const int rows = SymbolRows;
    const int cols = SymbolCols;
    if (rows <= 0 || cols <= 0 || rows > dm::maxSymbolSide || cols > dm::maxSymbolSide || !Parser) return;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols && c < r; ++c) {
            const bool t = ModuleMatrix[r][c];
            ModuleMatrix[r][c] = ModuleMatrix[c][r];
            ModuleMatrix[c][r] = t;
        }
    // The parser's mapping matrix is free until the next placement overwrites it.
    uint8_t* scratch = &Parser->MappingMatrix[0][0];
    std::memcpy(scratch, CellGrey, static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            CellGrey[c * rows + r] = scratch[r * cols + c];
    SymbolRows = cols;
    SymbolCols = rows;
}

int TDMDecoder::DecodeMappingMatrix() {
    if (CornerCount == 0 || !Parser) return -1;
    Mirrored = 0;
    int stage = kStageNotECC200;
    int result = -1;
    const int rows = SymbolRows;
    const int cols = SymbolCols;
    if (rows <= cols && OptMode.Mirror != 2 && isECC_200(rows, cols)) {
        stage = kStageCorrection;
        Parser->Make_ecc200_MappingMatrix(ModuleMatrix, rows, cols);
        Parser->ecc200();
        result = Parser->Reed_Solomon();
    }
    if (result < 0 && rows >= cols && OptMode.Mirror != 1 && isECC_200(cols, rows)) {
        stage = kStageCorrection;
        TransponDMcells();
        Parser->Make_ecc200_MappingMatrix(ModuleMatrix, SymbolRows, SymbolCols);
        Parser->ecc200();
        result = Parser->Reed_Solomon();
        if (result >= 0) Mirrored = 1;
    }
    if (result >= 0) {
        stage = kStageDecoded;
        Parser->ConvertCharArray();
    }
    StoreRejectedParams(stage);
    return result >= 0 ? result : -1;
}
