// Placeholder until the Micro QR stage lands: no candidate is a Micro QR finder.
#include "qr/TQRDecoder.h"

int TQRDecoder::MicroImageCreate(Area*) {
    return 2;
}

int TQRDecoder::makeStandardMicro() {
    return 0;
}

void TQRDecoder::buildMaskPatternsMicro() {}
