// Stand-in for the flat-area search until it lands: nothing more is found.

#include "datamatrix/TDMDecoder.h"

bool TDMDecoder::FlatRecognize(int) { return false; }
