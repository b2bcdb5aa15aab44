#include "qr_run.h"

#include "zembra/zembra.h"

namespace zt {

TQR_OptMode qrDefaults() {
    return {1, 1, 3, 0, 0, 0, 0, 0, 0, 0};
}

QrRun runQr(const zembra_tools::GrayImage& image, const TQR_OptMode& options) {
    zembra_tools::GrayImage copy = image;
    std::vector<uint8_t*> rows = copy.rowPointers();
    QrRun run;
    Connect_Total_Decoder();
    void* decoder = Connect_QR_Decoder(0, 0);
    void* handle = Create_QR_Options(decoder, options);
    run.returned = DecodeQR_Bits(handle, copy.height, copy.width, rows.data());
    run.image = *GetQR_ImageInfo(handle);
    for (int i = 0; i < run.image.SymbolCount; ++i) {
        QrRecord record;
        record.info = *GetQR_Info(handle, i);
        const char16_t* text = reinterpret_cast<const char16_t*>(record.info.Text);
        const int length = record.info.Length;
        // A symbol without data reports its identifier as its text; any other text starts behind the
        // identifier.
        const bool identifierOnly = length == 3 && text[0] == u']' && text[1] == u'Q';
        if (identifierOnly) {
            record.identifier.assign(text, 3);
        } else if (length > 0) {
            record.identifier.assign(text - 3, 3);
            record.text.assign(text, length);
        }
        run.records.push_back(record);
    }
    Delete_QR_Options(handle);
    Disconnect_QR_Decoder(decoder);
    return run;
}

std::string qrUtf8(const std::u16string& units) {
    std::string out;
    for (char16_t u : units) {
        if (u < 0x100) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace zt
