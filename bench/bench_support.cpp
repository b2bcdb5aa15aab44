#include "bench_support.h"

#include "../fuzz/fuzz_input.h"
#include "support/samples.h"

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
// Timed beside them but kept out of the recorded corpora: nothing on it can be read.
constexpr SceneKind kGradientKind = {"gradient", Ground::Gradient, 0};
// A camera's frame of a printed page with a symbol, and the same page without it: what a false candidate
// costs shows as the difference between the two and against the peer on the empty one. The drawn page's
// strokes make few finder-like marks; a photographed page of real print makes many (round letters with
// their counters, in the inverted image the rings of a finder pattern), hence both.
constexpr SceneKind kCameraKinds[] = {{"camera", Ground::Camera, 1},
                                      {"camera-empty", Ground::Camera, 0},
                                      {"camera-print", Ground::CameraPrint, 1},
                                      {"camera-print-empty", Ground::CameraPrint, 0}};

// Photos the peer cannot be timed on: zxing-cpp 1.4 stops the process on an assertion in its result
// merging while reading this one.
constexpr const char* kPeerAborts[] = {"code128-1/4.png"};

bool peerAborts(const std::string& imagePath) {
    return std::any_of(std::begin(kPeerAborts), std::end(kPeerAborts), [&](const char* photo) {
        const std::string tail = std::string("/") + photo;
        return imagePath.size() >= tail.size() &&
               imagePath.compare(imagePath.size() - tail.size(), tail.size(), tail) == 0;
    });
}

NamedScene drawKind(const SceneKind& kind, const std::function<zt::SymbolSpec(int index)>& symbol,
                    double moduleSize, const FrameSize& size) {
    std::vector<zt::SymbolSpec> specs;
    for (int i = 0; i < kind.symbols; ++i)
        specs.push_back(symbol(i));
    return {kind.name, realScene(kind.ground, specs, size.width, size.height, moduleSize)};
}

std::vector<NamedScene> scenesUpTo(int maxSymbols, const std::function<zt::SymbolSpec(int index)>& symbol,
                                   double moduleSize, const FrameSize& size) {
    std::vector<NamedScene> scenes;
    for (const SceneKind& kind : kSceneKinds)
        if (kind.symbols <= maxSymbols) scenes.push_back(drawKind(kind, symbol, moduleSize, size));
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
// The gradient page: brightness falls by this fraction across the frame, at a slant so neither rows nor
// columns are uniform; a camera's sensor noise on it.
constexpr float kGradientShade = 0.6f;
constexpr float kGradientAngle = 30;
constexpr float kGradientNoise = 2;
// The camera frame: symbols turned this far, the grid's far side (row 0) this fraction shorter and its
// near side as much longer than the middle (a camera held a little below the page's normal); light
// falling off by kCameraShade across the frame; more blur and sensor noise than the flat-bed page.
constexpr float kCameraAngle = 25;
constexpr double kCameraKeystone = 0.08;
constexpr float kCameraShade = 0.45f;
constexpr float kCameraShadeAngle = 150;
constexpr float kCameraBlur = 0.6f;
constexpr float kCameraNoise = 3;

// The page of the printed-page camera frames: a photographed page of small print from the shared sample
// set (photos of things that hold no symbol), loaded once; null when the set is not beside the checkout.
constexpr const char* kPrintedPageFolder = "falsepositives-1";
constexpr const char* kPrintedPagePhoto = "/14.png";

const zembra_tools::GrayImage* printedPage() {
    static const std::unique_ptr<zembra_tools::GrayImage> page = [] {
        for (const std::string& path : zt::sampleImages(kPrintedPageFolder)) {
            const std::string tail = kPrintedPagePhoto;
            if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            auto image = std::make_unique<zembra_tools::GrayImage>();
            std::string error;
            if (zembra_tools::loadGray(path, *image, error)) return image;
        }
        return std::unique_ptr<zembra_tools::GrayImage>();
    }();
    return page.get();
}

// The corners of a grid of cols x rows modules centred on the placement, turned by its angle, the far
// side shortened and the near side lengthened by `keystone` of the width (Corners order).
zt::Corners keystoneQuad(int cols, int rows, const zt::Placement& placement, double keystone) {
    const double a = placement.angle * 3.14159265358979323846 / 180, s = placement.moduleSize;
    const double c = std::cos(a), n = std::sin(a);
    const double grid[4][2] = {{0, 0}, {double(cols), 0}, {double(cols), double(rows)}, {0, double(rows)}};
    zt::Corners quad;
    for (int i = 0; i < 4; ++i) {
        const double v = grid[i][1] / rows;
        const double lx = (grid[i][0] - cols / 2.0) * s * (1 + keystone * (2 * v - 1));
        const double ly = (grid[i][1] - rows / 2.0) * s;
        // Turned counter-clockwise on screen, as the canvas turns a placement.
        quad[i] = {static_cast<float>(placement.x + c * lx + n * ly),
                   static_cast<float>(placement.y - n * lx + c * ly)};
    }
    return quad;
}

zembra_tools::GrayImage realScene(Ground ground, const std::vector<zt::SymbolSpec>& specs, int width,
                                  int height, double moduleSize, unsigned seed) {
    if (ground == Ground::Noise) return zt::noiseImage(width, height, seed);
    zt::Canvas canvas(width, height, 235);
    if (ground == Ground::Gradient) {
        zt::Finish finish;
        finish.shade = kGradientShade;
        finish.shadeAngle = kGradientAngle;
        finish.noise = kGradientNoise;
        finish.seed = seed;
        return canvas.finish(finish);
    }
    const bool camera = ground == Ground::Camera || ground == Ground::CameraPrint;
    if (ground == Ground::CameraPrint) {
        const zembra_tools::GrayImage* page = printedPage();
        if (page == nullptr) return {};
        // Drawn over the whole frame, centred: ink where the photo is dark.
        zt::Placement cover;
        cover.x = width / 2.0f;
        cover.y = height / 2.0f;
        cover.moduleSize =
            std::max(static_cast<float>(width) / page->width, static_cast<float>(height) / page->height);
        canvas.place(*page, cover);
    } else {
        canvas.printTexture(seed);
    }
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
            std::hypot(matrix.cols + 2 * placement.quietZone, matrix.rows + 2 * placement.quietZone) *
            (camera ? 1 + kCameraKeystone : 1);
        placement.moduleSize =
            static_cast<float>(std::min(moduleSize, kCellFill * std::min(cellW, cellH) / span));
        placement.x = static_cast<float>((i % cols + 0.5) * cellW);
        placement.y = static_cast<float>((i / cols + 0.5) * cellH);
        placement.angle = camera ? kCameraAngle : static_cast<float>(kPageAngles[i % 10]);
        if (camera) placement.quad = keystoneQuad(matrix.cols, matrix.rows, placement, kCameraKeystone);
        canvas.place(matrix, placement);
    }
    zt::Finish finish;
    finish.blur = 0.7f;
    finish.noise = 6;
    if (camera) {
        finish.shade = kCameraShade;
        finish.shadeAngle = kCameraShadeAngle;
        finish.blur = kCameraBlur;
        finish.noise = kCameraNoise;
    }
    finish.seed = seed;
    return canvas.finish(finish);
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void addPeerRatio(benchmark::State& state, double loopSeconds,
                  const std::vector<const zembra_tools::GrayImage*>& images, ZXing::BarcodeFormats formats) {
    double peer = 0;
    int read = 0;
    for (const zembra_tools::GrayImage* image : images) {
        std::vector<double> runs;
        for (int i = 0; i < kPeerRuns; ++i) {
            const double start = cpuSeconds();
            const int found = zxingRead(*image, formats);
            runs.push_back(cpuSeconds() - start);
            if (i == 0) read += found;
        }
        std::nth_element(runs.begin(), runs.begin() + kPeerRuns / 2, runs.end());
        peer += runs[kPeerRuns / 2];
    }
    const double ours = state.iterations() > 0 ? loopSeconds / static_cast<double>(state.iterations()) : 0;
    state.counters["zxing_ms"] = 1e3 * peer;
    state.counters["zxing_read"] = read;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

namespace {

// One benchmark decoding every image of `images` once per iteration (a fresh copy each, as some modes
// write into the image), timed beside zxing-cpp on the same images. `load` fills the images when the
// benchmark first runs, so a filtered run loads only what it times.
void registerTimed(const std::string& name, std::function<std::vector<zembra_tools::GrayImage>()> load,
                   ZXing::BarcodeFormats formats, const std::function<Decode()>& makeDecode) {
    auto images = std::make_shared<std::vector<zembra_tools::GrayImage>>();
    auto loaded = std::make_shared<bool>(false);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        if (!*loaded) {
            *images = load();
            *loaded = true;
        }
        if (images->empty()) {
            state.SkipWithError("no images (the photo set is not beside the checkout)");
            return;
        }
        Decode decode = makeDecode();
        zembra_tools::GrayImage work;
        double spent = 0;
        int read = 0;
        for (auto _ : state) {
            read = 0;
            for (const zembra_tools::GrayImage& image : *images) {
                work = image;
                const double start = cpuSeconds();
                read += decode(work);
                spent += cpuSeconds() - start;
            }
        }
        state.counters["read"] = read;
        state.counters["images"] = static_cast<double>(images->size());
        std::vector<const zembra_tools::GrayImage*> peerImages;
        for (const zembra_tools::GrayImage& image : *images)
            peerImages.push_back(&image);
        addPeerRatio(state, spent, peerImages, formats);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

void registerRealUse(const std::string& family, const std::function<zt::SymbolSpec(int index)>& symbol,
                     double moduleSize, ZXing::BarcodeFormats formats,
                     const std::vector<std::string>& photoFolders,
                     const std::function<Decode()>& makeDecode) {
    std::vector<SceneKind> kinds(std::begin(kSceneKinds), std::end(kSceneKinds));
    kinds.push_back(kGradientKind);
    kinds.insert(kinds.end(), std::begin(kCameraKinds), std::end(kCameraKinds));
    for (const SceneKind& kind : kinds) {
        for (const FrameSize& size : kFrameSizes) {
            std::vector<zt::SymbolSpec> specs;
            for (int i = 0; i < kind.symbols; ++i)
                specs.push_back(symbol(i));
            const std::string name = family + "/real/" + kind.name + "/" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height);
            registerTimed(
                name,
                [=] {
                    zembra_tools::GrayImage image =
                        realScene(kind.ground, specs, size.width, size.height, moduleSize);
                    if (image.pixels.empty()) return std::vector<zembra_tools::GrayImage>{};
                    return std::vector<zembra_tools::GrayImage>{std::move(image)};
                },
                formats, makeDecode);
        }
    }
    registerTimed(
        family + "/real/photos",
        [photoFolders] {
            std::vector<zembra_tools::GrayImage> photos;
            for (const std::string& folder : photoFolders)
                for (const zt::Sample& sample : zt::loadSamples(folder)) {
                    if (peerAborts(sample.imagePath)) continue;
                    zembra_tools::GrayImage photo;
                    std::string error;
                    if (zembra_tools::loadGray(sample.imagePath, photo, error))
                        photos.push_back(std::move(photo));
                }
            return photos;
        },
        formats, makeDecode);
}

std::vector<NamedScene> realUseScenes(const std::function<zt::SymbolSpec(int index)>& symbol,
                                      double moduleSize, const FrameSize& size) {
    return scenesUpTo(10, symbol, moduleSize, size);
}

std::vector<NamedScene> cameraScenes(const std::function<zt::SymbolSpec(int index)>& symbol,
                                     double moduleSize, const FrameSize& size) {
    std::vector<NamedScene> scenes;
    for (const SceneKind& kind : kCameraKinds) {
        NamedScene scene = drawKind(kind, symbol, moduleSize, size);
        if (!scene.image.pixels.empty()) scenes.push_back(std::move(scene));
    }
    return scenes;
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
