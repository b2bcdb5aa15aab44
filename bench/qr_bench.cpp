// Decode time of the QR family per image (QR Code versions 1, 10 and 40, Micro QR M4 and an image with
// no symbol, at several image sizes; pages of 1 to 20 symbols), with zxing-cpp timed on the same images
// in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../fuzz/fuzz_input.h"
#include "bench_support.h"
#include "support/qr_run.h"
#include "zembra/zembra.h"

namespace {

struct Subject {
    std::string name;
    int symbology;
    int version; // 0: no symbol
    int modules;
};

const Subject subjects[] = {{"QR1", BARCODE_QRCODE, 1, 21},
                            {"QR10", BARCODE_QRCODE, 10, 57},
                            {"QR40", BARCODE_QRCODE, 40, 177},
                            {"MicroM4", BARCODE_MICROQR, 4, 17},
                            {"Empty", BARCODE_QRCODE, 0, 21}};

const int sizes[][2] = {{640, 480}, {1280, 960}, {2592, 1944}};

// The symbol with its quiet zone takes about half of the shorter side, at least 3 pixels per module.
double moduleSizeFor(const Subject& s, int width, int height) {
    return std::max(3.0, 0.5 * std::min(width, height) / (s.modules + 20));
}

// A canvas too small for the symbol at 3 pixels per module (QR40 on 640x480) grows to a square that
// holds it after the 7 degree turn (its bounding box is 1.12 times its side), so that the benchmark times
// a read and not a failure.
int canvasSide(const Subject& s, int side, double moduleSize) {
    return std::max(side, static_cast<int>(std::ceil(1.12 * (s.modules + 20) * moduleSize)));
}

zembra_tools::GrayImage makeScene(const Subject& s, int width, int height) {
    zt::SymbolSpec spec;
    spec.symbology = s.symbology;
    spec.option2 = s.version;
    if (s.version > 0) spec.data = s.symbology == BARCODE_MICROQR ? "MICRO 1234" : "BENCHMARK 0123456789";
    const double moduleSize = moduleSizeFor(s, width, height);
    return zb::scene(spec, width, height, moduleSize);
}

void zembraRead(benchmark::State& state, const Subject& s, zembra_tools::GrayImage image) {
    Connect_Total_Decoder();
    void* decoder = Connect_QR_Decoder(0, 0);
    const TQR_OptMode options = {1, 1, 3, 0, 0, 0, 0, 0, s.symbology == BARCODE_MICROQR ? 1 : 0, 0};
    void* handle = Create_QR_Options(decoder, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    int read = 0;
    for (auto _ : state) {
        DecodeQR_Bits(handle, image.height, image.width, rows.data());
        read = GetQR_ImageInfo(handle)->Status == 0 ? GetQR_ImageInfo(handle)->SymbolCount : 0;
        benchmark::DoNotOptimize(read);
    }
    state.counters["read"] = read;
    Disconnect_QR_Decoder(decoder);
}

void zxingRead(benchmark::State& state, const Subject& s, zembra_tools::GrayImage image) {
    const ZXing::BarcodeFormats formats =
        s.symbology == BARCODE_MICROQR ? ZXing::BarcodeFormat::MicroQRCode : ZXing::BarcodeFormat::QRCode;
    int read = 0;
    for (auto _ : state) {
        read = zb::zxingRead(image, formats);
        benchmark::DoNotOptimize(read);
    }
    state.counters["read"] = read;
}

// A 1920 x 1080 page of `count` version 4 symbols in a block of five columns, each turned a little, a
// quiet zone apart: neighbouring symbols' finders make many false triples.
zembra_tools::GrayImage page(int count) {
    zt::Canvas canvas(1920, 1080, 235);
    const int rows = (count + 4) / 5;
    for (int i = 0; i < count; ++i) {
        zt::SymbolSpec spec;
        spec.option2 = 4;
        spec.data = "PAGE SYMBOL " + std::to_string(i);
        zt::ModuleMatrix matrix;
        if (!zt::encode(spec, matrix)) continue;
        zt::Placement placement;
        placement.moduleSize = 5;
        placement.quietZone = 4;
        placement.angle = static_cast<float>(3 * (i % 3));
        placement.x = 960 + (i % 5 - 2) * 240.0f;
        placement.y = 540 + (i / 5 - 0.5f * (rows - 1)) * 240.0f;
        canvas.place(matrix, placement);
    }
    zt::Finish finish;
    finish.blur = 0.6f;
    finish.noise = 4;
    return canvas.finish(finish);
}

// MaxSymbols is at most LimitQRCount (10): a page of 20 reports 10 records.
void zembraPage(benchmark::State& state, int count, zembra_tools::GrayImage image) {
    Connect_Total_Decoder();
    void* decoder = Connect_QR_Decoder(0, 0);
    const TQR_OptMode options = {std::min(count, 10), 1, 3, 0, 0, 0, 0, 0, 0, 0};
    void* handle = Create_QR_Options(decoder, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    int read = 0;
    for (auto _ : state) {
        DecodeQR_Bits(handle, image.height, image.width, rows.data());
        read = GetQR_ImageInfo(handle)->Status == 0 ? GetQR_ImageInfo(handle)->SymbolCount : 0;
        benchmark::DoNotOptimize(read);
    }
    state.counters["read"] = read;
    Disconnect_QR_Decoder(decoder);
}

void zxingPage(benchmark::State& state, zembra_tools::GrayImage image) {
    int read = 0;
    for (auto _ : state) {
        read = zb::zxingRead(image, ZXing::BarcodeFormat::QRCode);
        benchmark::DoNotOptimize(read);
    }
    state.counters["read"] = read;
}

const bool registered = [] {
    for (const int count : {1, 5, 10, 20}) {
        const zembra_tools::GrayImage image = page(count);
        const std::string suffix = "Page" + std::to_string(count) + "/1920x1080";
        benchmark::RegisterBenchmark(("zembra/" + suffix).c_str(), zembraPage, count, image)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zxing/" + suffix).c_str(), zxingPage, image)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Subject& s : subjects) {
        for (const auto& size : sizes) {
            const double moduleSize = moduleSizeFor(s, size[0], size[1]);
            const int width = canvasSide(s, size[0], moduleSize);
            const int height = canvasSide(s, size[1], moduleSize);
            const zembra_tools::GrayImage image = makeScene(s, width, height);
            const std::string suffix = s.name + "/" + std::to_string(width) + "x" + std::to_string(height);
            benchmark::RegisterBenchmark(("zembra/" + suffix).c_str(), zembraRead, s, image)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("zxing/" + suffix).c_str(), zxingRead, s, image)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

// Real use, with the options zembra-decode uses (both polarities, both mirror states, QR and Micro QR).
const TQR_OptMode realUseOptions = {20, 3, 3, 0, 0, 0, 0, 0, 2, 0};
constexpr double realUseModuleSize = 4.0;

zt::SymbolSpec realUseSymbol(int i) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_QRCODE;
    spec.option2 = 3;
    spec.data = "BENCHMARK PAGE SYMBOL " + std::to_string(10 + i);
    return spec;
}

const bool realUse = [] {
    // The family's photos of the shared sample set, timed as taken.
    const std::vector<std::string> photos = {"qrcode-1", "qrcode-3", "qrcode-5"};
    zb::registerRealUse("qr", realUseSymbol, realUseModuleSize,
                        ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode, photos, [] {
                            Connect_Total_Decoder();
                            std::shared_ptr<void> decoder(Connect_QR_Decoder(0, 0), Disconnect_QR_Decoder);
                            void* handle = Create_QR_Options(decoder.get(), realUseOptions);
                            return zb::Decode([decoder, handle](zembra_tools::GrayImage& image) {
                                std::vector<uint8_t*> rows = image.rowPointers();
                                DecodeQR_Bits(handle, image.height, image.width, rows.data());
                                const TQR_ImageInfo* info = GetQR_ImageInfo(handle);
                                return info->Status == 0 ? info->SymbolCount : 0;
                            });
                        });
    return true;
}();

// The committed fuzz seeds, each with its own options and image (at most 256 x 256), beside real-use
// scenes of that size (one symbol, the empty page, noise) read with the real-use options: the worst
// image of the corpus against the median of its size.
void decodeFuzzInput(const std::vector<uint8_t>& bytes, void* decoder) {
    zfuzz::Input in(bytes.data(), bytes.size());
    const TQR_OptMode o = in.optionRecord<TQR_OptMode>();
    zfuzz::Input::Image image = in.image();
    void* options = Create_QR_Options(decoder, o);
    DecodeQR_Bits(options, image.rows, image.cols, image.rowPointers.data());
    benchmark::DoNotOptimize(GetQR_ImageInfo(options));
    Delete_QR_Options(options);
}

const bool fuzzSeeds = [] {
    for (const zb::FuzzInput& input : zb::fuzzInputs("qr")) {
        benchmark::RegisterBenchmark(("qr/fuzz/" + input.name).c_str(), [bytes = input.bytes](
                                                                            benchmark::State& state) {
            Connect_Total_Decoder();
            std::shared_ptr<void> decoder(Connect_QR_Decoder(0, 0), Disconnect_QR_Decoder);
            for (auto _ : state)
                decodeFuzzInput(bytes, decoder.get());
        })->Unit(benchmark::kMicrosecond);
    }
    for (const zb::NamedScene& scene : zb::fuzzSizeScenes(realUseSymbol, realUseModuleSize)) {
        const zembra_tools::GrayImage& image = scene.image;
        benchmark::RegisterBenchmark(("qr/fuzzsize/" + scene.name + "/256x256").c_str(),
                                     [image](benchmark::State& state) {
                                         Connect_Total_Decoder();
                                         std::shared_ptr<void> decoder(Connect_QR_Decoder(0, 0),
                                                                       Disconnect_QR_Decoder);
                                         void* handle = Create_QR_Options(decoder.get(), realUseOptions);
                                         zembra_tools::GrayImage work;
                                         for (auto _ : state) {
                                             work = image;
                                             std::vector<uint8_t*> rows = work.rowPointers();
                                             DecodeQR_Bits(handle, work.height, work.width, rows.data());
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

// With ZEMBRA_QR_FUZZ_TIMES naming folders (separated by ':'), every input in them is decoded three times
// before the benchmarks run, keeping its fastest time (the thread's CPU time, so a busy machine disturbs
// the table less), and each band of image areas prints its median and its slowest inputs: no input may
// take more than about 20 times the median of its size.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

const bool fuzzTimes = [] {
    const char* folders = std::getenv("ZEMBRA_QR_FUZZ_TIMES");
    if (folders == nullptr) return false;
    struct Timed {
        std::string name;
        long area;
        double ms;
    };
    std::vector<Timed> times;
    Connect_Total_Decoder();
    std::shared_ptr<void> decoder(Connect_QR_Decoder(0, 0), Disconnect_QR_Decoder);
    const std::string list = folders;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        std::vector<std::filesystem::path> paths;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(list.substr(start, end - start), error))
            if (entry.is_regular_file()) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const std::filesystem::path& path : paths) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
            zfuzz::Input probe(bytes.data(), bytes.size());
            probe.optionRecord<TQR_OptMode>();
            const zfuzz::Input::Image image = probe.image();
            double best = 0;
            for (int r = 0; r < 3; ++r) {
                const double from = threadMs();
                decodeFuzzInput(bytes, decoder.get());
                const double ms = threadMs() - from;
                best = r == 0 ? ms : std::min(best, ms);
            }
            times.push_back({path.filename().string(), static_cast<long>(image.rows) * image.cols, best});
        }
        start = end + 1;
    }
    std::printf("%-14s %6s %10s  %s\n", "area (px)", "inputs", "median ms", "slowest: ms (x median) input");
    long from = 0;
    for (const long end : {1024L, 4096L, 16384L, 65536L}) {
        std::vector<const Timed*> band;
        for (const Timed& t : times)
            if (t.area > from && t.area <= end) band.push_back(&t);
        if (!band.empty()) {
            std::sort(band.begin(), band.end(), [](const Timed* a, const Timed* b) { return a->ms < b->ms; });
            const double median = band[band.size() / 2]->ms;
            std::printf("%6ld-%-7ld %6zu %10.3f ", from + 1, end, band.size(), median);
            for (size_t i = band.size(); i > 0 && i + 3 > band.size(); --i)
                std::printf(" %.3f (%.1fx) %.8s", band[i - 1]->ms, median > 0 ? band[i - 1]->ms / median : 0,
                            band[i - 1]->name.c_str());
            std::printf("\n");
        }
        from = end;
    }
    std::fflush(stdout);
    return true;
}();

// Decodes one fuzz input through the test bench's recorder, with the options and image it carries.
void recordFuzzInput(const std::vector<uint8_t>& bytes) {
    zfuzz::Input in(bytes.data(), bytes.size());
    const TQR_OptMode options = in.optionRecord<TQR_OptMode>();
    zfuzz::Input::Image fuzzed = in.image();
    zembra_tools::GrayImage image;
    image.width = fuzzed.cols;
    image.height = fuzzed.rows;
    image.pixels = std::move(fuzzed.pixels);
    zt::runQr(image, options);
}

// With ZEMBRA_QR_RECORD set, every scene above is decoded once through the test bench's recorder before
// the benchmarks run, so that two builds can be compared decode by decode.
const bool recorded = [] {
    if (std::getenv("ZEMBRA_QR_RECORD") == nullptr) return false;
    for (const zb::FrameSize& size : zb::kFrameSizes) {
        for (const zb::NamedScene& scene : zb::realUseScenes(realUseSymbol, realUseModuleSize, size))
            zt::runQr(scene.image, realUseOptions);
        for (const zb::NamedScene& scene : zb::cameraScenes(realUseSymbol, realUseModuleSize, size))
            zt::runQr(scene.image, realUseOptions);
    }
    for (const int count : {1, 5, 10, 20})
        zt::runQr(page(count), {std::min(count, 10), 1, 3, 0, 0, 0, 0, 0, 0, 0});
    for (const Subject& s : subjects) {
        for (const auto& size : sizes) {
            const double moduleSize = moduleSizeFor(s, size[0], size[1]);
            const TQR_OptMode options = {1, 1, 3, 0, 0, 0, 0, 0, s.symbology == BARCODE_MICROQR ? 1 : 0, 0};
            zt::runQr(makeScene(s, canvasSide(s, size[0], moduleSize), canvasSide(s, size[1], moduleSize)),
                      options);
        }
    }
    for (const zb::FuzzInput& input : zb::fuzzInputs("qr"))
        recordFuzzInput(input.bytes);
    // A fuzz campaign's corpus, kept outside the tree, is recorded too when ZEMBRA_QR_RECORD_FUZZ names its
    // folders (separated by ':').
    if (const char* folders = std::getenv("ZEMBRA_QR_RECORD_FUZZ")) {
        std::string list = folders;
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            std::vector<std::filesystem::path> paths;
            std::error_code error;
            for (const auto& entry :
                 std::filesystem::directory_iterator(list.substr(start, end - start), error))
                if (entry.is_regular_file()) paths.push_back(entry.path());
            std::sort(paths.begin(), paths.end());
            for (const std::filesystem::path& path : paths) {
                std::ifstream in(path, std::ios::binary);
                recordFuzzInput(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
            }
            start = end + 1;
        }
    }
    return true;
}();

} // namespace
