// The composite component row reader: on a crossing line through a 2D component it finds the RAPs and
// codewords of a row, first voting for the symbol sizes the row fits, then placing each codeword read at
// its row and column of the chosen size.
#include <algorithm>
#include <cmath>

#include "PDF417/gf929.h"
#include "linear/decoder.h"
#include "linear/numeric.h"

namespace {

// A RAP is 10 modules and a codeword 17, so in a RAP–codeword pair the RAP takes 10/27 of the
// width. The tolerance of 1/108 is a quarter module of those 27.
constexpr float PDF417_D_10 = 10.0f / 27;
constexpr float PDF417_D_17 = 17.0f / 27;
constexpr float PDF417_D_0 = 1.0f / 108; // tolerance of every ratio test
constexpr float kMinPairWidth = 25;      // pixels of a RAP and a codeword together
constexpr float kMinCodewordPair = 32;   // pixels of two codewords

// Quality slots of a row layout.
enum QualitySlot { Q_LEFT, Q_SLOT1, Q_SLOT2, Q_CENTRE, Q_SLOT3, Q_SLOT4, Q_RIGHT };
// Maps codeword slot 1..4, taken as slot − 1, to its quality entry.
constexpr int kSlotQuality[4] = {Q_SLOT1, Q_SLOT2, Q_SLOT3, Q_SLOT4};

// 1 for a whole number and 0 halfway between two: x = 3.2 gives 0.6.
float measuringQuality(float x) {
    return 1 - 2 * std::fabs(x - std::floor(x + 0.5f));
}

} // namespace

// Sums only the part of the range that lies inside the run; an empty range gives 0.
float T_L_Decoder::DeltaWid(int first, int count) const {
    float sum = 0;
    for (int i = std::max(first, 0); i < first + count && i < ElemCount; ++i)
        sum += Widths[i];
    return sum;
}

// Width of elements k and k+1 in tenths of the six-element RAP, rounded: a pair of 14 px in a 50
// px RAP gives 2.8, which rounds to 3 with a quality of 0.6.
int T_L_Decoder::PDF417_E_10(int first, int k) {
    const float total = DeltaWid(first, 6);
    if (total <= 0) return 0;
    const float x = 10 * (Widths[first + k] + Widths[first + k + 1]) / total;
    MeasQuality = std::min(MeasQuality, measuringQuality(x));
    return static_cast<int>(std::floor(x + 0.5f));
}

// Resets MeasQuality so it reflects this RAP alone, then passes the five rounded pair widths to
// PDF417_RAP, which sets `centre` and `number`. It returns 0 when fewer than six elements remain.
int T_L_Decoder::PDF417_RAP_10(int first, bool& centre, int& number) {
    MeasQuality = 1;
    number = -1;
    if (first < 0 || first + 5 >= ElemCount) return 0;
    int e[5];
    for (int k = 0; k < 5; ++k)
        e[k] = PDF417_E_10(first, k);
    return PDF417_RAP(e[0], e[1], e[2], e[3], e[4], centre, number);
}

// Scales the eight elements to 17 modules and rounds each one down at exactly half (2.5 gives 2).
// Quality is the worst 1 − 2·|residual|. The modules must add up to 17. The pattern has the last
// element in the lowest bits and bar modules as 1 bits.
int T_L_Decoder::PDF417_CodeWord_17(int first, int& cluster, int& value) {
    cluster = value = -1;
    if (first < 0 || first + 7 >= ElemCount) return 0;
    const float total = DeltaWid(first, 8);
    if (total <= 0) return 0;
    const float scale = 17 / total;
    int modules[8];
    int sum = 0;
    MeasQuality = 1;
    for (int e = 0; e < 8; ++e) {
        float x = Widths[first + e] * scale;
        int m = 0;
        while (x > 0.5f) {
            ++m;
            x -= 1;
        }
        MeasQuality = std::min(MeasQuality, 1 - 2 * std::fabs(x));
        modules[e] = m;
        sum += m;
    }
    if (sum != 17) return 0;
    int pattern = 0, bit = 0;
    for (int e = 7; e >= 0; --e)
        for (int m = 0; m < modules[e]; ++m, ++bit)
            if (e % 2 == 0) pattern |= 1 << bit;
    value = GetCodePDF417(pattern, cluster);
    return value >= 0 ? 1 : 0;
}

// A RAP followed by a codeword: fifteen elements, at least 25 px, and each part within a quarter
// module of its 10/27 or 17/27 share.
bool T_L_Decoder::PDF417_V_1017(int i) const {
    if (i < 0 || i + 14 >= ElemCount) return false;
    const float a = DeltaWid(i, 6), b = DeltaWid(i + 6, 8), t = a + b;
    return t >= kMinPairWidth && std::fabs(a / t - PDF417_D_10) <= PDF417_D_0 &&
           std::fabs(b / t - PDF417_D_17) <= PDF417_D_0;
}

// The same test with the codeword first.
bool T_L_Decoder::PDF417_V_1710(int i) const {
    if (i < 0 || i + 14 >= ElemCount) return false;
    const float b = DeltaWid(i, 8), a = DeltaWid(i + 8, 6), t = a + b;
    return t >= kMinPairWidth && std::fabs(a / t - PDF417_D_10) <= PDF417_D_0 &&
           std::fabs(b / t - PDF417_D_17) <= PDF417_D_0;
}

// Two codewords, at least 32 px together and each within tolerance of half the width.
bool T_L_Decoder::PDF417_V_1717(int i) const {
    if (i < 0 || i + 16 >= ElemCount) return false;
    const float a = DeltaWid(i, 8), b = DeltaWid(i + 8, 8), t = a + b;
    return t >= kMinCodewordPair && std::fabs(a / t - 0.5f) <= PDF417_D_0 &&
           std::fabs(b / t - 0.5f) <= PDF417_D_0;
}

// Element 6 after the RAP must be one module, a tenth of the RAP width, and element 7 must not be
// within tolerance of two. When those elements lie past the run's end, the test passes.
bool T_L_Decoder::PDF417_OneModule_10(int i) const {
    if (i + 7 >= ElemCount) return true;
    const float a = DeltaWid(i, 6);
    if (a <= 0) return false;
    return std::fabs(Widths[i + 6] / a - 0.1f) <= PDF417_D_0 &&
           std::fabs(Widths[i + 7] / a - 0.2f) >= PDF417_D_0;
}

// Fills RowTypes from element s for every layout the row may have. A left RAP with its codeword
// sets L, cluster and slot 1 of the layouts that start with a left RAP. Two codewords then lead to
// a centre RAP (4 columns) or a right RAP (2 columns), and one codeword to a centre (3 columns) or
// right RAP (1 column). Separately, a row entered after its left RAP is tried. Qualities are
// stored only in phase 2. The result is true if any first codeword was read.
bool T_L_Decoder::readRowForward(int s, bool phase2) {
    bool any = false;
    bool centre;
    int number, cl, v;
    auto codeword = [&](int at, TRowType& row, int slot) {
        if (!PDF417_CodeWord_17(at, cl, v)) return false;
        row.slot[slot - 1][0] = v;
        row.slot[slot - 1][1] = cl;
        if (phase2) row.quality[kSlotQuality[slot - 1]] = MeasQuality;
        return true;
    };
    auto rightRap = [&](int at, TRowType& row, int last) {
        if (!PDF417_RAP_10(at, centre, number) || centre || !PDF417_OneModule_10(at)) return false;
        row.R = number;
        row.last = last;
        if (phase2) row.quality[Q_RIGHT] = MeasQuality;
        return true;
    };
    bool leftRead = false;
    if (PDF417_V_1017(s) && PDF417_RAP_10(s, centre, number) && !centre) {
        const float leftQuality = MeasQuality;
        const int L = number;
        if (PDF417_CodeWord_17(s + 6, cl, v)) {
            leftRead = true;
            any = true;
            const float q1 = MeasQuality;
            for (int lt = rtLWWCWWR; lt <= rtLWR; ++lt) {
                TRowType& r = RowTypes[lt];
                r.first = s;
                r.L = L;
                // The left RAP number selects the cluster 0, 3 or 6: L = 5 gives 4 % 3 · 3 = 3.
                r.cluster = (L - 1) % 3 * 3;
                r.slot[0][0] = v;
                r.slot[0][1] = cl;
                if (phase2) {
                    r.quality[Q_LEFT] = leftQuality;
                    r.quality[Q_SLOT1] = q1;
                }
            }
            SpanFirst = s;
            if (PDF417_V_1717(s + 6) && codeword(s + 14, RowTypes[rtLWWCWWR], 2)) {
                // The 2-column layout shares these elements, so it takes the second codeword read
                // for the 4-column layout.
                RowTypes[rtLWWR].slot[1][0] = v;
                RowTypes[rtLWWR].slot[1][1] = cl;
                RowTypes[rtLWWR].quality[Q_SLOT2] = RowTypes[rtLWWCWWR].quality[Q_SLOT2];
                if (PDF417_RAP_10(s + 22, centre, number)) {
                    if (centre) {
                        TRowType& r = RowTypes[rtLWWCWWR];
                        r.C = number;
                        if (phase2) r.quality[Q_CENTRE] = MeasQuality;
                        // After the centre RAP (6 elements) come two codewords of 8 elements each,
                        // then the right RAP.
                        if (codeword(s + 28, r, 3) && codeword(s + 36, r, 4)) rightRap(s + 44, r, s + 51);
                    } else if (PDF417_OneModule_10(s + 22)) {
                        TRowType& r = RowTypes[rtLWWR];
                        r.R = number;
                        r.last = s + 29;
                        if (phase2) r.quality[Q_RIGHT] = MeasQuality;
                    }
                }
            }
            if (PDF417_V_1710(s + 6) && PDF417_RAP_10(s + 14, centre, number)) {
                if (centre) {
                    TRowType& r = RowTypes[rtLWCWWR];
                    r.C = number;
                    if (phase2) r.quality[Q_CENTRE] = MeasQuality;
                    if (codeword(s + 20, r, 3) && codeword(s + 28, r, 4)) rightRap(s + 36, r, s + 43);
                } else if (PDF417_OneModule_10(s + 14)) {
                    TRowType& r = RowTypes[rtLWR];
                    r.R = number;
                    r.last = s + 21;
                    if (phase2) r.quality[Q_RIGHT] = MeasQuality;
                }
            }
        }
    }
    if (!leftRead && phase2)
        for (int lt = rtLWWCWWR; lt <= rtLWR; ++lt)
            RowTypes[lt].Clear();
    // A 3-column row entered after its left RAP: codeword, centre RAP, two codewords, right RAP.
    if (PDF417_V_1710(s) && PDF417_RAP_10(s + 8, centre, number) && centre) {
        const float centreQuality = MeasQuality;
        const int C = number;
        TRowType& r = RowTypes[rtWCWWR];
        if (PDF417_CodeWord_17(s, cl, v)) {
            any = true;
            r.first = s + 8;
            r.C = C;
            r.slot[1][0] = v;
            r.slot[1][1] = cl;
            if (phase2) {
                r.quality[Q_SLOT2] = MeasQuality;
                r.quality[Q_CENTRE] = centreQuality;
            }
            if (codeword(s + 14, r, 3) && codeword(s + 22, r, 4)) rightRap(s + 30, r, s + 37);
        }
    }
    return any;
}

// `e` is the last element index. The codeword in e−14..e−7 and the right RAP in e−6..e−1 must pass
// the ratio, RAP and one-module tests. The RAP's number and end are given to the layouts
// rtLWWCWWR..rtWCWWR, and `first` only where a forward read set none.
bool T_L_Decoder::readRowBackward(int e, bool phase2) {
    if (e < (phase2 ? 14 : 15) || e >= ElemCount || DeltaWid(e - 14, 14) < kMinPairWidth) return false;
    bool centre;
    int number;
    if (!PDF417_V_1710(e - 14) || !PDF417_RAP_10(e - 6, centre, number) || centre ||
        !PDF417_OneModule_10(e - 6))
        return false;
    const float rightQuality = MeasQuality;
    for (int lt = rtLWWCWWR; lt <= rtWCWWR; ++lt) {
        RowTypes[lt].R = number;
        RowTypes[lt].last = e + 1;
        if (RowTypes[lt].first < 0) RowTypes[lt].first = e - 14;
        if (phase2) RowTypes[lt].quality[Q_RIGHT] = rightQuality;
    }
    if (phase2) {
        int cl, v;
        auto put = [&](int lt, int slot) {
            RowTypes[lt].slot[slot - 1][0] = v;
            RowTypes[lt].slot[slot - 1][1] = cl;
        };
        if (PDF417_CodeWord_17(e - 14, cl, v)) {
            // The codeword before the right RAP is the last column: slot 4 in 3- and 4-column
            // layouts, slot 2 with two columns, slot 1 with one.
            put(rtLWWCWWR, 4), put(rtLWCWWR, 4), put(rtWCWWR, 4), put(rtLWWR, 2), put(rtLWR, 1);
            if (PDF417_V_1717(e - 22) && PDF417_CodeWord_17(e - 22, cl, v))
                put(rtLWWCWWR, 3), put(rtLWCWWR, 3), put(rtWCWWR, 3), put(rtLWWR, 1);
        }
    }
    return true;
}

// Returns -1 when no row is read or element s holds a centre RAP, and -2 when a left RAP reads but
// its codeword does not. Otherwise it returns the vote result of PDF417_Test_Phase1, 0 or 1.
int T_L_Decoder::PDF417_defineStartStop_Phase1(int s) {
    SpanLast = -1;
    if (!(s < ElemCount - 14) || DeltaWid(s, 14) < kMinPairWidth) return -1;
    RowTypeClear(RowTypes, LineMatrixType);
    bool centre;
    int number;
    if (PDF417_V_1017(s) && PDF417_RAP_10(s, centre, number)) {
        if (centre) return -1;
        int cl, v;
        if (!PDF417_CodeWord_17(s + 6, cl, v)) return -2;
    }
    if (!readRowForward(s, false)) return -1;
    int result = 0;
    PDF417_Test_Phase1(result);
    return result;
}

int T_L_Decoder::PDF417_defineStartStop_Phase1R(int e) {
    if (!readRowBackward(e, false)) return -1;
    int result = 0;
    PDF417_Test_Phase1(result);
    return result;
}

// The columns array gives the column count of each of the first five layouts. A line whose passing
// layouts have the same first element and left RAP as the previous line's adds no vote. Otherwise
// they are saved and each matrix type flagged in LineMatrixType gains a vote, with result 1.
int T_L_Decoder::PDF417_Test_Phase1(int& result) {
    static constexpr int columns[5] = {4, 3, 2, 1, 3};
    result = 0;
    int votes = 0;
    TSav now[rtCount];
    for (int lt = 0; lt < 5; ++lt) {
        TRowType& r = RowTypes[lt];
        if (!r.Test(columns[lt], LineMatrixType)) continue;
        votes += r.votes;
        now[lt] = {r.first, r.L, 1};
        SpanLast = std::max(SpanLast, r.last);
    }
    if (votes == 0) return result;
    if (std::equal(now, now + 5, MSav)) return result;
    std::copy(now, now + 5, MSav);
    for (int m = 0; m < M_Count; ++m)
        if (LineMatrixType[m]) {
            ++VariantVotes[m];
            result = 1;
        }
    return result;
}

// Tries the run forward, then after Swap of the widths. Forward reads lower DirectionCounter and
// swapped reads raise it, by 1 without a vote and by 2 with one. It returns 32 for a new vote, 33
// for a row without one (after also trying a backward read from the end), and -1 otherwise.
int T_L_Decoder::PDF417_FindStartStop_Phase1() {
    if (ElemCount < 15) return -1;
    int r = PDF417_defineStartStop_Phase1(0);
    if (r < 0) {
        Swap(Widths, 0, ElemCount - 1);
        r = PDF417_defineStartStop_Phase1(0);
        if (r >= 0) DirectionCounter += r + 1;
    } else {
        DirectionCounter -= r + 1;
    }
    if (r == 1) return 32;
    if (r == 0) {
        PDF417_defineStartStop_Phase1R(ElemCount - 1);
        return 33;
    }
    return -1;
}

// Takes the layouts that have CompositeColumns columns; 3 columns try both with and without a left
// RAP. For each layout matching CompositeVariant, each codeword goes to the row its cluster gives.
// Quality becomes the lowest stored codeword and RAP quality, the centre RAP counting only for 3
// or 4 columns. The span comes from the last layout taken.
bool T_L_Decoder::PDF417_Test_Phase2(bool& taken, float& quality) {
    quality = 1;
    const int n = CompositeColumns;
    int layouts[2] = {-1, -1};
    switch (n) {
    case 1:
        layouts[0] = rtLWR;
        break;
    case 2:
        layouts[0] = rtLWWR;
        break;
    case 3:
        layouts[0] = rtLWCWWR, layouts[1] = rtWCWWR;
        break;
    case 4:
        layouts[0] = rtLWWCWWR;
        break;
    default:
        return taken;
    }
    for (int lt : layouts) {
        if (lt < 0) continue;
        TRowType& r = RowTypes[lt];
        if (!r.TestMT_and_(CompositeVariant)) continue;
        for (int c = 1; c <= n; ++c) {
            int slot = c; // 1, 2 or 4 columns: slot c
            // Three columns fill slots 1, 3, 4 with a left RAP and slots 2, 3, 4 without one:
            // column 2 is slot 3 in either case.
            if (n == 3) slot = lt == rtLWCWWR ? (c == 1 ? 1 : c + 1) : c + 1;
            const int value = r.slot[slot - 1][0], cl = r.slot[slot - 1][1];
            const int row = r.Row(c, cl);
            if (row < 0) continue;
            CompositeVotes.SetCode(row, c, value);
            const float q = r.quality[kSlotQuality[slot - 1]];
            if (q >= 0) quality = std::min(quality, q);
        }
        for (int q : {Q_LEFT, Q_RIGHT, Q_CENTRE}) {
            if (q == Q_CENTRE && n < 3) continue;
            if (r.quality[q] >= 0) quality = std::min(quality, r.quality[q]);
        }
        SpanFirst = r.first;
        SpanLast = r.last;
        taken = true;
    }
    return taken;
}

bool T_L_Decoder::PDF417_defineStartStop_Phase2(int s, float& quality) {
    if (DeltaWid(s, 14) < kMinPairWidth) return false;
    readRowForward(s, true);
    bool taken = false;
    return PDF417_Test_Phase2(taken, quality);
}

bool T_L_Decoder::PDF417_defineStartStop_Phase2R(int e, float& quality) {
    if (!readRowBackward(e, true)) return false;
    bool taken = false;
    return PDF417_Test_Phase2(taken, quality);
}

// Phase 1's votes decide the orientation. A positive DirectionCounter means swapped reads won, so
// the widths are swapped first; 0 leaves no decision and fails. Quality is the lower of the
// forward and backward reads that succeeded.
bool T_L_Decoder::PDF417_FindStartStop_Phase2(float& quality) {
    RowTypeClear(RowTypes, LineMatrixType);
    CompositeRowFromLeft = false;
    if (ElemCount < 15 || DirectionCounter == 0) return false;
    if (DirectionCounter > 0) Swap(Widths, 0, ElemCount - 1);
    float q1 = 1, q2 = 1;
    const bool forward = PDF417_defineStartStop_Phase2(0, q1);
    const bool backward = PDF417_defineStartStop_Phase2R(ElemCount - 1, q2);
    CompositeRowFromLeft = forward;
    quality = std::min(forward ? q1 : 1.0f, backward ? q2 : 1.0f);
    return forward || backward;
}

// State 1 returns the phase 1 codes. State 2 returns 32 with the row's quality as decodability, or
// -1 when no row is placed.
int T_L_Decoder::decodePDF417_(float& decodability) {
    if (CompositeState == 1) return PDF417_FindStartStop_Phase1();
    if (CompositeState == 2) {
        float quality = 1;
        if (!PDF417_FindStartStop_Phase2(quality)) return -1;
        decodability = quality;
        return 32;
    }
    return -1;
}
