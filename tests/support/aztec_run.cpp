/*
 * Runs one Aztec decode through the library's C interface and copies out what the tests check: the
 * return value, the image information, the first record with its text, four debug properties and,
 * when asked, a square of module readings. The decoder and the options object are created and
 * destroyed inside runAztec, so the returned AztecRun holds only copies. When ZEMBRA_AZTEC_RECORD
 * is set, a digest of further debug properties is gathered before the options are deleted, and
 * each run appends one line to that file.
 */
#include "aztec_run.h"

#include "support/decode_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zembra/zembra.h"

namespace zt {

namespace {

// When ZEMBRA_AZTEC_RECORD names a file, every run appends one line with the image's hash and every
// output field, so two builds can be compared decode by decode.
void record(const zembra_tools::GrayImage& image, const AztecRun& run) {
    // An unset or empty variable, or a file that cannot be opened, gives an empty RecordFile and
    // nothing is written; otherwise the line already begins with the image's size and pixel hash.
    const RecordFile record = openDecodeRecord("ZEMBRA_AZTEC_RECORD", image);
    if (!record) return;
    std::FILE* file = record.get();
    std::fprintf(file, " | %d f %d st %d", run.returned, run.image.Found, run.image.Status);
    if (run.hasRecord) {
        const AZ_Info& i = run.info;
        std::fprintf(file, " || [");
        // Hex pairs keep zero and non-printing bytes of the text on the one line.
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
    std::fprintf(file, " %s\n", run.diagnostics.c_str());
}

// Debug properties of the candidate the decode examined last: depth maximum (1), centres (2-4), ring
// corner counts and corners (20-23), a hash of every ray edge (31, 32) and the bullseye map's pixel
// for the modules within 7 of the centre (41, 42).
std::string diagnostics(void* handle) {
    std::string out = "dg";
    auto add = [&out](int v) { out += " " + std::to_string(v); };
    add(Get_AZ_DebugProp(handle, 1, 0, 0));
    add(Get_AZ_DebugProp(handle, 2, 0, 0));
    constexpr int kCentres = 6;
    for (int i = 0; i < kCentres; ++i) {
        add(Get_AZ_DebugProp(handle, 3, i, 0));
        add(Get_AZ_DebugProp(handle, 4, i, 0));
    }
    constexpr int kRings = 7;
    constexpr int kCornerSlots = 8;
    for (int k = 0; k < kRings; ++k) {
        add(Get_AZ_DebugProp(handle, 20, k, 0));
        for (int j = 0; j < kCornerSlots; ++j)
            for (int p = 21; p <= 23; ++p)
                add(Get_AZ_DebugProp(handle, p, k, j));
    }
    constexpr int kRays = 512;
    // These are the 64-bit FNV offset basis and prime, here folding in whole 32-bit values rather
    // than bytes, so 7 rings × 512 rays × 2 properties become one number on the line.
    uint64_t hash = 1469598103934665603ull;
    for (int k = 0; k < kRings; ++k)
        for (int r = 0; r < kRays; ++r)
            for (int p = 31; p <= 32; ++p) {
                hash ^= static_cast<uint32_t>(Get_AZ_DebugProp(handle, p, k, r));
                hash *= 1099511628211ull;
            }
    out += " rays " + std::to_string(hash);
    constexpr int kMapHalf = 7;
    for (int y = -kMapHalf; y <= kMapHalf; ++y)
        for (int x = -kMapHalf; x <= kMapHalf; ++x) {
            add(Get_AZ_DebugProp(handle, 41, y, x));
            add(Get_AZ_DebugProp(handle, 42, y, x));
        }
    return out;
}

} // namespace

AztecRun runAztec(const zembra_tools::GrayImage& image, int maxRows, int maxCols, int moduleHalf) {
    // The row pointers handed to the decoder are not const, so they are taken from a copy and the
    // caller's image is not touched.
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
    // The digest makes thousands of property calls, so it is gathered only when recording, and it
    // must come before Delete_AZ_Options frees the handle.
    if (std::getenv("ZEMBRA_AZTEC_RECORD") != nullptr) run.diagnostics = diagnostics(handle);
    Delete_AZ_Options(handle);
    Disconnect_AZ_Decoder(&decoder);
    // The record hashes the caller's image, which has the same pixels as the copy that was
    // decoded.
    record(image, run);
    return run;
}

} // namespace zt
