#include "bench_support.h"

#include "../fuzz/fuzz_input.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace zb {

namespace {

// The real-use scenes: name, ground and the number of symbols drawn on it.
struct SceneKind {
    const char* name;
    Ground ground;
    int symbols;
};
constexpr SceneKind kSceneKinds[] = {{"one", Ground::Textured, 1},
                                     {"empty", Ground::Textured, 0},
                                     {"noise", Ground::Noise, 0},
                                     {"ten", Ground::Textured, 10}};

std::vector<NamedScene> scenesUpTo(int maxSymbols, const std::function<zt::SymbolSpec(int index)>& symbol,
                                   double moduleSize, const FrameSize& size) {
    std::vector<NamedScene> scenes;
    for (const SceneKind& kind : kSceneKinds) {
        if (kind.symbols > maxSymbols) continue;
        std::vector<zt::SymbolSpec> specs;
        for (int i = 0; i < kind.symbols; ++i)
            specs.push_back(symbol(i));
        scenes.push_back({kind.name, realScene(kind.ground, specs, size.width, size.height, moduleSize)});
    }
    return scenes;
}

} // namespace

zembra_tools::GrayImage scene(const zt::SymbolSpec& spec, int width, int height, double moduleSize,
                              double angleDegrees) {
    zt::Canvas canvas(width, height, 235);
    zt::ModuleMatrix matrix;
    if (!spec.data.empty() && zt::encode(spec, matrix)) {
        zt::Placement placement;
        placement.x = width / 2.0f;
        placement.y = height / 2.0f;
        placement.moduleSize = static_cast<float>(moduleSize);
        placement.angle = static_cast<float>(angleDegrees);
        placement.quietZone = 10;
        canvas.place(matrix, placement);
    }
    zt::Finish finish;
    finish.blur = 0.6f;
    finish.noise = 4;
    return canvas.finish(finish);
}

int zxingRead(const zembra_tools::GrayImage& image, ZXing::BarcodeFormats formats) {
    ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    return static_cast<int>(ZXing::ReadBarcodes(view, hints).size());
}

// Each symbol of a page gets its own turn, so no reader meets ten identical orientations.
constexpr double kPageAngles[] = {7, -12, 23, 41, -33, 3, 62, -71, 15, 88};
constexpr double kCellFill = 0.7; // a symbol with its quiet zone takes at most this part of its cell
constexpr int kPeerRuns = 5;      // zxing-cpp reads per image for the ratio (median taken)

zembra_tools::GrayImage realScene(Ground ground, const std::vector<zt::SymbolSpec>& specs, int width,
                                  int height, double moduleSize, unsigned seed) {
    if (ground == Ground::Noise) return zt::noiseImage(width, height, seed);
    zt::Canvas canvas(width, height, 235);
    canvas.printTexture(seed);
    const int n = static_cast<int>(specs.size());
    const int cols = n <= 1 ? 1 : n <= 4 ? 2 : n <= 6 ? 3 : n <= 12 ? 4 : 5;
    const int rows = n == 0 ? 1 : (n + cols - 1) / cols;
    const double cellW = static_cast<double>(width) / cols, cellH = static_cast<double>(height) / rows;
    for (int i = 0; i < n; ++i) {
        zt::ModuleMatrix matrix;
        if (!zt::encode(specs[i], matrix)) continue;
        zt::Placement placement;
        placement.quietZone = 4;
        const double span =
            std::hypot(matrix.cols + 2 * placement.quietZone, matrix.rows + 2 * placement.quietZone);
        placement.moduleSize =
            static_cast<float>(std::min(moduleSize, kCellFill * std::min(cellW, cellH) / span));
        placement.x = static_cast<float>((i % cols + 0.5) * cellW);
        placement.y = static_cast<float>((i / cols + 0.5) * cellH);
        placement.angle = static_cast<float>(kPageAngles[i % 10]);
        canvas.place(matrix, placement);
    }
    zt::Finish finish;
    finish.blur = 0.7f;
    finish.noise = 6;
    finish.seed = seed;
    return canvas.finish(finish);
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void addPeerRatio(benchmark::State& state, double loopSeconds, const zembra_tools::GrayImage& image,
                  ZXing::BarcodeFormats formats) {
    std::vector<double> runs;
    int read = 0;
    for (int i = 0; i < kPeerRuns; ++i) {
        const double start = cpuSeconds();
        read = zxingRead(image, formats);
        runs.push_back(cpuSeconds() - start);
    }
    std::nth_element(runs.begin(), runs.begin() + kPeerRuns / 2, runs.end());
    const double peer = runs[kPeerRuns / 2];
    const double ours = state.iterations() > 0 ? loopSeconds / static_cast<double>(state.iterations()) : 0;
    state.counters["zxing_ms"] = 1e3 * peer;
    state.counters["zxing_read"] = read;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

void registerRealUse(const std::string& family, const std::function<zt::SymbolSpec(int index)>& symbol,
                     double moduleSize, ZXing::BarcodeFormats formats,
                     const std::function<Decode()>& makeDecode) {
    for (const SceneKind& kind : kSceneKinds) {
        for (const FrameSize& size : kFrameSizes) {
            std::vector<zt::SymbolSpec> specs;
            for (int i = 0; i < kind.symbols; ++i)
                specs.push_back(symbol(i));
            // Drawn when the benchmark first runs, so a filtered run draws only what it
            // times.
            auto image = std::make_shared<zembra_tools::GrayImage>();
            auto draw = [=] {
                if (image->pixels.empty())
                    *image = realScene(kind.ground, specs, size.width, size.height, moduleSize);
            };
            const std::string name = family + "/real/" + kind.name + "/" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height);
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                draw();
                Decode decode = makeDecode();
                zembra_tools::GrayImage work;
                double spent = 0;
                int read = 0;
                for (auto _ : state) {
                    work = *image;
                    const double start = cpuSeconds();
                    read = decode(work);
                    spent += cpuSeconds() - start;
                }
                state.counters["read"] = read;
                addPeerRatio(state, spent, *image, formats);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

std::vector<NamedScene> realUseScenes(const std::function<zt::SymbolSpec(int index)>& symbol,
                                      double moduleSize, const FrameSize& size) {
    return scenesUpTo(10, symbol, moduleSize, size);
}

std::vector<NamedScene> fuzzSizeScenes(const std::function<zt::SymbolSpec(int index)>& symbol,
                                       double moduleSize) {
    return scenesUpTo(1, symbol, moduleSize, {zfuzz::kMaxSide, zfuzz::kMaxSide});
}

std::vector<FuzzInput> fuzzInputs(const std::string& family) {
    const std::filesystem::path fuzz = std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz";
    std::vector<std::filesystem::path> paths;
    for (const char* folder : {"corpus", "slow"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(fuzz / folder / family, error))
            if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<FuzzInput> inputs;
    for (const std::filesystem::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        inputs.push_back({path.lexically_relative(fuzz).string(),
                          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    return inputs;
}

} // namespace zb
