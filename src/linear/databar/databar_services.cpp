// The DataBar and composite decoders are not built yet: they read nothing, so the dispatch moves on.
#include "linear/decoder.h"

bool T_L_Decoder::shline_RSS() {
    return false;
}
int T_L_Decoder::decodeRSS(float&, bool&) {
    return -1;
}
int T_L_Decoder::decodeRSS_(float&) {
    return -1;
}
int T_L_Decoder::decodeRSS_L(float&, bool&) {
    return -1;
}
int T_L_Decoder::decodeRSS_L_(float&) {
    return -1;
}
int T_L_Decoder::decodeRSS_E(float&, bool&) {
    return -1;
}
int T_L_Decoder::decodeRSS_E_(float&) {
    return -1;
}
int T_L_Decoder::decodePDF417_(float&) {
    return -1;
}
