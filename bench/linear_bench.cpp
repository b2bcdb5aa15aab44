// Decode time of the linear family on rendered Code 128 scenes, with zxing-cpp on the same images.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "zembra/linear.h"

namespace {

enum class Content { Symbol, Empty, Noise };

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
                         {2000, 1500, Content::Empty}, {2000, 1500, Content::Noise}};

void setLabel(benchmark::State& state, const Scene& s, int read) {
    state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) +
                   (s.content == Content::Symbol  ? " symbol"
                    : s.content == Content::Empty ? " empty"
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
        read = zb::zxingRead(img, ZXing::BarcodeFormat::Code128);
        benchmark::DoNotOptimize(read);
    }
    setLabel(state, s, read);
}

// Postal types on a 1920 x 1080 frame, empty or with one Intelligent Mail symbol, beside the default
// types on the same frames: the postal band search must cost little where there is no postal symbol.
// No peer reads these symbols.
void BM_ZembraPostal(benchmark::State& state) {
    auto frame = [](const char* data) {
        zt::SymbolSpec spec;
        spec.symbology = BARCODE_USPS_IMAIL;
        spec.data = data;
        return zb::scene(spec, 1920, 1080, 3.0, 2.0);
    };
    static const zembra_tools::GrayImage frames[2] = {frame(""), frame("01234567094987654321-01234567891")};
    static const int kTypes[4] = {-1, 8, 9, 17};
    zembra_tools::GrayImage img = frames[state.range(0)];
    std::vector<uint8_t*> rows = img.rowPointers();
    Connect_Total_Decoder();
    void* handle = Connect_L_Decoder(0, 0);
    TL_OptMode o = {1, kTypes[state.range(1)], 0, 0, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1, -1, 65, 3};
    void* withOptions = Create_L_Options(handle, o);
    int read = 0;
    for (auto _ : state) {
        read = Decode_L_Bits(withOptions, img.height, img.width, rows.data());
        benchmark::DoNotOptimize(read);
    }
    Disconnect_L_Decoder(handle);
    state.SetLabel(std::string(state.range(0) ? "1920x1080 Intelligent Mail" : "1920x1080 empty") +
                   ", type " + std::to_string(kTypes[state.range(1)]) + ", read " + std::to_string(read));
}

BENCHMARK(BM_Zembra)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZembraPostal)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZXing)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Real use: EAN-13 symbols, with the options zembra-decode uses; zxing-cpp looks for the same
// symbologies as our default type set.
const bool realUse = [] {
    using ZXing::BarcodeFormat;
    zb::registerRealUse(
        "linear",
        [](int i) {
            zt::SymbolSpec spec;
            spec.symbology = BARCODE_EANX;
            spec.data = "590123412345"; // the check digit is zint's
            spec.data[11] = static_cast<char>('0' + i % 10);
            return spec;
        },
        2.5,
        BarcodeFormat::EAN13 | BarcodeFormat::EAN8 | BarcodeFormat::UPCA | BarcodeFormat::UPCE |
            BarcodeFormat::Code128 | BarcodeFormat::Code39 | BarcodeFormat::Code93 | BarcodeFormat::Codabar |
            BarcodeFormat::ITF,
        [] {
            Connect_Total_Decoder();
            std::shared_ptr<void> decoder(Connect_L_Decoder(0, 0), Disconnect_L_Decoder);
            const TL_OptMode options = {100, -1, 0, 0, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1, -1, 65, 3};
            void* handle = Create_L_Options(decoder.get(), options);
            return zb::Decode([decoder, handle](zembra_tools::GrayImage& image) {
                std::vector<uint8_t*> rows = image.rowPointers();
                if (Decode_L_Bits(handle, image.height, image.width, rows.data()) < 0) return 0;
                return GetL_ImageInfo(handle)->Count;
            });
        });
    return true;
}();

} // namespace
