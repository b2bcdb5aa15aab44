// zembra-decode: decodes every symbol in an image with the families of libzembra.
// Exit code: 0 something was found, 1 nothing was found, 2 bad argument or unreadable file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "family.h"
#include "formats.h"
#include "zembra/zembra.h"

using namespace zembra_tools;

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: zembra-decode [--grade] [--formats LIST] IMAGE\n"
                 "Decodes every barcode in a PGM, PNG or JPEG image and prints one line per symbol:\n"
                 "family, symbology identifier, text (escaped), corners as row,col pairs and, with\n"
                 "--grade, the print-quality values.\n"
                 "\n"
                 "--formats LIST  reads only what the comma-separated family and symbology names of\n"
                 "                LIST name (e.g. qr,datamatrix or code128,ean13,pharmacode); case,\n"
                 "                '-' and '_' are ignored; given twice, it reads both lists.\n"
                 "Without --formats the program reads linear,qr,datamatrix,pdf417,aztec: every family's\n"
                 "default set, which leaves out the two readers that have no check (fourstate and\n"
                 "pharmacode).\n");
}

} // namespace

int main(int argc, char** argv) {
    bool grade = false;
    // Zero means no --formats was given, and the default is applied after the loop.
    Selection selection = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grade") == 0) {
            grade = true;
        } else if (std::strcmp(argv[i], "--formats") == 0) {
            // Preset for a --formats with nothing after it. When a list does follow, parseFormats
            // overwrites this message if the list fails.
            std::string error = "--formats needs a list of names (--help lists them)";
            // The ++i consumes the list, so it is never taken as the image path. A second
            // --formats adds to the same selection.
            if (i + 1 < argc && parseFormats(argv[++i], selection, error)) continue;
            std::fprintf(stderr, "zembra-decode: %s\n", error.c_str());
            return 2;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            printFormats(stdout);
            return 0;
        } else if (argv[i][0] == '-' || path) {
            std::fprintf(stderr, "zembra-decode: unexpected argument '%s'\n", argv[i]);
            usage(stderr);
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        usage(stderr);
        return 2;
    }
    if (!selection) selection = DefaultSelection;

    GrayImage image;
    std::string error;
    // Load errors exit with 2, the same code as a bad argument.
    if (!loadGray(path, image, error)) {
        std::fprintf(stderr, "zembra-decode: %s\n", error.c_str());
        return 2;
    }

    Connect_Total_Decoder();
    std::vector<Found> found;
    // Each family decodes only the selected bits that belong to it. A family with none of them is
    // skipped.
    for (const Family& family : families())
        if (selection & family.symbologies)
            family.decode(image, selection & family.symbologies, grade, found);

    for (const Found& f : found) {
        std::printf("%s\t%s\t%s\t", f.family.c_str(), f.identifier.c_str(), f.text.c_str());
        // The eight corner values are four (row,col) pairs, printed space-separated.
        for (int k = 0; k < 4; ++k)
            std::printf("%s%.1f,%.1f", k ? " " : "", f.corners[2 * k], f.corners[2 * k + 1]);
        if (grade) std::printf("\t%s", f.grades.c_str());
        std::printf("\n");
    }
    if (found.empty()) std::fprintf(stderr, "zembra-decode: no symbol found in %s\n", path);
    // Exit code 1 means the image loaded but no symbol was found.
    return found.empty() ? 1 : 0;
}
