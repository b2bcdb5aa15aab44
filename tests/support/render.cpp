/*
 * Rasterises module grids and gray pictures onto a page through projective maps, then turns the
 * page into an 8-bit gray photo. Each Canvas keeps two per-pixel coverage fractions, ink_ and
 * paper_. place() and printTexture() add to them, and later drawing is composited over earlier
 * drawing. finish() reads them without changing them, so one canvas can be finished under several
 * Finish settings. place() builds a grid-to-image matrix with gridToImage, and draw() inverts it
 * to carry each supersample back into grid coordinates; renderAlone sizes a canvas for one turned
 * symbol and runs place and finish on it.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace zt {

namespace {

// Sixteen supersamples per pixel, each weighing 1/16 of the pixel's coverage (kShare in draw).
constexpr int kSamples = 4; // supersamples per pixel along each axis
constexpr double kPi = 3.14159265358979323846;

// A projective map, row-major: (x, y, w) = H (u, v, 1).
using Mat3 = std::array<double, 9>;

// Row-major 3 x 3 product a * b; applying the result to a point applies b first, then a.
Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return m;
}

// nullopt when degenerate.
std::optional<Mat3> invert(const Mat3& m) {
    // Inverse as the adjugate over the determinant; the determinant is expanded along the first
    // row using the cofactors that sit in adj's first column.
    const Mat3 adj = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                      m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                      m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const double det = m[0] * adj[0] + m[1] * adj[3] + m[2] * adj[6];
    // A moduleSize of 0, for example, zeroes the first two columns of the rotation map, so its
    // determinant is 0 and nothing is drawn.
    if (std::abs(det) < 1e-12) return std::nullopt;
    Mat3 inverse;
    for (int i = 0; i < 9; ++i)
        inverse[i] = adj[i] / det;
    return inverse;
}

// Maps (u, v); false when the point falls behind the horizon of a perspective map.
bool apply(const Mat3& m, double u, double v, double& x, double& y) {
    const double w = m[6] * u + m[7] * v + m[8];
    // A w at or below zero means the point maps to infinity or behind the viewer; x and y are then
    // left as they were.
    if (w <= 1e-12) return false;
    x = (m[0] * u + m[1] * v + m[2]) / w;
    y = (m[3] * u + m[4] * v + m[5]) / w;
    return true;
}

// The unit square's corners (0,0), (1,0), (1,1), (0,1) onto the quad q, in that order.
Mat3 squareToQuad(const Corners& q) {
    // Solves for the square-to-quad homography. g and h are the perspective terms and vanish when
    // the quad is a parallelogram (dx3 = dy3 = 0), which leaves an affine map. Example: the square
    // (0,0), (10,0), (10,10), (0,10) gives dx3 = 0, so g = h = 0 and the matrix scales u and v by
    // 10.
    const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x, dx3 = q[0].x - q[1].x + q[2].x - q[3].x;
    const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y, dy3 = q[0].y - q[1].y + q[2].y - q[3].y;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = den != 0 ? (dx3 * dy2 - dx2 * dy3) / den : 0;
    const double h = den != 0 ? (dx1 * dy3 - dx3 * dy1) / den : 0;
    return {q[1].x - q[0].x + g * q[1].x,
            q[3].x - q[0].x + h * q[3].x,
            q[0].x,
            q[1].y - q[0].y + g * q[1].y,
            q[3].y - q[0].y + h * q[3].y,
            q[0].y,
            g,
            h,
            1};
}

// From grid units (u along the columns, v along the rows) to image pixels.
Mat3 gridToImage(int cols, int rows, const Placement& p) {
    Mat3 m;
    if (p.quad) {
        // Grid units are first scaled into the unit square, so grid point (cols, rows) reaches
        // quad[2].
        m = multiply(squareToQuad(*p.quad), {1.0 / cols, 0, 0, 0, 1.0 / rows, 0, 0, 0, 1});
    } else {
        // On screen y grows downwards, so a counter-clockwise turn by a takes (1, 0) to (cos a, -sin a).
        const double a = p.angle * kPi / 180, s = p.moduleSize;
        // The translation makes the grid centre (cols/2, rows/2) land on (p.x, p.y). Example:
        // angle 0, 4 px per module, 21 x 21 modules centred at (100, 100) gives a translation of
        // 100 - 42 = 58, so grid (0, 0) lands on pixel corner (58, 58).
        const double c = std::cos(a) * s, n = std::sin(a) * s;
        m = {c, n, p.x - c * cols / 2 - n * rows / 2, -n, c, p.y + n * cols / 2 - c * rows / 2, 0, 0, 1};
    }
    // Mirroring multiplies on the right. It reflects u to cols - u in grid units before the
    // placement map, so column 0 is drawn where column cols would be.
    if (p.mirror) m = multiply(m, {-1, 0, static_cast<double>(cols), 0, 1, 0, 0, 0, 1});
    return m;
}

} // namespace

// Negative sizes become an empty canvas. Both coverages start at zero, so every pixel shows the
// background until something is drawn.
Canvas::Canvas(int width, int height, int background)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), background_(background),
      ink_(static_cast<size_t>(width_) * height_, 0.0f), paper_(ink_.size(), 0.0f) {}

// Returns the mapped grid corners even when nothing can be drawn; a corner that apply rejects
// stays at (0, 0). Each pixel of the visited box is sampled kSamples x kSamples times through the
// inverse map, and the samples' coverage is composited over what the pixel held.
template <typename Value> Corners Canvas::draw(int cols, int rows, const Placement& placement, Value value) {
    const Mat3 toImage = gridToImage(cols, rows, placement);
    Corners corners;
    const double gridCorners[4][2] = {
        {0, 0}, {double(cols), 0}, {double(cols), double(rows)}, {0, double(rows)}};
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        apply(toImage, gridCorners[i][0], gridCorners[i][1], x, y);
        corners[i] = {static_cast<float>(x), static_cast<float>(y)};
    }
    const std::optional<Mat3> toGrid = invert(toImage);
    // A singular map or an empty grid draws nothing.
    if (!toGrid || cols <= 0 || rows <= 0) return corners;

    // Only the pixels under the symbol and its quiet zone are visited (all of them when a corner of
    // the quiet zone falls behind the horizon).
    const double q = placement.quietZone;
    const double outer[4][2] = {{-q, -q}, {cols + q, -q}, {cols + q, rows + q}, {-q, rows + q}};
    double x0 = 0, y0 = 0, x1 = width_, y1 = height_;
    bool bounded = true;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const auto& o : outer) {
        double x = 0, y = 0;
        // A single quiet-zone corner behind the horizon leaves the box at the full canvas.
        bounded = bounded && apply(toImage, o[0], o[1], x, y);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
        maxY = std::max(maxY, y);
    }
    if (bounded) {
        // Floor and ceil keep the pixels the symbol only partly covers, and the box is clipped to
        // the canvas.
        x0 = std::max(x0, std::floor(minX)), x1 = std::min(x1, std::ceil(maxX));
        y0 = std::max(y0, std::floor(minY)), y1 = std::min(y1, std::ceil(maxY));
    }
    constexpr float kShare = 1.0f / (kSamples * kSamples);
    for (int py = static_cast<int>(y0); py < static_cast<int>(y1); ++py) {
        for (int px = static_cast<int>(x0); px < static_cast<int>(x1); ++px) {
            float ink = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    double u = 0, v = 0;
                    // Supersample centres sit at offsets 0.125, 0.375, 0.625 and 0.875 within the
                    // pixel.
                    if (!apply(*toGrid, px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples, u, v))
                        continue;
                    // Samples outside the grid plus quiet zone leave the pixel's earlier content.
                    // Samples inside it count as covered, but only those inside the grid itself
                    // can add ink.
                    if (u < -q || v < -q || u >= cols + q || v >= rows + q) continue;
                    covered += kShare;
                    if (u >= 0 && v >= 0 && u < cols && v < rows) ink += kShare * value(u, v);
                }
            }
            // A pixel the symbol does not touch keeps its coverage exactly.
            if (covered == 0) continue;
            const size_t i = static_cast<size_t>(py) * width_ + px;
            // Earlier coverage shrinks by the share the new symbol covers, which keeps ink + paper
            // at most 1. Example: a fully covered pixel with 10 of 16 samples on ink gets ink
            // 0.625 and paper 0.375, whatever it held before; a half-covered pixel keeps half of
            // its old ink and paper.
            ink_[i] = ink_[i] * (1 - covered) + ink;
            paper_[i] = paper_[i] * (1 - covered) + covered - ink;
        }
    }
    return corners;
}

// Rejects a dark vector that does not hold rows x cols entries before any drawing. radius2 is the
// squared dot radius in module units: a diameter of 0.8 gives 0.16, so a sample at a module's
// corner (squared distance 0.5 from its centre) is paper.
Corners Canvas::place(const ModuleMatrix& matrix, const Placement& placement) {
    if (matrix.rows < 0 || matrix.cols < 0 ||
        matrix.dark.size() != static_cast<size_t>(matrix.rows) * matrix.cols)
        throw std::invalid_argument("ModuleMatrix: dark does not hold rows x cols modules");
    const bool dots = placement.shape == ModuleShape::Dot;
    const double radius2 = placement.dotDiameter * placement.dotDiameter / 4.0;
    return draw(matrix.cols, matrix.rows, placement, [&](double u, double v) {
        // draw only calls value with 0 <= u < cols and 0 <= v < rows, so floor gives a module
        // index inside the matrix.
        const double col = std::floor(u), row = std::floor(v);
        if (!matrix.at(static_cast<int>(row), static_cast<int>(col))) return 0.0f;
        if (!dots) return 1.0f;
        const double du = u - col - 0.5, dv = v - row - 0.5;
        return du * du + dv * dv <= radius2 ? 1.0f : 0.0f;
    });
}

// Maps gray to ink linearly: 0 gives full ink, 255 gives none, and 128 gives about half.
Corners Canvas::place(const zembra_tools::GrayImage& picture, const Placement& placement) {
    if (picture.width < 0 || picture.height < 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
        throw std::invalid_argument("GrayImage: pixels do not hold width x height values");
    return draw(picture.width, picture.height, placement, [&](double u, double v) {
        // The min keeps the truncated coordinate below width and height.
        const int col = std::min(static_cast<int>(u), picture.width - 1);
        const int row = std::min(static_cast<int>(v), picture.height - 1);
        return 1.0f - picture.pixels[static_cast<size_t>(row) * picture.width + col] / 255.0f;
    });
}

namespace {

// Separable Gaussian blur; the border pixels are repeated outwards.
void blur(std::vector<float>& image, int width, int height, float sigma) {
    // The kernel spans 3 sigma on each side and is normalised to sum 1, so a flat area keeps its
    // gray; sigma 1 gives 7 taps. The horizontal pass writes into pass, and the vertical pass
    // reads pass and writes back into image; clamped indices repeat the border pixels.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    float sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += kernel[k + radius] = std::exp(-0.5f * k * k / (sigma * sigma));
    for (float& k : kernel)
        k /= sum;
    std::vector<float> pass(image.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k)
                acc += kernel[k + radius] *
                       image[static_cast<size_t>(y) * width + std::clamp(x + k, 0, width - 1)];
            pass[static_cast<size_t>(y) * width + x] = acc;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int k = -radius; k <= radius; ++k)
                acc += kernel[k + radius] *
                       pass[static_cast<size_t>(std::clamp(y + k, 0, height - 1)) * width + x];
            image[static_cast<size_t>(y) * width + x] = acc;
        }
}

} // namespace

// Mixes the ink gray, the paper gray and the background by coverage: a pixel half ink and half
// paper under the default Finish gives 0.5 * 20 + 0.5 * 235 = 127.5. Inversion comes before
// shading and shading before blur, with noise last so it is not blurred.
zembra_tools::GrayImage Canvas::finish(const Finish& f) const {
    std::vector<float> gray(ink_.size());
    for (size_t i = 0; i < gray.size(); ++i) {
        gray[i] = f.ink * ink_[i] + f.paper * paper_[i] + background_ * (1 - ink_[i] - paper_[i]);
        if (f.invert) gray[i] = 255 - gray[i];
    }
    if (f.shade != 0) {
        // Brightness falls from 1 to 1 - shade along the light's direction, over the image's extent in it.
        const double a = f.shadeAngle * kPi / 180;
        const double dx = std::cos(a), dy = -std::sin(a);
        // low is the smallest projection of a canvas corner on the direction and span is the full
        // extent, so t runs from 0 to 1. Example: shadeAngle 0 gives dx = 1, low = 0 and span =
        // width, so the right edge is darkened by the full shade; shadeAngle 90 gives dy = -1 and
        // darkens the top.
        const double low = std::min(0.0, dx * width_) + std::min(0.0, dy * height_);
        const double span = std::abs(dx) * width_ + std::abs(dy) * height_;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const double t = ((x + 0.5) * dx + (y + 0.5) * dy - low) / span;
                gray[static_cast<size_t>(y) * width_ + x] *= static_cast<float>(1 - f.shade * t);
            }
    }
    if (f.blur > 0) blur(gray, width_, height_, f.blur);
    if (f.noise > 0) {
        // Box-Muller on the standard Mersenne twister: the same noise for a seed on every platform.
        std::mt19937 random(f.seed);
        for (size_t i = 0; i < gray.size(); i += 2) {
            // u1 lies in (0, 1), so the logarithm never sees zero, and u2 lies in [0, 1). Each
            // pair of uniforms yields two independent normal values, for pixel i and, when it
            // exists, i + 1.
            const double u1 = (random() + 1.0) / 4294967297.0, u2 = random() / 4294967296.0;
            const double r = f.noise * std::sqrt(-2 * std::log(u1));
            gray[i] += static_cast<float>(r * std::cos(2 * kPi * u2));
            if (i + 1 < gray.size()) gray[i + 1] += static_cast<float>(r * std::sin(2 * kPi * u2));
        }
    }
    zembra_tools::GrayImage image;
    image.width = width_;
    image.height = height_;
    image.pixels.resize(gray.size());
    for (size_t i = 0; i < gray.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(gray[i]), 0L, 255L));
    return image;
}

namespace {

// Text on the page: strokes a few pixels wide in glyph-sized boxes, words of a few glyphs, lines
// spaced like print. Sizes scale with the canvas so a camera frame and a small crop look alike.
constexpr int kTextLineDivisor = 60; // glyph height = shorter canvas side / this (at least 6 px)
// About 1920 x 1080 pixels (2.07 megapixels) gives 12 stains; a small canvas still gets one.
constexpr int kStainsPerMegapixel = 6;

} // namespace

// Paper coverage is set to 1 everywhere, so the background no longer shows. Ink from stains and
// strokes is taken as a maximum, with paper as its complement, which keeps each pixel fully
// covered. The same seed draws the same page for the same canvas size.
void Canvas::printTexture(unsigned seed) {
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    // Rectangle corners are truncated to whole pixels and clipped to the canvas; overlapping
    // strokes do not add up beyond density.
    auto inkRect = [&](double x0, double y0, double x1, double y1, float density) {
        const int ix0 = std::max(0, static_cast<int>(x0)), ix1 = std::min(width_, static_cast<int>(x1));
        const int iy0 = std::max(0, static_cast<int>(y0)), iy1 = std::min(height_, static_cast<int>(y1));
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                const size_t i = static_cast<size_t>(y) * width_ + x;
                ink_[i] = std::max(ink_[i], density);
                paper_[i] = 1 - ink_[i];
            }
    };
    // Paper first, then stains under the text.
    std::fill(paper_.begin(), paper_.end(), 1.0f);
    const int stains = std::max(1, static_cast<int>(1e-6 * width_ * height_ * kStainsPerMegapixel));
    for (int s = 0; s < stains; ++s) {
        const double cx = uniform(0, width_), cy = uniform(0, height_);
        // Each stain is an ellipse whose x radius is 3 to 12 percent of the shorter side. Its
        // darkness falls as 1 - d squared, from density at the centre to zero at the rim.
        const double rx = uniform(0.03, 0.12) * std::min(width_, height_), ry = rx * uniform(0.5, 1.5);
        const float density = static_cast<float>(uniform(0.1, 0.35));
        for (int y = std::max(0, int(cy - ry)); y < std::min(height_, int(cy + ry) + 1); ++y)
            for (int x = std::max(0, int(cx - rx)); x < std::min(width_, int(cx + rx) + 1); ++x) {
                const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
                if (d >= 1) continue;
                const size_t i = static_cast<size_t>(y) * width_ + x;
                ink_[i] = std::max(ink_[i], static_cast<float>(density * (1 - d * d)));
                paper_[i] = 1 - ink_[i];
            }
    }
    // A 1920 x 1080 canvas gives 18-pixel glyphs with 3-pixel strokes; glyphs are at least 6
    // pixels and strokes at least 1.
    const double glyph = std::max(6, std::min(width_, height_) / kTextLineDivisor);
    const double stroke = std::max(1.0, glyph / 6);
    // Lines start within one glyph of the top and are 1.6 to 2.2 glyphs apart. They stop once a
    // whole glyph no longer fits above the bottom.
    for (double line = uniform(0, glyph); line + glyph < height_; line += glyph * uniform(1.6, 2.2)) {
        double x = uniform(0, 3 * glyph);
        while (x < width_) {
            // Truncation gives 1 to 8 letters per word and 1 to 3 strokes per letter, with letters
            // 0.7 glyph apart.
            const int letters = static_cast<int>(uniform(1, 9));
            for (int l = 0; l < letters && x < width_; ++l, x += glyph * 0.7) {
                const int strokes = static_cast<int>(uniform(1, 4));
                for (int k = 0; k < strokes; ++k) {
                    if (uniform(0, 1) < 0.6) { // upright stroke, some with ascenders
                        const double sx = x + uniform(0, glyph * 0.5);
                        // Three in ten upright strokes start at the top of the line, as ascenders;
                        // the rest start 0.35 glyph lower.
                        const double top = line + (uniform(0, 1) < 0.3 ? 0 : glyph * 0.35);
                        inkRect(sx, top, sx + stroke, line + glyph, 0.9f);
                    } else { // cross stroke
                        const double sy = line + glyph * uniform(0.35, 1.0);
                        inkRect(x, sy, x + glyph * 0.55, sy + stroke, 0.9f);
                    }
                }
            }
            x += glyph * uniform(0.6, 1.2); // word gap
        }
    }
}

zembra_tools::GrayImage noiseImage(int width, int height, unsigned seed) {
    zembra_tools::GrayImage image = uniformImage(width, height, 0);
    std::mt19937 random(seed);
    for (uint8_t& p : image.pixels)
        p = static_cast<uint8_t>(random() >> 24);
    return image;
}

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    if (p.quad) {
        const Corners& q = *p.quad;
        out << "quad (" << q[0].x << "," << q[0].y << ") (" << q[1].x << "," << q[1].y << ") (" << q[2].x
            << "," << q[2].y << ") (" << q[3].x << "," << q[3].y << ")";
    } else {
        out << "centre (" << p.x << "," << p.y << ") " << p.moduleSize << " px/module " << p.angle << " deg";
    }
    if (p.mirror) out << " mirrored";
    if (p.shape == ModuleShape::Dot) out << " dots " << p.dotDiameter;
    return out << " quiet " << p.quietZone;
}

Rendered renderAlone(const ModuleMatrix& matrix, Placement placement, const Finish& finish, int margin) {
    // The canvas is the bounding box of the w x h rectangle (grid plus quiet zone, in pixels)
    // turned by the angle. Example: 21 modules, a quiet zone of 4 and 4 px per module give w =
    // 116. At 0 degrees the canvas is 116 px plus twice the margin; at 45 degrees it is ceil(116 *
    // 1.414) = 165 plus twice the margin.
    const double a = placement.angle * kPi / 180;
    const double w = (matrix.cols + 2 * placement.quietZone) * placement.moduleSize;
    const double h = (matrix.rows + 2 * placement.quietZone) * placement.moduleSize;
    const int width =
        static_cast<int>(std::ceil(std::abs(w * std::cos(a)) + std::abs(h * std::sin(a)))) + 2 * margin;
    const int height =
        static_cast<int>(std::ceil(std::abs(w * std::sin(a)) + std::abs(h * std::cos(a)))) + 2 * margin;
    placement.x = width / 2.0f;
    placement.y = height / 2.0f;
    // A quad in the passed placement is dropped. The background is the finish's paper gray, so the
    // margin reads as paper.
    placement.quad.reset();
    Canvas canvas(width, height, finish.paper);
    Rendered out;
    out.corners = canvas.place(matrix, placement);
    out.image = canvas.finish(finish);
    return out;
}

zembra_tools::GrayImage uniformImage(int width, int height, uint8_t gray) {
    zembra_tools::GrayImage image;
    image.width = width;
    image.height = height;
    // pixels holds width * height copies of gray, row by row.
    image.pixels.assign(static_cast<size_t>(width) * height, gray);
    return image;
}

} // namespace zt
