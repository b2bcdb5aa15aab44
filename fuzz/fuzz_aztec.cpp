// Aztec: a fuzzed options record and image through the decoder's call sequence, then a few of the
// intermediate results the debug getter reads.
#include "fuzz_input.h"
#include "zembra/aztec.h"

namespace {

constexpr int kDebugReads = 3; // (property, a, b) triples read after the decode

void run(zfuzz::Input& in) {
    static void* const decoder = Connect_AZ_Decoder(zfuzz::kMaxSide, zfuzz::kMaxSide);
    const TAZ_OptMode o = in.optionRecord<TAZ_OptMode>();
    int reads[kDebugReads][3];
    for (auto& r : reads)
        for (int& v : r)
            v = in.optionInt();
    zfuzz::Input::Image image = in.image();
    void* options = Create_AZ_Options(decoder, o);
    Decode_AZ_Bits(options, image.rows, image.cols, image.rowPointers.data());
    Get_AZ_ImageInfo(options);
    for (int i = -1; i <= 2; ++i) {
        const AZ_Info* record = Get_AZ_Info(options, i);
        if (record != nullptr) zfuzz::touch(record->Text, record->TextLength);
    }
    for (const auto& r : reads)
        Get_AZ_DebugProp(options, r[0], r[1], r[2]);
    Delete_AZ_Options(options);
}

} // namespace

ZEMBRA_FUZZ_TARGET(run)
