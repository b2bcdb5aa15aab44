// Symbols printed without a quiet zone reach the edge of the image, where the locator and the size
// fit, which look a few pixels past the outline, find no paper. When the plain passes decode nothing,
// the image is searched again inside a frame of paper of either polarity, and what decodes there is
// reported in the caller's coordinates. Grading keeps to the caller's image (InCallerImage).

#include <algorithm>
#include <cstring>

#include "datamatrix/TDMDecoder.h"

bool TDMDecoder::FillFrame(int rows, int cols, uint8_t** rowPointers) {
    const int F = dm::frameWidth;
    if (FrameImage == nullptr || FrameRows == nullptr || rows < 1 || cols < 1 ||
        rows + 2 * F > CapacityRows() || cols + 2 * F > CapacityCols())
        return false;
    const int width = cols + 2 * F;
    for (int r = 0; r < rows + 2 * F; ++r)
        FrameRows[r] = FrameImage + static_cast<size_t>(r) * width;
    FrameLight = 0;
    FrameDark = 255;
    for (int r = 0; r < rows; ++r) {
        std::memcpy(FrameRows[r + F] + F, rowPointers[r], cols);
        const auto [lo, hi] = std::minmax_element(rowPointers[r], rowPointers[r] + cols);
        FrameDark = std::min(FrameDark, *lo);
        FrameLight = std::max(FrameLight, *hi);
    }
    return true;
}

void TDMDecoder::PaintFrame(int rows, int cols, uint8_t paper) {
    const int F = dm::frameWidth;
    const int width = cols + 2 * F;
    for (int r = 0; r < F; ++r) {
        std::memset(FrameRows[r], paper, width);
        std::memset(FrameRows[rows + F + r], paper, width);
    }
    for (int r = F; r < rows + F; ++r) {
        std::memset(FrameRows[r], paper, F);
        std::memset(FrameRows[r] + F + cols, paper, F);
    }
}

int TDM_Options::RetryFramed(int rows, int cols, int plainResult) {
    TDMDecoder& d = *Decoder;
    // What the plain passes found (the best rejected candidate) stands when the frame finds nothing.
    const TDM_ImageInfo plainInfo = ImageInfo;
    const TDM_Info plainFirst = Records[0];
    const int F = dm::frameWidth;
    // Paper as light (or as dark) as the image's own: the frame adds no contrast the symbol lacks.
    const uint8_t papers[2] = {OptMode.Polarity == 2 ? d.FrameDark : d.FrameLight, d.FrameDark};
    const int tries = OptMode.Polarity == 3 ? 2 : 1;
    for (int t = 0; t < tries; ++t) {
        d.PaintFrame(rows, cols, papers[t]);
        d.FrameWidth = F;
        const int result = RunPasses(rows + 2 * F, cols + 2 * F, d.FrameRows);
        d.FrameWidth = 0;
        if (d.Status != 0) continue;
        for (int i = 0; i < ImageInfo.SymbolCount; ++i)
            for (TDM_Point& p : Records[i].Corners) {
                p.Row -= static_cast<float>(F);
                p.Col -= static_cast<float>(F);
            }
        return result;
    }
    ImageInfo = plainInfo;
    Records[0] = plainFirst;
    return plainResult;
}
