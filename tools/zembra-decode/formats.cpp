/*
 * Turns the --formats argument into a Selection bit set and prints the names it accepts. Two
 * tables pair each accepted name with the bits it selects and a description: family names that
 * stand for a family's default set, and names for single symbologies. parseFormats splits the list
 * at commas, normalises each piece, looks it up in the family table and then the symbology table,
 * and ORs every match into the caller's selection. printFormats prints both tables through
 * printName, which lines up multi-line descriptions.
 */
#include "formats.h"

#include <cctype>

namespace zembra_tools {

namespace {

// One accepted name: the bits it adds to a selection and the text --help shows for it, where a
// '\n' starts a continuation line.
struct FormatName {
    const char* name;
    Selection selects;
    const char* meaning;
};

using namespace symbology;

const FormatName kFamilyNames[] = {
    {"linear", LinearDefault, "every linear and postal symbology below except fourstate and pharmacode"},
    {"qr", Qr, "qrcode and microqr"},
    {"datamatrix", DataMatrix, "Data Matrix ECC 200, printed and dot-peen"},
    {"pdf417", Pdf417, "PDF417, compact and Macro PDF417"},
    {"aztec", Aztec, "compact and full-range Aztec"},
};

// Names here need not select distinct bits: "upca" and "ean13" both give Ean13, so naming both
// reads the same as naming one.
const FormatName kSymbologyNames[] = {
    {"code128", Code128, "Code 128 and GS1-128, with their composite components"},
    {"code39", Code39, "Code 39"},
    {"code93", Code93, "Code 93"},
    {"codabar", Codabar, "Codabar"},
    {"itf", Itf, "Interleaved 2 of 5"},
    {"ean13", Ean13, "EAN-13 and UPC-A, with add-ons and composite components"},
    {"upca", Ean13, "the same as ean13 (one reader reads both)"},
    {"ean8", Ean8, "EAN-8, with composite components"},
    {"upce", Upce, "UPC-E, with add-ons and composite components"},
    {"databar", DataBar, "GS1 DataBar-14 with its truncated and stacked forms and composite components"},
    {"databarlimited", DataBarLimited, "GS1 DataBar Limited with composite components"},
    {"databarexpanded", DataBarExpanded,
     "GS1 DataBar Expanded with its stacked form and composite components"},
    {"postnet", PostNet, "PostNet"},
    {"imb", IntelligentMail, "Intelligent Mail"},
    {"fourstate37", FourState37, "four-state symbols of 37 bars, Reed-Solomon corrected"},
    {"fourstate69", FourState69, "four-state symbols of 69 bars, Reed-Solomon corrected"},
    {"fourstate", FourStateAny,
     "four-state rows of any bar count: 37 and 69 bars corrected as above, every\n"
     "other count read as T/A/D/F letters with no check (only when asked for)"},
    {"pharmacode", Pharmacode,
     "Pharmacode, its value read from the left (from the top for bars across the\n"
     "image), no check (only when asked for)"},
    {"qrcode", QrCode, "QR Code"},
    {"microqr", MicroQr, "Micro QR"},
};

// Lower case with '-', '_' and spaces dropped.
std::string normalised(const std::string& name) {
    // Example: "EAN-13" and "ean_13" both become "ean13", and " QR " becomes "qr".
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The symbologies a normalised name reads; 0 for a name that is not in the tables.
Selection lookUp(const std::string& name) {
    // Returns the first entry that matches.
    for (const FormatName& f : kFamilyNames)
        if (name == f.name) return f.selects;
    for (const FormatName& f : kSymbologyNames)
        if (name == f.name) return f.selects;
    // An empty name normalises to "", which no entry has, so it also gives 0.
    return 0;
}

} // namespace

// The selection is only ORed into and never cleared, so repeated calls add up. On an error the
// bits of names before the bad one are already set.
bool parseFormats(const std::string& list, Selection& selection, std::string& error) {
    size_t begin = 0;
    while (true) {
        const size_t comma = list.find(',', begin);
        const std::string given =
            list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const Selection selects = lookUp(normalised(given));
        if (!selects) {
            error = given.empty() ? "empty name in --formats '" + list + "'"
                                  : "unknown format '" + given + "' in --formats (--help lists them)";
            return false;
        }
        selection |= selects;
        // The piece just read was the last one, because no comma follows it.
        if (comma == std::string::npos) return true;
        begin = comma + 1;
    }
}

namespace {

// One name and what it reads, a line break of the meaning indented under the meaning.
void printName(FILE* out, const FormatName& f) {
    // Two spaces, the name padded to 16 and one space put the description at column 19. The "%19s"
    // below indents continuation lines to the same column.
    std::fprintf(out, "  %-16s ", f.name);
    for (const char* c = f.meaning; *c; ++c) {
        if (*c == '\n')
            std::fprintf(out, "\n%19s", "");
        else
            std::fputc(*c, out);
    }
    std::fputc('\n', out);
}

} // namespace

void printFormats(FILE* out) {
    std::fprintf(out, "\nFamily names (each reads what its family reads by default):\n");
    for (const FormatName& f : kFamilyNames)
        printName(out, f);
    std::fprintf(out, "Symbology names (each reads that symbology alone):\n");
    for (const FormatName& f : kSymbologyNames)
        printName(out, f);
}

} // namespace zembra_tools
