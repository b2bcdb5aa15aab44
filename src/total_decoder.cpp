/*
 * Holds the library-wide initialisation flag and the exported call that sets it.
 */
#include "total_decoder.h"

#include "zembra/common.h"

std::atomic<int> DC{0};

extern "C" ZEMBRA_API int Connect_Total_Decoder(void) {
    DC = 1;
    return 1;
}
