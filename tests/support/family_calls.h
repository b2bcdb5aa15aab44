#pragma once

#include <string>
#include <vector>

#include <image_io.h>

namespace zt {

// One family's C call sequence behind a common shape, so that a test can run the same steps over every
// family. A new family adds one row to families().
struct FamilyCalls {
    const char* name;
    // A decoder for images up to rows x cols (null when refused). For the linear family the decoder
    // handle is its first options handle.
    void* (*connect)(int rows, int cols);
    // A second options handle with the family's default options (null when refused).
    void* (*createOptions)(void* decoder);
    void (*deleteOptions)(void* options);
    void (*disconnect)(void* decoder);
    // What the decode entry point answers; invalidDecode for a handle it refuses.
    int (*decode)(void* options, zembra_tools::GrayImage& image);
    // The image information of the last decode: the symbol count, or -1 when the getter refuses.
    int (*symbolCount)(void* options);
    // Text of the first record of the last decode, as bytes.
    std::string (*firstText)(void* options);
    // Where the image information of `options` lives (null when the getter refuses). The record is
    // part of the handle's object, so two handles with the same address here had their objects at
    // the same address.
    const void* (*imageInfo)(void* options);
    int invalidDecode;
    bool decoderIsOptions;      // a decoder handle is also an options handle
    bool optionsOutliveDecoder; // options handles stay usable after their decoder is disconnected
    // A symbol of the family holding `text`, drawn at 3 pixels per module with a quiet zone.
    zembra_tools::GrayImage (*drawSymbol)(const std::string& text);
    // The text a decode of drawSymbol(text) reads (null: `text` itself).
    std::string (*readText)(const std::string& text);
};

// The five families, one row each.
const std::vector<FamilyCalls>& families();

// families() and the linear family's readers that keep state of their own: DataBar with a composite
// component, and Intelligent Mail. For tests that run every reader, such as the thread test.
const std::vector<FamilyCalls>& readers();

} // namespace zt
