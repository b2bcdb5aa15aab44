// PDF417: a fuzzed options record, option settings and image through the decoder's call sequence.
#include "fuzz_input.h"
#include "zembra/pdf417.h"

namespace {

constexpr int kSettings = 3; // (property, value) pairs set on the handle after it is made

void run(zfuzz::Input& in) {
    static void* const decoder = Connect_PDF417_Decoder(zfuzz::kMaxSide + 1, zfuzz::kMaxSide + 1);
    const TPDF417_OptMode o = in.optionRecord<TPDF417_OptMode>();
    int settings[kSettings][2];
    for (auto& s : settings) {
        s[0] = in.optionInt();
        s[1] = in.optionInt();
    }
    zfuzz::Input::Image image = in.image();
    void* options = Create_PDF417_Options(decoder, o);
    for (const auto& s : settings) {
        PDF417_SetOptions(options, s[0], s[1]);
        PDF417_GetOptions(options, s[0]);
    }
    Decode_PDF417_Bits(options, image.rows, image.cols, image.rowPointers.data());
    const TPDF417_ImageInfo* info = GetPDF417_ImageInfo(options);
    PDF417_Options_ResultLevel(options);
    for (int i = -1; info != nullptr && i <= info->SymbolCount; ++i) {
        const TPDF417_Info* record = GetPDF417_Info(options, i);
        if (record == nullptr) continue;
        zfuzz::touch(record->Data, record->Data != nullptr ? record->DataLength - 1 : 0);
        zfuzz::touch(record->ErrorText, 0);
    }
    Delete_PDF417_Options(&options);
}

} // namespace

ZEMBRA_FUZZ_TARGET(run)
