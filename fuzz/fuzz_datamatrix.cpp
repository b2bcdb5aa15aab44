// Data Matrix: a fuzzed options record and image through the decoder's call sequence.
#include "fuzz_input.h"
#include "zembra/datamatrix.h"

namespace {

void run(zfuzz::Input& in) {
    // Connected once per process, since connecting clears megabytes of work storage; 256 x 256
    // matches the largest image that Input::image builds.
    static void* const decoder = Connect_DM_Decoder(zfuzz::kMaxSide, zfuzz::kMaxSide);
    const TDM_OptMode o = in.optionRecord<TDM_OptMode>();
    zfuzz::Input::Image image = in.image();
    void* options = Create_DM_Options(decoder, o);
    DecodeDM_Bits(options, image.rows, image.cols, image.rowPointers.data());
    const TDM_ImageInfo* info = GetDM_ImageInfo(options);
    GetDM_OptMode(options);
    // The loop starts at -1 because GetDM_Info maps any index of 0 or below to record 0, and ends
    // at SymbolCount, which answers null, so both edges of the index check run.
    for (int i = -1; info != nullptr && i <= info->SymbolCount; ++i) {
        const TDM_Info* record = GetDM_Info(options, i);
        if (record != nullptr) zfuzz::touch(record->Text, record->Length);
    }
    // Takes the handle's address.
    Delete_DM_Options(&options);
}

} // namespace

ZEMBRA_FUZZ_TARGET(run)
