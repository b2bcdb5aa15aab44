/*
 * Runs the PDF417 decoder over a private copy of an image with a list of option changes, and
 * copies the image information and each record into a Pdf417Run. The settings are applied in list
 * order through PDF417_SetOptions on the connected handle, which is also the handle that decodes.
 * Records are read before the disconnect, and the optional log line is written last, from the
 * copies.
 */
#include "pdf417_run.h"

#include "support/decode_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zembra/zembra.h"

namespace zt {

namespace {

// When ZEMBRA_PDF417_RECORD names a file, every run appends one line with the image's hash, the
// settings and every output field, so two builds can be compared decode by decode.
void record(const zembra_tools::GrayImage& image, const Pdf417Settings& settings, const Pdf417Run& run) {
    const RecordFile record = openDecodeRecord("ZEMBRA_PDF417_RECORD", image);
    if (!record) return;
    std::FILE* file = record.get();
    std::fprintf(file, " opt");
    for (const auto& [property, value] : settings)
        std::fprintf(file, " %d=%d", property, value);
    std::fprintf(file, " | %d n %d e %d b %d", run.returned, run.image.SymbolCount, run.image.ErrorCode,
                 run.image.BreakReason);
    for (const Pdf417Record& r : run.records) {
        const TPDF417_Info& i = r.info;
        std::fprintf(file, " || e %d [", i.ErrorCode);
        for (unsigned char c : r.data)
            std::fprintf(file, "%02x", c);
        std::fprintf(file, "] k %d c %d %dx%d l %d", i.CornersKnown, i.Corrections, i.Rows, i.Columns,
                     i.ECLevel);
        for (int v : i.SymbolCorners)
            std::fprintf(file, " %d", v);
        const TPDF417_Quality& q = i.Quality;
        for (float v : {q.SC, q.Rmin, q.Rmax, q.GlobalThreshold, q.ECmin, q.MOD, q.Defects, q.Decodability,
                        q.ModuleRowRatio, q.UEC, q.DecodeGrade, q.SCGrade, q.RminGrade, q.ECminGrade,
                        q.MODGrade, q.DefectsGrade, q.DecodabilityGrade, q.UECGrade, q.OverallGrade})
            std::fprintf(file, " %.9g", v);
    }
    std::fprintf(file, "\n");
}

} // namespace

Pdf417Run runPdf417(const zembra_tools::GrayImage& image, const Pdf417Settings& settings) {
    // The decode may write into its image, so it gets a copy; the log hashes the caller's
    // unchanged image.
    zembra_tools::GrayImage copy = image;
    std::vector<uint8_t*> rows = copy.rowPointers();
    Pdf417Run run;
    Connect_Total_Decoder();
    // The engine holds an image of up to its size minus one pixel in each direction.
    void* handle = Connect_PDF417_Decoder(copy.height + 1, copy.width + 1);
    // A refused connect returns the zero run: returned 0, empty image information and no records.
    if (handle == nullptr) return run;
    // When a property appears twice, the later pair is applied after the earlier one.
    for (const auto& [property, value] : settings)
        PDF417_SetOptions(handle, property, value);
    run.returned = Decode_PDF417_Bits(handle, copy.height, copy.width, rows.data());
    run.image = *GetPDF417_ImageInfo(handle);
    // At least one record is read, so a decode that reports zero symbols still copies record 0.
    const int count = run.image.SymbolCount < 1 ? 1 : run.image.SymbolCount;
    for (int i = 0; i < count; ++i) {
        const TPDF417_Info* info = GetPDF417_Info(handle, i);
        if (info == nullptr) break;
        Pdf417Record record{*info, {}};
        // Data is copied only when it is present and non-empty; otherwise data stays empty.
        if (info->Data != nullptr && info->DataLength > 0) record.data.assign(info->Data, info->DataLength);
        run.records.push_back(record);
    }
    Disconnect_PDF417_Decoder(&handle);
    record(image, settings, run);
    return run;
}

} // namespace zt
