// Symbol outline (being built): no outline yet.
#include "qr/TQRDecoder.h"

int TQRDecoder::runBorder() {
    return 3;
}
