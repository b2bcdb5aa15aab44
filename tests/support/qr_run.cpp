/*
 * Runs the QR decoder over a copy of an image and splits each record's UTF-16 text into an
 * identifier and a text. It also converts UTF-16 units to bytes so the results can be compared.
 * runQr decodes through an options handle and copies the image information and records. When
 * recording is on, it logs the run while the handle still exists, so the diagnosis in record 0 can
 * be read, and then deletes the handle and disconnects. recordInfo writes the fields shared by
 * decoded records and by that diagnosis.
 */
#include "qr_run.h"

#include "support/decode_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zembra/zembra.h"

namespace zt {

namespace {

// Shared by decoded records and the diagnosis, so both print the same fields in the same order.
void recordInfo(std::FILE* file, const TQR_Info& i) {
    std::fprintf(file, " c %d mod %d v %d ec %d mask %d micro %d pol %d mir %d", i.Corrected, i.Modules,
                 i.Version, i.ECLevel, i.Mask, i.Micro, i.Polarity, i.Mirrored);
    for (const auto& corner : i.Corners)
        std::fprintf(file, " %.9g,%.9g", corner[0], corner[1]);
    const TQR_Quality& q = i.Quality;
    for (float v : {q.SymbolContrast, q.AxialNonUniformity, q.GridNonUniformity, q.UnusedErrorCorrection,
                    q.SymbolContrastGrade, q.AxialNonUniformityGrade, q.GridNonUniformityGrade,
                    q.UnusedErrorCorrectionGrade, q.ModulationGrade, q.FixedPatternDamageGrade,
                    q.FormatInfoGrade, q.VersionInfoGrade, q.DecodeGrade, q.OverallGrade})
        std::fprintf(file, " %.9g", v);
}

// When ZEMBRA_QR_RECORD names a file, every run appends one line with the image's hash before and after
// the decode (some options write into the image), the options and every output field, the diagnosis
// record of a failed decode included, so two builds can be compared decode by decode.
void record(const zembra_tools::GrayImage& image, const zembra_tools::GrayImage& after,
            const TQR_OptMode& options, const QrRun& run, const TQR_Info& diagnosis) {
    const RecordFile record = openDecodeRecord("ZEMBRA_QR_RECORD", image);
    if (!record) return;
    std::FILE* file = record.get();
    std::fprintf(file, " opt %d %d %d %d %d %d %d %d %d %d | %d st %d n %d after %016llx", options.MaxSymbols,
                 options.Polarity, options.Mirror, options.Reserved1, options.QualityMask, options.Reserved2,
                 options.TimeOut, options.AutoFilter, options.SymbolKinds, options.GeometryMode, run.returned,
                 run.image.Status, run.image.SymbolCount, static_cast<unsigned long long>(pixelHash(after)));
    for (const QrRecord& r : run.records) {
        std::fprintf(file, " || ");
        // Identifier units print as single characters, while text units print as four hex digits
        // each; for example, u'A' prints as 0041.
        for (char16_t u : r.identifier)
            std::fprintf(file, "%c", static_cast<char>(u));
        std::fprintf(file, " [");
        for (char16_t u : r.text)
            std::fprintf(file, "%04x", static_cast<unsigned>(u));
        std::fprintf(file, "] len %d", r.info.Length);
        recordInfo(file, r.info);
    }
    // Only a run with no records logs the diagnosis.
    if (run.records.empty()) {
        std::fprintf(file, " || diagnosis");
        recordInfo(file, diagnosis);
    }
    std::fprintf(file, "\n");
}

} // namespace

TQR_OptMode qrDefaults() {
    // Values follow TQR_OptMode's field order: MaxSymbols 1, Polarity 1, Mirror 3, then seven
    // zeros.
    return {1, 1, 3, 0, 0, 0, 0, 0, 0, 0};
}

QrRun runQr(const zembra_tools::GrayImage& image, const TQR_OptMode& options) {
    // The decode may write into its image, so it works on a copy; the log hashes both the original
    // and the copy.
    zembra_tools::GrayImage copy = image;
    std::vector<uint8_t*> rows = copy.rowPointers();
    QrRun run;
    Connect_Total_Decoder();
    void* decoder = Connect_QR_Decoder(0, 0);
    void* handle = Create_QR_Options(decoder, options);
    run.returned = DecodeQR_Bits(handle, copy.height, copy.width, rows.data());
    run.image = *GetQR_ImageInfo(handle);
    for (int i = 0; i < run.image.SymbolCount; ++i) {
        QrRecord record;
        record.info = *GetQR_Info(handle, i);
        const char16_t* text = reinterpret_cast<const char16_t*>(record.info.Text);
        const int length = record.info.Length;
        // A symbol without data reports its identifier as its text; any other text starts behind the
        // identifier.
        const bool identifierOnly = length == 3 && text[0] == u']' && text[1] == u'Q';
        if (identifierOnly) {
            record.identifier.assign(text, 3);
        } else if (length > 0) {
            // The identifier occupies the three units before Text.
            record.identifier.assign(text - 3, 3);
            record.text.assign(text, length);
        }
        run.records.push_back(record);
    }
    // getenv is checked first, so the record-0 diagnosis is fetched only when recording, and only
    // while the handle that holds it still exists.
    if (std::getenv("ZEMBRA_QR_RECORD") != nullptr) record(image, copy, options, run, *GetQR_Info(handle, 0));
    Delete_QR_Options(handle);
    Disconnect_QR_Decoder(decoder);
    return run;
}

std::string qrUtf8(const std::u16string& units) {
    std::string out;
    for (char16_t u : units) {
        if (u < 0x100) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            // Units below 0x800 take two bytes; for example, 0x3A9 gives 0xCE 0xA9.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Every remaining unit takes three bytes; for example, 0x20AC gives 0xE2 0x82 0xAC.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace zt
