#include <cstdio>

#include "family.h"
#include "zembra/datamatrix.h"

namespace zembra_tools {

void decodeDataMatrix(GrayImage image, bool grade, std::vector<Found>& found) {
    void* decoder = Connect_DM_Decoder(image.height, image.width);
    if (!decoder) return;
    // Up to 100 symbols, both polarities, normal and mirrored, search effort 4, printed then
    // dot-peen; every grade when asked for.
    void* options = Create_DM_OptionsP(decoder, 100, 3, 3, 4, grade ? 15 : 0, 3, 0, 0, 0);
    std::vector<uint8_t*> rows = image.rowPointers();
    if (options && DecodeDM_Bits(options, image.height, image.width, rows.data()) > 0 &&
        GetDM_ImageInfo(options)->Status == 0) {
        const TDM_ImageInfo* info = GetDM_ImageInfo(options);
        for (int i = 0; i < info->SymbolCount; ++i) {
            const TDM_Info* symbol = GetDM_Info(options, i);
            if (!symbol || symbol->Corrected < 0) continue;
            Found f;
            f.family = "datamatrix";
            f.identifier.assign(symbol->Text - 3, 3);
            f.text = escapeBytes(reinterpret_cast<const unsigned char*>(symbol->Text), symbol->Length);
            for (int k = 0; k < 4; ++k) {
                f.corners[2 * k] = symbol->Corners[k].Row;
                f.corners[2 * k + 1] = symbol->Corners[k].Col;
            }
            if (grade) {
                const TDM_Quality& q = symbol->Quality;
                char buf[256];
                std::snprintf(buf, sizeof buf,
                              "SC=%.0f AN=%.2f GN=%.2f FPD=%.1f UEC=%.2f MOD=%.0f grade=%.0f", q.SC, q.AN,
                              q.GN, q.FPD, q.UEC, q.MOD_Grade, q.Overall_Grade);
                f.grades = buf;
            }
            found.push_back(f);
        }
    }
    Delete_DM_Options(&options);
    Disconnect_DM_Decoder(&decoder);
}

} // namespace zembra_tools
