// One finder triple from outline to text: version search, both mirror states, one retry on a grid
// resampled at the sub-module offset whose function patterns match best, and a second fourth corner.
#include "qr/TQRDecoder.h"

#include <algorithm>

int TQRDecoder::QRImageRun() {
    definePrefBorder();
    const int r = runBorder();
    if (r != 0) return r;
    if (!isCorrectBorder()) return 3;
    cr_item_float* c = geom.outerCorners;
    const cr_item_float fitted = c[3];
    const int fittedSearch = searchVersion();
    if (fittedSearch < 0) return -1;

    // The fourth corner rests on the two sides that carry a single finder each. When the outer module
    // column or row along such a side is light over long stretches (a large symbol holding little
    // data), the vote can take a line that leans by a module towards its far end; the corner that
    // completes the parallelogram of the other three is then nearer the truth. The one whose grid
    // matches the function patterns better is decoded first, the other when that fails.
    const cr_item_float completed = {c[0].col + c[2].col - c[1].col, c[0].row + c[2].row - c[1].row};
    c[3] = completed;
    const bool alternative =
        Eu_norm(completed.col - fitted.col, completed.row - fitted.row) > geom.moduleSize / 2 &&
        isCorrectBorder();
    if (!alternative) {
        c[3] = fitted;
        return fittedSearch == 0 ? decodeGrid() : fittedSearch;
    }
    const int fittedVersion = block->Version, fittedMismatch = block->PatternMismatch;
    const int completedSearch = searchVersion();
    if (completedSearch < 0) return -1;
    if (fittedSearch != 0 && completedSearch != 0) {
        c[3] = fitted;
        return fittedSearch;
    }
    const bool completedFirst =
        completedSearch == 0 &&
        (fittedSearch != 0 || (block->Version == fittedVersion && block->PatternMismatch < fittedMismatch));
    const cr_item_float first = completedFirst ? completed : fitted;
    const cr_item_float second = completedFirst ? fitted : completed;
    // One of the two searches succeeded; the block holds the completed corner's grid.
    if (!completedFirst) {
        c[3] = fitted;
        if (searchVersion() < 0) return -1;
    }
    const int r1 = decodeGrid();
    if (r1 <= 0) return r1;
    c[3] = second;
    int r2 = searchVersion();
    if (r2 == 0) r2 = decodeGrid();
    if (r2 <= 0 || r2 >= r1) return r2;
    // The first corner got further: decode it again so that the diagnosis describes that attempt.
    c[3] = first;
    const int again = searchVersion();
    return again == 0 ? decodeGrid() : again;
}

int TQRDecoder::searchVersion() {
    const cr_item_float* c = geom.outerCorners;
    proector.init(c[1].col, c[1].row, c[2].col, c[2].row, c[0].col, c[0].row, c[3].col, c[3].row);
    return buildProection();
}

int TQRDecoder::decodeGrid() {
    const int r1 = runProection();
    // Once the decode's sampling is spent, no shifted grid is tried: the first grid's answer stands.
    if (r1 <= 0 || sampleWork > sampleBudget) return r1;
    if (correctProection() < 0) return -1;
    const int r2 = runProection();
    if (r2 <= 0 || r2 >= r1) return r2;
    // The first grid got further: sample it again so that the diagnosis describes that attempt.
    if (makeProection(0, 0) < 0) return -1;
    return runProection();
}

bool TQRDecoder::isCorrectBorder() const {
    for (const cr_item_float& c : geom.outerCorners)
        if (!(c.col >= 0 && c.col <= workCols - 1 && c.row >= 0 && c.row <= workRows - 1)) return false;
    return true;
}

// The answer of a failed symbol is the furthest stage any mirror state reached, so that a symbol whose
// data stream was read in one state is not reported as a format failure of the other; the sample
// block is left as that state left it, so that the diagnosis record tells the same story.
int TQRDecoder::runProection() {
    block->Mirrored = 0;
    auto attempt = [this](int m) {
        int r = definMaskLevel(m);
        if (r != 0) return r;
        buildMaskPatterns();
        r = getStreamData();
        if (r != 0) return r;
        r = decodeData();
        block->TextUnits[block->TextLength] = 0;
        return r;
    };
    int furthest = 0, furthestState = mirrorFirst;
    for (int m = mirrorFirst; m <= mirrorLast; ++m) {
        const int r = attempt(m);
        if (r == 0) block->Mirrored = m == 1 ? 1 : 0;
        if (r <= 0) return r;
        if (r > furthest) {
            furthest = r;
            furthestState = m;
        }
    }
    // Only the normal state can lie behind the last one; the transposed state left the grid transposed,
    // and transposing it once more gives the normal reading back.
    if (furthestState != mirrorLast && attempt(1) < 0) return -1;
    return furthest;
}

int TQRDecoder::decodeData() {
    block->BitPos = 0;
    block->TextLength = 0;
    return parser.convert2res(block);
}

int TQRDecoder::correctProection() {
    // The twelve points on the border of the 5 x 5 square of eighths around the module centre, corners
    // excluded: (along the columns, along the rows).
    static constexpr int offsets[12][2] = {{-2, -1}, {-2, 0}, {-2, 1}, {-1, -2}, {-1, 2}, {0, -2},
                                           {0, 2},   {1, -2}, {1, 2},  {2, -1},  {2, 0},  {2, 1}};
    int best[2] = {0, 0};
    for (const auto& o : offsets) {
        // Once the decode's sampling is spent, the best offset found so far is kept.
        if (sampleWork > sampleBudget) break;
        if (makeProection(o[0] / 8.0f, o[1] / 8.0f) < 0) return -1;
        const int mismatches = checkProection();
        if (mismatches < block->PatternMismatch) {
            block->PatternMismatch = mismatches;
            best[0] = o[0];
            best[1] = o[1];
        }
        if (block->PatternMismatch == 0) return 0;
    }
    return makeProection(best[0] / 8.0f, best[1] / 8.0f);
}
