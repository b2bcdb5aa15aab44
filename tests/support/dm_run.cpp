/*
 * Runs the Data Matrix decoder over one image and copies everything it reports into owned values,
 * and can also log the run to a file. dmOptions builds the option record. runDataMatrix connects,
 * creates an options handle, decodes, and copies the image information and each record. It then
 * deletes the handle and disconnects before record writes its line, so the log reads only the
 * copies and never the library's buffers.
 */
#include "dm_run.h"

#include "support/decode_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zt {

namespace {

// When ZEMBRA_DM_RECORD names a file, every run appends one line with the image's hash, the options
// and every output field, so two builds can be compared decode by decode.
void record(const zembra_tools::GrayImage& image, const TDM_OptMode& options, const DmRun& run) {
    const RecordFile record = openDecodeRecord("ZEMBRA_DM_RECORD", image);
    if (!record) return;
    std::FILE* file = record.get();
    // Options come first, then the decode's answer, the status, the symbol count and the filter
    // choice. The field order is fixed so that lines from two builds line up column by column.
    std::fprintf(file, " opt %d %d %d %d %d %d %d %d | %d st %d n %d fc %d", options.MaxSymbols,
                 options.Polarity, options.Mirror, options.SearchEffort, options.QualityMask,
                 options.MarkingType, options.FilterMode, options.LocateMode, run.result, run.image.Status,
                 run.image.SymbolCount, run.image.FilterChoice);
    for (const DmSymbol& s : run.symbols) {
        const TDM_Info& i = s.info;
        std::fprintf(file, " || %s [", s.identifier.c_str());
        // Each text byte prints as two hex digits, so binary text stays on one line; for example
        // "AB" prints as 4142.
        for (unsigned char c : s.text)
            std::fprintf(file, "%02x", c);
        std::fprintf(file, "] c %d %dx%d sa %d %d %d %d m %d dp %d ink %d", i.Corrected, i.SymbolRows,
                     i.SymbolCols, i.StructTotal, i.StructPosition, i.FileId1, i.FileId2, i.Mirrored,
                     i.DotPeen, i.InkLevel);
        for (const TDM_Point& p : i.Corners)
            std::fprintf(file, " %.9g,%.9g", p.Row, p.Col);
        const TDM_Quality& q = i.Quality;
        for (float v :
             {q.SC, q.AN, q.GN, q.FPD, q.UEC, q.PrintGrowth0, q.PrintGrowth1, q.SC_Grade, q.AN_Grade,
              q.GN_Grade, q.FPD_Grade, q.UEC_Grade, q.MOD_Grade, q.Decode_Grade, q.Overall_Grade})
            std::fprintf(file, " %.9g", v);
    }
    std::fprintf(file, "\n");
}

} // namespace

TDM_OptMode dmOptions(int maxSymbols, int searchEffort, int mirror, int qualityMask, int markingType) {
    // Polarity is fixed at 3 and the last three fields at zero. Only the five parameters vary from
    // call to call.
    return TDM_OptMode{maxSymbols, 3, mirror, searchEffort, qualityMask, markingType, 0, 0, 0};
}

DmRun runDataMatrix(zembra_tools::GrayImage& image, const TDM_OptMode& options) {
    DmRun run;
    Connect_Total_Decoder();
    void* decoder = Connect_DM_Decoder(image.height, image.width);
    void* handle = Create_DM_Options(decoder, options);
    // When the options are refused, the run reports -100 with empty image information and no
    // symbols, and the decoder is still disconnected.
    if (handle == nullptr) {
        run.result = -100;
        Disconnect_DM_Decoder(&decoder);
        return run;
    }
    std::vector<uint8_t*> rows = image.rowPointers();
    run.result = DecodeDM_Bits(handle, image.height, image.width, rows.data());
    // Copied by value because the record lives in the handle, which is deleted below.
    run.image = *GetDM_ImageInfo(handle);
    for (int i = 0; i < run.image.SymbolCount; i++) {
        const TDM_Info* info = GetDM_Info(handle, i);
        DmSymbol symbol;
        symbol.info = *info;
        if (info->Text != nullptr) {
            // The identifier sits in the three bytes just before the text. A negative Length
            // counts as zero, which gives an empty text, and terminated then checks the first
            // byte.
            symbol.identifier.assign(info->Text - 3, 3);
            symbol.text.assign(info->Text, info->Length > 0 ? info->Length : 0);
            symbol.terminated = info->Text[info->Length > 0 ? info->Length : 0] == '\0';
        }
        run.symbols.push_back(symbol);
    }
    Delete_DM_Options(&handle);
    Disconnect_DM_Decoder(&decoder);
    // Runs after delete and disconnect, and uses only what run already holds.
    record(image, options, run);
    return run;
}

} // namespace zt
