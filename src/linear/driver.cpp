// The scan-line driver: lines laid from the centre of the region of interest outward, each cut into
// segments; a bar pattern found in a segment is decoded, checked against what is already stored,
// re-read over ten parallel inspection lines, graded, confirmed and stored.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// Extension of the inspection lines beyond a symbol cut by the image edge (2 x 2 - 1 = 3 pixels): enough
// to reach the edge from the cut bar's inner edge.
constexpr int kCutReach = 2;
// Elements of the longest run with paper beside it (a symbol's quiet zone) that a line must have handed
// to the decoders before a second reading of it is tried: fewer are no symbol, and a line through noise
// or text, which leaves no such paper, costs no more than one reading.
constexpr int kSymbolLikeRun = 16;
// Most elements a line may hold for each element of that run and still get a second reading: a run in a
// line of text has many more strokes beside it than a symbol in its quiet zones (the lines a second
// reading has read held at most 3.6 times their run's elements). Larger, more lines of text are read twice.
constexpr int kLinePerRun = 4;
// Elements a slanted line must have crossed before the row through the same point is read: a line that
// crossed no bars at all leaves nothing a second line could find.
constexpr int kBarsCrossed = 5;
// Most elements a slanted line may cross in all and still be taken to have left a short band: a band a
// few dozen pixels high holds a few dozen elements along such a line; noise and texture many more.
constexpr int kBandElements = 64;
// A row (or column) read across slanted bars whose end bar stays dark for fewer than kShortReach pixels
// one way along the bars meets that bar at its end; the quiet zone beyond it is then looked at again
// kBesideOffset pixels the other way along the bars, from kEdgeMargin pixels past the symbol's edge (its
// blur). Where the row ran out of the bars' ends part way along the symbol its further bars lie there;
// beside a real end it is paper. A longer reach looks at more ends (rows at the corner of a symbol they
// cross whole among them); a larger offset reaches further bars but leaves a short crop sooner.
constexpr int kShortReach = 6;
constexpr int kBesideOffset = 4;
constexpr int kEdgeMargin = 2;
// Coarse scan lines, read first, are every kCoarseFactor-th line, at most kCoarseSpacing pixels apart (a
// whole number of ScanStep, at least one): a symbol at least that tall across the lines is crossed by
// one of them, and the lines between are read only beside what the coarse lines met. Wider is faster on
// large images; a symbol shorter than this may be crossed by none and is then read only beyond the
// outermost coarse line. At the default step of 8 the coarse lines are 16 px apart, so a symbol twice
// the step tall is still read wherever it lies (32 px lost symbols 20 px tall); a smaller ScanStep keeps
// its coarse lines closer still.
constexpr int kCoarseFactor = 4;
constexpr int kCoarseSpacing = 16;
// The closest coarse lines (ScanStep 1) over half the longest image side fit the decoder's table.
static_assert(T_L_Decoder::kCoarseReach >=
              (kMaxCols > kMaxRows ? kMaxCols : kMaxRows) / 2 / std::min(kCoarseFactor, kCoarseSpacing) + 1);
// A bar's line is read first over this many pixels either side of the bar point; the whole line only when
// a run handed to the decoders reaches an end of that stretch. A line through a large frame is mostly
// texture far from the bars that led to it, and each segment's bars lead to a line of their own; a symbol
// longer than the stretch reaches its ends and is read whole. Larger reads fewer lines twice; smaller
// reads less of each. At 400 no line of an image up to 801 pixels is cut.
constexpr int kReadReach = 400;

// What the segment search needs of a segment q[from..to - 1] of a line: its least and greatest level,
// its turns (samples at least as high as the one before and higher than the one after, or the reverse;
// the first sample is judged against the one before it when there is one, the last always turns), and
// its activity, the sum of the level ranges of the runs between turns. Between two turns the levels only
// rise or only fall, so that sum is the sum of the steps between neighbours. Sixteen samples a step.
struct SegmentShape {
    int least, most, activity, turns;
};

SegmentShape segmentShape(const uint8_t* q, int from, int to) {
    SegmentShape out{q[from], q[from], 0, 1};
    const __m128i zero = _mm_setzero_si128();
    int i = from;
    __m128i low = _mm_set1_epi8(static_cast<char>(q[from])), high = low;
    for (; i + 16 <= to; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        low = _mm_min_epu8(low, v);
        high = _mm_max_epu8(high, v);
    }
    alignas(16) uint8_t lanes[2][16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), high);
    for (int k = 0; k < 16; ++k) {
        out.least = std::min(out.least, static_cast<int>(lanes[0][k]));
        out.most = std::max(out.most, static_cast<int>(lanes[1][k]));
    }
    for (; i < to; ++i) {
        out.least = std::min(out.least, static_cast<int>(q[i]));
        out.most = std::max(out.most, static_cast<int>(q[i]));
    }

    __m128i sum = zero;
    for (i = from + 1; i + 16 <= to; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i - 1));
        const __m128i step = _mm_or_si128(_mm_subs_epu8(v, before), _mm_subs_epu8(before, v));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(step, zero));
    }
    out.activity = _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum));
    for (; i < to; ++i)
        out.activity += std::abs(q[i] - q[i - 1]);

    // Samples from..to - 2 turn or not by their neighbours; the first one of a line has none before it.
    i = from;
    auto turning = [q](int at, int before) {
        const int v = q[at], after = q[at + 1];
        return (v >= before && v > after) || (v <= before && v < after);
    };
    if (i == 0 && i < to - 1) {
        out.turns += turning(0, q[0]);
        ++i;
    }
    // Each turning sample is a lane of ones; its low bit, summed across the lanes, counts it.
    const __m128i one = _mm_set1_epi8(1);
    __m128i counted = zero;
    for (; i + 16 <= to - 1; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i - 1));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i + 1));
        const __m128i atLeastBefore = _mm_cmpeq_epi8(_mm_max_epu8(v, before), v);
        const __m128i atMostBefore = _mm_cmpeq_epi8(_mm_min_epu8(v, before), v);
        const __m128i afterAtLeast = _mm_cmpeq_epi8(_mm_max_epu8(v, after), after);
        const __m128i afterAtMost = _mm_cmpeq_epi8(_mm_min_epu8(v, after), after);
        const __m128i turns = _mm_or_si128(_mm_andnot_si128(afterAtLeast, atLeastBefore),
                                           _mm_andnot_si128(afterAtMost, atMostBefore));
        counted = _mm_add_epi64(counted, _mm_sad_epu8(_mm_and_si128(turns, one), zero));
    }
    out.turns += _mm_cvtsi128_si32(counted) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(counted, counted));
    for (; i < to - 1; ++i)
        out.turns += turning(i, q[i - 1]);
    return out;
}

} // namespace

bool T_L_Decoder::shline() {
    EdgePosCount = 0;
    SpanFirst = SpanLast = 0;
    WinFirst = 0;
    WinLast = kMaxSamples;
    bool found;
    if (TypeMask & kPostalMask)
        found = shline_PN();
    else if (TypeMask & kDataBarMask)
        found = shline_RSS();
    else
        found = shline_STD();
    if (RejReason == RR_OK && ResCount == 0) RejReason = RR_NOT_KEPT;
    return found;
}

int T_L_Decoder::getSpos(int& n, int seg, bool horiz, int pos, int start, int end) {
    // Each pixel is read once: a row in place, a column gathered into a contiguous copy first.
    const int len = end - start;
    const uint8_t* q = horiz ? image[pos] + start : LinePixels;
    if (!horiz && UniformRows) {
        // Rows evenly spaced: the pixel fetched ahead is a fixed distance down, reckoned as a number (past
        // the image's end a prefetch never faults).
        const auto ahead = static_cast<std::uintptr_t>(kPrefetchAhead * RowStride);
        for (int i = 0; i < len; ++i) {
            const uint8_t* pixel = image[start + i] + pos;
            __builtin_prefetch(
                reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(pixel) + ahead));
            LinePixels[i] = *pixel;
        }
    } else if (!horiz) {
        for (int i = 0; i < len; ++i) {
            prefetchPixel(start + i + kPrefetchAhead, pos);
            LinePixels[i] = image[start + i][pos];
        }
    }
    n = std::min(4, (len + seg - 1) / seg);
    int largest = 0;
    int turns[4] = {};
    for (int s = 0; s < n; ++s) {
        const int from = s * seg;
        const int to = s == n - 1 ? len : std::min(from + seg, len);
        Segs[s] = {0, 0};
        const SegmentShape shape = segmentShape(q, from, to);
        for (int i = from; i < to; ++i)
            ++SegHist[q[i]];
        const int least = shape.least, most = shape.most, activity = shape.activity;
        turns[s] = shape.turns;
        int thr = 0;
        if (turns[s] >= 2 && makeHist(to - from, SegHist, least, most, thr) && thr >= 5) {
            Segs[s] = {thr, activity};
            largest = std::max(largest, activity);
        }
        // Only the levels the segment used were counted: clearing them leaves the histogram empty.
        std::fill(SegHist + least, SegHist + most + 1, 0);
    }
    for (int s = 0; s < n; ++s)
        if (Segs[s].activity <= largest / 2 || turns[s] < 3) Segs[s].activity = 0;
    return 1;
}

bool T_L_Decoder::shline_STD() {
    int c0 = std::max(std::min(ColBeg, ColEnd), 2), c1 = std::min(std::max(ColBeg, ColEnd), cols - 3);
    int r0 = std::max(std::min(RowBeg, RowEnd), 2), r1 = std::min(std::max(RowBeg, RowEnd), rows - 3);
    // A region that leaves no line of a family between its margins (under six rows high or six columns
    // wide: a crop of one scanned row, or of one column of a symbol turned a quarter) keeps one line of
    // that family through its middle row or column.
    const bool fewRows = r1 <= r0, fewCols = c1 <= c0;
    if (fewRows) r0 = r1 = std::min(std::max((RowBeg + RowEnd) / 2, 0), rows - 1);
    if (fewCols) c0 = c1 = std::min(std::max((ColBeg + ColEnd) / 2, 0), cols - 1);
    const int rowCentre = (r1 + r0 + 1) / 2, colCentre = (c1 + c0 + 1) / 2;
    const int rowHalf = fewRows ? 0 : rowCentre - r0 - 1, colHalf = fewCols ? 0 : colCentre - c0 - 1;
    auto segmentLength = [](int span) {
        if (span <= 3) return 0;
        int s = std::min(span / 4, span);
        const int k = span / s;
        while (s * k < span)
            ++s;
        return s;
    };
    const int hSeg = ScanDir != 0 ? segmentLength(c1 - c0 + 1) : 0;
    const int vSeg = ScanDir != 1 ? segmentLength(r1 - r0 + 1) : 0;
    // Cleared before anything else: a region too small for any line must not append the candidate
    // left by the previous image.
    PQ.initBest();
    if (hSeg == 0 && vSeg == 0) return choiceRes();

    if (RejReason > RR_NOT_KEPT) RejReason = RR_NOT_KEPT;
    const int savedMask = TypeMask;
    int foreign = 0;
    // Horizontal lines are rows c0..c1 at rowCentre +- offset; vertical ones columns r0..r1. Line j of a
    // family lies j x ScanStep from its centre. Coarse lines (j a multiple of the factor) are read first,
    // whole; a line between two coarse lines then reads only the segments in which one of them met a
    // symbol-like run or a read. Lines beyond a family's outermost coarse line are read whole.
    const int factor = std::max(1, std::min(kCoarseFactor, kCoarseSpacing / ScanStep));
    const int coarseStep = factor * ScanStep;
    const int halves[2] = {hSeg > 0 ? rowHalf : -1, vSeg > 0 ? colHalf : -1};
    std::memset(CoarseSegments, 0, sizeof(CoarseSegments));
    auto coarseAt = [&](int family, int side, int index) -> uint8_t& {
        return CoarseSegments[family][T_L_Decoder::kCoarseReach + side * index];
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int j = pass == 0 ? 0 : 1;; j += pass == 0 ? factor : 1) {
            const int off = j * ScanStep;
            if (off > halves[0] && off > halves[1]) break;
            if (pass == 1 && j % factor == 0) continue;
            for (int family = 0; family < 2; ++family) {
                if (off > halves[family]) continue;
                const bool horiz = family == 0;
                for (int side : {-1, 1}) {
                    if (off == 0 && side == 1) break;
                    const int line = (horiz ? rowCentre : colCentre) + side * off;
                    const int start = horiz ? c0 : r0, end = (horiz ? c1 : r1) + 1;
                    if (end - 2 <= start) return choiceRes();
                    unsigned segments = 0xF;
                    const int inner = j / factor;
                    if (pass == 1 && (inner + 1) * coarseStep <= halves[family])
                        segments = coarseAt(family, side, inner) | coarseAt(family, side, inner + 1);
                    if (segments == 0) continue;
                    unsigned symbolLike = 0;
                    if (scanSegments(line, horiz, start, end, horiz ? hSeg : vSeg, savedMask, foreign,
                                     segments, symbolLike))
                        return true;
                    if (pass == 0) coarseAt(family, side, inner) |= static_cast<uint8_t>(symbolLike);
                }
            }
        }
    return choiceRes();
}

bool T_L_Decoder::scanSegments(int line, bool horiz, int start, int end, int seg, int savedMask, int& foreign,
                               unsigned segments, unsigned& symbolLike) {
    int n = 0;
    getSpos(n, seg, horiz, line, start, end);
    // Rows and columns (bars found square to the line) already read here without a result, with the
    // edge threshold of that reading: another segment whose bars lead to the same one reads the same
    // pixels, and with a threshold no lower it is not read again: on textured pages a row of text gives
    // several segments bars square to it. A lower threshold sees weaker edges and is read.
    struct Unread {
        int line, thr;
        unsigned symbolLike;
    } unread[4];
    int unreadCount = 0;
    for (int i = 0; i < n; ++i) {
        if (((segments >> i) & 1) == 0 || Segs[i].activity == 0) continue;
        const int thr = Segs[i].threshold;
        const int a = std::max(start + i * seg, 1), b = std::min(a + seg, end - 2);
        const AbsPos A = horiz ? AbsPos{line, a} : AbsPos{a, line};
        const AbsPos B = horiz ? AbsPos{line, b} : AbsPos{b, line};
        if (Marked(A.row, A.col) || Marked(B.row, B.col)) continue;
        if (TypeCode > 0 && isCrossCornsTemp(foreign, A, B)) continue;
        const TLine bar = searchbar(a, b, line, horiz, thr);
        if (bar.dx == static_cast<float>(rows + cols)) continue;
        const bool column = Trunc(bar.dx) == 0, row = !column && Trunc(bar.dy) == 0;
        const int squareLine = column ? 2 * bar.x : row ? 2 * bar.y + 1 : -1;
        const Unread* same = std::find_if(unread, unread + unreadCount, [&](const Unread& u) {
            return u.line == squareLine && u.thr <= thr;
        });
        if (squareLine >= 0 && same != unread + unreadCount) {
            symbolLike |= same->symbolLike;
            continue;
        }
        SawSymbolLike = 0;
        SymbolLikeFirst = {rows, cols};
        SymbolLikeLast = {-1, -1};
        const bool second = HasSecondBar;
        const TLine secondBar = SecondBar;
        ExtMinRow = ExtMinCol = 10000;
        ExtMaxRow = ExtMaxCol = 0;
        QuietRun = 0;
        bool read = false;
        for (;;) {
            const int r = readBar(bar, thr, savedMask, foreign);
            if (r < 0) break;
            if (r > 0) return true;
            read = true;
        }
        // Only a line that crossed a symbol-like run is read again along the gradients' other axis.
        if (!read && second && QuietRun >= kSymbolLikeRun)
            for (;;) {
                const int r = readBar(secondBar, thr, savedMask, foreign);
                if (r < 0) break;
                if (r > 0) return true;
                read = true;
            }
        // The segments the symbol-like runs crossed, whichever segment's bars led to them; a read, its own.
        unsigned met = static_cast<unsigned>(SawSymbolLike) << i;
        const int lo = horiz ? SymbolLikeFirst.col : SymbolLikeFirst.row;
        const int hi = horiz ? SymbolLikeLast.col : SymbolLikeLast.row;
        for (int k = 0; k < n && lo <= hi; ++k)
            if (start + k * seg <= hi && start + (k + 1) * seg > lo) met |= 1u << k;
        symbolLike |= met;
        if (!read && squareLine >= 0) unread[unreadCount++] = {squareLine, thr, met};
    }
    return false;
}

int T_L_Decoder::readBar(const TLine& bar, int thr, int savedMask, int& foreign) {
    if (RejReason > RR_NOTHING_READ) RejReason = RR_NOTHING_READ;
    PQ.initBest();
    TypeMask = savedMask;
    float decodability = -1.0f;
    bool quietZoneOk = false, checkOk = false;
    int length = 0;
    TrackExtent = 1;
    TLine line = bar;
    int result = decode(line, thr, decodability, quietZoneOk, checkOk, length);
    // Bars slanted in a short band: the line across them crosses a few bars and leaves the band (into
    // paper or out of the image) before it has crossed the symbol, where the row (or column) through the
    // same point would cross it all. A line through dense texture or noise crosses far more elements and
    // is not read again.
    const bool oblique = std::fabs(bar.dx) >= 1 && std::fabs(bar.dy) >= 1;
    const bool leftTheBand = LongestRun >= kBarsCrossed && LineElemCount < kBandElements;
    if ((result == -1 || result == -2) && oblique && leftTheBand) {
        const bool alongRow = std::fabs(bar.dx) >= std::fabs(bar.dy);
        line = TLine{bar.x, bar.y, alongRow ? 1.0f : 0.0f, alongRow ? 0.0f : 1.0f};
        result = decode(line, thr, decodability, quietZoneOk, checkOk, length);
        // Interleaved 2 of 5 has no check it must pass, and a pair cut where the row runs out of the bars'
        // ends reads as a stop (or start) pattern, with the paper beyond the bars as its quiet zone.
        if (result == LT_I25 && goesOnPastBarEnds(bar)) result = -1;
    }
    TrackExtent = 0;
    if (result < 1) return -1;

    const int half = (ElemCount + 1) / 2;
    const int hostElements = EdgePosCount - 3;
    AbsPos p1, p2;
    defBorder(p1, p2);
    if (isCrossBarcodeLine(p1, p2)) return 0;
    if (TypeCode > 0 && result != TypeCode && isCrossCornsTemp(foreign, p1, p2)) return 0;
    AbsPos corners[4];
    if (!searchcorners(line, p1, p2, corners) || checkCorners(result, corners) < 0) return 0;
    int cornersInt[8];
    for (int k = 0; k < 4; ++k) {
        cornersInt[2 * k] = corners[k].row;
        cornersInt[2 * k + 1] = corners[k].col;
    }
    std::memcpy(FirstText, Text, sizeof(FirstText));
    FirstLen = TextLen;
    FirstCheck = checkOk;
    T_Result& res = Results[ResCount];
    res.setPChar(Text, TextLen);
    if (TypeCode > 0 && result != TypeCode) {
        // A symbol of another type: remember where it is so that later lines keep out of it.
        std::memcpy(ForeignCorners[foreign], cornersInt, sizeof(cornersInt));
        if (foreign < kMaxResults - 1) ++foreign;
        return 0;
    }
    if (isCrossBarcodeBarcode(cornersInt) || isUniteBarcodeBarcode(cornersInt)) return 0;

    const int type = result & 255;
    const int checkMode = type == LT_I25       ? CheckSumI25
                          : type == LT_CODE39  ? CheckSumC39
                          : type == LT_CODABAR ? CheckSumCB
                                               : 1;
    const int lines = (type == LT_EAN13 || type == LT_EAN8 || type == LT_UPCE) ? 12 : 11;
    TypeMask = typeBit(result & 31);
    const int last = EdgePosCount - 1;
    if (last < 1) return 0;
    // A symbol cut by the image edge: its inspection lines too run on to the edge, where its cut bar is.
    const float reachFirst = QuietReachFirst >= 0 ? QuietReachFirst : EdgePos[1] - EdgePos[0];
    const float reachLast = QuietReachLast >= 0 ? QuietReachLast : EdgePos[last] - EdgePos[last - 1];
    const int firstW = std::max(roundHalfUp(reachFirst), (SymbolCut & 1) ? kCutReach : 0);
    const int lastW = std::max(roundHalfUp(reachLast), (SymbolCut & 2) ? kCutReach : 0);
    int best = -1;
    if (defInspectBand(p1, p2, corners, true, lines, best) == -1 || best == -1) return 0;

    PQ.init(ResCount);
    gradeLine(4, decodability, best, length);
    PQ.fill_SCAN(best, quietZoneOk, checkOk, p1.col, p1.row, p2.col, p2.row, Text, TextLen);
    if (scanLine(thr, best, firstW, lastW) != 1) return 0;
    // In a crop a few rows high the inspection lines lie no further from the line that read than half the
    // crop's side, nor than the farthest of them was laid: ten lines fill less than the side, and where
    // they fall on whole pixels depends on the reading direction (in a band of nine rows the farthest lay
    // four rows off one way and three the other, so the band read upside down and not upright).
    const bool crop = crossesImage(corners[0], corners[1]);
    const auto offset = [this](int a, int b) {
        return std::max(std::abs(InspPoints[a][0] - InspPoints[b][0]),
                        std::abs(InspPoints[a][1] - InspPoints[b][1]));
    };
    int laid = 0;
    for (int k = 0; k < kInspectLines; ++k)
        laid = std::max(laid, (offset(k, best) + offset(k + 10, best + 10)) / 2);
    const int side =
        std::max(std::abs(corners[1].row - corners[0].row), std::abs(corners[1].col - corners[0].col));
    const int reach = crop ? std::min(side, 2 * laid) : -1;
    const int flags = PQ.confirmdecode(result, checkMode, cornersInt, half, reach);
    if (flags < 0) return 0;

    if (flags == 0)
        RejReason = RR_OK;
    else if (flags & CHECKSUM_FAILED)
        RejReason = RR_CHECK_FAILED;
    else if (flags & NOT_CONFIRMED)
        RejReason = RR_NOT_CONFIRMED;
    else
        setRejReason(RR_NO_QUIET_ZONE);
    if (isCompositeHost(result)) {
        std::memcpy(Text, res.Text, sizeof(Text));
        TextLen = res.Length;
        const int linked = readHostComponent(result, hostElements, p1, p2, cornersInt, thr);
        if (linked > 0) res.setPChar(Text, TextLen);
        if (linked < 0 && RejReason == RR_OK) RejReason = RR_NO_COMPOSITE;
    }
    res.RReason = (flags & NOT_QUIET_ZONE) ? RR_NO_QUIET_ZONE : RejReason;
    res.setBtype(result);
    res.setRects(cornersInt);
    ++ResCount;
    if (ResCount >= Count) return 1;
    MarkRect(cornersInt);
    return 0;
}

bool T_L_Decoder::goesOnPastBarEnds(const TLine& bars) const {
    const int n = ScanLen - 1;
    if (n < 1 || EdgePosCount < 4) return false;
    const float lr = static_cast<float>(ScanRow[n] - ScanRow[0]),
                lc = static_cast<float>(ScanCol[n] - ScanCol[0]);
    const float ln = std::sqrt(lr * lr + lc * lc);
    const float norm = std::sqrt(bars.dx * bars.dx + bars.dy * bars.dy);
    if (!(ln > 0) || !(norm > 0)) return false;
    for (int end = 0; end < 2; ++end) {
        const int e = end == 0 ? 1 : EdgePosCount - 3;
        const float outward = end == 0 ? -1.0f : 1.0f;
        // The symbol's outer edge at this end, and the quiet zone beyond it that the read relied on.
        const float edge = end == 0 ? EdgePos[1] : EdgePos[EdgePosCount - 2];
        const float quiet = end == 0 ? EdgePos[1] - EdgePos[0] : EdgePos[EdgePosCount - 1] - edge;
        for (int side : {-1, 1}) {
            int level = 0, at = 0;
            if (barReach(bars, e, side, kShortReach, level, at) >= kShortReach) continue;
            // The line meets this bar at its end: a little the other way along the bars, beside the
            // symbol's outer edge, the quiet zone must be paper too.
            const float r0 =
                static_cast<float>(ScanRow[at]) - static_cast<float>(side * kBesideOffset) * bars.dx / norm;
            const float c0 =
                static_cast<float>(ScanCol[at]) + static_cast<float>(side * kBesideOffset) * bars.dy / norm;
            const int first = static_cast<int>(std::fabs(edge - static_cast<float>(at))) + kEdgeMargin;
            for (int t = first; t <= first + static_cast<int>(quiet); ++t) {
                const float step = outward * static_cast<float>(t) / ln;
                const int r = static_cast<int>(std::lround(r0 + step * lr));
                const int c = static_cast<int>(std::lround(c0 + step * lc));
                if (r < 0 || r >= rows || c < 0 || c >= cols) break;
                if (image[r][c] <= level) return true;
            }
        }
    }
    return false;
}

int T_L_Decoder::barReach(const TLine& bars, int e, int side, int limit, int& level, int& at) const {
    const auto sampleAt = [this](float pos) { return std::min(std::max(roundHalfUp(pos), 0), ScanLen - 1); };
    const int from = sampleAt(EdgePos[e]), to = sampleAt(EdgePos[e + 1]);
    // The bar's darkest sample and the lightest of the elements either side of it set the level between
    // ink and paper.
    int ink = 255, paper = 0;
    at = (from + to) / 2;
    for (int i = from; i <= to; ++i) {
        const int v = pixel(ScanRow[i], ScanCol[i]);
        if (v < ink) {
            ink = v;
            at = i;
        }
    }
    const int outFrom = e > 0 ? sampleAt(EdgePos[e - 1]) : from;
    const int outTo = e + 2 < EdgePosCount ? sampleAt(EdgePos[e + 2]) : to;
    for (int i = outFrom; i <= outTo; ++i)
        paper = std::max(paper, static_cast<int>(pixel(ScanRow[i], ScanCol[i])));
    level = (ink + paper) / 2;
    const float norm = std::sqrt(bars.dx * bars.dx + bars.dy * bars.dy);
    // Along the bars; a pixel to either side across them is looked at too, to follow a bar slanted a
    // little from the estimated direction.
    const float alongRow = bars.dx / norm * static_cast<float>(side);
    const float alongCol = -bars.dy / norm * static_cast<float>(side);
    const float acrossRow = bars.dy / norm, acrossCol = bars.dx / norm;
    float row = static_cast<float>(ScanRow[at]), col = static_cast<float>(ScanCol[at]);
    for (int s = 1; s <= limit; ++s) {
        row += alongRow;
        col += alongCol;
        int darkest = 256;
        float shiftTo = 0;
        for (float shift : {0.0f, -1.0f, 1.0f}) {
            const int r = static_cast<int>(std::lround(row + shift * acrossRow));
            const int c = static_cast<int>(std::lround(col + shift * acrossCol));
            if (r < 0 || r >= rows || c < 0 || c >= cols) return limit;
            if (image[r][c] < darkest) {
                darkest = image[r][c];
                shiftTo = shift;
            }
        }
        if (darkest > level) return s - 1;
        row += shiftTo * acrossRow;
        col += shiftTo * acrossCol;
    }
    return limit;
}

void T_L_Decoder::gradeLine(int decodeValue, float decodability, int line, int length) {
    if (ParamQ) {
        if (decodeValue >= 0) defQual(length);
        PQ.fill_QUAL(decodeValue, decodability, line);
    } else {
        PQ.Grades[PQ.Current][line].Decode = decodeValue > 0 ? 4.0f : 0.0f;
        if (PQ.BestLine[PQ.Current] == -1 && decodeValue > 0) PQ.BestLine[PQ.Current] = line;
    }
}

int T_L_Decoder::decode(TLine line, int thr, float& decodability, bool& quietZoneOk, bool& checkOk,
                        int& length) {
    if (!getLineLimits(line)) return -3;
    const AbsPos lineBeg = LineBeg, lineEnd = LineEnd;
    if (clipToReach(line, kReadReach)) {
        // What a read of the stretch changes and a read of the whole line must find as it was.
        const long long credit = SearchCredit;
        const uint8_t sawSymbolLike = SawSymbolLike;
        const AbsPos symbolLikeFirst = SymbolLikeFirst, symbolLikeLast = SymbolLikeLast;
        const int extents[4] = {ExtMinRow, ExtMaxRow, ExtMinCol, ExtMaxCol};
        const int rejReason = RejReason;
        const int result = readProfile(thr, decodability, quietZoneOk, checkOk, length);
        const bool wholeLine = RunAtClip;
        ClipFirst = ClipLast = RunAtClip = 0;
        if (!wholeLine) return result;
        SearchCredit = credit;
        SawSymbolLike = sawSymbolLike;
        SymbolLikeFirst = symbolLikeFirst;
        SymbolLikeLast = symbolLikeLast;
        ExtMinRow = extents[0];
        ExtMaxRow = extents[1];
        ExtMinCol = extents[2];
        ExtMaxCol = extents[3];
        RejReason = rejReason;
        LineBeg = lineBeg;
        LineEnd = lineEnd;
    }
    return readProfile(thr, decodability, quietZoneOk, checkOk, length);
}

bool T_L_Decoder::clipToReach(const TLine& bar, int reach) {
    ClipFirst = ClipLast = RunAtClip = 0;
    // The stacked, composite and postal readers read other lines or the line's ends themselves. A
    // Pharmacode has no start or stop pattern: cut by the stretch's end, a few of its bars (or a few
    // strokes of print) read as a whole, shorter value.
    if (CompositeState > 0 || (TypeMask & (kDataBarMask | kPostalMask | typeBit(LT_PHARMA)))) return false;
    const int dc = LineEnd.col - LineBeg.col, dr = LineEnd.row - LineBeg.row;
    const int len = std::max(std::abs(dc), std::abs(dr));
    if (len <= 2 * reach) return false;
    // The bar point's place along the line's longer axis, counted from LineBeg.
    const int at = std::abs(dc) >= std::abs(dr) ? (bar.x - LineBeg.col) * (dc > 0 ? 1 : -1)
                                                : (bar.y - LineBeg.row) * (dr > 0 ? 1 : -1);
    const int from = std::min(std::max(at - reach, 0), len - 2 * reach);
    const int to = from + 2 * reach;
    auto point = [&](int step) {
        const auto part = [&](int d) {
            return static_cast<int>(std::lround(static_cast<double>(d) * step / len));
        };
        return AbsPos{LineBeg.row + part(dr), LineBeg.col + part(dc)};
    };
    const AbsPos first = point(from), last = point(to);
    ClipFirst = from > 0;
    ClipLast = to < len;
    LineBeg = first;
    LineEnd = last;
    return true;
}

int T_L_Decoder::readProfile(int thr, float& decodability, bool& quietZoneOk, bool& checkOk, int& length) {
    ScanLen = getScanLine();
    // A line running along the image border (an image of a few rows): sampled as a segment, whose
    // sampler keeps its points inside the image.
    if (ScanLen == 0) {
        int segmentLength = 0;
        ScanLen = getScanLine(LineBeg.col, LineBeg.row, LineEnd.col, LineEnd.row, 0, 0, segmentLength);
    }
    length = std::max(std::abs(LineEnd.col - LineBeg.col), std::abs(LineEnd.row - LineBeg.row));
    int limit = 10 * length * thr;
    if (!searchborders(limit, length)) return -2;
    decodability = -1.0f;
    quietZoneOk = checkOk = false;
    return readLine(limit, length, decodability, quietZoneOk, checkOk);
}

int T_L_Decoder::readLine(int limit, int length, float& decodability, bool& quietZoneOk, bool& checkOk) {
    const int extents[4] = {ExtMinRow, ExtMaxRow, ExtMinCol, ExtMaxCol};
    const int result = makelin(limit, length, decodability, quietZoneOk, checkOk);
    SawSymbolLike |= result > 0;
    // A run with paper beside it in a line not crowded with other strokes (as a line of text is): where
    // it lies, in rows and columns.
    if (QuietRun >= kSymbolLikeRun && LineElemCount <= kLinePerRun * QuietRun && ScanLen > 0) {
        for (float at : {QuietRunFirst, QuietRunLast}) {
            const int i = std::min(std::max(static_cast<int>(at), 0), ScanLen - 1);
            SymbolLikeFirst = {std::min(SymbolLikeFirst.row, ScanRow[i]),
                               std::min(SymbolLikeFirst.col, ScanCol[i])};
            SymbolLikeLast = {std::max(SymbolLikeLast.row, ScanRow[i]),
                              std::max(SymbolLikeLast.col, ScanCol[i])};
        }
    }
    if (result != -1 || QuietRun < kSymbolLikeRun || LineElemCount > kLinePerRun * QuietRun || creditSpent())
        return result;
    // The first reading did not see this line's extents: the second may.
    ExtMinRow = extents[0];
    ExtMaxRow = extents[1];
    ExtMinCol = extents[2];
    ExtMaxCol = extents[3];
    prepareSecondReading();
    LocalSwings = 1;
    const bool edges = searchborders(limit, length);
    LocalSwings = 0;
    int again = -1;
    if (edges) {
        decodability = -1.0f;
        quietZoneOk = checkOk = false;
        again = makelin(limit, length, decodability, quietZoneOk, checkOk);
        SawSymbolLike |= again > 0;
    }
    restoreProfile();
    return again;
}

int T_L_Decoder::decode(int x1, int y1, int x2, int y2, int firstW, int lastW, int thr, float& decodability,
                        bool& quietZoneOk, bool& checkOk, int& length) {
    decodability = -1.0f;
    quietZoneOk = checkOk = false;
    ScanLen = getScanLine(x1, y1, x2, y2, firstW, lastW, length);
    int limit = 10 * length * thr;
    if (!searchborders(limit, length)) return -2;
    const int result = readLine(limit, length, decodability, quietZoneOk, checkOk);
    if (result == -1 && ParamQ && EdgePosCount + 2 <= kMaxEdgePos) {
        // Grade the whole line when it did not read.
        std::memmove(EdgePos + 1, EdgePos, sizeof(float) * static_cast<size_t>(EdgePosCount));
        EdgePos[0] = 0;
        EdgePos[EdgePosCount + 1] = static_cast<float>(ScanLen - 1);
        EdgePosCount += 2;
    }
    return result;
}

int T_L_Decoder::scanLine(int thr, int& best, int firstW, int lastW) {
    for (int k = 0; k < kInspectLines; ++k) {
        if (k == best) continue;
        const int x1 = InspPoints[k][0], y1 = InspPoints[k][1];
        const int x2 = InspPoints[k + 10][0], y2 = InspPoints[k + 10][1];
        float decodability = -1.0f;
        bool quietZoneOk = false, checkOk = false;
        int length = 0;
        int rk = decode(x1, y1, x2, y2, firstW, lastW, thr, decodability, quietZoneOk, checkOk, length);
        if (rk > 0 && FirstCheck && !checkOk) rk = -1;
        if (rk > 0 && !FirstCheck && checkOk) {
            // This line passed the check the first read failed: it becomes the base read.
            PQ.init(ResCount);
            gradeLine(4, decodability, k, length);
            AbsPos p1, p2;
            defBorder(p1, p2);
            Results[ResCount].setPChar(Text, TextLen);
            PQ.fill_SCAN(k, quietZoneOk, checkOk, p1.col, p1.row, p2.col, p2.row, Text, TextLen);
            best = k;
            std::memcpy(FirstText, Text, sizeof(FirstText));
            FirstLen = TextLen;
            FirstCheck = checkOk;
            continue;
        }
        if (rk > 0) {
            if (TextLen != FirstLen || std::memcmp(Text, FirstText, static_cast<size_t>(TextLen)) != 0)
                return k < kInspectLines - 1 ? 0 : 1;
            AbsPos p1, p2;
            defBorder(p1, p2);
            const AbsPos e1 = Reversed ? p2 : p1, e2 = Reversed ? p1 : p2;
            const bool near = std::abs(e1.col - x1) <= 10 && std::abs(e1.row - y1) <= 10 &&
                              std::abs(e2.col - x2) <= 10 && std::abs(e2.row - y2) <= 10;
            if (!near) return 1;
            PQ.fill_SCAN(k, quietZoneOk, checkOk, p1.col, p1.row, p2.col, p2.row, Text, TextLen);
        }
        const int value = rk > 0 ? 4 : rk >= -1 ? 0 : -1;
        gradeLine(value, decodability, k, length);
    }
    return 1;
}

bool T_L_Decoder::choiceRes() {
    ParamQuality& q = PQ;
    if (q.CandType == -1 || ResCount >= kMaxResults || q.CandLine < 0 || q.CandLine >= kInspectLines)
        return ResCount > 0;
    const SCAN_LINE& bestLine = q.CandLines[q.CandLine];
    if (isCrossBarcodeBarcode(q.CandCorners) || isUniteBarcodeBarcode(q.CandCorners)) return ResCount > 0;
    T_Result& res = Results[ResCount];
    res.setPChar(bestLine.Text, bestLine.Length);
    res.setBtype(q.CandType);
    res.RReason = q.CandFlags >= 4 ? RR_CHECK_FAILED : q.CandFlags >= 2 ? RR_NOT_CONFIRMED : RR_NO_QUIET_ZONE;
    q.BestLine[ResCount] = q.CandLine;
    std::memcpy(q.ScanLines[ResCount], q.CandLines, sizeof(q.CandLines));
    q.Values[ResCount][q.CandLine] = q.CandValues;
    q.Grades[ResCount][q.CandLine] = q.CandGrades;
    q.Average[ResCount] = q.CandAverage;
    res.setRects(q.CandCorners);
    if (ResCount == 0) setRejReason(res.RReason);
    ++ResCount;
    return true;
}
