// DataBar Limited: left character, check pattern and right character of one line, read whole or voted
// into the record of three characters.
#include <algorithm>
#include <cstring>

#include "linear/databar/values.h"
#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

constexpr int kPartStart[3] = {1, 15, 29};
constexpr int kPartModules[3] = {26, 18, 26};
constexpr int kLimitedCheckModulus = 89;
constexpr int kLinkedOffset = 1000776; // left values from here on announce a linked component
constexpr int kElements = 45;
// The three parts of one row share its module width. A row seen in steep perspective (its far end 1.75
// times smaller than its near end) keeps their module widths within 1.21 of each other; rows of
// Interleaved 2 of 5 and Codabar symbols whose parts happened to read and pass the check spread them by
// 1.35 and more.
constexpr float kMaxPartModuleSpread = 1.3f;

} // namespace

float T_L_Decoder::decodeWordRSS_L(int* widths, int N, int start, int slot) {
    if (start < 0 || start + 13 >= ElemCount) return -1;
    float total = 0;
    for (int k = 0; k < 14; ++k)
        total += Widths[start + k];
    RSSSlotTotal[slot] = total;
    int e[12];
    for (int j = 0; j < 12; ++j) {
        const float p = Widths[start + j] + Widths[start + j + 1];
        RSSSlotPairs[slot][j] = p;
        const float x = static_cast<float>(N) * p;
        e[j] = -1;
        for (int k = 0; k < 8; ++k)
            if ((1.5f + static_cast<float>(k)) * total <= x && x < (2.5f + static_cast<float>(k)) * total) {
                e[j] = 2 + k;
                break;
            }
        if (e[j] < 0) return -1;
    }
    elements(e, widths, N, 7);
    return total / static_cast<float>(N);
}

bool T_L_Decoder::readLimitedParts(int* values, T_Search_RSS_E_w& row) {
    bool all = true;
    for (int part = 0; part < 3; ++part) {
        values[part] = -1;
        const float module = decodeWordRSS_L(row.widths[part], kPartModules[part], kPartStart[part], part);
        if (module < 0) {
            all = false;
            continue;
        }
        row.module[part] = module;
        if (part == 1) {
            for (int v = 0; v < 89; ++v)
                if (std::memcmp(row.widths[1], pattern_RSS_L[v], sizeof(int) * 14) == 0) {
                    values[1] = v;
                    break;
                }
        } else {
            int odd[7], even[7], group;
            if (odd_even_L(row.widths[part], 14, odd, even, group))
                values[part] = rssCharValue(word_RSS_L[group], odd, even, 7, 1, false);
        }
        all = all && values[part] >= 0;
    }
    if (!all) return false;
    const auto [least, most] = std::minmax({row.module[0], row.module[1], row.module[2]});
    return most <= kMaxPartModuleSpread * least;
}

namespace {

int limitedChecksum(const int (*widths)[16]) {
    int sum = 0;
    for (int k = 0; k < 14; ++k)
        sum += widths[0][k] * CheckSum_RSS_L[0][k] + widths[2][k] * CheckSum_RSS_L[1][k];
    return sum % kLimitedCheckModulus;
}

} // namespace

int T_L_Decoder::decodeRSS_L(float& decodability, bool& checkOk) {
    if (ElemCount != kElements) return -1;
    decodability = -1;
    Reversed = 0;
    checkOk = true;
    SpanFirst = 0;
    SpanLast = kElements; // the edge after the closing guard bar
    T_Search_RSS_E_w row;
    int values[3];
    if (!readLimitedParts(values, row)) return -1;
    if (limitedChecksum(row.widths) != values[1]) checkOk = false;
    decodation_RSS_L_(values, 3);
    if (ParamQ == 1) decodability = decodability_RSS_L();
    return LT_RSS_LIMITED;
}

int T_L_Decoder::decodeRSS_L_(float& decodability) {
    if (CompositeState == 1 || CompositeState == 2) return decodePDF417_(decodability);
    if (ElemCount != kElements) return -1;
    T_Search_RSS_E_w row;
    int values[3];
    bool read = false;
    for (int pass = 0; pass < 2 && !read; ++pass) {
        if (pass == 1) Swap(Widths, 0, ElemCount - 1);
        read = readLimitedParts(values, row);
        if (read) Reversed = pass == 1;
    }
    if (!read) return -1;
    {
        static constexpr int slots[3] = {0, 1, 2};
        if (!rowModulesAgree(slots, kPartModules, 3)) return -1;
    }
    RSSVotes[3].CopyRes(0, 3, values, row, 14);
    bool same = true;
    for (int k = 0; k < 3; ++k) {
        same = same && RSSRowKeys[k] == values[k];
        RSSRowKeys[k] = values[k];
    }
    RSSRowRepeat = same;
    if (ParamQ == 1) decodability = decodability_RSS_L();
    SpanFirst = 0;
    SpanLast = kElements; // the edge after the closing guard bar
    return LT_RSS_LIMITED;
}

bool T_L_Decoder::CheckCSum_RSS_L_(const int* values, int count) {
    if (count != 3) return false;
    return limitedChecksum(RSSVotes[3].widths) == values[1];
}

int T_L_Decoder::decodation_RSS_L_(const int* values, int) {
    int left = values[0];
    RSSLinked = left > kLinkedOffset - 1;
    if (RSSLinked) left -= kLinkedOffset;
    int value[LongMaxL], t[LongMaxL];
    LongSet(value, left);
    LongMul(value, Long2013571);
    LongSet(t, values[2]);
    LongAdd(value, t);
    writeItemText(value);
    return RSSLinked;
}

float T_L_Decoder::decodability_RSS_L() {
    static constexpr int slots[3] = {0, 1, 2};
    static constexpr int modules[3] = {26, 18, 26};
    static constexpr int pairs[3] = {12, 12, 12};
    return slotDecodability(slots, modules, pairs, 3);
}
