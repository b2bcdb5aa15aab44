// Image pre-filter (being built): the image is left as it is.
#include "qr/TQRDecoder.h"

int TQRDecoder::AutoFilter(unsigned char**, int, int, int) {
    return 0;
}
