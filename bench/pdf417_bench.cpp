// Decode time of the PDF417 family on a photo, a 1920x1080 frame with one symbol and an empty frame,
// with zxing-cpp timed on the same images in the same run.
#include <benchmark/benchmark.h>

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

} // namespace
