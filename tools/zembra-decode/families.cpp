/*
 * Lists the decoder families in run order, each with the symbology bits it reads and the function
 * that decodes it. Also holds escapeBytes, which turns decoded bytes into printable text.
 */
#include "family.h"

#include <cstdio>

namespace zembra_tools {

const std::vector<Family>& families() {
    using namespace symbology;
    // Every linear bit, including Pharmacode and FourStateAny, which LinearDefault leaves out:
    // this mask says what the family can read, not what it reads by default.
    constexpr Selection linear = Code128 | Code39 | Code93 | Codabar | Itf | Ean13 | Ean8 | Upce | DataBar |
                                 DataBarLimited | DataBarExpanded | PostNet | IntelligentMail | FourState37 |
                                 FourState69 | FourStateAny | Pharmacode;
    // Built once on first call; the order here is the order the program runs the families in.
    static const std::vector<Family> all = {{"linear", linear, decodeLinear},
                                            {"datamatrix", DataMatrix, decodeDataMatrix},
                                            {"qr", Qr, decodeQr},
                                            {"pdf417", Pdf417, decodePdf417},
                                            {"aztec", Aztec, decodeAztec}};
    return all;
}

// Example: bytes 'A', a backslash and 0x0A come out as A, a doubled backslash, then \x0A.
std::string escapeBytes(const unsigned char* data, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        unsigned char c = data[i];
        // The backslash is doubled so that a literal backslash in the data cannot be mistaken for
        // the start of a \xNN escape.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Eight bytes hold the five of "\xNN" plus the terminator.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

} // namespace zembra_tools
