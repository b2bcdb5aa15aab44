#pragma once

#include <string>
#include <vector>

#include "image_io.h"

namespace zembra_tools {

// One symbol as the example program prints it.
struct Found {
    std::string family;
    std::string identifier; // AIM symbology identifier, e.g. "]C0"; empty where a family has none
    std::string text;       // already escaped for printing
    float corners[8] = {};  // four (row, column) points in image pixels
    std::string grades;     // "name=value ..." when grading was asked for
};

// Runs one family's whole C call sequence on the image and appends what it found.
// Families may write into the image (some use it as work storage), so each gets its own copy.
using FamilyDecoder = void (*)(GrayImage image, bool grade, std::vector<Found>& found);

struct Family {
    const char* name;
    FamilyDecoder decode;
};

void decodeLinear(GrayImage image, bool grade, std::vector<Found>& found);
void decodeDataMatrix(GrayImage image, bool grade, std::vector<Found>& found);
void decodeQr(GrayImage image, bool grade, std::vector<Found>& found);
void decodePdf417(GrayImage image, bool grade, std::vector<Found>& found);
void decodeAztec(GrayImage image, bool grade, std::vector<Found>& found);

// Every family the library has so far, in the order the program runs them.
const std::vector<Family>& families();

// Printable form of decoded bytes: ASCII kept, backslash doubled, everything else as \xNN.
std::string escapeBytes(const unsigned char* data, int length);

} // namespace zembra_tools
