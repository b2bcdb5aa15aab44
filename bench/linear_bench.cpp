// Decode time of the linear family on rendered Code 128 scenes and a small blurred EAN-13 (some of whose
// lines read only at their second, sharpened reading), with zxing-cpp on the same images. The empty and
// noise frames show what the second readings cost where there is no symbol.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "zembra/linear.h"

namespace {

enum class Content { Symbol, Empty, Noise, SmallEan };

struct Scene {
    int width;
    int height;
    Content content;
};

// A page of pure Gaussian noise: dense noise looks like bars to the bar search, so most segments get a
// full line read and the decode is at its slowest.
zembra_tools::GrayImage noise(int width, int height) {
    zt::Canvas canvas(width, height, 128);
    zt::Finish finish;
    finish.noise = 40;
    return canvas.finish(finish);
}

const zembra_tools::GrayImage& image(const Scene& s) {
    static std::map<std::vector<int>, zembra_tools::GrayImage> cache;
    const std::vector<int> key{s.width, s.height, static_cast<int>(s.content)};
    auto it = cache.find(key);
    if (it == cache.end() && s.content == Content::Noise)
        it = cache.emplace(key, noise(s.width, s.height)).first;
    if (it == cache.end() && s.content == Content::SmallEan) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_EANX;
        spec.data = "501234567890";
        it = cache.emplace(key, zb::scene(spec, s.width, s.height, 1.4)).first;
    }
    if (it == cache.end()) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_CODE128;
        spec.data = s.content == Content::Symbol ? "ZEMBRA-128-BENCH" : "";
        const double module = s.width >= 2000 ? 4.0 : s.width >= 640 ? 2.0 : 1.5;
        it = cache.emplace(key, zb::scene(spec, s.width, s.height, module)).first;
    }
    return it->second;
}

const Scene kScenes[] = {{320, 120, Content::Symbol},  {640, 480, Content::Symbol},
                         {640, 480, Content::Empty},   {2000, 1500, Content::Symbol},
                         {2000, 1500, Content::Empty}, {2000, 1500, Content::Noise},
                         {640, 480, Content::SmallEan}};

void setLabel(benchmark::State& state, const Scene& s, int read) {
    state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) +
                   (s.content == Content::Symbol     ? " symbol"
                    : s.content == Content::Empty    ? " empty"
                    : s.content == Content::SmallEan ? " EAN-13 1.4 px/module"
                                                     : " noise") +
                   ", read " + std::to_string(read));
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
        read = zb::zxingRead(img, s.content == Content::SmallEan ? ZXing::BarcodeFormat::EAN13
                                                                 : ZXing::BarcodeFormat::Code128);
        benchmark::DoNotOptimize(read);
    }
    setLabel(state, s, read);
}

BENCHMARK(BM_Zembra)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZXing)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
