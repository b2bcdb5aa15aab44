// Finder-pattern search (being built): no candidates yet.
#include "qr/TQRDecoder.h"

AreaVector::AreaVector() {}

bool AreaVector::CompactCount() {
    return false;
}

void AreaVector::makeCoord() {}

int TQRDecoder::scanPlane0() {
    return 0;
}
int TQRDecoder::scanPlane1() {
    return 0;
}
int TQRDecoder::scanPlane2() {
    return 0;
}
int TQRDecoder::scanPlane3() {
    return 0;
}

int TQRDecoder::mergeDirections() {
    return 2;
}
