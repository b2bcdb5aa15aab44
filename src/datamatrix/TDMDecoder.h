#pragma once

#include <atomic>

// The Data Matrix engine: one per decoder handle, owning every buffer a decode needs.
// Each pipeline stage lives in its own unit (locate, sample, correct, convert, grade);
// this header declares the whole object so that the stages can reach its state directly.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zembra/datamatrix.h"

class TDMParser;
class TDMDecoder;

// Counts the allocations through CHECK_ALLOC that failed, on every thread. Connect and options creation
// compare it before and after their own allocations: their own failure always shows; a failure on another
// thread at the same moment makes them refuse too, which is harmless.
extern std::atomic<unsigned> allocFailures;

// Writes "FAILED ALLOC!" and counts the failure when p is null; returns p.
void* CheckAllocation(void* p);
template <typename T> T* CHECK_ALLOC(T* p) {
    return static_cast<T*>(CheckAllocation(p));
}

namespace dm {

constexpr int maxDMQ = 400;                  // most records per options handle
constexpr int maxoptQ = 32;                  // options handles per decoder
constexpr int maxspotQ = 12;                 // spots kept for the flat-area search
constexpr int stacksize = 32000;             // flood-fill limit, cells or blocks stacked at once
constexpr int fillStackSize = stacksize + 4; // room past the limit for the last pushes
constexpr int textSize = 3200;               // text of one symbol: 3 identifier bytes, data, NUL
constexpr int maxImageSide = 3 * 32767;      // cell coordinates must fit the 16-bit fill stack
// Largest connect size in pixels (8192 x 8192): the work buffers take about 2.5 bytes per pixel, so
// a decoder stays under 170 MB; larger requests are refused rather than exhausting memory.
constexpr std::size_t maxConnectPixels = std::size_t{1} << 26;
constexpr int maxSymbolSide = 144; // largest ECC 200 symbol, 144 x 144 modules
constexpr int frameWidth = 12;     // paper round the image when a symbol reaches its edge
constexpr int minareasize = 25;    // smallest block of the low-resolution grid
constexpr int lomaxrow = 96;       // block grid is at most 96 x 96
constexpr int lomaxcol = 96;
constexpr int blockCountLanes = 4;  // histograms a block's pixels are counted into in turn
constexpr int lobrightQ = 63;       // last bin of the 64-bin block histogram
constexpr int brightstep = 4;       // grey levels per histogram bin
constexpr int imgstep = 12;         // block side of the pass-2 equalisation
constexpr int maxdotQ = 800;        // dots kept by the dot-peen path
constexpr int dpc = 25;             // largest dot, in cells
constexpr int pairHistSize = 100;   // dot pair distances counted
constexpr int AlreadyMarked = 1013; // ClearCBitRect: the symbol's cells were cleared before
constexpr int KInV = 48;            // near-saturation band of the pass-2 marking
constexpr int maxpattCrit = 36;     // grid fit error allowed before size-specific tightening
// Share of ink that an edge probe must see along an alternating border; the 2 x 2 dilation of
// filter 5 thickens the ink, so more is asked for after it.
constexpr float altpattdensity_noBWR = 0.13f;
constexpr float altpattdensity_BWR = 0.165f;
constexpr float equpart = 0.3f; // grey ramp of the block equalisation, share of light minus middle

// Cell-map flags: the marking's results and the search bits derived from them (flag >> 5).
constexpr uint8_t Contrast_Flag = 128;
constexpr uint8_t White_Flag = 64;
constexpr uint8_t Black_Flag = 32;
constexpr uint8_t CBW = 224;
constexpr uint8_t Examined_Flag = 8;
constexpr uint8_t C_Flag = 4;
constexpr uint8_t W_Flag = 2;
constexpr uint8_t B_Flag = 1;

// Neighbour order of the block growing.
constexpr int aroundi8[8] = {0, 0, -1, 1, -1, 1, -1, 1};
constexpr int aroundj8[8] = {-1, 1, 0, 0, -1, 1, 1, -1};

} // namespace dm

// A straight segment in working-image pixels: start point and vector to the end point.
struct TVector {
    float row;
    float col;
    float dRow;
    float dCol;
};

// Profile of one walk: pixels that passed the test and how evenly the colour changes are spread.
struct TLineInfo {
    int count;
    int spread;
};

struct TPOINTint {
    int row;
    int col;
};

// Corner and module positions, (row, column) in working-image pixels.
struct TDMPoint {
    float row;
    float col;
};

// Grid-fit probe position: x holds a row, y a column.
struct TPOINT {
    float x;
    float y;
};

// The time-out word; nothing but RestartTimer writes it, so TimeOut bounds nothing.
struct T642DMTimer {
    int word = 0;
    void RestartTimer(int limit);
};

struct TDMSpot {
    TDMPoint corners[4]{};
    int area;
    uint8_t inkLevel;
};

struct TDMDot {
    int row;
    int col;
    int size;
    int pairDistance;
};

struct TDMCellBounds {
    int firstRow;
    int firstCol;
    int lastRow;
    int lastCol;
};

// Per-row or per-column grid-line adjustments, in symbol fractions.
struct TDMLineShift {
    float u[dm::maxSymbolSide];
    float v[dm::maxSymbolSide];
};

// One module as the grading sees it (GetCellDesc).
struct TDMCellDesc {
    uint8_t ideal;
    uint8_t grey;
    int row;
    int col;
};

// Per column of the working image, the ramp each pixel of a row goes through in the block
// equalisation (set for one row of blocks at a time).
struct RampRows {
    int16_t* low = nullptr;
    int16_t* high = nullptr;
    uint16_t* base = nullptr;
    uint16_t* slope = nullptr;
};

// Bin counts of the image's plain pass kept for its framed retry, whose blocks lie 12 pixels off the
// plain pass's: the counts are kept per tile, a tile being the part of a block of either grid that lies
// inside one block of the other, so that both passes add up their blocks' histograms from the same
// tiles and the framed pass counts only the pixels next to its frame.
struct TDMBinTiles {
    static constexpr int maxCuts = 2 * dm::lomaxrow + 4; // tile starts along one side, and the end
    enum class Use : uint8_t { Off, Record, Reuse };
    Use use = Use::Off;
    bool valid = false; // counted on the image of the decode in progress
    int height = 0;     // plain working image the tiles cover (rows 0 .. height - 2, which have bins)
    int width = 0;
    int blockSize = 0;
    int rows = 0; // tiles down and across
    int cols = 0;
    int rowStart[maxCuts + 1]{}; // first row of each tile row, then the end
    int colStart[maxCuts + 1]{};
    std::unique_ptr<uint16_t[]> counts; // rows x cols histograms of 64 bins
    std::size_t countsSize = 0;
    std::unique_ptr<uint16_t[]> lanes; // one tile row's histograms, in dm::blockCountLanes parts
    std::size_t lanesSize = 0;
};

// The best candidate rejected so far in the image in progress.
struct TDMRejected {
    int stage;
    int recordCount;
    int codewordCount;
    float gridFitError;
    TDMPoint lCorners[4]{};
    int symbolRows;
    int symbolCols;
    int cornerCount;
    uint8_t inkLevel;
    int mirrored;
    float homography[9];
    float sampleShift[2];
    uint8_t cellGrey[dm::maxSymbolSide * dm::maxSymbolSide]{};
    uint8_t dotPeenActive;
};

// The object behind an options handle.
// What the pixels along the image's edges say about a symbol cut by the edge: whether one may be, and
// whether the paper round it is light.
struct EdgeEvidence {
    bool cut = false;
    bool lightPaper = true;
    bool plainPaper = true; // one paper clearly outweighs the other along the edge
};
EdgeEvidence FindEdgeEvidence(int rows, int cols, uint8_t** rowPointers);

class TDM_Options {
  public:
    char* TextBuffer = nullptr;   // min(MaxSymbols, 10) texts of 3200 bytes
    uint8_t* DotBuffer = nullptr; // half-scale image of the dot-peen path (MarkingType 1 or 3)
    TDM_OptMode OptMode{};        // clamped at creation
    TDM_ImageInfo ImageInfo{};
    TDM_Info* Records = nullptr;   // MaxSymbols records
    TDMDecoder* Decoder = nullptr; // not owned
    int TextCapacity = 0;

    TDM_Options() = default;
    ~TDM_Options();
    TDM_Options(const TDM_Options&) = delete;
    TDM_Options& operator=(const TDM_Options&) = delete;

    int DecodeBitsF(int rows, int cols, uint8_t** rowPointers);

  private:
    int RunPasses(int rows, int cols, uint8_t** rowPointers);
    int RetryFramed(int rows, int cols, int plainResult, const EdgeEvidence& edge);
};

// Clamps each field of an option record into its range.
TDM_OptMode ClampDMOptions(TDM_OptMode options);

// Geometry helpers that need no engine state.
float lenfactor(TVector a, TVector b);
int SquareSize(TPOINTint a, TPOINTint b, TPOINTint c);
int CheckAngle(int ur, int uc, int wr, int wc);
bool CheckFloatMaxMin(double x);

class TDMDecoder {
  public:
    TDMDecoder(int maxRows, int maxCols);
    ~TDMDecoder();
    TDMDecoder(const TDMDecoder&) = delete;
    TDMDecoder& operator=(const TDMDecoder&) = delete;

    // Construction, options list, timer, best rejected candidate.
    void Init(int maxRows, int maxCols);
    void Destroy();
    bool AddOption(TDM_Options* options);
    void RemoveOption(TDM_Options* options);
    void RestartTimer(int limit);
    void StoreRejectedParams(int stage);
    void RestoreRejectedParams();

    // Image preparation and contrast equalisation.
    int InitBits(int rows, int cols, uint8_t** rowPointers);
    int RejectNoise();
    int RejectNoise2();
    int Equalization();
    int FlatRejectNoise(int middle, int lowLevel, int highLevel, int margin, int top, int left, int bottom,
                        int right);
    int FlatRejectNoise2(int middle, int lowLevel, int highLevel, int margin, int top, int left, int bottom,
                         int right);

    // Low-resolution block maps and level growing.
    int ExploreImage();
    int SetLoInfo();
    // Counts a row of blocks into BlockRowCounts (clear on entry); CalcLoInfo adds a block's counts up
    // and clears them again.
    void CountBlockRow(int r);
    void CalcLoInfo(int r, int c);
    // Levels of block (r, c) from its histogram in BlockHistogram.
    void LevelsFromHistogram(int r, int c);
    // Whether this pass counts its bins into tiles for a framed retry, or adds its blocks up from the
    // plain pass's tiles (called by InitBits once the working image is ready).
    void PlanBinTiles(bool asGiven);
    void CountBinTiles();
    void TiledBlockHistogram(int r, int c);
    // Side of the low-resolution blocks of an image: 25 pixels, larger when 96 blocks would not cover it.
    static int BlockSizeFor(int rows, int cols);
    void CalcLoContrast();
    void SetLoCrits();
    int GetBestCrit(int& r, int& c);

    // Block equalisation of the deep search.
    int EqualizeImg();

    // Image filters.
    int FilterImage(uint8_t** rows, int height, int width, int filter);
    int AutoFilter(int height, int width, int& choice);
    int Filter_BWR(uint8_t** rows, int height, int width);
    int SmoothFax();

    // Recognition pass, candidates, flat-area search, dot-peen path.
    int RecognizeLabelByBright(int pass);
    // Whether the working image is large enough for RecognizeLabelByBright to search (ten cells and
    // more past its margins each way).
    bool Searchable() const { return WorkHeight / 3 - 2 - 8 > 1 && WorkWidth / 3 - 2 - 8 > 1; }
    // When nothing was read, the best rejected candidate so far becomes the first record (its result
    // `lastResult`); answers the record count.
    int ReportBestRejected(int lastResult);
    int ProcessRect();
    bool FlatRecognize(int pass);
    int DecodeDotpeenF(int pass);
    int FilterDots();
    void GetAllDots();
    // Marks the light cells of the dot image; answers how many there are.
    int MarkBW();
    int GetDot(int cellRow, int cellCol);
    int DotsDensity();

    // Cell-map marking and corner location.
    int MarkBW_33();
    int MarkBW_33_2();
    int GetSpotCorners(int cellRow, int cellCol, uint8_t bit);
    // Whether the spot GetSpotCorners just outlined (cell units) comes near the caller's image edge.
    bool SpotNearCallerEdge() const;
    bool CornersToDibit(uint8_t bit);
    int ClearCBitRect();
    int CollectSpotCorners();

    // Edge lines and line weights.
    bool rowcolInside(int row, int col, int margin) const;
    void moverowcolIn(int& row, int& col, int margin) const;
    void moverowcolInf(float& row, float& col, int margin) const;
    static float Eu_norm(float a, float b);
    void AdjustVectorToArea(TVector v, float& r0, float& c0, float& r1, float& c1) const;
    int Weight(uint8_t** img, TVector v, int value, int len, TLineInfo& info) const;
    int Weight2(uint8_t** img, TVector v, int lo, int hi, int len, TLineInfo& info) const;
    int Weight2(uint8_t** img, TVector v, int lo, int hi, int len) const;
    int Weight3(uint8_t** img, TVector v, int lo, int hi, int len) const;
    // Whether Weight2 of the same line reaches `need`; ends the walk once it can no longer.
    bool Weight2Reaches(uint8_t** img, TVector v, int lo, int hi, int len, int need) const;
    // Whether Weight3 of the same line reaches `need`; ends the walk once that is decided.
    bool Weight3Reaches(uint8_t** img, TVector v, int lo, int hi, int len, int need) const;
    uint8_t Define_InV_OutV();
    float CorrectLine(TVector& line, TVector dir, float frac, float step, float range);
    float CorrectLine3(TVector& line, TVector dir, float frac, float step, float range);
    bool StopLineOut(int count, int spread, int minCount, int len) const;
    bool StopLineIn(int count, int spread, int minCount, int len) const;
    // StopLineOut (outward) or StopLineIn of the probe's walk over the grey band lo..hi, as Weight2
    // with its profile would give them, ending the walk once its count alone decides.
    bool ProbeStops(TVector probe, int lo, int hi, int len, int minCount, bool outward) const;
    int OutBound(int len) const; // second count bound of StopLineOut
    int InBound(int len) const;  // second count bound of StopLineIn

    // Outline correction and L-shape check.
    void AdjustRowColToArea(float& row, float& col) const;
    bool GetStartCorners();
    // `papered`, when given, counts the sides whose outward search reached a paper line.
    int CorrectCorners(float step, float range, float density, int first, int* papered = nullptr);
    int LocateCorner3();
    // Whether a band of the ink level's colour runs all round just inside the outline: the quiet zone
    // of a symbol of the other polarity, joined through it to a ground of that colour beyond. When it
    // does, each side is moved onto the band.
    bool QuietZoneInside();
    bool Check_L_shape();
    bool Check_L_shape1();
    // The L check's judgement of each side as an arm: 0..4 for a side solid on the inward line of that
    // shift, 72 - 64 x its best ink share otherwise, 100 when too short to judge; `solidCount` counts
    // the sides solid within the first four lines. False when a corner lies within 4 pixels of the
    // border.
    bool ScoreArms(int (&score)[4], int& solidCount) const;
    // The two best sides as arms of the L: false when all four are solid, fewer than two qualify or
    // the two best are opposite.
    static bool PickArms(const int (&score)[4], int solidCount, int& first, int& second);
    // Most crossings between ink (lo..hi) and paper on the lines just inside a side.
    int ClockChanges(int side, int lo, int hi) const;
    // Whether a corrected outline can still become a symbol: the L check finds its two arms and one
    // of the two other sides alternates like a clock track. Necessary on the rendered and photo
    // corpus, not sufficient; it spares boxes, text blocks and texture the finer corrections and the
    // grid search. `allSolid`, when given, tells whether all four sides scored solid, as on an outline
    // closed round a band.
    bool ArmsAndClockLikely(bool* allSolid = nullptr) const;
    // Ink band of the L check: the ink level alone on the binary image, a narrow grey band on pass 2.
    void InkBandForL(int& lo, int& hi) const;
    // Whether the coarse outline can still become an L: two neighbouring sides carry ink enough for
    // arms. Necessary for the L check on the rendered and photo corpus, not sufficient; it spares
    // texture the finer corrections.
    bool LShapeLikely() const;
    int Extend_L_Bounds();

    // Module grid, sampling and grid-line adjustment.
    void GetMappingMatrixDims();
    bool GetProTransform();
    // The grid's fit error in percent. Once the error is sure to reach `stopAt` the fit may end early,
    // answering an error that is below the whole fit's but still at least `stopAt`; at 100, the
    // greatest error, the answer is always the whole fit's.
    float BoundErr(int rows, int cols, float shiftU, float shiftV, float stopAt = 100.0f);
    bool CheckDuplicates();
    bool MakeMappingMatrix(int mode);
    void TransponDMcells();
    void SetDVerHor();
    void SetDVerHor_AdjustGrid();

    // Placement, error correction and conversion.
    int DecodeMappingMatrix();

    // Result record and grades.
    bool AppendDMInfo(int index, int result, int textOffset);
    float AxialNU();
    int GetSymbolContrast();
    float GetUEC();
    float GridNU();
    float BestPos(float centreRow, float nextRow, float centreColumn, float nextColumn, TPOINT& point);
    float PrintGrowth(int side);
    int GetInstantCells();
    bool GetCellBright(int row, int column, int& grey);
    const TDMCellDesc* GetCellDesc(int row, int column);

    // Construction state.
    T642DMTimer Timer;
    TDM_OptMode OptMode{};
    int Constructed = 0;
    TDMParser* Parser = nullptr;
    int MaxRows = 0;
    int MaxCols = 0;
    // Work buffers hold the largest image with its paper frame.
    int CapacityRows() const { return Framed(MaxRows); }
    int CapacityCols() const { return Framed(MaxCols); }
    // Copies the image into FrameImage, leaving room for the frame, and notes its lightest and
    // darkest grey; false when it does not fit. PaintFrame then fills the frame with `paper`.
    bool FillFrame(int rows, int cols, uint8_t** rowPointers);
    void PaintFrame(int rows, int cols, uint8_t paper);
    // The copy for the framed retry is taken only once the retry may run: when the plain passes
    // decoded nothing, or before the dot-peen path writes into the caller's rows, whichever comes
    // first. TakeFrameCopy answers whether the copy is there.
    enum class FrameCopy : uint8_t { None, Wanted, Taken, Failed };
    FrameCopy FrameCopyState = FrameCopy::None;
    bool TakeFrameCopy(int rows, int cols, uint8_t** rowPointers);
    uint8_t FrameLight = 255;
    uint8_t FrameDark = 0;
    uint8_t FramePaper = 255; // grey PaintFrame painted
    static int Framed(int side) {
        return side > 0 && side <= dm::maxImageSide ? side + 2 * dm::frameWidth : side;
    }
    uint8_t* FrameImage = nullptr; // the caller's image inside its paper frame
    uint8_t** FrameRows = nullptr;
    int FrameWidth = 0;  // frame around the image of this decode, caller pixels (0: no frame)
    int FrameMargin = 0; // the same in working-image pixels
    // False for a working-image point in the paper frame or beyond: grading takes it as off the image.
    bool InCallerImage(float row, float col) const {
        return row >= FrameMargin && col >= FrameMargin &&
               row < static_cast<float>(WorkHeight - FrameMargin) &&
               col < static_cast<float>(WorkWidth - FrameMargin);
    }

    // Image in progress.
    uint8_t** WorkRows = nullptr; // the rows the search works on
    uint8_t* ImageCopy = nullptr; // CapacityRows x CapacityCols, stride = the image's column count
    uint8_t** CopyRows = nullptr; // second row set into ImageCopy (flat-area search)
    // The rows of the image being decoded (the frame copy's in the framed retry); on the dot-peen path
    // at effort 3 and more, the rows holding the dot image (FilterDots).
    uint8_t** CallerRows = nullptr;
    int WorkHeight = 0;
    int WorkWidth = 0;
    int RecognitionPass = 1;
    float LineDensity = dm::altpattdensity_noBWR;
    uint8_t AdjustedSampling = 0;
    uint8_t DeepSearch = 0;
    int AutoFilterChoice = 0;
    int Status = 1;

    // Output of the decode in progress: the options object's buffers (not owned).
    int16_t RecordCount = 0;
    int TextUsed = 0;
    int TextCapacity = 0;
    TDM_Info* Records = nullptr;
    char* TextBuffer = nullptr;
    uint8_t* HalfImage = nullptr;
    // The half-scale image of the dot-peen path from the given rows (the prepared working image, or
    // the caller's when that is still the same); MakeHalfImage clears HalfImagePending.
    void MakeHalfImage(uint8_t* const* rows);
    bool HalfImagePending = false;
    char NoText[4] = {'N', '/', 'A', 0};

    // Pass-2 equalisation maps, (MaxRows / 12) x (MaxCols / 12) bytes each.
    uint8_t* MeanMap = nullptr;
    uint8_t* ContrastMap = nullptr;
    uint8_t* VisitMap = nullptr;
    // Ramps of the block equalisation, four rows of CapacityCols entries in one allocation.
    uint16_t* RampStore = nullptr;
    RampRows EqualizeRamps{};

    // Cell map: one flag byte per 3 x 3 pixels.
    uint8_t* CellMap = nullptr;
    uint8_t** CellRows = nullptr;
    int CellMapRows = 0;
    int CellMapCols = 0;
    TDMCellBounds CellBounds{};
    // Set while the recognition walk floods its spots: spot bits lie only inside CellBounds, and the
    // map holds the row and column round them without spot bits, so a flood needs no edge checks.
    bool SpotMapWalled = false;

    // Low-resolution block grid, at most 96 x 96 blocks, indexed r x BlockCols + c.
    int BlockSize = dm::minareasize;
    int BlockRows = 0;
    int BlockCols = 0;
    uint8_t BlockMin[dm::lomaxrow * dm::lomaxcol]{};
    uint8_t BlockMax[dm::lomaxrow * dm::lomaxcol]{};
    int16_t BlockLight[dm::lomaxrow * dm::lomaxcol]{};
    int16_t BlockDark[dm::lomaxrow * dm::lomaxcol]{};
    int16_t BlockMid[dm::lomaxrow * dm::lomaxcol]{};
    int16_t FirstLight[dm::lomaxrow * dm::lomaxcol]{};
    int16_t FirstDark[dm::lomaxrow * dm::lomaxcol]{};
    uint16_t BlockCrossings[dm::lomaxrow * dm::lomaxcol]{};
    int16_t BlockCrit[dm::lomaxrow * dm::lomaxcol]{};
    uint8_t BlockGrown[dm::lomaxrow * dm::lomaxcol]{};
    // Block growing: how many blocks of each block's 3 x 3 neighbourhood are grown, and for a block a
    // sweep turned down, that count plus one when it did.
    uint8_t BlockGrownAround[dm::lomaxrow * dm::lomaxcol]{};
    uint8_t BlockTurnedDown[dm::lomaxrow * dm::lomaxcol]{};
    int MaxCrossings = 1;
    uint16_t BlockHistogram[dm::lobrightQ + 1]{};
    // The histograms of one row of blocks while its pixels are counted (CountBlockRow), each in
    // dm::blockCountLanes interleaved parts.
    uint16_t BlockRowCounts[dm::lomaxcol * dm::blockCountLanes * (dm::lobrightQ + 1)]{};
    TDMBinTiles BinTiles;

    // Shared by the flood fills, the region growing and the block list.
    int16_t FillStackRows[dm::fillStackSize]{};
    int16_t FillStackCols[dm::fillStackSize]{};
    // The spot floods' own stack: a cell's row and column packed into one entry, with its place in the
    // flat map beside them where the flood uses it.
    uint64_t SpotStack[dm::fillStackSize]{};
    // The spot flood's extreme cells, packed like the low half of its stack entries; written seldom.
    uint32_t SpotExtremes[8]{};

    // Candidate being examined.
    TDMPoint LCorners[4]{};
    TDMPoint Corners[4]{};
    int CornerCount = 0;
    uint8_t FourthCornerFound = 0;
    int SpotCellCount = 0;
    uint8_t SolidSide[4]{};
    int GridRows = -1;
    int GridCols = -1;
    float GridFitError = 9999.0f;
    float ModuleHeight = 0;
    float ModuleWidth = 0;
    int TimingDark[2]{};
    int TimingLight[2]{};
    float Homography[9]{};
    float SampleShift[2]{};
    int TolerantFit = 0;
    uint8_t InkLevel = 127;
    uint8_t PaperLevel = 128;
    int SymbolRows = -1;
    int SymbolCols = -1;
    int Mirrored = 0;
    uint8_t DotPeenActive = 0;
    bool ModuleMatrix[dm::maxSymbolSide][dm::maxSymbolSide + 1]{};
    uint8_t CellGrey[dm::maxSymbolSide * dm::maxSymbolSide]{};
    TDMLineShift RowShift{};
    TDMLineShift ColShift{};
    TDMPoint BorderBow[4][dm::maxSymbolSide]{};

    // Best rejected candidate of the image in progress.
    TDMRejected Rejected{};

    // Spots kept for the flat-area search, largest first.
    int SpotCandidateCount = 0;
    TDMSpot SpotCandidates[dm::maxspotQ]{};

    // Flat-area normalisation: levels found and the two tile maps, made on first use.
    int AreaMin = 256;
    int AreaMax = -1;
    uint8_t* AreaMinMap = nullptr;
    uint8_t* AreaMaxMap = nullptr;
    uint8_t** AreaMinRows = nullptr;
    uint8_t** AreaMaxRows = nullptr;
    int AreaMapRows = 0;
    int AreaMapCols = 0;

    // Dot statistics of the dot-peen path.
    TDMDot Dots[dm::maxdotQ]{};
    int DotCount = 0;
    int PairHistogram[dm::pairHistSize]{};
    int DotPitch = 0;
    int DotSize = 0;
    int HalfHeight = 0; // size of the dot image
    int HalfWidth = 0;
    int DotShift = 0;                 // pixels the closing moved the dot image up and left
    bool DotImageMostlyLight = false; // GetAllDots found light cells nearly everywhere

    // Automatic filter histograms: extrema, all steps, long gaps.
    int HistExtrema[257]{};
    int HistSteps[257]{};
    int HistGaps[257]{};

    // Fixed pattern damage and modulation.
    uint8_t InstantCells[dm::maxSymbolSide * dm::maxSymbolSide]{};
    uint8_t ModulationGrade = 0;
    int SegmentGrades[5]{};
    TDMCellDesc CellDesc{};

    // Attached options objects, in order of attachment.
    int OptionCount = 0;
    TDM_Options* OptionList[dm::maxoptQ]{};
};
