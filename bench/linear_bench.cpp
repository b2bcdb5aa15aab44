// Decode time of the linear family on rendered Code 128 scenes, with zxing-cpp on the same images.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "zembra/linear.h"

namespace {

struct Scene {
    int width;
    int height;
    bool withSymbol;
};

const zembra_tools::GrayImage& image(const Scene& s) {
    static std::map<std::vector<int>, zembra_tools::GrayImage> cache;
    const std::vector<int> key{s.width, s.height, s.withSymbol};
    auto it = cache.find(key);
    if (it == cache.end()) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_CODE128;
        spec.data = s.withSymbol ? "ZEMBRA-128-BENCH" : "";
        const double module = s.width >= 2000 ? 4.0 : s.width >= 640 ? 2.0 : 1.5;
        it = cache.emplace(key, zb::scene(spec, s.width, s.height, module)).first;
    }
    return it->second;
}

const Scene kScenes[] = {
    {320, 120, true}, {640, 480, true}, {640, 480, false}, {2000, 1500, true}, {2000, 1500, false}};

void setLabel(benchmark::State& state, const Scene& s, int read) {
    state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) +
                   (s.withSymbol ? " symbol" : " empty") + ", read " + std::to_string(read));
}

void BM_Zembra(benchmark::State& state) {
    const Scene& s = kScenes[state.range(0)];
    zembra_tools::GrayImage img = image(s);
    std::vector<uint8_t*> rows = img.rowPointers();
    Connect_Total_Decoder();
    void* handle = Connect_L_Decoder(0, 0);
    int read = 0;
    for (auto _ : state) {
        read = Decode_L_Bits(handle, img.height, img.width, rows.data());
        benchmark::DoNotOptimize(read);
    }
    Disconnect_L_Decoder(handle);
    setLabel(state, s, read);
}

void BM_ZXing(benchmark::State& state) {
    const Scene& s = kScenes[state.range(0)];
    const zembra_tools::GrayImage& img = image(s);
    int read = 0;
    for (auto _ : state) {
        read = zb::zxingRead(img, ZXing::BarcodeFormat::Code128);
        benchmark::DoNotOptimize(read);
    }
    setLabel(state, s, read);
}

BENCHMARK(BM_Zembra)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZXing)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
