// Data Matrix decode time per image: small, medium and 144 x 144 symbols on several image sizes
// and search efforts, and an image with no symbol; zxing-cpp reads the same images in the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "zembra/datamatrix.h"

namespace {

// zint size index: 0 none, 4 is 16 x 16, 14 is 48 x 48, 24 is 144 x 144.
const zembra_tools::GrayImage& Scene(int sizeIndex, int width, int height) {
    static std::map<std::tuple<int, int, int>, zembra_tools::GrayImage> cache;
    auto key = std::make_tuple(sizeIndex, width, height);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.option2 = sizeIndex;
    spec.data = sizeIndex == 0 ? "" : sizeIndex == 4 ? "0123456789AB" : "Benchmark 0123456789";
    const double moduleSize = sizeIndex == 24 ? 4.0 : sizeIndex == 14 ? 5.0 : 8.0;
    return cache.emplace(key, zb::scene(spec, width, height, moduleSize)).first->second;
}

void Zembra(benchmark::State& state) {
    const int sizeIndex = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const int effort = static_cast<int>(state.range(3));
    zembra_tools::GrayImage image = Scene(sizeIndex, width, height);
    Connect_Total_Decoder();
    void* decoder = Connect_DM_Decoder(height, width);
    void* options = Create_DM_Options(decoder, TDM_OptMode{1, 3, 1, effort, 0, 0, 0, 0, 0});
    std::vector<uint8_t*> rows = image.rowPointers();
    int found = 0;
    for (auto _ : state)
        found = DecodeDM_Bits(options, height, width, rows.data());
    state.counters["read"] = GetDM_ImageInfo(options)->Status == 0 ? found : 0;
    Delete_DM_Options(&options);
    Disconnect_DM_Decoder(&decoder);
}

void Zxing(benchmark::State& state) {
    const zembra_tools::GrayImage& image = Scene(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    int found = 0;
    for (auto _ : state)
        found = zb::zxingRead(image, ZXing::BarcodeFormat::DataMatrix);
    state.counters["read"] = found;
}

void Scenes(benchmark::internal::Benchmark* b) {
    for (int sizeIndex : {4, 14, 24, 0})
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{4608, 3456}})
            for (int effort : {0, 3, 6})
                if (sizeIndex != 24 || w > 640) // 144 modules of 4 pixels do not fit 480 rows
                    b->Args({sizeIndex, w, h, effort});
    b->Unit(benchmark::kMillisecond);
}

void ZxingScenes(benchmark::internal::Benchmark* b) {
    for (int sizeIndex : {4, 14, 24, 0})
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{4608, 3456}})
            if (sizeIndex != 24 || w > 640) // 144 modules of 4 pixels do not fit 480 rows
                b->Args({sizeIndex, w, h});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Zembra)->ArgNames({"size", "width", "height", "effort"})->Apply(Scenes);
BENCHMARK(Zxing)->ArgNames({"size", "width", "height"})->Apply(ZxingScenes);
// Real use, with the options zembra-decode uses.
const bool realUse = [] {
    zb::registerRealUse(
        "dm",
        [](int i) {
            zt::SymbolSpec spec;
            spec.symbology = BARCODE_DATAMATRIX;
            spec.option2 = 4; // 16 x 16
            spec.data = "0123456789" + std::to_string(10 + i);
            return spec;
        },
        6.0, ZXing::BarcodeFormat::DataMatrix,
        [] {
            // Made for the largest frame; released when the last copy of the function goes.
            struct Handles {
                void* decoder = nullptr;
                void* options = nullptr;
                ~Handles() {
                    Delete_DM_Options(&options);
                    Disconnect_DM_Decoder(&decoder);
                }
            };
            Connect_Total_Decoder();
            auto h = std::make_shared<Handles>();
            h->decoder = Connect_DM_Decoder(zb::kFrameSizes[2].height, zb::kFrameSizes[2].width);
            h->options = Create_DM_Options(h->decoder, TDM_OptMode{20, 3, 3, 3, 0, 3, 0, 0, 0});
            return zb::Decode([h](zembra_tools::GrayImage& image) {
                std::vector<uint8_t*> rows = image.rowPointers();
                const int found = DecodeDM_Bits(h->options, image.height, image.width, rows.data());
                return GetDM_ImageInfo(h->options)->Status == 0 ? found : 0;
            });
        });
    return true;
}();

} // namespace
