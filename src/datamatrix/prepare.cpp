// Image preparation: per-image reset, the working copy of the caller's image, the optional half-scale
// reduction, the selected pre-filter and the half-scale dot image; then the block-level noise rejection
// of the printed passes.

#include <cstring>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"
#include "datamatrix/prep_wide.h"

namespace {

// FilterMode values with a filter of their own (1 to 6); any other leaves the image alone.
constexpr int firstFilter = 1;
constexpr int lastFilter = 6;

} // namespace

int TDMDecoder::InitBits(int rows, int cols, uint8_t** rowPointers) {
    std::memcpy(NoText, "N/A", 4);
    // Tiles counted on an earlier image never serve this one.
    if (FrameWidth == 0) BinTiles.valid = false;
    RestartTimer(OptMode.TimeOut);
    Status = 1;
    Rejected.stage = 1;
    GridFitError = Rejected.gridFitError = 9999.0f;
    CornerCount = Rejected.cornerCount = 0;
    SymbolRows = SymbolCols = Rejected.symbolRows = Rejected.symbolCols = -1;
    Mirrored = Rejected.mirrored = 0;
    InkLevel = Rejected.inkLevel = 127;
    if (rows < 0) rows = 0;
    if (cols < 0) cols = 0;
    if (cols > MaxCols + 2 * FrameWidth || rows > MaxRows + 2 * FrameWidth ||
        (rows > 0 && rowPointers == nullptr))
        return -1;
    for (int r = 0; r < rows; ++r)
        if (rowPointers[r] == nullptr) return -1;

    RecordCount = 0;
    Rejected.recordCount = 0;
    TextUsed = 0;
    ModulationGrade = 0;
    std::memset(SegmentGrades, 0, sizeof SegmentGrades);
    SampleShift[0] = SampleShift[1] = 0;
    AreaMin = 256;
    AreaMax = -1;
    TolerantFit = 0;

    WorkHeight = rows;
    WorkWidth = cols;
    FrameMargin = OptMode.SearchEffort == 1 ? FrameWidth / 2 : FrameWidth;
    RecognitionPass = 1;
    CallerRows = rowPointers;
    for (int r = 0; r < rows; ++r) {
        WorkRows[r] = ImageCopy + static_cast<size_t>(r) * cols;
        std::memcpy(WorkRows[r], rowPointers[r], cols);
    }

    DeepSearch = OptMode.SearchEffort >= 3;
    AdjustedSampling = OptMode.SearchEffort == 2 || OptMode.SearchEffort >= 4;
    if (DeepSearch) {
        for (int r = 0; r < rows; ++r)
            CopyRows[r] = WorkRows[r];
        SpotCandidateCount = 0;
    }

    BlockSize = BlockSizeFor(rows, cols);
    BlockRows = rows / BlockSize;
    BlockCols = cols / BlockSize;

    LineDensity = dm::altpattdensity_noBWR;
    if (OptMode.FilterMode == 5) {
        Filter_BWR(WorkRows, rows, cols);
        LineDensity = dm::altpattdensity_BWR;
    }

    if (OptMode.SearchEffort == 1) {
        // In place: each pixel taken is at or after the one it replaces.
        WorkHeight = rows / 8 * 4;
        WorkWidth = cols / 8 * 4;
        for (int r = 0; r < WorkHeight; ++r)
            for (int c = 0; c < WorkWidth; ++c)
                WorkRows[r][c] = WorkRows[2 * r][2 * c];
    }

    AutoFilterChoice = 0;
    const int filtered = OptMode.FilterMode == 4
                             ? AutoFilter(WorkHeight, WorkWidth, AutoFilterChoice)
                             : FilterImage(WorkRows, WorkHeight, WorkWidth, OptMode.FilterMode);
    if (filtered < 0) return -1;

    DotPeenActive = Rejected.dotPeenActive = 0;

    // Without a filter or a reduction the working image is still the caller's, which the printed
    // passes leave alone: the half-scale image is then made only if the dot-peen path runs.
    const bool asGiven =
        OptMode.SearchEffort != 1 && (OptMode.FilterMode < firstFilter || OptMode.FilterMode > lastFilter);
    HalfImagePending = asGiven;
    if (!asGiven) MakeHalfImage(WorkRows);
    PlanBinTiles(asGiven);

    if (Parser != nullptr) {
        Parser->StructTotal = Parser->StructPosition = Parser->FileId1 = Parser->FileId2 = -1;
        Parser->CodewordCount = 0;
    }
    Rejected.codewordCount = 0;
    return 0;
}

int TDMDecoder::BlockSizeFor(int rows, int cols) {
    int size = dm::minareasize;
    if (dm::lomaxrow * size < rows) size = rows / dm::lomaxrow + 1;
    if (dm::lomaxcol * size < cols) size = cols / dm::lomaxcol + 1;
    return size;
}

void TDMDecoder::MakeHalfImage(uint8_t* const* rows) {
    HalfImagePending = false;
    const int h = WorkHeight / 2 - 1;
    const int w = WorkWidth / 2 - 1;
    // An image one or two pixels across has no half-scale image: not even a row pointer into it.
    if (HalfImage == nullptr || h <= 0 || w <= 0) return;
    for (int r = 0; r < h; ++r) {
        const uint8_t* p = rows[2 * r];
        const uint8_t* q = rows[2 * r + 1];
        uint8_t* out = HalfImage + static_cast<size_t>(r) * w;
        for (int c = HasWideVectors() ? dm::HalveRowWide(p, q, w, out) : 0; c < w; ++c)
            out[c] = static_cast<uint8_t>((p[2 * c] + q[2 * c] + p[2 * c + 1] + q[2 * c + 1]) / 4);
    }
}

int TDMDecoder::RejectNoise() {
    if (ExploreImage() < 0 || Equalization() < 0) return -1;
    return 0;
}

int TDMDecoder::RejectNoise2() {
    return EqualizeImg();
}
