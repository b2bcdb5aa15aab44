#include "family_calls.h"

#include "dm_run.h"
#include "linear_run.h"
#include "qr_run.h"
#include "render.h"
#include "symbol.h"
#include "zembra/zembra.h"

namespace zt {

namespace {

zembra_tools::GrayImage draw(int symbology, const std::string& text, float height) {
    SymbolSpec spec;
    spec.symbology = symbology;
    spec.data = text;
    spec.height = height;
    Placement placement;
    placement.moduleSize = 3;
    placement.quietZone = 10;
    return renderAlone(encodeOrFail(spec), placement, Finish(), 4).image;
}

// Linear: the decoder is reached through any of its options handles.
void* linearConnect(int, int) {
    return Connect_L_Decoder(0, 0);
}
void* linearCreate(void* decoder) {
    return Create_L_Options(decoder, linearDefaults());
}
int linearDecode(void* options, zembra_tools::GrayImage& image) {
    std::vector<uint8_t*> rows = image.rowPointers();
    return Decode_L_Bits(options, image.height, image.width, rows.data());
}
int linearCount(void* options) {
    const TL_ImageInfo* info = GetL_ImageInfo(options);
    return info != nullptr ? info->Count : -1;
}
std::string linearText(void* options) {
    GetL_ImageInfo(options); // records are handed out only up to the count it reports
    const TL_Info* info = GetL_Info(options, 0);
    return info != nullptr ? std::string(info->ResDecode, info->Length) : std::string();
}

void* dmConnect(int rows, int cols) {
    return Connect_DM_Decoder(rows, cols);
}
void* dmCreate(void* decoder) {
    return Create_DM_Options(decoder, dmOptions());
}
void dmDelete(void* options) {
    Delete_DM_Options(&options);
}
void dmDisconnect(void* decoder) {
    Disconnect_DM_Decoder(&decoder);
}
int dmDecode(void* options, zembra_tools::GrayImage& image) {
    std::vector<uint8_t*> rows = image.rowPointers();
    return DecodeDM_Bits(options, image.height, image.width, rows.data());
}
int dmCount(void* options) {
    const TDM_ImageInfo* info = GetDM_ImageInfo(options);
    return info != nullptr ? info->SymbolCount : -1;
}
std::string dmText(void* options) {
    const TDM_Info* info = GetDM_Info(options, 0);
    return info != nullptr && info->Text != nullptr ? std::string(info->Text, info->Length) : std::string();
}

void* qrConnect(int rows, int cols) {
    return Connect_QR_Decoder(rows, cols);
}
void* qrCreate(void* decoder) {
    return Create_QR_Options(decoder, qrDefaults());
}
int qrDecode(void* options, zembra_tools::GrayImage& image) {
    std::vector<uint8_t*> rows = image.rowPointers();
    return DecodeQR_Bits(options, image.height, image.width, rows.data());
}
int qrCount(void* options) {
    const TQR_ImageInfo* info = GetQR_ImageInfo(options);
    return info != nullptr ? info->SymbolCount : -1;
}
std::string qrText(void* options) {
    const TQR_Info* info = GetQR_Info(options, 0);
    if (info == nullptr || info->Text == nullptr) return std::string();
    return qrUtf8(std::u16string(reinterpret_cast<const char16_t*>(info->Text), info->Length));
}

} // namespace

const std::vector<FamilyCalls>& families() {
    static const std::vector<FamilyCalls> table = {
        {"linear", linearConnect, linearCreate, Delete_L_Options, Disconnect_L_Decoder, linearDecode,
         linearCount, linearText, -1, true,
         [](const std::string& text) { return draw(BARCODE_CODE128, text, 20); }},
        {"datamatrix", dmConnect, dmCreate, dmDelete, dmDisconnect, dmDecode, dmCount, dmText, -1, false,
         [](const std::string& text) { return draw(BARCODE_DATAMATRIX, text, 0); }},
        {"qr", qrConnect, qrCreate, Delete_QR_Options, Disconnect_QR_Decoder, qrDecode, qrCount, qrText, -1,
         false, [](const std::string& text) { return draw(BARCODE_QRCODE, text, 0); }},
    };
    return table;
}

} // namespace zt
