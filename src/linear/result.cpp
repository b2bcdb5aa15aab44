/*
 * Fills one accepted symbol's record: setBtype keeps the type's low eight bits and builds the
 * symbology identifier in Ident, setPChar copies the text, setRects copies the corners. The
 * Interleaved 2 of 5 identifier reads Length, so setPChar must run before setBtype.
 */
#include "linear/result.h"

#include <cstring>

#include "linear/linear_types.h"

void T_Result::setBtype(int code) {
    Btype = code & 255;
    Ident[0] = 0;
    Ident[1] = ']';
    Ident[2] = 'X';
    // The modifier comes from bits 8 to 11 of the code (0x305 gives '3'), unless the type's case
    // below overwrites it.
    Ident[3] = "0123456789ABCDEF"[(code >> 8) & 15];
    switch (Btype) {
    case LT_CODE128:
        Ident[2] = 'C';
        break;
    case LT_CODE39:
        Ident[2] = 'A';
        break;
    case LT_CODABAR:
        Ident[2] = 'F';
        break;
    case LT_I25:
        Ident[2] = 'I';
        // A 14-character text gives modifier '1'; any other length gives '0'.
        Ident[3] = Length == 14 ? '1' : '0';
        break;
    case LT_EAN13:
    case LT_UPCE:
        Ident[2] = 'E';
        Ident[3] = '0';
        break;
    case LT_EAN8:
        Ident[2] = 'E';
        Ident[3] = '4';
        break;
    case LT_RSS14:
    case LT_RSS_LIMITED:
    case LT_RSS_EXPANDED:
        Ident[2] = 'e';
        break;
    case LT_EAN13_ADDON:
    case LT_UPCE_ADDON:
        Ident[2] = 'E';
        Ident[3] = '3';
        break;
    default:
        break;
    }
}

void T_Result::setPChar(const char* text, int n) {
    if (n < 0) n = 0;
    if (n > 255) n = 255;
    Length = n;
    // Binary data may hold NUL bytes; all n bytes are kept so the length stays true.
    if (n > 0 && text != nullptr) std::memcpy(Text, text, static_cast<size_t>(n));
    // n is at most 255 and Text holds 256 bytes, so the terminator always fits.
    Text[n] = 0;
}

// Copies eight ints, so corners must hold at least eight.
void T_Result::setRects(const int* corners) {
    std::memcpy(Rects, corners, sizeof(Rects));
}
