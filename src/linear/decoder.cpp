/*
 * Prepares and resets the linear decoder's per-decode state: it maps the requested type code to a
 * type mask, sets the image view and the SmartMode search credit, and saves or restores element
 * widths. InitBits reads ScanDir, ScanStep, the region bounds, TypeCode and Color, so those
 * options must be set before it runs.
 */
#include "linear/decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void T_L_Decoder::RemoveOption(T_L_Options* o) {
    auto it = std::find(Registry.begin(), Registry.end(), o);
    if (it != Registry.end()) Registry.erase(it);
}

// Values 1 to 16 name one type. Larger values are bit masks: default-mask bits are kept as they
// are, and otherwise the first matching bit group picks the postal or DataBar types.
void T_L_Decoder::setTypeCode(int v) {
    if (v <= 0) {
        TypeMask = kDefaultTypeMask;
        TypeCode = 0;
    } else if (v <= 16) {
        // Every single type code, the two add-on forms 14 and 15 included, selects its own type.
        TypeMask = typeBit(v);
        TypeCode = v;
    } else if (v & kDefaultTypeMask) {
        TypeMask = v & kDefaultTypeMask;
        TypeCode = 0;
    } else if (v & 0x11) {
        TypeMask = typeBit(LT_FOURSTATE);
        TypeCode = LT_FOURSTATE;
    } else if (v & 0x9) {
        TypeMask = typeBit(LT_IMB);
        TypeCode = LT_IMB;
    } else if (v & 0x2) {
        TypeMask = typeBit(LT_PHARMA);
        TypeCode = LT_PHARMA;
    } else if (v & kDataBarMask) {
        TypeMask = v & kDataBarMask;
        TypeCode = 0;
    } else {
        TypeMask = kDefaultTypeMask;
        TypeCode = 0;
    }
}

void T_L_Decoder::InitBits(int r, int c, unsigned char** rowPointers) {
    WinOn = 0;
    rows = r;
    cols = c;
    image = rowPointers;
    // Taken from the first two row pointers; UniformRows stays 1 only if every later pair of rows
    // is the same distance apart.
    RowStride = rows > 1 ? image[1] - image[0] : 0;
    UniformRows = 1;
    for (int i = 2; i < rows && UniformRows; ++i)
        UniformRows = image[i] - image[i - 1] == RowStride;
    ResCount = 0;
    // The scan grid's samples: every ScanStep-th row and column of the region of interest in the
    // directions scanned.
    const long long gridLines = (ScanDir != 0 ? 1 : 0) + (ScanDir != 1 ? 1 : 0);
    const long long regionRows = std::min(std::abs(static_cast<long long>(RowEnd) - RowBeg), rows - 1LL) + 1;
    const long long regionCols = std::min(std::abs(static_cast<long long>(ColEnd) - ColBeg), cols - 1LL) + 1;
    const long long gridSamples = gridLines * regionRows * regionCols / std::max(ScanStep, 1);
    const long long lineEdges =
        std::min(static_cast<long long>(kMaxEdges), static_cast<long long>(rows) + cols);
    // Example: 100x150 image, full region, ScanDir 2, ScanStep 8. lineEdges is min(300,250) = 250,
    // giving 31250. gridSamples is 2*100*150/8 = 3750, times 6 is 22500. Total credit is 53750.
    SearchCredit = lineEdges * lineEdges / 2 + kSearchCreditPerSample * gridSamples;
    BReason = 0;
    RejReason = RR_NOTHING_READ;
    TADFBarCount = 0;
    CompositeState = 0;
    // Clears only the cells the image covers, one per 4x4 block.
    for (int i = 0; i <= rows / 4; ++i)
        std::memset(MarkGrid[i], 0, static_cast<size_t>(cols / 4 + 1));
    AnyMarked = 0;
    std::memset(Borders, 0, sizeof(Borders));
    // Inverts the caller's pixels in place, so the buffer stays inverted after the decode.
    if (TypeCode == LT_FOURSTATE && Color == 2) {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                image[i][j] = static_cast<unsigned char>(255 - image[i][j]);
    }
    add_pq_init();
}

void T_L_Decoder::RowColToArea(int& row, int& col) const {
    row = std::min(std::max(row, 0), rows - 1);
    col = std::min(std::max(col, 0), cols - 1);
}

void T_L_Decoder::savelinewid() {
    // Copies at most kMaxEdges widths, so a larger ElemCount cannot overrun either array.
    std::memcpy(SavedWidths, Widths, sizeof(float) * static_cast<size_t>(std::min(ElemCount, kMaxEdges)));
}

void T_L_Decoder::restorelinewid() {
    std::memcpy(Widths, SavedWidths, sizeof(float) * static_cast<size_t>(std::min(ElemCount, kMaxEdges)));
}

void T_L_Decoder::add_pq_init() {
    std::memset(&BarInfo, 0, sizeof(BarInfo));
}
