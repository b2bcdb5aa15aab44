// Element widths and symbology dispatch: the edges of a line become element widths, the longest run of
// plausible elements goes to the enabled decoders, and weak edges are re-admitted while none reads it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <limits>

#include "linear/decoder.h"
#include "linear/numeric.h"
#include "linear/runs.h"

namespace {

// Paper beside a run that makes it look like a symbol, in mean element widths of the run: a quiet zone
// of 7 to 10 modules is 4 to 7 mean elements of the width-modulated symbologies.
constexpr float kQuietMeans = 4;
// A run that reaches a cut end of a stretch read short of the whole line (driver.cpp) sends the line to
// be read whole when it holds this many elements (the least the scan lines take for a symbol) or spans
// this share (1 / share) of the stretch: a symbol through the bar point in the stretch's middle that runs
// on past its end spans half of it, however wide its modules. A few strokes of text or noise cut by the
// end do neither; reading all such lines whole cost about a quarter more on a 4000 x 3000 textured page.
constexpr int kClipRunElements = 16;
constexpr int kClipRunShare = 4;
// A place of the edge list that holds no border.
constexpr float kNoBorder = std::numeric_limits<float>::quiet_NaN();

// A quiet zone beside the guard of an EAN/UPC symbol (three elements of one module each) or after an
// add-on, in modules of the guard or the add-on's digit: the symbology asks 7 to 11 beside a guard and 5
// after an add-on. No element inside a linear symbol of the default set is as wide as 5 of its narrow
// neighbours (the widest are 4 modules), so the quiet zone separates even where the paper beyond it is
// darker; wider, a quiet zone printed short keeps the ground in the run, which then reads as nothing.
constexpr float kGuardQuiet = 5;
// The three guard elements each lie within this factor of their mean (one module): a finer pattern than
// the narrow and wide elements beside a quiet zone of the other symbologies.
constexpr float kGuardSpread = 1.5f;
// Elements of an add-on of two and of five digits: its guard, digits and delineators.
constexpr int kAddOn2Elements = 13;
constexpr int kAddOn5Elements = 31;
// A quiet zone beside a guard is kGuardQuiet times the guard's mean and its first bar at most kGuardSpread
// times that mean, so the quiet zone is more than kAddOnGapBars times that bar, with room to spare for
// the rounding of the comparisons: an element that is not, on either side, is no such quiet zone.
static_assert(kGuardQuiet > 1.01f * kAddOnGapBars * kGuardSpread, "a guard's quiet zone stands out from it");
// Words of a bit set over a line's elements.
constexpr int kElementWords = (kMaxEdges + 63) / 64;

// The least of `bound` and n widths. Four running minima do not wait on each other; the least is the
// same in any order. They are the four lanes of one register: min(w, m) answers m unless w < m, as
// std::min(m, w) does.
float leastOf(const float* widths, int n, float bound) {
    __m128 m = _mm_set1_ps(bound);
    int e = 0;
    for (; e + 4 <= n; e += 4)
        m = _mm_min_ps(_mm_loadu_ps(widths + e), m);
    alignas(16) float lane[4];
    _mm_store_ps(lane, m);
    float a = lane[0];
    for (; e < n; ++e)
        a = std::min(a, widths[e]);
    return std::min(std::min(a, lane[1]), std::min(lane[2], lane[3]));
}

// The differences of n + 1 positions into widths and the first n positions into starts, four at a time,
// with the least of bound and the widths as leastOf finds it (the same lanes, the same order). True when
// every width is positive (no place without a border, which is NaN, and no fold); otherwise the caller
// closes up the widths after a fold (the least found here does not count then).
bool risingWidths(const float* positions, int n, float* widths, float* starts, float bound, float& least) {
    __m128 positive = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 zero = _mm_setzero_ps();
    __m128 m = _mm_set1_ps(bound);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 from = _mm_loadu_ps(positions + k);
        const __m128 w = _mm_sub_ps(_mm_loadu_ps(positions + k + 1), from);
        _mm_storeu_ps(widths + k, w);
        _mm_storeu_ps(starts + k, from);
        positive = _mm_and_ps(positive, _mm_cmpgt_ps(w, zero));
        m = _mm_min_ps(w, m);
    }
    alignas(16) float lane[4];
    _mm_store_ps(lane, m);
    bool all = _mm_movemask_ps(positive) == 0xF;
    float a = lane[0];
    for (; k < n; ++k) {
        starts[k] = positions[k];
        widths[k] = positions[k + 1] - positions[k];
        all &= widths[k] > 0;
        a = std::min(a, widths[k]);
    }
    least = std::min(std::min(a, lane[1]), std::min(lane[2], lane[3]));
    return all;
}

// True when the four widths from `widths` on are all positive (a NaN is not).
bool allPositive(const float* widths) {
    return _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(widths), _mm_setzero_ps())) == 0xF;
}

struct QuietWidths {
    int left;
    int right;
};

QuietWidths quietWidths(int type, bool reversed, int f1) {
    switch (type) {
    case LT_EAN8:
        return {7, 7};
    case LT_UPCE:
        return reversed ? QuietWidths{7, 9} : QuietWidths{9, 7};
    case LT_UPCE_ADDON:
        return {9, 5};
    case LT_EAN13:
        return reversed ? QuietWidths{7, 11} : QuietWidths{11, 7};
    case LT_EAN13_ADDON:
        return {11, 5};
    case LT_POSTNET:
    case LT_IMB:
    case LT_FOURSTATE:
        return {5, 5};
    default:
        return {f1, f1};
    }
}

// The quiet zones a symbology asks for itself, in modules, which the grading profile keeps whatever
// quiet zone the caller asks for: 10 for the narrow/wide and (n, k) symbologies, the EAN/UPC ones by
// side (UPC-A, read as EAN-13 with a leading 0, has 9 and 9), and after an add-on its own 5. Other
// types keep the widths they were read with.
QuietWidths gradingQuietWidths(int type, bool reversed, bool upcA, QuietWidths read) {
    auto sided = [reversed](int left, int right) {
        return reversed ? QuietWidths{right, left} : QuietWidths{left, right};
    };
    switch (type) {
    case LT_CODE128:
    case LT_CODE39:
    case LT_CODABAR:
    case LT_I25:
    case LT_CODE93:
        return {10, 10};
    case LT_EAN13:
        return upcA ? QuietWidths{9, 9} : sided(11, 7);
    case LT_EAN8:
        return {7, 7};
    case LT_UPCE:
        return sided(9, 7);
    case LT_EAN13_ADDON:
        return sided(upcA ? 9 : 11, 5);
    case LT_UPCE_ADDON:
        return sided(9, 5);
    default:
        return read;
    }
}

} // namespace

using linearruns::RunChooser;
using linearruns::widthsAtLeast;

bool T_L_Decoder::onImageBorder(int sample) const {
    // The samplers take their first sample one step inside the line's end point.
    const int r = ScanRow[sample], c = ScanCol[sample];
    return c <= 1 || c >= cols - 2 || r <= 1 || r >= rows - 2;
}

bool T_L_Decoder::guardBeside(int e, int step) const {
    const int a = e + step, b = e + 2 * step, c = e + 3 * step;
    if (c < 0 || c >= ElemCount) return false;
    const float mean = (Widths[a] + Widths[b] + Widths[c]) / 3;
    for (int k : {a, b, c})
        if (Widths[k] > kGuardSpread * mean || kGuardSpread * Widths[k] < mean) return false;
    return Widths[e] >= kGuardQuiet * mean;
}

bool T_L_Decoder::closesAddOn(int e, const uint8_t* gaps) const {
    for (int elements : {kAddOn2Elements, kAddOn5Elements}) {
        // The add-on after its gap (forward), or before it (the add-on first on the line).
        const int before = e - elements - 1, after = e + elements + 1;
        if (before >= 0 && gaps[before] && 7 * Widths[e] >= kGuardQuiet * digitWidth(e - 4)) return true;
        if (after < ElemCount && gaps[after] && 7 * Widths[e] >= kGuardQuiet * digitWidth(e + 1)) return true;
    }
    return false;
}

void T_L_Decoder::gatherEanSeparators(float splitLimit, float gapLimit, bool eanQuiet, bool addOns,
                                      RunChooser& runs, RunChooser& plain, uint8_t* eanOnly) {
    // Only elements of at least kGuardQuiet narrowest can be a quiet zone beside a guard or an add-on, or
    // the gap before an add-on (their modules are no narrower than the narrowest element). On texture most
    // elements of a line are that wide, and the line is read again after each re-admitted border, so the
    // widths are compared four at a time into bit sets of the line's elements, and an element is measured
    // further only where its neighbours allow: the gap before an add-on stands out from the bars on both
    // its sides by kAddOnGapBars, a quiet zone beside a guard from the guard's first bar by more (below),
    // and a quiet zone after an add-on lies a whole add-on away from a gap. The gaps are found first,
    // once each: a quiet zone after an add-on looks for the gap before it.
    const int n = ElemCount;
    const float least = std::min(splitLimit, kGuardQuiet * Narrowest);
    uint64_t wideSet[kElementWords] = {};   // at least `least`
    uint64_t splitSet[kElementWords] = {};  // at least splitLimit (a subset of the wide ones)
    uint64_t besideSet[kElementWords] = {}; // kAddOnGapBars times the element before it, or after it
    uint64_t bothSet[kElementWords] = {};   // the same of the elements before and after it
    auto note = [&](int e, unsigned wide, unsigned split, unsigned overBefore, unsigned overAfter) {
        const int shift = e % 64;
        wideSet[e / 64] |= static_cast<uint64_t>(wide) << shift;
        splitSet[e / 64] |= static_cast<uint64_t>(split) << shift;
        besideSet[e / 64] |= static_cast<uint64_t>(overBefore | overAfter) << shift;
        bothSet[e / 64] |= static_cast<uint64_t>(overBefore & overAfter) << shift;
    };
    // The comparisons of addOnGapAt's first test, in the same form.
    auto noteOne = [&](int e) {
        const float w = Widths[e];
        note(e, w >= least, w >= splitLimit, e >= 1 && !(kAddOnGapBars * Widths[e - 1] > w),
             e + 1 < n && !(kAddOnGapBars * Widths[e + 1] > w));
    };
    const __m128 bound = _mm_set1_ps(least), splitBound = _mm_set1_ps(splitLimit);
    const __m128 ratio = _mm_set1_ps(kAddOnGapBars);
    auto laneBits = [](__m128 mask) { return static_cast<unsigned>(_mm_movemask_ps(mask)); };
    // The first group has no element before it and the last ones none after them: those go one by one.
    int e = 0;
    for (; e < std::min(n, 4); ++e)
        noteOne(e);
    for (; e + 5 <= n; e += 4) {
        const __m128 w = _mm_loadu_ps(Widths + e);
        note(e, laneBits(_mm_cmpge_ps(w, bound)), laneBits(_mm_cmpge_ps(w, splitBound)),
             laneBits(_mm_cmpngt_ps(_mm_mul_ps(ratio, _mm_loadu_ps(Widths + e - 1)), w)),
             laneBits(_mm_cmpngt_ps(_mm_mul_ps(ratio, _mm_loadu_ps(Widths + e + 1)), w)));
    }
    for (; e < n; ++e)
        noteOne(e);

    const int words = (n + 63) / 64;
    uint8_t gaps[kMaxEdges];
    std::memset(gaps, 0, static_cast<size_t>(n));
    // The gaps a main symbol and its add-on keep in one run, and the elements a whole add-on away from a
    // gap on either side: the only ones that can close an add-on.
    uint64_t keepSet[kElementWords] = {};
    uint64_t closerSet[kElementWords] = {};
    auto mark = [n](uint64_t* set, int at) {
        if (at >= 0 && at < n) set[at / 64] |= uint64_t{1} << (at % 64);
    };
    for (int k = 0; addOns && k < words; ++k)
        for (uint64_t bits = wideSet[k] & bothSet[k]; bits != 0; bits &= bits - 1) {
            const int g = 64 * k + __builtin_ctzll(bits);
            if (!addOnGapAt(g)) continue;
            gaps[g] = 1;
            if (Widths[g] < gapLimit) mark(keepSet, g);
            for (int elements : {kAddOn2Elements, kAddOn5Elements}) {
                mark(closerSet, g - elements - 1);
                mark(closerSet, g + elements + 1);
            }
        }
    for (int k = 0; k < words; ++k) {
        const uint64_t kept = wideSet[k] & ~keepSet[k];
        const uint64_t split = kept & splitSet[k];
        uint64_t quiet = 0;
        // A gap with an add-on's guard beside it and an add-on that does not read after it (a line
        // leaving its shorter bars, a digit blurred) is no quiet zone: the main symbol does not stand
        // alone there.
        const uint64_t measured = eanQuiet ? kept & ~split & (besideSet[k] | closerSet[k]) : 0;
        for (uint64_t bits = measured; bits != 0; bits &= bits - 1) {
            const int i = 64 * k + __builtin_ctzll(bits);
            if (((guardBeside(i, 1) || guardBeside(i, -1)) && !(addOns && addOnGuardBeside(i))) ||
                (addOns && closesAddOn(i, gaps))) {
                quiet |= uint64_t{1} << (i % 64);
                eanOnly[i] = 1;
            }
        }
        // Handed on in groups of four, as the plain separators are.
        for (uint64_t left = split | quiet; left != 0;) {
            const int shift = __builtin_ctzll(left) & ~3;
            const unsigned group = static_cast<unsigned>((left >> shift) & 0xF);
            const unsigned plainGroup = static_cast<unsigned>((split >> shift) & 0xF);
            runs.group(64 * k + shift, group);
            if (plainGroup != 0) plain.group(64 * k + shift, plainGroup);
            left &= ~(uint64_t{0xF} << shift);
        }
    }
}

int T_L_Decoder::dispatch(int mask, int limit, float& decodability, bool& checkOk) {
    int result = -1;
    auto tryDecoder = [&](int bit, auto&& decoder) {
        if (result == -1 && (mask & bit)) result = decoder();
    };
    tryDecoder(typeBit(LT_CODE128), [&] { return decodeCode128(decodability, checkOk); });
    tryDecoder(typeBit(LT_CODE39), [&] { return decodeCode39(decodability, checkOk); });
    tryDecoder(typeBit(LT_CODABAR), [&] { return decodeCodabar(decodability, checkOk); });
    tryDecoder(typeBit(LT_I25), [&] { return decodeInterleaved(decodability, checkOk); });
    tryDecoder(typeBit(LT_EAN8), [&] { return decodeEAN8(decodability, checkOk); });
    tryDecoder(typeBit(LT_CODE93), [&] { return decodeCode93(decodability, checkOk); });
    tryDecoder(typeBit(LT_EAN13_ADDON), [&] { return decodeEAN13Ex(decodability, checkOk); });
    tryDecoder(typeBit(LT_EAN13), [&] { return decodeEAN13(decodability, checkOk); });
    tryDecoder(typeBit(LT_UPCE_ADDON), [&] { return decodeUPCEEx(decodability, checkOk); });
    tryDecoder(typeBit(LT_UPCE), [&] { return decodeUPCE(decodability, checkOk); });
    tryDecoder(typeBit(LT_POSTNET), [&] { return decodePostNet(decodability, checkOk); });
    tryDecoder(typeBit(LT_IMB), [&] { return decodeIMB(decodability, checkOk, limit); });
    tryDecoder(typeBit(LT_FOURSTATE), [&] { return decodeTADF(decodability, checkOk, limit); });
    tryDecoder(typeBit(LT_PHARMA), [&] { return decodePHARMA(decodability, checkOk); });
    // The band above an EAN/UPC or GS1-128 symbol: its component reader reads alone.
    if (result == -1 && CompositeState > 0 && !(mask & kDataBarMask)) {
        if (HostCCC && decodeCCC_() == 32) return 32;
        return decodePDF417_(decodability);
    }
    if (result == -1 && (mask & kDataBarMask)) return dispatchDataBar(decodability, checkOk);
    if (result > 0) RejReason = RR_OK;
    return result;
}

int T_L_Decoder::makelin(int& limit, int length, float& decodability, bool& quietZoneOk, bool& checkOk) {
    const bool eanAddOn = TypeMask & typeBit(LT_EAN13_ADDON);
    const bool upceAddOn = TypeMask & typeBit(LT_UPCE_ADDON);
    const bool pharma = TypeMask & typeBit(LT_PHARMA);
    const bool addOns = eanAddOn || upceAddOn;
    // The rows of a composite component above an EAN/UPC host hold elements of several modules beside
    // narrow ones: their runs keep the plain separators.
    const bool eanQuiet = (TypeMask & kEanUpcMask) != 0 && CompositeState == 0;
    // Quiet factor f1 and split factor f2, in narrowest widths; the caller's quiet zone replaces f1
    // only for the default set, which holds the add-ons, so f2 stays 10 there.
    const int f1 = quietFactor();
    const int f2 = (eanAddOn || upceAddOn) ? 10 : f1;
    const uint8_t entryPolarity = EdgePolarity;
    const int triesAllowed = EdgeCount / 2;
    LongestRun = 0;
    QuietRun = 0;
    int prevCount = -1;
    int result = -1;
    int runStart = 0;
    int o = 0;
    // Places the edge window left out before the first width: element k of the widths starts at place
    // o + lead + k, which the polarity and the symbol's edges are counted from.
    int lead = 0;
    bool dispatched = false;
    // Positions of the edge list's borders by place, kept across retries: a retry changes the list only
    // around the border it re-admits, so only those places are looked up again. The stacked and
    // composite readers may search other lines while they read: after them the whole list is looked up.
    float placePos[kMaxEdges];
    bool placesKnown = false;
    auto mayReadOtherLines = [this] { return (TypeMask & kDataBarMask) || CompositeState > 0; };
    bool repeat = false, dispatchedLast = false;
    uint8_t polarityRead = EdgePolarity;
    auto lookUp = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            placePos[k] = EdgeList[k] >= 0 ? Borders[EdgeList[k]].Pos : kNoBorder;
    };

    for (int tries = 0; tries < triesAllowed; ++tries) {
        // A try that follows a retry which left the edge list as it was, after a try that dispatched
        // nothing, reads what that try read and gives its run again: it is not made (the members hold what
        // it would leave). The polarity enters the separators only with Pharmacode.
        if (!repeat) {
            polarityRead = EdgePolarity;
            o = EdgeList[0] == -1 ? 1 : 0;
            // 1. Widths between neighbouring edges: outside an edge window, from the places' positions when
            // every place from o on holds a border (as the walk below gives them); else by the walk.
            ElemCount = 0;
            EdgePosCount = 0;
            Narrowest = 8000.0f;
            float p = -1.0f;
            bool haveP = false;
            bool walked = false;
            bool risen = false; // every width positive, and their least found with them
            float least = Narrowest;
            if (!WinOn) {
                if (!placesKnown) lookUp(0, EdgeCount);
                placesKnown = true;
                // Each width is written and kept when positive, as the walk keeps it. Mostly every place
                // holds a border and the borders rise (on textured pages about two tries in three): the
                // widths are then plain differences, four at a time; otherwise only the widths after a
                // fold are moved (a place without a border sends the line to the walk).
                const int n = EdgeCount - o - 1;
                bool bordered = true;
                int kept = n;
                risen = n > 0 && risingWidths(placePos + o, n, Widths, EdgePos, Narrowest, least);
                if (!risen && n > 0) {
                    // Every width and start is written: the ones after a fold close up over it, in place
                    // (a width is read before its index is written again).
                    auto closeUp = [this](int k, int& kept, bool& bordered) {
                        const float w = Widths[k];
                        Widths[kept] = w;
                        EdgePos[kept] = EdgePos[k];
                        kept += w > 0;
                        bordered &= w == w; // false for a place without a border
                    };
                    kept = 0;
                    while (kept + 4 <= n && allPositive(Widths + kept))
                        kept += 4;
                    while (kept < n && Widths[kept] > 0)
                        ++kept;
                    // Four positive widths (no NaN among them) in a row move as one; a group that holds
                    // a fold or a place without a border is moved width by width.
                    int k = kept;
                    for (; k + 4 <= n; k += 4) {
                        if (allPositive(Widths + k)) {
                            _mm_storeu_ps(Widths + kept, _mm_loadu_ps(Widths + k));
                            _mm_storeu_ps(EdgePos + kept, _mm_loadu_ps(EdgePos + k));
                            kept += 4;
                            continue;
                        }
                        for (int g = k; g < k + 4; ++g)
                            closeUp(g, kept, bordered);
                    }
                    for (; k < n; ++k)
                        closeUp(k, kept, bordered);
                }
                if (bordered && n > 0) {
                    ElemCount = EdgePosCount = kept;
                    p = placePos[EdgeCount - 1];
                    haveP = true;
                }
                walked = bordered;
            }
            lead = 0;
            for (int place = o + 1; !walked && place < EdgeCount; ++place) {
                if (EdgeList[place] < 0 || EdgeList[place - 1] < 0) continue;
                p = Borders[EdgeList[place]].Pos;
                const float q = Borders[EdgeList[place - 1]].Pos;
                haveP = true;
                if (WinOn) {
                    if (p <= WinFirst - 10) continue;
                    if (p >= WinLast + 10 || q >= WinLast + 10) break;
                    if (q <= WinFirst - 10) continue;
                }
                if (p - q > 0) {
                    if (ElemCount == 0) lead = place - o - 1;
                    Widths[ElemCount++] = p - q;
                    EdgePos[EdgePosCount++] = q;
                }
            }
            Narrowest = risen ? least : leastOf(Widths, ElemCount, Narrowest);
            if (haveP && p < WinLast + 10 && ElemCount > 0) {
                EdgePos[EdgePosCount++] = p;
            } else if (ElemCount > 0 && EdgePosCount == ElemCount) {
                // The walk ended on a place beyond the edge window: the last element kept closes where its
                // width ends, not at an edge position left from an earlier line.
                EdgePos[EdgePosCount] = EdgePos[EdgePosCount - 1] + Widths[ElemCount - 1];
                ++EdgePosCount;
            }
            // A bar cut by the image edge has no outer edge: the line's end stands for it. Narrower than
            // printed, it takes no part in the narrowest width.
            const bool darkFirst = ((entryPolarity ^ o) & 1) != 0;
            const bool darkLast = ((entryPolarity ^ o ^ ElemCount) & 1) != 0;
            CutLead = clippedBar(!darkFirst, true);
            CutTrail = clippedBar(darkLast, false);

            // 2. Longest run between separators (elements much wider than the narrowest), found as the
            // separators are. With EAN/UPC symbols enabled, the quiet zone beside a guard or after an
            // add-on separates too, and the gap before an add-on only at the quiet factor.
            const float splitLimit = static_cast<float>(f2) * Narrowest;
            const float gapLimit = static_cast<float>(f1) * Narrowest;
            RunChooser runs(ElemCount);
            RunChooser plain(ElemCount);
            uint8_t eanOnly[kMaxEdges];
            bool eanSeparators = false;
            if (pharma) {
                for (int e = 0; e < ElemCount; ++e)
                    if (Widths[e] >= splitLimit && (e & 1) == EdgePolarity) runs.separator(e);
            } else if (eanQuiet || addOns) {
                std::memset(eanOnly, 0, sizeof(uint8_t) * static_cast<size_t>(ElemCount));
                gatherEanSeparators(splitLimit, gapLimit, eanQuiet, addOns, runs, plain, eanOnly);
                eanSeparators = true;
            } else {
                widthsAtLeast(Widths, 0, ElemCount, splitLimit, runs);
            }
            runs.finish(ElemCount);
            plain.finish(ElemCount);
            const int bestStart = runs.bestStart, bestLen = runs.bestLen;
            // The quiet zones beside an EAN/UPC guard cut the line where the plain separators do not. A run
            // that such a quiet zone bounds is a symbol with its own narrow quiet zone (an EAN/UPC symbol,
            // or one whose start or stop pattern looks like a guard) and goes to every reader. A run they
            // do not bound but made the longest only by cutting a longer one goes to the EAN/UPC readers
            // alone: the others would have been handed that longer run, and a piece of a line of text
            // between two plain separators can read as the shortest symbol of a symbology without a
            // check (one digit pair of Interleaved 2 of 5).
            const bool boundedByEanQuiet =
                eanSeparators && ((bestStart > 0 && eanOnly[bestStart - 1] != 0) ||
                                  (bestStart + bestLen < ElemCount && eanOnly[bestStart + bestLen] != 0));
            const bool eanOnlyRun = eanSeparators && !boundedByEanQuiet &&
                                    (plain.bestStart != bestStart || plain.bestLen != bestLen);

            // 3. The run goes to the front.
            LineElemCount = ElemCount;
            bool isNew = false;
            bool quietFlank = false;
            if (bestLen >= 5 && bestStart + bestLen < EdgePosCount) {
                // Paper beside the run, several mean elements wide (the line's end counts from its last
                // edge): a symbol's quiet zone, which dense noise and texture do not leave.
                const int close = bestStart + bestLen;
                const float mean = (EdgePos[close] - EdgePos[bestStart]) / static_cast<float>(bestLen);
                const float before = bestStart > 0 ? Widths[bestStart - 1] : EdgePos[0];
                const float after =
                    close < ElemCount ? Widths[close] : static_cast<float>(ScanLen - 1) - EdgePos[close];
                quietFlank = std::max(before, after) >= kQuietMeans * mean;
            }
            if (bestLen >= 5) {
                std::memmove(Widths, Widths + bestStart, sizeof(float) * static_cast<size_t>(bestLen));
                std::memmove(EdgePos, EdgePos + bestStart, sizeof(float) * static_cast<size_t>(bestLen + 1));
                ElemCount = bestLen;
                EdgePosCount = bestLen + 1;
                runStart = bestStart;
                EdgePolarity = entryPolarity ^ static_cast<uint8_t>((bestStart - CutLead + o + lead) & 1);
                if (SmartMode == 0 && ElemCount % 2 == 0) {
                    --ElemCount;
                    --EdgePosCount;
                }
                isNew = ElemCount != prevCount ||
                        std::memcmp(Widths, PrevWidths, sizeof(float) * static_cast<size_t>(ElemCount)) != 0;
            }

            // 4. Dispatch.
            if (isNew && SmartMode != 0) {
                if (dispatched && SearchCredit < ElemCount) break;
                SearchCredit -= ElemCount;
            }
            if (isNew) {
                dispatched = true;
                const bool atClip =
                    (ClipFirst && bestStart == 0) || (ClipLast && bestStart + bestLen == LineElemCount);
                const bool symbolSized = ElemCount >= kClipRunElements ||
                                         kClipRunShare * (EdgePos[ElemCount] - EdgePos[0]) >= ScanLen;
                if (atClip && symbolSized) RunAtClip = 1;
                LongestRun = std::max(LongestRun, ElemCount);
                if (quietFlank && ElemCount > QuietRun) {
                    QuietRun = ElemCount;
                    QuietRunFirst = EdgePos[0];
                    QuietRunLast = EdgePos[ElemCount];
                }
                prevCount = ElemCount;
                std::memcpy(PrevWidths, Widths, sizeof(float) * static_cast<size_t>(ElemCount));
                const int cutBefore = bestStart < CutLead ? 1 : 0;
                const int cutAfter = CutTrail && bestStart + bestLen == LineElemCount ? 1 : 0;
                Narrowest =
                    ElemCount > cutBefore + cutAfter
                        ? leastOf(Widths + cutBefore, ElemCount - cutAfter - cutBefore, Widths[cutBefore])
                        : leastOf(Widths, ElemCount, Widths[0]);
                const bool readerOfOtherLines = mayReadOtherLines();
                result =
                    dispatch(eanOnlyRun ? TypeMask & kEanUpcMask : TypeMask, limit, decodability, checkOk);
                // A main symbol read beside part of an add-on stands for itself only where the image
                // edge cut the add-on: elsewhere the line left the add-on's shorter bars (or the add-on
                // did not read), and a line lower down reads the symbol whole.
                if ((result == LT_EAN13 || result == LT_UPCE) && CutAddOnSide != 0 &&
                    !runAtImageEdge(CutAddOnSide == 1 ? bestStart == 0 : bestStart + bestLen == LineElemCount,
                                    CutAddOnSide == 1))
                    result = -1;
                placesKnown = placesKnown && !readerOfOtherLines && !mayReadOtherLines();
                if (result == 32) return result;
                if (result != -1) break;
            }
            dispatchedLast = isNew;
        }

        // 5. Re-admit the strongest weak border and try again; with the credit spent no retry could
        // dispatch, and re-admitting edge after edge costs the square of the line's edges.
        if (dispatched && creditSpent()) break;
        const int countBefore = EdgeCount;
        int position = 0;
        if (!readmitWeakBorder(length, position)) break;
        repeat = position < 0 && !dispatchedLast && (!pharma || EdgePolarity == polarityRead);
        if (placesKnown && position >= 0) {
            // The places below position - 1 keep their borders and those from position + 3 on moved by
            // the change of the count; the ones between are looked up again.
            const int moved = EdgeCount - countBefore;
            const int from = std::max(position - 1, 0), to = std::min(position + 3, EdgeCount);
            if (to < EdgeCount)
                std::memmove(placePos + to, placePos + to - moved,
                             sizeof(float) * static_cast<size_t>(EdgeCount - to));
            lookUp(from, to);
        }
    }

    if (result > 0) {
        successTail(result, limit, runStart, o + lead, quietZoneOk);
        // Interleaved 2 of 5 carries no check it must pass, and its start and stop patterns recur inside
        // its digit pairs: where the line leaves the image through a side it runs along, the symbol may
        // go on beyond that side, and the pair cut there reads as a stop (or start) pattern, giving a
        // shorter symbol as a whole one. Such an end is no end of the symbol; a line that stays in the
        // image reads it. The start and stop characters of the other symbologies without a check occur
        // nowhere else in them.
        if (result == LT_I25 && EndAtSide) result = -1;
    }
    return extentTest(result, pharma);
}

bool T_L_Decoder::readmitWeakBorder(int length, int& position) {
    if (EdgeCount > kMaxEdges - 3) return false;
    int e = -1;
    while (WeakCount > 0 && e == -1)
        e = WeakBorders[--WeakCount];
    if (e == -1) return false;
    position = 0;
    search(EdgeList, EdgeCount, e, position);
    std::memmove(EdgeList + position + 2, EdgeList + position,
                 sizeof(int) * static_cast<size_t>(EdgeCount - position));
    EdgeCount += 2;
    int h;
    if ((e - position) % 2 == 0) {
        EdgeList[position] = e;
        EdgeList[position + 1] = -1;
        h = position + 1;
    } else {
        EdgeList[position] = -1;
        EdgeList[position + 1] = e;
        h = position;
    }
    Borders[e].Strong = 1;
    auto removeTwo = [this](int at) {
        std::memmove(EdgeList + at, EdgeList + at + 2, sizeof(int) * static_cast<size_t>(EdgeCount - at - 2));
        EdgeCount -= 2;
        EdgeList[EdgeCount] = EdgeList[EdgeCount + 1] = -1;
    };
    if (EdgeList[0] == -1 && EdgeList[1] == -1) {
        removeTwo(0);
    } else if (h == EdgeCount - 1) {
        EdgeList[--EdgeCount] = -1;
    } else if (h > 0) {
        const int L = EdgeList[h - 1], R = EdgeList[h + 1];
        int best = -1;
        for (int k = L + 1; k < R; k += 2)
            if (Borders[k].Contrast > 50 * length &&
                (best < 0 || Borders[k].Contrast > Borders[best].Contrast))
                best = k;
        if (best >= 0) {
            Borders[best].Strong = 1;
            if (Borders[best].Rank >= 0 && Borders[best].Rank < WeakCount)
                WeakBorders[Borders[best].Rank] = -1;
            EdgeList[h] = best;
        } else {
            const bool keepLeft = Borders[L].Contrast > Borders[R].Contrast;
            const int keep = keepLeft ? L : R, drop = keepLeft ? R : L;
            if (keep != e) position = -1; // the list is as it was
            Borders[keep].Contrast += Borders[drop].Contrast;
            Borders[drop].Contrast = 0;
            Borders[drop].Strong = 0;
            EdgeList[h - 1] = keep;
            removeTwo(h);
        }
    }
    return true;
}

bool T_L_Decoder::runAtImageEdge(bool runAtLineEnd, bool first) const {
    return runAtLineEnd && nearImageBorder(first ? 0 : ScanLen - 1) && !(first ? ClipFirst : ClipLast);
}

bool T_L_Decoder::nearImageBorder(int sample) const {
    // The segment samplers keep two pixels inside the image.
    const int r = ScanRow[sample], c = ScanCol[sample];
    return c <= 2 || c >= cols - 3 || r <= 2 || r >= rows - 3;
}

bool T_L_Decoder::leavesThroughSide(int sample) const {
    const int last = ScanLen - 1;
    const int dr = ScanRow[last] - ScanRow[0], dc = ScanCol[last] - ScanCol[0];
    // The line's heading beyond this end.
    const int sr = sample == 0 ? -dr : dr, sc = sample == 0 ? -dc : dc;
    const int r = ScanRow[sample], c = ScanCol[sample];
    const bool onRowEdge = r <= 1 || r >= rows - 2, onColEdge = c <= 1 || c >= cols - 2;
    const bool outByRow = (r <= 1 && sr < 0) || (r >= rows - 2 && sr > 0);
    const bool outByCol = (c <= 1 && sc < 0) || (c >= cols - 2 && sc > 0);
    // A corner is the end of the line along either edge.
    if (std::abs(dr) > std::abs(dc)) return outByCol && !onRowEdge;
    if (std::abs(dc) > std::abs(dr)) return outByRow && !onColEdge;
    return false;
}

bool T_L_Decoder::clippedBar(bool dark, bool atStart) {
    if (WinOn || !dark || ElemCount == 0 || ElemCount >= kMaxEdges - 1 || EdgePosCount >= kMaxEdgePos - 1)
        return false;
    if (atStart) {
        if (!nearImageBorder(0) || !(EdgePos[0] > 0)) return false;
        std::memmove(Widths + 1, Widths, sizeof(float) * static_cast<size_t>(ElemCount));
        std::memmove(EdgePos + 1, EdgePos, sizeof(float) * static_cast<size_t>(EdgePosCount));
        Widths[0] = EdgePos[1];
        EdgePos[0] = 0;
    } else {
        const float end = static_cast<float>(ScanLen - 1);
        if (!nearImageBorder(ScanLen - 1) || !(end > EdgePos[EdgePosCount - 1])) return false;
        Widths[ElemCount] = end - EdgePos[EdgePosCount - 1];
        EdgePos[EdgePosCount] = end;
    }
    ++ElemCount;
    ++EdgePosCount;
    return true;
}

void T_L_Decoder::successTail(int result, int limit, int runStart, int o, bool& quietZoneOk) {
    SymbolCut = 0;
    EndAtSide = 0;
    QuietReachFirst = QuietReachLast = -1;
    if (SpanFirst & 1) EdgePolarity ^= 1;
    quietZoneOk = true;
    // Edges of the symbol in the line's element order; an end that is the line's end (a bar cut by the
    // image edge) has no border and no quiet zone.
    const bool cutFirst = runStart + SpanFirst < CutLead;
    const bool cutLast = CutTrail && runStart + SpanLast >= LineElemCount;
    const int firstPlace = SpanFirst + o + runStart - CutLead;
    const int lastPlace = SpanLast + o + runStart - CutLead;
    if (SpanFirst < 0 || SpanLast >= EdgePosCount || SpanFirst >= SpanLast ||
        (!cutFirst && (firstPlace < 0 || firstPlace >= EdgeCount || EdgeList[firstPlace] < 0)) ||
        (!cutLast && (lastPlace < 0 || lastPlace >= EdgeCount || EdgeList[lastPlace] < 0))) {
        quietZoneOk = false;
        return;
    }
    const int firstB = cutFirst ? -1 : EdgeList[firstPlace];
    const int lastB = cutLast ? -1 : EdgeList[lastPlace];
    if (result == LT_POSTNET || result == LT_IMB || result == LT_FOURSTATE) {
        const float from = cutFirst ? EdgePos[SpanFirst] : Borders[firstB].Pos;
        const float to = cutLast ? EdgePos[SpanLast] : Borders[lastB].Pos;
        Narrowest = (to - from) / static_cast<float>(ElemCount);
    } else {
        const int from = SpanFirst + (cutFirst ? 1 : 0), to = SpanLast - (cutLast ? 1 : 0);
        Narrowest =
            *std::min_element(Widths + (from < to ? from : SpanFirst), Widths + (from < to ? to : SpanLast));
    }
    const QuietWidths qw = quietWidths(result, Reversed, quietFactor());
    const float needL = static_cast<float>(qw.left) * Narrowest;
    const float needR = static_cast<float>(qw.right) * Narrowest;
    if (cutFirst || cutLast) quietZoneOk = false;
    SymbolCut = static_cast<uint8_t>((cutFirst ? 1 : 0) | (cutLast ? 2 : 0));

    bool stopped = cutFirst;
    for (int b = firstB - 1; b >= 0 && !stopped; --b) {
        if (Borders[b].Pos == -1.0f) continue;
        if (Borders[firstB].Pos - Borders[b].Pos >= needL) {
            stopped = true;
        } else if (Borders[b].Contrast > limit) {
            quietZoneOk = false;
            stopped = true;
        }
    }
    // Less than the quiet zone between the symbol and the line's end.
    const bool shortFirst = cutFirst || Borders[firstB].Pos <= needL - 1;
    if (!stopped && onImageBorder(0) && shortFirst) quietZoneOk = false;
    stopped = cutLast;
    for (int b = lastB + 1; b < BorderCount && !stopped; ++b) {
        if (Borders[b].Pos == -1.0f) continue;
        if (Borders[b].Pos - Borders[lastB].Pos >= needR) {
            stopped = true;
        } else if (Borders[b].Contrast > limit) {
            quietZoneOk = false;
            stopped = true;
        }
    }
    const bool shortLast = cutLast || static_cast<float>(ScanLen) - Borders[lastB].Pos <= needR;
    if (!stopped && onImageBorder(ScanLen - 1) && shortLast) quietZoneOk = false;
    EndAtSide = (shortFirst && leavesThroughSide(0)) || (shortLast && leavesThroughSide(ScanLen - 1));

    // The caller's quiet zones decide what reads and how far the inspection lines reach; the grading
    // profile keeps the symbol's edges and the quiet zones of its own symbology, so that a mark printed
    // beyond them is no element of it.
    QuietReachFirst = EdgePos[SpanFirst] - std::max(0.0f, EdgePos[SpanFirst] - needL);
    QuietReachLast = std::min(static_cast<float>(ScanLen - 1), EdgePos[SpanLast] + needR) - EdgePos[SpanLast];
    const bool upcA = (result == LT_EAN13 || result == LT_EAN13_ADDON) && TextLen >= 13 && Text[0] == '0';
    const QuietWidths own = gradingQuietWidths(result & 255, Reversed, upcA, qw);
    const float lead = std::max(0.0f, EdgePos[SpanFirst] - static_cast<float>(own.left) * Narrowest);
    const float trail = std::min(static_cast<float>(ScanLen - 1),
                                 EdgePos[SpanLast] + static_cast<float>(own.right) * Narrowest);
    const int count = SpanLast - SpanFirst + 1;
    std::memmove(EdgePos + 1, EdgePos + SpanFirst, sizeof(float) * static_cast<size_t>(count));
    EdgePos[0] = lead;
    EdgePos[count + 1] = trail;
    EdgePosCount = count + 2;
}

int T_L_Decoder::quietFactor() const {
    const bool dataBar = TypeMask & kDataBarMask;
    const bool addOn = TypeMask & (typeBit(LT_EAN13_ADDON) | typeBit(LT_UPCE_ADDON));
    const bool heightModulated =
        TypeMask & (typeBit(LT_POSTNET) | typeBit(LT_IMB) | typeBit(LT_FOURSTATE) | typeBit(LT_PHARMA));
    int f1 = heightModulated ? 6 : addOn ? 17 : dataBar ? 15 : 10;
    if (TypeMask == kDefaultTypeMask && QuietZone > 3) f1 = QuietZone;
    return f1;
}

int T_L_Decoder::extentTest(int result, bool pharma) {
    if (!TrackExtent) return result;
    if (EdgePosCount < 2) return -2;
    const int a = std::min(std::max(Trunc(EdgePos[0]), 0), ScanLen - 1);
    const int b = std::min(std::max(Trunc(EdgePos[EdgePosCount - 1]), 0), ScanLen - 1);
    if (b - a < 6 || (!pharma && EdgePosCount < 16)) return -2;
    bool changed = false;
    auto lower = [&changed](int& tracker, int va, int vb) {
        if (va < tracker) {
            tracker = va;
            changed = true;
        } else if (vb < tracker) {
            tracker = vb;
            changed = true;
        }
    };
    auto raise = [&changed](int& tracker, int va, int vb) {
        if (va > tracker) {
            tracker = va;
            changed = true;
        } else if (vb > tracker) {
            tracker = vb;
            changed = true;
        }
    };
    lower(ExtMinRow, ScanRow[a], ScanRow[b]);
    raise(ExtMaxRow, ScanRow[a], ScanRow[b]);
    lower(ExtMinCol, ScanCol[a], ScanCol[b]);
    raise(ExtMaxCol, ScanCol[a], ScanCol[b]);
    return changed ? result : -2;
}

void T_L_Decoder::defBorder(AbsPos& first, AbsPos& last) const {
    int i = EdgePosCount > 1 ? roundHalfUp(EdgePos[1]) : 0;
    int j = EdgePosCount > 1 ? roundHalfUp(EdgePos[EdgePosCount - 2]) - 1 : 0;
    i = std::min(std::max(i, 0), ScanLen - 1);
    j = std::min(std::max(j, 0), ScanLen - 1);
    first = {ScanRow[i], ScanCol[i]};
    last = {ScanRow[j], ScanCol[j]};
    if (Reversed) std::swap(first, last);
}

bool T_L_Decoder::WmakeHist(const int* histogram, int divisor, int& out) const {
    long total = 0;
    for (int g = 0; g < 256; ++g)
        total += histogram[g];
    int dark = 0, light = 255;
    long run = 0;
    for (int g = 0; g <= 254; ++g) {
        run += histogram[g];
        if (run * divisor > total) {
            dark = g;
            break;
        }
    }
    run = 0;
    for (int g = 255; g >= 1; --g) {
        run += histogram[g];
        if (run * divisor > total) {
            light = g;
            break;
        }
    }
    out = (light - dark) * 3 / 10;
    return out > 5;
}

bool T_L_Decoder::makeHist(int n, const int* histogram, int& out) const {
    return makeHist(n, histogram, 0, 255, out);
}

bool T_L_Decoder::makeHist(int n, const int* histogram, int least, int most, int& out) const {
    // Empty levels add nothing to a running sum: the walks may start at the first level in use.
    int dark = 255, light = 0;
    long run = 0;
    for (int g = least; g <= 255; ++g) {
        run += histogram[g];
        if (8 * run > n) {
            dark = g;
            break;
        }
    }
    run = 0;
    for (int g = most; g >= 0; --g) {
        run += histogram[g];
        if (8 * run > n) {
            light = g;
            break;
        }
    }
    out = (light - dark) * 3 / 10;
    return out > 3;
}
