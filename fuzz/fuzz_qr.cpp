// QR: a fuzzed options record and image through the decoder's call sequence.
#include "fuzz_input.h"
#include "zembra/qr.h"

namespace {

void run(zfuzz::Input& in) {
    // Connected once per process, since connecting clears megabytes of work storage; 256 x 256
    // matches the largest image that Input::image builds.
    static void* const decoder = Connect_QR_Decoder(zfuzz::kMaxSide, zfuzz::kMaxSide);
    const TQR_OptMode o = in.optionRecord<TQR_OptMode>();
    zfuzz::Input::Image image = in.image();
    void* options = Create_QR_Options(decoder, o);
    DecodeQR_Bits(options, image.rows, image.cols, image.rowPointers.data());
    const TQR_ImageInfo* info = GetQR_ImageInfo(options);
    GetQR_OptMode(options);
    // The loop runs from -1 through SymbolCount, one past each end of the filled records, so
    // GetQR_Info meets out-of-range indices on both sides.
    for (int i = -1; info != nullptr && i <= info->SymbolCount; ++i) {
        const TQR_Info* record = GetQR_Info(options, i);
        if (record != nullptr) zfuzz::touch(record->Text, record->Length);
    }
    // Takes the handle itself, not its address.
    Delete_QR_Options(options);
}

} // namespace

ZEMBRA_FUZZ_TARGET(run)
