// Stand-ins for the flat-area search and the dot-peen path until they land: nothing more is found.

#include "datamatrix/TDMDecoder.h"

bool TDMDecoder::FlatRecognize(int) {
    return false;
}
int TDMDecoder::DecodeDotpeenF(int) {
    return 0;
}
