// zembra-fuzz-seeds: writes the seed corpus of the fuzz targets (fuzz/corpus/<family>/) from symbols
// drawn by the test bench, each with the family's everyday options, in the layout of fuzz/fuzz_input.h.
#include <fuzz_input.h>
#include <support/render.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One corpus file: the symbol, how it is drawn (module size in pixels, angle in degrees) and the
// integers written ahead of the image; family names the corpus subdirectory.
struct Seed {
    const char* family;
    zt::SymbolSpec spec;
    float moduleSize;
    float angle;
    std::vector<int> options; // the family's options record, field by field
};

// Fills only symbology, data, option2 and height, so every other field keeps SymbolSpec's
// defaults, for instance option1 -1 and DATA_MODE; a height of 0 leaves zint's default.
zt::SymbolSpec symbol(int symbology, const std::string& data, int option2 = 0, float height = 0) {
    zt::SymbolSpec s;
    s.symbology = symbology;
    s.data = data;
    s.option2 = option2;
    s.height = height;
    return s;
}

// Connect_L_Decoder's defaults, and the addition option.
const std::vector<int> kLinear = {1, -1, 0, 1, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1, -1, 65, 3, 1};
// The same 21 fields as kLinear but for the eighth (-1 instead of 0) and the twelfth (4 instead of
// 8); only the Code 39 and UPC-E seeds, drawn at 90 and 10 degrees, use it.
const std::vector<int> kLinearAnyStart = {1, -1, 0, 1,  0,  0,  -1, -1, 2, 0, 2,
                                          4, 0,  0, -1, -1, -1, -1, 65, 3, 1};
const std::vector<int> kDm = {1, 3, 1, 0, 0, 0, 0, 0, 0};
const std::vector<int> kDmDeep = {2, 3, 3, 3, 15, 3, 0, 4, 1};
const std::vector<int> kQr = {1, 1, 3, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int> kQrAll = {2, 3, 3, 0, 1, 0, 0, 0, 2, 1};
const std::vector<int> kMicro = {1, 1, 3, 0, 0, 0, 0, 0, 1, 0};
// PDF417: the seven-field record, then three (property, value) settings.
const std::vector<int> kPdf417 = {1, 2, 0, 2, 0, 0, 0, 0, 1, 0, 1, 0, 1};
// As long as kPdf417 (13 entries), paired with the tilted, smaller-module PDF417 seed.
const std::vector<int> kPdf417Graded = {2, 0, 1, 2, 0, 0, 2, 4, 3, 5, 4, 7, 0};
// Aztec: the nine reserved fields, then three debug reads (property, a, b).
const std::vector<int> kAztec = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 20, 0, 0, 60, 0, 0};
// As long as kAztec (18 entries), paired with the Aztec seed turned 30 degrees.
const std::vector<int> kAztecModules = {0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 3, -3, 41, 0, 0, 21, 1, 2};

} // namespace

// Exits 2 on a wrong argument count and 1 at the first seed that fails to encode or comes out too
// large; files written before that point stay on disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zembra-fuzz-seeds CORPUS_DIR\n");
        return 2;
    }
    // The order of this list fixes the file names: the counter runs across all families, so the
    // first datamatrix seed is seed-4, and inserting a seed renames every file after it.
    const std::vector<Seed> seeds = {
        {"linear", symbol(BARCODE_CODE128, "ZEMBRA", 0, 15), 2, 0, kLinear},
        {"linear", symbol(BARCODE_EANX, "590123412345", 0, 20), 2, 0, kLinear},
        {"linear", symbol(BARCODE_CODE39, "AB-12", 0, 15), 1.5f, 90, kLinearAnyStart},
        {"linear", symbol(BARCODE_UPCE, "0123456", 0, 20), 2, 10, kLinearAnyStart},
        {"datamatrix", symbol(BARCODE_DATAMATRIX, "ZEMBRA"), 4, 0, kDm},
        {"datamatrix", symbol(BARCODE_DATAMATRIX, "Zembra 0123456789"), 3, 25, kDmDeep},
        {"qr", symbol(BARCODE_QRCODE, "ZEMBRA"), 4, 0, kQr},
        {"qr", symbol(BARCODE_QRCODE, "Zembra 0123456789", 2), 3, 20, kQrAll},
        {"qr", symbol(BARCODE_MICROQR, "12345"), 4, 0, kMicro},
        {"pdf417", symbol(BARCODE_PDF417, "ZEMBRA"), 2, 0, kPdf417},
        {"pdf417", symbol(BARCODE_PDF417, "Zembra 0123456789"), 1.5f, 8, kPdf417Graded},
        {"aztec", symbol(BARCODE_AZTEC, "ZEMBRA"), 4, 0, kAztec},
        {"aztec", symbol(BARCODE_AZTEC, "Zembra 0123456789"), 3, 30, kAztecModules},
        {"aztec", symbol(BARCODE_AZTEC, "12345"), 3, 180, kAztec},
    };
    int index = 0;
    for (const Seed& seed : seeds) {
        zt::ModuleMatrix matrix;
        std::string error;
        if (!zt::encode(seed.spec, matrix, &error)) {
            std::fprintf(stderr, "zembra-fuzz-seeds: %s\n", error.c_str());
            return 1;
        }
        zt::Placement placement;
        placement.moduleSize = seed.moduleSize;
        placement.angle = seed.angle;
        // Every seed gets four modules of quiet zone, whatever its family.
        placement.quietZone = 4;
        zt::Rendered r = zt::renderAlone(matrix, placement);
        // A seed wider or taller than zfuzz::kMaxSide stops the run instead of being written.
        if (r.image.width > zfuzz::kMaxSide || r.image.height > zfuzz::kMaxSide) {
            std::fprintf(stderr, "zembra-fuzz-seeds: seed %d is %d x %d pixels\n", index, r.image.width,
                         r.image.height);
            return 1;
        }
        // Options come first, one AppendOptionInt per field in record order, then the image's
        // height, width and pixels.
        std::vector<uint8_t> bytes;
        for (int v : seed.options)
            zfuzz::AppendOptionInt(bytes, v);
        zfuzz::AppendImage(bytes, r.image.height, r.image.width, r.image.pixels.data());
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / seed.family;
        std::filesystem::create_directories(dir);
        // The index is used, then incremented, so names run seed-0, seed-1, ... in list order.
        std::ofstream out(dir / ("seed-" + std::to_string(index++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
