// Engine construction, the decode entry points and the pass loop over scan settings.
#include <algorithm>
#include <cstring>

#include "PDF417/decoder.h"
#include "PDF417/options.h"

namespace {

// Scan settings (bar threshold level, sampling mode), each table ended by level 0. The coarse
// nearest-pixel pass runs first; smoothing (2) and sharpening (4) only when it found nothing.
constexpr TSIndex SIndexS_1[] = {{40, 1}, {6, 2}, {24, 4}, {2, 2}, {0, 0}}; // robust
constexpr TSIndex SIndexS_0[] = {{40, 1}, {4, 2}, {0, 0}};                  // fast
constexpr TSIndex SIndexS_2[] = {{40, 1}, {4, 2}, {24, 4}, {0, 0}};         // smart
// Level the edge list starts a decode with.
constexpr int InitialBarLevel = 12;
// Smallest image the finder can hold one symbol in: 6 rows, 53 columns (start, indicator, data column,
// stop pattern and quiet zones at one pixel per module), or as many the other way round, as the finder
// reads columns as it reads rows.
constexpr int MinImageRows = 6;
constexpr int MinImageCols = 53;

bool TooSmall(int rows, int cols) {
    return (rows < MinImageRows || cols < MinImageCols) && (cols < MinImageRows || rows < MinImageCols);
}
// Pixel reads a decode may spend on candidates: this many per image pixel, and at least the floor. A
// symbol that fills a small image takes up to about 40 reads per pixel (640 thousand in all), a large
// image a few per pixel; noise that makes dozens of dense candidates on a small image took over 1000
// per pixel, 35 times the median decode of its size. A higher share or floor lets more such candidates
// be read at the cost of a slower worst case.
constexpr long long SampleReadsPerPixel = 100;
constexpr long long MinSampleReads = 1000000;

} // namespace

void TMultiCorners::Clear(size_t n) {
    if (n > Capacity) {
        Items.reset(new TOneCorner[n]());
        Capacity = n;
    }
    Count = 0;
}

bool TMultiCorners::Add(const T_TM_CORNERS& line, const T_TM_CORNERS& out, bool compact) {
    if (static_cast<size_t>(Count) >= Capacity) return false;
    Items[Count].LineCorners = line;
    Items[Count].OutCorners = out;
    Items[Count].Compact = compact;
    ++Count;
    return true;
}

T_Embeded_Decoder_PDF417::T_Embeded_Decoder_PDF417(int a, int b) : T_Rows(a, b) {
    CopyOptions(Options, DefaultMode);
    BarCols.reset(new TBarCols_PDF417(Size));
    BackCols.reset(new TBarCols_PDF417(Size));
    // The finder's whole lines: an image of at most Size - 1 pixels and ScanMargin samples beyond each end.
    Lanes.reset(new TBarLanes_PDF417(Size - 1 + 2 * ScanMargin));
    BetweenLanes.reset(new TBarLanes_PDF417(Size - 1 + 2 * ScanMargin));
    GradeCalc.reset(new T_Calc_Grade(&CurrentGrade, BarCols.get()));
    ResultCode = -1;
    SampleMode = 0;
    BreakSource.reset(new TBreakReasonClass(Options.TimeOut, BreakReason));
    RS.StopSource = BreakSource.get();
    ClearMatrix(true);
    BadResult.Clear();
    CurrentResult.Clear();
    HandleResults = nullptr;
    Candidates.Clear();
}

T_Embeded_Decoder_PDF417::~T_Embeded_Decoder_PDF417() = default;

void T_Embeded_Decoder_PDF417::StartSampleBudget(int rows, int cols) {
    SampleBudget = std::max(MinSampleReads, SampleReadsPerPixel * rows * cols);
    BudgetStopped = false;
}

void T_Embeded_Decoder_PDF417::ReportBudgetStop() {
    // Candidates left unread are not "all inspected": the decode says it was stopped, as a time limit
    // would; the symbols read before the stop are reported (the handle drops them on the time limit only).
    if (BreakReason == TBreakReasonClass::None && BudgetStopped) BreakReason = TBreakReasonClass::Terminated;
}

void T_Embeded_Decoder_PDF417::ClearMultiResults() {
    const size_t wanted =
        std::min<size_t>(static_cast<size_t>(std::max(Options.MaxSymbolCount, 1)), MaxResultCapacity);
    Candidates.Clear(wanted * CandidatesPerSymbol + 2);
    BadResult.Clear();
    CurrentResult.Clear();
}

bool T_Embeded_Decoder_PDF417::DecodeBitsF(int rows, int cols, unsigned char** rowPointers,
                                           TMultiInfo* results) {
    ResultCode = -1;
    CornersKnown = false;
    // A refused image is a decode of no attempt that was not stopped: the break reason and failure record
    // of the decode before on this engine are not its own.
    BreakReason = TBreakReasonClass::None;
    BadResult.Clear();
    if (TooSmall(rows, cols) || rowPointers == nullptr) return false;
    for (int r = 0; r < rows; ++r)
        if (rowPointers[r] == nullptr) return false;
    HandleResults = results;
    BreakSource->StartTimer();
    if (Options.PreFilter == -1 || Options.PreFilter == 1) {
        // In place, each output pixel from its own 2 x 2 block below-right; only unwritten pixels are
        // read, so it equals a filter of the unfiltered image.
        const bool maximum = Options.PreFilter == -1;
        for (int r = 1; r < rows; ++r)
            for (int c = 1; c < cols; ++c) {
                unsigned char v[4] = {rowPointers[r - 1][c - 1], rowPointers[r][c], rowPointers[r - 1][c],
                                      rowPointers[r][c - 1]};
                rowPointers[r - 1][c - 1] =
                    maximum ? *std::max_element(v, v + 4) : *std::min_element(v, v + 4);
            }
    }
    InitBits(rows, cols, rowPointers);
    ClearMatrix(true);
    ClearMultiResults();
    CornersCopied = false;
    StartSampleBudget(rows, cols);
    bool found = SafePDFDecode();
    CheckTerminated();
    ReportBudgetStop();
    HandleResults = nullptr;
    return found;
}

bool T_Embeded_Decoder_PDF417::DecodeBitsF1(int rows, int cols, const unsigned char* buffer,
                                            TMultiInfo* results) {
    ResultCode = -1;
    CornersKnown = false;
    BreakReason = TBreakReasonClass::None;
    BadResult.Clear();
    if (TooSmall(rows, cols) || buffer == nullptr) return false;
    HandleResults = results;
    BreakSource->StartTimer();
    InitBits1(rows, cols, buffer);
    ClearMatrix(true);
    ClearMultiResults();
    CornersCopied = false;
    StartSampleBudget(rows, cols);
    bool found = SafePDFDecode();
    ReportBudgetStop();
    HandleResults = nullptr;
    return found;
}

bool T_Embeded_Decoder_PDF417::SafePDFDecode() {
    CornersKnown = false;
    if (Options.SpeedMode < 0 || Options.SpeedMode > 2) Options.SpeedMode = SP_Robust;
    BarCols->SetLevel(InitialBarLevel);
    SampleMode = -1;
    Grading = Options.CalcGrade;
    SavedGradeCount = 0;
    Corrections = -1;
    const TSIndex* table = Options.SpeedMode == SP_Robust ? SIndexS_1
                           : Options.SpeedMode == SP_Fast ? SIndexS_0
                                                          : SIndexS_2;
    for (const TSIndex* s = table; s->level != 0; ++s) {
        FollowUnsizedCompact = s[1].level == 0;
        int r = SafePDFDecodeSIndex(*s);
        if (r == 0) return false;
        if (r == 1) return true;
        if (r == 2) break;
    }
    Sav_Grade();
    Rest_Grade();
    if (Grading && !CheckTerminated()) Test_Grade_Afrter();
    return false;
}

int T_Embeded_Decoder_PDF417::SafePDFDecodeSIndex(const TSIndex& s) {
    Candidates.Clear();
    CurrentGrade.ScanLevel = s.level;
    CurrentGrade.ScanMode = s.mode;
    if (s.level == 0) return 2;
    int f = SafePDFFindCorners(s);
    if (CheckTerminated()) {
        ResultCode = -1;
        return 0;
    }
    if (f < 0) {
        ResultToInfo(&CurrentResult);
        CheckResults();
    } else {
        ConvertAllTPoints();
        if (CheckTerminated()) {
            ResultCode = -1;
            return 0;
        }
        for (int i = 0; i < Candidates.Count; ++i) {
            LineCorners = Candidates[i].LineCorners;
            OutCorners = Candidates[i].OutCorners;
            CompactCandidate = Candidates[i].Compact;
            // A side inside a symbol already read belongs to that symbol: the candidate is the same
            // symbol or a pairing across two, and its sampling would only fail.
            if (FindOutCornersInMultiResults() || SideInMultiResults()) continue;
            if (OverBudget()) return 2;
            int d = PDFDecode_On_Corners();
            if (CheckTerminated()) {
                ResultCode = -1;
                return 0;
            }
            if (d < 0) {
                if (Grading && !CheckTerminated()) Test_Grade_Afrter();
                ResultToInfo(&CurrentResult);
                CheckResults();
                continue;
            }
            ResultCode = 0;
            CurrentGrade.DecodeGrade = 4;
            if (Grading && !CheckTerminated()) Test_Grade_Afrter();
            Sav_Grade();
            T_Embeded_Info* slot = HandleResults->Add();
            if (slot == nullptr) return 1;
            ResultToInfo(slot);
            if (Options.MaxSymbolCount == 1) return 1;
        }
    }
    Sav_Grade();
    if (!CheckTerminated()) return 3;
    ResultCode = -1;
    return 0;
}

int T_Embeded_Decoder_PDF417::SafePDFFindCorners(const TSIndex& s) {
    if (s.level == 0) return -1;
    BarCols->SetLevel(s.level);
    ClearMatrix(true);
    return PDFFindCornersIC(s.mode, false);
}

int T_Embeded_Decoder_PDF417::PDFFindCornersIC(int mode, bool) {
    SampleMode = mode;
    return PDFFindCorners();
}
