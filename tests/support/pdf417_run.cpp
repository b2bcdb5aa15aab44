#include "pdf417_run.h"

#include "zembra/zembra.h"

namespace zt {

Pdf417Run runPdf417(const zembra_tools::GrayImage& image, const Pdf417Settings& settings) {
    zembra_tools::GrayImage copy = image;
    std::vector<uint8_t*> rows = copy.rowPointers();
    Pdf417Run run;
    Connect_Total_Decoder();
    // The engine holds an image of up to its size minus one pixel in each direction.
    void* handle = Connect_PDF417_Decoder(copy.height + 1, copy.width + 1);
    if (handle == nullptr) return run;
    for (const auto& [property, value] : settings)
        PDF417_SetOptions(handle, property, value);
    run.returned = Decode_PDF417_Bits(handle, copy.height, copy.width, rows.data());
    run.image = *GetPDF417_ImageInfo(handle);
    const int count = run.image.SymbolCount < 1 ? 1 : run.image.SymbolCount;
    for (int i = 0; i < count; ++i) {
        const TPDF417_Info* info = GetPDF417_Info(handle, i);
        if (info == nullptr) break;
        Pdf417Record record{*info, {}};
        if (info->Data != nullptr && info->DataLength > 0) record.data.assign(info->Data, info->DataLength);
        run.records.push_back(record);
    }
    Disconnect_PDF417_Decoder(&handle);
    return run;
}

} // namespace zt
