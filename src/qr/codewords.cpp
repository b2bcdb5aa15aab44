// Placeholder until codeword extraction lands: nothing corrects.
#include "qr/TQRDecoder.h"

int TQRDecoder::getStreamData() {
    return 4;
}
