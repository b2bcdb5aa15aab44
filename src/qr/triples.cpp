// Finder triple selection (being built): no triples yet.
#include "qr/TQRDecoder.h"

void TQRDecoder::detectAxes(Area*) {}

int TQRDecoder::selectionPretendSquare() {
    return 2;
}

int TQRDecoder::check_OutCorners() {
    return 2;
}

void TQRDecoder::QRImageCreate(Area*) {}
