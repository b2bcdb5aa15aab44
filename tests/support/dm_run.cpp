#include "dm_run.h"

namespace zt {

TDM_OptMode dmOptions(int maxSymbols, int searchEffort, int mirror, int qualityMask, int markingType) {
    return TDM_OptMode{maxSymbols, 3, mirror, searchEffort, qualityMask, markingType, 0, 0, 0};
}

DmRun runDataMatrix(zembra_tools::GrayImage& image, const TDM_OptMode& options) {
    DmRun run;
    Connect_Total_Decoder();
    void* decoder = Connect_DM_Decoder(image.height, image.width);
    void* handle = Create_DM_Options(decoder, options);
    if (handle == nullptr) {
        run.result = -100;
        Disconnect_DM_Decoder(&decoder);
        return run;
    }
    std::vector<uint8_t*> rows = image.rowPointers();
    run.result = DecodeDM_Bits(handle, image.height, image.width, rows.data());
    run.image = *GetDM_ImageInfo(handle);
    for (int i = 0; i < run.image.SymbolCount; i++) {
        const TDM_Info* info = GetDM_Info(handle, i);
        DmSymbol symbol;
        symbol.info = *info;
        if (info->Text != nullptr) {
            symbol.identifier.assign(info->Text - 3, 3);
            symbol.text.assign(info->Text, info->Length > 0 ? info->Length : 0);
            symbol.terminated = info->Text[info->Length > 0 ? info->Length : 0] == '\0';
        }
        run.symbols.push_back(symbol);
    }
    Delete_DM_Options(&handle);
    Disconnect_DM_Decoder(&decoder);
    return run;
}

} // namespace zt
