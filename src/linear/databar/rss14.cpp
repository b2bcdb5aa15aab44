// DataBar-14: a whole symbol read from one line, or one row of a stacked symbol voted into the record
// of four characters; the finder and character readers that Expanded shares.
#include <algorithm>
#include <cstring>

#include "linear/databar/values.h"
#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// A finder's wide part p against its narrow part q: p / (p + q) lies between 9.5/12 and 12.5/14.
bool finderTest(float p, float q) {
    return 12 * p >= 9.5f * (p + q) && 12.5f * (p + q) >= 14 * p;
}

// The whole modules of a pair sum p of an element group of `modules` modules and `total` pixels: e =
// first + k where (low + k) total <= modules x p < (low + 1 + k) total; -1 outside `steps` such steps.
int pairModules(float p, float total, int modules, float low, int steps, int first) {
    const float x = static_cast<float>(modules) * p;
    for (int k = 0; k < steps; ++k)
        if ((low + static_cast<float>(k)) * total <= x && x < (low + static_cast<float>(k) + 1) * total)
            return first + k;
    return -1;
}

// Characters 0..3 of a one-line symbol and the two characters of a bottom row (entries 4, 5): first
// element, modules, read backwards.
constexpr int kCharStart[6] = {1, 21, 42, 22, 22, 2};
constexpr int kCharModules[6] = {16, 15, 16, 15, 16, 15};
constexpr bool kCharBackwards[6] = {false, true, true, false, true, false};

constexpr int kRssCheckModulus = 79;
constexpr int kFinderModules = 14; // the four elements of a finder that its reader measures
// Modules: a guard element is one wide; what stands in for it in a run read at the wrong place is two or
// more.
constexpr float kGuardLimit = 1.75f;
constexpr int kRowWhole = 0, kRowTop = 1, kRowBottom = 2;
// Half modules from the nearest decision boundary that every pair sum of a row read beside a narrow
// flank keeps (a pair sum within 3/8 module of whole modules). Misread rows beside such flanks, on lines
// along a row's edge or through the separator, measured 0.08 to 0.19, the one that completed a wrong
// text among them; of the symbol's own rows on one module of paper about one in three hundred falls
// below it, which the other lines over the row make up for.
constexpr float kNarrowFlankDecodability = 0.25f;

} // namespace

void T_Search_RSS_E_ww::CopyRes(int first, int count, const int* values, const T_Search_RSS_E_w& row,
                                int elements) {
    for (int i = 0; i < count && first + i < kRssChars; ++i) {
        const int p = first + i;
        bool take;
        if (votes[p] == 0) {
            votes[p] = 1;
            take = true;
        } else if (votes[p] == 1) {
            take = true;
            if (value[p] == values[i]) votes[p] = 2;
        } else if (value[p] == values[i]) {
            ++votes[p];
            take = true;
        } else {
            --votes[p];
            take = false;
        }
        if (!take) continue;
        value[p] = values[i];
        std::memcpy(widths[p], row.widths[i], sizeof(int) * static_cast<size_t>(elements));
        module[p] = row.module[i];
    }
}

int T_L_Decoder::defineMirrorRSS() {
    restorelinewid();
    return defineMirrorRSS45();
}

int T_L_Decoder::defineMirrorRSS45() {
    const int n = ElemCount;
    if (n < 15) return -1;
    const float* w = Widths;
    if (finderTest(w[10] + w[11], w[12] + w[13])) return 0;
    if (finderTest(w[11] + w[12], w[13] + w[14])) return 1;
    if (finderTest(w[n - 13] + w[n - 12], w[n - 15] + w[n - 14])) return 0;
    if (finderTest(w[n - 12] + w[n - 11], w[n - 14] + w[n - 13])) return 1;
    return -1;
}

int T_L_Decoder::findPatternRSS(int side) {
    const int s = side == 1 ? 9 : side == 0 ? 34 : 14;
    const int step = side == 1 ? 1 : -1;
    const int slot = side == 1 ? 0 : 1;
    if (s + 3 * step < 0 || s + 3 * step >= ElemCount || s >= ElemCount) return -1;
    float total = 0;
    for (int k = 0; k < 4; ++k)
        total += Widths[s + k * step];
    const float p0 = Widths[s] + Widths[s + step];
    const float p1 = Widths[s + step] + Widths[s + 2 * step];
    RSSSlotTotal[slot] = total;
    RSSSlotPairs[slot][0] = p0;
    RSSSlotPairs[slot][1] = p1;
    const int e0 = pairModules(p0, total, 14, 3.5f, 9, 4);
    const int e1 = pairModules(p1, total, 14, 3.5f, 9, 4);
    if (e0 < 0 || e1 < 0) return -1;
    for (int v = 0; v < 9; ++v)
        if (pattern_RSS[v][0] == e0 && pattern_RSS[v][1] == e1) return v;
    return -1;
}

float T_L_Decoder::decodeWordRSS(int* widths, int N, int start, int slot, bool backwards) {
    const int step = backwards ? -1 : 1;
    const int end = start + 7 * step;
    if (start < 0 || start >= ElemCount || end < 0 || end >= ElemCount) return -1;
    float w[8];
    float total = 0;
    for (int k = 0; k < 8; ++k) {
        w[k] = Widths[start + k * step];
        total += w[k];
    }
    RSSSlotTotal[slot] = total;
    int e[6];
    for (int j = 0; j < 6; ++j) {
        const float p = w[j] + w[j + 1];
        RSSSlotPairs[slot][j] = p;
        e[j] = pairModules(p, total, N, 1.5f, 8, 2);
        if (e[j] < 0) return -1;
    }
    // Pair sums fix the widths up to a shift between odd and even elements; the shift is settled by the
    // elements that must hold a 1-module one: the even elements of a 16-module outside character, the
    // odd ones of a 15-module inside character and of an Expanded character.
    if (N == 16)
        elements(e, widths, N, 4);
    else
        elementsExp(e, widths, N, 4);
    return total / static_cast<float>(N);
}

float T_L_Decoder::slotDecodability(const int* slots, const int* modules, const int* pairs, int count) const {
    float best = 10000;
    for (int i = 0; i < count; ++i) {
        const int s = slots[i];
        const float total = RSSSlotTotal[s];
        if (total == 0) return 0;
        const int N = modules[i];
        // A finder's pair sums span 2..12 modules around their boundaries, a character's 2..N - 6.
        const int lastK = pairs[i] == 2 ? 12 : N - pairs[i];
        float distance = 8000;
        for (int j = 0; j < pairs[i]; ++j)
            for (int k = 1; k <= lastK; ++k) {
                const float r = (static_cast<float>(k) + 0.5f) * total / static_cast<float>(N);
                const float d = RSSSlotPairs[s][j] > r ? RSSSlotPairs[s][j] - r : r - RSSSlotPairs[s][j];
                if (d < distance) distance = d;
            }
        const float measure = distance / (total / static_cast<float>(2 * N));
        if (measure < best) best = measure;
    }
    return best;
}

bool T_L_Decoder::rowModulesAgree(const int* slots, const int* modules, int count) const {
    if (!RSSFlankTrimmed) return true;
    float least = 0, most = 0;
    for (int i = 0; i < count; ++i) {
        const float m = RSSSlotTotal[slots[i]] / static_cast<float>(modules[i]);
        if (i == 0 || m < least) least = m;
        if (i == 0 || m > most) most = m;
    }
    return least > 0 && most <= kTrimmedSpread * least;
}

float T_L_Decoder::decodability_RSS_() {
    static constexpr int slots[6] = {0, 1, 2, 3, 4, 5};
    static constexpr int modules[6] = {14, 14, 16, 15, 16, 15};
    static constexpr int pairs[6] = {2, 2, 6, 6, 6, 6};
    return slotDecodability(slots, modules, pairs, 6);
}

namespace {

// The checksum of four characters mapped to the pair of finder values it announces.
int finderPairOf(int checksum) {
    int s = checksum % kRssCheckModulus;
    if (s > 7) ++s;
    if (s > 71) ++s;
    return s;
}

} // namespace

void T_L_Decoder::writeItemText(const int* value) {
    TextLen = 0;
    Text[TextLen++] = '0';
    Text[TextLen++] = '1';
    for (int d = 12; d >= 0; --d)
        Text[TextLen++] = static_cast<char>('0' + value[d]);
    Text[TextLen] = gtinCheckDigit(Text + 2, 13);
    ++TextLen;
    Text[TextLen] = 0;
}

namespace {

// (c0 x 1597 + c1) x 4537077 + (c2 x 1597 + c3)
void itemValue(const int* c, int* value) {
    int right[LongMaxL], t[LongMaxL];
    LongSet(value, c[0]);
    LongMul(value, Long1597);
    LongSet(t, c[1]);
    LongAdd(value, t);
    LongMul(value, Long4537077);
    LongSet(right, c[2]);
    LongMul(right, Long1597);
    LongSet(t, c[3]);
    LongAdd(right, t);
    LongAdd(value, right);
}

} // namespace

int T_L_Decoder::decodeRSS(float& decodability, bool& checkOk) {
    if (ElemCount != 45) return -1;
    decodability = -1;
    Reversed = 0;
    checkOk = true;
    SpanFirst = 0;
    SpanLast = 45; // the edge after the closing guard bar
    const int mirror = defineMirrorRSS();
    if (mirror < 0) return -1;
    if (mirror == 1) {
        Reversed = 1;
        Swap(Widths, 0, ElemCount - 1);
    }
    const int left = findPatternRSS(1);
    const int right = findPatternRSS(0);
    if (left < 0 || right < 0) return -1;
    int values[4];
    int checksum = 0;
    for (int c = 0; c < 4; ++c) {
        int widths[8], odd[4], even[4], group;
        if (decodeWordRSS(widths, kCharModules[c], kCharStart[c], c + 2, kCharBackwards[c]) < 0) return -1;
        const bool outside = c % 2 == 0;
        if (!odd_even(widths, 8, odd, even, outside, group)) return -1;
        values[c] = outside ? rssCharValue(wordout_RSS[group], odd, even, 4, 1, false)
                            : rssCharValue(wordin_RSS[group], odd, even, 4, 0, true);
        for (int k = 0; k < 8; ++k)
            checksum += widths[k] * CheckSum_RSS[c][k];
    }
    const int s = finderPairOf(checksum);
    if (s / 9 != left || s % 9 != right) checkOk = false;
    int value[LongMaxL];
    itemValue(values, value);
    writeItemText(value);
    if (ParamQ == 1) decodability = decodability_RSS_();
    return LT_RSS14;
}

int T_L_Decoder::decodeRSS_(float& decodability) {
    if (CompositeState == 1 || CompositeState == 2) return decodePDF417_(decodability);
    RSSRowRepeat = 0;
    int kind, firstEntry, chars;
    switch (ElemCount) {
    case 45:
        kind = kRowWhole, firstEntry = 0, chars = 4;
        break;
    case 23:
        kind = kRowTop, firstEntry = 0, chars = 2;
        break;
    case 25:
        kind = kRowBottom, firstEntry = 4, chars = 2;
        break;
    default:
        return -1;
    }
    SpanFirst = 0;
    SpanLast = ElemCount; // the edge after the closing guard bar
    if (CompositeReread) RSSRowRepeat = 0;
    const int mirror = defineMirrorRSS();
    if (mirror < 0) return -1;
    Reversed = mirror == 1;
    if (Reversed) Swap(Widths, 0, ElemCount - 1);

    int keys[3] = {-2, -2, kind};
    // The direction test looks for a finder's wide part at fixed places; on a top row read right to left
    // the test meant for the right end can see it in the left finder, so a row whose finders do not
    // read is tried the other way round once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            Reversed = !Reversed;
            Swap(Widths, 0, ElemCount - 1);
        }
        if (kind != kRowBottom) keys[0] = findPatternRSS(1);
        if (kind == kRowWhole) keys[1] = findPatternRSS(0);
        if (kind == kRowBottom) keys[1] = findPatternRSS(2);
        if (keys[0] != -1 && keys[1] != -1) break;
    }
    if (keys[0] == -1 || keys[1] == -1) return -1;

    T_Search_RSS_E_w row;
    int values[4];
    for (int i = 0; i < chars; ++i) {
        const int entry = firstEntry + i;
        int odd[4], even[4], group;
        const float module = decodeWordRSS(row.widths[i], kCharModules[entry], kCharStart[entry], i + 2,
                                           kCharBackwards[entry]);
        if (module < 0) return -1;
        const bool outside = i % 2 == 0;
        if (!odd_even(row.widths[i], 8, odd, even, outside, group)) return -1;
        values[i] = outside ? rssCharValue(wordout_RSS[group], odd, even, 4, 1, false)
                            : rssCharValue(wordin_RSS[group], odd, even, 4, 0, true);
        row.module[i] = module;
    }
    // A row opens with a guard bar of one module, a bottom row with a guard space of one module after it,
    // and a whole row or a bottom row ends in one. A run that gained an element at one end and lost one at
    // the other (a guard bar run into a dark ground, which counts as the next row's guard or as a bar
    // beyond the last) keeps the count of a row but not its guards; so does a top row turned round, which
    // shows a bottom row's elements after two more: a dark ground and the quiet zone before it, or the
    // edge of the separator pattern that a line crossing the rows at a slant meets beyond the top row's
    // end. The end of a top row is not looked at: a line that leaves a one-row symbol halfway reads its
    // left half as one, which the symbol's votes take as they are.
    const float guard = kGuardLimit * (row.module[0] + row.module[1]) / 2;
    if (Widths[0] >= guard || (kind != kRowTop && Widths[ElemCount - 1] >= guard) ||
        (kind == kRowBottom && Widths[1] >= guard))
        return -1;
    // A flank given up beside a space no wider than a guard space (RSSNarrowFlank) belongs beside a guard
    // bar that ends the symbol: the right end of a whole row, either end of a bottom row. The left end of
    // a whole row and both ends of a top row carry a guard space of their own, so the paper there is a
    // module wider: such a narrow space is the symbol's own or a quiet zone measured short, and rows read
    // so once outvoted the symbol's own characters into a wrong text that passed the check.
    if (RSSNarrowFlank != 0) {
        const uint8_t left = Reversed ? kNarrowFlankLast : kNarrowFlankFirst;
        const bool guardSpaceEnd = kind == kRowTop || (kind == kRowWhole && (RSSNarrowFlank & left) != 0);
        if (guardSpaceEnd) return -1;
    }
    {
        // Finders span 14 modules in the widths read, characters 16 or 15.
        int slots[6], modules[6], count = 0;
        if (kind != kRowBottom) slots[count] = 0, modules[count++] = kFinderModules;
        if (kind != kRowTop) slots[count] = 1, modules[count++] = kFinderModules;
        for (int i = 0; i < chars; ++i)
            slots[count] = i + 2, modules[count++] = kCharModules[firstEntry + i];
        if (!rowModulesAgree(slots, modules, count)) return -1;
        // A row read beside a narrow flank has only its guards and the symbol check to hold it: its
        // pair sums must also lie near whole modules.
        if (RSSNarrowFlank != 0) {
            int pairs[6];
            for (int i = 0; i < count; ++i)
                pairs[i] = slots[i] < 2 ? 2 : 6;
            if (slotDecodability(slots, modules, pairs, count) < kNarrowFlankDecodability) return -1;
        }
    }
    RSSVotes[4].CopyRes(kind == kRowBottom ? 2 : 0, chars, values, row, 8);
    // The keys are those of rows read whole: a row whose characters did not read leaves them, so that
    // the next row read is compared with the last one that was.
    bool same = true;
    for (int k = 0; k < 3; ++k) {
        if (keys[k] == -2) continue;
        same = same && RSSRowKeys[k] == keys[k];
        RSSRowKeys[k] = keys[k];
    }
    RSSRowRepeat = same;
    if (ParamQ == 1) decodability = decodability_RSS_();
    return LT_RSS14;
}

bool T_L_Decoder::CheckCSum_RSS_(const int*, int) {
    const T_Search_RSS_E_ww& r = RSSVotes[4];
    int checksum = 0;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 8; ++k) {
            if (r.widths[c][k] == 0) return false;
            checksum += r.widths[c][k] * CheckSum_RSS[c][k];
        }
    const int s = finderPairOf(checksum);
    return s / 9 == RSSRowKeys[0] && s % 9 == RSSRowKeys[1];
}

int T_L_Decoder::decodation_RSS_(const int* values, int) {
    int value[LongMaxL];
    itemValue(values, value);
    writeItemText(value);
    RSSLinked = value[13] != 0;
    return RSSLinked;
}
