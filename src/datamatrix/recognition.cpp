// One recognition pass: the cell map is marked and walked in growing square rings from its
// centre; every marked spot of the wanted kind starts a candidate.

#include <algorithm>

#include "datamatrix/TDMDecoder.h"
#include "datamatrix/TDMParser.h"
#include "datamatrix/cell_scan.h"

namespace {

// Visits the cells of growing square rings around the centre: bottom row, top row, right
// column, left column of each ring, from lower to higher index. Stops when visit returns false.
// Along a row, `next(r, c, end)` names the first column from c to end whose visit may do anything
// (end + 1 when none does); the cells it passes over are not visited. `down(r, c, end)` does the same
// along a column, from row r to row end.
template <typename Next, typename Down, typename Visit>
bool WalkRings(const TDMCellBounds& b, Next next, Down down, Visit visit) {
    const int centreRow = (b.firstRow + b.lastRow) / 2, centreCol = (b.firstCol + b.lastCol) / 2;
    const int rings = std::max((b.lastRow - b.firstRow) / 2, (b.lastCol - b.firstCol) / 2);
    int top = centreRow, bottom = centreRow, left = centreCol, right = centreCol;
    for (int ring = 0; ring < rings; ring++) {
        bool moved = false;
        if (top > b.firstRow) {
            top--;
            moved = true;
        }
        if (left > b.firstCol) {
            left--;
            moved = true;
        }
        if (bottom < b.lastRow - 1) {
            bottom++;
            moved = true;
        }
        if (right < b.lastCol - 1) {
            right++;
            moved = true;
        }
        if (!moved) return true;
        for (int c = next(bottom, left, right); c <= right; c = next(bottom, c + 1, right))
            if (!visit(bottom, c)) return false;
        for (int c = next(top, left, right); c <= right; c = next(top, c + 1, right))
            if (!visit(top, c)) return false;
        for (int r = down(top, right, bottom); r <= bottom; r = down(r + 1, right, bottom))
            if (!visit(r, right)) return false;
        for (int r = down(top, left, bottom); r <= bottom; r = down(r + 1, left, bottom))
            if (!visit(r, left)) return false;
    }
    return true;
}

} // namespace

int TDMDecoder::RecognizeLabelByBright(int pass) {
    int lastResult = -1;
    if (!Searchable()) return -1;
    CellBounds = TDMCellBounds{1, 1, WorkHeight / 3 - 2, WorkWidth / 3 - 2};
    // A copy: the cell stores below go through byte pointers, which could alias the members, so the
    // loops would read the bounds again after every cell.
    const TDMCellBounds b = CellBounds;
    for (int r = 0; r <= b.lastRow + 1; r++)
        std::fill(CellRows[r], CellRows[r] + b.lastCol + 2, dm::Examined_Flag);
    RecognitionPass = pass;
    if (pass == 2 && DeepSearch)
        MarkBW_33_2();
    else
        MarkBW_33();

    const int polarity = OptMode.Polarity;
    const uint8_t copyMask = polarity == 1 ? 5 : polarity == 2 ? 6 : 7;
    for (int r = b.firstRow; r <= b.lastRow; r++) {
        uint8_t* row = CellRows[r];
        for (int c = b.firstCol; c <= b.lastCol; c++)
            row[c] |= static_cast<uint8_t>(copyMask & (row[c] >> 5));
    }

    // The fill above left the row and column round the marked cells without spot bits.
    SpotMapWalled = b.lastRow + 1 < CellMapRows && b.lastCol + 1 < CellMapCols;
    CornerCount = 0;
    bool done = false;
    for (int sweep = 0; sweep < 2 && !done; sweep++) {
        // The second sweep looks for dark spots, light spots or (both polarities) each in turn: the
        // kind alternates from one marked cell to the next, starting with dark. The kinds are the
        // bits 1 and 2, so alternating is an exclusive or with 3.
        const bool alternate = sweep == 1 && polarity != 1 && polarity != 2;
        const uint8_t toggle = alternate ? dm::B_Flag | dm::W_Flag : 0;
        uint8_t mask = sweep == 0 ? dm::C_Flag : polarity == 1 ? dm::B_Flag : dm::W_Flag;
        // Where the kind does not alternate, a cell without its bit (a cleared cell has none) starts
        // nothing: along a row such cells are passed over. Where it alternates, so are whole blocks
        // that leave the kind as it was and start nothing.
        auto next = [&](int r, int c, int end) {
            return alternate ? FirstAlternateCandidate(CellRows[r], c, end, mask)
                             : FirstMarkedCell(CellRows[r], c, end, mask);
        };
        // Down a column the same cells are passed over, one at a time: where the kind alternates, a
        // passed marked cell still turns the kind as its visit would have, and the scan stops before
        // the cell that would start a spot, leaving the kind for its visit to turn.
        const uint8_t* const map = CellMap;
        const size_t stride = static_cast<size_t>(CellMapCols);
        auto down = [&, map, stride](int r, int c, int end) {
            const uint8_t* cell = map + static_cast<size_t>(r) * stride + static_cast<size_t>(c);
            return alternate ? FirstAlternateCandidateDown(cell, stride, r, end, mask)
                             : FirstMarkedCellDown(cell, stride, r, end, mask);
        };
        done = !WalkRings(b, next, down, [&](int r, int c) {
            const uint8_t cell = CellRows[r][c];
            if (cell == 0) return true;
            mask ^= toggle;
            if (!(cell & mask)) return true;
            CornerCount = 0;
            GetSpotCorners(r, c, mask);
            if (CornerCount < 3) return true;
            // Inside a paper frame only what the frame can help is looked at again: the plain passes
            // examined every spot away from the image edge already.
            if (FrameWidth != 0 && !SpotNearCallerEdge()) return true;
            if (!CornersToDibit(mask)) {
                lastResult = -1;
                return true;
            }
            if ((polarity == 1 && InkLevel != 0) || (polarity == 2 && InkLevel < 255)) {
                lastResult = -2;
                return true;
            }
            lastResult = ProcessRect();
            if (CornerCount != 4) return true;
            if (DeepSearch && lastResult < 0) CollectSpotCorners();
            if (lastResult < 0) return true;
            if (OptMode.MaxSymbols < 2) {
                if (AppendDMInfo(0, lastResult, 0)) RecordCount++;
                return false;
            }
            if (ClearCBitRect() == dm::AlreadyMarked) return true;
            const int n = Parser->TextLength;
            if (TextUsed + n + 1 > TextCapacity || !AppendDMInfo(RecordCount, lastResult, TextUsed))
                return false;
            TextUsed += n + 1;
            RecordCount++;
            return RecordCount < OptMode.MaxSymbols;
        });
    }
    SpotMapWalled = false;
    if (!done && DeepSearch) FlatRecognize(pass == 2 ? 2 : 1);
    return ReportBestRejected(lastResult);
}

int TDMDecoder::ReportBestRejected(int lastResult) {
    if (RecordCount == 0 && Rejected.stage != 0) {
        RestoreRejectedParams();
        AppendDMInfo(0, lastResult, 0);
        RecordCount = CornerCount == 4 ? 1 : 0;
    }
    return RecordCount;
}
