#include "linear/decoder.h"

bool T_L_Decoder::shline() {
    EdgePosCount = 0;
    SpanFirst = SpanLast = 0;
    WinFirst = 0;
    WinLast = kMaxSamples;
    bool found;
    if (TypeMask & kPostalMask)
        found = shline_PN();
    else if (TypeMask & kDataBarMask)
        found = shline_RSS();
    else
        found = shline_STD();
    if (RejReason == RR_OK && ResCount == 0) RejReason = RR_NOT_KEPT;
    return found;
}

bool T_L_Decoder::shline_STD() {
    return ResCount > 0;
}

bool T_L_Decoder::shline_PN() {
    return false;
}
