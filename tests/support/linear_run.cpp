/*
 * Runs the linear decoder over an image, copies its image information and every record into a
 * LinearRun, and can log each run to a file. runLinear connects, creates an options handle,
 * decodes, and passes the handle to readLinear; tests may also call readLinear on a handle of
 * their own. The log line is written after disconnect and reads only the copies. elementWidths
 * works on a module grid rather than an image and measures run lengths along its middle row.
 */
#include "support/linear_run.h"

#include "support/decode_record.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zt {

namespace {

// When ZEMBRA_LINEAR_RECORD names a file, every run appends one line with the image's hash, the options
// and every output field, so two builds can be compared decode by decode.
void record(const zembra_tools::GrayImage& image, const TL_OptMode& o, const LinearRun& run) {
    const RecordFile record = openDecodeRecord("ZEMBRA_LINEAR_RECORD", image);
    if (!record) return;
    std::FILE* file = record.get();
    std::fprintf(file, " opt");
    // All nineteen options print in a fixed order, so lines from two builds compare field by
    // field.
    for (int v : {o.Count, o.TypeCode, o.ParamQ, o.CheckSumI25, o.CheckSumC39, o.QuietZone, o.SmartMode,
                  o.EC_Factor, o.PharmacodeDir, o.ScanDir, o.ScanStep, o.CheckSumCB, o.FullASCII, o.ColBeg,
                  o.ColEnd, o.RowBeg, o.RowEnd, o.TADFNum, o.Color})
        std::fprintf(file, " %d", v);
    std::fprintf(file, " | %d n %d rej %d %d", run.decodeResult, run.count, run.rejReason, run.bReason);
    for (const LinearSymbol& s : run.symbols) {
        std::fprintf(file, " || %s %d %d [", s.ident.c_str(), s.type, s.rreason);
        for (unsigned char c : s.text)
            std::fprintf(file, "%02x", c);
        std::fprintf(file, "] best %d c", s.bestLine);
        for (int v : s.corners)
            std::fprintf(file, " %d", v);
        // Each of the ten scan lines prints with its end points, its flags and the text it read.
        for (int j = 0; j < 10; ++j) {
            const LINEAR_SCAN_LINE& l = s.lines[j];
            std::fprintf(file, " L %d,%d,%d,%d,%d,%d,%d,%s", l.X1, l.Y1, l.X2, l.Y2, l.Best, l.QuietZoneOk,
                         l.CheckSumOk, s.lineTexts[j].c_str());
        }
        const LINEAR_QUALITY& q = s.quality;
        for (float v : {q.Decode, q.SC, q.Rmin, q.Rmax, q.GT, q.ECmin, q.MOD, q.Defects, q.Decodability,
                        q.OverallGrade, q.AvgOverallGrade})
            std::fprintf(file, " %.9g", v);
        // The bar measurements (ints, floats and a char array of a multiple of four: no padding).
        uint64_t postal = 1469598103934665603ull;
        // These are the 64-bit FNV-1a offset basis and prime. Hashing the postal record's raw
        // bytes lets one hex value stand for the whole struct.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&s.postal);
        for (size_t b = 0; b < sizeof(s.postal); ++b)
            postal = (postal ^ bytes[b]) * 1099511628211ull;
        std::fprintf(file, " p %016llx", static_cast<unsigned long long>(postal));
    }
    std::fprintf(file, "\n");
}

} // namespace

TL_OptMode linearDefaults() {
    // The struct is zero-initialised first, so every field not set below, such as the checksum
    // flags, stays 0.
    TL_OptMode o{};
    o.Count = 1;
    o.TypeCode = -1;
    o.ParamQ = 1;
    o.QuietZone = -1;
    o.EC_Factor = 2;
    o.ScanDir = 2;
    o.ScanStep = 8;
    o.ColBeg = o.ColEnd = o.RowBeg = o.RowEnd = -1;
    o.TADFNum = 65;
    o.Color = 3;
    return o;
}

LinearRun readLinear(void* handle, int decodeResult) {
    LinearRun run;
    run.decodeResult = decodeResult;
    const TL_ImageInfo* info = GetL_ImageInfo(handle);
    // A refused getter leaves count and symbols empty and keeps only the decode answer.
    if (info == nullptr) return run;
    run.count = info->Count;
    run.rejReason = info->RejReason;
    run.bReason = info->BReason;
    for (int i = 0; i < info->Count; ++i) {
        const TL_Info* r = GetL_Info(handle, i);
        // The loop stops at the first refused record, so symbols can hold fewer entries than
        // count.
        if (r == nullptr) break;
        LinearSymbol s;
        s.rreason = r->RReason;
        s.type = r->Btype;
        // The identifier occupies the three bytes before ResDecode, and the text is the Length
        // bytes from ResDecode on.
        s.ident.assign(r->ResDecode - 3, 3);
        s.text.assign(r->ResDecode, r->Length);
        for (int k = 0; k < 8; ++k)
            s.corners[k] = r->Rects[k];
        s.bestLine = r->BestLine;
        for (int j = 0; j < 10; ++j) {
            s.lines[j] = r->ScanLine[j];
            s.lineTexts.emplace_back(r->ScanLine[j].Text, r->ScanLine[j].Length);
        }
        s.quality = r->Quality;
        // A null BarInfo leaves postal zeroed, and the log's hash of it reflects that.
        if (r->BarInfo) s.postal = *r->BarInfo;
        run.symbols.push_back(s);
    }
    return run;
}

LinearRun runLinear(zembra_tools::GrayImage& image, const TL_OptMode& options) {
    Connect_Total_Decoder();
    // The size is passed as 0, 0, as in the family table.
    void* first = Connect_L_Decoder(0, 0);
    void* handle = Create_L_Options(first, options);
    std::vector<uint8_t*> rows = image.rowPointers();
    int answer = Decode_L_Bits(handle, image.height, image.width, rows.data());
    LinearRun run = readLinear(handle, answer);
    // Disconnect_L_Decoder takes the handle value itself, not its address.
    Disconnect_L_Decoder(first);
    record(image, options, run);
    return run;
}

std::vector<float> elementWidths(const ModuleMatrix& m, float module) {
    const int r = m.rows / 2;
    std::vector<float> w;
    int c = 0;
    // Leading and trailing light modules are skipped. A row with no dark module ends with c ==
    // cols and gives an empty vector.
    while (c < m.cols && !m.at(r, c))
        ++c;
    int last = m.cols - 1;
    while (last > c && !m.at(r, last))
        --last;
    while (c <= last) {
        const bool dark = m.at(r, c);
        int run = 0;
        // Each pass measures one run of equal modules. For example, the middle row 0 0 1 1 0 1 0 0
        // with module 3 gives {6, 3, 3}.
        while (c <= last && m.at(r, c) == dark) {
            ++run;
            ++c;
        }
        w.push_back(static_cast<float>(run) * module);
    }
    return w;
}

LinearRun runLinear(zembra_tools::GrayImage& image) {
    return runLinear(image, linearDefaults());
}

} // namespace zt
