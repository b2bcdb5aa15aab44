// ISO/IEC 15415 print-quality grades of a QR symbol (being built).
#include "qr/TQRDecoder.h"

TQR_Quality* TQRDecoder::GetQP() {
    return &quality;
}
