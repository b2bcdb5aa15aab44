// zembra-render: draws one zint symbol into a gray PNG or PGM with the test bench's renderer.
#include <support/image_write.h>
#include <support/render.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Printed after every argument error; the symbology numbers are zint's own BARCODE_* values.
const char kUsage[] =
    "usage: zembra-render [--options] SYMBOLOGY DATA MODULE_PIXELS ANGLE OUTPUT.png|OUTPUT.pgm\n"
    "  SYMBOLOGY      zint symbology number (20 Code 128, 58 QR, 71 Data Matrix, 55 PDF417, 92 Aztec)\n"
    "  MODULE_PIXELS  pixels per module, fractions allowed; ANGLE in degrees, counter-clockwise\n"
    "options:\n"
    "  --size WxH     image size (default: the symbol, turned, with its quiet zone)\n"
    "  --quiet N      quiet zone in modules (default 10)\n"
    "  --height N     height of a linear symbol in modules\n"
    "  --option1 N, --option2 N, --option3 N   zint's symbol options\n"
    "  --mirror  --invert  --dots\n"
    "  --blur SIGMA   --noise SIGMA  --seed N\n";

// Prints the message to stderr and returns exit status 2, so main can return it directly for every
// bad argument, encode or write failure.
int fail(const std::string& message) {
    std::fprintf(stderr, "zembra-render: %s\n", message.c_str());
    return 2;
}

// Accepts only text that strtof consumes whole and whose value is finite: an empty string, "3px"
// and "inf" are all rejected.
bool number(const char* text, float& value) {
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

} // namespace

int main(int argc, char** argv) {
    zt::SymbolSpec spec;
    zt::Placement placement;
    // Without --quiet the symbol gets ten modules of quiet zone, drawn in ink 25 on paper 230
    // rather than in full black and white.
    placement.quietZone = 10;
    zt::Finish finish;
    finish.ink = 25;
    finish.paper = 230;
    // Zero means no --size was given, and the image is then sized to the symbol.
    int width = 0, height = 0;
    std::string positional[5];
    int count = 0;
    // Options and positional arguments may be mixed in any order; positionals are kept in the
    // order they appear.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        float value = 0;
        // Each option named here consumes the following argument; when none is left, the tool
        // fails with the usage text.
        const bool takesValue = arg == "--size" || arg == "--quiet" || arg == "--height" ||
                                arg == "--option1" || arg == "--option2" || arg == "--option3" ||
                                arg == "--blur" || arg == "--noise" || arg == "--seed";
        if (takesValue) {
            if (++i == argc) return fail(arg + " needs a value\n" + kUsage);
            if (arg == "--size") {
                if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                    return fail("bad --size " + std::string(argv[i]));
                continue;
            }
            // Every value other than --size is read as a float, so the option fields and the seed
            // are truncated by their casts: --option2 2.9 gives 2.
            if (!number(argv[i], value)) return fail("bad number for " + arg + ": " + argv[i]);
            if (arg == "--quiet" && value < 0) return fail("--quiet must not be negative");
            if (arg == "--quiet") placement.quietZone = value;
            if (arg == "--height") spec.height = value;
            if (arg == "--option1") spec.option1 = static_cast<int>(value);
            if (arg == "--option2") spec.option2 = static_cast<int>(value);
            if (arg == "--option3") spec.option3 = static_cast<int>(value);
            if (arg == "--blur") finish.blur = value;
            if (arg == "--noise") finish.noise = value;
            if (arg == "--seed") finish.seed = static_cast<unsigned>(value);
        } else if (arg == "--mirror") {
            placement.mirror = true;
        } else if (arg == "--invert") {
            finish.invert = true;
        } else if (arg == "--dots") {
            placement.shape = zt::ModuleShape::Dot;
        } else if (arg.compare(0, 2, "--") == 0) {
            return fail("unknown option " + arg + "\n" + kUsage);
        } else if (count < 5) {
            positional[count++] = arg;
        } else {
            return fail(std::string("too many arguments\n") + kUsage);
        }
    }
    float symbology = 0;
    if (count != 5) return fail(std::string("missing arguments\n") + kUsage);
    // The symbology is parsed as a float and truncated, so "58" and "58.0" both give QR.
    if (!number(positional[0].c_str(), symbology)) return fail("bad symbology " + positional[0]);
    // The module size must be positive, while any finite angle is taken.
    if (!number(positional[2].c_str(), placement.moduleSize) || placement.moduleSize <= 0)
        return fail("bad module size " + positional[2]);
    if (!number(positional[3].c_str(), placement.angle)) return fail("bad angle " + positional[3]);
    spec.symbology = static_cast<int>(symbology);
    spec.data = positional[1];

    zt::ModuleMatrix matrix;
    std::string error;
    if (!zt::encode(spec, matrix, &error)) return fail("zint: " + error);
    zembra_tools::GrayImage image;
    // The canvas keeps two floats a pixel: stop well before memory runs out.
    constexpr double kMaxPixels = 100e6;
    // Estimates the drawing's size before rendering: the larger side plus both quiet zones,
    // widened by the turn. For a 21-module QR with a quiet zone of 10 at 4 px, side = (21 + 20) x
    // 4 = 164 and at 45 degrees extent = 164 x 1.414, about 232, so roughly 54,000 pixels. With
    // --size, width times height is checked instead.
    const double a = placement.angle * 3.14159265358979323846 / 180;
    const double side = (std::max(matrix.cols, matrix.rows) + 2 * placement.quietZone) * placement.moduleSize;
    const double extent = side * (std::abs(std::cos(a)) + std::abs(std::sin(a)));
    if ((width == 0 ? extent * extent : double(width) * height) > kMaxPixels) return fail("image too large");
    // Without --size, renderAlone fits the image to the turned symbol; otherwise the symbol is
    // centred on a paper-coloured canvas of the given size and may be cut off at its edges.
    if (width == 0) {
        image = zt::renderAlone(matrix, placement, finish).image;
    } else {
        placement.x = width / 2.0f;
        placement.y = height / 2.0f;
        zt::Canvas canvas(width, height, finish.paper);
        canvas.place(matrix, placement);
        image = canvas.finish(finish);
    }
    if (!zt::writeImage(positional[4], image)) return fail("cannot write " + positional[4]);
    return 0;
}
