// Linear: a fuzzed options record and image through the decoder's call sequence.
#include "fuzz_input.h"
#include "zembra/linear.h"

namespace {

void run(zfuzz::Input& in) {
    // Connect_L_Decoder answers the decoder's first options handle; it lives for the process, and
    // each input makes its own handle on the same decoder from it, so `first` is never deleted
    // here.
    static void* const first = Connect_L_Decoder(0, 0);
    const TL_OptMode o = in.optionRecord<TL_OptMode>();
    const int addition = in.optionInt();
    zfuzz::Input::Image image = in.image();
    void* options = Create_L_Options(first, o);
    // 1000 is the only option number Set_L_Addition_Option accepts, so the fuzzed value always
    // reaches a real option.
    Set_L_Addition_Option(options, 1000, addition);
    Decode_L_Bits(options, image.rows, image.cols, image.rowPointers.data());
    const TL_ImageInfo* info = GetL_ImageInfo(options);
    // -1 and Count lie outside 0..Count-1, where GetL_Info answers null.
    for (int i = -1; info != nullptr && i <= info->Count; ++i) {
        const TL_Info* record = GetL_Info(options, i);
        if (record == nullptr) continue;
        zfuzz::touch(record->ResDecode, record->Length);
        // All ten scan lines are read, whatever BestLine names.
        for (const LINEAR_SCAN_LINE& line : record->ScanLine)
            zfuzz::touch(line.Text, line.Length);
    }
    Delete_L_Options(options);
}

} // namespace

ZEMBRA_FUZZ_TARGET(run)
