#include "bench_support.h"

#include <ZXing/ReadBarcode.h>

namespace zb {

zembra_tools::GrayImage scene(const zt::SymbolSpec& spec, int width, int height, double moduleSize,
                              double angleDegrees) {
    zt::Canvas canvas(width, height, 235);
    zt::ModuleMatrix matrix;
    if (!spec.data.empty() && zt::encode(spec, matrix)) {
        zt::Placement placement;
        placement.x = width / 2.0f;
        placement.y = height / 2.0f;
        placement.moduleSize = static_cast<float>(moduleSize);
        placement.angle = static_cast<float>(angleDegrees);
        placement.quietZone = 10;
        canvas.place(matrix, placement);
    }
    zt::Finish finish;
    finish.blur = 0.6f;
    finish.noise = 4;
    return canvas.finish(finish);
}

int zxingRead(const zembra_tools::GrayImage& image, ZXing::BarcodeFormats formats) {
    ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    return static_cast<int>(ZXing::ReadBarcodes(view, hints).size());
}

}
