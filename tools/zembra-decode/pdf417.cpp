/*
 * Runs the PDF417 engine once over the grey image and turns each symbol it reports into a Found
 * record with its text, corners and, on request, quality values. The selection is ignored because
 * this family reads PDF417 whatever sub-bits are set. Symbols whose ErrorCode is not PDF417_OK are
 * dropped.
 */
#include <algorithm>
#include <cstdio>

#include "family.h"
#include "zembra/pdf417.h"

namespace zembra_tools {

// Most PDF417 symbols one run of the example program reports.
constexpr int MaxPdf417Symbols = 10;

void decodePdf417(GrayImage image, Selection, bool grade, std::vector<Found>& found) {
    // The engine holds an image of up to its size minus one pixel in each direction.
    void* handle = Connect_PDF417_Decoder(image.height + 1, image.width + 1);
    if (!handle) return;
    // Caps how many symbols a single decode reports.
    PDF417_SetOptions(handle, PDF417_Property_MaxSymbolCount, MaxPdf417Symbols);
    PDF417_SetOptions(handle, PDF417_Property_CalcGrade, grade ? 1 : 0);
    std::vector<uint8_t*> rows = image.rowPointers();
    // The loop runs only for a positive count, so a zero or negative result adds nothing.
    const int count = Decode_PDF417_Bits(handle, image.height, image.width, rows.data());
    for (int i = 0; i < count; ++i) {
        const TPDF417_Info* symbol = GetPDF417_Info(handle, i);
        if (!symbol || symbol->ErrorCode != PDF417_OK) continue;
        Found f;
        f.family = "pdf417";
        f.text = escapeBytes(reinterpret_cast<const unsigned char*>(symbol->Data), symbol->DataLength);
        for (int k = 0; k < 8; ++k)
            f.corners[k] = static_cast<float>(symbol->SymbolCorners[k]);
        if (grade) {
            const TPDF417_Quality& q = symbol->Quality;
            char buf[256];
            std::snprintf(buf, sizeof buf,
                          "SC=%.2f ECmin=%.2f MOD=%.2f Defects=%.2f Decodability=%.2f UEC=%.2f grade=%.0f "
                          "rows=%d columns=%d level=%d",
                          q.SC, q.ECmin, q.MOD, q.Defects, q.Decodability, q.UEC, q.OverallGrade,
                          symbol->Rows, symbol->Columns, symbol->ECLevel);
            f.grades = buf;
        }
        found.push_back(f);
    }
    // The disconnect takes the handle's address, not the handle itself.
    Disconnect_PDF417_Decoder(&handle);
}

} // namespace zembra_tools
