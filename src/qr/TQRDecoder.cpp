// The QR engine object: construction, image setup, the run loop and its small services.
#include "qr/TQRDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qr/TQR_Options.h"

TQRDecoder::TQRDecoder(int, int)
    : timer(new T642QRTimer()), families{nullptr, nullptr}, invertedFamilies{nullptr, nullptr},
      block(nullptr) {
    try {
        block = new Proection();
        families[0] = new AreaVector();
        families[1] = new AreaVector();
        invertedFamilies[0] = new AreaVector();
        invertedFamilies[1] = new AreaVector();
    } catch (...) {
        delete invertedFamilies[0];
        delete families[1];
        delete families[0];
        delete block;
        delete timer;
        throw;
    }
    for (AreaVector** set : {families, invertedFamilies}) {
        set[0]->setDirect(0);
        set[1]->setDirect(2);
    }
    std::memset(&geom, 0, sizeof geom);
    std::memset(&quality, 0, sizeof quality);
    std::memset(&options, 0, sizeof options);
    pool[0] = 0;
    clearRecord(0);
}

TQRDecoder::~TQRDecoder() {
    // Each handle unregisters itself in its destructor, so the registry shrinks from the end.
    while (optionCount > 0)
        delete optionHandles[optionCount - 1];
    delete block;
    delete invertedFamilies[1];
    delete invertedFamilies[0];
    delete families[1];
    delete families[0];
    delete timer;
}

void TQRDecoder::AddOption(void* handle) {
    if (optionCount < maxOptionHandles) optionHandles[optionCount++] = static_cast<TQR_Options*>(handle);
}

void TQRDecoder::RemoveOption(void* handle) {
    for (int i = 0; i < optionCount; ++i) {
        if (optionHandles[i] != handle) continue;
        std::memmove(&optionHandles[i], &optionHandles[i + 1],
                     sizeof(optionHandles[0]) * (optionCount - i - 1));
        --optionCount;
        return;
    }
}

void TQRDecoder::clearRecord(int index) {
    TQR_Info& r = records[index];
    std::memset(&r, 0, sizeof r);
    pool[poolUsed] = 0;
    r.Text = &pool[poolUsed];
    r.Length = 0;
    r.Corrected = -1;
}

int TQRDecoder::InitBits(int rows, int cols, unsigned char** rowPtrs) {
    image = rowPtrs;
    rowStride = rows >= 2 ? rowPtrs[1] - rowPtrs[0] : 0;
    for (int r = 2; r < rows && rowStride != 0; ++r)
        if (rowPtrs[r] - rowPtrs[r - 1] != rowStride) rowStride = 0;
    timer->RestartTimer(options.TimeOut);
    workRows = std::min(rows, maxRow);
    workCols = std::min(cols, maxCol);
    colBeg = 0;
    colEnd = cols - 1;
    rowBeg = 0;
    rowEnd = rows - 1;
    status = 2;
    std::memset(geom.outerCorners, 0, sizeof geom.outerCorners);
    if (options.AutoFilter == 1 && AutoFilter(rowPtrs, rows, cols, cols) < 0) return -1;
    mirrorFirst = options.Mirror == 2 ? 1 : 0;
    mirrorLast = options.Mirror == 1 ? 0 : 1;
    return 0;
}

void TQRDecoder::removeCandidate(int index) {
    for (int i = index; i + 1 < candidateCount; ++i)
        candidates[i] = candidates[i + 1];
    --candidateCount;
}

void TQRDecoder::recordFailure(int stage) {
    // Until a symbol decodes, record 0 describes the candidate that got furthest.
    if (status == 0 || stage <= status) return;
    status = stage;
    recordCount = 0;
    poolUsed = 0;
    clearRecord(0);
    AppendQRInfo(block->Corrected);
}

int TQRDecoder::Run() {
    searchWork = 0;
    searchBudget = std::max(searchWorkFloor, searchWorkPerPixel * workRows * workCols);
    sampleWork = 0;
    cornerWork = 0;
    outsideSearchWork = 0;
    outsideSampleWork = 0;
    sampleBudget = std::max(sampleWorkFloor, sampleWorkPerPixel * workRows * workCols);
    poolUsed = 0;
    recordCount = 0;
    clearRecord(0);
    for (int p = 1; p <= 2; ++p) {
        pass = p;
        const bool anotherPass = p == 1 && (options.Polarity == 2 || options.Polarity == 3);
        if (p == 2 && options.Polarity == 1) break;
        if (p == 1 && options.Polarity == 2) continue;
        if (p == 2) {
            // The bounds in locals: a store through a byte pointer may alias the members, which would
            // keep the compiler from inverting many pixels at a time.
            const int rows = workRows, cols = workCols;
            for (int r = 0; r < rows; ++r) {
                unsigned char* row = image[r];
                for (int c = 0; c < cols; ++c)
                    row[c] = static_cast<unsigned char>(255 - row[c]);
            }
        }
        block->TextLength = 0;
        block->BlockCapacity = 0;
        block->MaxBlockCorrections = -1;
        block->Corrected = -1;

        // Both families are searched even when one finds nothing: a finder on the image border can be
        // crossed by the lines of one pair of directions only. The inverted image's families were
        // gathered by the first pass when both polarities are searched.
        scanInverted = p == 1 && options.Polarity == 3;
        if (p == 2 && options.Polarity == 3) {
            std::swap(families[0], invertedFamilies[0]);
            std::swap(families[1], invertedFamilies[1]);
        }
        for (int f = 0; f < 2 && !(p == 2 && options.Polarity == 3); ++f) {
            AreaVector* gathered[2] = {families[f], scanInverted ? invertedFamilies[f] : nullptr};
            for (AreaVector* family : gathered)
                if (family != nullptr) family->clear();
            if ((f == 0 ? scanPlane0() : scanPlane2()) < 0) return -1;
            for (AreaVector* family : gathered) {
                if (family == nullptr) continue;
                family->CompactCount();
                family->makeCoord();
            }
            if ((f == 0 ? scanPlane1() : scanPlane3()) < 0) return -1;
            for (AreaVector* family : gathered) {
                if (family == nullptr) continue;
                family->CompactCount();
                family->makeCoord();
            }
        }
        scanInverted = false;
        if (families[0]->count == 0 && families[1]->count == 0) {
            if (anotherPass) continue;
            return 2;
        }
        const int merged = mergeDirections();
        if (merged < 0) return -1;
        if (merged != 0) {
            if (anotherPass) continue;
            return merged;
        }
        for (int i = 0; i < candidateCount; ++i)
            detectAxes(&candidates[i]);

        microMode = 0;
        microCount = 0;
        if (options.SymbolKinds == 0 || options.SymbolKinds == 2) {
            const int r = runQRCodePaths();
            if (r != 1) return r;
        }
        if (options.SymbolKinds == 1 || options.SymbolKinds == 2) {
            const int r = runMicroPath();
            if (r != 1) return r;
        }
    }
    return 0;
}

int TQRDecoder::runQRCodePaths() {
    if (options.GeometryMode != 0) return runQRCodePath();
    // A dark surround close to the symbol (a frame, cloth, printed brackets) makes the outer-corner check
    // refuse the true finders or the outline walks catch the surround. When the candidates yield no
    // symbol, they are tried once more with the outline that crosses the fewest dark pixels.
    std::copy(candidates, candidates + candidateSlots, retryCandidates);
    const int listed = candidateCount, setAside = microCount;
    const int before = decodedInPath;
    const int r = runQRCodePath();
    if (r != 1 || decodedInPath != before) return r;
    std::copy(retryCandidates, retryCandidates + candidateSlots, candidates);
    candidateCount = listed;
    microCount = setAside;
    options.GeometryMode = 1;
    const int again = runQRCodePath();
    options.GeometryMode = 0;
    if (again != 1 || decodedInPath != before) return again;
    // The corner finder's centre square of a symbol with modules of 2 or 3 pixels, turned by any angle,
    // can lean off the triple's sides by more than the check allows: such triples are tried last, so that
    // the triples tried until now keep their turn and their share of the work bounds.
    std::copy(retryCandidates, retryCandidates + candidateSlots, candidates);
    candidateCount = listed;
    microCount = setAside;
    leaningPath = true;
    const int leaning = runQRCodePath();
    leaningPath = false;
    return leaning;
}

// 1 when the path ended and the run goes on; 0 when MaxSymbols records are filled; -1 on abort.
int TQRDecoder::runQRCodePath() {
    pairsOrdered = false;
    while (selectionPretendSquare() == 0) {
        // The outline or sampling work of the decode is spent: no further triple is tried.
        if (searchWork > searchBudget || sampleWork > sampleBudget) break;
        if (options.GeometryMode == 0 && check_OutCorners() != 0) continue;
        darkLevel = (triple[0].darkLevel + triple[1].darkLevel + triple[2].darkLevel) / 3;
        lightLevel = (triple[0].lightLevel + triple[1].lightLevel + triple[2].lightLevel) / 3;
        // A triple whose timing lines plainly cross quiet zones is no symbol: no outline walk.
        if (!checkTimingLines()) continue;
        QRImageCreate(triple);
        int stage = QRImageRun();
        // A quiet zone of 2 modules before darker ground makes the check of the ground beyond the
        // finders refuse a true triple, whose alternative outline may then miss the symbol by a module.
        if (stage > 0 && options.GeometryMode == 1 && !leaningPath) {
            options.GeometryMode = 0;
            const bool refused = check_OutCorners() != 0;
            options.GeometryMode = 1;
            if (refused) stage = decodeBesideGround(stage);
        }
        if (stage < 0) return -1;
        if (stage > 0) {
            ++leadFailures;
            recordFailure(stage);
            continue;
        }
        if (status != 0) {
            recordCount = 0;
            poolUsed = 0;
        }
        status = 0;
        ++decodedInPath;
        clearRecord(recordCount);
        if (AppendQRInfo(block->Corrected) < 0) return -1;
        if (recordCount >= options.MaxSymbols) return 0;
        removeCandidate(tripleIndex[2]);
        removeCandidate(tripleIndex[1]);
        removeCandidate(tripleIndex[0]);
        if (candidateCount < 3) break;
        pairsOrdered = false;
    }
    return 1;
}

int TQRDecoder::runMicroPath() {
    microMode = 1;
    for (int i = 0; i < candidateCount && microCount < microListSize; ++i)
        microList[microCount++] = &candidates[i];
    for (int i = 0; i < microCount; ++i) {
        Area* finder = microList[i];
        darkLevel = finder->darkLevel;
        lightLevel = finder->lightLevel;
        // The fill's outermost pixels stand for the centre square's corners; with modules of two pixels,
        // turned, a pixel more or less on one side tilts its sides enough to miss the ring and the timing
        // patterns. The square that the fill's area and orientation give is tried when they fail; it is
        // the same square in both mirror states (in reverse order in state 1), so the fill is made once.
        cr_item_float filled[4];
        enum class Square { Unmeasured, Found, None } fill = Square::Unmeasured;
        // Whether the fill's outermost pixels, and the fill's square, missed the ring in the state tried
        // before: no other mirror state finds it.
        bool ringMissed = false, squareRingMissed = false;
        for (int m = mirrorFirst; m <= mirrorLast; ++m) {
            if (m == 1) {
                std::swap(finder->corners[0], finder->corners[3]);
                std::swap(finder->corners[1], finder->corners[2]);
            }
            int created = 2;
            if (!ringMissed) {
                created = MicroImageCreate(finder);
                ringMissed = created > 0 && microRingMissed;
            }
            if (created > 0 && fill == Square::Unmeasured)
                fill = spotSquare(*finder, filled) ? Square::Found : Square::None;
            if (created > 0 && fill == Square::Found && !squareRingMissed) {
                const cr_item_float square[4] = {filled[m == 1 ? 3 : 0], filled[m == 1 ? 2 : 1],
                                                 filled[m == 1 ? 1 : 2], filled[m == 1 ? 0 : 3]};
                created = MicroImageCreate(finder, square);
                squareRingMissed = created > 0 && microRingMissed;
                // A second guess at the finder's square, on clutter, finds some ring and some 15 cells
                // to read as format information: a format read from it is taken only when it needed
                // little correction.
                if (created == 0 && block->FormatErrors[0] > microSquareFormatErrors) created = 2;
            }
            if (created < 0) return -1;
            if (created != 0) {
                // A finder was there: the diagnosis says how far it got, not that nothing was found.
                recordFailure(microGridStage);
                continue;
            }
            const int stage = readMicro(m);
            if (stage < 0) return -1;
            if (stage > 0) {
                recordFailure(stage);
                continue;
            }
            if (status != 0) {
                recordCount = 0;
                poolUsed = 0;
            }
            status = 0;
            clearRecord(recordCount);
            if (AppendQRInfo(block->Corrected) < 0) return -1;
            if (recordCount >= options.MaxSymbols) return 0;
            // A symbol read in one mirror state is not read again in the other.
            break;
        }
    }
    return 1;
}

int TQRDecoder::readMicroOutline(int m) {
    const cr_item_float* c = geom.outerCorners;
    proector.init(c[1].col, c[1].row, c[2].col, c[2].row, c[0].col, c[0].row, c[3].col, c[3].row);
    if (makeProection(0, 0) < 0) return -1;
    makeStandardMicro();
    buildMaskPatternsMicro();
    int stage = getStreamData();
    if (stage != 0 && sampleWork <= sampleBudget) {
        // With modules of two pixels the one pixel read per module slips onto its neighbour along part
        // of the grid: the grid is sampled again at the offset whose finder and timing patterns match
        // best, as a QR Code symbol's is.
        block->PatternMismatch = checkProection();
        if (correctProection() < 0) return -1;
        buildMaskPatternsMicro();
        const int shifted = getStreamData();
        if (shifted < 0) return -1;
        if (shifted == 0) {
            stage = 0;
        } else {
            // The grid as first sampled stands: sample it again so that the diagnosis describes it.
            if (makeProection(0, 0) < 0) return -1;
            buildMaskPatternsMicro();
            if (getStreamData() < 0) return -1;
        }
    }
    if (stage != 0) return stage;
    if (decodeData() != 0) return microDataStage;
    block->Mirrored = m == 1 ? 1 : 0;
    block->TextUnits[block->TextLength] = 0;
    return 0;
}

int TQRDecoder::readMicro(int m) {
    cr_item_float extrapolated[4], walked[4];
    std::memcpy(extrapolated, geom.outerCorners, sizeof extrapolated);
    const int read = readMicroOutlines(m, extrapolated, walked);
    // The symbol's far corner, which the finder only extrapolates, is searched for as a QR Code
    // symbol's fourth corner is, with its sampling bounded apart: on the extrapolated outline, then on
    // the walked one, whose other corners the walks along the finder and the timing patterns may have
    // put better.
    if (read <= 0) return read;
    std::swap(sampleWork, cornerWork);
    int refined = readRefinedMicroCorner(m, extrapolated, read);
    if (refined > 0) refined = readRefinedMicroCorner(m, walked, read);
    if (refined > 0) refined = readMixedMicroOutline(m, extrapolated, walked, read);
    std::swap(sampleWork, cornerWork);
    return refined;
}

int TQRDecoder::readMixedMicroOutline(int m, const cr_item_float* extrapolated, const cr_item_float* walked,
                                      int read) {
    // Seen slightly from one side, the finder's parallelogram misses the far corners while the walks may
    // put one side of the timing patterns right and the other a module off, or lose the finder's corner
    // altogether: each corner is taken from the outline that puts it best, judged by the grid as a whole,
    // and the ends of the timing patterns are then aligned with them.
    const int n = block->Dim;
    if (n < 1 || n > MaxProectionRowCount) return read;
    const int threshold = (darkLevel + lightLevel) / 2;
    const long long work = static_cast<long long>(n) * n;
    cr_item_float corners[4], best[4];
    long long sharpest = -1;
    for (int k = 0; k < 24; ++k) {
        if (sampleWork > sampleBudget) return read;
        corners[0] = (k & 1) != 0 ? walked[0] : extrapolated[0];
        corners[1] = (k & 4) != 0 ? walked[1] : extrapolated[1];
        corners[2] = (k & 2) != 0 ? walked[2] : extrapolated[2];
        const int far = k / 8;
        corners[3] = far == 0   ? extrapolated[3]
                     : far == 1 ? walked[3]
                                : cr_item_float{corners[0].col + corners[2].col - corners[1].col,
                                                corners[0].row + corners[2].row - corners[1].row};
        sampleWork += work;
        const long long sharpness = gridSharpness(corners, n, threshold, true);
        if (sharpness > sharpest) {
            sharpest = sharpness;
            std::memcpy(best, corners, sizeof best);
        }
    }
    if (sharpest < 0) return read;
    alignMicroTimingEnds(best, n, threshold);
    cr_item_float tried[4];
    std::memcpy(tried, geom.outerCorners, sizeof tried);
    std::memcpy(geom.outerCorners, best, sizeof best);
    int mixed = readMicroOutline(m);
    if (mixed > 0) mixed = readRefinedMicroCorner(m, best, read);
    if (mixed <= 0) return mixed;
    // The outline read before stands: read it again so that the diagnosis describes that attempt.
    std::memcpy(geom.outerCorners, tried, sizeof tried);
    return readMicroOutline(m);
}

int TQRDecoder::microTimingMismatches(const cr_item_float* corners, int n, int threshold, bool alongRow) {
    proector.init(corners[1].col, corners[1].row, corners[2].col, corners[2].row, corners[0].col,
                  corners[0].row, corners[3].col, corners[3].row);
    const float s = 1.0f / static_cast<float>(n);
    int mismatches = 0;
    for (int j = 8; j < n; ++j) {
        const float along = (static_cast<float>(j) + 0.5f) * s, across = 0.5f * s;
        int x = 0, y = 0;
        const bool mapped = proector.Calc(alongRow ? along : across, alongRow ? across : along, x, y) != 0;
        const bool inside = mapped && x >= 0 && y >= 0 && x <= workCols - 1 && y <= workRows - 1;
        const bool dark = inside && image[y][x] < threshold;
        mismatches += dark != (j % 2 == 0);
    }
    return mismatches;
}

void TQRDecoder::alignMicroTimingEnds(cr_item_float* corners, int n, int threshold) {
    // Outline corners 0 and 2 end the timing patterns of column 0 and row 0: each is moved, with the far
    // corner, to where its pattern alternates best, the nearest such place of equal ones.
    const float n1 = static_cast<float>(n);
    for (const int end : {0, 2}) {
        const int other = 2 - end;
        const cr_item_float start = corners[end], far = corners[3];
        const cr_item_float along = {(start.col - corners[1].col) / n1, (start.row - corners[1].row) / n1};
        const cr_item_float across = {(corners[other].col - corners[1].col) / n1,
                                      (corners[other].row - corners[1].row) / n1};
        auto place = [&](float u, float w) {
            const cr_item_float shift = {u * along.col + w * across.col, u * along.row + w * across.row};
            corners[end] = {start.col + shift.col, start.row + shift.row};
            corners[3] = {far.col + shift.col, far.row + shift.row};
        };
        sampleWork += n;
        int fewest = microTimingMismatches(corners, n, threshold, end == 2);
        float bestU = 0, bestW = 0;
        for (int i = -microTimingReach; i <= microTimingReach; ++i)
            for (int j = -microTimingReach; j <= microTimingReach; ++j) {
                if ((i == 0 && j == 0) || sampleWork > sampleBudget) continue;
                const float u = microTimingStep * static_cast<float>(i),
                            w = microTimingStep * static_cast<float>(j);
                place(u, w);
                sampleWork += n;
                const int mismatches = microTimingMismatches(corners, n, threshold, end == 2);
                if (mismatches < fewest ||
                    (mismatches == fewest &&
                     std::fabs(u) + std::fabs(w) < std::fabs(bestU) + std::fabs(bestW))) {
                    fewest = mismatches;
                    bestU = u;
                    bestW = w;
                }
            }
        place(bestU, bestW);
    }
}

int TQRDecoder::readRefinedMicroCorner(int m, const cr_item_float* outline, int read) {
    cr_item_float tried[4];
    std::memcpy(tried, geom.outerCorners, sizeof tried);
    std::memcpy(geom.outerCorners, outline, sizeof tried);
    if (!refineFourthCorner()) {
        std::memcpy(geom.outerCorners, tried, sizeof tried);
        return read;
    }
    const int refined = readMicroOutline(m);
    if (refined <= 0) return refined;
    // The outline read before stands: read it again so that the diagnosis describes that attempt.
    std::memcpy(geom.outerCorners, tried, sizeof tried);
    return readMicroOutline(m);
}

int TQRDecoder::readMicroOutlines(int m, const cr_item_float* extrapolated, cr_item_float* walked) {
    // The outline walks refine the corners extrapolated from the finder; with modules of two or three
    // pixels their integer border points can move a side by a pixel, and the grid then slips where the
    // extrapolated outline held. Such a symbol is read on the extrapolated outline instead.
    runBorder();
    std::memcpy(walked, geom.outerCorners, 4 * sizeof walked[0]);
    float moved = 0;
    for (int k = 0; k < 4; ++k)
        moved = std::max(moved,
                         Eu_norm(walked[k].col - extrapolated[k].col, walked[k].row - extrapolated[k].row));
    const int refined = readMicroOutline(m);
    if (refined <= 0 || !(moved > microOutlineSlack * geom.moduleSize)) return refined;
    std::memcpy(geom.outerCorners, extrapolated, 4 * sizeof walked[0]);
    const int second = readMicroOutline(m);
    if (second <= 0 || second >= refined) return second;
    // The walked outline got further: read it again so that the diagnosis describes that attempt.
    std::memcpy(geom.outerCorners, walked, 4 * sizeof walked[0]);
    return readMicroOutline(m);
}

void TQRDecoder::getCorners() {
    for (int i = 0; i < 4; ++i) {
        const cr_item_float& c = geom.outerCorners[(6 - i) % 4];
        resultCorners[i][0] = c.row;
        resultCorners[i][1] = c.col;
    }
}

void TQRDecoder::AdjustRowColToArea(float& row, float& col) const {
    row = std::clamp(row, 0.0f, static_cast<float>(workRows - 1));
    col = std::clamp(col, 0.0f, static_cast<float>(workCols - 1));
}

void TQRDecoder::AdjustRowColToArea(short& row, short& col) const {
    row = static_cast<short>(std::clamp<int>(row, 0, workRows - 1));
    col = static_cast<short>(std::clamp<int>(col, 0, workCols - 1));
}

float TQRDecoder::Eu_norm(float dx, float dy) {
    return std::sqrt(dx * dx + dy * dy);
}

int TQRDecoder::checkTimeOutTerminated0(int stage) {
    return timer->CheckTimeOut(stage) != 0 ? 1 : 0;
}

int TQRDecoder::checkTimeOutTerminated(int stage, int done, int total) {
    if (total <= 0) return 0;
    int32_t& progress = timer->words[0];
    progress += static_cast<int32_t>(static_cast<int64_t>(done) * 4096 / total);
    if (progress < 4096) return 0;
    progress %= 4096;
    return checkTimeOutTerminated0(stage);
}
