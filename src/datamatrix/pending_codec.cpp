// Stand-ins for grid sizing, sampling and the grade measurements until they land: no grid is
// found and nothing is measured. Each stand-in goes when its stage arrives.

#include "datamatrix/TDMDecoder.h"

void TDMDecoder::GetMappingMatrixDims() {
    GridRows = GridCols = -1;
    GridFitError = 100.0f;
}
bool TDMDecoder::MakeMappingMatrix(int) {
    return false;
}
float TDMDecoder::AxialNU() {
    return -1.0f;
}
int TDMDecoder::GetSymbolContrast() {
    return 0;
}
float TDMDecoder::GetUEC() {
    return -1.0f;
}
float TDMDecoder::GridNU() {
    return -1.0f;
}
float TDMDecoder::PrintGrowth(int) {
    return -1.0f;
}
int TDMDecoder::GetInstantCells() {
    return 0;
}
