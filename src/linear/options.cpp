/*
 * Binds option sets to a shared linear decoder through registry handles. Each T_L_Options holds
 * one option set and its own result records, and joins its decoder's Registry, so handles on one
 * decoder share its buffers and the results of its last decode. DecodeBitsF copies the calling
 * handle's settings into the decoder, clamped, before InitBits and shline, so each decode runs
 * under that handle's options. GetL_ImageInfo and GetL_Info copy results out of the decoder into
 * the handle's records, whose scan-line texts live in the decoder's LineTexts. Deleting a
 * decoder's last handle frees the decoder, and DeleteLinearDecoder frees a decoder together with
 * all its handles.
 */
#include "linear/options.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "handle_registry.h"
#include "linear/decoder.h"

// The −1 region bounds fall to the whole image through clampInto: ColBeg and RowBeg to 0, ColEnd
// and RowEnd to the last column and row.
const TL_OptMode DefaultOptMode = {
    1,  // Count
    -1, // TypeCode
    0,  // Reserved
    1,  // ParamQ
    0,  // CheckSumI25
    0,  // CheckSumC39
    -1, // QuietZone
    0,  // SmartMode
    2,  // EC_Factor
    0,  // PharmacodeDir
    2,  // ScanDir
    8,  // ScanStep
    0,  // CheckSumCB
    0,  // FullASCII
    -1, // ColBeg
    -1, // ColEnd
    -1, // RowBeg
    -1, // RowEnd
    65, // TADFNum
    3,  // Color
};

namespace {

// Counts outside 1..kMaxResults become 1, not the nearest bound: 0 and kMaxResults + 1 both give
// 1.
int clampCount(int v) {
    return (v >= 1 && v <= kMaxResults) ? v : 1;
}

// Beyond the element capacity of a line a positive SmartMode bounds nothing more: clamping keeps
// every read the same and keeps the decoders' position arithmetic (2 x SmartMode) far from overflow.
// Negative values only mean "anywhere" and take part in no arithmetic.
int clampSmartMode(int v) {
    return std::min(v, kMaxEdges);
}

// The Intelligent Mail decoder tolerates 0..4 wrong characters.
constexpr int kMaxEcFactor = 4;

// Example: RowEnd 5000 on a 480-row image gets the fallback, 479.
int clampInto(int v, int limit, int otherwise) {
    return (v >= 0 && v < limit) ? v : otherwise;
}

} // namespace

// ColEnd 0 is read as −1, the last column. Each record's scan-line texts point into the decoder's
// LineTexts for that record; if AddOption throws, the records are freed and the exception passes
// on.
T_L_Options::T_L_Options(T_L_Decoder* decoder, const TL_OptMode& options)
    : Tag(kOptionsTag), Decoder(decoder), Options(options), ImageInfo{0, 0, 0}, Records(nullptr),
      RecordCount(clampCount(options.Count)), AdditionOption(1) {
    if (Options.ColEnd == 0) Options.ColEnd = -1;
    Records = new TL_Info[RecordCount];
    std::memset(Records, 0, sizeof(TL_Info) * static_cast<size_t>(RecordCount));
    for (int r = 0; r < RecordCount; ++r)
        for (int j = 0; j < kInspectLines; ++j)
            Records[r].ScanLine[j].Text = decoder->LineTexts[r][j];
    try {
        decoder->AddOption(this);
    } catch (...) {
        delete[] Records;
        throw;
    }
}

// Leaves the decoder's Registry first; the cleared Tag no longer passes the tag test in
// Get_T_L_Options.
T_L_Options::~T_L_Options() {
    Decoder->RemoveOption(this);
    delete[] Records;
    Tag = 0;
}

int T_L_Options::DecodeBitsF(int rows, int cols, unsigned char** rowPointers) {
    T_L_Decoder& d = *Decoder;
    // An image outside 1..kMaxRows by 1..kMaxCols, or with a null row, leaves no results and
    // reason RR_NOTHING_READ, returning 0.
    bool imageOk = rows > 0 && cols > 0 && rows <= kMaxRows && cols <= kMaxCols && rowPointers != nullptr;
    for (int i = 0; imageOk && i < rows; ++i)
        imageOk = rowPointers[i] != nullptr;
    if (!imageOk) {
        d.ResCount = 0;
        d.BReason = 0;
        d.RejReason = RR_NOTHING_READ;
        return 0;
    }
    // Type 18 is rewritten in this handle's stored options, so later decodes start from
    // LT_FOURSTATE.
    if (Options.TypeCode == 18) {
        Options.TypeCode = LT_FOURSTATE;
        Options.TADFNum = 69;
    }
    // Every setting is copied at each decode, since other handles on the same decoder may have set
    // their own.
    d.setTypeCode(Options.TypeCode);
    d.setCount(Options.Count);
    d.setParamQ(Options.ParamQ);
    d.setCheckSumI25(Options.CheckSumI25);
    d.setCheckSumC39(Options.CheckSumC39);
    d.setCheckSumCB(Options.CheckSumCB);
    d.setQuietZone(Options.QuietZone);
    d.setSmartMode(clampSmartMode(Options.SmartMode));
    d.setEC_Factor(std::clamp(Options.EC_Factor, 0, kMaxEcFactor));
    d.setPharmacodeDir(Options.PharmacodeDir);
    d.setScanDir(Options.ScanDir);
    d.setScanStep(Options.ScanStep);
    d.setTADFNum(Options.TADFNum);
    d.setFullASCII(Options.FullASCII);
    d.AdditionOption = AdditionOption;
    d.setColBeg(clampInto(Options.ColBeg, cols, 0));
    d.setColEnd(clampInto(Options.ColEnd, cols, cols - 1));
    d.setRowBeg(clampInto(Options.RowBeg, rows, 0));
    d.setRowEnd(clampInto(Options.RowEnd, rows, rows - 1));
    d.setColor(Options.Color == 1 || Options.Color == 2 ? Options.Color : 1);
    d.InitBits(rows, cols, rowPointers);
    return d.shline() ? 1 : 0;
}

TL_ImageInfo* T_L_Options::GetL_ImageInfo() {
    ImageInfo.RejReason = Decoder->getRejReason();
    ImageInfo.BReason = Decoder->getBReason();
    ImageInfo.Count = Decoder->getCount();
    return &ImageInfo;
}

// ImageInfo.Count starts at 0 and changes only in GetL_ImageInfo, so GetL_Info returns null until
// that has been called after a decode.
TL_Info* T_L_Options::GetL_Info(int index) {
    T_L_Decoder& d = *Decoder;
    // Another handle of the same decoder may have decoded more results than this one has records for.
    if (index < 0 || index >= ImageInfo.Count || index >= d.getCount() || index >= RecordCount)
        return nullptr;
    TL_Info& info = Records[index];
    const T_Result& res = d.Results[index];
    info.RReason = static_cast<unsigned short>(res.RReason);
    info.Btype = static_cast<unsigned short>(res.Btype);
    info.Length = static_cast<unsigned char>(res.Length);
    info.ResDecode = d.getResDecode(index);
    info.ResDecode[res.Length] = 0;
    for (int k = 0; k < 8; ++k)
        info.Rects[k] = static_cast<unsigned short>(res.Rects[k]);
    info.BestLine = static_cast<unsigned char>(d.PQ.BestLine[index]);
    GetScanLine(info, index);
    GetParamQual(info, index);
    info.BarInfo = &d.BarInfo;
    return &info;
}

void T_L_Options::GetScanLine(TL_Info& info, int result) {
    T_L_Decoder& d = *Decoder;
    for (int j = 0; j < kInspectLines; ++j) {
        const SCAN_LINE& s = d.PQ.ScanLines[result][j];
        LINEAR_SCAN_LINE& out = info.ScanLine[j];
        out.X1 = s.X1;
        out.Y1 = s.Y1;
        out.X2 = s.X2;
        out.Y2 = s.Y2;
        out.Best = j == d.PQ.BestLine[result];
        out.QuietZoneOk = s.QuietZoneOk;
        out.CheckSumOk = s.CheckSumOk;
        out.Length = static_cast<unsigned char>(s.Length);
        char* text = d.LineTexts[result][j];
        std::memcpy(text, s.Text, out.Length);
        text[out.Length] = 0;
        out.Text = text;
    }
}

// Quality is zeroed and stays so without ParamQ or a best line. Values, grades and averages go out
// as three runs of nine floats from Quality.Decode; values carry Rmax where grades and averages
// carry Overall.
void T_L_Options::GetParamQual(TL_Info& info, int result) {
    T_L_Decoder& d = *Decoder;
    std::memset(&info.Quality, 0, sizeof(info.Quality));
    int best = d.PQ.BestLine[result];
    if (!d.getParamQ() || best < 0 || best >= kInspectLines) return;
    const LINEAR_Q& v = d.PQ.Values[result][best];
    const LINEAR_Q& g = d.PQ.Grades[result][best];
    const LINEAR_Q& a = d.PQ.Average[result];
    const float values[9] = {v.Decode, v.SC, v.Rmin, v.Rmax, v.GT, v.ECmin, v.MOD, v.Defects, v.Decodability};
    const float grades[9] = {g.Decode, g.SC,      g.Rmin,         g.GT,     g.ECmin,
                             g.MOD,    g.Defects, g.Decodability, g.Overall};
    const float averages[9] = {a.Decode, a.SC,      a.Rmin,         a.GT,     a.ECmin,
                               a.MOD,    a.Defects, a.Decodability, a.Overall};
    float* out = &info.Quality.Decode;
    std::memcpy(out, values, sizeof(values));
    std::memcpy(out + 9, grades, sizeof(grades));
    std::memcpy(out + 18, averages, sizeof(averages));
}

T_L_Options* Get_T_L_Options(void* handle) {
    auto* o = static_cast<T_L_Options*>(LookupHandle(handle, HandleKind::LinearOptions));
    return o != nullptr && o->Tag == kOptionsTag ? o : nullptr;
}

T_L_Decoder* Get_T_L_Decoder(void* handle) {
    T_L_Options* o = Get_T_L_Options(handle);
    return o != nullptr ? o->Decoder : nullptr;
}

// Only bad_alloc becomes null; if registration fails the options object is deleted, its destructor
// calling RemoveOption.
void* NewLinearHandle(T_L_Decoder* decoder, const TL_OptMode& options) {
    T_L_Options* o = nullptr;
    try {
        o = new T_L_Options(decoder, options);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* token = RegisterHandle(o, HandleKind::LinearOptions);
    if (token == nullptr) delete o;
    return token;
}

void DeleteLinearHandle(void* handle) {
    // Only the caller that takes the handle out of the registry frees it.
    auto* o = static_cast<T_L_Options*>(UnregisterHandle(handle, HandleKind::LinearOptions));
    if (o == nullptr) return;
    T_L_Decoder* decoder = o->Decoder;
    delete o;
    // A decoder without handles cannot be reached any more.
    if (decoder->Registry.empty()) delete decoder;
}

void DeleteLinearDecoder(T_L_Decoder* decoder) {
    // UnregisterObject stops the token resolving before the object goes; the loop advances only as
    // each delete's RemoveOption takes o out of Registry.
    while (!decoder->Registry.empty()) {
        T_L_Options* o = decoder->Registry.back();
        UnregisterObject(o, HandleKind::LinearOptions);
        delete o;
    }
    delete decoder;
}
