#include "symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace zt {

namespace {

using ZintSymbol = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

// Runs zint's encoder on `spec`; null (with zint's message in `error`) when it refuses.
ZintSymbol runZint(const SymbolSpec& spec, std::string* error) {
    ZintSymbol symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol) {
        if (error) *error = "zint: out of memory";
        return ZintSymbol(nullptr, &ZBarcode_Delete);
    }
    zint_symbol& s = *symbol;
    s.symbology = spec.symbology;
    s.option_1 = spec.option1;
    s.option_2 = spec.option2;
    s.option_3 = spec.option3;
    s.input_mode = spec.inputMode;
    s.eci = spec.eci;
    s.output_options = spec.outputOptions;
    s.show_hrt = 0;
    if (spec.height > 0) s.height = spec.height;
    std::strncpy(s.primary, spec.primary.c_str(), sizeof(s.primary) - 1);
    if (spec.structCount >= 2) {
        s.structapp.index = spec.structIndex;
        s.structapp.count = spec.structCount;
        std::memcpy(s.structapp.id, spec.structId.data(),
                    std::min(spec.structId.size(), sizeof(s.structapp.id)));
    }
    const int rc = ZBarcode_Encode(&s, reinterpret_cast<const unsigned char*>(spec.data.data()),
                                   static_cast<int>(spec.data.size()));
    if (rc >= ZINT_ERROR) {
        if (error) *error = s.errtxt;
        return ZintSymbol(nullptr, &ZBarcode_Delete);
    }
    return symbol;
}

// zint packs each row's modules eight to a byte, least significant bit first.
bool zintModule(const zint_symbol& s, int row, int col) {
    return (s.encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

// Height in modules of every zint row: a row of height 0 shares what the rows with a fixed height leave
// of the symbol's total. Rounded on the running sum so the rows add up to the rounded total.
std::vector<int> rowSpans(const zint_symbol& s) {
    float fixed = 0;
    int shared = 0;
    for (int r = 0; r < s.rows; ++r) {
        if (s.row_height[r] > 0)
            fixed += s.row_height[r];
        else
            ++shared;
    }
    const float sharedHeight = shared ? std::max(1.0f, (s.height - fixed) / shared) : 0;
    std::vector<int> spans(static_cast<size_t>(s.rows));
    float top = 0;
    int done = 0;
    for (int r = 0; r < s.rows; ++r) {
        top += s.row_height[r] > 0 ? s.row_height[r] : sharedHeight;
        const int bottom = std::max(done + 1, static_cast<int>(std::lround(top)));
        spans[static_cast<size_t>(r)] = bottom - done;
        done = bottom;
    }
    return spans;
}

} // namespace

bool encode(const SymbolSpec& spec, ModuleMatrix& matrix, std::string* error) {
    ZintSymbol symbol = runZint(spec, error);
    if (!symbol) return false;
    const zint_symbol& s = *symbol;
    const std::vector<int> spans = rowSpans(s);
    matrix.cols = s.width;
    matrix.rows = 0;
    for (int span : spans)
        matrix.rows += span;
    matrix.dark.assign(static_cast<size_t>(matrix.rows) * matrix.cols, 0);
    int out = 0;
    for (int r = 0; r < s.rows; ++r) {
        for (int k = 0; k < spans[static_cast<size_t>(r)]; ++k, ++out) {
            for (int c = 0; c < s.width; ++c)
                matrix.dark[static_cast<size_t>(out) * matrix.cols + c] = zintModule(s, r, c) ? 1 : 0;
        }
    }
    return true;
}

ModuleMatrix encodeOrFail(const SymbolSpec& spec) {
    ModuleMatrix matrix;
    std::string error;
    EXPECT_TRUE(encode(spec, matrix, &error)) << error;
    return matrix;
}

bool encodeBitmap(const SymbolSpec& spec, float scale, zembra_tools::GrayImage& image, std::string* error) {
    ZintSymbol symbol = runZint(spec, error);
    if (!symbol) return false;
    zint_symbol& s = *symbol;
    s.scale = scale;
    if (ZBarcode_Buffer(&s, 0) >= ZINT_ERROR) {
        if (error) *error = s.errtxt;
        return false;
    }
    image.width = s.bitmap_width;
    image.height = s.bitmap_height;
    const size_t count = static_cast<size_t>(image.width) * image.height;
    image.pixels.resize(count);
    // The bitmap is RGB, black on white unless the colours were changed; keep the mean of the channels.
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* rgb = s.bitmap + 3 * i;
        image.pixels[i] = static_cast<uint8_t>((rgb[0] + rgb[1] + rgb[2] + 1) / 3);
    }
    return true;
}

} // namespace zt
