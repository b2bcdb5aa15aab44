/*
 * Decodes every Data Matrix symbol in the image through the library's C calls: connect a sized
 * decoder, create options, decode row pointers, then walk the SymbolCount info records. Each
 * accepted record becomes a Found with its AIM identifier, escaped text, corners and, when asked
 * for, quality grades and symbol size. The options handle is deleted before the decoder is
 * disconnected.
 */
#include <cstdio>

#include "family.h"
#include "zembra/datamatrix.h"

namespace zembra_tools {

void decodeDataMatrix(GrayImage image, Selection, bool grade, std::vector<Found>& found) {
    void* decoder = Connect_DM_Decoder(image.height, image.width);
    if (!decoder) return;
    // Both polarities and mirror states, a deep search, printed marks then dot-peen.
    TDM_OptMode options = {20, 3, 3, 3, grade ? 15 : 0, 3, 0, 0, 0};
    void* handle = Create_DM_Options(decoder, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    // Any positive result means at least one record to walk. The loop below also stops if the
    // image info is null.
    if (handle && DecodeDM_Bits(handle, image.height, image.width, rows.data()) > 0) {
        const TDM_ImageInfo* info = GetDM_ImageInfo(handle);
        for (int i = 0; info && i < info->SymbolCount; ++i) {
            const TDM_Info* symbol = GetDM_Info(handle, i);
            // The best rejected candidate comes back as a record with Corrected below 0.
            if (!symbol || symbol->Corrected < 0) continue;
            Found f;
            f.family = "datamatrix";
            // The three bytes just before Text are taken as the AIM symbology identifier.
            f.identifier.assign(symbol->Text - 3, 3);
            f.text = escapeBytes(reinterpret_cast<const unsigned char*>(symbol->Text), symbol->Length);
            for (int k = 0; k < 4; ++k) {
                f.corners[2 * k] = symbol->Corners[k].Row;
                f.corners[2 * k + 1] = symbol->Corners[k].Col;
            }
            if (grade) {
                const TDM_Quality& q = symbol->Quality;
                char buf[256];
                // The overall grade is printed rounded to a whole number; the other measures keep
                // two decimals.
                std::snprintf(buf, sizeof buf, "SC=%.2f AN=%.2f GN=%.2f UEC=%.2f grade=%.0f size=%dx%d", q.SC,
                              q.AN, q.GN, q.UEC, q.Overall_Grade, symbol->SymbolRows, symbol->SymbolCols);
                f.grades = buf;
            }
            found.push_back(f);
        }
    }
    // Delete runs only when a handle was created.
    if (handle) Delete_DM_Options(&handle);
    Disconnect_DM_Decoder(&decoder);
}

} // namespace zembra_tools
