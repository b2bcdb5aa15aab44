#pragma once

#include <ZXing/BarcodeFormat.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image_io.h"
#include "support/render.h"
#include "support/symbol.h"

namespace zb {

// A scene for a benchmark: one symbol (or none, when `spec.data` is empty) at the given module size,
// turned a little so that no reader gets an axis-aligned shortcut, on a canvas of the given size with
// mild blur and noise.
zembra_tools::GrayImage scene(const zt::SymbolSpec& spec, int width, int height, double moduleSize,
                              double angleDegrees = 7.0);

// What cameras and scanners deliver, beside the plain page of `scene`.
enum class Ground {
    Textured,    // a printed page with text-like strokes and stains, mild blur and noise
    Noise,       // every pixel an independent random gray level (symbols are not drawn)
    Gradient,    // a blank page under light falling off smoothly across it (symbols are not drawn)
    Camera,      // the textured page photographed: each symbol turned about 25 degrees and seen in slight
                 // perspective, uneven light across the frame, sensor noise, slight blur
    CameraPrint, // the same with a photographed page of small print from the shared sample set for the
                 // page, enlarged to cover the frame (an empty image when the set is not there)
};

// Sizes every family's real-use benchmark runs at.
struct FrameSize {
    int width;
    int height;
};
inline constexpr FrameSize kFrameSizes[] = {{640, 480}, {1920, 1080}, {4000, 3000}};

// `specs` laid on the ground in a grid of cells, each turned by a different angle and scaled down
// when `moduleSize` would not fit its cell; no specs gives the empty ground.
zembra_tools::GrayImage realScene(Ground ground, const std::vector<zt::SymbolSpec>& specs, int width,
                                  int height, double moduleSize, unsigned seed = 7);

// Runs zxing-cpp on each image a few times outside the benchmark loop and adds counters that put the
// benchmark's own CPU time per iteration (one decode of every image) beside it: `zxing_ms` (zxing-cpp's
// median time per image, summed over the images), `zxing_read`, and `ratio` (ours / zxing-cpp's; the
// target is at most 0.5). `cpuSeconds` is the CPU time the caller's loop took over all its iterations.
void addPeerRatio(benchmark::State& state, double cpuSeconds,
                  const std::vector<const zembra_tools::GrayImage*>& images, ZXing::BarcodeFormats formats);

// One decode by a family, as the real-use benchmarks run it: made once per benchmark run (decoder and
// options connected, released when the function is destroyed), then called once per image with a fresh
// copy (some modes write into the image); answers how many symbols it read.
using Decode = std::function<int(zembra_tools::GrayImage& image)>;

// Registers `family`/real/SCENE/WxH for the textured page with one symbol, the same page empty, pure
// noise, a page of ten symbols, a smoothly lit blank page ("gradient") and the camera frames with one
// symbol and without ("camera", "camera-empty" and on the printed page "camera-print",
// "camera-print-empty"), at each of kFrameSizes.
// `symbol(i)` is the i-th symbol of a page, drawn at `moduleSize` pixels (smaller where the page has no
// room). Also `family`/real/photos: every photo of `photoFolders` in the shared sample set, as taken (a
// camera's small frames), one iteration decoding them all. Each benchmark reports the symbols read and
// zxing-cpp's time and ratio on the same images.
void registerRealUse(const std::string& family, const std::function<zt::SymbolSpec(int index)>& symbol,
                     double moduleSize, ZXing::BarcodeFormats formats,
                     const std::vector<std::string>& photoFolders, const std::function<Decode()>& makeDecode);

// CPU time of this process in seconds.
double cpuSeconds();

// Times zxing-cpp on the image, restricted to `formats`; answers how many symbols it read, so the
// benchmark can report that the two readers did comparable work.
int zxingRead(const zembra_tools::GrayImage& image, ZXing::BarcodeFormats formats);

// A drawn scene and its name.
struct NamedScene {
    std::string name;
    zembra_tools::GrayImage image;
};

// The real-use scenes of one frame size, drawn as registerRealUse draws them: "one", "empty", "noise" and
// "ten" (symbols symbol(0), symbol(1), ...).
std::vector<NamedScene> realUseScenes(const std::function<zt::SymbolSpec(int index)>& symbol,
                                      double moduleSize, const FrameSize& size);

// The camera frames of one frame size, drawn as registerRealUse draws them: "camera" (symbol(0)),
// "camera-empty", "camera-print" and "camera-print-empty" (these two only when the sample set is there).
std::vector<NamedScene> cameraScenes(const std::function<zt::SymbolSpec(int index)>& symbol,
                                     double moduleSize, const FrameSize& size);

// The same scenes but "ten" at the fuzz targets' largest image side (256 x 256), so the fuzz inputs have a
// median of their size.
std::vector<NamedScene> fuzzSizeScenes(const std::function<zt::SymbolSpec(int index)>& symbol,
                                       double moduleSize);

// One committed fuzz input: its path below fuzz/ (e.g. "corpus/qr/seed-1") and its bytes.
struct FuzzInput {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Every input of `family`'s regression corpus (fuzz/corpus/FAMILY) and of its slow-input folder
// (fuzz/slow/FAMILY: inputs found too slow and not yet mended), in name order.
std::vector<FuzzInput> fuzzInputs(const std::string& family);

} // namespace zb
