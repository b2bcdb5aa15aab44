// Placeholder until the symbol decode driver lands: every triple fails at the outline stage.
#include "qr/TQRDecoder.h"

int TQRDecoder::QRImageRun() {
    return 2;
}

int TQRDecoder::decodeData() {
    return 5;
}
