#pragma once

#include <cstdint>

// Time-out timer of a QR decode. It reads no clock: a decode is bounded by its fixed work tables, so the
// timer only keeps the progress word of the checkpoints and never reports a time-out.
struct T642QRTimer {
    // Word 0 accumulates checkpoint progress (units of 1/4096 of a stage); words 1 to 4 are only zeroed.
    int32_t words[5] = {0, 0, 0, 0, 0};

    void RestartTimer(int timeOut);
    int CheckTimeOut(int stage);
};
