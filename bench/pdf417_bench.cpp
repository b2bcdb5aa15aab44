// Decode time of the PDF417 family on a photo, a 1920x1080 frame with one symbol and an empty frame,
// and the real-use scenes (textured page with one symbol, empty, noise, ten symbols) at three sizes,
// with zxing-cpp timed on the same images in the same run; the fuzz inputs against scenes of their size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../fuzz/fuzz_input.h"
#include "bench_support.h"
#include "support/decode_record.h"
#include "support/pdf417_run.h"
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

zt::SymbolSpec realUseSymbol(int i) {
    zt::SymbolSpec spec;
    spec.symbology = BARCODE_PDF417;
    spec.option1 = 3;
    spec.option2 = 3;
    spec.data = "BENCHMARK PAGE SYMBOL " + std::to_string(10 + i);
    return spec;
}
constexpr double realUseModuleSize = 3.0;
// The options zembra-decode uses: up to ten symbols, no grading.
const zt::Pdf417Settings realUseSettings = {{PDF417_Property_MaxSymbolCount, 10},
                                            {PDF417_Property_CalcGrade, 0}};

// Real use, with the options zembra-decode uses.
const bool realUse = [] {
    // The family's photos of the shared sample set, timed as taken.
    const std::vector<std::string> photos = {"pdf417-1", "pdf417-3"};
    zb::registerRealUse("pdf417", realUseSymbol, realUseModuleSize, ZXing::BarcodeFormat::PDF417, photos, [] {
        Connect_Total_Decoder();
        // One pixel more than the largest frame in each direction: the engine holds images of up to
        // its size minus one.
        std::shared_ptr<void> handle(
            Connect_PDF417_Decoder(zb::kFrameSizes[2].height + 1, zb::kFrameSizes[2].width + 1),
            [](void* h) { Disconnect_PDF417_Decoder(&h); });
        for (const auto& [property, value] : realUseSettings)
            PDF417_SetOptions(handle.get(), property, value);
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

// The fuzz inputs (the regression corpus and the slow ones kept apart), each with its own options and
// image of at most 256 x 256, beside real-use scenes of that size (one symbol, the empty page, noise):
// the worst input against the median of its size.
// The fuzz target's call sequence; with ZEMBRA_PDF417_RECORD set, appends the outcome to the record.
void decodeFuzzInput(const std::vector<uint8_t>& bytes, void* decoder, bool record) {
    zfuzz::Input in(bytes.data(), bytes.size());
    const TPDF417_OptMode o = in.optionRecord<TPDF417_OptMode>();
    int settings[3][2];
    for (auto& s : settings) {
        s[0] = in.optionInt();
        s[1] = in.optionInt();
    }
    zfuzz::Input::Image image = in.image();
    zembra_tools::GrayImage original;
    if (record) original = {image.cols, image.rows, image.pixels};
    void* options = Create_PDF417_Options(decoder, o);
    for (const auto& s : settings)
        PDF417_SetOptions(options, s[0], s[1]);
    const int returned = Decode_PDF417_Bits(options, image.rows, image.cols, image.rowPointers.data());
    const TPDF417_ImageInfo* info = GetPDF417_ImageInfo(options);
    benchmark::DoNotOptimize(info);
    if (record && info != nullptr) {
        if (const zt::RecordFile file = zt::openDecodeRecord("ZEMBRA_PDF417_RECORD", original)) {
            std::fprintf(file.get(), " fuzz | %d n %d e %d", returned, info->SymbolCount, info->ErrorCode);
            for (int i = 0; i < std::max(info->SymbolCount, 1); ++i) {
                const TPDF417_Info* r = GetPDF417_Info(options, i);
                if (r == nullptr) break;
                std::fprintf(file.get(), " || e %d [", r->ErrorCode);
                for (int k = 0; r->Data != nullptr && k < r->DataLength; ++k)
                    std::fprintf(file.get(), "%02x", static_cast<unsigned char>(r->Data[k]));
                std::fprintf(file.get(), "] %dx%d", r->Rows, r->Columns);
                for (int v : r->SymbolCorners)
                    std::fprintf(file.get(), " %d", v);
            }
            std::fprintf(file.get(), "\n");
        }
    }
    Delete_PDF417_Options(&options);
}

void* fuzzDecoder() {
    Connect_Total_Decoder();
    return Connect_PDF417_Decoder(zfuzz::kMaxSide + 1, zfuzz::kMaxSide + 1);
}

const bool fuzzSeeds = [] {
    for (const zb::FuzzInput& input : zb::fuzzInputs("pdf417")) {
        benchmark::RegisterBenchmark(("pdf417/" + input.name).c_str(), [bytes = input.bytes](
                                                                           benchmark::State& state) {
            std::shared_ptr<void> decoder(fuzzDecoder(), [](void* h) { Disconnect_PDF417_Decoder(&h); });
            for (auto _ : state)
                decodeFuzzInput(bytes, decoder.get(), false);
        })->Unit(benchmark::kMillisecond);
    }
    for (const zb::NamedScene& scene : zb::fuzzSizeScenes(realUseSymbol, realUseModuleSize)) {
        const zembra_tools::GrayImage& image = scene.image;
        benchmark::RegisterBenchmark(
            ("pdf417/fuzzsize/" + scene.name + "/256x256").c_str(),
            [image](benchmark::State& state) {
                std::shared_ptr<void> decoder(fuzzDecoder(), [](void* h) { Disconnect_PDF417_Decoder(&h); });
                for (const auto& [property, value] : realUseSettings)
                    PDF417_SetOptions(decoder.get(), property, value);
                zembra_tools::GrayImage work;
                for (auto _ : state) {
                    work = image;
                    std::vector<uint8_t*> rows = work.rowPointers();
                    Decode_PDF417_Bits(decoder.get(), work.height, work.width, rows.data());
                }
            })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// With ZEMBRA_PDF417_RECORD set, every scene and fuzz input above is decoded once through the test
// bench's recorder before the benchmarks run, so that two builds can be compared decode by decode.
const bool recorded = [] {
    if (std::getenv("ZEMBRA_PDF417_RECORD") == nullptr) return false;
    for (const zb::FrameSize& size : zb::kFrameSizes) {
        for (const zb::NamedScene& scene : zb::realUseScenes(realUseSymbol, realUseModuleSize, size))
            zt::runPdf417(scene.image, realUseSettings);
        for (const zb::NamedScene& scene : zb::cameraScenes(realUseSymbol, realUseModuleSize, size))
            zt::runPdf417(scene.image, realUseSettings);
    }
    for (const zb::NamedScene& scene : zb::fuzzSizeScenes(realUseSymbol, realUseModuleSize))
        zt::runPdf417(scene.image, realUseSettings);
    std::shared_ptr<void> decoder(fuzzDecoder(), [](void* h) { Disconnect_PDF417_Decoder(&h); });
    for (const zb::FuzzInput& input : zb::fuzzInputs("pdf417"))
        decodeFuzzInput(input.bytes, decoder.get(), true);
    return true;
}();

} // namespace
