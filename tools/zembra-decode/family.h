#pragma once

#include <cstdint>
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

// The symbologies one run reads, one bit each. A family decoder reads the bits of its own symbologies
// and skips the rest.
using Selection = uint32_t;
namespace symbology {
constexpr Selection Code128 = 1u << 0; // with GS1-128 and its composite components
constexpr Selection Code39 = 1u << 1;
constexpr Selection Code93 = 1u << 2;
constexpr Selection Codabar = 1u << 3;
constexpr Selection Itf = 1u << 4;   // Interleaved 2 of 5
constexpr Selection Ean13 = 1u << 5; // with UPC-A, add-ons and composite components
constexpr Selection Ean8 = 1u << 6;
constexpr Selection Upce = 1u << 7;
constexpr Selection DataBar = 1u << 8; // DataBar-14 with its truncated and stacked forms
constexpr Selection DataBarLimited = 1u << 9;
constexpr Selection DataBarExpanded = 1u << 10;
constexpr Selection PostNet = 1u << 11;
constexpr Selection IntelligentMail = 1u << 12;
constexpr Selection FourState37 = 1u << 13;  // the corrected 37-bar layout
constexpr Selection FourState69 = 1u << 14;  // the corrected 69-bar layout
constexpr Selection FourStateAny = 1u << 15; // any bar count; the 37 and 69-bar layouts corrected as above
constexpr Selection Pharmacode = 1u << 16;
constexpr Selection QrCode = 1u << 17;
constexpr Selection MicroQr = 1u << 18;
constexpr Selection DataMatrix = 1u << 19;
constexpr Selection Pdf417 = 1u << 20;
constexpr Selection Aztec = 1u << 21;

// What the linear family reads unless asked for more: every symbology whose start and stop patterns,
// self-checking characters, check characters or error correction confirm a read. Pharmacode and the
// four-state reader of any bar count have no check at all, so any row of dark stripes on a photo can
// read as one of them.
constexpr Selection LinearDefault = Code128 | Code39 | Code93 | Codabar | Itf | Ean13 | Ean8 | Upce |
                                    DataBar | DataBarLimited | DataBarExpanded | PostNet | IntelligentMail |
                                    FourState37 | FourState69;
constexpr Selection Qr = QrCode | MicroQr;
} // namespace symbology

// Runs one family's whole C call sequence on the image for the selected symbologies of the family and
// appends what it found. Families may write into the image (some use it as work storage), so each gets
// its own copy.
using FamilyDecoder = void (*)(GrayImage image, Selection selection, bool grade, std::vector<Found>& found);

struct Family {
    const char* name;
    Selection symbologies; // every symbology the family reads
    FamilyDecoder decode;
};

void decodeLinear(GrayImage image, Selection selection, bool grade, std::vector<Found>& found);
void decodeDataMatrix(GrayImage image, Selection selection, bool grade, std::vector<Found>& found);
void decodeQr(GrayImage image, Selection selection, bool grade, std::vector<Found>& found);
void decodePdf417(GrayImage image, Selection selection, bool grade, std::vector<Found>& found);
void decodeAztec(GrayImage image, Selection selection, bool grade, std::vector<Found>& found);

// Every family the library has, in the order the program runs them.
const std::vector<Family>& families();

// Printable form of decoded bytes: ASCII kept, backslash doubled, everything else as \xNN.
std::string escapeBytes(const unsigned char* data, int length);

} // namespace zembra_tools
