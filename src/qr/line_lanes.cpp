// The finder's edge walk, many lines at once: the same rules as walkLine in finder.cpp, one line per
// 16-bit lane, with the edge decision as a mask.
#include "qr/line_lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "wide_vectors.h"

// The 32-byte lane vectors pass only between always-inlined helpers of this file, so the calling
// convention GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef int16_t Lanes __attribute__((vector_size(2 * LineLanes::laneLines)));
typedef int16_t HalfLanes __attribute__((vector_size(LineLanes::laneLines)));
typedef uint8_t Bytes __attribute__((vector_size(LineLanes::laneLines)));

// The upper end of a lane's threshold range while no edge has fired: no threshold changes the walk.
constexpr int16_t noRange = 32767;
constexpr int indexMask = (1 << slopeKeyIndexBits) - 1;
static_assert(LineLanes::edgeStride(LineLanes::maxLength - 1) <= LineLanes::maxLength + LineLanes::lineEdges,
              "the store holds every lane of the longest walk");

// One polarity's walk of every lane. The steepest rise and fall since the last edge are kept as sizes
// (never negative) with their sample indices: a strictly steeper slope replaces them, an equal one keeps
// the earlier index, as the packed keys of the single-line walk do.
struct Walk {
    Lanes q, low, high;
    Lanes riseSize, riseAt, fallSize, fallAt;
    Lanes rising; // -1 where the lane looks for a rising edge
    Lanes contrast;
    Lanes minFired; // the smallest range at an edge
    Lanes maxHeld;  // the largest range where the edge test held but the range did not pass
};

inline __attribute__((always_inline)) Lanes min(Lanes a, Lanes b) {
    return a < b ? a : b;
}

inline __attribute__((always_inline)) Lanes max(Lanes a, Lanes b) {
    return a > b ? a : b;
}

// One bit per lane where m is set.
inline __attribute__((always_inline)) unsigned laneBits(Lanes m) {
    const HalfLanes lo = __builtin_shufflevector(m, m, 0, 1, 2, 3, 4, 5, 6, 7);
    const HalfLanes hi = __builtin_shufflevector(m, m, 8, 9, 10, 11, 12, 13, 14, 15);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(reinterpret_cast<__m128i>(lo), reinterpret_cast<__m128i>(hi))));
}

inline __attribute__((always_inline)) void start(Walk& w, Lanes p) {
    w.q = w.low = w.high = p;
    w.riseSize = w.riseAt = w.fallSize = w.fallAt = w.rising = w.contrast = w.maxHeld = Lanes{};
    w.minFired = Lanes{} + noRange;
}

// Sample `at` (the same index in every lane) of every lane, p; with Masked, active marks the lanes whose
// line has it (the others neither fire nor hold an edge).
template <bool Masked, typename Edges>
inline __attribute__((always_inline)) void step(Walk& w, Lanes p, Lanes at, Lanes threshold, Lanes active,
                                                Edges& edges) {
    const Lanes range = w.high - w.low;
    const Lanes passes = range > threshold;
    // A falling edge is confirmed by a sample more than a quarter of the steepest fall above low, a rising
    // one by a sample more than a quarter of the steepest rise below high.
    Lanes held = w.rising ? (w.high - p > (w.riseSize >> 2)) : (p - w.low > (w.fallSize >> 2));
    if (Masked) held &= active;
    w.maxHeld = max(w.maxHeld, range & (held & ~passes));
    const Lanes edge = held & passes;
    if (edges.add(edge, w.rising ? w.riseAt : w.fallAt)) {
        w.contrast = max(w.contrast, range & edge);
        w.minFired = edge ? min(w.minFired, range) : w.minFired;
        // The edge restarts both slopes (their indices kept) and closes the range at its far level.
        w.riseSize &= ~edge;
        w.fallSize &= ~edge;
        const Lanes low = w.low;
        w.low = (edge & w.rising) ? w.high : w.low;
        w.high = (edge & ~w.rising) ? low : w.high;
        w.rising ^= edge;
    }
    const Lanes d = p - w.q;
    const Lanes steeperRise = d > w.riseSize;
    w.riseSize = steeperRise ? d : w.riseSize;
    w.riseAt = steeperRise ? at : w.riseAt;
    const Lanes steeperFall = -d > w.fallSize;
    w.fallSize = steeperFall ? -d : w.fallSize;
    w.fallAt = steeperFall ? at : w.fallAt;
    w.low = min(w.low, w.q);
    w.high = max(w.high, w.q);
    w.q = p;
}

// The edges of a step written lane by lane, only when some lane fired: on a plain stretch of a line no
// lane fires for many samples and the branch is well predicted.
class StoreEachEdge {
  public:
    StoreEachEdge(int16_t* store, size_t stride) : store(store), stride(stride) {}

    // Writes the edges of the lanes where edge is set, at the index at; false when none is.
    bool add(Lanes edge, Lanes at) {
        unsigned bits = laneBits(edge);
        if (bits == 0) return false;
        // Each lane's edge and the place it goes to, set aside together: an edge then costs two loads and
        // a store, the counts move on in one vector step.
        alignas(32) int16_t at16[LineLanes::laneLines];
        alignas(32) uint16_t count16[LineLanes::laneLines];
        *reinterpret_cast<Lanes*>(at16) = at;
        *reinterpret_cast<Lanes*>(count16) = counts;
        do {
            const size_t l = static_cast<size_t>(__builtin_ctz(bits));
            bits &= bits - 1;
            store[l * stride + count16[l]] = at16[l];
        } while (bits != 0);
        counts -= edge;
        return true;
    }
    void flush() {}
    int count(int l) const { return counts[l]; }

  private:
    int16_t* store;
    size_t stride;
    Lanes counts{}; // edges of each lane so far
};

// The edges of a step packed together into a log without a branch, and written from the log to their
// lanes a few thousand at a time. On a textured page most steps fire a few lanes, at random: a branch
// per step and per fired lane mispredicts often, while the log costs the same few instructions per step
// and a predictable loop per edge.
class LogEdges {
    // Past the last place of a polarity's store.
    static constexpr int64_t places =
        int64_t{LineLanes::laneLines} * (LineLanes::maxLength + LineLanes::lineEdges);
    static_assert((places << slopeKeyIndexBits) <= INT32_MAX, "a place and an edge index fit a log entry");
    static_assert(LineLanes::maxLength <= indexMask + 1, "an edge index fits below its place");

  public:
    typedef int32_t Places __attribute__((vector_size(4 * LineLanes::laneLines)));

    LogEdges(int16_t* store, size_t stride, uint32_t* log) : store(store), log(log) {
        for (int l = 0; l < LineLanes::laneLines; ++l)
            place[l] = static_cast<int32_t>(l * stride);
        first = place;
    }

    // As StoreEachEdge::add, but always true: an edge's log entry is its place in the store above its
    // index, and the fired lanes' entries are packed to the end of the log by one compress. The vectors
    // come by reference: the caller is compiled without the vector target until it is inlined, and a
    // 32-byte vector passed by value across that boundary has no agreed calling convention.
    __attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) bool add(const Lanes& edge, const Lanes& at) {
        const __mmask16 fired = _mm256_movepi16_mask(reinterpret_cast<__m256i>(edge));
        // Widened whole in one instruction (the masked form with every lane set: the unmasked one trips
        // the compiler's uninitialised-value warning inside its own header).
        const Places index =
            reinterpret_cast<Places>(_mm512_maskz_cvtepi16_epi32(0xffff, reinterpret_cast<__m256i>(at)));
        const Places entry = (place << slopeKeyIndexBits) | index;
        _mm512_storeu_si512(log + logged,
                            _mm512_maskz_compress_epi32(fired, reinterpret_cast<__m512i>(entry)));
        logged += __builtin_popcount(fired);
        const __m512i places = reinterpret_cast<__m512i>(place);
        place = reinterpret_cast<Places>(_mm512_mask_add_epi32(places, fired, places, _mm512_set1_epi32(1)));
        if (logged >= LineLanes::logEdges) flush();
        return true;
    }
    void flush() {
        for (int k = 0; k < logged; ++k)
            store[log[k] >> slopeKeyIndexBits] = static_cast<int16_t>(log[k] & indexMask);
        logged = 0;
    }
    int count(int l) const { return place[l] - first[l]; }

  private:
    int16_t* store;
    uint32_t* log;
    int logged = 0;
    Places place; // where each lane's next edge goes
    Places first; // where each lane's first edge went
};

// Keeps lane l's walk as it stands when its line has run out.
inline void finish(const Walk& w, int l, LineLanes::Lane& r) {
    r.contrast = w.contrast[l];
    r.end = {w.q[l], w.low[l], w.high[l], w.riseSize[l] * (indexMask + 1) + indexMask - w.riseAt[l],
             -w.fallSize[l] * (indexMask + 1) + w.fallAt[l]};
    r.lowThreshold = w.maxHeld[l];
    r.highThreshold = w.minFired[l] - 1;
}

// The walks of every lane in the polarities asked for (Normal: the samples as they are; Inverted: 255 - s),
// side by side, each sample loaded once for both. The edges of polarity p go to stores[p] through
// edges[p], lane l's from stores[p] + l * stride.
template <bool Normal, bool Inverted, typename Edges>
inline __attribute__((always_inline)) void walkPolarities(const uint8_t* samples, const int* lengths,
                                                          const int* order, int lanes, int threshold,
                                                          Edges* edges, int16_t* const* stores, size_t stride,
                                                          LineLanes::Lane (*results)[LineLanes::laneLines]) {
    constexpr int L = LineLanes::laneLines;
    Lanes length{};
    for (int l = 0; l < lanes; ++l)
        length[l] = static_cast<int16_t>(lengths[l]);
    const int shortest = lengths[order[0]];
    const int longest = lengths[order[lanes - 1]];
    const Lanes t = Lanes{} + static_cast<int16_t>(threshold);
    const auto load = [samples](int i) {
        Bytes b;
        std::memcpy(&b, samples + i * L, sizeof b);
        return __builtin_convertvector(b, Lanes);
    };
    Walk w[2];
    const Lanes first = load(0);
    if (Normal) start(w[0], first);
    if (Inverted) start(w[1], 255 - first);
    Lanes at{};
    // Until the shortest line ends every lane is active.
    int i = 1;
    for (; i < shortest; ++i) {
        at += 1;
        const Lanes p = load(i);
        if (Normal) step<false>(w[0], p, at, t, Lanes{}, edges[0]);
        if (Inverted) step<false>(w[1], 255 - p, at, t, Lanes{}, edges[1]);
    }
    const auto finishLane = [&](int l) {
        if (Normal) finish(w[0], l, results[0][l]);
        if (Inverted) finish(w[1], l, results[1][l]);
    };
    int next = 0;
    for (; i < longest; ++i) {
        for (; lengths[order[next]] == i; ++next)
            finishLane(order[next]);
        at += 1;
        const Lanes p = load(i);
        const Lanes active = at < length;
        if (Normal) step<true>(w[0], p, at, t, active, edges[0]);
        if (Inverted) step<true>(w[1], 255 - p, at, t, active, edges[1]);
    }
    for (; next < lanes; ++next)
        finishLane(order[next]);
    for (int p = 0; p < 2; ++p) {
        if (!(p == 0 ? Normal : Inverted)) continue;
        edges[p].flush();
        for (int l = 0; l < lanes; ++l) {
            results[p][l].count = edges[p].count(l);
            results[p][l].edges = stores[p] + l * stride;
        }
    }
}

// Both polarities' walks, their edges written by Edges made by edgesAt(store, stride, polarity); with
// Together, both in one pass. The 32-byte paths gain from two independent chains of steps (a 640 x 480
// page: AVX2 16%, AVX-512 10% less time); the 16-byte path, whose lanes take two registers each and
// spill, loses as much.
template <bool Together, typename EdgesAt>
inline __attribute__((always_inline)) void
walkAll(const uint8_t* samples, const int* lengths, int lanes, int threshold, bool normal, bool inverted,
        int16_t* store, LineLanes::Lane (*results)[LineLanes::laneLines], EdgesAt edgesAt) {
    int order[LineLanes::laneLines] = {};
    for (int l = 0; l < lanes; ++l)
        order[l] = l;
    std::sort(order, order + lanes, [lengths](int a, int b) { return lengths[a] < lengths[b]; });
    // A lane has fewer edges than samples, so the lanes' edges lie end to end, the longest line apart:
    // the walk writes a few kilobytes in a few pages instead of spreading over the whole store, and
    // the lanes' write positions fall in different cache sets.
    const size_t stride = static_cast<size_t>(LineLanes::edgeStride(lengths[order[lanes - 1]]));
    int16_t* const stores[2] = {store, store + LineLanes::laneLines * stride};
    decltype(edgesAt(store, stride, 0)) edges[2] = {edgesAt(stores[0], stride, 0),
                                                    edgesAt(stores[1], stride, 1)};
    if (Together && normal && inverted) {
        walkPolarities<true, true>(samples, lengths, order, lanes, threshold, edges, stores, stride, results);
        return;
    }
    if (normal)
        walkPolarities<true, false>(samples, lengths, order, lanes, threshold, edges, stores, stride,
                                    results);
    if (inverted)
        walkPolarities<false, true>(samples, lengths, order, lanes, threshold, edges, stores, stride,
                                    results);
}

const auto storeEachEdge = [](int16_t* store, size_t stride, int) { return StoreEachEdge(store, stride); };

__attribute__((target("avx2"))) void walkWide(const uint8_t* samples, const int* lengths, int lanes,
                                              int threshold, bool normal, bool inverted, int16_t* store,
                                              uint32_t*, LineLanes::Lane (*results)[LineLanes::laneLines]) {
    walkAll<true>(samples, lengths, lanes, threshold, normal, inverted, store, results, storeEachEdge);
}

__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void
walkLogged(const uint8_t* samples, const int* lengths, int lanes, int threshold, bool normal, bool inverted,
           int16_t* store, uint32_t* log, LineLanes::Lane (*results)[LineLanes::laneLines]) {
    walkAll<true>(samples, lengths, lanes, threshold, normal, inverted, store, results,
                  [log](int16_t* at, size_t stride, int polarity) {
                      return LogEdges(at, stride,
                                      log + polarity * (LineLanes::logEdges + LineLanes::laneLines));
                  });
}

void walkNarrow(const uint8_t* samples, const int* lengths, int lanes, int threshold, bool normal,
                bool inverted, int16_t* store, uint32_t*, LineLanes::Lane (*results)[LineLanes::laneLines]) {
    walkAll<false>(samples, lengths, lanes, threshold, normal, inverted, store, results, storeEachEdge);
}

} // namespace

bool LineLanes::runs(Path path) {
    return path == narrow || (path == wide && HasWideVectors()) || (path == logged && HasMaskedVectors());
}

LineLanes::Path LineLanes::fastest() {
    return runs(logged) ? logged : runs(wide) ? wide : narrow;
}

void LineLanes::walk(const uint8_t* samples, const int* lengths, int lanes, int threshold, bool normal,
                     bool inverted, Path path) {
    // A polarity left out answers no threshold.
    for (int p = 0; p < 2; ++p)
        for (int l = 0; l < lanes; ++l) {
            results[p][l].lowThreshold = 1;
            results[p][l].highThreshold = 0;
        }
    (path == logged ? walkLogged
     : path == wide
         ? walkWide
         : walkNarrow)(samples, lengths, lanes, threshold, normal, inverted, edgeStore, edgeLog, results);
}
