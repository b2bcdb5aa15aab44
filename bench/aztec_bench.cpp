// Aztec decode time per image: a compact, a mid-size and a 32-layer full-range symbol on several image
// sizes, an image with no symbol, and the real-use scenes (textured page with one symbol, empty, noise,
// ten symbols) at three sizes; zxing-cpp reads the same images in the same run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "support/aztec_run.h"
#include "zembra/aztec.h"

namespace {

// zint version: 0 none, 3 compact 3 layers (23 x 23), 14 full-range 10 layers (49 x 49),
// 36 full-range 32 layers (151 x 151).
const zembra_tools::GrayImage& Scene(int version, int width, int height) {
    static std::map<std::tuple<int, int, int>, zembra_tools::GrayImage> cache;
    auto key = std::make_tuple(version, width, height);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_AZTEC;
    spec.option2 = version;
    spec.data = version == 0 ? "" : "Benchmark 0123456789 Aztec";
    const double moduleSize = version == 36 ? 3.0 : version == 14 ? 5.0 : 8.0;
    return cache.emplace(key, zb::scene(spec, width, height, moduleSize)).first->second;
}

void Zembra(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    zembra_tools::GrayImage image = Scene(version, width, height);
    Connect_Total_Decoder();
    void* decoder = Connect_AZ_Decoder(height, width);
    void* options = Create_AZ_Options(decoder, TAZ_OptMode{});
    std::vector<uint8_t*> rows = image.rowPointers();
    int found = 0;
    for (auto _ : state)
        found = Decode_AZ_Bits(options, height, width, rows.data());
    state.counters["read"] = found == 1 ? 1 : 0;
    Delete_AZ_Options(options);
    Disconnect_AZ_Decoder(&decoder);
}

void Zxing(benchmark::State& state) {
    const zembra_tools::GrayImage& image = Scene(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    int found = 0;
    for (auto _ : state)
        found = zb::zxingRead(image, ZXing::BarcodeFormat::Aztec);
    state.counters["read"] = found;
}

void Scenes(benchmark::internal::Benchmark* b) {
    for (int version : {3, 14, 36, 0})
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{4000, 3000}})
            if (version != 36 || w > 640) // 151 modules of 3 pixels do not fit 480 rows
                b->Args({version, w, h});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Zembra)->ArgNames({"version", "width", "height"})->Apply(Scenes);
BENCHMARK(Zxing)->ArgNames({"version", "width", "height"})->Apply(Scenes);

zt::SymbolSpec RealUseSymbol(int i) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_AZTEC;
    spec.data = "BENCHMARK PAGE SYMBOL " + std::to_string(10 + i);
    return spec;
}

// With ZEMBRA_AZTEC_RECORD set, `aztec/record` passes every scene above once through the test bench's
// recording run, with a few more page seeds at the two smaller sizes, so that two builds can be
// compared decode by decode on what the benchmark times.
const bool recordScenes = [] {
    if (std::getenv("ZEMBRA_AZTEC_RECORD") == nullptr) return false;
    benchmark::RegisterBenchmark("aztec/record", [](benchmark::State& state) {
        for (auto _ : state) {
            for (int version : {3, 14, 36, 0})
                for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{4000, 3000}})
                    if (version != 36 || w > 640) zt::runAztec(Scene(version, w, h));
            for (const zb::FrameSize& size : zb::kFrameSizes) {
                const unsigned lastSeed = size.width > 2000 ? 7 : 12;
                for (unsigned seed = 7; seed <= lastSeed; ++seed) {
                    for (int symbols : {0, 1, 10}) {
                        std::vector<zt::SymbolSpec> specs;
                        for (int i = 0; i < symbols; ++i)
                            specs.push_back(RealUseSymbol(i));
                        zt::runAztec(
                            zb::realScene(zb::Ground::Textured, specs, size.width, size.height, 4.0, seed));
                    }
                    zt::runAztec(zb::realScene(zb::Ground::Noise, {}, size.width, size.height, 4.0, seed));
                }
            }
        }
    })->Iterations(1);
    return true;
}();

// Real use, with the options zembra-decode uses (the defaults; one symbol per image).
const bool realUse = [] {
    zb::registerRealUse("aztec", RealUseSymbol, 4.0, ZXing::BarcodeFormat::Aztec, [] {
        // Made for the largest frame; released when the last copy of the function goes.
        struct Handles {
            void* decoder = nullptr;
            void* options = nullptr;
            ~Handles() {
                Delete_AZ_Options(options);
                Disconnect_AZ_Decoder(&decoder);
            }
        };
        Connect_Total_Decoder();
        auto h = std::make_shared<Handles>();
        h->decoder = Connect_AZ_Decoder(zb::kFrameSizes[2].height, zb::kFrameSizes[2].width);
        h->options = Create_AZ_Options(h->decoder, TAZ_OptMode{});
        return zb::Decode([h](zembra_tools::GrayImage& image) {
            std::vector<uint8_t*> rows = image.rowPointers();
            return Decode_AZ_Bits(h->options, image.height, image.width, rows.data()) == 1 ? 1 : 0;
        });
    });
    return true;
}();

} // namespace
