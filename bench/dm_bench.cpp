// Data Matrix decode time per image: small, medium and 144 x 144 symbols on several image sizes
// and search efforts, and an image with no symbol; zxing-cpp reads the same images in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../fuzz/fuzz_input.h"
#include "bench_support.h"
#include "support/dm_run.h"
#include "support/samples.h"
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
// The real-use symbols and options, shared by the timed scenes and the corpus below.
zt::SymbolSpec RealUseSymbol(int i) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_DATAMATRIX;
    spec.option2 = 4; // 16 x 16
    spec.data = "0123456789" + std::to_string(10 + i);
    return spec;
}
constexpr double kRealUseModule = 6.0;
TDM_OptMode RealUseOptions(int effort) {
    return TDM_OptMode{20, 3, 3, effort, 0, 3, 0, 0, 0};
}

// Real use, with the options zembra-decode uses.
const bool realUse = [] {
    // The family's photos of the shared sample set, timed as taken.
    const std::vector<std::string> photos = {"datamatrix-1", "datamatrix-2"};
    zb::registerRealUse("dm", RealUseSymbol, kRealUseModule, ZXing::BarcodeFormat::DataMatrix, photos, [] {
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
        h->options = Create_DM_Options(h->decoder, RealUseOptions(3));
        return zb::Decode([h](zembra_tools::GrayImage& image) {
            std::vector<uint8_t*> rows = image.rowPointers();
            const int found = DecodeDM_Bits(h->options, image.height, image.width, rows.data());
            return GetDM_ImageInfo(h->options)->Status == 0 ? found : 0;
        });
    });
    return true;
}();

// A committed fuzz input as the fuzz target reads it: its options record and its image.
struct FuzzCase {
    TDM_OptMode mode;
    zembra_tools::GrayImage image;
};

FuzzCase ReadFuzzInput(const zb::FuzzInput& input) {
    zfuzz::Input in(input.bytes.data(), input.bytes.size());
    FuzzCase fuzz{in.optionRecord<TDM_OptMode>(), {}};
    zfuzz::Input::Image fuzzed = in.image();
    fuzz.image.width = fuzzed.cols;
    fuzz.image.height = fuzzed.rows;
    fuzz.image.pixels = std::move(fuzzed.pixels);
    return fuzz;
}

// With ZEMBRA_DM_RECORD naming a file, dm/corpus decodes once through the test bench's recorder: the
// photos (and photos of other things) at four turns and the real-use scenes, each at several efforts, so that
// two builds can be compared decode by decode (the DM tests add their own decodes with the same variable).
void RecordCorpus(benchmark::State& state) {
    int decodes = 0, read = 0;
    for (auto _ : state) {
        for (const char* folder : {"datamatrix-1", "datamatrix-2"})
            for (const zt::Sample& sample : zt::loadSamples(folder)) {
                zembra_tools::GrayImage image;
                std::string error;
                if (!zembra_tools::loadGray(sample.imagePath, image, error)) continue;
                for (int turns = 0; turns < 4; ++turns)
                    for (int effort : {0, 3, 6}) {
                        zembra_tools::GrayImage turned = zt::quarterTurns(image, turns);
                        read += zt::runDataMatrix(turned, RealUseOptions(effort)).image.SymbolCount;
                        ++decodes;
                    }
            }
        // Photos of other things: every turn must read nothing.
        for (const std::string& path : zt::sampleImages("falsepositives-1")) {
            zembra_tools::GrayImage image;
            std::string error;
            if (!zembra_tools::loadGray(path, image, error)) continue;
            for (int turns = 0; turns < 4; ++turns)
                for (int effort : {0, 3, 6}) {
                    zembra_tools::GrayImage turned = zt::quarterTurns(image, turns);
                    read += zt::runDataMatrix(turned, RealUseOptions(effort)).image.SymbolCount;
                    ++decodes;
                }
        }
        for (const zb::FrameSize& size : zb::kFrameSizes) {
            std::vector<zb::NamedScene> scenes = zb::realUseScenes(RealUseSymbol, kRealUseModule, size);
            for (zb::NamedScene& scene : zb::cameraScenes(RealUseSymbol, kRealUseModule, size))
                scenes.push_back(std::move(scene));
            for (const zb::NamedScene& scene : scenes)
                for (int effort : {0, 3, 6}) {
                    zembra_tools::GrayImage work = scene.image;
                    read += zt::runDataMatrix(work, RealUseOptions(effort)).image.SymbolCount;
                    ++decodes;
                }
        }
        // The fuzz inputs with their own options, and the scenes of their size.
        for (const zb::FuzzInput& input : zb::fuzzInputs("datamatrix")) {
            FuzzCase fuzz = ReadFuzzInput(input);
            read += zt::runDataMatrix(fuzz.image, fuzz.mode).image.SymbolCount;
            ++decodes;
        }
        for (zb::NamedScene& scene : zb::fuzzSizeScenes(RealUseSymbol, kRealUseModule))
            for (int effort : {0, 3, 6}) {
                zembra_tools::GrayImage work = scene.image;
                read += zt::runDataMatrix(work, RealUseOptions(effort)).image.SymbolCount;
                ++decodes;
            }
    }
    state.counters["decodes"] = decodes;
    state.counters["read"] = read;
}

// Milliseconds of CPU for one decode (connect and options excluded), the best of a few runs.
double DecodeMs(void* options, zembra_tools::GrayImage image) {
    constexpr int kRuns = 3; // best of three keeps a busy machine's hiccups out
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        zembra_tools::GrayImage work = image;
        std::vector<uint8_t*> rows = work.rowPointers();
        const double start = zb::cpuSeconds();
        DecodeDM_Bits(options, work.height, work.width, rows.data());
        best = std::min(best, 1e3 * (zb::cpuSeconds() - start));
    }
    return best;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The worst single image against the family's median at its size: for each frame size and effort,
// the slowest real-use scene over the median of the four; for each fuzz corpus input (its own options
// and image), its time over the median of the four scenes drawn at its size with the same options.
// Every line is printed; the counter `worst` is the largest of those ratios.
void WorstOverMedian(benchmark::State& state) {
    double worst = 0;
    Connect_Total_Decoder();
    auto measure = [&](int rows, int cols, const TDM_OptMode& mode,
                       const std::vector<zembra_tools::GrayImage>& images) {
        void* decoder = Connect_DM_Decoder(rows, cols);
        void* options = Create_DM_Options(decoder, mode);
        std::vector<double> ms;
        for (const zembra_tools::GrayImage& image : images)
            ms.push_back(options != nullptr ? DecodeMs(options, image) : 0);
        Delete_DM_Options(&options);
        Disconnect_DM_Decoder(&decoder);
        return ms;
    };
    auto scenesAt = [](int width, int height) {
        std::vector<zembra_tools::GrayImage> images;
        for (zb::NamedScene& scene : zb::realUseScenes(RealUseSymbol, kRealUseModule, {width, height}))
            images.push_back(std::move(scene.image));
        return images;
    };
    for (auto _ : state) {
        for (const zb::FrameSize& size : zb::kFrameSizes) {
            const std::vector<zembra_tools::GrayImage> images = scenesAt(size.width, size.height);
            for (int effort : {0, 3, 6}) {
                const std::vector<double> ms =
                    measure(size.height, size.width, RealUseOptions(effort), images);
                const double median = Median(ms), slowest = *std::max_element(ms.begin(), ms.end());
                worst = std::max(worst, median > 0 ? slowest / median : 0);
                std::printf("scenes %dx%d effort %d: median %.2f ms, slowest %.2f ms (%.1fx)\n", size.width,
                            size.height, effort, median, slowest, median > 0 ? slowest / median : 0);
            }
        }
        for (const zb::FuzzInput& input : zb::fuzzInputs("datamatrix")) {
            FuzzCase fuzz = ReadFuzzInput(input);
            const zembra_tools::GrayImage& image = fuzz.image;
            std::vector<zembra_tools::GrayImage> images = scenesAt(image.width, image.height);
            images.push_back(image);
            const std::vector<double> ms = measure(image.height, image.width, fuzz.mode, images);
            const double median = Median(std::vector<double>(ms.begin(), ms.end() - 1));
            worst = std::max(worst, median > 0 ? ms.back() / median : 0);
            std::printf("fuzz %s %dx%d: %.3f ms, scenes' median %.3f ms (%.1fx)\n", input.name.c_str(),
                        image.width, image.height, ms.back(), median, median > 0 ? ms.back() / median : 0);
        }
    }
    state.counters["worst"] = worst;
}

const bool extras = [] {
    const char* record = std::getenv("ZEMBRA_DM_RECORD");
    if (record != nullptr && *record != '\0')
        benchmark::RegisterBenchmark("dm/corpus", RecordCorpus)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("dm/worst", WorstOverMedian)->Iterations(1)->Unit(benchmark::kSecond);
    return true;
}();

} // namespace
