#pragma once

#include <cstddef>

// Ascending sort with the finder's own quicksort. Its comparators truncate float differences, so they
// are not strict weak orders; this sort never reads outside [base, base + count) whatever they answer,
// which the standard library's sort does not promise.
void QSORT(void* base, int count, size_t size, int (*compare)(const void*, const void*));
