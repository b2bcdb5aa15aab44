/*
 * Adapts each decoder family's C entry points to the common FamilyCalls row shape and builds the
 * two tables that tests iterate. Each family gets small wrappers: one turns an image into row
 * pointers for decoding, one reads the symbol count from the family's own image-information field,
 * and one copies the first record's text into a std::string. The tables pair these wrappers with a
 * drawer that renders the text at three pixels per module with a ten-pixel quiet zone. readers()
 * starts from families() and adds three linear-family rows that differ only in their options, the
 * symbol they draw and the text they expect back.
 */
#include "family_calls.h"

#include <functional>

#include "dm_run.h"
#include "linear/linear_types.h"
#include "linear_run.h"
#include "qr_run.h"
#include "render.h"
#include "symbol.h"
#include "zembra/zembra.h"

namespace zt {

namespace {

// Every drawer goes through here, so module size and quiet zone match what FamilyCalls documents
// for drawSymbol.
zembra_tools::GrayImage draw(const SymbolSpec& spec) {
    Placement placement;
    placement.moduleSize = 3;
    placement.quietZone = 10;
    return renderAlone(encodeOrFail(spec), placement, Finish(), 4).image;
}

// Height 0 is passed for the 2D symbols and Intelligent Mail; Code 128 is drawn with 20.
zembra_tools::GrayImage draw(int symbology, const std::string& text, float height) {
    SymbolSpec spec;
    spec.symbology = symbology;
    spec.data = text;
    spec.height = height;
    return draw(spec);
}

// Linear: the decoder is reached through any of its options handles.
void* linearConnect(int, int) {
    // The requested size is ignored: the linear decoder is always connected with 0, 0.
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
    // -1 marks a refused getter, as the symbolCount contract requires.
    return info != nullptr ? info->Count : -1;
}
const void* linearInfo(void* options) {
    return GetL_ImageInfo(options);
}
std::string linearText(void* options) {
    GetL_ImageInfo(options); // records are handed out only up to the count it reports
    const TL_Info* info = GetL_Info(options, 0);
    // Exactly Length bytes are copied from ResDecode, so embedded NULs survive.
    return info != nullptr ? std::string(info->ResDecode, info->Length) : std::string();
}

// Linear with only the DataBar types, reading a DataBar Expanded symbol with a composite component.
void* dataBarCreate(void* decoder) {
    TL_OptMode o = linearDefaults();
    // Restricting TypeCode to the DataBar mask makes this row read only those types.
    o.TypeCode = kDataBarMask;
    return Create_L_Options(decoder, o);
}
constexpr const char* kDataBarPrimary = "[01]12345678901231";
zembra_tools::GrayImage dataBarDraw(const std::string& text) {
    SymbolSpec spec;
    spec.symbology = BARCODE_DBAR_EXP_CC;
    spec.primary = kDataBarPrimary;
    // The composite data is AI 10 followed by the text, entered in GS1 mode. option1 is 1 in both
    // composite rows.
    spec.data = "[10]" + text;
    spec.inputMode = GS1_MODE;
    spec.option1 = 1;
    return draw(spec);
}
std::string dataBarRead(const std::string& text) {
    // The expected read is the primary's digits without brackets, a '|' separator, then the
    // composite's 10 and the text. For example, text "AB" reads "0112345678901231|10AB".
    return "0112345678901231|10" + text;
}

// Linear with its default types, reading an EAN-13 symbol with a CC-A component above it.
zembra_tools::GrayImage eanCompositeDraw(const std::string& text) {
    SymbolSpec spec;
    spec.symbology = BARCODE_EANX_CC;
    spec.primary = "331234567890";
    spec.data = "[10]" + text;
    spec.inputMode = GS1_MODE;
    spec.option1 = 1;
    return draw(spec);
}
std::string eanCompositeRead(const std::string& text) {
    // The read carries thirteen digits for the twelve-digit primary, then '|', 10 and the text.
    return "3312345678903|10" + text;
}

// Linear with only Intelligent Mail: the tracking code carries five digits drawn from the text.
void* imbCreate(void* decoder) {
    TL_OptMode o = linearDefaults();
    o.TypeCode = LT_IMB;
    return Create_L_Options(decoder, o);
}
std::string imbDigits(const std::string& text) {
    // Five digits come from the text's hash, zero-padded; a hash whose remainder is 42 gives
    // "00042" and the code "01234567094987600042". std::hash is implementation-defined, so the
    // digits are stable within one build but not across standard libraries.
    std::string digits = std::to_string(std::hash<std::string>()(text) % 100000);
    return "012345670949876" + std::string(5 - digits.size(), '0') + digits;
}
zembra_tools::GrayImage imbDraw(const std::string& text) {
    return draw(BARCODE_USPS_IMAIL, imbDigits(text), 0);
}
std::string imbRead(const std::string& text) {
    const std::string t = imbDigits(text);
    // The twenty digits are split 2-3-6-9 with a trailing dash: "01234567094987600042" reads
    // "01-234-567094-987600042-".
    return t.substr(0, 2) + "-" + t.substr(2, 3) + "-" + t.substr(5, 6) + "-" + t.substr(11, 9) + "-";
}

void* dmConnect(int rows, int cols) {
    return Connect_DM_Decoder(rows, cols);
}
void* dmCreate(void* decoder) {
    return Create_DM_Options(decoder, dmOptions());
}
void dmDelete(void* options) {
    // Delete_DM_Options takes a handle's address and receives this parameter's address, so the
    // caller's variable keeps its value.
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
const void* dmInfo(void* options) {
    return GetDM_ImageInfo(options);
}
std::string dmText(void* options) {
    const TDM_Info* info = GetDM_Info(options, 0);
    // A null record or null Text gives an empty string. Otherwise Length is used as given.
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
const void* qrInfo(void* options) {
    return GetQR_ImageInfo(options);
}
std::string qrText(void* options) {
    const TQR_Info* info = GetQR_Info(options, 0);
    if (info == nullptr || info->Text == nullptr) return std::string();
    // Text holds UTF-16 units; qrUtf8 turns them into bytes so they can be compared with the drawn
    // text.
    return qrUtf8(std::u16string(reinterpret_cast<const char16_t*>(info->Text), info->Length));
}

// PDF417: the decoder is its first options handle; the engine holds images one pixel smaller than
// its size in each direction.
void* pdf417Connect(int rows, int cols) {
    return Connect_PDF417_Decoder(rows + 1, cols + 1);
}
void* pdf417Create(void* decoder) {
    const TPDF417_OptMode o = {1, SP_Smart, CG_No, DM_All, 0, 0, 0};
    return Create_PDF417_Options(decoder, o);
}
void pdf417Delete(void* options) {
    Delete_PDF417_Options(&options);
}
void pdf417Disconnect(void* decoder) {
    Disconnect_PDF417_Decoder(&decoder);
}
int pdf417Decode(void* options, zembra_tools::GrayImage& image) {
    std::vector<uint8_t*> rows = image.rowPointers();
    return Decode_PDF417_Bits(options, image.height, image.width, rows.data());
}
int pdf417Count(void* options) {
    const TPDF417_ImageInfo* info = GetPDF417_ImageInfo(options);
    return info != nullptr ? info->SymbolCount : -1;
}
const void* pdf417Info(void* options) {
    return GetPDF417_ImageInfo(options);
}
std::string pdf417Text(void* options) {
    const TPDF417_Info* info = GetPDF417_Info(options, 0);
    return info != nullptr && info->Data != nullptr ? std::string(info->Data, info->DataLength)
                                                    : std::string();
}

// Aztec: options handles outlive their decoder.
void* aztecConnect(int rows, int cols) {
    return Connect_AZ_Decoder(rows, cols);
}
void* aztecCreate(void* decoder) {
    return Create_AZ_Options(decoder, TAZ_OptMode{});
}
void aztecDisconnect(void* decoder) {
    Disconnect_AZ_Decoder(&decoder);
}
int aztecDecode(void* options, zembra_tools::GrayImage& image) {
    std::vector<uint8_t*> rows = image.rowPointers();
    return Decode_AZ_Bits(options, image.height, image.width, rows.data());
}
int aztecCount(void* options) {
    const TAZ_ImageInfo* info = Get_AZ_ImageInfo(options);
    // Aztec reports its count in Found, not in a SymbolCount field.
    return info != nullptr ? info->Found : -1;
}
const void* aztecInfo(void* options) {
    return Get_AZ_ImageInfo(options);
}
std::string aztecText(void* options) {
    const AZ_Info* info = Get_AZ_Info(options, 0);
    return info != nullptr && info->Text != nullptr ? std::string(info->Text, info->TextLength)
                                                    : std::string();
}

} // namespace

const std::vector<FamilyCalls>& families() {
    // Fields follow FamilyCalls' order. The invalid-decode answer is -1 for linear, Data Matrix
    // and QR, PDF417_NOMEMORY for PDF417 and AZ_DISCONNECTED for Aztec. Only linear and PDF417
    // treat the decoder as an options handle, and only Aztec keeps options usable after
    // disconnect. Every readText here is null, so the drawn text is also the expected read.
    static const std::vector<FamilyCalls> table = {
        {"linear", linearConnect, linearCreate, Delete_L_Options, Disconnect_L_Decoder, linearDecode,
         linearCount, linearText, linearInfo, -1, true, false,
         [](const std::string& text) { return draw(BARCODE_CODE128, text, 20); }, nullptr},
        {"datamatrix", dmConnect, dmCreate, dmDelete, dmDisconnect, dmDecode, dmCount, dmText, dmInfo, -1,
         false, false, [](const std::string& text) { return draw(BARCODE_DATAMATRIX, text, 0); }, nullptr},
        {"qr", qrConnect, qrCreate, Delete_QR_Options, Disconnect_QR_Decoder, qrDecode, qrCount, qrText,
         qrInfo, -1, false, false, [](const std::string& text) { return draw(BARCODE_QRCODE, text, 0); },
         nullptr},
        {"pdf417", pdf417Connect, pdf417Create, pdf417Delete, pdf417Disconnect, pdf417Decode, pdf417Count,
         pdf417Text, pdf417Info, PDF417_NOMEMORY, true, false,
         [](const std::string& text) { return draw(BARCODE_PDF417, text, 0); }, nullptr},
        {"aztec", aztecConnect, aztecCreate, Delete_AZ_Options, aztecDisconnect, aztecDecode, aztecCount,
         aztecText, aztecInfo, AZ_DISCONNECTED, false, true,
         [](const std::string& text) { return draw(BARCODE_AZTEC, text, 0); }, nullptr},
    };
    return table;
}

const std::vector<FamilyCalls>& readers() {
    static const std::vector<FamilyCalls> table = [] {
        // Copies the five rows, so a row added to families() also appears here. The lambda runs
        // once, on the first call.
        std::vector<FamilyCalls> t = families();
        // The three added rows reuse the linear connect, decode, count, text and info wrappers and
        // vary only the options, the drawer and the expected read. ean13cc keeps the default type
        // set.
        t.push_back({"databar", linearConnect, dataBarCreate, Delete_L_Options, Disconnect_L_Decoder,
                     linearDecode, linearCount, linearText, linearInfo, -1, true, false, dataBarDraw,
                     dataBarRead});
        t.push_back({"ean13cc", linearConnect, linearCreate, Delete_L_Options, Disconnect_L_Decoder,
                     linearDecode, linearCount, linearText, linearInfo, -1, true, false, eanCompositeDraw,
                     eanCompositeRead});
        t.push_back({"imb", linearConnect, imbCreate, Delete_L_Options, Disconnect_L_Decoder, linearDecode,
                     linearCount, linearText, linearInfo, -1, true, false, imbDraw, imbRead});
        return t;
    }();
    return table;
}

} // namespace zt
