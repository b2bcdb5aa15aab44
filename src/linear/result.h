#pragma once

// One accepted linear symbol.
struct T_Result {
    int RReason;
    int Btype;      // low eight bits of the type code
    char Ident[4];  // 0, ']', letter, modifier: the symbology identifier stands right before Text
    char Text[256]; // NUL-terminated
    int Length;     // at most 255
    int Rects[8];   // four corners, row then column

    // Sets the type and its symbology identifier; the identifier of Interleaved 2 of 5 depends on the
    // length, so the text is set first.
    void setBtype(int code);
    // Copies n bytes (NULs included) and terminates them; n is clamped to 0..255.
    void setPChar(const char* text, int n);
    void setRects(const int* corners);
};
