// Stand-ins for the grade measurements until they land: nothing is measured.
// Each stand-in goes when its stage arrives.

#include "datamatrix/TDMDecoder.h"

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
