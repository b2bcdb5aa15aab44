// Stand-ins for the image-preparation stages until they land: the image is copied as it is
// and no equalisation runs. Each stand-in goes when its stage arrives.

#include <cstring>

#include "datamatrix/TDMDecoder.h"

// Resets the per-image state and its Rejected copy, then copies each caller row into ImageCopy and
// points WorkRows at the copy. Negative sizes count as 0.
int TDMDecoder::InitBits(int rows, int cols, uint8_t** rowPointers) {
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
    // The reset above has already run when an oversized image returns -1 here.
    if (cols > MaxCols || rows > MaxRows) return -1;
    RecordCount = 0;
    Rejected.recordCount = 0;
    TextUsed = 0;
    WorkHeight = rows;
    WorkWidth = cols;
    RecognitionPass = 1;
    // The copied rows are packed cols bytes apart in ImageCopy, while CallerRows keeps the
    // caller's pointers.
    CallerRows = rowPointers;
    for (int r = 0; r < rows; r++) {
        std::memcpy(ImageCopy + static_cast<size_t>(r) * cols, rowPointers[r], cols);
        WorkRows[r] = ImageCopy + static_cast<size_t>(r) * cols;
    }
    // Effort 3 and up sets DeepSearch, and effort 2 or 4 and up sets AdjustedSampling.
    DeepSearch = OptMode.SearchEffort >= 3;
    AdjustedSampling = OptMode.SearchEffort == 2 || OptMode.SearchEffort >= 4;
    LineDensity = OptMode.FilterMode == 5 ? dm::altpattdensity_BWR : dm::altpattdensity_noBWR;
    AutoFilterChoice = 0;
    DotPeenActive = Rejected.dotPeenActive = 0;
    return 0;
}

// Returns 0 without changing any state.
int TDMDecoder::RejectNoise() {
    return 0;
}
int TDMDecoder::RejectNoise2() {
    return 0;
}
