// Stand-ins for the search stages until they land: nothing is found.

#include "datamatrix/TDMDecoder.h"

int TDMDecoder::RecognizeLabelByBright(int) {
    if (WorkHeight / 3 - 2 - 8 <= 1 || WorkWidth / 3 - 2 - 8 <= 1) return -1;
    return RecordCount;
}

int TDMDecoder::DecodeDotpeenF(int) {
    return 0;
}
