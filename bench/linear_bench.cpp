// Decode time of the linear family on rendered Code 128 and GS1 DataBar scenes and a small blurred EAN-13
// (some of whose lines read only at their second, sharpened reading), with zxing-cpp on the same images.
// The empty and noise frames show what the second readings cost where there is no symbol.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <ZXing/ReadBarcode.h>

#include "../fuzz/fuzz_input.h"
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

// A start search anywhere on the line (SmartMode -1) against exact element counts (0) on 256 x 256 pages
// of noise and of a 5-pixel pattern repeated along the rows (what a short fuzz input makes), every scan
// line read (ScanStep 1) and at the default spacing.
void BM_ZembraSmartMode(benchmark::State& state) {
    const bool pattern = state.range(0) == 1;
    const int smartMode = static_cast<int>(state.range(1));
    const int step = static_cast<int>(state.range(2));
    zembra_tools::GrayImage img;
    img.width = img.height = 256;
    img.pixels.resize(256 * 256);
    std::mt19937 rng(5);
    const uint8_t repeated[5] = {99, 206, 239, 189, 230};
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = pattern ? repeated[i % 5] : static_cast<uint8_t>(rng());
    std::vector<uint8_t*> rows = img.rowPointers();
    Connect_Total_Decoder();
    void* first = Connect_L_Decoder(0, 0);
    TL_OptMode o = {100, -1, 0, 1, 0, 0, -1, smartMode, 2, 0, 2, step, 0, 0, -1, -1, -1, -1, 65, 3};
    void* handle = Create_L_Options(first, o);
    int read = 0;
    for (auto _ : state) {
        read = Decode_L_Bits(handle, img.height, img.width, rows.data());
        benchmark::DoNotOptimize(read);
    }
    Disconnect_L_Decoder(first);
    state.SetLabel(std::string(pattern ? "pattern" : "noise") + " SmartMode " + std::to_string(smartMode) +
                   " ScanStep " + std::to_string(step) + ", read " + std::to_string(read));
}

BENCHMARK(BM_Zembra)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZembraSmartMode)->ArgsProduct({{0, 1}, {0, -1}, {8, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZembraPostal)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZXing)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Real use: EAN-13 symbols, with the options zembra-decode uses; zxing-cpp looks for the same
// symbologies as our default type set.
zt::SymbolSpec realUseSymbol(int i) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_EANX;
    spec.data = "590123412345"; // the check digit is zint's
    spec.data[11] = static_cast<char>('0' + i % 10);
    return spec;
}
constexpr double kRealUseModuleSize = 2.5;
const TL_OptMode kRealUseOptions = {100, -1, 0, 0, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1, -1, 65, 3};

const bool realUse = [] {
    // The family's photos of the shared sample set, timed as taken.
    const std::vector<std::string> photos = {"code128-1", "code128-3", "code39-1", "codabar-1", "ean13-1",
                                             "ean13-3",   "itf-1",     "upca-1",   "upca-3",    "upce-1"};
    using ZXing::BarcodeFormat;
    zb::registerRealUse("linear", realUseSymbol, kRealUseModuleSize,
                        BarcodeFormat::EAN13 | BarcodeFormat::EAN8 | BarcodeFormat::UPCA |
                            BarcodeFormat::UPCE | BarcodeFormat::Code128 | BarcodeFormat::Code39 |
                            BarcodeFormat::Code93 | BarcodeFormat::Codabar | BarcodeFormat::ITF,
                        photos, [] {
                            Connect_Total_Decoder();
                            std::shared_ptr<void> decoder(Connect_L_Decoder(0, 0), Disconnect_L_Decoder);
                            void* handle = Create_L_Options(decoder.get(), kRealUseOptions);
                            return zb::Decode([decoder, handle](zembra_tools::GrayImage& image) {
                                std::vector<uint8_t*> rows = image.rowPointers();
                                if (Decode_L_Bits(handle, image.height, image.width, rows.data()) < 0)
                                    return 0;
                                return GetL_ImageInfo(handle)->Count;
                            });
                        });
    return true;
}();

// The committed fuzz inputs (the fuzz target's call sequence, fuzzed options included) beside the
// real-use scenes drawn at the fuzz inputs' largest size: the slowest input against the median of its size.
void decodeFuzzInput(const std::vector<uint8_t>& bytes, void* decoder) {
    zfuzz::Input in(bytes.data(), bytes.size());
    const TL_OptMode o = in.optionRecord<TL_OptMode>();
    const int addition = in.optionInt();
    zfuzz::Input::Image image = in.image();
    void* options = Create_L_Options(decoder, o);
    Set_L_Addition_Option(options, 1000, addition);
    Decode_L_Bits(options, image.rows, image.cols, image.rowPointers.data());
    benchmark::DoNotOptimize(GetL_ImageInfo(options));
    Delete_L_Options(options);
}

const bool fuzzSized = [] {
    for (const zb::FuzzInput& input : zb::fuzzInputs("linear"))
        benchmark::RegisterBenchmark(("linear/fuzz/" + input.name).c_str(), [bytes = input.bytes](
                                                                                benchmark::State& state) {
            Connect_Total_Decoder();
            std::shared_ptr<void> decoder(Connect_L_Decoder(0, 0), Disconnect_L_Decoder);
            for (auto _ : state)
                decodeFuzzInput(bytes, decoder.get());
        })->Unit(benchmark::kMicrosecond);
    for (const zb::NamedScene& scene : zb::fuzzSizeScenes(realUseSymbol, kRealUseModuleSize)) {
        const zembra_tools::GrayImage& image = scene.image;
        benchmark::RegisterBenchmark(("linear/fuzzsize/" + scene.name + "/256x256").c_str(),
                                     [image](benchmark::State& state) {
                                         Connect_Total_Decoder();
                                         std::shared_ptr<void> decoder(Connect_L_Decoder(0, 0),
                                                                       Disconnect_L_Decoder);
                                         void* handle = Create_L_Options(decoder.get(), kRealUseOptions);
                                         zembra_tools::GrayImage work;
                                         for (auto _ : state) {
                                             work = image;
                                             std::vector<uint8_t*> rows = work.rowPointers();
                                             Decode_L_Bits(handle, work.height, work.width, rows.data());
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

// DataBar scenes: the DataBar types are read by their own driver, selected by their type mask.
struct DataBarScene {
    int width;
    int height;
    int symbology; // 0: no symbol
    const char* data;
    int columns;
    const char* label;
};

const DataBarScene kDataBarScenes[] = {
    {640, 480, BARCODE_DBAR_OMN, "2001234567890", 0, "DataBar-14"},
    {640, 480, BARCODE_DBAR_EXPSTK, "[01]98898765432106[3202]012345[15]991231", 2, "Expanded Stacked"},
    {640, 480, 0, "", 0, "empty"},
    {2000, 1500, 0, "", 0, "empty"},
};

const zembra_tools::GrayImage& dataBarImage(int index) {
    static std::map<int, zembra_tools::GrayImage> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        const DataBarScene& s = kDataBarScenes[index];
        zt::SymbolSpec spec;
        spec.symbology = s.symbology != 0 ? s.symbology : BARCODE_DBAR_OMN;
        spec.data = s.data;
        spec.inputMode = s.data[0] == '[' ? GS1_MODE : DATA_MODE;
        spec.option2 = s.columns;
        it = cache.emplace(index, zb::scene(spec, s.width, s.height, 2.0)).first;
    }
    return it->second;
}

void setDataBarLabel(benchmark::State& state, const DataBarScene& s, int read) {
    state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) + " " + s.label + ", read " +
                   std::to_string(read));
}

void BM_ZembraDataBar(benchmark::State& state) {
    const DataBarScene& s = kDataBarScenes[state.range(0)];
    zembra_tools::GrayImage img = dataBarImage(static_cast<int>(state.range(0)));
    std::vector<uint8_t*> rows = img.rowPointers();
    Connect_Total_Decoder();
    void* first = Connect_L_Decoder(0, 0);
    TL_OptMode options = {1, 0x380000, 0, 0, 0, 0, -1, 0, 2, 0, 2, 8, 0, 0, -1, -1, -1, -1, 65, 3};
    void* handle = Create_L_Options(first, options);
    int read = 0;
    for (auto _ : state) {
        read = Decode_L_Bits(handle, img.height, img.width, rows.data());
        benchmark::DoNotOptimize(read);
    }
    Disconnect_L_Decoder(first);
    setDataBarLabel(state, s, read);
}

// zxing-cpp's search for several DataBar symbols trips over its own result comparison on stacked
// symbols: it is asked for one.
int zxingReadOne(const zembra_tools::GrayImage& image, ZXing::BarcodeFormats formats) {
    ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    return ZXing::ReadBarcode(view, hints).isValid() ? 1 : 0;
}

void BM_ZXingDataBar(benchmark::State& state) {
    const DataBarScene& s = kDataBarScenes[state.range(0)];
    const zembra_tools::GrayImage& img = dataBarImage(static_cast<int>(state.range(0)));
    int read = 0;
    for (auto _ : state) {
        read = zxingReadOne(img, ZXing::BarcodeFormat::DataBar | ZXing::BarcodeFormat::DataBarExpanded);
        benchmark::DoNotOptimize(read);
    }
    setDataBarLabel(state, s, read);
}

BENCHMARK(BM_ZembraDataBar)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZXingDataBar)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
