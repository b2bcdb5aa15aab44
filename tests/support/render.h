#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include <image_io.h>

#include "symbol.h"

namespace zt {

// A point in image pixels. Pixel (x, y) covers [x, x + 1) x [y, y + 1): its centre is (x + 0.5, y + 0.5).
struct Point {
    float x = 0;
    float y = 0;
};

// Where a symbol's module grid (quiet zone excluded) landed: the corners of matrix (row 0, col 0),
// (row 0, col cols), (row rows, col cols) and (row rows, col 0), in that order.
using Corners = std::array<Point, 4>;

enum class ModuleShape { Square, Dot };

// How one symbol is laid on the canvas.
struct Placement {
    float x = 0; // centre of the module grid, image pixels
    float y = 0;
    float moduleSize = 4; // pixels per module, fractions allowed
    float angle = 0;      // degrees, counter-clockwise as seen on screen (y grows downwards)
    bool mirror = false;  // columns reversed, as the symbol seen through the back of the label
    float quietZone = 0;  // modules of paper drawn around the grid
    ModuleShape shape = ModuleShape::Square;
    float dotDiameter = 0.8f; // ModuleShape::Dot: dot diameter as a fraction of the module
    // Perspective: when set, the grid's corners go to these four points (Corners order) and x, y,
    // moduleSize and angle are ignored. A mirrored grid is flipped inside the quad: its
    // (row 0, col 0) corner lands on quad[1].
    std::optional<Corners> quad;
};

// Readable placements in the names and messages of parameterised tests.
std::ostream& operator<<(std::ostream& out, const Placement& placement);

// Light and camera applied when the canvas becomes an image. Deterministic for a given seed.
struct Finish {
    int ink = 20;         // gray of a dark module
    int paper = 235;      // gray of a light module and of the quiet zone
    bool invert = false;  // whole image negated (light symbol on dark ground)
    float shade = 0;      // uneven light: brightness falls linearly by this fraction across the image
    float shadeAngle = 0; // direction (degrees, counter-clockwise on screen) in which the light falls off
    float blur = 0;       // Gaussian blur sigma, pixels
    float noise = 0;      // additive Gaussian noise sigma, gray levels
    unsigned seed = 1;    // noise seed
};

// A page on which symbols are placed one after another (a later one covers an earlier one) and then
// photographed. Each pixel is supersampled 4 x 4 so fractional module sizes and edges at any angle
// give the partial grays a camera would see.
class Canvas {
  public:
    Canvas(int width, int height, int background = 128);

    // Draws `matrix` (dark modules are ink) and returns where its grid corners landed. Both overloads
    // throw std::invalid_argument when the pixels or modules do not match the stated size.
    Corners place(const ModuleMatrix& matrix, const Placement& placement);
    // Draws a gray picture (zint's bitmap: 0 is ink, 255 is paper) with one picture pixel as one module.
    // `placement.shape` is ignored.
    Corners place(const zembra_tools::GrayImage& picture, const Placement& placement);

    zembra_tools::GrayImage finish(const Finish& finish = Finish()) const;

    // Prints a page over the whole canvas, as the ground a camera sees around a label: lines of
    // text-like strokes and a few stains. Symbols placed afterwards cover it. Deterministic for a seed.
    void printTexture(unsigned seed);

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    // Draws a grid of cols x rows modules; value(u, v) is the ink (0 paper .. 1 ink) at grid point (u, v).
    template <typename Value> Corners draw(int cols, int rows, const Placement& placement, Value value);

    int width_;
    int height_;
    int background_;
    std::vector<float> ink_;   // fraction of each pixel covered by ink
    std::vector<float> paper_; // fraction covered by paper; the rest shows the background
};

// One symbol alone on a canvas of paper just big enough for it turned by placement.angle with its quiet
// zone, plus `margin` pixels on every side; placement.x and .y are set to the canvas centre.
// For a perspective quad use a Canvas.
struct Rendered {
    zembra_tools::GrayImage image;
    Corners corners;
};
Rendered renderAlone(const ModuleMatrix& matrix, Placement placement, const Finish& finish = Finish(),
                     int margin = 0);

// Every pixel an independent uniform gray level: the worst case for edge-driven searches.
zembra_tools::GrayImage noiseImage(int width, int height, unsigned seed);

// An image of one gray level throughout, for what a reader must find nothing in.
zembra_tools::GrayImage uniformImage(int width, int height, uint8_t gray);

} // namespace zt
