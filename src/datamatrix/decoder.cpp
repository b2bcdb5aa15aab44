// Engine construction, the list of attached options objects and the keeping of the best
// rejected candidate of an image.

#include <cstdio>
#include <cstring>
#include <new>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"

// Count of failed allocations seen by CheckAllocation. Callers read it before and after building
// an object and register the object only if the count is unchanged, so one failed member
// allocation anywhere inside refuses the whole object.
std::atomic<unsigned> allocFailures{0};

// Returns the pointer unchanged. On null it prints a line and raises allocFailures, so
// construction carries on with that member left null.
void* CheckAllocation(void* p) {
    if (p == nullptr) {
        std::puts("FAILED ALLOC!");
        ++allocFailures;
    }
    return p;
}

// The limit is ignored; a restart only zeroes the timer word.
void T642DMTimer::RestartTimer(int) {
    word = 0;
}

// Negative sizes become 0 before Init sizes any buffer from them.
TDMDecoder::TDMDecoder(int maxRows, int maxCols) {
    if (maxRows < 0) maxRows = 0;
    if (maxCols < 0) maxCols = 0;
    OptMode = TDM_OptMode{1, 3, 1, 0, 0, 0, 0, 0, 0};
    Status = 1;
    Init(maxRows, maxCols);
}

void TDMDecoder::Init(int maxRows, int maxCols) {
    MaxRows = maxRows;
    MaxCols = maxCols;
    const int capRows = CapacityRows(), capCols = CapacityCols();
    const size_t pixels = static_cast<size_t>(capRows) * static_cast<size_t>(capCols);
    // With nothrow new a failure yields null, which CHECK_ALLOC counts. Every buffer asks for at
    // least one element, even at zero capacity.
    ImageCopy = CHECK_ALLOC(new (std::nothrow) uint8_t[pixels > 0 ? pixels : 1]);
    FrameImage = CHECK_ALLOC(new (std::nothrow) uint8_t[pixels > 0 ? pixels : 1]);
    FrameRows = CHECK_ALLOC(new (std::nothrow) uint8_t*[capRows > 0 ? capRows : 1]());
    CopyRows = CHECK_ALLOC(new (std::nothrow) uint8_t*[capRows > 0 ? capRows : 1]());
    // One byte per 12 x 12 block of the largest image.
    const size_t blocks =
        static_cast<size_t>(capRows / dm::imgstep) * static_cast<size_t>(capCols) / dm::imgstep;
    // Integer division applies to the rows first and to the product last. For example, a capacity
    // of 480 x 640 gives 40 * 640 / 12 = 2133 bytes. The three maps start zeroed.
    MeanMap = CHECK_ALLOC(new (std::nothrow) uint8_t[blocks > 0 ? blocks : 1]());
    ContrastMap = CHECK_ALLOC(new (std::nothrow) uint8_t[blocks > 0 ? blocks : 1]());
    VisitMap = CHECK_ALLOC(new (std::nothrow) uint8_t[blocks > 0 ? blocks : 1]());
    const size_t rampCols = capCols > 0 ? static_cast<size_t>(capCols) : 1;
    // One allocation holds four ramp rows of capCols entries each. EqualizeRamps reads the first
    // two as signed and the last two as unsigned, and Destroy frees all four with one delete[].
    RampStore = CHECK_ALLOC(new (std::nothrow) uint16_t[4 * rampCols]);
    if (RampStore != nullptr)
        EqualizeRamps =
            RampRows{reinterpret_cast<int16_t*>(RampStore), reinterpret_cast<int16_t*>(RampStore + rampCols),
                     RampStore + 2 * rampCols, RampStore + 3 * rampCols};
    // A cell covers 3 x 3 pixels; the map keeps a margin and a multiple of 8 per side.
    CellMapRows = (capRows / 3 + 23) / 8 * 8;
    // For a capacity of 480 x 640: rows (160 + 23) / 8 * 8 = 176 and columns (213 + 23) / 8 * 8 =
    // 232.
    CellMapCols = (capCols / 3 + 23) / 8 * 8;
    WorkRows = CHECK_ALLOC(new (std::nothrow) uint8_t*[capRows > 0 ? capRows : 1]());
    CellMap = CHECK_ALLOC(new (std::nothrow) uint8_t[static_cast<size_t>(CellMapRows) * CellMapCols]());
    CellRows = CHECK_ALLOC(new (std::nothrow) uint8_t*[CellMapRows]);
    // The row table is filled only when both the map and the table exist; otherwise its entries
    // stay unset.
    if (CellMap != nullptr && CellRows != nullptr)
        for (int i = 0; i < CellMapRows; i++)
            CellRows[i] = CellMap + static_cast<size_t>(i) * CellMapCols;
    // Parser may be null after a failed allocation; the methods here that use it check it first.
    Parser = CHECK_ALLOC(new (std::nothrow) TDMParser);
    Timer.word = 0;
    // Constructed lets the destructor run its frees once; it clears the flag before freeing.
    Constructed = 1;
}

TDMDecoder::~TDMDecoder() {
    if (!Constructed) return;
    Constructed = 0;
    delete[] CellMap;
    delete[] CellRows;
    delete[] WorkRows;
    delete Parser;
    Parser = nullptr;
    CellMap = nullptr;
    CellRows = nullptr;
    WorkRows = nullptr;
    // Each attached options object is owned here. Taking the last entry each time lets
    // RemoveOption find it at the end without shifting the others.
    while (OptionCount > 0) {
        TDM_Options* options = OptionList[OptionCount - 1];
        RemoveOption(options);
        delete options;
    }
    Destroy();
}

// The area maps are not allocated by Init, and delete[] of null does nothing. Every pointer is
// reset, so a second call frees nothing twice.
void TDMDecoder::Destroy() {
    delete[] ImageCopy;
    delete[] FrameImage;
    delete[] FrameRows;
    delete[] MeanMap;
    delete[] ContrastMap;
    delete[] VisitMap;
    delete[] RampStore;
    RampStore = nullptr;
    EqualizeRamps = RampRows{};
    delete[] CopyRows;
    delete[] AreaMinMap;
    delete[] AreaMaxMap;
    delete[] AreaMinRows;
    delete[] AreaMaxRows;
    FrameRows = nullptr;
    ImageCopy = FrameImage = MeanMap = ContrastMap = VisitMap = AreaMinMap = AreaMaxMap = nullptr;
    CopyRows = AreaMinRows = AreaMaxRows = nullptr;
}

// A full list of maxoptQ entries refuses the option. The same pointer can be added twice.
bool TDMDecoder::AddOption(TDM_Options* options) {
    if (OptionCount >= dm::maxoptQ) return false;
    OptionList[OptionCount++] = options;
    return true;
}

// Only the first match is removed, and later entries shift down to keep the list packed in order.
// A pointer not in the list leaves it unchanged.
void TDMDecoder::RemoveOption(TDM_Options* options) {
    for (int i = 0; i < OptionCount; i++) {
        if (OptionList[i] != options) continue;
        for (int j = i + 1; j < OptionCount; j++)
            OptionList[j - 1] = OptionList[j];
        OptionList[--OptionCount] = nullptr;
        return;
    }
}

void TDMDecoder::RestartTimer(int limit) {
    Timer.RestartTimer(limit);
}

// Keeps the furthest-reaching failed candidate of an image. Once a decode (stage 0) is stored with
// records, nothing replaces it. Otherwise a new candidate needs four or more corners, except for
// the first sampling failure.
void TDMDecoder::StoreRejectedParams(int stage) {
    TDMRejected& r = Rejected;
    if (r.stage == 0 && RecordCount > 0) return;
    if (stage == 0) {
        Status = 0;
        r.stage = 0;
        RecordCount = 0;
        r.recordCount = 0;
        return;
    }
    const bool firstSamplingFailure = stage == 2 && RecordCount == 0 && r.stage == 1;
    if (!firstSamplingFailure && CornerCount < 4) return;
    r.recordCount = RecordCount;
    // A later stage with a smaller grid fit error replaces the stored one. For example, if stage 3
    // with error 10 is stored, stage 5 with error 7 replaces it, but stage 5 with error 12 does
    // not.
    if (firstSamplingFailure || (r.stage >= 2 && stage >= r.stage && GridFitError < r.gridFitError)) {
        r.stage = stage;
        r.gridFitError = GridFitError;
        r.cornerCount = CornerCount;
        // Without exactly four corners the geometry is not kept, and the size is marked -1.
        if (CornerCount != 4) {
            r.cornerCount = 0;
            r.symbolRows = r.symbolCols = -1;
            return;
        }
        r.symbolRows = SymbolRows;
        r.symbolCols = SymbolCols;
        r.inkLevel = InkLevel;
        std::memcpy(r.lCorners, LCorners, sizeof r.lCorners);
        std::memcpy(r.homography, Homography, sizeof r.homography);
        std::memcpy(r.sampleShift, SampleShift, sizeof r.sampleShift);
        r.mirrored = Mirrored;
        r.dotPeenActive = DotPeenActive;
        // An out-of-range size gives 0 modules, so neither the copy nor the fill below touches
        // anything.
        const int modules = SymbolRows > 0 && SymbolCols > 0 && SymbolRows <= dm::maxSymbolSide &&
                                    SymbolCols <= dm::maxSymbolSide
                                ? SymbolRows * SymbolCols
                                : 0;
        // Only a candidate that reached correction keeps its grey cells and codeword count.
        // Earlier stages store mid-grey 128 and no codewords.
        if (stage == 5) {
            std::memcpy(r.cellGrey, CellGrey, modules);
            r.codewordCount = Parser ? Parser->CodewordCount : 0;
        } else {
            std::memset(r.cellGrey, 128, modules);
            r.codewordCount = 0;
        }
        return;
    }
    // A stored stage 1 or 2 that is not replaced still moves to the new stage, but loses its
    // geometry.
    if (r.stage == 1 || r.stage == 2) {
        r.stage = stage;
        r.cornerCount = 0;
        r.symbolRows = r.symbolCols = -1;
    }
}

void TDMDecoder::RestoreRejectedParams() {
    const TDMRejected& r = Rejected;
    RecordCount = static_cast<int16_t>(r.recordCount);
    Status = r.stage;
    GridFitError = r.gridFitError;
    CornerCount = r.cornerCount;
    if (r.cornerCount != 4) {
        SymbolRows = SymbolCols = -1;
        std::memset(Corners, 0, sizeof Corners);
        return;
    }
    SymbolRows = r.symbolRows;
    SymbolCols = r.symbolCols;
    InkLevel = r.inkLevel;
    // Paper is the bitwise complement of ink; for example, ink 40 gives paper 215.
    PaperLevel = static_cast<uint8_t>(~r.inkLevel);
    std::memcpy(Corners, r.lCorners, sizeof Corners);
    std::memcpy(Homography, r.homography, sizeof Homography);
    std::memcpy(SampleShift, r.sampleShift, sizeof SampleShift);
    const int modules =
        SymbolRows > 0 && SymbolCols > 0 && SymbolRows <= dm::maxSymbolSide && SymbolCols <= dm::maxSymbolSide
            ? SymbolRows * SymbolCols
            : 0;
    std::memcpy(CellGrey, r.cellGrey, modules);
    Mirrored = r.mirrored;
    DotPeenActive = r.dotPeenActive;
    if (Parser) Parser->CodewordCount = r.codewordCount;
}
