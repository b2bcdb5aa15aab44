// DataBar Expanded: pairs of characters around finders, read whole from one line or row by row, each
// row voted into every symbol length and place its finder sequence fits.
#include <cmath>
#include <cstring>

#include "linear/databar/values.h"
#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

constexpr int kFinderPitch = 21; // elements from one finder to the next: two characters and a finder
constexpr int kExpandedModulus = 211;
constexpr int kFinderModules = 14; // the four elements of a finder that its reader measures
constexpr int kCharModules = 17;
constexpr int kMaxFinders = 11;
constexpr int kMinLength = 4; // characters of the shortest symbol, the check character included
constexpr int kMaxLength = 22;
// The largest squared distance of a finder's relative pair sums from its pattern: half a module.
constexpr double kFinderScoreLimit = 1.0 / 196;
// Modules: a guard element is one wide; what stands before a row's first character on a line that
// starts off the row (in the separator, or mid-row) is mostly two or more. Lower puts the first
// characters of rows with blurred guards to the module test below as well.
constexpr float kGuardLimit = 1.75f;
// A character and the finder beside it, each measured from an edge to the next edge of the same kind,
// agree on the module width within a few percent on a tilted or blurred row (0.95 to 1.04 for nearly
// every row that starts off its guard in turned drawings); a character measured from an edge of the
// separator starts a module or more off, 1/17 of its width (6%) at least. Tighter drops good first
// characters that other lines must then read; looser keeps characters a module off.
constexpr float kFirstCharSpread = 1.06f;

bool finderTest(float p, float q) {
    return 12 * p >= 9.5f * (p + q) && 12.5f * (p + q) >= 14 * p;
}

} // namespace

int T_L_Decoder::findPatternRSS_E(bool ownDirection, int s, int slot) {
    if (s < 0 || s + 4 >= ElemCount) return -1;
    const float* w = Widths;
    const int o = ownDirection ? 0 : 1;
    const float p0 = w[s + 2 * o] + w[s + 2 * o + 1];
    const float p1 = w[s + 2 * o + 1] + w[s + 2 * o + 2];
    const float total = w[s + o] + w[s + o + 1] + w[s + o + 2] + w[s + o + 3];
    RSSSlotTotal[slot] = total;
    RSSSlotPairs[slot][0] = p0;
    RSSSlotPairs[slot][1] = p1;
    if (total <= 14) return -1;
    for (float p : {p0, p1})
        if (14 * p < 3.5f * total || 14 * p >= 12.5f * total) return -1;
    int best = -1;
    double bestScore = 0;
    for (int v = 0; v < 12; ++v) {
        const double d0 = static_cast<double>(p0) / total - pattern_RSS_E[v][0] / 14.0;
        const double d1 = static_cast<double>(p1) / total - pattern_RSS_E[v][1] / 14.0;
        const double score = d0 * d0 + d1 * d1;
        if (best < 0 || score < bestScore) {
            best = v;
            bestScore = score;
        }
    }
    return bestScore > kFinderScoreLimit ? -1 : best;
}

int T_L_Decoder::defineMirrorRSS_E_(int& kind) {
    restorelinewid();
    return mirrorTestsE(kind);
}

int T_L_Decoder::mirrorTestsE(int& kind) {
    kind = 1;
    const int n = ElemCount;
    if (n < 15) return -1;
    const float* w = Widths;
    if (finderTest(w[10] + w[11], w[12] + w[13])) return 0;
    if (finderTest(w[n - 12] + w[n - 11], w[n - 14] + w[n - 13])) return 1;
    kind = 2;
    if (finderTest(w[n - 13] + w[n - 12], w[n - 15] + w[n - 14])) return 1;
    if (finderTest(w[n - 13] + w[n - 12], w[n - 11] + w[n - 10])) return 1;
    if (finderTest(w[12] + w[13], w[10] + w[11])) return 1;
    kind = 1;
    return -1;
}

int T_L_Decoder::readExpandedFinders(int first, bool ownFirst, int* finders) {
    int f = 0;
    bool own = ownFirst;
    for (int s = first; s < ElemCount; s += kFinderPitch) {
        // More finders than a symbol holds: no Expanded row.
        if (f == kRssKeys) return -1;
        finders[f] = findPatternRSS_E(own, s, f);
        if (finders[f] < 0) return -1;
        ++f;
        own = !own;
    }
    return f;
}

int T_L_Decoder::readExpandedChars(int first, int firstSlot, int* values, T_Search_RSS_E_w* row,
                                   int* checksum, const int* weightRows) {
    int c = 0;
    int s = first;
    bool backwards = false;
    for (;;) {
        if (c == kRssChars || firstSlot + c >= kRssSlots) return -1;
        int local[8];
        int* widths = row != nullptr ? row->widths[c] : local;
        const float module = decodeWordRSS(widths, 17, s, firstSlot + c, backwards);
        if (module < 0) return -1;
        int odd[4], even[4], group;
        if (!odd_even_E(widths, 8, odd, even, group)) return -1;
        values[c] = rssCharValue(word_RSS_E[group], odd, even, 4, 0, false);
        if (row != nullptr) row->module[c] = module;
        if (checksum != nullptr) {
            if (c >= 2 * kMaxFinders || weightRows[c] < 0) return -1;
            for (int k = 0; k < 8; ++k)
                *checksum += widths[k] * CheckSum_RSS_E[weightRows[c]][k];
        }
        ++c;
        if (!backwards) {
            s += 20;
            if (s >= ElemCount) break;
        } else {
            s += 1;
            if (s + 8 >= ElemCount) break;
        }
        backwards = !backwards;
    }
    return c;
}

float T_L_Decoder::decodabilityRSS_E(int firstSlot, int count) const {
    float best = 10000;
    for (int i = 0; i < count; ++i) {
        const int slot = firstSlot + i;
        const float total = RSSSlotTotal[slot];
        float distance = 8000;
        for (int j = 0; j < 6; ++j)
            for (int k = 1; k <= 11; ++k) {
                const float r = (static_cast<float>(k) + 0.5f) * total / 17;
                distance = std::fmin(distance, std::fabs(RSSSlotPairs[slot][j] - r));
            }
        best = std::fmin(best, distance / (total / 34));
    }
    return best;
}

int T_L_Decoder::decodeRSS_E(float& decodability, bool& checkOk) {
    if (ElemCount < 17) return -1;
    decodability = -1;
    Reversed = 0;
    checkOk = true;
    SpanFirst = 0;
    SpanLast = ElemCount; // the edge after the closing guard bar
    const int mirror = defineMirrorRSS();
    if (mirror < 0) return -1;
    if (mirror == 1) {
        Reversed = 1;
        Swap(Widths, 0, ElemCount - 1);
    }
    int finders[kRssKeys];
    const int f = readExpandedFinders(9, true, finders);
    if (f < 2 || f > kMaxFinders) return -1;
    for (int j = 0; j < f; ++j)
        if (finders[j] != set_pattern[f - 2][j]) return -1;
    int values[kRssChars];
    int checksum = 0;
    const int c = readExpandedChars(1, f, values, nullptr, &checksum, set_CS[f - 2]);
    if (c < 0) return -1;
    if (kExpandedModulus * (c - 4) + checksum % kExpandedModulus != values[0]) checkOk = false;
    decodation_RSS_E_(values, c);
    if (ParamQ == 1) decodability = decodabilityRSS_E(f, c);
    return LT_RSS_EXPANDED;
}

bool T_L_Decoder::firstCharOnRow(int kind, float charModule) const {
    const float module = RSSSlotTotal[0] / kFinderModules;
    bool guard = true;
    for (int k = 0; k < kind; ++k)
        guard = guard && Widths[k] < kGuardLimit * module;
    return guard || (charModule * kFirstCharSpread >= module && charModule <= kFirstCharSpread * module);
}

int T_L_Decoder::decodeRSS_E_(float& decodability) {
    if (CompositeState == 1 || CompositeState == 2) return decodePDF417_(decodability);
    if (ElemCount < 17) return -1;
    if (CompositeReread) Reversed = 0;
    int kind;
    int mirror = defineMirrorRSS_E_(kind);
    // The tests look for a finder at fixed places from either end; the last row of a stacked symbol,
    // shorter than the others, read right to left shows none of them: it is tested the other way round.
    const bool flipped = mirror < 0;
    if (flipped) {
        Swap(Widths, 0, ElemCount - 1);
        mirror = mirrorTestsE(kind);
        if (mirror < 0) return -1;
    }
    Reversed = (mirror == 1) != flipped;
    if (mirror == 1 && kind == 1) Swap(Widths, 0, ElemCount - 1);
    int finders[kRssKeys];
    const int f = readExpandedFinders(kind + 8, kind == 1, finders);
    if (f <= 0) return -1;
    T_Search_RSS_E_w row;
    int values[kRssChars];
    const int c = readExpandedChars(kind, f, values, &row, nullptr, nullptr);
    if (c < 0) return -1;

    {
        int slots[kRssKeys + kRssChars], modules[kRssKeys + kRssChars];
        for (int i = 0; i < f + c; ++i) {
            slots[i] = i;
            modules[i] = i < f ? kFinderModules : kCharModules;
        }
        if (!rowModulesAgree(slots, modules, f + c)) return -1;
    }
    // A first character measured partly off the row leaves its place to the other lines.
    const int skip = firstCharOnRow(kind, row.module[0]) ? 0 : 1;
    if (skip == 1) {
        std::memmove(row.widths[0], row.widths[1], sizeof(row.widths[0]) * static_cast<size_t>(c - 1));
        std::memmove(row.module, row.module + 1, sizeof(float) * static_cast<size_t>(c - 1));
    }
    for (int L = kMinLength; L <= kMaxLength; ++L) {
        const int* sequence = set_pattern[(L - 3) / 2];
        const int places = (L - 3) / 2 + 2;
        for (int o = 0; o + f <= places; ++o) {
            bool fits = true;
            for (int j = 0; j < f && fits; ++j)
                fits = sequence[o + j] == finders[j];
            if (fits) RSSVotes[L].CopyRes(2 * o + skip, c - skip, values + skip, row, 8);
        }
    }
    if (ParamQ == 1) decodability = decodabilityRSS_E(f, c);
    SpanFirst = 0;
    SpanLast = ElemCount; // the edge after the closing guard bar
    bool same = true;
    for (int j = 0; j < f; ++j) {
        same = same && RSSRowKeys[j] == finders[j];
        RSSRowKeys[j] = finders[j];
    }
    RSSRowRepeat = same;
    return LT_RSS_EXPANDED;
}

int T_L_Decoder::CalcRSS_cntWord() {
    for (int L = kRssLengths - 3; L > 0; --L) {
        bool complete = true;
        for (int i = 0; i < L && complete; ++i)
            complete = RSSVotes[L].votes[i] != 0;
        if (complete) return L;
    }
    return 0;
}

bool T_L_Decoder::CheckCSum_RSS_E_(const int* values, int count) {
    if (count < 2 || count > kMaxLength) return false;
    const T_Search_RSS_E_ww& r = RSSVotes[count];
    const int* rows = set_CS[(count - 3) / 2];
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        if (rows[i] < 0) return false;
        for (int k = 0; k < 8; ++k) {
            if (r.widths[i][k] == 0) return false;
            sum += r.widths[i][k] * CheckSum_RSS_E[rows[i]][k];
        }
    }
    return kExpandedModulus * (count - 4) + sum % kExpandedModulus == values[0];
}
