#include "aztec_run.h"

#include "support/decode_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zembra/zembra.h"

namespace zt {

namespace {

// When ZEMBRA_AZTEC_RECORD names a file, every run appends one line with the image's hash and every
// output field, so two builds can be compared decode by decode.
void record(const zembra_tools::GrayImage& image, const AztecRun& run) {
    const RecordFile record = openDecodeRecord("ZEMBRA_AZTEC_RECORD", image);
    if (!record) return;
    std::FILE* file = record.get();
    std::fprintf(file, " | %d f %d st %d", run.returned, run.image.Found, run.image.Status);
    if (run.hasRecord) {
        const AZ_Info& i = run.info;
        std::fprintf(file, " || [");
        for (unsigned char c : run.text)
            std::fprintf(file, "%02x", c);
        std::fprintf(file, "] c %d s %d t %d l %d d %d", i.Corrected, i.Size, i.Type, i.Layers,
                     i.DataCodewords);
        for (const auto& corner : i.Corners)
            std::fprintf(file, " %.9g,%.9g", corner[0], corner[1]);
    }
    std::fprintf(file, " p %d %d %d %d m", run.layersProp, run.codewordsProp, run.codewordBitsProp,
                 run.dataWordsProp);
    for (int m : run.modules)
        std::fprintf(file, "%c", m == 255 ? '1' : '0');
    std::fprintf(file, "\n");
}

} // namespace

AztecRun runAztec(const zembra_tools::GrayImage& image, int maxRows, int maxCols, int moduleHalf) {
    zembra_tools::GrayImage copy = image;
    std::vector<uint8_t*> rows = copy.rowPointers();
    AztecRun run;
    Connect_Total_Decoder();
    void* decoder =
        Connect_AZ_Decoder(maxRows > 0 ? maxRows : copy.height, maxCols > 0 ? maxCols : copy.width);
    void* handle = Create_AZ_Options(decoder, TAZ_OptMode{});
    run.returned = Decode_AZ_Bits(handle, copy.height, copy.width, rows.data());
    run.image = *Get_AZ_ImageInfo(handle);
    if (const AZ_Info* info = Get_AZ_Info(handle, 0)) {
        run.hasRecord = true;
        run.info = *info;
        if (info->Text != nullptr) run.text.assign(info->Text, static_cast<size_t>(info->TextLength));
        run.info.Text = nullptr; // the copy outlives the options object
    }
    run.layersProp = Get_AZ_DebugProp(handle, 60, 0, 0);
    run.codewordsProp = Get_AZ_DebugProp(handle, 61, 0, 0);
    run.codewordBitsProp = Get_AZ_DebugProp(handle, 62, 0, 0);
    run.dataWordsProp = Get_AZ_DebugProp(handle, 63, 0, 0);
    run.moduleHalf = moduleHalf;
    for (int y = -moduleHalf; y <= moduleHalf; ++y)
        for (int x = -moduleHalf; x <= moduleHalf; ++x)
            run.modules.push_back(Get_AZ_DebugProp(handle, 50, y, x));
    Delete_AZ_Options(handle);
    Disconnect_AZ_Decoder(&decoder);
    record(image, run);
    return run;
}

} // namespace zt
