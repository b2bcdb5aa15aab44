#pragma once

#include <ZXing/BarcodeFormat.h>

#include "image_io.h"
#include "support/render.h"
#include "support/symbol.h"

namespace zb {

// A scene for a benchmark: one symbol (or none, when `spec.data` is empty) at the given module size,
// turned a little so that no reader gets an axis-aligned shortcut, on a canvas of the given size with
// mild blur and noise.
zembra_tools::GrayImage scene(const zt::SymbolSpec& spec, int width, int height, double moduleSize,
                              double angleDegrees = 7.0);

// Times zxing-cpp on the image, restricted to `formats`; answers how many symbols it read, so the
// benchmark can report that the two readers did comparable work.
int zxingRead(const zembra_tools::GrayImage& image, ZXing::BarcodeFormats formats);

}
