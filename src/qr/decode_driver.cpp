// One finder triple from outline to text: version search, both mirror states, one retry on a grid
// resampled at the sub-module offset whose function patterns match best, a second fourth corner, and a
// fourth corner searched for where the sampled grid is sharpest.
#include "qr/TQRDecoder.h"
#include "qr/qr_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

int TQRDecoder::QRImageRun() {
    definePrefBorder();
    const int r = runBorder();
    if (r != 0) return r;
    if (!isCorrectBorder()) return 3;
    int read = decodeOutline();
    if (read > 0 && !gridFound) {
        // Bounded apart, so that the triples tried until now keep their share.
        std::swap(searchWork, outsideSearchWork);
        std::swap(sampleWork, outsideSampleWork);
        read = decodeOutsideWalks(read);
        std::swap(searchWork, outsideSearchWork);
        std::swap(sampleWork, outsideSampleWork);
    }
    // A grid whose version was found and that did not decode: the fourth corner is searched for.
    if (read <= 0 || !gridFound) return read;
    const int dim = block->Dim;
    const int refined = decodeRefinedCorner(read);
    if (refined <= 0) return refined;
    return decodeRemeasuredOutline(refined, dim);
}

int TQRDecoder::decodeOutsideWalks(int read) {
    if (searchWork > searchBudget || sampleWork > sampleBudget) return read;
    cr_item_float walked[4];
    std::memcpy(walked, geom.outerCorners, sizeof walked);
    walksStartOutside = true;
    const int outline = runBorder();
    walksStartOutside = false;
    if (outline < 0) return -1;
    int again = outline == 0 && isCorrectBorder() ? decodeOutline() : read;
    if (outline == 0 && again > 0 && !gridFound) again = decodeTimedCorner(again);
    if (again <= 0 || again > read) return again;
    // The outline walked first got as far: search it again so that the diagnosis describes that attempt.
    std::memcpy(geom.outerCorners, walked, sizeof walked);
    return searchAndDecode();
}

int TQRDecoder::decodeTimedCorner(int read) {
    cr_item_float* c = geom.outerCorners;
    const cr_item* f = geom.finderCentres;
    // The version the outline and the finder centres give, as the version search estimates it.
    const float a = (Eu_norm(c[1].col - c[2].col, c[1].row - c[2].row) +
                     Eu_norm(c[1].col - c[0].col, c[1].row - c[0].row)) /
                        2 +
                    1;
    const float b =
        (Eu_norm(static_cast<float>(f[1].col - f[2].col), static_cast<float>(f[1].row - f[2].row)) +
         Eu_norm(static_cast<float>(f[1].col - f[0].col), static_cast<float>(f[1].row - f[0].row))) /
        2;
    const float module = (a - b) / 7;
    if (!(module > 0)) return read;
    const float estimate = (b / module - 10) / 4 + 0.5f;
    if (!(estimate >= 1 && estimate < 41)) return read;
    const cr_item_float start = c[3];
    cr_item_float best = start;
    int fewest = std::numeric_limits<int>::max();
    for (int version = static_cast<int>(estimate) - 1; version <= static_cast<int>(estimate) + 1; ++version) {
        if (version < 1 || version > 40) continue;
        const int n = qr_tables::QRdim(version);
        const float n1 = static_cast<float>(n);
        // One module along each of the two sides that meet at the fourth corner.
        const cr_item_float along3 = {(start.col - c[0].col) / n1, (start.row - c[0].row) / n1};
        const cr_item_float along2 = {(start.col - c[2].col) / n1, (start.row - c[2].row) / n1};
        for (int i = -timedCornerReach; i <= timedCornerReach; ++i)
            for (int j = -timedCornerReach; j <= timedCornerReach; ++j) {
                if (sampleWork > sampleBudget) break;
                sampleWork += 2 * n;
                c[3] = {start.col + static_cast<float>(i) * along3.col + static_cast<float>(j) * along2.col,
                        start.row + static_cast<float>(i) * along3.row + static_cast<float>(j) * along2.row};
                proector.init(c[1].col, c[1].row, c[2].col, c[2].row, c[0].col, c[0].row, c[3].col, c[3].row);
                int mismatches[2];
                timingLineMismatches(n, mismatches);
                // Per thousand cells, so that versions of different sizes compare.
                const int share = 1000 * (mismatches[0] + mismatches[1]) / (2 * (n - 16));
                if (share < fewest) {
                    fewest = share;
                    best = c[3];
                }
            }
    }
    c[3] = best;
    int again = searchAndDecode();
    if (again <= 0 || again > read) return again;
    // The fitted corner stands: search it again so that the diagnosis describes that attempt.
    c[3] = start;
    return searchAndDecode();
}

int TQRDecoder::decodeBesideGround(int read) {
    std::swap(searchWork, outsideSearchWork);
    std::swap(sampleWork, outsideSampleWork);
    int again = read;
    const SymbolGeometry tried = geom;
    if (searchWork <= searchBudget && sampleWork <= sampleBudget) {
        options.GeometryMode = 0;
        definePrefBorder();
        options.GeometryMode = 1;
        walksStartOutside = true;
        const int outline = runBorder();
        walksStartOutside = false;
        again = outline < 0 ? -1 : outline == 0 && isCorrectBorder() ? decodeOutline() : read;
    }
    std::swap(searchWork, outsideSearchWork);
    std::swap(sampleWork, outsideSampleWork);
    if (again <= 0 || again > read) return again;
    geom = tried;
    return searchAndDecode();
}

int TQRDecoder::decodeRemeasuredOutline(int read, int dim) {
    const cr_item* f = geom.finderCentres;
    auto distance = [](const cr_item& a, const cr_item& b) {
        return Eu_norm(static_cast<float>(a.col - b.col), static_cast<float>(a.row - b.row));
    };
    // The finder centres lie dim - 7 modules apart.
    const float module = (distance(f[1], f[0]) + distance(f[1], f[2])) / 2 / static_cast<float>(dim - 7);
    if (!(3 * module - geom.meanSize > finderShortfall * module)) return read;
    const SymbolGeometry measured = geom;
    std::fill(geom.finderSizes, geom.finderSizes + 4, 3 * module);
    geom.meanSize = 3 * module;
    geom.moduleSize = module;
    definePrefBorder();
    walksStartOutside = true;
    const int outline = runBorder();
    walksStartOutside = false;
    if (outline < 0) return -1;
    int again = outline == 0 && isCorrectBorder() ? decodeOutline() : read;
    if (again <= 0 || again > read) return again;
    // The outline walked first got as far: decode it again so that the diagnosis describes that attempt.
    geom = measured;
    return searchAndDecode();
}

int TQRDecoder::decodeRefinedCorner(int read) {
    cr_item_float* c = geom.outerCorners;
    const cr_item_float tried = c[3];
    // The block holds the grid of the outline's last version search and what followed it.
    const long long outlineWork = searchStartWork, spent = sampleWork;
    // The search and its decode are bounded apart, so that the triples and grids tried until now keep
    // their share.
    std::swap(sampleWork, cornerWork);
    int refined = read;
    const bool moved = refineFourthCorner();
    if (moved) {
        refined = searchAndDecode();
    }
    std::swap(sampleWork, cornerWork);
    if (!moved || refined <= 0) return refined;
    // The outline's corner stands: decode it again so that the diagnosis describes that attempt. The
    // version search and the shifted grids stop where the sampling bound stopped them, so the decode is
    // replayed from the count it began with, and it ends on the count it ended on; it is charged to the
    // corner search.
    c[3] = tried;
    sampleWork = outlineWork;
    const int result = searchAndDecode();
    cornerWork += sampleWork - outlineWork;
    sampleWork = spent;
    return result;
}

int TQRDecoder::decodeOutline() {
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
    int r2 = searchAndDecode();
    if (r2 <= 0 || r2 >= r1) return r2;
    // The first corner got further: decode it again so that the diagnosis describes that attempt.
    c[3] = first;
    return searchAndDecode();
}

int TQRDecoder::searchAndDecode() {
    const int r = searchVersion();
    return r == 0 ? decodeGrid() : r;
}

int TQRDecoder::searchVersion() {
    const cr_item_float* c = geom.outerCorners;
    proector.init(c[1].col, c[1].row, c[2].col, c[2].row, c[0].col, c[0].row, c[3].col, c[3].row);
    searchStartWork = sampleWork;
    const int r = buildProection();
    gridFound = r == 0;
    return r;
}

long long TQRDecoder::gridSharpness(const cr_item_float* corners, int n, int threshold, bool whole) const {
    Proector map;
    map.init(corners[1].col, corners[1].row, corners[2].col, corners[2].row, corners[0].col, corners[0].row,
             corners[3].col, corners[3].row);
    const float s = static_cast<float>(1.0 / n);
    long long sum = 0;
    for (int r = 0; r < n; ++r)
        for (int col = whole ? 0 : std::max(0, n - 1 - r); col < n; ++col) {
            float x = 0, y = 0;
            if (map.Calc((col + 0.5f) * s, (r + 0.5f) * s, x, y) == 0) return -1;
            if (!(x >= 0 && y >= 0 && x < workCols - 1 && y < workRows - 1)) return -1;
            const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
            const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
            const unsigned char* top = image[y0];
            const unsigned char* below = image[y0 + 1];
            const float grey = (1 - fy) * ((1 - fx) * top[x0] + fx * top[x0 + 1]) +
                               fy * ((1 - fx) * below[x0] + fx * below[x0 + 1]);
            sum += static_cast<long long>(std::fabs(grey - static_cast<float>(threshold)));
        }
    return sum;
}

bool TQRDecoder::refineFourthCorner() {
    const int n = block->Dim;
    if (n < 1 || n > MaxProectionRowCount) return false;
    cr_item_float* c = geom.outerCorners;
    const cr_item_float start = c[3];
    // One module along each of the two sides that meet at the fourth corner.
    const float n1 = static_cast<float>(n);
    const cr_item_float along3 = {(c[3].col - c[0].col) / n1, (c[3].row - c[0].row) / n1};
    const cr_item_float along2 = {(c[3].col - c[2].col) / n1, (c[3].row - c[2].row) / n1};
    const int threshold = (darkLevel + lightLevel) / 2;
    const long long work = static_cast<long long>(n) * (n + 1) / 2;
    cr_item_float corners[4] = {c[0], c[1], c[2], start};
    long long best = gridSharpness(corners, n, threshold);
    float bestI = 0, bestJ = 0;
    auto tryAt = [&](float i, float j) {
        if (sampleWork > sampleBudget) return;
        corners[3] = {start.col + i * along3.col + j * along2.col,
                      start.row + i * along3.row + j * along2.row};
        // A QR Code symbol's outline lies in the image (isCorrectBorder), its fourth corner too.
        if (microMode == 0 && !insideImage(corners[3])) return;
        sampleWork += work;
        const long long sharpness = gridSharpness(corners, n, threshold);
        if (sharpness > best) {
            best = sharpness;
            bestI = i;
            bestJ = j;
        }
    };
    const int coarse = static_cast<int>(fourthCornerReach / fourthCornerCoarseStep);
    for (int i = -coarse; i <= coarse; ++i)
        for (int j = -coarse; j <= coarse; ++j)
            if (i != 0 || j != 0) tryAt(i * fourthCornerCoarseStep, j * fourthCornerCoarseStep);
    const float centreI = bestI, centreJ = bestJ;
    const int fine = static_cast<int>(fourthCornerCoarseStep / fourthCornerFineStep);
    for (int i = -fine; i <= fine; ++i)
        for (int j = -fine; j <= fine; ++j)
            if (i != 0 || j != 0)
                tryAt(centreI + i * fourthCornerFineStep, centreJ + j * fourthCornerFineStep);
    if (bestI == 0 && bestJ == 0) return false;
    c[3] = {start.col + bestI * along3.col + bestJ * along2.col,
            start.row + bestI * along3.row + bestJ * along2.row};
    return true;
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

bool TQRDecoder::insideImage(const cr_item_float& p) const {
    return p.col >= 0 && p.col <= workCols - 1 && p.row >= 0 && p.row <= workRows - 1;
}

bool TQRDecoder::isCorrectBorder() const {
    for (const cr_item_float& c : geom.outerCorners)
        if (!insideImage(c)) return false;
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
