/* Every libzembra family in one include. */
#ifndef ZEMBRA_ZEMBRA_H
#define ZEMBRA_ZEMBRA_H

#include "zembra/common.h"
#include "zembra/aztec.h"
#include "zembra/datamatrix.h"
#include "zembra/linear.h"
#include "zembra/pdf417.h"
#include "zembra/qr.h"

#endif
