/*
 * Counts a string's bytes before its terminating zero; a null pointer gives 0.
 */
#include "aztec/az_types.h"

namespace az {

int ovStrLen(const char* s) {
    int n = 0;
    if (s == nullptr) return 0;
    while (s[n] != 0)
        ++n;
    return n;
}

} // namespace az
