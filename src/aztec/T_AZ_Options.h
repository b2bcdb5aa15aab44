#pragma once

// The Aztec decoder: the decoder handle's object and the options object, which is the whole work area
// of one decode. Stage by stage:
//   decoder.cpp       construction and the decode driver (Run)
//   binarize.cpp      block thresholds, clean-up pass and the ring-depth map
//   locate.cpp        bullseye centres (flood fills of the deepest regions)
//   rings.cpp         rings, ring corners, side lines, the two bullseye maps and their orientation
//   closer_look.cpp   a second, finer look at a candidate the first look read nothing from
//   projective.cpp    the projective map and the least-squares solver
//   reed_solomon.h    GF(2^m) arithmetic and the Reed-Solomon decoder (galois.cpp builds the tables)
//   correct.cpp       mode message and data codeword correction
//   sample.cpp        module positions, the reference-grid walk and the layer reader
//   word_stream.cpp   the codeword bit stream; convert.cpp the text modes
//   result.cpp        the symbol's corners
//   debug_props.cpp   read access to the intermediate tables

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "aztec/az_types.h"
#include "aztec/projective.h"
#include "aztec/reed_solomon.h"
#include "aztec/word_stream.h"
#include "zembra/aztec.h"

namespace az {

constexpr int G_Length = 30;       // rings tracked per centre (seven are used)
constexpr int RayCount = 512;      // rays cast around a centre, 64 per octant
constexpr int EdgesPerRay = 7;     // edges walked on each ray: rings 0 to 6
constexpr int CornerSlots = 8;     // a ring's four corners, then the further maxima met past them
constexpr int MaxCodewords = 1664; // 32 full-range layers: 19968 bits of 12-bit codewords
constexpr int MKHalf = 77;         // module table reaches +-77, past the largest symbol's +-75
constexpr int MKSide = 2 * MKHalf + 1;
constexpr int FillStackSize = 2009;
constexpr int GLineSize = 200;
constexpr int CenterSize = 6;

// Search constants of the ring-corner spike test, set once at library load.
extern xFloat MinDeltaN;
extern xFloat MaxDeltaN;

constexpr uint64_t DecoderTag = 0x0B924D94476789FBull;
constexpr uint64_t OptionsTag = 0x0B924D94475789FBull;

struct T_AZ_DecoderPro {
    uint64_t Tag = DecoderTag;
    int MaxRows = 0;
    int MaxCols = 0;
};

struct T_G_Line {
    T_int_Point From;
    T_int_Point To;
    int Extra[4] = {0, 0, 0, 0};
};

struct TAztecOnly {
    T_int_Point Point;
    // The same point before rounding: a corner where two fitted sides meet keeps its fraction of a
    // pixel, which the bullseye map would otherwise multiply out to the symbol's edge.
    T_xFloat_Point Exact;
    xFloat Distance;
    int RayIndex = 0;
};

struct T_Line_ABC {
    xFloat A;
    xFloat B;
    xFloat C;
};

struct TCornerOfContur {
    int Peak = 0;
    int Valley = 0;
};

enum RecalcDirect { DirUp = 0, DirRight = 1, DirDown = 2, DirLeft = 3 };

// What the first look at a candidate left in the result records and the ring tables the debug properties
// show, kept while the closer look works in the same tables.
struct FirstLook {
    ::AZ_Info info;
    TAZ_ImageInfo image;
    int codewordBits;
    int codewordCount;
    unsigned char centerDark;
    unsigned char fullFound;
    unsigned char compactFound;
    T_Proector fullMap;
    T_Proector compactMap;
    int ringFlags[G_Length];
    int cornerCount[EdgesPerRay];
    TAztecOnly corner[EdgesPerRay][CornerSlots];
    T_int_Point rayPoint[EdgesPerRay][RayCount];
    float rayDistance[EdgesPerRay][RayCount];
};

class T_AZ_Options {
  public:
    uint64_t Tag = OptionsTag;
    TAZ_ImageInfo ImageInfo{};
    ::AZ_Info AZ_Info{};
    int CodewordBits = 0;
    int CodewordCount = 0;
    ovBaseString<char> ResultText;
    int ImageRows = 0;
    int ImageCols = 0;
    int MaxRows = 0;
    int MaxCols = 0;
    unsigned char* const* SourceLines = nullptr; // the caller's rows, during a decode only
    ovByteArray2D BW;
    ovByteArray2D Depth;
    ovByteArray2D BlockThreshold;
    std::vector<unsigned char> RowCopies;       // two image rows as they were before the clean-up pass
    int RowAbove = 0;                           // which of the two holds the row above the next to clean
    std::vector<unsigned char> RowLowered;      // per row: lowered by a depth-map sweep since the one before
    std::vector<unsigned char> RowDeepest;      // per row: no depth of the row is deeper (as the map left it)
    ovByteArray2D NoiseBlock;                   // per 32 x 32 block: 1 where the binarised image is noise
    std::vector<unsigned char> NoiseInBlockRow; // per row of blocks: 1 where one of them is noise
    std::unique_ptr<int[]> RunEnds;             // the depth map's runs between noise blocks of one block row
    // Three rows of dark triples (see DarkTriplesWide) before the clean-up pass: the row above the next
    // to clean, that row, and the one below, from TriplesAbove on round the three.
    std::vector<unsigned char> DarkTriples;
    int TriplesAbove = 0;
    // The noise test's rows of light bits (see LightBitsWide): a block row's 32 rows and the rows above
    // and below it, ThinBitsStride words apart, each with a word before it; and the blocks' counts.
    static constexpr int ThinBitsRows = 34;
    ptrdiff_t ThinBitsStride = 0;
    std::vector<uint32_t> ThinBits;
    std::vector<int> ThinCounts;
    int FMaxx = 0;
    int Scale = 1;
    int64_t SumRow = 0;
    int64_t SumCol = 0;
    int64_t FillCount = 0;
    T_Galua_Polinom<MaxCodewords> Polinom_Aztec;
    T_int_Point FillStack[FillStackSize];
    T_int_Point Center[CenterSize];
    int CenterCount = 0;
    unsigned char CenterDark = 0;
    bool RingsMeasured = false; // the ring tables (Ray, Corner) describe a candidate of the last decode
    T_G_Line GLine[GLineSize];
    int GLineCount = 0;
    unsigned char CompactFound = 0;
    unsigned char FullFound = 0;
    T_Proector CompactMap;
    T_Proector FullMap;
    T_AZ_WordStream BitStream;
    TAZ_OptMode OptMode{};
    int CornerCountL[G_Length] = {};
    int CornerCountR[G_Length] = {};
    // Per ring and ray: the edge the ray met, and its distance from the centre; (0, 0) and 0 where the
    // ray left the image first. Kept apart so that the passes round a ring read them in order.
    T_int_Point RayPoint[G_Length][RayCount];
    float RayDistance[G_Length][RayCount];
    // The closer look's ring edges to a fraction of a pixel, where the gray level crosses the block's
    // threshold between the two pixels of each ray edge; its centre, and its module reading.
    T_xFloat_Point RayExact[EdgesPerRay][RayCount];
    T_int_Point FineCentre;
    bool FineSampling = false; // modules and reference lines read from the gray image, not the binarised one
    std::unique_ptr<FirstLook> Kept;
    TCornerOfContur Contur[G_Length][16];
    int CountCornersOfContur[G_Length] = {};
    TAztecOnly Corner[G_Length][CornerSlots];
    int RingFlags[G_Length] = {};
    T_Line_ABC Line[G_Length][4];
    AZParseMap TextMap;
    T_xFloat_Point MK[MKSide][MKSide];
    // MK holds positions a decode placed within this many modules of the centre (the whole table
    // before its first clearing); -1 when the table is clear.
    int MKReach = MKHalf;

    T_AZ_Options(int maxRows, int maxCols);

    int Decode_Bits(int rows, int cols, unsigned char** lines);
    void InitBits(int rows, int cols, unsigned char** lines);
    void Init();
    int Run();
    // How reading one candidate through its maps ended.
    enum class Reading { Read, Refused, ModeFailed, DataFailed, NoMap };
    Reading ReadCandidate();

    // Binarisation and depth map.
    int FlatCalcThreshold(int col, int row, int size);
    int FlatCalcThreshold0(int col, int row, int size);
    bool BlockRange(int row, int rowEnd, int col, int colEnd, unsigned char& darkest,
                    unsigned char& lightest) const;
    void FlatBlackWhite(int col, int row, int size, int t);
    bool Binarize();
    void ReGray(int from, int end);
    void MarkNoiseBlocks(int top);
    void DescendRows(int from, int end);
    bool IsNoise(int row, int col) const { return NoiseBlock[row / 32][col / 32] != 0; }
    void CalcColors();

    // Bullseye centres.
    int FindCenter();
    int ExploreCenter(int row, int col);
    void V_FAB4Rx(int x, int y);

    // Rings, corners and orientation.
    void FindGPointsOnly(int i);
    void WalkRays(const T_int_Point& c);
    int RayEdges(const T_int_Point& c, int r, int maxEdges, T_int_Point* edges) const;
    inline int RayEdges(const T_int_Point& c, int r, int maxEdges, T_int_Point* edges, int* steps,
                        unsigned char* colours, int known, int from) const;
    bool LooksLikeBullseye(int i) const;
    void FindGPointsX(int i);
    int FindGPoints_XX(T_int_Point& centre, const float* distance, int n, TCornerOfContur* out, int maxOut,
                       int& count);
    void FindGPointsL(int i);
    void FindGPointsXX();
    void FindGPointsXX(int k);
    void RecalcGPointsL(int k);
    bool FindGLinesByCorners(int k);
    bool FindGLinesByLCorners(int k);
    T_xFloat_Point GetGCorner(int k, int j);
    void FindGLines();
    bool SetUpFullMap();
    bool SetUpCompactMap();

    // The closer look.
    void KeepFirstLook();
    void RestoreFirstLook();
    bool CloserLook(int i, bool grayRings);
    void MeasureRingsFinely(int i, bool grayRings);
    void WalkRaysGray(const T_int_Point& c);
    void ExactEdges();
    bool Recentre(bool grayRings);
    int LostEdges() const;
    void ShiftRings(int lost);
    void CornerRays(int rays[4]) const;
    bool SettleRing(int k, int rays[4]);
    bool FitSideFine(int k, int j, int s, int e);
    bool ChecksLeft(int corrected) const;

    // Mode message, data correction and corners.
    int GetModeBits();
    bool CheckDataBits();
    void SetRowCols();

    // Module grid.
    bool InRowCol(int row, int col) const {
        return row >= 2 && row < ImageRows - 1 && col >= 2 && col < ImageCols - 1;
    }
    bool InRowCol(const T_int_Point& p) const { return InRowCol(p.y, p.x); }
    bool InRowCol(const T_xFloat_Point& p) const {
        return InRowCol(static_cast<int>(p.y), static_cast<int>(p.x));
    }
    T_xFloat_Point CalcFloat(int x, int y) const;
    T_int_Point CalcInt(int x, int y) const;
    bool GetRealPixel(int x, int y) const;
    bool GrayDark(const T_xFloat_Point& p) const;
    void ClearModuleTable();
    void RecalcCoordinates();
    void RecalcCoordinate(int y, int x, RecalcDirect dir, bool first);
    void RecalcSquare(int y0, int x0, int y1, int x1);
    void ScanLayers();
    void ScanLayer(int i);

    // Text.
    int PaseMap();

    // Debug properties.
    int GetDebugProp(int property, int a, int b) const;

  private:
    T_xFloat_Point& MKAt(int x, int y) { return MK[y + MKHalf][x + MKHalf]; }
    const T_xFloat_Point& MKAt(int x, int y) const { return MK[y + MKHalf][x + MKHalf]; }
    bool ReadOrientation(T_Proector& map, int d, int e);
    bool FitSide(int k, int j, int s, int e, bool bothForms, int margin);
    void PlaceSideCorners(int k);
    void AlignRingCorners(int k);
    unsigned char BWAt(const T_int_Point& p) const { return BW[p.y][p.x]; }
};

} // namespace az
