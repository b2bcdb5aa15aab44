// Placeholder until module sampling lands, apart from the histogram levels the outline search needs.
#include "qr/TQRDecoder.h"

int TQRDecoder::makeProection(float, float) {
    return 0;
}

static void histogramBounds(int n, const int* hist, int& lo, int& hi) {
    lo = 0;
    hi = 0;
    int sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        if (8 * sum > n) {
            lo = i;
            break;
        }
    }
    sum = 0;
    for (int j = 255; j >= 0; --j) {
        sum += hist[j];
        if (8 * sum > n) {
            hi = j;
            break;
        }
    }
}

void TQRDecoder::makeLevelC(int n, int* hist, int& level) {
    int lo, hi;
    histogramBounds(n, hist, lo, hi);
    level = (lo + hi) / 2;
}

void TQRDecoder::makeLevelA(int n, int* hist, int& level) {
    int lo, hi;
    histogramBounds(n, hist, lo, hi);
    level = (hi > lo + 12 ? hi - lo : 12) / 2;
}
