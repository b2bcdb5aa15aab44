#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PDF417/convert.h"
#include "PDF417/reed_solomon.h"
#include "linear/databar/composite_rows.h"
#include "linear/databar/records.h"
#include "linear/linear_types.h"
#include "linear/postal/postal_types.h"
#include "linear/postal/usps.h"
#include "linear/quality.h"
#include "linear/result.h"
#include "linear/runs.h"
#include "zembra/linear.h"

struct T_L_Options;

constexpr int kMaxSamples = 16000;          // a profile: A + B + 1 of the largest image diagonal, capped
constexpr int kMaxBorders = 8000;           // one border per profile swing
constexpr int kMaxEdges = 300;              // edge list and element widths of one line
constexpr int kMaxItems = 300;              // edges of one row or column in the bar search
constexpr int kMaxEdgePos = 8000;           // edge positions of one line
constexpr int kMarkRows = kMaxRows / 4 + 1; // one mark cell per 4 x 4 pixels
constexpr int kMarkCols = kMaxCols / 4 + 1;
constexpr int kMaxRegions = 90;
// Start positions a non-zero SmartMode may search in one decode (see SearchCredit). Such a mode searches
// every position of a run, where an exact element count checks one: on noise and stripes every line
// and every weak-edge retry dispatches a long run, dozens of times the work of the line itself.
// The base is one line of the most elements a line of the image can hold, retried to its end, so that a
// small image (a crop of a few rows holds one line) searches as without a bound; a line holds at most
// one edge per sample, and no line of the image has more samples than its rows and columns together.
// The scan grid over the region of interest adds a share per sample, fixed when the decode starts: the
// lines read because of what an image shows (the bar directions found in each segment, second
// readings, inspection lines of a read) add none, so the bound grows with the region scanned and the
// scan step and not with the content. Lines on paper leave their share to the lines with symbols;
// lines of noise, texture or stripes spend it. Lower is faster on noise; higher lets a symbol in long
// dense runs take more retries before the credit ends them.
constexpr long long kSearchCreditPerSample = 6;
// The gap before an add-on (7 to 12 modules) is at least this many times as wide as the guard bar on
// either side of it (one module): a test of three widths that most wide elements of a line fail.
constexpr float kAddOnGapBars = 3;

// The linear decoder: one per Connect_L_Decoder, holding every buffer of a decode. Its operations are
// spread over one file per stage of the pipeline.
struct T_L_Decoder {
    // Image view.
    int rows = 0;
    int cols = 0;
    unsigned char** image = nullptr;
    // Rows RowStride bytes apart in one buffer, as most callers pass them: a sample may then reach pixels
    // of neighbouring rows by fixed offsets.
    uint8_t UniformRows = 0;
    std::ptrdiff_t RowStride = 0;

    // Mark grid: cell (r / 4, c / 4) is non-zero inside an accepted symbol.
    uint8_t MarkGrid[kMarkRows][kMarkCols];
    uint8_t AnyMarked = 0;              // some cell is marked: until then no sample needs its cell looked up
    AbsPos MarkedFirst{}, MarkedLast{}; // the least and greatest cell row and column marked

    // Result store.
    int ResCount = 0;
    int RejReason = 0;
    int BReason = 0;
    T_Result Results[kMaxResults];

    // Current read, written by the symbology decoders.
    char Text[256];
    int TextLen;

    // Corners of symbols of another type met while one type code is requested.
    int ForeignCorners[kMaxResults][8];

    // Option block, clamped at every decode.
    int Count, TypeMask, TypeCode, ReservedOpt, ParamQ, CheckSumI25, CheckSumC39, CheckSumCB, EC_Factor,
        QuietZone, ColBeg, ColEnd, RowBeg, RowEnd, SmartMode, PharmacodeDir, ScanDir, ScanStep, FullASCII,
        TADFNum, Color;

    // Line state.
    uint8_t EdgePolarity; // 1 when element 0 of the widths is a bar
    uint8_t Reversed;     // the decoder read the run right to left
    int TADFBarCount = 0;
    uint8_t StackedMode = 0;

    // Grey profile of the current line: value (grey x 5L), row and column of each sample.
    int ScanVal[kMaxSamples];
    int ScanRow[kMaxSamples];
    int ScanCol[kMaxSamples];
    int ScanLen;

    // Segment statistics of the driver's current line.
    struct SegRecord {
        int threshold;
        int activity;
    } Segs[4];
    // The pixels of a column being segmented, and the segment histogram, kept empty between segments.
    uint8_t LinePixels[kMaxRows];
    int SegHist[256] = {};

    // Borders and edges of the current profile.
    TBorder Borders[kMaxBorders];
    int BorderCount;
    int EdgeList[kMaxEdges];
    int EdgeCount;
    int WeakBorders[kMaxBorders];
    int WeakContrasts[kMaxBorders];
    int WeakCount;
    uint64_t WeakKeys[kMaxBorders]; // sort keys of the weak ranking: contrast, then later border first

    // Element widths of the current run.
    float Widths[kMaxEdges];
    float SavedWidths[kMaxEdges];
    int ElemCount;
    float PrevWidths[kMaxEdges];

    // Bar search work.
    It_Pos_Wid ItemsA[kMaxItems];
    It_Pos_Wid ItemsB[kMaxItems];
    IndexPair ItemPairs[kMaxItems];
    IndexPair BestRun[kMaxItems];
    IndexPair CurRun[kMaxItems];
    // The gradient search's running sums across a line, one past each pixel of its stretch.
    int AcrossSums[(kMaxCols > kMaxRows ? kMaxCols : kMaxRows) + 2];

    uint8_t GradientLine; // the bar direction came from pixel gradients
    // A gradient search's other axis, tried when a line along the first reads nothing.
    TLine SecondBar;
    uint8_t HasSecondBar = 0;
    // Inspection points (column, row): line k joins point k and point k + 10.
    int InspPoints[20][2];

    float Narrowest;
    AbsPos LineBeg, LineEnd;
    uint8_t TrackExtent;
    int ExtMinRow, ExtMaxRow, ExtMinCol, ExtMaxCol;

    // Candidate regions of the block search.
    TBlockRecord BlockList[kMaxRegions];
    TScanlineInfo Regions[kMaxRegions];

    // Postal and four-state decoders.
    TDecodeUSPS Usps;
    int barEnds[kMaxEdges + 2][2]; // (column, row) of each bar end: bar k's upper end at 2k, lower at 2k+1
    int barLength2[kMaxEdges / 2 + 1];
    TForBarInks inks;
    TBarExtent barExtentsPN[kExtentsPN];
    TBarExtent barExtentsIMB[kExtentsIMB];
    double crossPoints[kMaxPostalBars][2];
    int fitPoints[2 * kMaxPostalBars][2];
    unsigned char BarStates[kMaxPostalBars];
    int SortedLengths[kMaxPostalBars][2]; // (squared length, bar index), longest first
    uint8_t BitsTADF[200];

    // Edge positions of the current run (one more than its elements) and the symbol span in it.
    float EdgePos[kMaxEdgePos];
    int EdgePosCount;
    int SpanFirst = 0;
    int SpanLast = 0;

    // Per-character measurements of the width decoders.
    float charWidth[kMaxEdges];
    float charBarWidth[kMaxEdges];
    int charBarModules[kMaxEdges];
    float charEdgeDist[kMaxEdges][4];
    float charThreshold[kMaxEdges];
    float charMaxNarrow[kMaxEdges];
    float charMinWide[kMaxEdges];
    uint8_t charValue[kMaxEdges];
    uint8_t digitValue[kMaxEdges];
    float sumWideBar, sumWideSpace, sumNarrowBar, sumNarrowSpace;
    int cntWideBar, cntWideSpace, cntNarrowBar, cntNarrowSpace;

    int Hist[256];

    // First read of the symbol being confirmed.
    char FirstText[256];
    int FirstLen;
    uint8_t FirstCheck;

    // DataBar and composite decoders (src/linear/databar/). Slot s keeps the total width and the pair sums
    // of the finder or character read into it last; the vote records, one per symbol length in
    // characters, gather the characters of the rows read over a series of crossing lines.
    float RSSSlotTotal[kRssSlots];
    float RSSSlotPairs[kRssSlots][12];
    T_Search_RSS_E_ww RSSVotes[kRssLengths];
    int RSSRowKeys[kRssKeys];    // finders (and DataBar-14 row kind) of the row read last
    uint8_t RSSRowRepeat;        // the row just read has the keys of the row before it
    int RSSLinked;               // the symbol announces a linked 2D component
    uint8_t CompositeReread;     // the driver re-reads a component's lines between its corners
    uint8_t RSSFlankTrimmed = 0; // the run is read without a dark flank at an end (dispatchDataBar)
    uint8_t RSSNarrowFlank = 0;  // kNarrowFlankFirst | kNarrowFlankLast: ends of the run given up beside a
                                 // space no wider than a guard space (dispatchDataBar)
    int CompositeState = 0;      // 0 none, 1 looking for a component, 2 reading it
    TStackedQ StackedQ;
    TStackedCorners StackedCorners;
    // Composite component read: size votes, codeword votes and the codeword layer that corrects and
    // converts them.
    T_ViM CompositeVotes;
    int CompositeColumns = -1, CompositeRows = -1, CompositeVariant = -1;
    int VariantVotes[M_Count];
    int DirectionCounter = 0;          // below 0: rows read along the scan line, above 0: against it
    bool CompositeRowFromLeft = false; // the line's codeword gathering read a row from its left end on
    T_RS CompositeRS;
    TConvert CompositeConvert;
    float MeasQuality = 1; // lowest measuring quality since the last reset
    int ReLines[600][4];   // lines between a component's corners: start row, column, end row, column
    int ReLineCount = 0;
    float CompositeStep = 1;
    // The row layouts of the current line, the sizes its rows fit and the rows of the line that voted last.
    TRowType RowTypes[rtCount] = {};
    int LineMatrixType[M_Count] = {};
    TSav MSav[rtCount];

    // Shifts of a symbol's row ends between crossing lines, which turn the crossing direction.
    int NewCross[kNewCrossMax][3]; // column shift, row shift, distance from the crossing direction
    int NewCrossHist[kNewCrossMax + 2];
    int NewCrossCount;

    // Edge window: edges outside [WinFirst, WinLast] are ignored while WinOn.
    int WinFirst = 0;
    int WinLast = kMaxSamples;
    uint8_t WinOn = 0;

    int AdditionOption = 1;

    ParamQuality PQ;
    LINEAR_POSTAL BarInfo;

    // Texts of the inspection lines handed out through LINEAR_SCAN_LINE.
    char LineTexts[kMaxResults][kInspectLines][256];

    // Every options handle made on this decoder.
    std::vector<T_L_Options*> Registry;

    T_L_Decoder() = default;
    T_L_Decoder(const T_L_Decoder&) = delete;
    T_L_Decoder& operator=(const T_L_Decoder&) = delete;

    // Lifetime and options (decoder.cpp).
    void AddOption(T_L_Options* o) { Registry.push_back(o); }
    void RemoveOption(T_L_Options* o);
    void InitBits(int rows, int cols, unsigned char** rowPointers);
    void setCount(int v) { Count = (v >= 1 && v <= kMaxResults) ? v : 1; }
    void setTypeCode(int v);
    void setParamQ(int v) { ParamQ = v == 1; }
    void setCheckSumI25(int v) { CheckSumI25 = v == 1; }
    void setCheckSumC39(int v) { CheckSumC39 = v == 1; }
    void setCheckSumCB(int v) { CheckSumCB = v == 1; }
    void setFullASCII(int v) { FullASCII = v == 1; }
    void setQuietZone(int v) { QuietZone = (v >= 4 && v <= 18) ? v : -1; }
    void setPharmacodeDir(int v) { PharmacodeDir = (v >= 0 && v <= 5) ? v : 0; }
    void setScanDir(int v) { ScanDir = (v >= 0 && v <= 2) ? v : 2; }
    void setScanStep(int v) { ScanStep = (v >= 1 && v <= 20) ? v : 8; }
    void setTADFNum(int v) { TADFNum = (v >= 20 && v <= 99) ? v : 65; }
    void setEC_Factor(int v) { EC_Factor = v; }
    void setSmartMode(int v) { SmartMode = v; }
    void setColor(int v) { Color = v; }
    void setColBeg(int v) { ColBeg = v; }
    void setColEnd(int v) { ColEnd = v; }
    void setRowBeg(int v) { RowBeg = v; }
    void setRowEnd(int v) { RowEnd = v; }

    int getParamQ() const { return ParamQ; }
    int getCount() const { return ResCount; }
    int getRejReason() const { return RejReason; }
    int getBReason() const { return BReason; }
    bool validResult(int i) const { return i >= 0 && i < ResCount; }
    int getRReason(int i) const { return validResult(i) ? Results[i].RReason : -1; }
    int getBtype(int i) const { return validResult(i) ? Results[i].Btype : -1; }
    int getLength(int i) const { return validResult(i) ? Results[i].Length : -1; }
    char* getResDecode(int i) { return validResult(i) ? Results[i].Text : nullptr; }
    int* getRects(int i) { return validResult(i) ? Results[i].Rects : nullptr; }

    void setRejReason(int v) { RejReason = v == RR_NO_QUIET_ZONE ? 0 : v; }
    void RowColToArea(int& row, int& col) const;
    // row and col lie inside the image.
    uint8_t Marked(int row, int col) const { return MarkGrid[row >> 2][col >> 2]; }
    void savelinewid();
    void restorelinewid();

    // Scan-line driver (driver.cpp).
    bool shline();
    bool shline_STD();
    bool shline_PN(); // postal_driver.cpp
    int LastPostalType = 0;
    int getSpos(int& n, int seg, bool horiz, int pos, int start, int end);
    // Reads the segments of one line named in `segments` (bit i: segment i); answers true when Count is
    // reached. `symbolLike` gets the bits of the segments that read and of those crossed by the
    // symbol-like runs their lines met.
    bool scanSegments(int line, bool horiz, int start, int end, int seg, int savedMask, int& foreign,
                      unsigned segments, unsigned& symbolLike);
    // Set when a line read since the flag was cleared gave a read; the rows and columns spanned by the
    // symbol-like runs (of lines not crowded with other strokes) handed to the decoders since then.
    uint8_t SawSymbolLike = 0;
    AbsPos SymbolLikeFirst{0, 0};
    AbsPos SymbolLikeLast{-1, -1};
    // Per family and coarse line (the centre line in the middle, the lines either side of it outward): the
    // segments a line beside it reads. Room for half the longest image side at the closest coarse spacing
    // (4 pixels), on both sides.
    static constexpr int kCoarseReach = (kMaxCols > kMaxRows ? kMaxCols : kMaxRows) / 2 / 4 + 1;
    uint8_t CoarseSegments[2][2 * kCoarseReach + 1];
    // 1 stored and Count reached, 0 go on reading the bar, -1 the bar gives no more symbols.
    int readBar(const TLine& bar, int thr, int savedMask, int& foreign);
    // A symbol read on a row or column across slanted bars (`bars`, the direction across them) goes on
    // past one of its ends: the line meets the end bar where that bar ends, and beside the quiet zone
    // the read found there, a little way along the bars, lie further bars.
    bool goesOnPastBarEnds(const TLine& bars) const;
    // How far the bar of the read between edges EdgePos[e] and EdgePos[e + 1] stays dark from the line
    // along the bars one way (side +1) or the other (-1): up to `limit` pixels, `limit` when it reaches
    // the image's edge still dark. `level` is set to the grey between its ink and the paper beside it,
    // `at` to its darkest sample on the line.
    int barReach(const TLine& bars, int e, int side, int limit, int& level, int& at) const;
    void gradeLine(int decodeValue, float decodability, int line, int length);
    int decode(TLine line, int thr, float& decodability, bool& quietZoneOk, bool& checkOk, int& length);
    // Cuts LineBeg..LineEnd to the stretch of 2 x reach + 1 samples around the bar point (x, y) that a
    // bar's line is read over; false (and the line kept whole) when the line is no longer than that.
    bool clipToReach(const TLine& bar, int reach);
    // Samples LineBeg..LineEnd, finds its edges and reads it (the body of decode).
    int readProfile(int thr, float& decodability, bool& quietZoneOk, bool& checkOk, int& length);
    // The profile being read is cut short of the whole line at its first (ClipFirst) or last (ClipLast)
    // end; RunAtClip is set when a run handed to the decoders reached such an end, so that the whole
    // line must be read.
    uint8_t ClipFirst = 0, ClipLast = 0, RunAtClip = 0;
    // makelin, and on a line with a symbol-like run that did not read, makelin on its second reading.
    int readLine(int limit, int length, float& decodability, bool& quietZoneOk, bool& checkOk);
    int decode(int x1, int y1, int x2, int y2, int firstW, int lastW, int thr, float& decodability,
               bool& quietZoneOk, bool& checkOk, int& length);
    int scanLine(int thr, int& best, int firstW, int lastW);
    bool choiceRes();

    // Scan-line geometry and sampling (sampling.cpp).
    // A pixel held inside the image: side points of the band sampler and the gradient estimates reach a
    // few pixels beyond the line they follow.
    uint8_t pixel(int row, int col) const {
        row = row < 0 ? 0 : row >= rows ? rows - 1 : row;
        col = col < 0 ? 0 : col >= cols ? cols - 1 : col;
        return image[row][col];
    }
    // A walk down a column leaves a row, and on a wide image a memory page, at every step, where the
    // processor's own prefetching stops: the pixel a walk will read kPrefetchAhead steps on is asked for
    // early. Further ahead costs cache room and misses more on a line that bends.
    static constexpr int kPrefetchAhead = 48;
    void prefetchPixel(int row, int col) const {
        row = row < 0 ? 0 : row >= rows ? rows - 1 : row;
        col = col < 0 ? 0 : col >= cols ? cols - 1 : col;
        __builtin_prefetch(image[row] + col);
    }
    void storeSample(int i, int row, int col, int scale);
    bool getLineLimits(TLine line);
    bool useBandSampler(int a, int b) const;
    int getScanLine();
    int getScanLine_45();
    int getScanLine_oth();
    int getScanLine(int x1, int y1, int x2, int y2, int ext1, int ext2, int& len);
    int getScanLine_45(int x1, int y1, int x2, int y2, int ext1, int ext2, int& len);
    int getScanLine_oth(int x1, int y1, int x2, int y2, int ext1, int ext2, int& len);
    int plainSample(AbsPos beg, AbsPos end, bool segment);
    int bandSample(AbsPos beg, AbsPos end);
    void extendSegment(int x1, int y1, int x2, int y2, int ext1, int ext2, int cap, AbsPos& beg,
                       AbsPos& end) const;

    // Edge search (edges.cpp) and symbol corners (corners.cpp).
    bool searchborders(int thr, int len);
    // Whether a sample in first..last lies in a symbol already read.
    bool crossesMarked(int first, int last) const;
    // The profile's rises and falls, a bit per sample (edges.cpp).
    static constexpr int kSlopeWords = (kMaxSamples + 63) / 64 + 1;
    uint64_t RiseBits[kSlopeWords];
    uint64_t FallBits[kSlopeWords];
    // Second reading of a line that did not read: the profile sharpened, with its local bar and space
    // envelope; restoreProfile puts back the profile as sampled for grading.
    void prepareSecondReading();
    void restoreProfile();
    int ScanOrig[kMaxSamples];
    int EnvLow[kMaxSamples];
    int EnvHigh[kMaxSamples];
    int WideSpan[kMaxSamples];   // the wider envelope's low, then its span (high - low)
    int WideHigh[kMaxSamples];   // the wider envelope's high, then the envelope's high heads (scratch)
    int EnvScratch[kMaxSamples]; // the envelope's low heads (scratch)
    uint8_t LocalSwings = 0;     // searchborders judges swings against EnvLow..EnvHigh
    static bool search(const int* list, int n, int value, int& position);
    // The last of samples s[stop..from] not yet past level v, counting down from `from`: not above it in a
    // swing rising to a maximum, not below it in one falling to a minimum; stop - 1 when every one is past
    // it (from when from < stop). One sample a step, or eight (only where HasWideVectors()).
    static int swingCrossing(const int* s, int stop, int from, float v, bool toMax);
    static int swingCrossingWide(const int* s, int stop, int from, float v, bool toMax);
    bool searchcorners(TLine line, AbsPos first, AbsPos last, AbsPos* corners);
    void searchborder(TLine dir, AbsPos start, int& row, int& col);

    // Element widths and dispatch (widths.cpp).
    int makelin(int& limit, int length, float& decodability, bool& quietZoneOk, bool& checkOk);
    // Hands the run to the decoders of `mask` (types of TypeMask) in their fixed order.
    int dispatch(int mask, int limit, float& decodability, bool& checkOk);
    // Answers false when no weak border is left; else `position` is the place of the re-admitted border,
    // or -1 when it merged into the edge beside it and the edge list came out as it was.
    bool readmitWeakBorder(int length, int& position);
    void successTail(int result, int limit, int runStart, int o, bool& quietZoneOk);
    // Adds the bar between the line's end and its first (or last) edge when the line starts (ends) dark
    // on the image border: a bar cut by the image edge.
    bool clippedBar(bool dark, bool atStart);
    int CutLead = 0;  // element 0 of the line is such a cut bar
    int CutTrail = 0; // so is its last element
    int LineElemCount = 0;
    uint8_t SymbolCut = 0; // the read symbol's first (1) or last (2) edge is the line's end
    // An end of the read symbol is cut, or has less than its quiet zone, where the line leaves the image
    // through a side: a long edge the line runs along rather than the edge across its way.
    uint8_t EndAtSide = 0;
    // Start positions the decoders may still search under a non-zero SmartMode: every run handed to
    // the decoders takes its element count (widths.cpp). A line's first run is never refused, but once the
    // credit is spent no weak-edge retry or second reading is read.
    long long SearchCredit = 0;
    bool creditSpent() const { return SmartMode != 0 && SearchCredit <= 0; }
    int LongestRun = 0; // elements of the longest run the last makelin handed to the decoders
    int QuietRun = 0;   // the same of the runs with paper beside them (symbol-like runs)
    float QuietRunFirst = 0, QuietRunLast = 0; // the samples of the first and last edge of that run
    // Samples of the caller's quiet zone kept before and after the read symbol on the line (-1: none
    // measured): how far the inspection lines reach beyond the symbol.
    float QuietReachFirst = -1;
    float QuietReachLast = -1;
    int quietFactor() const;
    // Separators of a line's elements while EAN/UPC symbols or add-ons are enabled: the plain ones, the
    // quiet zones beside a guard or after an add-on, and not the gap between a main symbol and its add-on.
    // `plain` is handed the same but the quiet zones that only an EAN/UPC guard or add-on makes, and
    // eanOnly[e] is set at each of those.
    void gatherEanSeparators(float splitLimit, float gapLimit, bool eanQuiet, bool addOns,
                             linearruns::RunChooser& runs, linearruns::RunChooser& plain, uint8_t* eanOnly);
    // Element e is kGuardQuiet modules of a guard of three one-module elements beside it (step 1: after
    // it, -1: before it).
    bool guardBeside(int e, int step) const;
    // Element e is the quiet zone after an add-on, on either side of it; gaps[k] marks the gaps before an
    // add-on among the line's elements.
    bool closesAddOn(int e, const uint8_t* gaps) const;
    int extentTest(int result, bool pharma);
    bool onImageBorder(int sample) const;
    bool nearImageBorder(int sample) const;
    // The line leaves the image through a side at sample 0 or ScanLen - 1: it runs more along the rows
    // than the columns and leaves through the first or last column there (or the same with rows and
    // columns exchanged), so the image goes on beside the line beyond that end.
    bool leavesThroughSide(int sample) const;
    // The run reaches the line's first (or last) element, and that end of the line is the image edge.
    bool runAtImageEdge(bool runAtLineEnd, bool first) const;
    void defBorder(AbsPos& first, AbsPos& last) const;
    bool WmakeHist(const int* histogram, int divisor, int& out) const;
    bool makeHist(int n, const int* histogram, int& out) const;
    // The same when every level outside least..most is known to be empty.
    bool makeHist(int n, const int* histogram, int least, int most, int& out) const;

    // Bar search (barsearch.cpp).
    TLine searchbar(int beg, int end, int line, bool alongRow, int thr);
    int binpos(bool& firstRising, int beg, int end, int line, It_Pos_Wid* items, int thr, bool alongRow);
    int getItems(bool firstRisingA, int countA, bool firstRisingB, int countB);

    // Acceptance geometry and mark grid (geometry.cpp).
    static bool Lin(const int* a, const int* b);
    static bool isCross(AbsPos p1, AbsPos p2, AbsPos p3, AbsPos p4);
    bool crossesCorners(const int* corners, AbsPos a, AbsPos b) const;
    bool markedPoint(AbsPos p) const;
    bool isCrossBarcodeLine(AbsPos a, AbsPos b) const;
    bool isCrossCornsTemp(int n, AbsPos a, AbsPos b) const;
    bool isCrossBarcodeBarcode(const int* corners) const;
    bool isUniteBarcodeBarcode(const int* corners) const;
    static int checkCorners(int type, const AbsPos* corners);
    // The segment runs from one image border to the opposite one (a side of a crop a few rows high).
    bool crossesImage(AbsPos a, AbsPos b) const;
    int defInspectBand(AbsPos a, AbsPos b, const AbsPos* corners, bool first, int n, int& line);
    void MarkRect(const int* corners);

    // Code 128 (code128.cpp).
    int decodeCode128(float& decodability, bool& checkOk);
    bool decodeStartStopCode128(bool& reversed, int& startIndex, int& stopIndex, int& startSet);
    int decodeStartStopSymbCode128(int index, int slot, bool reversed, bool isStart);
    int decodeSymbCode128(int index, int slot, bool reversed);
    void interp128(const unsigned char* values, int count, unsigned char startSet);
    bool measure128(int index, bool reversed, float* S, float* barSum, float* e) const;
    void store128(int slot, float S, float barSum, const float* e, int barModules);
    float decodability128(int m) const;

    // Code 39 and Codabar (code39_codabar.cpp).
    int decodeCode39(float& decodability, bool& checkOk);
    int decodeCodabar(float& decodability, bool& checkOk);
    // 1 with the character's pattern, 0 when its elements are unevenly printed.
    int decodeCode39CodabarSymb(int kind, int index, int slot, bool lowBitFirst, int& pattern);
    void clearClassStats();
    // Counts one element of character `slot` into the narrow/wide statistics of the symbol and of the
    // character; answers its class: 0 wide bar, 1 wide space, 2 narrow bar, 3 narrow space.
    int tallyElement(int slot, float w, bool wide, bool bar);
    bool widthFollows(int slot) const;
    float narrowWideDecodability(int lastSlot) const;
    void interp39(int data);
    static bool luhnOk(const char* digits, int count);

    // Interleaved 2 of 5 (i25.cpp).
    int decodeInterleaved(float& decodability, bool& checkOk);
    int subdecodeInterleaved(float& decodability, bool& checkOk);

    // EAN-13, UPC-A, EAN-8 and UPC-E (ean_upc.cpp).
    int decodeEAN13(float& decodability, bool& checkOk);
    int decodeEAN8(float& decodability, bool& checkOk);
    int decodeUPCE(float& decodability, bool& checkOk);
    int subdecodeUPCE(bool reversed, bool& checkOk);
    bool patternEAN(int first, int h);
    bool patternUPCE(int first, bool reversed);
    int decodeSymbEAN(bool barFirstForward, int index, int slot, unsigned char& parity);
    // The width of the four elements from `index` on: one EAN/UPC digit.
    float digitWidth(int index) const {
        return Widths[index] + Widths[index + 1] + Widths[index + 2] + Widths[index + 3];
    }
    bool guardPairs(int from, int pairs, float S, int slot, int distOffset);
    // First element of the symbol of L elements in the run, or -1.
    int searchEanPosition(int L, int kind);
    // The run is a symbol of L elements, its gap and part of an add-on cut by the image edge.
    bool cutAddOnRun(int L, int kind) const;
    // Where the cut add-on of the last symbol read so lies in its run: 1 before it (the run's first
    // element), 2 after it (the run's last); 0 when the symbol was read otherwise.
    uint8_t CutAddOnSide = 0;
    int decodeEANHalves(int L, int h, int kind, float& decodability, bool& checkOk);
    bool readUpceDigits(int first, bool reversed);
    float eanDecodability(const int* guards, const int* dists, int guardCount, int firstDigit, int lastDigit,
                          int h) const;
    bool readEanHalves(int first, int h, int kind, bool& checkOk);
    float eanMainDecodability(int h) const;
    float upceDecodability() const;
    // The text of the UPC-E digits read at `first`: the UPC-A form, or 0, the six digits and the check.
    int upceText(int first, bool upcA, bool& checkOk);
    unsigned char upceParity = 0;
    // Ink spread of the symbol being read, in modules added to each bar, measured on its guard bars.
    float InkSpread = 0;
    float guardSpread(const int* bars, const float* modules, int count) const;

    // EAN/UPC add-ons (ean_addon.cpp).
    int decodeEAN13Ex(float& decodability, bool& checkOk);
    int decodeUPCEEx(float& decodability, bool& checkOk);
    int subdecodeUPCEEx(bool reversed, int first, bool& checkOk);
    bool patternEx(int first, int N);
    bool patternExR(int first, int N);
    bool CheckEx(int N);
    // The wide space at element e lies between a main symbol and its add-on: an add-on guard on one side
    // of it and the main symbol's guard on the other, in either reading direction.
    bool addOnGapAt(int e);
    // The main symbol's guard lies on one side of element e and an add-on's guard on the other, whatever
    // follows the add-on's guard.
    bool addOnGuardBeside(int e) const;
    // Guard and digits of an N-digit add-on after a main symbol of `mainEnd` elements; appends the digits.
    bool readAddOn(int mainEnd, int N);

    // Candidate regions (regions.cpp): the number of valid Regions, at most limit - 2.
    int Mark_Regions(int colBeg, int rowBeg, int colEnd, int rowEnd, int limit);
    static void blockDirection(int Sx, int Sy, int Cx, int Cy, int& dR, int& dC);
    int transitionScore(int R, int C, int dR, int dC) const;
    void refineBlock(TBlockRecord& block) const;

    // Pharmacode (pharmacode.cpp).
    int decodePHARMA(float& decodability, bool& checkOk);

    // Code 93 (code93.cpp).
    int decodeCode93(float& decodability, bool& checkOk);
    int subdecodeCode93(float& decodability, bool& checkOk);
    int decodeCode93Symb(int kind, int index, int slot, bool lowBitFirst, int& pattern);
    void interp93(int data);
    float decodability93(int lastSlot) const;
    float charSums93[kMaxEdges][5]; // adjacent-element sums of each Code 93 character

    // DataBar character groups (databar/values.cpp).
    static bool odd_even(const int* widths, int count, int* odd, int* even, bool outside, int& group);
    static bool odd_even_L(const int* widths, int count, int* odd, int* even, int& group);
    static bool odd_even_E(const int* widths, int count, int* odd, int* even, int& group);

    // DataBar-14 (databar/rss14.cpp).
    int decodeRSS(float& decodability, bool& checkOk);
    int decodeRSS_(float& decodability);
    int findPatternRSS(int side);
    int defineMirrorRSS();
    int defineMirrorRSS45();
    float decodeWordRSS(int* widths, int N, int start, int slot, bool backwards);
    bool CheckCSum_RSS_(const int* values, int count);
    float decodability_RSS_();
    int decodation_RSS_(const int* values, int count);
    // False for a row read without a flank (RSSFlankTrimmed) whose slots disagree on the module width (each
    // slot's total over its modules): in the widths of a line through other print the readers find such rows.
    bool rowModulesAgree(const int* slots, const int* modules, int count) const;
    // Smallest distance of the pair sums of `slots` to their module boundaries, in half modules.
    float slotDecodability(const int* slots, const int* modules, const int* pairs, int count) const;
    void writeItemText(const int* value);

    // DataBar Limited (databar/limited.cpp).
    int decodeRSS_L(float& decodability, bool& checkOk);
    int decodeRSS_L_(float& decodability);
    float decodeWordRSS_L(int* widths, int N, int start, int slot);
    bool CheckCSum_RSS_L_(const int* values, int count);
    int decodation_RSS_L_(const int* values, int count);
    float decodability_RSS_L();
    // Reads the three parts of a Limited row into `values` (-1 for a part not read); true when all were.
    bool readLimitedParts(int* values, T_Search_RSS_E_w& row);

    // DataBar Expanded (databar/expanded.cpp).
    int decodeRSS_E(float& decodability, bool& checkOk);
    int decodeRSS_E_(float& decodability);
    int findPatternRSS_E(bool ownDirection, int start, int slot);
    int defineMirrorRSS_E_(int& kind);
    int mirrorTestsE(int& kind); // the direction tests on the widths as they stand
    bool CheckCSum_RSS_E_(const int* values, int count);
    int CalcRSS_cntWord();
    float decodabilityRSS_E(int firstSlot, int count) const;
    // Finders from element `first` every 21 elements, alternating direction; their count, or -1.
    int readExpandedFinders(int first, bool ownFirst, int* finders);
    // Whether the first character of a stacked row, of module width `charModule`, was measured on the
    // row. A row opens with its guard: a bar of one module, and a space of one module after it in a row
    // of kind 2. A line that starts off the row's band (in the separator between two rows, or mid-row)
    // shows other widths there; when it entered the row inside the first character, the separator's
    // edges joined to the row's own can form a valid character of another value, which the symbol check
    // passes one time in 211. Such a character starts a module or more from where the row's does: it
    // disagrees with the finder beside it on the module width.
    bool firstCharOnRow(int kind, float charModule) const;
    // Characters from element `first`, slots from `firstSlot`; their count, or -1.
    int readExpandedChars(int first, int firstSlot, int* values, T_Search_RSS_E_w* row, int* checksum,
                          const int* weightRows);

    // DataBar Expanded data (databar/convert.cpp).
    int decodation_RSS_E_(const int* values, int count);
    void decodation_RSS_E_1(const int* dataChars, int dataCount, int method);
    void decodation_RSS_E_00(const int* dataChars, int dataCount, int method);
    void decodation_RSS_E_010x(const int* dataChars, int dataCount, int method);
    void decodation_RSS_E_0110x(const int* dataChars, int dataCount, int method);
    void decodation_RSS_E_0111xxx(const int* dataChars, int dataCount, int method);
    bool decode_compressed(const int* dataChars, int dataCount, int& cursor);
    void decode_generalpurpose(const int* dataChars, int dataCount, int, int& cursor);
    void decodation_RSS_Date(int date);
    void appendText(const char* s);
    void appendChar(char c);
    void appendDigits(int value, int digits);

    // Stacked-symbol driver (databar/stacked.cpp).
    bool shline_RSS();
    // The DataBar part of the per-run dispatch: the composite component reader while a component is
    // expected, then each DataBar decoder on the run and on the run without a dark flank at its ends.
    int dispatchDataBar(float& decodability, bool& checkOk);
    int readDataBarFlanked(float& decodability, bool& checkOk, int type);
    int readDataBarRun(float& decodability, bool& checkOk, int type);
    // The region, or a one-block region with its block's direction across the bars.
    TScanlineInfo withBlockDirection(const TScanlineInfo& region) const;
    int RecognizeRSS_ES_Cross(TScanlineInfo region, int regionIndex);
    bool SelectBordersOnScanline(int, int);
    bool CalcNewCross(TScanlineInfo& region);
    bool CalcNewCross(TScanlineInfo& region, int dRow, int dCol);
    bool AddForNewCross(int dc, int dr);
    void ClearForNewCross() { NewCrossCount = 0; }
    float meanModule(int length) const;

    // Stacked symbol result (databar/result.cpp).
    bool ProcessRSS(int type);

    // Composite component reader (databar/composite.cpp).
    int decodePDF417_(float& decodability);
    float DeltaWid(int first, int count) const;
    int PDF417_E_10(int first, int k);
    int PDF417_RAP_10(int first, bool& centre, int& number);
    int PDF417_CodeWord_17(int first, int& cluster, int& value);
    bool PDF417_V_1017(int i) const;
    bool PDF417_V_1710(int i) const;
    bool PDF417_V_1717(int i) const;
    bool PDF417_OneModule_10(int i) const;
    int PDF417_FindStartStop_Phase1();
    int PDF417_defineStartStop_Phase1(int start);
    int PDF417_defineStartStop_Phase1R(int last);
    int PDF417_Test_Phase1(int& result);
    bool PDF417_FindStartStop_Phase2(float& quality);
    bool PDF417_defineStartStop_Phase2(int start, float& quality);
    bool PDF417_defineStartStop_Phase2R(int last, float& quality);
    bool PDF417_Test_Phase2(bool& taken, float& quality);
    // The layouts of a row read forwards from `start`; qualities kept when `keepQuality`. True when a
    // left RAP or the entry after it was read.
    bool readRowForward(int start, bool phase2);
    // A right RAP closed by a one-module bar ending at element `last`, given to every layout.
    bool readRowBackward(int last, bool phase2);

    // Component above an EAN/UPC or GS1-128 symbol (databar/composite_host.cpp).
    struct HostBand {
        float x1, y1, x2, y2; // the line along the host's upper edge, reaching beyond its ends
        float nc, nr;         // unit step upwards, column and row
    };
    static bool isCompositeHost(int type);
    // The first and last strong edge on the segment (x1, y1)-(x2, y2).
    bool hostEdges(float x1, float y1, float x2, float y2, int thr, AbsPos& firstEdge, AbsPos& lastEdge);
    // The unit direction along the host's bars from lines beside the one that read it, pointing to the
    // side of the line the reading direction's left lies on.
    bool hostBarDirection(AbsPos first, AbsPos last, float module, int thr, float& bc, float& br);
    // The decoded line at `distance` pixels above the host: a type code, 32 or 33 for a component row,
    // -3 when the line has left the image.
    int readComponentLine(const HostBand& band, float distance, int thr);
    // 1 when the component was read and its text appended to Text (and `corners` take it in); 0 when
    // the band above the host holds no component; -1 when it holds one that did not decode.
    int readHostComponent(int type, int elements, AbsPos first, AbsPos last, int* corners, int thr);
    // CC-C rows (databar/composite_ccc.cpp): votes by row and column (0 and the last for the indicators),
    // and the votes of the row indicators for (rows - 1) / 3, the level with (rows - 1) mod 3, and
    // columns - 1.
    static constexpr int kCccRows = 90;
    static constexpr int kCccColumns = 32;
    int CccCode[kCccRows][kCccColumns];
    int CccCount[kCccRows][kCccColumns];
    int CccRowsVotes[30], CccEcVotes[30], CccColumnVotes[30];
    int CccLines = 0;    // lines that read a CC-C row
    uint8_t HostCCC = 0; // the band above a GS1-128 symbol may hold a CC-C component
    bool matchModules(int first, const int* modules, int count, int total) const;
    void ClearCCC();
    // One line across a CC-C row: 32 when it voted, else -1.
    int decodeCCC_();
    // 32 when the votes decode and the component's text follows "|" in Text; -1 otherwise.
    int decodeCCCMatrix();
    // The same along one upward direction (nc, nr) of the band.
    int readComponentAlong(float nc, float nr, AbsPos first, AbsPos last, float module, int* corners,
                           int thr);

    // Composite matrix decode (databar/composite_matrix.cpp).
    void ClearPDFStructure();
    int PDF417_CheckMatrixType();
    int PDF417_Decode_Matrix();
    int PDF417_GetRC_on_Corners(const AbsPos* corners);
    int PDF417_Get_LineLimits(int i, int j);
    void PDF417_ReDecode_QLines();

    // Postal and four-state decoders.
    int RecognizePostnet(int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1, int& row2,
                         int& col2, int& thickness);
    int Recognize_IMB(int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1, int& row2,
                      int& col2, int& thickness);
    int Recognize_TADF(int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1, int& row2,
                       int& col2, int& thickness);
    int decodePostNet(float& decodability, bool& checkOk);
    int decodeIMB(float& decodability, bool& checkOk, int limit);
    int decodeTADF(float& decodability, bool& checkOk, int limit);
    // Band location (postal/locate.cpp).
    int SegmentRM4SCC_IMB(TScanlineInfo region, int minCount, int nOffsets, int nAngles, int step,
                          TSegment* out);
    int SegmentRM4SCC_PN(TScanlineInfo region, int minCount, int nOffsets, int nAngles, int step,
                         TSegment* out);
    int segment(bool postnet, TScanlineInfo region, int minCount, int nOffsets, int nAngles, int step,
                TSegment* out);
    void CorrectSL(int& row1, int& row2, int& col1, int& col2);
    void CorrectSL_IMB(int& row1, int& row2, int& col1, int& col2);
    void CorrectSL_TADF(int& row1, int& row2, int& col1, int& col2);
    void correctLine(int kind, int& row1, int& row2, int& col1, int& col2);
    void BuildLine(int row, int col, int dRow, int dCol, int& row1, int& col1, int& row2, int& col2) const;
    void BuildLine_IMB(int row, int col, int dRow, int dCol, int& row1, int& col1, int& row2,
                       int& col2) const {
        BuildLine(row, col, dRow, dCol, row1, col1, row2, col2);
    }
    int recognize(int kind, int colBeg, int rowBeg, int colEnd, int rowEnd, int& row1, int& col1, int& row2,
                  int& col2, int& pitch);
    // Bar walks, line fits and ink (postal/sample.cpp).
    void searchborders_IMB();
    void getBarInks(float h, const unsigned char* states, int n);
    bool scanGeometry(int& dR, int& dC, int& M, int& L) const;
    // PostNet (postal/postnet.cpp).
    void searchborder_PN(int x, int y, int yRef, int xRef, bool up, int& outRow, int& outCol) const;
    // Four-state geometry shared by the Intelligent Mail and four-state decoders (postal/geometry.cpp).
    int centreLine(const unsigned char* states, int n);
    void readingOrder(unsigned char* states, int n);
    int outline(const unsigned char* states, int n, float w, TOutline& o);
    int quietZones(const TOutline& o);
    int bottomOffsets(const unsigned char* states, int n);
    void measureBars(const unsigned char* states, int n);
    bool evenPitch() const;
    int sortLengths(int n);
    void storeCorners(const TOutline& o);
    bool scanRunsBackward() const;
    bool defineQZ(int tx, int ty, int sx, int sy, int ex, int ey, int& steps) const;
    // Four-state Reed-Solomon layouts (postal/fourstate_correct.cpp).
    int DecodeRS_NZP(char* letters);
    int DecodeRS_AUP(char* letters);
    int Format_NZP(char* letters);

    // Scan-line measurement for grading (measure.cpp).
    void defQual(int div);
    int fillReflectance(bool reversed, int bars);
    void add_pq_init();
};
