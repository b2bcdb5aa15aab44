/*
 * Decodes at most one Aztec symbol with the library's C calls. It connects a decoder sized to the
 * image, creates an options handle with default modes, decodes the image's row pointers and reads
 * symbol 0's info. The text, corners and, on request, the symbol's parameters go into a Found
 * record. The options handle and the decoder are released afterwards.
 */
#include <cstdio>

#include "family.h"
#include "zembra/aztec.h"

namespace zembra_tools {

void decodeAztec(GrayImage image, Selection, bool grade, std::vector<Found>& found) {
    void* decoder = Connect_AZ_Decoder(image.height, image.width);
    if (!decoder) return;
    void* handle = Create_AZ_Options(decoder, TAZ_OptMode{});
    std::vector<uint8_t*> rows = image.rowPointers();
    // Only a result of 1 counts, and only the first symbol's info is read.
    if (handle && Decode_AZ_Bits(handle, image.height, image.width, rows.data()) == 1) {
        if (const AZ_Info* symbol = Get_AZ_Info(handle, 0)) {
            Found f;
            f.family = "aztec";
            f.text = escapeBytes(reinterpret_cast<const unsigned char*>(symbol->Text), symbol->TextLength);
            // Corners are copied as (row, column) pairs into the flat array, in the order the
            // library gives them.
            for (int k = 0; k < 4; ++k) {
                f.corners[2 * k] = symbol->Corners[k][0];
                f.corners[2 * k + 1] = symbol->Corners[k][1];
            }
            // The family grades nothing; --grade shows the symbol's parameters instead.
            if (grade) {
                char buf[128];
                // A Type of 1 prints as compact; any other value prints as full.
                std::snprintf(buf, sizeof buf, "type=%s layers=%d size=%d data=%d corrected=%d",
                              symbol->Type == 1 ? "compact" : "full", symbol->Layers, symbol->Size,
                              symbol->DataCodewords, symbol->Corrected);
                f.grades = buf;
            }
            found.push_back(f);
        }
    }
    Delete_AZ_Options(handle);
    Disconnect_AZ_Decoder(&decoder);
}

} // namespace zembra_tools
