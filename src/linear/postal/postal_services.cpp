// The postal and four-state decoders are not built yet: their recognisers find no bar row and their
// decoders read nothing.
#include "linear/decoder.h"

int T_L_Decoder::RecognizePostnet(int, int, int, int, int&, int&, int&, int&, int& thickness) {
    thickness = 0;
    return 0;
}

int T_L_Decoder::Recognize_IMB(int, int, int, int, int&, int&, int&, int&, int& thickness) {
    thickness = 0;
    return 0;
}

int T_L_Decoder::Recognize_TADF(int, int, int, int, int&, int&, int&, int&, int& thickness) {
    thickness = 0;
    return 0;
}

int T_L_Decoder::decodePostNet(float&, bool&) {
    return -1;
}
int T_L_Decoder::decodeIMB(float&, bool&, int) {
    return -1;
}
int T_L_Decoder::decodeTADF(float&, bool&, int) {
    return -1;
}
