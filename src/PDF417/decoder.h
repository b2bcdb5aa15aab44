#pragma once

// The PDF417 engine. One per connect, shared by every handle made on it. File map:
//   rows.cpp       image copy, orientations, scan-line sampling
//   locate.cpp     start/stop pattern search and chaining of hits into lines
//   outline.cpp    symbol outlines from the lines, refinement, geometry test
//   indicators.cpp row indicators, symbol size, row-position fit
//   sample.cpp     codeword sampling with voting
//   grid.cpp       grid decode, Reed-Solomon and conversion calls
//   result.cpp     decode on corners, result records, failure record
//   grade.cpp      print-quality grading and scan-line grading
//   engine.cpp     construction, decode entry points, passes
#include <climits>
#include <memory>
#include <vector>

#include "PDF417/UTypesPointLines.h"
#include "PDF417/break_reason.h"
#include "PDF417/convert.h"
#include "PDF417/grade.h"
#include "PDF417/reed_solomon.h"
#include "PDF417/result.h"
#include "PDF417/rows.h"
#include "zembra/pdf417.h"

// Samples from .. to - 1 of a finder line.
struct SampleSpan {
    int from, to;
};

// Edge list of one scan line and the start/stop pattern matcher.
class TBarCols_PDF417 {
  public:
    // A line keeps at most one edge per this many samples of the engine's size (Capacity - 4 edges; a
    // forward reading drops the ones after that, a backward one those before). PDF417 elements average
    // 17 / 8 modules, so a symbol of two-pixel modules filling a line of an engine sized to its image has
    // an edge every 4 samples or more often: at one per 4 the far end of such a line was dropped, with the
    // pattern there, in one reading direction and not in the other. Lines denser than one edge per 2
    // are noise and texture, whose work the limit bounds.
    static constexpr int EdgeSpacing = 2;
    explicit TBarCols_PDF417(int size);
    void SetLevel(int v) { Level = v; }
    int GetLevel() const { return Level; }
    int MaxWidth() const { return MaxBarWidth; }
    // The widest bar of the whole line, the last one closed by FinalRise included, when every bar was
    // measured (the list is not cut at Capacity - 4); otherwise INT_MAX. A reading of the line from its
    // other end sees the same bars, so it has no wider one.
    int WholeLineMaxWidth() const;
    void Clear();
    // Edges of n samples (each 0..255); the first Capacity - 4 count, all of them are kept when `whole`
    // is set.
    void GetAlternedBarsY(const int* s, int n, bool whole);
    // The edge list of `forward`'s line of n samples read from its other end, shifted by `shift` samples
    // (the pairing offset of smoothed samples): what a scan in the opposite direction sees, without a
    // second pass over the line.
    void ReverseOf(const TBarCols_PDF417& forward, int n, int shift);
    // Start and stop pattern hits of the edge list in order along the line, added to `starts` and `stops`
    // at (line, position of the first bar - offset) with the width of the eight elements; start hits do
    // not overlap, stop hits may.
    void FindPatterns(float line, float offset, T_POINTS& starts, T_POINTS& stops) const;

    int Level = 0; // contrast a bar edge needs
    int EdgeCount = 0;
    int MaxBarWidth = 0;
    int FinalRise = -1; // last dark sample of the line's last bar (its rise is not in Edges), or -1
    // The line is cut out of a longer one at its start (a window), so print may end just before its
    // first sample: the first edge then needs its quiet space inside the line, counted from OutsideEdge,
    // the position of the last sample before the line. A whole line starts in the white margin.
    bool OpenStart = false;
    int OutsideEdge = -1;
    // With OpenStart: the line's samples before its first edge are darker than the midpoint of the first
    // bar and space, so the line was cut inside a bar and no quiet space lies before that edge.
    bool OpensDark = false;
    // Sets OpensDark for a line of n samples read from sample(0) on.
    template <typename Sample> void FindOpensDark(int n, Sample sample);
    int WholeCount = 0; // edges found, also past EdgeCount when the whole line was kept
    int Capacity = 0;
    std::unique_ptr<int[]> Edges; // the edges of a whole line plus the two end sentinels

  private:
    bool Matches(const int* pairs, int factor, int i, int width) const;
};

// The edge lists of up to eight whole scan lines of one length, found together, a line to a lane of
// eight-lane vectors: each lane waits for its line's next edge with a few operations per eight samples
// of eight lines, and only a lane that sees one places it (as GetAlternedBarsY does, sample by sample).
// On textured pages an edge comes every few samples, and a line walked alone paid a block scan and a
// restart for each. Every lane's list is the one GetAlternedBarsY gives its line.
class TBarLanes_PDF417 {
  public:
    static constexpr int Lanes = 8;
    // For lines of up to `longest` samples.
    explicit TBarLanes_PDF417(int longest);
    int Longest() const { return static_cast<int>(Stride); }
    // Where a lane's line is sampled to (up to Longest() samples).
    int* Samples(int lane) { return SampleBuffer.get() + static_cast<size_t>(lane) * Stride; }
    const int* Samples(int lane) const { return SampleBuffer.get() + static_cast<size_t>(lane) * Stride; }
    // Finds the edges of the lines in lanes 0 .. lines - 1, each n samples long, as `bars` (with its
    // level and capacity) finds them with GetAlternedBarsY(samples, n, whole) after Clear(): walked
    // together when `wide` (only where the processor has AVX2), else each line alone.
    void Find(int lines, int n, bool whole, const TBarCols_PDF417& bars, bool wide);
    // Leaves `bars` as Clear() and GetAlternedBarsY on the lane's line leave it.
    void Take(int lane, TBarCols_PDF417& bars) const;
    // The samples of each line of the last Find.
    int Length() const { return Count > 0 ? LengthFound : 0; }

    // The lanes' walk, lane l in element l. A lane follows one extreme as t = s ^ sign - sign: t = s
    // while it waits for a fall (sign 0, following the lightest), t = -s while it waits for a rise (sign
    // -1, following the darkest), and takes part from the sample after `from` on (a finished one has
    // from = INT_MAX). Its edges are placed behind the walk: `otherAt` is where the extreme it followed
    // before its last placed edge lay, `segment` the sample that edge was seen at, `count` the edges
    // placed.
    struct Walk {
        int from[Lanes], high[Lanes], highAt[Lanes], sign[Lanes];
        int otherAt[Lanes], count[Lanes], segment[Lanes], widest[Lanes], finalRise[Lanes], riseAt[Lanes],
            fallAt[Lanes];
    };

  private:
    // Find on a processor without AVX2: each line alone, through GetAlternedBarsY.
    void FindOneByOne(int n, bool whole, const TBarCols_PDF417& bars);

    size_t Stride = 0;
    int Count = 0, LengthFound = 0, Limit = 0;
    std::unique_ptr<int[]> SampleBuffer, Interleaved, EdgeBuffer;
    std::unique_ptr<TBarCols_PDF417> Alone; // the list FindOneByOne finds a line's edges in
    Walk State = {};
};

// Row positions fitted from the row numbers that the left row indicators carry.
class T_Recalc_PDF417 {
  public:
    static constexpr int MaxTriples = 180;
    T_Recalc_PDF417() { Clear(0); }
    void Clear(int rows);
    void AddLI(int row, int position, int lines);
    void RecalcDPI();
    float GetL(int row) const { return Fitted ? row * Slope + Intercept : row - 0.5f; }
    float GetLK() const { return SlopePerRow; }
    bool Fitted = false;

  private:
    float Points[MaxTriples][3] = {};
    int TripleCount = 0;
    int RowCount = 0;
    float Slope = 0, Intercept = 0, SlopePerRow = 0;
};

struct TSIndex {
    int level;
    int mode;
};

struct TOneCorner {
    T_TM_CORNERS LineCorners;
    T_TM_CORNERS OutCorners;
    bool Compact = false;
};

class TMultiCorners {
  public:
    TMultiCorners() { Clear(1); }
    void Clear(size_t n);
    void Clear() { Count = 0; }
    bool Add(const T_TM_CORNERS& line, const T_TM_CORNERS& out, bool compact);
    TOneCorner& operator[](int i) { return Items[i]; }
    size_t Capacity = 0;
    int Count = 0;

  private:
    std::unique_ptr<TOneCorner[]> Items;
};

// Symbol rows and data columns: rows 1..90 and columns 1..30 (index 0 unused).
constexpr int MatrixRows = 91;
constexpr int MatrixCols = 31;
constexpr int MaxSymbolRows = 90;
constexpr int MaxDataColumns = 30;
// A symbol holds at most 928 codewords (length descriptor, data and error correction).
constexpr int MaxSymbolCodewords = 928;
// Candidate outlines kept per wanted symbol: each symbol may be filed by up to four builders in up to
// four orientations, plus slack.
constexpr int CandidatesPerSymbol = 20;
// A decode keeps at most this many results (and 20 x as many candidates) whatever MaxSymbolCount asks.
constexpr int MaxResultCapacity = 1000;

class T_Embeded_Decoder_PDF417 : public T_Rows {
  public:
    T_Embeded_Decoder_PDF417(int a, int b);
    ~T_Embeded_Decoder_PDF417();

    bool DecodeBitsF(int rows, int cols, unsigned char** rowPointers, TMultiInfo* results);
    bool DecodeBitsF1(int rows, int cols, const unsigned char* buffer, TMultiInfo* results);
    const T_Embeded_Info& GetBadResult() const { return BadResult; }
    int Break_Decoder_PDF() const { return BreakReason; }
    int GetResultLevel() const { return CurrentGrade.ScanMode * 100 + CurrentGrade.ScanLevel; }
    bool CheckTerminated() { return BreakSource->CheckTerminated(); }
    // Sets the break reason of a decode whose sampling budget ran out (engine.cpp).
    void ReportBudgetStop();

    TPDF417_Embedded_OptMode Options{};
    T_Embeded_Grade CurrentGrade;

    // engine.cpp
    bool SafePDFDecode();
    int SafePDFDecodeSIndex(const TSIndex& s);
    int SafePDFFindCorners(const TSIndex& s);
    int PDFFindCornersIC(int mode, bool);
    void ClearMultiResults();

    // locate.cpp
    void PDFFindCorners_MT(bool backwardToo);
    // Reads the samples `window` of a line (the whole line: 0 .. GetLineEnds) into the hit lists; with
    // `spans`, also the samples of the whole forward line each hit covers.
    // With `lanes`, the whole line is the one sampled into `lane` of them, its edges found there.
    void PDFFindStartStop(int line, bool backwardToo, SampleSpan window, std::vector<SampleSpan>* spans,
                          const TBarLanes_PDF417* lanes = nullptr, int lane = 0);
    // Samples `window` of the line into out; the number of samples (none: 0).
    int SampleFinderLine(int line, SampleSpan window, int* out);
    int AverageBrF(float c1, float r1, float c2, float r2);
    // AverageBrF of two lines, each given as its c1, r1, c2, r2, into out.
    void AverageBrPair(const float* first, const float* second, int* out);

    // outline.cpp
    int PDFFindCorners();
    bool MarginLeft();
    bool MarginRight();
    void Margin(TVECTOR& line, float step, float width, bool lengthMode);
    void TruncLine(T_VECTORS& lines);
    void CalcRegions();
    bool GetCornersByLines(int i, bool allowCompact);
    bool GetCornersBy_L_Lines(int i);
    bool GetCornersBy_R_Lines(int j);
    // `pairFiled`: start line i's pairing with a stop line gave a candidate.
    bool GetCornersBy_L_Lines_Compact(int i, bool pairFiled);
    void RecalcOutCorners(float width);
    int Check_OutCorners_Geometry();
    bool FindOutCornersInMultiResults();
    void CorrectTerminator(TVECTOR& line, float width, float fraction, int k);
    void CorrectTerminator_1(TVECTOR& line, float width);
    void CorrectTerminator_2(TVECTOR& line, float width);
    // A compact symbol's right corners: p3 := p0 + top and p2 := p1 + bottom, (row, column) offsets, in
    // every corner record of the candidate.
    void RecalcTruncatedRightCorner(TCPOINT top, TCPOINT bottom);
    // The loaded compact candidate's top and bottom edges followed in the image from its start line: the
    // unit (row, column) directions of the edge from p0 and of the edge from p1; false when either edge
    // could not be followed (or the decode was stopped).
    bool FollowedCompactEdges(TCPOINT (&dir)[2]);
    // The loaded compact candidate's right side moved along its followed edges; true when that moved the
    // right side by a module or more.
    bool FollowCompactEdges();

    // indicators.cpp
    bool GetRC_on_Corners(int& rows, int& columns, int& ecLevel);
    bool Find8Bars(int level, int steps, int r0, int c0, int r1, int c1, int& outR, int& outC);
    bool Find8BarsR(int level, int steps, int r0, int c0, int r1, int c1, int& outR, int& outC);
    template <typename Walk> void WalkPixels(int r0, int c0, int r1, int c1, Walk walk) const;
    int DecodeLevels17(float* minContrast);

    // sample.cpp
    int DecodeWord17(int cluster, float aspect, float spread, float& r1, float& c1, float& r2, float& c2);
    int GetLevs(int scale, int r1, int c1, int r2, int c2, int pr, int pc, int ar, int ac, bool half);
    int Weight(float r1, float c1, float r2, float c2, float len, int stopAt = INT_MAX);
    // With beat set, a line that cannot score above it may answer any score at or below it.
    int AverageGrad(const TVECTOR& segment, float width, int beat = INT_MAX);
    // Counts AverageGrad's samples against the budget without reading them.
    void ChargeAverageGrad(const TVECTOR& segment);

    // grid.cpp
    int PDFFindCornersIXYXY_HG();
    int PDF417_RS_Decode(int dataCount, int ecCount);
    // Reads the column after `boundary` (one codeword step on) as a right row indicator of the symbol
    // just decoded: 1 when most rows hold the indicator the symbol's size and level call for (it is a
    // full symbol), 0 when not, -1 when stopped. `boundary` moves to that column's far boundary.
    int FollowRightIndicator(TVECTOR& boundary, TCPOINT topStep, TCPOINT bottomStep, float aspect, float mw,
                             int pass, bool bottomUp);
    void ClearMatrix(bool all);

    // result.cpp
    int PDFDecode_On_Corners();
    void ConvertAllTPoints();
    void ResultToInfo(T_Embeded_Info* info);
    void CheckResults();
    bool CornersIn(const T_TM_CORNERS& candidate, const float* quad) const;
    // Whether the loaded candidate's start or stop side lies inside a symbol already decoded in this
    // decode: its start line paired with another symbol's stop line, or the other way round.
    bool SideInMultiResults() const;

    // grade.cpp
    void Sav_Grade();
    void Rest_Grade();
    void Test_Grade_Afrter();
    void Test_Grade_Line(int r1, int c1, int r2, int c2, int n);
    void Test_Grade_Afrter_QZoneUpDown(TNCORNERS corners);

    int ResultCode = -1;
    int BreakReason = 0;
    bool Grading = false;
    int BarLevel = 0;
    std::unique_ptr<TBarCols_PDF417> BarCols;
    // Hits of the backward orientation, found on the forward scan's edge lists read from the other end
    // and used when that orientation's turn comes.
    std::unique_ptr<TBarCols_PDF417> BackCols;
    // Edge lists of eight finder lines at a time: coarse lines, and lines between two of them.
    std::unique_ptr<TBarLanes_PDF417> Lanes, BetweenLanes;
    T_POINTS BackStartPoints, BackStopPoints;
    // Hits of a coarse finder line, held until the lines before it in reading order are read.
    T_POINTS HeldStartPoints, HeldStopPoints, HeldBackStartPoints, HeldBackStopPoints;
    std::unique_ptr<T_Calc_Grade> GradeCalc;
    T_RS RS;
    TConvert Convert;
    T_TM_CORNERS LineCorners, OutCorners, Corners;
    int ECCount = -1, DataCount = -1, Columns = -1, ECLevel = -1, Rows = -1;
    int CodewordMatrix[MatrixRows][MatrixCols];
    float CellStartRow[MatrixRows][MatrixCols];
    float CellStartColumn[MatrixRows][MatrixCols];
    float CellEndRow[MatrixRows][MatrixCols];
    float CellEndColumn[MatrixRows][MatrixCols];
    T_POINTS StartPoints, StopPoints;
    T_VECTORS StartLines, StopLines;
    T_TM_VECTORS StartLinesTM, StopLinesTM;
    bool CompactCandidate = false;
    int Levels17[17] = {}, LevelMax17[17] = {}, LevelMin17[17] = {};
    TCORNERS ReportCorners;
    static constexpr int SavedGradeCapacity = 20;
    T_Embeded_Grade SavedGrades[SavedGradeCapacity];
    T_Embeded_Grade LineGrades[11];
    T_Embeded_Grade RowGradeA, RowGradeB;
    int SavedGradeCount = 0;
    bool CornersKnown = false;
    int Corrections = -1;
    std::unique_ptr<TBreakReasonClass> BreakSource;
    T_Recalc_PDF417 Recalc;
    TMultiInfo* HandleResults = nullptr;
    T_Embeded_Info BadResult, CurrentResult;
    TMultiCorners Candidates;
    bool CornersCopied = false;
    // A compact candidate that fails after its row indicators gave its size is tried again with its edges
    // followed (FollowCompactEdges) at every scan setting. One whose size vote failed is tried again only
    // when this is set, at the last scan setting: at an earlier one it is often the start line of a full
    // symbol whose stop pattern a later setting finds, and its second read, on a size the indicators did
    // not agree on, took 3.6 times the whole decode of a small image of one symbol.
    bool FollowUnsizedCompact = false;
    // Largest gap, in scan lines and pixels along the line, between hits chained into one line; set
    // by each decode from its scan step.
    int DistBetweenRows = 4;
    void SetDistBetweenRows(int v) { DistBetweenRows = v < 5 ? 4 : v; }
    // Pixel reads left to this decode for the work on candidates (indicator walks, line integrals,
    // codeword sampling): a share per image pixel, so that no content makes a decode much slower than the
    // finder's scan of an image of its size. Once spent, the remaining candidates are not examined.
    long long SampleBudget = 0;
    void StartSampleBudget(int rows, int cols);
    // Whether the budget is spent; asked where work would be left undone, so that a decode that left
    // some says so (BudgetStopped, reported as break reason "Terminated").
    bool OverBudget() {
        if (SampleBudget >= 0) return false;
        BudgetStopped = true;
        return true;
    }
    bool BudgetStopped = false;
    // The options handles made on this engine (the first included), freed with it.
    std::vector<struct TPDF417_Decoder_I*> Handles;

  private:
    void StopGrading();
    int* Line() { return LineBuffer.get(); }
    friend class T_Rows;
};
