// The recorded corpus of linear decodes: every linear photo of the shared set at four quarter turns and
// the real-use scenes of the linear benchmark, each decoded through the test bench's runLinear with the
// options zembra-decode uses, with grading, and with a start search anywhere (SmartMode -1). Run with
// ZEMBRA_LINEAR_RECORD naming a file, once per build; two files that are equal line by line show that a
// change kept every result. Prints one summary line per folder.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/linear_run.h"
#include "support/samples.h"

namespace {

const char* const kFolders[] = {"codabar-1", "code128-1", "code128-3",       "code39-1",
                                "ean13-1",   "ean13-3",   "itf-1",           "upca-1",
                                "upca-3",    "upce-1",    "falsepositives-1"};

std::vector<TL_OptMode> optionSets() {
    // zembra-decode's linear pass.
    const TL_OptMode decodeTool = {100, -1, 0, 0, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1, -1, 65, 3};
    TL_OptMode graded = decodeTool;
    graded.ParamQ = 1;
    TL_OptMode anywhere = decodeTool;
    anywhere.SmartMode = -1;
    return {decodeTool, graded, anywhere};
}

int decodeAll(zembra_tools::GrayImage& image) {
    int read = 0;
    for (const TL_OptMode& o : optionSets()) {
        zembra_tools::GrayImage copy = image;
        read += zt::runLinear(copy, o).count;
    }
    return read;
}

// The symbol of the linear benchmark's real-use scenes.
zt::SymbolSpec eanSymbol(int i) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_EANX;
    spec.data = "590123412345";
    spec.data[11] = static_cast<char>('0' + i % 10);
    return spec;
}

} // namespace

int main() {
    for (const char* folder : kFolders) {
        const std::vector<std::string> paths = zt::sampleImages(folder);
        int read = 0;
        for (const std::string& path : paths) {
            zembra_tools::GrayImage image;
            std::string error;
            if (!zembra_tools::loadGray(path, image, error)) continue;
            for (int turns = 0; turns < 4; ++turns) {
                zembra_tools::GrayImage turned = zt::quarterTurns(image, turns);
                read += decodeAll(turned);
            }
        }
        std::printf("%s: %zu images, %d symbols over four turns and three option sets\n", folder,
                    paths.size(), read);
    }
    for (zb::Ground ground : {zb::Ground::Textured, zb::Ground::Noise})
        for (int symbols : {0, 1, 10}) {
            if (ground == zb::Ground::Noise && symbols > 0) continue;
            for (const zb::FrameSize& size : zb::kFrameSizes) {
                std::vector<zt::SymbolSpec> specs;
                for (int i = 0; i < symbols; ++i)
                    specs.push_back(eanSymbol(i));
                zembra_tools::GrayImage image = zb::realScene(ground, specs, size.width, size.height, 2.5);
                std::printf("scene %s %d symbols %dx%d: %d\n",
                            ground == zb::Ground::Noise ? "noise" : "textured", symbols, size.width,
                            size.height, decodeAll(image));
            }
        }
    return 0;
}
