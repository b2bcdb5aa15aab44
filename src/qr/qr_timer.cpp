#include "qr/qr_timer.h"

void T642QRTimer::RestartTimer(int) {
    for (int32_t& w : words)
        w = 0;
}

int T642QRTimer::CheckTimeOut(int) {
    return 0;
}
