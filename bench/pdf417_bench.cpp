// Decode time of the PDF417 family on a photo, a 1920x1080 frame with one symbol and an empty frame,
// and the real-use scenes (textured page with one symbol, empty, noise, ten symbols) at three sizes,
// with zxing-cpp timed on the same images in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/samples.h"
#include "zembra/zembra.h"

namespace {

void zembraRead(benchmark::State& state, zembra_tools::GrayImage image) {
    Connect_Total_Decoder();
    void* handle = Connect_PDF417_Decoder(image.height + 1, image.width + 1);
    int read = 0;
    for (auto _ : state) {
        // The decode may filter the rows it is given; each run reads the same pixels.
        std::vector<uint8_t*> rows = image.rowPointers();
        read = Decode_PDF417_Bits(handle, image.height, image.width, rows.data());
        benchmark::DoNotOptimize(read);
    }
    state.counters["read"] = read;
    Disconnect_PDF417_Decoder(&handle);
}

void zxingRead(benchmark::State& state, zembra_tools::GrayImage image) {
    int read = 0;
    for (auto _ : state) {
        read = zb::zxingRead(image, ZXing::BarcodeFormat::PDF417);
        benchmark::DoNotOptimize(read);
    }
    state.counters["read"] = read;
}

void add(const std::string& name, const zembra_tools::GrayImage& image) {
    benchmark::RegisterBenchmark(("zembra/" + name).c_str(), zembraRead, image)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("zxing/" + name).c_str(), zxingRead, image)->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    const std::vector<zt::Sample> photos = zt::loadSamples("pdf417-3");
    if (!photos.empty()) {
        zembra_tools::GrayImage photo;
        std::string error;
        if (zembra_tools::loadGray(photos.front().imagePath, photo, error)) add("Photo", photo);
    }
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.data = "BENCHMARK 0123456789 PDF417 FRAME WITH ONE SYMBOL";
    spec.option1 = 3;
    spec.option2 = 6;
    add("Frame/1920x1080", zb::scene(spec, 1920, 1080, 3.0));
    spec.data.clear();
    add("Empty/1920x1080", zb::scene(spec, 1920, 1080, 3.0));
    return true;
}();

// Real use, with the options zembra-decode uses (up to ten symbols, no grading).
const bool realUse = [] {
    zb::registerRealUse(
        "pdf417",
        [](int i) {
            zt::SymbolSpec spec;
            spec.symbology = BARCODE_PDF417;
            spec.option1 = 3;
            spec.option2 = 3;
            spec.data = "BENCHMARK PAGE SYMBOL " + std::to_string(10 + i);
            return spec;
        },
        3.0, ZXing::BarcodeFormat::PDF417,
        [] {
            Connect_Total_Decoder();
            // One pixel more than the largest frame in each direction: the engine holds images of up to
            // its size minus one.
            std::shared_ptr<void> handle(
                Connect_PDF417_Decoder(zb::kFrameSizes[2].height + 1, zb::kFrameSizes[2].width + 1),
                [](void* h) { Disconnect_PDF417_Decoder(&h); });
            PDF417_SetOptions(handle.get(), PDF417_Property_MaxSymbolCount, 10);
            PDF417_SetOptions(handle.get(), PDF417_Property_CalcGrade, 0);
            return zb::Decode([handle](zembra_tools::GrayImage& image) {
                std::vector<uint8_t*> rows = image.rowPointers();
                const int count = Decode_PDF417_Bits(handle.get(), image.height, image.width, rows.data());
                int read = 0;
                for (int i = 0; i < count; ++i) {
                    const TPDF417_Info* symbol = GetPDF417_Info(handle.get(), i);
                    if (symbol && symbol->ErrorCode == PDF417_OK) ++read;
                }
                return read;
            });
        });
    return true;
}();

} // namespace
