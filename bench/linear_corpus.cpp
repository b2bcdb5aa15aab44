// The recorded corpus of linear decodes: every linear photo of the shared set at four quarter turns, the
// real-use scenes of the linear benchmark, and textured pages of 1920 px and more with symbols of every
// default type, each decoded through the test bench's runLinear with the options zembra-decode uses, with
// grading, and with a start search anywhere (SmartMode -1). Run with ZEMBRA_LINEAR_RECORD naming a file,
// once per build; two files that are equal line by line show that a change kept every result. Prints one
// summary line per folder and page set.
#include <cstdio>
#include <iterator>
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

// Symbols of each default type for the rendered pages: the i-th of a page differs in its last digit.
struct Kind {
    int symbology;
    const char* data;
};
const Kind kKinds[] = {
    {BARCODE_EANX, "590123412345"},   {BARCODE_EANX, "9638507"},         {BARCODE_UPCA, "72527273070"},
    {BARCODE_UPCE, "0123456"},        {BARCODE_CODE128, "LINE-1920-00"}, {BARCODE_CODE39, "PAGE 000"},
    {BARCODE_C25INTER, "1234567890"}, {BARCODE_CODABAR, "A40156B"},      {BARCODE_CODE93, "SCAN93-0"}};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

zt::SymbolSpec typedSymbol(int type, int i) {
    const Kind& kind = kKinds[type];
    zt::SymbolSpec spec;
    spec.symbology = kind.symbology;
    spec.data = kind.data;
    char& last = spec.data[spec.data.size() - (kind.symbology == BARCODE_CODABAR ? 2 : 1)];
    last = static_cast<char>('0' + i % 10);
    return spec;
}

// Textured pages of 1920 px and more with symbols of every default type, several module sizes and turns
// (each cell of a page is turned by its own angle): where the lines are cut round their bar points and
// where the search skips lines, these show what is still read.
void renderedPages() {
    struct PageSet {
        int width, height, symbols;
        double moduleSize;
        unsigned seed;
    };
    const PageSet kSets[] = {{1920, 1080, 1, 2.0, 11}, {1920, 1080, 1, 3.0, 12}, {1920, 1080, 4, 2.0, 13},
                             {1920, 1080, 4, 2.5, 14}, {1920, 1080, 6, 3.0, 15}, {4000, 3000, 1, 2.5, 16},
                             {4000, 3000, 6, 4.0, 17}};
    for (const PageSet& set : kSets) {
        int read = 0, drawn = 0;
        for (int kind = 0; kind < kKindCount; ++kind) {
            std::vector<zt::SymbolSpec> specs;
            for (int i = 0; i < set.symbols; ++i)
                specs.push_back(typedSymbol(kind, i));
            zembra_tools::GrayImage image = zb::realScene(zb::Ground::Textured, specs, set.width, set.height,
                                                          set.moduleSize, set.seed + 100u * kind);
            read += decodeAll(image);
            drawn += set.symbols;
        }
        std::printf("rendered %dx%d, %d symbols a page, %.1f px/module: %d reads of %d symbols x 3\n",
                    set.width, set.height, set.symbols, set.moduleSize, read, drawn);
    }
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
    for (const zb::FrameSize& size : zb::kFrameSizes)
        for (zb::NamedScene& scene : zb::cameraScenes(eanSymbol, 2.5, size))
            std::printf("scene %s %dx%d: %d\n", scene.name.c_str(), size.width, size.height,
                        decodeAll(scene.image));
    renderedPages();
    return 0;
}
