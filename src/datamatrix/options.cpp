// The options object: clamping of the option record and the decode passes.

#include "datamatrix/TDMDecoder.h"

namespace {

// Returns value when it lies in [lo, hi] and the fallback otherwise; for example, InRangeOr(7, 0,
// 6, 0) gives 0.
int InRangeOr(int value, int lo, int hi, int otherwise) {
    return value < lo || value > hi ? otherwise : value;
}

} // namespace

// Out-of-range fields fall back to a default rather than to the nearest bound: Polarity 5 becomes
// 3 and Mirror 0 becomes 1. Only MaxSymbols is pinned to 1..dm::maxDMQ, and TimeOut and FilterMode
// below 1 become 0.
TDM_OptMode ClampDMOptions(TDM_OptMode o) {
    if (o.MaxSymbols < 1) o.MaxSymbols = 1;
    if (o.MaxSymbols > dm::maxDMQ) o.MaxSymbols = dm::maxDMQ;
    o.Polarity = InRangeOr(o.Polarity, 1, 3, 3);
    o.Mirror = InRangeOr(o.Mirror, 1, 3, 1);
    o.SearchEffort = InRangeOr(o.SearchEffort, 0, 6, 0);
    o.QualityMask = InRangeOr(o.QualityMask, 0, 65535, 0);
    o.MarkingType = InRangeOr(o.MarkingType, 0, 3, 0);
    if (o.TimeOut < 1) o.TimeOut = 0;
    if (o.FilterMode < 1) o.FilterMode = 0;
    o.LocateMode = InRangeOr(o.LocateMode, 0, 1, 0);
    return o;
}

// RunPasses hands these same pointers to the decoder, so this object alone frees them with
// delete[].
TDM_Options::~TDM_Options() {
    delete[] TextBuffer;
    delete[] Records;
    delete[] DotBuffer;
}

// ImageInfo is reset before any check, so a rejected image still reports zero symbols and status
// 1.
int TDM_Options::DecodeBitsF(int rows, int cols, uint8_t** rowPointers) {
    ImageInfo.SymbolCount = 0;
    ImageInfo.FilterChoice = 0;
    ImageInfo.Status = 1;
    // A non-positive size gives -1, while a null row table or a side above dm::maxImageSide gives
    // 0.
    if (rows <= 0 || cols <= 0) return -1;
    if (rowPointers == nullptr || rows > dm::maxImageSide || cols > dm::maxImageSide) return 0;
    TDMDecoder& d = *Decoder;
    if (rows <= d.MaxRows)
        for (int r = 0; r < rows; r++)
            if (rowPointers[r] == nullptr) return 0;
    d.FrameWidth = 0;
    // The framed retry is wanted only when the edge shows a symbol may be cut there; its copy of the
    // image is taken once the plain passes need it no longer (RunPasses takes it earlier when the
    // dot-peen path may write into the caller's rows).
    const EdgeEvidence edge =
        rows <= d.MaxRows && cols <= d.MaxCols ? FindEdgeEvidence(rows, cols, rowPointers) : EdgeEvidence{};
    // This is set before RunPasses because RunPasses may take the frame copy early on the dot-peen
    // path.
    d.FrameCopyState = edge.cut ? TDMDecoder::FrameCopy::Wanted : TDMDecoder::FrameCopy::None;
    const int result = RunPasses(rows, cols, rowPointers);
    // The framed retry runs only while the decoder status stays non-zero and TakeFrameCopy
    // succeeds; otherwise the plain result is returned.
    if (d.Status == 0 || !d.TakeFrameCopy(rows, cols, rowPointers)) return result;
    return RetryFramed(rows, cols, result, edge);
}

int TDM_Options::RunPasses(int rows, int cols, uint8_t** rowPointers) {
    TDMDecoder& d = *Decoder;
    d.OptMode = OptMode;
    d.TextBuffer = TextBuffer;
    d.TextCapacity = TextCapacity;
    d.Records = Records;
    d.HalfImage = DotBuffer;
    d.Status = 1;
    if (d.InitBits(rows, cols, rowPointers) < 0) return 0;
    ImageInfo.FilterChoice = d.AutoFilterChoice;

    int result = 0;
    const int marking = OptMode.MarkingType;
    const bool secondPass = OptMode.SearchEffort >= 5;
    // Marking types 0, 2 and 3 try the label path, and SearchEffort 5 or more adds a second pass
    // after RejectNoise2.
    if (marking != 1) {
        if (d.RejectNoise() < 0) return 0;
        result = d.RecognizeLabelByBright(1);
        if (d.Status != 0 && secondPass) {
            if (d.RejectNoise2() < 0) return 0;
            result = d.RecognizeLabelByBright(2);
        }
        ImageInfo.Status = d.Status;
        if (result > 0) ImageInfo.SymbolCount = result;
        ImageInfo.Timer1 = d.Timer.word;
        // A set timer word or status 0 ends the call here, so marking type 3 reaches the dot-peen
        // path only when the label passes leave status non-zero.
        if (d.Timer.word != 0 || d.Status == 0) return result;
    }
    if (marking != 1 && marking != 3) return result;
    if (d.Status != 0 && d.HalfImage != nullptr) {
        if (d.DeepSearch) d.TakeFrameCopy(rows, cols, rowPointers);
        if (d.HalfImagePending) d.MakeHalfImage(rowPointers);
        result = d.DecodeDotpeenF(1);
        if (d.Status != 0 && secondPass) result = d.DecodeDotpeenF(2);
    }
    ImageInfo.Status = d.Status;
    // A negative result leaves SymbolCount at the 0 set in DecodeBitsF.
    if (result >= 0) ImageInfo.SymbolCount = result;
    ImageInfo.Timer1 = d.Timer.word;
    return result;
}
