#include <cstdio>

#include "family.h"
#include "zembra/qr.h"

namespace zembra_tools {

namespace {

// QR text is 16-bit units: bytes below 256 as escapeBytes prints them, larger units as \uXXXX.
std::string escapeUnits(const uint16_t* units, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        if (units[i] < 256) {
            unsigned char c = static_cast<unsigned char>(units[i]);
            out += escapeBytes(&c, 1);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", units[i]);
            out += buf;
        }
    }
    return out;
}

} // namespace

void decodeQr(GrayImage image, Selection selection, bool grade, std::vector<Found>& found) {
    void* decoder = Connect_QR_Decoder(0, 0);
    if (!decoder) return;
    // Every polarity and mirror state: the example program does not know what it is shown.
    const bool qr = selection & symbology::QrCode, micro = selection & symbology::MicroQr;
    const int kinds = qr && micro ? 2 : micro ? 1 : 0;
    TQR_OptMode options = {LimitQRCount, 3, 3, 0, grade ? 0xFFFF : 0, 0, 0, 0, kinds, 0};
    void* handle = Create_QR_Options(decoder, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    if (handle && DecodeQR_Bits(handle, image.height, image.width, rows.data()) == 1) {
        const TQR_ImageInfo* info = GetQR_ImageInfo(handle);
        // With a status other than 0 the one record is the diagnosis of a failed candidate.
        for (int i = 0; info && info->Status == 0 && i < info->SymbolCount; ++i) {
            const TQR_Info* symbol = GetQR_Info(handle, i);
            if (!symbol || symbol->Corrected < 0) continue;
            Found f;
            f.family = symbol->Micro ? "microqr" : "qr";
            f.identifier = escapeUnits(symbol->Text - 3, 3);
            f.text = escapeUnits(symbol->Text, symbol->Length);
            for (int k = 0; k < 4; ++k) {
                f.corners[2 * k] = symbol->Corners[k][0];
                f.corners[2 * k + 1] = symbol->Corners[k][1];
            }
            if (grade) {
                const TQR_Quality& q = symbol->Quality;
                char buf[256];
                std::snprintf(
                    buf, sizeof buf, "SC=%.2f AN=%.2f GN=%.2f UEC=%.2f grade=%.0f version=%d level=%c",
                    q.SymbolContrast, q.AxialNonUniformity, q.GridNonUniformity, q.UnusedErrorCorrection,
                    q.OverallGrade, symbol->Version, static_cast<char>(symbol->ECLevel));
                f.grades = buf;
            }
            found.push_back(f);
        }
    }
    Disconnect_QR_Decoder(decoder);
}

} // namespace zembra_tools
