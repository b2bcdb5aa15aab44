// Aztec decode time per image: a compact, a mid-size and a 32-layer full-range symbol on several image
// sizes, an image with no symbol, and the real-use scenes (textured page with one symbol, empty, noise,
// ten symbols) at three sizes; zxing-cpp reads the same images in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../fuzz/fuzz_input.h"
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

// The committed fuzz inputs of the family, and those of the folder ZEMBRA_AZTEC_FUZZ_DIR names (a
// campaign's corpus), as the fuzz target reads them: the options record (no field has an effect) and
// the debug reads are passed over, the rest is the image.
struct FuzzImage {
    std::string name;
    zembra_tools::GrayImage image;
};
std::vector<FuzzImage> FuzzImages() {
    std::vector<zb::FuzzInput> inputs = zb::fuzzInputs("aztec");
    if (const char* dir = std::getenv("ZEMBRA_AZTEC_FUZZ_DIR")) {
        std::vector<std::filesystem::path> paths;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error))
            if (entry.is_regular_file()) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const std::filesystem::path& path : paths) {
            std::ifstream in(path, std::ios::binary);
            inputs.push_back(
                {path.filename().string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
        }
    }
    constexpr int debugReads = 3 * 3; // (property, a, b) triples the target reads after its options
    std::vector<FuzzImage> images;
    for (const zb::FuzzInput& input : inputs) {
        zfuzz::Input in(input.bytes.data(), input.bytes.size());
        in.optionRecord<TAZ_OptMode>();
        for (int i = 0; i < debugReads; ++i)
            in.optionInt();
        zfuzz::Input::Image fuzzed = in.image();
        zembra_tools::GrayImage image;
        image.width = fuzzed.cols;
        image.height = fuzzed.rows;
        image.pixels = std::move(fuzzed.pixels);
        images.push_back({input.name, std::move(image)});
    }
    return images;
}

// With ZEMBRA_AZTEC_RECORD set, `aztec/record` passes every scene above once through the test bench's
// recording run, with a few more page seeds at the two smaller sizes, and then the fuzz inputs, so that
// two builds can be compared decode by decode on what the benchmark times.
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
                for (const zb::NamedScene& scene : zb::cameraScenes(RealUseSymbol, 4.0, size))
                    zt::runAztec(scene.image);
            }
            for (const FuzzImage& input : FuzzImages())
                zt::runAztec(input.image);
        }
    })->Iterations(1);
    return true;
}();

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of CPU for one decode of `image`, the least of a few.
double DecodeMs(void* options, const zembra_tools::GrayImage& image) {
    constexpr int tries = 3;
    zembra_tools::GrayImage work = image;
    std::vector<uint8_t*> rows = work.rowPointers();
    double best = 0;
    for (int i = 0; i < tries; ++i) {
        const double start = zb::cpuSeconds();
        Decode_AZ_Bits(options, work.height, work.width, rows.data());
        const double ms = 1000 * (zb::cpuSeconds() - start);
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// The worst single image against the family's median at its size: the slowest real-use scene of each
// frame size over the median of the four; the fuzz inputs by image area (bands of a factor of four),
// the slowest of a band over the band's median and over the median of the 256x256 real-use scenes.
// Every line is printed; the counter `worst` is the largest of those ratios.
void WorstOverMedian(benchmark::State& state) {
    double worst = 0;
    Connect_Total_Decoder();
    void* decoder = Connect_AZ_Decoder(zb::kFrameSizes[2].height, zb::kFrameSizes[2].width);
    void* options = Create_AZ_Options(decoder, TAZ_OptMode{});
    for (auto _ : state) {
        for (const zb::FrameSize& size : zb::kFrameSizes) {
            std::vector<double> ms;
            for (const zb::NamedScene& scene : zb::realUseScenes(RealUseSymbol, 4.0, size))
                ms.push_back(DecodeMs(options, scene.image));
            const double median = Median(ms), slowest = *std::max_element(ms.begin(), ms.end());
            worst = std::max(worst, slowest / median);
            std::printf("scenes %dx%d: median %.2f ms, slowest %.2f ms (%.1fx)\n", size.width, size.height,
                        median, slowest, slowest / median);
        }
        std::vector<double> sceneMs;
        for (const zb::NamedScene& scene : zb::fuzzSizeScenes(RealUseSymbol, 4.0))
            sceneMs.push_back(DecodeMs(options, scene.image));
        const double sceneMedian = Median(sceneMs);
        std::map<int, std::vector<std::pair<double, std::string>>> bands;
        for (const FuzzImage& input : FuzzImages()) {
            int band = 0;
            for (long area = static_cast<long>(input.image.width) * input.image.height; area >= 4; area /= 4)
                ++band;
            bands[band].push_back({DecodeMs(options, input.image), input.name});
        }
        for (auto& [band, times] : bands) {
            std::vector<double> ms;
            for (const auto& t : times)
                ms.push_back(t.first);
            const auto slowest = *std::max_element(times.begin(), times.end());
            const double median = Median(ms);
            worst = std::max(worst, median > 0 ? slowest.first / median : 0);
            std::printf("fuzz %ld-%ld px (%zu inputs): median %.3f ms, slowest %.3f ms %s (%.1fx; %.2fx the "
                        "256x256 scenes' median %.3f ms)\n",
                        1L << (2 * band), (1L << (2 * band + 2)) - 1, times.size(), median, slowest.first,
                        slowest.second.c_str(), median > 0 ? slowest.first / median : 0,
                        slowest.first / sceneMedian, sceneMedian);
        }
    }
    state.counters["worst"] = worst;
    Delete_AZ_Options(options);
    Disconnect_AZ_Decoder(&decoder);
}
BENCHMARK(WorstOverMedian)->Name("aztec/worst")->Iterations(1)->Unit(benchmark::kSecond);

// Real use, with the options zembra-decode uses (the defaults; one symbol per image).
const bool realUse = [] {
    // The family's photos of the shared sample set, timed as taken.
    const std::vector<std::string> photos = {"aztec-1"};
    zb::registerRealUse("aztec", RealUseSymbol, 4.0, ZXing::BarcodeFormat::Aztec, photos, [] {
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
