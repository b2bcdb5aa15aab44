#include "PDF417/gf929.h"

#include <array>

namespace {

// Symbol characters of ISO/IEC 15438: every character is 4 bars and 4 spaces of 1..6 modules over 17
// modules, and its cluster is (b1 - b2 + b3 - b4 + 9) mod 9 over the bar widths.
// Within a cluster the standard numbers its characters in ascending order of the edge-to-similar-edge
// sums t2..t6 (t_i = e_i + e_(i+1), elements e1..e8 from the first bar); characters with equal t2..t6
// would be indistinguishable under uniform ink spread, so at most one of each such set is used.
// The standard's choice among the candidates is not a rule of their widths: it is kept below as one bit
// per candidate in that order (candidates with equal t2..t6 ordered by e2), 929 bits set per cluster.
// The tests read every character of every cluster back from independently drawn symbols.
constexpr const char* ClusterSelection[3] = {
    // cluster 0: 1,484 candidates
    "ff4d3fd03fc3c5ff7d7ff1fcf7ff57fd7d7ffdff57ff545541ffd0ff53f5dfffcf5d55e20f5eaa0ef4ffff7cb6d74bd7"
    "6aef7fffd7abd3bdd7ffebb7528aa528003efabfebefffef2db9a8f6db3bbffef6eaf2f5d569b48eedabefffb6dfeb57"
    "36bb7affdefddb7aaa95494000137f7ffff7dedd5e5dedfffd5dbf5aae6d76f7ffddfbb6feed6ecffff7edff5df55555"
    "5004d557cff6737f7ebb77aeb7bfbb7f5ff5defbfffe000000000000000000000000000000000000000",
    // cluster 3: 1,002 candidates
    "fffffffffffffdfeffffffffffffeffffffffffffffffffffffefcfffffffffffeffffdf6dbfd76ff5dbfd76eeffffbd"
    "fbdfbdfbdffff7eff7effffffff3ffffffffffffef7ef7ef7ef7ffffdff77f6ff6ff6ffffffffffffffffffffffff7f7"
    "f7f7fffffffffffffffffffefffffffffffffffffff3f3ffffffff7ff00",
    // cluster 6: 1,002 candidates
    "ffe7ff7fffffeffefffffffffffffffeffffdfffffffffff5dbff7ffffffffbdffffffefffffffffffffffef7fffffff"
    "ebb7f6fffffef7ffffdfffffffdffffbffffeefffffff5dbfb7fffffbdfffff7fffff3ffffffbfffff7bfffff5dbfb7f"
    "ffef7fffbffe3fffffffbfffdbfffefedfffffffffffff7fffffffff000",
};

constexpr int ModuleCount = 17;
constexpr int MaxElement = 6;
constexpr int MaxCandidates = 1484; // candidates of cluster 0, the largest set

constexpr int HexDigit(char c) {
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

constexpr bool Selected(const char* mask, int bit) {
    return (HexDigit(mask[bit / 4]) >> (3 - bit % 4)) & 1;
}

// Sort key of a candidate: t2..t6 in base 13, then e2.
constexpr int CandidateKey(const int* e) {
    int key = 0;
    for (int i = 1; i < 6; ++i)
        key = key * 13 + e[i] + e[i + 1];
    return key * 7 + e[1];
}

// Widths e2..e7 back from a key; e1 and e8 follow from the cluster and the module count.
constexpr void WidthsFromKey(int key, int cluster, int* e) {
    int t[5] = {};
    e[1] = key % 7;
    key /= 7;
    for (int i = 4; i >= 0; --i) {
        t[i] = key % 13;
        key /= 13;
    }
    for (int i = 0; i < 5; ++i)
        e[i + 2] = t[i] - e[i + 1];
    e[0] = ((cluster + e[2] - e[4] + e[6]) % 9 + 9) % 9;
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += e[i];
    e[7] = ModuleCount - sum;
}

// The candidate of cluster c with middle widths e2..e7, if the cluster and the module count admit one.
constexpr bool Candidate(int cluster, int* e) {
    e[0] = ((cluster + e[2] - e[4] + e[6]) % 9 + 9) % 9;
    if (e[0] < 1 || e[0] > MaxElement) return false;
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += e[i];
    e[7] = ModuleCount - sum;
    return e[7] >= 1 && e[7] <= MaxElement;
}

constexpr int PatternIndex(const int* e) {
    int pattern = 0;
    for (int i = 0; i < 8; ++i)
        for (int m = 0; m < e[i]; ++m)
            pattern = pattern * 2 + (i % 2 == 0 ? 1 : 0);
    return (pattern >> 1) & (Word_PDFIndexCount - 1);
}

constexpr std::array<uint16_t, Word_PDFIndexCount> BuildCodeTable() {
    std::array<uint16_t, Word_PDFIndexCount> table{};
    for (auto& v : table)
        v = Word_PDFNone;
    for (int c = 0; c < 3; ++c) {
        const int cluster = 3 * c;
        int keys[MaxCandidates] = {};
        int count = 0;
        int e[8] = {};
        // e2..e7 like an odometer; e1 and e8 take at least one module each, so e2..e7 span at most
        // 15 modules and a digit that passes that is carried at once.
        for (int i = 1; i < 7; ++i)
            e[i] = 1;
        for (;;) {
            if (Candidate(cluster, e)) keys[count++] = CandidateKey(e);
            int i = 6;
            for (;;) {
                ++e[i];
                int sum = 0;
                for (int k = 1; k < 7; ++k)
                    sum += e[k];
                if (e[i] <= MaxElement && sum <= ModuleCount - 2) break;
                e[i--] = 1;
                if (i < 1) break;
            }
            if (i < 1) break;
        }
        // Shell sort: short and cheap enough for compile-time evaluation.
        for (int gap = count / 2; gap > 0; gap /= 2)
            for (int i = gap; i < count; ++i)
                for (int j = i; j >= gap && keys[j - gap] > keys[j]; j -= gap) {
                    int k = keys[j];
                    keys[j] = keys[j - gap];
                    keys[j - gap] = k;
                }
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!Selected(ClusterSelection[c], i)) continue;
            WidthsFromKey(keys[i], cluster, e);
            table[PatternIndex(e)] = static_cast<uint16_t>((cluster << 13) | value++);
        }
    }
    return table;
}

constexpr std::array<uint16_t, GF929> BuildPow3() {
    std::array<uint16_t, GF929> pow{};
    int x = 1;
    for (int i = 0; i < GF929Order; ++i) {
        pow[i] = static_cast<uint16_t>(x);
        x = x * 3 % GF929;
    }
    pow[GF929Order] = 0;
    return pow;
}

constexpr std::array<uint16_t, GF929> BuildLN3() {
    std::array<uint16_t, GF929> log{};
    int x = 1;
    for (int i = 0; i < GF929Order; ++i) {
        log[x] = static_cast<uint16_t>(i);
        x = x * 3 % GF929;
    }
    log[1] = GF929Order;
    return log;
}

} // namespace

extern constexpr std::array<uint16_t, Word_PDFIndexCount> Word_PDFCode = BuildCodeTable();
extern constexpr std::array<uint16_t, GF929> Pow3ar = BuildPow3();
extern constexpr std::array<uint16_t, GF929> LN3ar = BuildLN3();

int GetCodePDF415(int index, int& cluster) {
    cluster = -1;
    if (index < 0 || index >= Word_PDFIndexCount) return -1;
    const uint16_t entry = Word_PDFCode[index];
    if (entry == Word_PDFNone) return -1;
    cluster = entry >> 13;
    return entry & 0x3FF;
}

int GetCodePDF417(int pattern, int& cluster) {
    cluster = -1;
    // Module 1 is always a bar and module 17 always a space.
    if ((pattern & (1 << 16)) == 0 || (pattern & 1) != 0) return -1;
    return GetCodePDF415((pattern >> 1) & (Word_PDFIndexCount - 1), cluster);
}
