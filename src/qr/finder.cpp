// Finder-pattern search: 1:1:3:1:1 run sequences along four scan directions, gathered into two families
// of candidates and merged into one short list ordered by how many lines crossed each candidate.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "qr/TQRDecoder.h"
#include "wide_vectors.h"

namespace {

// Checkpoint stages of the search.
constexpr int stageLine = 10;
constexpr int stagePattern = 11;
constexpr int stageMerge = 12;

// Lines of a plane scanned first on a large frame, one in coarseStep (two pixels apart each): the rest are
// scanned only beside a line that found run sequences. 2 takes a third off the search of a 1920 x 1080
// page; the centre of a finder with 2-pixel modules is 6 pixels across, so a coarse line still crosses
// it. A finder that only a few lines fit (damaged, blurred) may lose the lines that found it: on 256 x 256
// images of damaged symbols a fifth fewer were read, so smaller frames, whose finders are crossed by
// fewer lines, keep every line.
constexpr int coarseStep = 2;
constexpr int coarseMinSide = 720;

// The neighbours of a lane group's lines (the lines one pixel beside them, scanned beside a line that
// found run sequences) are walked in lanes, at the first one needed, when at least this many of the
// previous group's neighbours were needed in that polarity: neighbourLaneDemand when the plane scans
// every line, neighbourLaneDemandCoarse when it scans coarse lines first. On noise and textured pages
// most lines find run sequences, on a plain page few do. On a 640 x 480 textured page 6 took 3% off
// (10: nothing), and once a lane walk stepped both polarities in one pass, 4 took 6% more off (2 and 3:
// no more); on 1920 x 1080 pages, where the lines between coarse ones move the threshold away from the
// one the group was walked at, 6 and 8 cost more than 12.
constexpr int neighbourLaneDemand = 4;
constexpr int neighbourLaneDemandCoarse = 12;

// The lines between coarse lines of a lane group are walked in lanes, at the first one needed, when at
// least this many of the previous group's were needed in that polarity. On noise nearly every line is
// needed and 12 took a quarter off a 1920 x 1080 frame; on textured pages the threshold drifts away from
// the one the group was walked at before most of those lines are scanned, and 8 cost 3 to 5% more.
constexpr int betweenLaneDemand = 12;

// The neighbours of the lines between coarse lines are walked in lanes, at the first one needed, when at
// least this many of the previous group's were needed in that polarity. On noise nearly every line between
// is walked in lanes and has both neighbours scanned: walked alone, they were a quarter of a 1920 x 1080
// frame's instructions. 16 (the whole group) takes 11% of the instructions off that frame; 12 took 2%
// more off it but walked lanes on textured 1920 x 1080 and 4000 x 3000 pages that few lines then used
// (0.1 to 0.2% more instructions there), 6 took no more off noise.
constexpr int betweenNeighbourLaneDemand = 16;

// Sorts stop recursing this deep and leave a deeper part unsorted.
constexpr int maxSortDepth = 29;

int squared(int v) {
    return v * v;
}

// The steepest rise and fall since the last edge travel with their sample index in one int each, so that
// one max or min keeps both: rise key = rise x 8192 + (8191 - index), fall key = fall x 8192 + index.
// Equal slopes keep the earlier index, as a strict comparison would. Indices stay below maxDim < 8192.
constexpr int indexBits = slopeKeyIndexBits;
constexpr int indexMask = (1 << indexBits) - 1;
static_assert(maxDim <= indexMask + 1, "sample indices must fit the slope keys");

} // namespace

namespace {

// The edge tests on the packed keys as they are: a step x confirms a slope of size S when x > S / 4
// (rounded down), that is when 4x > S. With a fall key (-S x 8192 + index) that is 4x x 8192 + key >=
// 8192, with a rise key (S x 8192 + 8191 - index) 4x x 8192 > key: one shift less per sample than
// unpacking the slope.
inline bool confirmsFall(int step, int fallKey) {
    return step * (4 << indexBits) + fallKey > indexMask;
}

inline bool confirmsRise(int step, int riseKey) {
    return step * (4 << indexBits) > riseKey;
}

// Noise makes the slope and level updates unpredictable, so they are written as max and min without
// branches; the steepest rise stays >= 0 >= the steepest fall and low <= high, so at most one of each pair
// applies, as in a chain of else-ifs. The only branch left is the edge test, which fails on nearly every
// sample; each state (looking for a fall, looking for a rise) has its own loop. No sample can confirm an
// edge before the grey range since the last one passes the threshold, and low and high only spread until
// the edge, so each state runs in two phases: the range test alone, then the slope test alone. The
// steepest slopes are never negative in size, so their quarters are shifts.
// Samples are read inverted (255 - s) when Inverted is set. After each edge, onEdge(count, i, state,
// range) is told the walk's state before sample i; when it answers true the walk stops there. Returns the
// edge count without the edges the line's end adds; `state` is the walk's state when it stopped.
template <bool Inverted, typename OnEdge>
int walkLine(const uint8_t* s, int n, int threshold, int16_t* edges, int& lineContrast, EdgeWalkState& state,
             bool& stopped, OnEdge onEdge) {
    // Kept apart from the caller's int until the end, so that stores through onEdge need not reload it.
    int contrast = 0;
    const auto at = [s](std::ptrdiff_t i) { return Inverted ? 255 - s[i] : static_cast<int>(s[i]); };
    int q = at(0);
    int low = q;
    int high = q;
    int riseKey = indexMask; // rise 0 at index 0
    int fallKey = 0;         // fall 0 at index 0
    int count = 0;
    stopped = false;
    const auto step = [&](std::ptrdiff_t index, int p) {
        const int i = static_cast<int>(index);
        const int d = p - q;
        riseKey = std::max(riseKey, d * (indexMask + 1) + indexMask - i);
        fallKey = std::min(fallKey, d * (indexMask + 1) + i);
        low = std::min(low, q);
        high = std::max(high, q);
        q = p;
    };
    // An edge restarts both slopes at 0 and keeps their indices.
    const auto restart = [&]() {
        contrast = std::max(contrast, high - low);
        riseKey &= indexMask;
        fallKey &= indexMask;
    };
    // Wide as a pointer, so that one register both counts the samples and addresses them.
    std::ptrdiff_t i = 1;
    while (i < n) {
        // A falling edge is confirmed once a sample climbs more than a quarter of the steepest fall above
        // low.
        for (; i < n && high - low <= threshold; ++i)
            step(i, at(i));
        for (; i < n; ++i) {
            const int p = at(i);
            if (confirmsFall(p - low, fallKey)) break;
            step(i, p);
        }
        if (i == n) break;
        edges[count++] = static_cast<int16_t>(fallKey & indexMask);
        int range = high - low;
        restart();
        high = low;
        step(i, at(i));
        ++i;
        if (onEdge(count, static_cast<int>(i), EdgeWalkState{q, low, high, riseKey, fallKey}, range)) {
            stopped = true;
            break;
        }
        // A rising edge is confirmed once a sample drops more than a quarter of the steepest rise below high.
        for (; i < n && high - low <= threshold; ++i)
            step(i, at(i));
        for (; i < n; ++i) {
            const int p = at(i);
            if (confirmsRise(high - p, riseKey)) break;
            step(i, p);
        }
        if (i == n) break;
        edges[count++] = static_cast<int16_t>(indexMask - (riseKey & indexMask));
        range = high - low;
        restart();
        low = high;
        step(i, at(i));
        ++i;
        if (onEdge(count, static_cast<int>(i), EdgeWalkState{q, low, high, riseKey, fallKey}, range)) {
            stopped = true;
            break;
        }
    }
    state = {q, low, high, riseKey, fallKey};
    lineContrast = contrast;
    return count;
}

// The state of the inverted walk that mirrors w: levels, slopes and their order swap.
EdgeWalkState mirrored(const EdgeWalkState& w) {
    return {255 - w.q, 255 - w.high, 255 - w.low, indexMask - w.fallKey, indexMask - w.riseKey};
}

} // namespace

int closeLine(const EdgeWalkState& w, int last, int n, int threshold, int16_t* edges, int count) {
    if (count & 1) {
        edges[count++] =
            static_cast<int16_t>(w.high - w.low > threshold ? indexMask - (w.riseKey & indexMask) : n);
    } else if (n >= 2 && w.high - w.low > threshold && 2 * last < w.low + w.high) {
        edges[count++] = static_cast<int16_t>(w.fallKey & indexMask);
        edges[count++] = static_cast<int16_t>(n);
    }
    return count;
}

int walkEdges(const uint8_t* s, int n, int threshold, int16_t* edges, int& contrast) {
    EdgeWalkState end{};
    bool stopped = false;
    const int count = walkLine<false>(s, n, threshold, edges, contrast, end, stopped,
                                      [](int, int, const EdgeWalkState&, int) { return false; });
    return closeLine(end, s[n - 1], n, threshold, edges, count);
}

int SharedEdgeWalk::walk(const uint8_t* s, int n, int walkThreshold, int16_t* out, int& contrast) {
    // The count stays in a register while the walk stores the states.
    int recorded = 0;
    bool stopped = false;
    const int count =
        walkLine<false>(s, n, walkThreshold, out, contrast, end, stopped,
                        [this, &recorded](int, int i, const EdgeWalkState& w, int range) {
                            states[recorded++] = {i, w.low, w.high, w.riseKey, w.fallKey, range};
                            return false;
                        });
    stateCount = recorded;
    threshold = walkThreshold;
    length = n;
    edges = out;
    baseCount = count;
    return closeLine(end, s[n - 1], n, walkThreshold, out, count);
}

int SharedEdgeWalk::walkInverted(const uint8_t* s, int n, int walkThreshold, int16_t* out,
                                 int& contrast) const {
    const bool shared = walkThreshold == threshold && n == length && edges != nullptr;
    // The edge of the base walk where the inverted one caught up with it.
    int joined = -1;
    int next = 0;
    EdgeWalkState stop{};
    bool stopped = false;
    int count = walkLine<true>(
        s, n, walkThreshold, out, contrast, stop, stopped,
        [&](int edgeCount, int i, const EdgeWalkState& w, int) {
            if (!shared) return false;
            while (next < stateCount && states[next].index < i)
                ++next;
            if (next == stateCount || states[next].index != i) return false;
            // The base walk then looks for the other kind of edge than this one
            // in its own terms, which is the same kind in grey levels.
            if (((edgeCount - 1) & 1) == (next & 1)) return false;
            const State& b = states[next];
            const EdgeWalkState m = mirrored({w.q, b.low, b.high, b.riseKey, b.fallKey});
            if (m.low != w.low || m.high != w.high || m.riseKey != w.riseKey || m.fallKey != w.fallKey)
                return false;
            joined = next;
            return true;
        });
    if (!stopped) return closeLine(stop, 255 - s[n - 1], n, walkThreshold, out, count);
    for (int k = joined + 1; k < stateCount; ++k)
        contrast = std::max(contrast, states[k].range);
    // The base walk's edges after the join, without those the line's end added.
    for (int k = joined + 1; k < baseCount; ++k)
        out[count++] = edges[k];
    return closeLine(mirrored(end), 255 - s[n - 1], n, walkThreshold, out, count);
}

void Area::ClearArea() {
    std::memset(this, 0, sizeof *this);
}

bool Area::equals(const Area* other) const {
    if (size > 2 * other->size || other->size > 2 * size) return false;
    const int16_t dr = static_cast<int16_t>(row - other->row);
    const int16_t dc = static_cast<int16_t>(column - other->column);
    const int smaller = size < other->size ? size : other->size;
    return 2 * (squared(dr) + squared(dc)) <= squared(smaller);
}

void Area::paste(const Area* other) {
    runs = static_cast<int16_t>(runs + other->runs);
    rowSum += other->rowSum;
    columnSum += other->columnSum;
    sizeSum += other->sizeSum;
    if (runs <= 0) return;
    size = static_cast<int16_t>(sizeSum / runs);
    row = static_cast<int16_t>(rowSum / runs);
    column = static_cast<int16_t>(columnSum / runs);
}

AreaVector::AreaVector() {
    std::memset(slots, 0, sizeof slots);
    bands.clear();
    cells.clear();
    std::memset(bands.listOf, 0, sizeof bands.listOf);
    std::memset(cells.listOf, 0, sizeof cells.listOf);
}

// A run sequence joins slot a when d2 <= length^2 and min(length, a.size)^2 > 4 d2, d2 being the squared
// distance of the two centres with each coordinate difference taken as 16 bits. A slot that joins is
// within |length| of the run sequence on each axis in those 16-bit terms, so its key centre, taken modulo
// 2^16, lies in the bands that row - |length| .. row + |length| (and the same for the column) fall in;
// only the lists of those bands are searched, and of the slots found there the latest one joins.
int AreaVector::lastJoinable(int row, int col, int length) const {
    const auto joins = [row, col, length](int r, int c, int size) {
        const int16_t dr = static_cast<int16_t>(r - row);
        const int16_t dc = static_cast<int16_t>(c - col);
        const int d2 = squared(dr) + squared(dc);
        const int smaller = length < size ? length : size;
        return !(d2 > length * length || squared(smaller) <= 4 * d2);
    };
    int latest = -1;
    const auto search = [&](const int16_t* head, const int16_t* next, int list) {
        for (int i = head[list]; i >= 0; i = next[i])
            if (i > latest && joins(keyRows[i], keyColumns[i], keySizes[i])) latest = i;
    };
    const int reach = std::abs(length);
    const int firstBand = (row - reach) >> bandShift, lastBand = (row + reach) >> bandShift;
    const int firstColumn = (col - reach) >> bandShift, lastColumn = (col + reach) >> bandShift;
    if (lastColumn - firstColumn < cellSearchBands) {
        for (int band = firstBand; band <= lastBand; ++band)
            for (int column = firstColumn; column <= lastColumn; ++column)
                search(cells.head, cells.next, cellOf(band, column));
        return latest;
    }
    const int searched = std::min(lastBand - firstBand + 1, bandCount);
    for (int k = 0; k < searched; ++k)
        search(bands.head, bands.next, (firstBand + k) & (bandCount - 1));
    return latest;
}

// Emptying the cell table whole writes 8 KB; a frame's family usually holds far fewer slots than lists.
void AreaVector::clearBands() {
    const int listed = std::max(filed, count);
    bands.clearFiled(listed);
    cells.clearFiled(listed);
    filed = 0;
}

void AreaVector::fileSlot(int i) {
    const int band = keyRows[i] >> bandShift;
    bands.file(i, band & (bandCount - 1));
    cells.file(i, cellOf(band, keyColumns[i] >> bandShift));
}

void AreaVector::refileSlot(int i) {
    const int band = keyRows[i] >> bandShift;
    bands.move(i, band & (bandCount - 1));
    cells.move(i, cellOf(band, keyColumns[i] >> bandShift));
}

void AreaVector::collectPattern(const pattern* p) {
    if (count > Capacity - 2) return;
    const int length = direct == 0 ? p->cols[2] - p->cols[1] + 1 : p->rows[2] - p->rows[1] + 1;
    const int row = (p->rows[0] + p->rows[3]) / 2;
    const int col = (p->cols[0] + p->cols[3]) / 2;
    const int i = lastJoinable(row, col, length);
    if (i >= 0) {
        Area& a = slots[i];
        ++a.runs;
        a.rowSum += row;
        a.columnSum += col;
        a.sizeSum += length;
        a.row = static_cast<int16_t>(a.rowSum / a.runs);
        a.column = static_cast<int16_t>(a.columnSum / a.runs);
        a.size = static_cast<int16_t>(a.sizeSum / a.runs);
        keyRows[i] = a.row;
        keyColumns[i] = a.column;
        keySizes[i] = a.size;
        refileSlot(i);
        return;
    }
    keyRows[count] = static_cast<int16_t>(row);
    keyColumns[count] = static_cast<int16_t>(col);
    keySizes[count] = static_cast<int16_t>(length);
    fileSlot(count);
    Area& a = slots[count++];
    a.ClearArea();
    a.runs = 1;
    a.row = static_cast<int16_t>(row);
    a.column = static_cast<int16_t>(col);
    a.size = static_cast<int16_t>(length);
    a.rowSum = row;
    a.columnSum = col;
    a.sizeSum = length;
}

void AreaVector::rebuildKeys() {
    clearBands();
    filed = count;
    for (int i = 0; i < count; ++i) {
        keyRows[i] = slots[i].row;
        keyColumns[i] = slots[i].column;
        keySizes[i] = slots[i].size;
        fileSlot(i);
    }
}

bool AreaVector::CompactCount() {
    filed = std::max(filed, count);
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (slots[i].runs != 1) slots[kept++] = slots[i];
    const bool changed = kept != count;
    count = kept;
    return changed;
}

void AreaVector::makeCoord() {
    for (int i = 0; i < count; ++i) {
        Area& a = slots[i];
        if (a.runs == 0) continue;
        a.row = static_cast<int16_t>(a.rowSum / a.runs);
        a.column = static_cast<int16_t>(a.columnSum / a.runs);
    }
    rebuildKeys();
}

int AreaVector::compare(int difference, int half) {
    if (difference > half) return 1;
    if (difference < -half) return -1;
    return 0;
}

int AreaVector::compare(const Area* a, const Area* b) const {
    return compare(keyOf(a) - keyOf(b), b->size / 2);
}

bool AreaVector::getIndex(int n, const Area* key, int& position) const {
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compare(&slots[mid], key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    position = lo;
    return lo < n && compare(&slots[lo], key) == 0;
}

bool AreaVector::getIndexes(int n, const Area* key, int& last, int& first) const {
    int position = 0;
    if (!getIndex(n, key, position)) return false;
    last = position;
    while (last + 1 < n && compare(&slots[last + 1], key) == 0)
        ++last;
    first = position;
    while (first > 0 && compare(&slots[first - 1], key) == 0)
        --first;
    return true;
}

void AreaVector::remove(int i) {
    if (i < 0 || i >= count) return;
    filed = std::max(filed, count);
    std::memmove(&slots[i], &slots[i + 1], sizeof(Area) * (count - i - 1));
    --count;
}

namespace {

// The 16 bytes row[x + l * stride] (l = 0..15) into to, for stride 2, 4, -2 or -4, with whole-register
// loads that stay inside the row's width bytes; false (nothing written) when they cannot.
bool gatherStrided(const uint8_t* row, int x, int stride, int width, uint8_t* to) {
    const auto load = [row](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)); };
    // Reversing the order of eight 16-bit or four 32-bit values.
    const auto reverseWords = [](__m128i v) {
        return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1b), 0x1b), 0x4e);
    };
    __m128i packed;
    switch (stride) {
    case 2: // the high byte of each 16-bit word loaded from one byte before
        if (x < 1 || x + 30 >= width) return false;
        packed = _mm_packus_epi16(_mm_srli_epi16(load(x - 1), 8), _mm_srli_epi16(load(x + 15), 8));
        break;
    case -2:
        if (x < 31 || x >= width) return false;
        packed = _mm_packus_epi16(reverseWords(_mm_srli_epi16(load(x - 15), 8)),
                                  reverseWords(_mm_srli_epi16(load(x - 31), 8)));
        break;
    case 4: // the high byte of each 32-bit word loaded from three bytes before
        if (x < 3 || x + 60 >= width) return false;
        packed = _mm_packus_epi16(
            _mm_packs_epi32(_mm_srli_epi32(load(x - 3), 24), _mm_srli_epi32(load(x + 13), 24)),
            _mm_packs_epi32(_mm_srli_epi32(load(x + 29), 24), _mm_srli_epi32(load(x + 45), 24)));
        break;
    case -4:
        if (x < 63 || x >= width) return false;
        packed = _mm_packus_epi16(_mm_packs_epi32(_mm_shuffle_epi32(_mm_srli_epi32(load(x - 15), 24), 0x1b),
                                                  _mm_shuffle_epi32(_mm_srli_epi32(load(x - 31), 24), 0x1b)),
                                  _mm_packs_epi32(_mm_shuffle_epi32(_mm_srli_epi32(load(x - 47), 24), 0x1b),
                                                  _mm_shuffle_epi32(_mm_srli_epi32(load(x - 63), 24), 0x1b)));
        break;
    default:
        return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), packed);
    return true;
}

// The bytes from[l][at + k] (k, l = 0..15) into to[k * 16 + l]: four rounds of interleaving the first
// eight registers with the last eight transpose a 16 x 16 block.
void transposeBlock(const uint8_t* const* from, int at, uint8_t* to) {
    __m128i a[16];
    __m128i b[16];
    for (int k = 0; k < 16; ++k)
        a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[k] + at));
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 8; ++k) {
            b[2 * k] = _mm_unpacklo_epi8(a[k], a[k + 8]);
            b[2 * k + 1] = _mm_unpackhi_epi8(a[k], a[k + 8]);
        }
        for (int k = 0; k < 16; ++k)
            a[k] = b[k];
    }
    for (int k = 0; k < 16; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * k), a[k]);
}

// Scans the lines 0..lineCount-1 of one plane, two pixels apart, with line(index, normal, inverted), which
// answers the searches that found run sequences on the line (foundNormal, foundInverted) or -1 on abort.
// Most lines of a large frame cross no finder, so only every step-th line is scanned at first; the lines
// between two of them are scanned, by the searches that found something on either, right after the
// second. Near a finder the lines stay as dense as before, so the counts of lines that cross it (which
// the candidate lists rank by and filter on) mostly hold.
template <typename Line> int scanCoarseThenFine(int lineCount, int step, Line line) {
    int before = 0; // what the last coarse line found
    for (int coarse = 0; coarse < lineCount + step - 1; coarse += step) {
        int found = 0;
        if (coarse < lineCount) {
            found = line(coarse, true, true);
            if (found < 0) return -1;
        }
        const int wanted = before | found;
        for (int j = std::max(0, coarse - step + 1); wanted != 0 && j < std::min(coarse, lineCount); ++j)
            if (line(j, (wanted & foundNormal) != 0, (wanted & foundInverted) != 0) < 0) return -1;
        before = found;
    }
    return 0;
}

// The edges e[0], e[2], .. e[14] as 16-bit lanes (edges below 32768 pack without saturating).
inline __m128i evenEdges(const int16_t* e) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 8));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// The edges e[1], e[3], .. e[15].
inline __m128i oddEdges(const int16_t* e) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 8));
    return _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}

} // namespace

// The lanes hold W and c, edges being below 8192. Where the test passes, c <= W / 2, so 7c, 3W and
// twice their difference stay below 32768 and the lanes compute the test exactly; elsewhere a product
// may wrap and let the sequence through, which the full test then refuses.
unsigned centredSequences(const int16_t* e) {
    const __m128i first = evenEdges(e);
    const __m128i centreStart = evenEdges(e + 2);
    const __m128i centreEnd = oddEdges(e + 2);
    const __m128i last = oddEdges(e + 4);
    const __m128i w = _mm_sub_epi16(last, first);
    const __m128i c = _mm_sub_epi16(centreEnd, centreStart);
    const __m128i off =
        _mm_sub_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(7)), _mm_mullo_epi16(w, _mm_set1_epi16(3)));
    const __m128i size = _mm_max_epi16(off, _mm_sub_epi16(_mm_setzero_si128(), off));
    const __m128i fails =
        _mm_or_si128(_mm_cmpgt_epi16(_mm_add_epi16(size, size), w), _mm_cmplt_epi16(w, _mm_set1_epi16(7)));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(fails, fails))) & 0xffu;
}

int TQRDecoder::planeStep() const {
    return std::min(workRows, workCols) >= coarseMinSide ? coarseStep : 1;
}

template <typename Span> int TQRDecoder::scanPlaneLines(short direction, int lineCount, Span span) {
    int threshold = 12;
    const int step = planeStep();
    laneFirst = 0;
    laneCount = 0;
    neighbourDemand[0] = neighbourDemand[1] = 0;
    betweenDemand[0] = betweenDemand[1] = 0;
    betweenNeighbourDemand[0] = betweenNeighbourDemand[1] = 0;
    const LineLanes::Path path = LineLanes::fastest();
    return scanCoarseThenFine(lineCount, step, [&](int j, bool normal, bool inverted) {
        ScanLine line{};
        if (!span(j, line)) return 0;
        int lane = -1;
        const LineLanes* walked = &lanes;
        if (j % step != 0) {
            // The line before a coarse line of the group, scanned right after it.
            const int after = j + 1 - laneFirst; // the coarse line after this one, from the group's first
            if (after % step == 0 && after >= 0 && after < laneCount * step) {
                lane = betweenLane(after / step, normal, inverted && scanInverted, threshold);
                walked = &betweenLanes;
            }
        } else if (lineInside(line.x, line.y, line.dx, line.dy, line.n)) {
            // The coarse lines ahead, walked together at the threshold the scan has now; each takes the
            // walk when its own threshold, known once the lines before it are scanned, gives the same.
            if (j < laneFirst || j >= laneFirst + laneCount * step) {
                laneFirst = j;
                laneCount = 0;
                ScanLine* const lines = laneLines;
                for (int k = j;
                     laneCount < LineLanes::laneLines && k < lineCount && span(k, lines[laneCount]) &&
                     lineInside(lines[laneCount].x, lines[laneCount].y, lines[laneCount].dx,
                                lines[laneCount].dy, lines[laneCount].n);
                     k += step)
                    ++laneCount;
                laneDirection = direction;
                // Each set of lanes of the new group starts unwalked, its demand counted afresh and the
                // last group's kept to decide whether to walk it.
                auto startGroup = [](int(&demand)[2], int(&previous)[2], bool& walked, bool& held) {
                    for (int p = 0; p < 2; ++p) {
                        previous[p] = demand[p];
                        demand[p] = 0;
                    }
                    walked = false;
                    held = false;
                };
                startGroup(neighbourDemand, previousNeighbourDemand, neighbourLanesWalked,
                           neighbourLanesHeld);
                startGroup(betweenDemand, previousBetweenDemand, betweenLanesWalked, betweenLanesHeld);
                startGroup(betweenNeighbourDemand, previousBetweenNeighbourDemand,
                           betweenNeighbourLanesWalked, betweenNeighbourLanesHeld);
                betweenLinesInside = step > 1;
                for (int k = 0; k < laneCount && betweenLinesInside; ++k) {
                    ScanLine& b = betweenLines[k];
                    betweenLinesInside = laneFirst + k * step - 1 >= 0 && span(laneFirst + k * step - 1, b) &&
                                         lineInside(b.x, b.y, b.dx, b.dy, b.n);
                }
                int lengths[LineLanes::laneLines];
                gatherLanes(lines, laneCount, lengths);
                lanes.walk(laneSamples, lengths, laneCount, threshold, true, scanInverted, path);
            }
            lane = (j - laneFirst) / step;
        }
        return scanLines(1, direction, line.x, line.y, line.dx, line.dy, line.n, threshold, normal,
                         inverted && scanInverted, lane, walked);
    });
}

void TQRDecoder::gatherLanes(const ScanLine* lines, int count, int* lengths) {
    constexpr int L = LineLanes::laneLines;
    unsigned char* const* rows = image;
    uint8_t* const samples = laneSamples;
    int longest = 0;
    int shortest = maxDim;
    bool oneRow = lines[0].dy != 0; // every line's sample i in one image row
    int offsets[L];
    for (int l = 0; l < L; ++l) {
        lengths[l] = l < count ? lines[l].n : 0;
        longest = std::max(longest, lengths[l]);
        shortest = std::min(shortest, l < count ? lengths[l] : maxDim);
        offsets[l] = l < count ? lines[l].x : lines[0].x;
        oneRow = oneRow && (l >= count || lines[l].y == lines[0].y);
    }
    if (oneRow) {
        // Columns and diagonals from the top edge: one row pointer per sample index for all lanes.
        const int dx = lines[0].dx;
        const int dy = lines[0].dy;
        // Coarse lines are evenly spaced along the row: their samples come from a few loads.
        int stride = count == L ? offsets[1] - offsets[0] : 0;
        for (int l = 2; l < L; ++l)
            if (offsets[l] - offsets[l - 1] != stride) stride = 0;
        for (int i = 0; i < longest; ++i) {
            // Sample i of lane l lies at column offsets[l] + shift of this row (shift is negative for
            // anti-diagonals, so it is added to the column, not to the row pointer).
            const uint8_t* row = rows[lines[0].y + i * dy];
            const int shift = i * dx;
            uint8_t* to = samples + i * L;
            if (i < shortest && stride != 0 && gatherStrided(row, offsets[0] + shift, stride, workCols, to))
                continue;
            if (i < shortest) {
                for (int l = 0; l < L; ++l)
                    to[l] = row[offsets[l] + shift];
            } else {
                for (int l = 0; l < L; ++l)
                    to[l] = i < lengths[l] ? row[offsets[l] + shift] : 0;
            }
        }
        return;
    }
    int done = 0; // samples of every lane already gathered
    if (count == L && lines[0].dy == 0) {
        // Rows: 16 samples of each of the 16 rows at a time, transposed in registers.
        const uint8_t* from[L];
        for (int l = 0; l < L; ++l)
            from[l] = rows[lines[l].y] + lines[l].x;
        for (; done + L <= shortest; done += L)
            transposeBlock(from, done, samples + done * L);
    }
    // Diagonals from the left or right edge: evenly spaced down one column, so sample i of every lane
    // lies in one column, the lanes a fixed number of rows apart.
    int spacing = count == L ? lines[1].y - lines[0].y : 0;
    for (int l = 1; l < count && spacing != 0; ++l)
        if (lines[l].x != lines[0].x || lines[l].dx != lines[0].dx || lines[l].dy != lines[0].dy ||
            lines[l].y - lines[l - 1].y != spacing)
            spacing = 0;
    if (lines[0].dy != 0 && spacing != 0 && rowStride != 0) {
        const uint8_t* from = rows[lines[0].y] + lines[0].x;
        const std::ptrdiff_t along = lines[0].dy * rowStride + lines[0].dx;
        const std::ptrdiff_t across = spacing * rowStride;
        for (; done < shortest; ++done, from += along) {
            uint8_t* to = samples + done * L;
            for (int l = 0; l < L; ++l)
                to[l] = from[l * across];
        }
    } else if (lines[0].dy != 0 && spacing != 0) {
        for (; done < shortest; ++done) {
            unsigned char* const* first = rows + lines[0].y + done * lines[0].dy;
            const int x = lines[0].x + done * lines[0].dx;
            uint8_t* to = samples + done * L;
            for (int l = 0; l < L; ++l)
                to[l] = first[l * spacing][x];
        }
    }
    for (int l = 0; l < count; ++l) {
        const ScanLine& line = lines[l];
        uint8_t* to = samples + l;
        if (line.dy == 0) {
            const uint8_t* from = rows[line.y] + line.x;
            for (int i = done; i < line.n; ++i)
                to[i * L] = from[i];
        } else if (rowStride != 0) {
            const std::ptrdiff_t along = line.dy * rowStride + line.dx;
            const uint8_t* from = rows[line.y] + line.x + done * along;
            for (int i = done; i < line.n; ++i, from += along)
                to[i * L] = *from;
        } else {
            for (int i = done, x = line.x + done * line.dx, y = line.y + done * line.dy; i < line.n;
                 ++i, x += line.dx, y += line.dy)
                to[i * L] = rows[y][x];
        }
    }
    // Lanes past their line's end are read and ignored: keep them defined.
    for (int l = 0; l < L; ++l)
        for (int i = lengths[l]; i < longest; ++i)
            samples[i * L + l] = 0;
}

int TQRDecoder::scanPlane0() {
    const int first = rowBeg + 1;
    return scanPlaneLines(0, (workRows - first + 1) / 2, [&](int j, ScanLine& line) {
        line = {colBeg, first + 2 * j, 1, 0, colEnd - colBeg};
        return true;
    });
}

int TQRDecoder::scanPlane2() {
    const int first = colBeg + 1;
    return scanPlaneLines(2, (workCols - first + 1) / 2, [&](int j, ScanLine& line) {
        line = {first + 2 * j, rowBeg, 0, 1, rowEnd - rowBeg};
        return true;
    });
}

// Diagonals (column - row constant), from the top-right corner of the working area to its bottom-left.
int TQRDecoder::scanPlane1() {
    const int R = workRows;
    const int C = workCols;
    return scanPlaneLines(1, std::max(0, (R + C - 40) / 2), [&](int j, ScanLine& line) {
        const int k = 20 + 2 * j;
        const int x = C - 1 - k >= 0 ? C - 1 - k : 0;
        const int y = C - 1 - k >= 0 ? 0 : k - (C - 1);
        line = {x, y, 1, 1, std::min(C - 1 - x, R - 1 - y)};
        return line.n > 19;
    });
}

// Anti-diagonals (column + row constant), from the top-left corner of the working area to its bottom-right.
int TQRDecoder::scanPlane3() {
    const int R = workRows;
    const int C = workCols;
    return scanPlaneLines(3, std::max(0, (R + C - 40) / 2), [&](int j, ScanLine& line) {
        const int k = 20 + 2 * j;
        const int x = k <= C - 1 ? k : C - 1;
        const int y = k <= C - 1 ? 0 : k - (C - 1);
        line = {x, y, -1, 1, std::min(x, R - 1 - y)};
        return line.n > 19;
    });
}

const uint8_t* TQRDecoder::lineSamples(int x, int y, int dx, int dy, int n) {
    // A row is read in place; a column or diagonal is gathered first.
    if (dy == 0) return image[y] + x;
    if (rowStride != 0) {
        const uint8_t* from = image[y] + x;
        const std::ptrdiff_t along = dy * rowStride + dx;
        for (int i = 0; i < n; ++i, from += along)
            lineBuffer[i] = *from;
        return lineBuffer;
    }
    for (int i = 0; i < n; ++i, x += dx, y += dy)
        lineBuffer[i] = image[y][x];
    return lineBuffer;
}

int TQRDecoder::scanLineImage(int depth, short direction, int x, int y, int dx, int dy, int n,
                              int& threshold) {
    return scanLines(depth, direction, x, y, dx, dy, n, threshold, true, false, -1, nullptr);
}

bool TQRDecoder::lineInside(int x, int y, int dx, int dy, int n) const {
    const long long xe = x + static_cast<long long>(n) * dx;
    const long long ye = y + static_cast<long long>(n) * dy;
    return n > 0 && n <= maxDim - 1 && x >= 0 && y >= 0 && xe >= 0 && ye >= 0 && x < workCols &&
           xe < workCols && y < workRows && ye < workRows;
}

int TQRDecoder::linePatterns(const int16_t* e0, int count, int contrast, int& threshold, short direction,
                             int x, int y, AreaVector& family) {
    if (count < 3) return 0;
    const int t = std::clamp(contrast * 6 / 16, 14, 48);
    threshold = (15 * threshold + t) / 16;
    if (count < 6) return 0;

    static constexpr int weights[5] = {1, 1, 3, 1, 1};
    bool productive = false;
    // The sequence of the six edges from edge k (a falling one); false on abort.
    const auto sequence = [&](int k) {
        const int16_t* e = &e0[k];
        // The centre run's share is tested first and alone: few sequences of a textured or noisy line
        // pass it, so its branch is well predicted and the others are rarely evaluated. Those are then
        // evaluated and combined without short cuts: among them the first failing test is a coin toss,
        // and a branch on each would mispredict.
        const int W = e[5] - e[0];
        if (W < 7 || 2 * std::abs(7 * (e[3] - e[2]) - 3 * W) > W) return true;
        bool fits = true;
        for (int j = 0; j < 5; ++j)
            fits &= 2 * std::abs(7 * (e[j + 1] - e[j]) - weights[j] * W) <= W;
        fits &= (e[5] - e[3]) * 13 / 8 >= e[2] - e[0];
        fits &= (e[2] - e[0]) * 13 / 8 >= e[5] - e[3];
        if (!fits) return true;
        if (checkTimeOutTerminated(stagePattern, 1, 4096) != 0) return false;
        const int at[4] = {e[0], e[2], e[3] - 1, e[5] - 1};
        pattern p;
        for (int j = 0; j < 4; ++j) {
            const int along = at[j];
            p.cols[j] = static_cast<int16_t>(direction == 2 ? x : direction == 3 ? x - along : x + along);
            p.rows[j] = static_cast<int16_t>(direction == 0 ? y : y + along);
        }
        family.collectPattern(&p);
        productive = true;
        return true;
    };
    // Eight sequences at a time have their centre run tested at once while their edges last; only those
    // that may pass are tested one by one, in the same order.
    int k = 0;
    for (; count - k >= 2 * centreLanes + 4; k += 2 * centreLanes)
        for (unsigned centred = centredSequences(e0 + k); centred != 0; centred &= centred - 1)
            if (!sequence(k + 2 * __builtin_ctz(centred))) return -1;
    for (; k < count - 5; k += 2)
        if (!sequence(k)) return -1;
    return productive ? 1 : 0;
}

int TQRDecoder::scanLines(int depth, short direction, int x, int y, int dx, int dy, int n, int& threshold,
                          bool normal, bool inverted, int lane, const LineLanes* walkedLanes) {
    if (!lineInside(x, y, dx, dy, n)) return 0;
    if (checkTimeOutTerminated(stageLine, 1, 4096) != 0) return -1;

    // The line is gathered only when a search walks it alone.
    const uint8_t* samples = nullptr;
    const int last = image[y + (n - 1) * dy][x + (n - 1) * dx];
    const int f = direction < 2 ? 0 : 1;
    // Both searches walk the line at the same threshold, so that the inverted walk can take over the
    // normal one's edges once they meet; the first search that walks the line updates it.
    const int lineThreshold = threshold;
    int productive = 0, invertedProductive = 0;
    if (normal) {
        int contrast = 0;
        int count = 0;
        if (lane >= 0 && walkedLanes->holds(lane, false, lineThreshold)) {
            const LineLanes::Lane& walked = walkedLanes->lane(lane, false);
            std::copy(walked.edges, walked.edges + walked.count, edges);
            contrast = walked.contrast;
            count = closeLine(walked.end, last, n, lineThreshold, edges, walked.count);
            lineWalk.forget();
        } else {
            samples = lineSamples(x, y, dx, dy, n);
            count = lineWalk.walk(samples, n, lineThreshold, edges, contrast);
        }
        productive = linePatterns(edges, count, contrast, threshold, direction, x, y, *families[f]);
        if (productive < 0) return -1;
    } else {
        lineWalk.forget();
    }
    if (inverted) {
        int contrast = 0;
        int count = 0;
        int discarded = lineThreshold;
        if (lane >= 0 && walkedLanes->holds(lane, true, lineThreshold)) {
            const LineLanes::Lane& walked = walkedLanes->lane(lane, true);
            std::copy(walked.edges, walked.edges + walked.count, invertedEdges);
            contrast = walked.contrast;
            count = closeLine(walked.end, 255 - last, n, lineThreshold, invertedEdges, walked.count);
        } else {
            if (samples == nullptr) samples = lineSamples(x, y, dx, dy, n);
            count = lineWalk.walkInverted(samples, n, lineThreshold, invertedEdges, contrast);
        }
        invertedProductive = linePatterns(invertedEdges, count, contrast, normal ? discarded : threshold,
                                          direction, x, y, *invertedFamilies[f]);
        if (invertedProductive < 0) return -1;
    }
    const int found = (productive != 0 ? foundNormal : 0) | (invertedProductive != 0 ? foundInverted : 0);
    if (found == 0 || depth <= 0) return found;
    const ScanLine beside = neighbourLine({x, y, dx, dy, n}, direction);
    // A line of the plane's lane group, or a line between them walked in lanes, has its neighbour in the
    // same lane of the neighbours' walk.
    const bool between = walkedLanes == &betweenLanes;
    int neighbour = -1;
    if (lane >= 0 && depth == 1 && walkedLanes == &lanes)
        neighbour = neighbourLane(lane, productive != 0, invertedProductive != 0, threshold);
    else if (lane >= 0 && depth == 1 && between)
        neighbour = betweenNeighbourLane(lane, productive != 0, invertedProductive != 0, threshold);
    return scanLines(depth - 1, direction, beside.x, beside.y, dx, dy, beside.n, threshold, productive != 0,
                     invertedProductive != 0, neighbour,
                     between ? &betweenNeighbourLanes : &neighbourLanes) < 0
               ? -1
               : found;
}

ScanLine TQRDecoder::neighbourLine(const ScanLine& line, short direction) {
    return {direction == 1   ? line.x + 1
            : direction >= 2 ? line.x - 1
                             : line.x,
            direction == 0 ? line.y - 1 : line.y, line.dx, line.dy, line.n - 1};
}

int TQRDecoder::neighbourLane(int lane, bool normal, bool inverted, int threshold) {
    neighbourDemand[0] += normal ? 1 : 0;
    neighbourDemand[1] += inverted ? 1 : 0;
    if (!neighbourLanesWalked) {
        neighbourLanesWalked = true;
        const int demand = planeStep() == 1 ? neighbourLaneDemand : neighbourLaneDemandCoarse;
        const bool walkNormal = previousNeighbourDemand[0] >= demand;
        const bool walkInverted = previousNeighbourDemand[1] >= demand;
        neighbourLanesHeld = (walkNormal || walkInverted) &&
                             walkNeighbours(laneLines, neighbourLanes, threshold, walkNormal, walkInverted);
    }
    return neighbourLanesHeld ? lane : -1;
}

int TQRDecoder::betweenNeighbourLane(int lane, bool normal, bool inverted, int threshold) {
    betweenNeighbourDemand[0] += normal ? 1 : 0;
    betweenNeighbourDemand[1] += inverted ? 1 : 0;
    if (!betweenNeighbourLanesWalked) {
        betweenNeighbourLanesWalked = true;
        const bool walkNormal = previousBetweenNeighbourDemand[0] >= betweenNeighbourLaneDemand;
        const bool walkInverted = previousBetweenNeighbourDemand[1] >= betweenNeighbourLaneDemand;
        betweenNeighbourLanesHeld =
            (walkNormal || walkInverted) &&
            walkNeighbours(betweenLines, betweenNeighbourLanes, threshold, walkNormal, walkInverted);
    }
    return betweenNeighbourLanesHeld ? lane : -1;
}

bool TQRDecoder::walkNeighbours(const ScanLine* of, LineLanes& walk, int threshold, bool normal,
                                bool inverted) {
    ScanLine lines[LineLanes::laneLines];
    for (int l = 0; l < laneCount; ++l) {
        lines[l] = neighbourLine(of[l], laneDirection);
        if (!lineInside(lines[l].x, lines[l].y, lines[l].dx, lines[l].dy, lines[l].n)) return false;
    }
    int lengths[LineLanes::laneLines];
    gatherLanes(lines, laneCount, lengths);
    walk.walk(laneSamples, lengths, laneCount, threshold, normal, inverted, LineLanes::fastest());
    return true;
}

int TQRDecoder::betweenLane(int lane, bool normal, bool inverted, int threshold) {
    betweenDemand[0] += normal ? 1 : 0;
    betweenDemand[1] += inverted ? 1 : 0;
    if (!betweenLanesWalked) {
        betweenLanesWalked = true;
        const bool walkNormal = previousBetweenDemand[0] >= betweenLaneDemand;
        const bool walkInverted = previousBetweenDemand[1] >= betweenLaneDemand;
        if (!betweenLinesInside || (!walkNormal && !walkInverted)) return -1;
        int lengths[LineLanes::laneLines];
        gatherLanes(betweenLines, laneCount, lengths);
        betweenLanes.walk(laneSamples, lengths, laneCount, threshold, walkNormal, walkInverted,
                          LineLanes::fastest());
        betweenLanesHeld = true;
    }
    return betweenLanesHeld ? lane : -1;
}

void TQRDecoder::bubblesort(Area* first, short last) {
    for (int i = 1; i <= last; ++i)
        for (int j = i; j > 0 && first[j - 1].runs < first[j].runs; --j) {
            exchange = first[j];
            first[j] = first[j - 1];
            first[j - 1] = exchange;
        }
}

namespace {

// Hoare partition around the key of the middle slot; less(a, pivot) orders the slots.
template <typename Key, typename Recurse>
void partitionSort(unsigned char depth, Area* first, short last, Area& exchange, Key key, Recurse recurse) {
    const int pivot = key(first[last / 2]);
    int i = 0;
    int j = last;
    while (i <= j) {
        while (key(first[i]) < pivot)
            ++i;
        while (key(first[j]) > pivot)
            --j;
        if (i <= j) {
            exchange = first[i];
            first[i] = first[j];
            first[j] = exchange;
            ++i;
            --j;
        }
    }
    if (j > 0) recurse(depth + 1, first, static_cast<short>(j));
    if (i < last) recurse(depth + 1, first + i, static_cast<short>(last - i));
}

} // namespace

void TQRDecoder::quicksortCol(unsigned char depth, Area* first, short last) {
    if (last < 1 || last >= AreaVector::Capacity - 1 || depth > maxSortDepth) return;
    partitionSort(
        depth, first, last, exchange, [](const Area& a) { return static_cast<int>(a.column); },
        [this](int d, Area* f, short l) { quicksortCol(static_cast<unsigned char>(d), f, l); });
}

void TQRDecoder::quicksortRow(unsigned char depth, Area* first, short last) {
    if (last < 1 || last >= AreaVector::Capacity - 1 || depth > maxSortDepth) return;
    partitionSort(
        depth, first, last, exchange, [](const Area& a) { return static_cast<int>(a.row); },
        [this](int d, Area* f, short l) { quicksortRow(static_cast<unsigned char>(d), f, l); });
}

void TQRDecoder::qSort(unsigned char depth, Area* first, short last) {
    if (last < 1 || last >= AreaVector::Capacity - 1 || depth > maxSortDepth) return;
    if (last < 8) {
        bubblesort(first, last);
        return;
    }
    // Descending by runs: sort ascending on the negated count.
    partitionSort(
        depth, first, last, exchange, [](const Area& a) { return -static_cast<int>(a.runs); },
        [this](int d, Area* f, short l) { qSort(static_cast<unsigned char>(d), f, l); });
}

int TQRDecoder::mergeDirections() {
    AreaVector& f0 = *families[0];
    AreaVector& f1 = *families[1];
    quicksortCol(0, f0.slots, static_cast<short>(f0.count - 1));
    quicksortRow(0, f1.slots, static_cast<short>(f1.count - 1));

    // Candidates seen by both families become one.
    for (int i = 0; i < f0.count; ++i) {
        Area& a = f0.slots[i];
        int last = 0, first = 0;
        if (f1.getIndexes(f1.count, &a, last, first)) {
            for (int s = last; s >= first; --s) {
                if (!f1.slots[s].equals(&a)) continue;
                a.paste(&f1.slots[s]);
                f1.remove(s);
            }
        }
        if (checkTimeOutTerminated(stageMerge, 1, 16) != 0) return -1;
    }
    // Candidates of one family that are the same finder merge into the earlier one, in family 0 and then
    // among those that only family 1 saw: in the image turned a quarter, the finder that rows and
    // diagonals gathered in pieces is gathered by columns and anti-diagonals, and is then read the same.
    for (AreaVector* f : {&f0, &f1}) {
        for (int i = f->count - 1; i >= 0; --i) {
            Area& a = f->slots[i];
            int last = 0, first = 0;
            if (f->getIndexes(i, &a, last, first)) {
                for (int s = last; s >= first; --s) {
                    if (!f->slots[s].equals(&a)) continue;
                    f->slots[s].paste(&a);
                    f->remove(i);
                    break;
                }
            }
            if (checkTimeOutTerminated(stageMerge, 1, 16) != 0) return -1;
        }
    }
    // A candidate that only the other family saw is kept when as many lines crossed it as a listed
    // candidate needs (runs at least its size): a finder on the image border is crossed along one pair
    // of directions only.
    for (int i = 0; i < f1.count && f0.count < AreaVector::Capacity - 1; ++i)
        if (f1.slots[i].runs >= f1.slots[i].size) f0.slots[f0.count++] = f1.slots[i];
    if (f0.count == 0) return 2;

    qSort(0, f0.slots, static_cast<short>(f0.count - 1));
    candidateCount = std::min(f0.count, maxCandidates);
    for (int i = 0; i < candidateCount; ++i)
        candidates[i] = f0.slots[i];

    const int extra = options.GeometryMode == 1 ? 6 : 0;
    for (int i = candidateCount - 1; i >= 1; --i) {
        const Area& c = candidates[i];
        for (int j = 0; j < i; ++j) {
            const int dr = std::abs(candidates[j].row - c.row);
            const int dc = std::abs(candidates[j].column - c.column);
            if (std::max(dr, dc) < c.size + extra) {
                removeCandidate(i);
                break;
            }
        }
    }
    for (int i = candidateCount - 1; i >= 3; --i)
        if (candidates[i].runs < candidates[i].size) removeCandidate(i);
    candidateCount = std::min(candidateCount, (options.MaxSymbols + 2) * 3);
    return 0;
}
