#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "qr/Proection.h"
#include "qr/finder.h"
#include "qr/line_lanes.h"
#include "qr/outline.h"
#include "qr/parser.h"
#include "qr/projective.h"
#include "qr/qr_timer.h"
#include "zembra/qr.h"

struct TQR_Options;

// The working area: a scan line of any direction fits the maxDim-entry edge list and outline paths.
constexpr int maxRow = 5000;
constexpr int maxCol = 8000;
constexpr int maxDim = 8000;
// What a scan line answers: the searches (dark on light, light on dark) that found run sequences on it.
constexpr int foundNormal = 1;
constexpr int foundInverted = 2;
// Most merged finder candidates listed; two more slots take candidates set aside for Micro QR.
constexpr int maxCandidates = 42;
constexpr int candidateSlots = 44;
constexpr int microListSize = 43;
// Pairs of further candidates that can join candidate 0 in a triple.
constexpr int maxPairs = maxCandidates * (maxCandidates - 1) / 2;
// A candidate is given up after this many of its triples failed to decode: on a page of many symbols a
// finder belongs to one of the first few triples tried (the smallest), and the false triples that span
// several symbols each cost an outline walk over all of them.
constexpr int maxLeadFailures = 4;
// Diagnosis stages of the Micro QR path: a finder whose grid could not be built (outline, orientation or
// format information) and a data stream that did not parse.
constexpr int microGridStage = 3;
constexpr int microDataStage = 5;
// The walked outline of a Micro QR symbol is second-guessed when a corner moved more than this many
// modules from where the finder put it: less and both outlines sample the same grid.
constexpr float microOutlineSlack = 0.25f;
// Bits of the 15 of Micro QR format information that may be corrected when it is read from the square of
// the finder's fill (the second guess at its centre square): the code corrects 3, which 32 x 576 of the
// 32768 words lie within (more than half of any noise), 1 leaves 32 x 16 of them (1.6%). The symbols
// read from that square needed no correction; those it made up on clutter, 3.
constexpr int microSquareFormatErrors = 1;
// The ends of a Micro QR symbol's timing patterns searched within microTimingReach steps of
// microTimingStep modules: seen slightly from one side, with modules of 2 pixels, the outlines put them up
// to 2 modules off. Half-module steps: with quarter-module steps the 7 to 9 cells of a pattern tie over
// a wider spread and fewer symbols read.
constexpr int microTimingReach = 4;
constexpr float microTimingStep = 0.5f;
// Work bounds of the symbol search. One side's vote scores every pair of clusters against every
// cluster: past this many checks only the largest clusters make lines (100 clusters or fewer are never
// bounded; a symbol's side rarely holds more than half its modules in clusters).
constexpr long long maxVoteChecks = 1000000;
// The outline work of one decode (pixels walked, clusters checked by the votes) is bounded by this many
// units per pixel of the working area, and by the floor on small images. A symbol's outline walks about
// twice its area and its votes cost about as much again, so a single symbol stays far below the bound,
// while images of stripes or noise, whose finder candidates make many large false triples, stop trying
// triples once it is spent. The floor lets a small image try several triples (a symbol filling a
// 256 x 256 image costs about 200,000 units), so that a few small symbols among false triples on an
// image of about 120 x 120 pixels are still reached (200,000 lost them), and keeps a small image's search
// to a few milliseconds. The side pushes of the alternative outline count their pixels as walked.
constexpr long long searchWorkPerPixel = 24;
constexpr long long searchWorkFloor = 1000000;
// A cluster checked against a line (up to 36 points) costs as much as this many pixels walked.
constexpr long long clusterCheckWork = 4;
// Each outline walk clears a grey histogram and may scan it for its threshold, which costs as much as
// walking this many pixels: on a small image, whose walks are short, it is most of the walk.
constexpr long long walkLevelWork = 48;
// The module sampling of one decode (the version search and the grid corrections sample the whole grid
// again and again) is bounded apart from the outline work, in units of a module sampled through the
// projective map; the threshold level of one grid row or column (a histogram cleared and scanned) costs
// as much as gridLineLevelWork modules. Read symbols cost up to about 4 units per pixel of the image
// (a page of small symbols) and up to about 130,000 units on images of 256 x 256 pixels or less, while
// false triples on a small image of noise sample grids of dozens of versions each: past the bound no
// further triple, version or grid offset is tried. The floor is about twice what a read symbol costs at
// most on the small images, so that several small symbols behind false triples are still sampled
// (130,000 lost them).
constexpr long long sampleWorkPerPixel = 8;
constexpr long long sampleWorkFloor = 250000;
constexpr long long gridLineLevelWork = 16;
// A version's grid is sampled whole only when at least one of its timing lines, sampled alone and
// thresholded at its own level, misses at most this share of its cells. The whole grid's check allows a
// quarter; a line's own level differs from the row and column levels of the whole grid, hence the
// margin. The grids of false triples miss about half; read symbols' lines stay well below.
constexpr float timingRefuseShare = 0.4f;
// The cheap check of a triple before its outline walk: each timing line is followed in steps of half a
// pixel from timingLineSkip modules past one finder's centre to as far before the other's, at each of
// timingLineOffsets modules inside the line through the centres (the timing pattern lies 3 modules in;
// the others allow for a finder centre or module size a little off). A run longer than timingLongRun
// modules is no timing module; a line fails when such runs cover more than timingLongShare of it at
// every offset, and a triple is refused only when both its lines fail. The true triples of the test
// images, photos and benchmark scenes stay below 0.47, while the false triples that span several
// symbols on a page, each costing an outline walk over all of them, mostly lie above 0.65. Lines of
// fewer than timingLineShortest modules (small versions) are not judged.
constexpr float timingLineSkip = 4.5f;
constexpr float timingLineOffsets[] = {2.5f, 3.0f, 3.5f};
constexpr float timingLineStep = 0.5f;
constexpr float timingLongRun = 2.5f;
constexpr float timingLongShare = 0.65f;
constexpr float timingLineShortest = 4.0f;
// A triple whose finders lie at least timingBrokenSpan modules apart is refused when either timing line
// alone is covered by long runs beyond timingBrokenShare at every offset. On a photographed page of print
// the finder-like rings of letters make triples hundreds of modules wide, each costing outline walks over
// a large part of the frame; the page's text lines run along one of the triple's sides, so the other
// timing line crosses the paper between lines of text: 0.81 to 0.97 of it long runs. A symbol that wide
// has a timing line long enough that a few damaged modules cannot cover most of it: read symbols spanning
// 60 modules or more stay at or below 0.55 on both lines, while on short lines (version 2 photos) a
// blurred stretch covers up to 0.89 of one line, hence the span.
constexpr float timingBrokenSpan = 60.0f;
constexpr float timingBrokenShare = 0.75f;
// The fourth corner, which no finder marks, searched for when a grid whose version was found does not
// decode: within fourthCornerReach modules of where the outline put it along both sides that meet there,
// first every fourthCornerCoarseStep modules, then every fourthCornerFineStep modules around the
// sharpest. The fitted corner of a symbol seen slightly from one side, with modules of 2 or 3 pixels, lay
// up to 2.5 modules off (the parallelogram of the other three corners as far); a longer reach or finer
// steps cost more grids sampled.
constexpr float fourthCornerReach = 3.0f;
// A finder's size is its centre run in scan steps, blurred at its two edges: with modules of 2 pixels
// it measured 4 or 5 pixels instead of 6, which puts the preliminary corners on the symbol's edge instead
// of in its quiet zone. When a found grid does not decode and the finders measured this many modules
// short of the size the finder centres and the grid give, the outline is walked again from there.
constexpr float finderShortfall = 0.25f;
constexpr float fourthCornerCoarseStep = 1.0f;
constexpr float fourthCornerFineStep = 0.25f;
// An outline walked from outside that gives no grid: seen from one side, its fourth corner lay 4 or 5
// modules from the one its sides fitted (the parallelogram's), far enough that no version's timing
// lines alternate. The fourth corner is moved, within this many modules along both sides that meet
// there, to where the timing lines of the estimated version or its neighbours alternate best.
constexpr int timedCornerReach = 5;
// Clusters of the outline line fit.
constexpr int lengthBorderitems = 180;
// Text pool of the records of one image, each text followed by a 0 unit; a record whose text no longer
// fits is refused.
constexpr int textPoolSize = 10001;
constexpr int maxOptionHandles = 32;
// Fill stack of the centre-square fill: 5000 pixels, stopped at 4992 so that four pushes always fit.
constexpr int fillStackSize = 5000;
// Visited map of that fill: offsets -40..40 around the candidate's centre.
constexpr int fillMapSide = 81;
// Fewest pixels of a centre square that has corners.
constexpr int spotFewest = 9;

// Where the outline search starts and what the triple looks like (one finder triple at a time).
struct SymbolGeometry {
    cr_item centre;                // midpoint of the first and third finder centres
    cr_item finderCentres[3];      // first (bottom-left), corner (top-left), third (top-right) when upright
    cr_item fourthPoint;           // first + third - corner
    cr_item_float outerCorners[4]; // outline corners 0..3: bottom-left, top-left, top-right, bottom-right
    cr_item prefCorners[4];        // start points of the outline search
    Area* finders[4];              // the triple's candidates; the fourth is null
    float finderSizes[4];          // the fourth is the mean of the first and third
    float meanSize;
    float moduleSize;
};

// The engine behind one QR decoder handle. Points are (column, row) inside the engine.
class TQRDecoder {
  public:
    TQRDecoder(int reserved1, int reserved2);
    ~TQRDecoder();
    TQRDecoder(const TQRDecoder&) = delete;
    TQRDecoder& operator=(const TQRDecoder&) = delete;

    // Run loop and services.
    int InitBits(int rows, int cols, unsigned char** rowPtrs);
    int Run();
    void AddOption(void* options);
    void RemoveOption(void* options);
    void getCorners();
    void AdjustRowColToArea(float& row, float& col) const;
    void AdjustRowColToArea(short& row, short& col) const;
    static float Eu_norm(float dx, float dy);
    int checkTimeOutTerminated0(int stage);
    int checkTimeOutTerminated(int stage, int done, int total);

    // Finder-pattern search.
    int scanPlane0();
    int scanPlane1();
    int scanPlane2();
    int scanPlane3();
    // Lines of a plane scanned first: 1 (every line) or coarseStep on a large frame.
    int planeStep() const;
    int scanLineImage(int depth, short direction, int x, int y, int dx, int dy, int samples, int& threshold);
    // One scan line for the dark-on-light search (normal), the light-on-dark one (inverted) or both, at
    // the plane's adaptive threshold; a line where a search found run sequences has its neighbour
    // scanned by that search when depth > 0. Answers the searches that found run sequences on the line
    // (foundNormal, foundInverted), or -1 on abort.
    // lane: the line's lane in the plane's last lane walk, or -1.
    // walkedLanes: the lane walk that lane refers to.
    int scanLines(int depth, short direction, int x, int y, int dx, int dy, int samples, int& threshold,
                  bool normal, bool inverted, int lane, const LineLanes* walkedLanes);
    // The line one pixel beside a scan line of the plane, scanned beside it when it found run sequences.
    static ScanLine neighbourLine(const ScanLine& line, short direction);
    // The lane of the neighbour of the lane group's line `lane` in neighbourLanes, walking the group's
    // neighbours at threshold first when the previous group needed enough of them; -1 when they are not
    // walked. normal and inverted: the searches that scan this neighbour.
    int neighbourLane(int lane, bool normal, bool inverted, int threshold);
    // The lane of the line scanned before the lane group's line `lane` (between it and the coarse line
    // before) in betweenLanes, walking those lines at threshold first when the previous group needed
    // enough of them; -1 when they are not walked. normal and inverted: the searches that scan the line.
    int betweenLane(int lane, bool normal, bool inverted, int threshold);
    // The lane of the neighbour of betweenLines[lane] in betweenNeighbourLanes, walking those neighbours
    // at threshold first when the previous group needed enough of them; -1 when they are not walked.
    int betweenNeighbourLane(int lane, bool normal, bool inverted, int threshold);
    // Walks the neighbours of the laneCount lines `of` into walk, in the polarities asked for; false (and
    // nothing walked) when one of them is not inside.
    bool walkNeighbours(const ScanLine* of, LineLanes& walk, int threshold, bool normal, bool inverted);
    // The samples of count lines (count >= 1) into laneSamples, line l in lane l; lengths[l] its samples
    // (0 for a lane without a line).
    void gatherLanes(const ScanLine* lines, int count, int* lengths);
    // Whether a scan line lies inside the working area and fits the edge lists.
    bool lineInside(int x, int y, int dx, int dy, int n) const;
    // The lines of one plane, line j given by span(j, line) (false: not scanned), the lines the coarse
    // pass scans walked laneLines at a time ahead of the scan.
    template <typename Span> int scanPlaneLines(short direction, int lineCount, Span span);
    // The 1:1:3:1:1 run sequences among `count` edges into the family; 1 when there was one, -1 on abort.
    int linePatterns(const int16_t* edges, int count, int contrast, int& threshold, short direction, int x,
                     int y, AreaVector& family);
    // The n samples of a scan line as consecutive bytes.
    const uint8_t* lineSamples(int x, int y, int dx, int dy, int n);
    void quicksortCol(unsigned char depth, Area* first, short last);
    void quicksortRow(unsigned char depth, Area* first, short last);
    void qSort(unsigned char depth, Area* first, short last);
    void bubblesort(Area* first, short last);
    int mergeDirections();

    // Triple selection and orientation.
    void detectAxes(Area* a);
    int makeHist(int bins, int pixels, int* histogram, int& mid, int& light, int& dark);
    void getSpotCorners(Area* a);
    // The centre square as the square of the fill's centroid, area and orientation, its corners (column,
    // row) in the turning order of getSpotCorners' and at the outermost pixels' centres as theirs are;
    // false when the fill found too few pixels.
    bool spotSquare(const Area& a, cr_item_float* corners);
    int selectionPretendSquare();
    // The pairs that may make a triple with candidate 0, smallest triples first.
    void orderPairs();
    void defineOrientation(Area* t);
    // leaning: the corner finder's square may lean off the triple's sides by spotAxisSlack pixels.
    bool checkCorrect(Area* t, bool leaning = false);
    int check_OutCorners();
    // False when neither timing line between the triple's finders alternates like one.
    bool checkTimingLines() const;
    // The least share of the timing line from `from` to `to` that long runs cover at any offset, 0 when
    // an offset is not judged; only whether it exceeds timingLongShare is known when it does not.
    float timingLineCover(const Area& from, const Area& to, const Area& side, float module,
                          int threshold) const;
    float timingLineShare(const Area& from, const Area& to, const Area& side, float module, int threshold,
                          float offset) const;
    void QRImageCreate(Area* t);
    static float getDistance(const float* p, const float* q);
    static float getDistance(const short* p, const short* q);
    static void movePoint(const short* from, const short* to, float distance, short* out);

    // Symbol outline.
    void definePrefBorder();
    int runBorder();
    int defineBorderImage(int k);
    int initBorderLine(int k);
    // Which clusters may make the lines of the side vote (all of them unless the vote would be too long).
    void markVoters(bool* voter) const;
    bool checkCorrectBorder() const;
    int scanLine(int x0, int y0, int x1, int y1, cr_item* out);
    static void getCoeff(float x1, float y1, float x2, float y2, float* line);

    // Pre-filter.
    int AutoFilter(unsigned char** rows, int rowCount, int colCount, int spare);

    // Result record and grades.
    int AppendQRInfo(int corrected);
    TQR_Quality* GetQP();
    float AxialNU();
    float UEC();
    float Modulation();
    float FPD();
    float GridNU();
    float FrmG();
    float VerG();
    float DeG();

    // Module sampling, timing, version and format information.
    int buildProection();
    int makeProection(float du, float dv);
    // What sampling an n x n grid costs against the sampling bound.
    static long long gridSampleWork(int n);
    // False when both timing lines of an n x n grid at the current map, sampled alone, miss more than
    // timingRefuseShare of their cells.
    bool timingLinesAlternate(int n);
    // Cells of row 6 and of column 6 (8..n-9) that do not alternate, each line at its own level.
    void timingLineMismatches(int n, int* mismatches);
    // The outline decoded once more with its fourth corner where the timing lines alternate best
    // (timedCornerReach); read: as decodeRemeasuredOutline's.
    int decodeTimedCorner(int read);
    void makeLevelC(int n, int* hist, int& level);
    void makeLevelA(int n, int* hist, int& level);
    int checkTimingPatterns();
    int checkVersionInformation();
    int makeStandard();
    int checkProection();
    int definMaskLevel(int m);
    // Every module of the sampled grid a data module, then the function-pattern cells taken out.
    void startDataMap();
    void buildMaskPatterns();

    // Codewords and Reed-Solomon.
    int getStreamData();

    // Micro QR.
    int MicroImageCreate(Area* finder);
    // The same from the centre-square corners given, (column, row) in the cyclic order of the finder's.
    int MicroImageCreate(Area* finder, const cr_item_float* spot);
    // Set by MicroImageCreate when it failed before the finder's ring was found and measured: those steps
    // walk the same sides whichever way round the centre square's corners are given, so the other mirror
    // state fails there too.
    bool microRingMissed = false;
    void intersect(cr_item_float* line1, cr_item_float* line2, cr_item_float* out);
    int buildProectionMicro(int data);
    int makeStandardMicro();
    void buildMaskPatternsMicro();
    // One Micro QR candidate in mirror state m, from its outline to its text: 0 read, a failure stage, or
    // -1 on abort.
    int readMicro(int m);
    // The walked outline (its four corners into walked), and the one extrapolated from the finder when
    // the walk moved it.
    int readMicroOutlines(int m, const cr_item_float* extrapolated, cr_item_float* walked);

    // Symbol decode driver.
    int QRImageRun();
    // The outline's grid decoded with its fitted fourth corner and with the one that completes the
    // parallelogram of the other three.
    int decodeOutline();
    // Sets the map on the outline and searches the version; gridFound tells whether it found one.
    int searchVersion();
    // searchVersion and, when it found the grid, decodeGrid: how far the outline got.
    int searchAndDecode();
    // The grid decoded once more with the fourth corner where refineFourthCorner puts it, its sampling
    // counted in cornerWork; read: the outline's answer, which stands (and is decoded again, as it was
    // decoded) when that does not decode either.
    int decodeRefinedCorner(int read);
    // The outline walked again from preliminary corners placed by the module size that the finder
    // centres and the found grid of dim modules give, when the finders measured smaller; read: the
    // answer so far, which stands (and is decoded again) when that does not decode either.
    int decodeRemeasuredOutline(int read, int dim);
    // The outline walked again from the same preliminary corners, its walks starting outside the
    // symbol, when the first outline gave no grid; read: as decodeRemeasuredOutline's.
    int decodeOutsideWalks(int read);
    // A triple that the ground beyond its finders refused, whose alternative outline failed: its outline
    // walked from the usual preliminary corners with its walks starting outside the symbol; read: as
    // decodeRemeasuredOutline's.
    int decodeBesideGround(int read);
    // Moves the fourth outer corner to where the grid of block->Dim modules, sampled through the outline,
    // is sharpest (gridSharpness), within fourthCornerReach modules along both sides that meet there and,
    // for a QR Code symbol, inside the image; false when no place is sharper than the corner as it stands.
    bool refineFourthCorner();
    // How far from threshold the greys of the grid's module centres lie, summed over the modules nearer
    // the fourth corner than the corner finder (over every module when whole), each grey interpolated between
    // the four pixels around its centre: a grid that slips by part of a module samples the blurred edges
    // between modules, whose greys lie near the threshold. -1 when a centre falls outside the image or the
    // map refuses it.
    long long gridSharpness(const cr_item_float* corners, int n, int threshold, bool whole = false) const;
    int decodeGrid();
    // True when the point lies in the image, to the last fraction of a pixel.
    bool insideImage(const cr_item_float& p) const;
    bool isCorrectBorder() const;
    int runProection();
    int decodeData();
    int correctProection();

    // Data members.
    T642QRTimer* timer;
    unsigned char** image = nullptr;
    int workCols = 0;
    int workRows = 0;
    TQRParser parser;
    int pass = 1;
    int status = 2;
    int recordCount = 0;
    float resultCorners[4][2] = {}; // (row, column) in record order
    int colBeg = 0, colEnd = 0, rowBeg = 0, rowEnd = 0;
    AreaVector* families[2];
    // With both polarities, the first pass's scan also gathers the candidates of the inverted image here,
    // from the same lines and edges, and the second pass takes them instead of scanning again.
    AreaVector* invertedFamilies[2];
    bool scanInverted = false;
    SharedEdgeWalk lineWalk;
    // The coarse lines of the plane walked ahead: laneCount of them from line laneFirst on, the plane's
    // coarse step apart.
    LineLanes lanes;
    uint8_t laneSamples[LineLanes::laneLines * maxDim]; // sample i of lane l at i * laneLines + l
    int laneFirst = 0;
    int laneCount = 0;
    ScanLine laneLines[LineLanes::laneLines]; // the lines of the lane group
    short laneDirection = 0;
    // The neighbours of the lane group's lines, when walked; neighbours scanned per polarity (normal,
    // inverted) in this group and the one before.
    LineLanes neighbourLanes;
    bool neighbourLanesWalked = false;
    bool neighbourLanesHeld = false;
    int neighbourDemand[2] = {0, 0};
    int previousNeighbourDemand[2] = {0, 0};
    // The lines before the lane group's lines (scanned after them on a coarse plane, beside a coarse line
    // that found run sequences), when walked; betweenLinesInside when every one is scanned and inside.
    LineLanes betweenLanes;
    ScanLine betweenLines[LineLanes::laneLines];
    bool betweenLinesInside = false;
    bool betweenLanesWalked = false;
    bool betweenLanesHeld = false;
    int betweenDemand[2] = {0, 0};
    int previousBetweenDemand[2] = {0, 0};
    // The neighbours of the lines between, when walked (from the lanes of betweenLanes: a line between
    // walked alone has its neighbour walked alone too).
    LineLanes betweenNeighbourLanes;
    bool betweenNeighbourLanesWalked = false;
    bool betweenNeighbourLanesHeld = false;
    int betweenNeighbourDemand[2] = {0, 0};
    int previousBetweenNeighbourDemand[2] = {0, 0};
    int16_t invertedEdges[maxDim];
    Area candidates[candidateSlots];
    Area triple[3];
    Area exchange;
    int candidateCount = 0;
    int16_t pairs[maxPairs][2]; // second and third members of the triples of candidate 0, in trying order
    int pairCount = 0;
    int nextPair = 0;          // the next pair to try
    bool pairsOrdered = false; // false: the pairs are ordered for candidate 0 before the next triple
    int leadFailures = 0;      // triples of candidate 0 that failed to decode
    // The path that tries only the triples whose corner square leans off their sides (checkCorrect).
    bool leaningPath = false;
    int darkLevel = 0;
    int lightLevel = 0;
    int16_t edges[maxDim];
    uint8_t lineBuffer[maxDim]; // samples of a column or diagonal scan line
    int16_t fillRows[fillStackSize];
    int16_t fillCols[fillStackSize];
    uint8_t fillMap[fillMapSide][fillMapSide];
    int greyHist[256];
    SymbolGeometry geom;
    uint8_t moduleGrid[MaxProectionRowCount][MaxProectionRowCount]; // per-module sampling thresholds
    cr_item pathA[maxDim];
    cr_item pathB[maxDim];
    int pathACount = 0;
    int pathBCount = 0;
    // Outline walks start in the quiet zone or on the ground beyond it, never inside the symbol: a rise
    // from the ground onto the quiet zone is no turn to dark (set while an outline is walked again from
    // remeasured preliminary corners).
    bool walksStartOutside = false;
    BorderItem clusters[lengthBorderitems];
    int clusterCount = 0;
    long long searchWork = 0;      // outline work of the current decode
    long long searchBudget = 0;    // its bound
    long long sampleWork = 0;      // module sampling of the current decode
    long long cornerWork = 0;      // sampling of its fourth-corner searches, bounded by sampleBudget too
    long long searchStartWork = 0; // sampleWork as the last version search began
    // Outline work and sampling of its outlines walked again from outside the symbol, bounded by
    // searchBudget and sampleBudget too.
    long long outsideSearchWork = 0;
    long long outsideSampleWork = 0;
    // Its bound, set by each decode; the stages run on their own are not bounded.
    long long sampleBudget = std::numeric_limits<long long>::max();
    float lines[4][3];      // left, top, right, bottom: a col + b row + c = 0
    bool gridFound = false; // the last version search found a version
    Proector proector;
    Proection* block;
    int filterHist[3][257];
    int mirrorFirst = 0;
    int mirrorLast = 1;
    uint8_t microMode = 0;
    Area* microList[microListSize];
    int microCount = 0;
    TQR_Info records[LimitQRCount];
    int16_t poolUsed = 0;
    uint16_t pool[textPoolSize];
    TQR_Quality quality;         // the record's quality block being measured
    uint8_t maxModuleSample = 0; // largest and smallest module sample of the last sampling
    uint8_t minModuleSample = 0;
    TQR_OptMode options;
    int optionCount = 0;
    TQR_Options* optionHandles[maxOptionHandles];

  private:
    void clearRecord(int index);
    void removeCandidate(int index);
    // A failed candidate becomes the diagnosis record when it got further than the one kept so far.
    void recordFailure(int stage);
    int runQRCodePath();
    // The QR Code path, and again with GeometryMode 1 when GeometryMode 0 decoded nothing.
    int runQRCodePaths();
    int runMicroPath();
    // The outline with its far corner where refineFourthCorner puts it; read: the answer of the outlines
    // read before, which stands (and is read again) when that does not read either.
    int readRefinedMicroCorner(int m, const cr_item_float* outline, int read);
    // The outline whose corners, each the extrapolated or the walked one (the far corner also the one
    // that completes the parallelogram), sample the sharpest whole grid, read with its far corner
    // searched for; read: as readRefinedMicroCorner's.
    int readMixedMicroOutline(int m, const cr_item_float* extrapolated, const cr_item_float* walked,
                              int read);
    // Cells 8..n-1 of row 0 (alongRow) or column 0 of a Micro QR grid on corners that do not alternate
    // (dark on even cells), one pixel read per cell; sets the map on corners.
    int microTimingMismatches(const cr_item_float* corners, int n, int threshold, bool alongRow);
    // Moves outline corners 0 and 2 (each with the far corner) to where the timing patterns they end
    // alternate best, within microTimingReach steps of microTimingStep modules along and across.
    void alignMicroTimingEnds(cr_item_float* corners, int n, int threshold);
    int readMicroOutline(int m);

    int tripleIndex[3] = {0, 1, 2};       // list positions of the triple being tried
    int decodedInPath = 0;                // symbols the QR Code path decoded, counted over the decoder's life
    Area retryCandidates[candidateSlots]; // the candidate list as the QR Code path found it
    // The distance of consecutive rows when every row of the image is that far from the one before,
    // else 0: a column or diagonal is then read from one pointer, not through a row pointer per sample.
    // Last, so that the buffers of the scan keep their alignment.
    std::ptrdiff_t rowStride = 0;
};
