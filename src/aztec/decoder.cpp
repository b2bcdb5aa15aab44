// The options object's life and the decode driver: binarise the caller's image, find centres, and try
// them one after another until a mode message is read.

#include "aztec/T_AZ_Options.h"

namespace az {

namespace {

// Rings whose corners make the compact (2, 3) and the full-range (4, 5) bullseye maps.
constexpr int firstMapRing = 2;
constexpr int lastMapRing = 5;
constexpr int compactMapRing = 2;
constexpr int fullMapRing = 4;

} // namespace

T_AZ_Options::T_AZ_Options(int maxRows, int maxCols)
    : MaxRows(maxRows), MaxCols(maxCols), BW(maxRows, maxCols), Depth(maxRows, maxCols),
      BlockThreshold(maxRows > 0 ? (maxRows + 31) / 32 : 0, maxCols > 0 ? (maxCols + 31) / 32 : 0),
      RowCopies(2 * static_cast<size_t>(maxCols > 0 ? maxCols : 0)),
      RowLowered(static_cast<size_t>(maxRows > 0 ? maxRows : 0)),
      RowDeepest(static_cast<size_t>(maxRows > 0 ? maxRows : 0)),
      NoiseBlock(maxRows > 0 ? (maxRows + 31) / 32 : 0, maxCols > 0 ? (maxCols + 31) / 32 : 0),
      NoiseInBlockRow(static_cast<size_t>(maxRows > 0 ? (maxRows + 31) / 32 : 0)),
      // A run between two noise blocks holds one block at least: at most half the blocks plus one.
      RunEnds(new int[2 * (static_cast<size_t>(maxCols > 0 ? (maxCols + 31) / 32 : 0) / 2 + 1)]),
      DarkTriples(3 * static_cast<size_t>(maxCols > 0 ? maxCols : 0)), Kept(new FirstLook) {
    // Room for the thin-place count's reads: eight blocks at a time and a word on either side of them.
    const int blockCols = maxCols > 0 ? (maxCols + 31) / 32 : 0;
    ThinBitsStride = (blockCols + 7) / 8 * 8 + 8;
    // Built whole rather than resized: resize() instantiates an out-of-line vector member, which the
    // shared library would export.
    ThinBits = std::vector<uint32_t>(static_cast<size_t>(ThinBitsRows * ThinBitsStride));
    ThinCounts = std::vector<int>(static_cast<size_t>(blockCols));
    BitStream.fill = true;
    BitStream.useH = true;
    BitStream.Init(Polinom_Aztec.word, 4);
    BitStream.SetCapacity(MaxCodewords);
    Init();
}

int T_AZ_Options::Decode_Bits(int rows, int cols, unsigned char** lines) {
    // An image larger than the decoder was made for, or no image at all, is refused before any pixel
    // is read: the work images are only MaxRows x MaxCols.
    bool usable = lines != nullptr && rows > 0 && cols > 0 && rows <= MaxRows && cols <= MaxCols;
    for (int r = 0; usable && r < rows; ++r)
        usable = lines[r] != nullptr;
    if (!usable) {
        FMaxx = 0;
        ImageRows = ImageCols = 0;
        Init();
        CenterCount = 0;
        return AZ_NotFound_Error;
    }
    InitBits(rows, cols, lines);
    const int result = Run();
    SourceLines = nullptr;
    return result;
}

void T_AZ_Options::InitBits(int rows, int cols, unsigned char** lines) {
    FMaxx = 0;
    ImageRows = rows;
    ImageCols = cols;
    Scale = 1;
    SourceLines = lines;
    Depth.SetRowCol(rows, cols);
    BW.SetRowCol(rows, cols);
    Init();
}

void T_AZ_Options::Init() {
    CompactFound = FullFound = 0;
    // No candidate of this decode has been measured yet: nothing of an earlier one may show.
    RingsMeasured = false;
    CenterDark = 0;
    // Most decodes place no module, and one that did placed them within its symbol's reach: only that
    // square of the table (24,025 points) is cleared.
    ClearModuleTable();
    AZ_Info = ::AZ_Info{};
    ImageInfo = TAZ_ImageInfo{};
    ImageInfo.Found = 0;
    ImageInfo.Status = AZ_NotFound_Error;
    CodewordBits = CodewordCount = 0;
    ResultText = "";
}

int T_AZ_Options::Run() {
    CompactFound = FullFound = 0;
    TextMap.text = "";
    if (!Binarize()) return AZ_NotFound_Error;
    CalcColors();
    if (FindCenter() == 0) {
        ImageInfo.Status = AZ_NotFound_Error;
        return AZ_NotFound_Error;
    }
    ImageInfo.Status = AZ_NotFound_Error;
    for (int i = 0; i < CenterCount; ++i) {
        // A candidate passed over leaves the ring tables of the last one examined.
        if (!LooksLikeBullseye(i)) continue;
        FindGPointsOnly(i);
        for (int& f : RingFlags)
            f = 0;
        FindGPointsX(i);
        FindGPointsL(i);
        FindGPointsXX();
        // Corners where lines fitted to whole ring sides meet, to a fraction of a pixel, before the
        // maps are built on them: the bullseye map carries any corner error out to the symbol's edge
        // several times over.
        for (int k = firstMapRing; k <= lastMapRing; ++k)
            RecalcGPointsL(k);
        AlignRingCorners(compactMapRing);
        AlignRingCorners(fullMapRing);
        FindGLines();
        const Reading first = ReadCandidate();
        if (first == Reading::Read) return 1;
        if (first == Reading::Refused) return 0;
        // Small modules turned on the pixel grid defeat this look (see CloserLook); one that reads
        // nothing leaves the first look's outcome.
        KeepFirstLook();
        if (CloserLook(i, false) || CloserLook(i, true)) return 1;
        RestoreFirstLook();
        if (first == Reading::ModeFailed) return AZ_Mode_RS_Error;
        if (first == Reading::DataFailed) return AZ_Data_RS_Error;
    }
    ImageInfo.Status = AZ_NotFound_Error;
    return AZ_NotFound_Error;
}

// Mode message, module grid, layers, data correction and text through the candidate's maps. A read
// leaves Status 0 and Found 1; a symbol decoded with implausible corners or no text is refused with
// Status -1, as is a candidate with no map; a failed correction leaves Status -7 or -8.
T_AZ_Options::Reading T_AZ_Options::ReadCandidate() {
    if (GetModeBits() < 0) return Reading::ModeFailed;
    if (AZ_Info.Layers <= 0) return Reading::NoMap;
    RecalcCoordinates();
    ScanLayers();
    if (!CheckDataBits() || (FineSampling && !ChecksLeft(AZ_Info.Corrected))) {
        ImageInfo.Status = AZ_Data_RS_Error;
        return Reading::DataFailed;
    }
    PaseMap();
    bool negative = false;
    bool allZero = true;
    for (const auto& corner : AZ_Info.Corners) {
        for (float v : corner) {
            if (v < 0) negative = true;
            if (v != 0) allZero = false;
        }
    }
    if (negative || allZero) {
        AZ_Info.TextLength = 0;
        ImageInfo.Found = 0;
        ImageInfo.Status = AZ_NotFound_Error;
        return Reading::Refused;
    }
    ResultText = TextMap.text;
    AZ_Info.Text = ResultText.c_str();
    AZ_Info.TextLength = ResultText.GetLength();
    if (AZ_Info.TextLength < 1) {
        ImageInfo.Found = 0;
        ImageInfo.Status = AZ_NotFound_Error;
        return Reading::Refused;
    }
    ImageInfo.Status = AZ_OK;
    ImageInfo.Found = 1;
    return Reading::Read;
}

} // namespace az
