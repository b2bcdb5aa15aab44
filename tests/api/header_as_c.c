/*
 * Builds the public header as C, so that anything C rejects fails.
 */
#include "zembra/zembra.h"
int zembra_header_compiles_as_c = 1;
