// Composite component rows: RAP recognition, row consistency, variant fit, codeword rows and votes.
#include "linear/databar/composite_rows.h"

#include <cstring>

// Each row holds, in order: column count, row count, and codeword count, which is columns times
// rows in every row. Then come two counts that add up to the codeword count, the first left,
// centre and right RAP numbers, and a rotation. Centre is -1 in every 1- and 2-column row.
const int Table_1[M_Count][9] = {
    {1, 11, 11, 7, 4, 1, -1, 9, 8},        // M_1_11
    {1, 14, 14, 7, 7, 8, -1, 8, 0},        // M_1_14
    {1, 17, 17, 7, 10, 36, -1, 36, 0},     // M_1_17
    {1, 20, 20, 8, 12, 19, -1, 19, 0},     // M_1_20
    {1, 24, 24, 8, 16, 9, -1, 17, 8},      // M_1_24
    {1, 28, 28, 8, 20, 25, -1, 33, 8},     // M_1_28
    {2, 8, 16, 8, 8, 1, -1, 1, 0},         // M_2_08
    {2, 11, 22, 9, 13, 1, -1, 9, 8},       // M_2_11
    {2, 14, 28, 9, 19, 8, -1, 8, 0},       // M_2_14
    {2, 17, 34, 10, 24, 36, -1, 36, 0},    // M_2_17
    {2, 20, 40, 11, 29, 19, -1, 19, 0},    // M_2_20
    {2, 23, 46, 13, 33, 9, -1, 17, 8},     // M_2_23
    {2, 26, 52, 15, 37, 27, -1, 35, 8},    // M_2_26
    {3, 6, 18, 12, 6, 1, 1, 1, 0},         // M_3_06
    {3, 8, 24, 14, 10, 7, 7, 7, 0},        // M_3_08
    {3, 10, 30, 16, 14, 15, 15, 15, 0},    // M_3_10
    {3, 12, 36, 18, 18, 25, 25, 25, 0},    // M_3_12
    {3, 15, 45, 21, 24, 37, 37, 37, 0},    // M_3_15
    {3, 20, 60, 26, 34, 1, 17, 33, 32},    // M_3_20
    {3, 26, 78, 32, 46, 1, 9, 17, 16},     // M_3_26
    {3, 32, 96, 38, 58, 21, 29, 37, 16},   // M_3_32
    {3, 38, 114, 44, 70, 15, 31, 47, 32},  // M_3_38
    {3, 44, 132, 50, 82, 1, 25, 49, 48},   // M_3_44
    {4, 4, 16, 8, 8, 47, 19, 43, 48},      // M_4_04
    {4, 6, 24, 12, 12, 1, 1, 1, 0},        // M_4_06
    {4, 8, 32, 14, 18, 7, 7, 7, 0},        // M_4_08
    {4, 10, 40, 16, 24, 15, 15, 15, 0},    // M_4_10
    {4, 12, 48, 18, 30, 25, 25, 25, 0},    // M_4_12
    {4, 15, 60, 21, 39, 37, 37, 37, 0},    // M_4_15
    {4, 20, 80, 26, 54, 1, 17, 33, 32},    // M_4_20
    {4, 26, 104, 32, 72, 1, 9, 17, 16},    // M_4_26
    {4, 32, 128, 38, 90, 21, 29, 37, 16},  // M_4_32
    {4, 38, 152, 44, 108, 15, 31, 47, 32}, // M_4_38
    {4, 44, 176, 50, 126, 1, 25, 49, 48},  // M_4_44
    {2, 5, 10, 4, 6, 39, -1, 19, 32},      // M_2_05v
    {2, 6, 12, 4, 8, 1, -1, 33, 32},       // M_2_06v
    {2, 7, 14, 5, 9, 32, -1, 12, 32},      // M_2_07v
    {2, 8, 16, 5, 11, 8, -1, 40, 32},      // M_2_08v
    {2, 9, 18, 6, 12, 14, -1, 46, 32},     // M_2_09v
    {2, 10, 20, 6, 14, 43, -1, 23, 32},    // M_2_10v
    {2, 12, 24, 7, 17, 20, -1, 52, 32},    // M_2_12v
    {3, 4, 12, 4, 8, 11, 43, 23, 64},      // M_3_04v
    {3, 5, 15, 5, 10, 1, 33, 13, 64},      // M_3_05v
    {3, 6, 18, 6, 12, 5, 37, 17, 64},      // M_3_06v
    {3, 7, 21, 7, 14, 15, 47, 27, 64},     // M_3_07v
    {3, 8, 24, 7, 17, 21, 1, 33, 64},      // M_3_08v
    {4, 3, 12, 4, 8, 40, 20, 52, 64},      // M_4_03v
    {4, 4, 16, 5, 11, 43, 23, 3, 64},      // M_4_04v
    {4, 5, 20, 6, 14, 46, 26, 6, 64},      // M_4_05v
    {4, 6, 24, 7, 17, 34, 14, 46, 64},     // M_4_06v
    {4, 7, 28, 8, 20, 29, 9, 41, 64},      // M_4_07v
};

namespace {

// ISO/IEC 24728:2006 Table 2: the five edge distances of each RAP, as a left or right RAP and as a
// centre RAP; row r is RAP number r + 1.
constexpr int kRapPatterns[52][2][5] = {
    {{4, 3, 4, 4, 2}, {2, 3, 4, 5, 4}}, {{4, 2, 4, 4, 2}, {3, 3, 3, 5, 4}},
    {{4, 3, 4, 3, 2}, {3, 4, 3, 4, 4}}, {{4, 4, 4, 3, 2}, {4, 4, 2, 4, 4}},
    {{3, 4, 5, 3, 2}, {4, 4, 3, 4, 3}}, {{3, 5, 5, 2, 2}, {4, 5, 3, 3, 3}},
    {{4, 5, 4, 2, 2}, {5, 5, 2, 3, 3}}, {{4, 4, 4, 2, 2}, {5, 5, 3, 3, 2}},
    {{5, 4, 3, 2, 2}, {5, 6, 3, 2, 2}}, {{5, 3, 3, 2, 2}, {4, 6, 4, 2, 2}},
    {{6, 3, 2, 2, 2}, {4, 5, 4, 3, 2}}, {{6, 4, 2, 2, 2}, {4, 4, 4, 4, 2}},
    {{6, 5, 2, 2, 2}, {3, 4, 5, 4, 2}}, {{5, 5, 3, 2, 2}, {3, 5, 5, 3, 2}},
    {{5, 4, 3, 3, 2}, {3, 6, 5, 2, 2}}, {{5, 3, 3, 3, 2}, {2, 6, 6, 2, 2}},
    {{5, 2, 3, 3, 2}, {2, 5, 6, 3, 2}}, {{5, 2, 2, 3, 3}, {2, 5, 5, 3, 3}},
    {{5, 2, 2, 2, 3}, {3, 5, 4, 3, 3}}, {{5, 3, 2, 2, 3}, {3, 5, 4, 2, 3}},
    {{4, 3, 3, 2, 3}, {3, 4, 4, 3, 3}}, {{4, 2, 3, 3, 3}, {3, 4, 4, 4, 3}},
    {{4, 2, 3, 4, 3}, {3, 3, 4, 5, 3}}, {{4, 2, 2, 4, 4}, {3, 3, 5, 5, 2}},
    {{4, 2, 2, 3, 4}, {2, 3, 6, 5, 2}}, {{4, 2, 2, 2, 4}, {2, 4, 6, 4, 2}},
    {{4, 3, 2, 2, 4}, {2, 4, 5, 4, 3}}, {{4, 3, 2, 3, 4}, {2, 4, 5, 3, 3}},
    {{4, 3, 2, 4, 4}, {2, 4, 4, 3, 4}}, {{4, 3, 3, 4, 3}, {3, 4, 3, 3, 4}},
    {{4, 4, 3, 3, 3}, {4, 4, 2, 3, 4}}, {{4, 3, 3, 3, 3}, {4, 4, 2, 2, 4}},
    {{5, 3, 2, 3, 3}, {3, 4, 3, 2, 4}}, {{5, 4, 2, 3, 3}, {2, 4, 4, 2, 4}},
    {{5, 4, 2, 2, 3}, {2, 3, 4, 3, 4}}, {{4, 4, 3, 2, 3}, {2, 3, 4, 4, 4}},
    {{3, 4, 4, 2, 3}, {2, 3, 5, 4, 3}}, {{3, 3, 4, 3, 3}, {2, 3, 5, 5, 3}},
    {{3, 3, 4, 4, 3}, {2, 2, 5, 6, 3}}, {{3, 3, 3, 4, 4}, {2, 2, 4, 6, 4}},
    {{3, 3, 3, 3, 4}, {2, 2, 4, 5, 4}}, {{3, 3, 3, 2, 4}, {2, 2, 3, 5, 5}},
    {{3, 2, 3, 3, 4}, {2, 2, 3, 4, 5}}, {{3, 2, 2, 3, 5}, {2, 2, 2, 4, 6}},
    {{3, 2, 2, 4, 5}, {2, 2, 2, 3, 6}}, {{3, 2, 2, 5, 5}, {2, 2, 3, 3, 5}},
    {{3, 2, 3, 5, 4}, {2, 3, 3, 2, 5}}, {{3, 2, 3, 4, 4}, {3, 3, 2, 2, 5}},
    {{3, 2, 4, 4, 3}, {3, 3, 2, 3, 5}}, {{3, 2, 4, 5, 3}, {3, 3, 2, 4, 5}},
    {{3, 2, 5, 5, 2}, {2, 3, 3, 4, 5}}, {{3, 3, 5, 4, 2}, {2, 3, 3, 5, 5}},
};

// a modulo 52 in 0..51.
int mod52(int a) {
    // The second % brings a negative remainder into range: mod52(-1) is 51 and mod52(104) is 0.
    return ((a % 52) + 52) % 52;
}

// A RAP number from arithmetic modulo 52: 0 stands for 52.
int rapNumber(int a) {
    // rapNumber(53) is 1 and rapNumber(0) is 52, so sums that pass 52 land back in 1..52.
    const int m = mod52(a);
    return m == 0 ? 52 : m;
}

// Cluster of a RAP as 0, 3 or 6, cycling with the number: RAPs 1, 2, 3, 4 give 0, 3, 6, 0. Its one
// caller passes a RAP already above 0.
int clusterOf(int rap) {
    return (rap - 1) % 3 * 3;
}

// Finds an IxRot entry that takes `from` to `to` within one RAP, halved when `half` is set.
// Indices run from 5 down and d from -1 up, so the first fit in that order wins; rotation and
// delta are written only on success. With a rotation of 8, from 50 reaches 58 mod 52 = 6, so a
// `to` of 7, 6 or 5 matches with d of -1, 0 or 1.
int validRot(int from, int to, bool half, int& rotation, int& delta) {
    for (int i = 5; i >= 0; --i)
        for (int d = -1; d <= 1; ++d)
            if (mod52(from + (half ? IxRot[i] / 2 : IxRot[i])) == mod52(to + d)) {
                rotation = IxRot[i];
                delta = d;
                return i;
            }
    return -1;
}

// Whether a RAP number lies in the range of `rows` RAP numbers from `first`, which may pass 52.
bool inRapRange(int rap, int first, int rows) {
    // A range that passes 52 wraps to 1: from 49 with 8 rows, end is 56, so 49..52 and 1..4 pass
    // and 5..48 fail.
    const int end = first + rows - 1;
    if (end >= 53) return !(rap > end - 52 && rap < first);
    return rap >= first && rap <= end;
}

} // namespace

// Shared state of the row reader: one TRowType per row type, flags of the variants Check found
// possible, and saved rows that ClearPDFStructure empties.
TRowType RowTypes[rtCount];
int LineMatrixType[M_Count];
TSav MSav[rtCount];

// The five distances must already be whole numbers: a match is exact, the side patterns are tried
// before the centre ones, and the first match gives the number. With no match, number is -1 and
// centre keeps its value.
int PDF417_RAP(int e0, int e1, int e2, int e3, int e4, bool& centre, int& number) {
    const int e[5] = {e0, e1, e2, e3, e4};
    for (int kind = 0; kind < 2; ++kind)
        for (int r = 0; r < 52; ++r)
            if (std::memcmp(e, kRapPatterns[r][kind], sizeof(e)) == 0) {
                centre = kind == 1;
                number = r + 1;
                return 1;
            }
    number = -1;
    return 0;
}

int ValidRotLR(int L, int R, int& rotation, int& delta) {
    return validRot(L, R, false, rotation, delta);
}

// A centre RAP is taken as half the rotation from the left one, and the right one half again from
// it, so these two halve IxRot.
int ValidRotLC(int L, int C, int& rotation, int& delta) {
    return validRot(L, C, true, rotation, delta);
}

int ValidRotCR(int C, int R, int& rotation, int& delta) {
    return validRot(C, R, true, rotation, delta);
}

// For cluster indices 0..2, the cyclic step from a to b: +1 when b follows a (0 to 1, 1 to 2, 2 to
// 0), -1 when b precedes it, and 0 when equal. For a 2 and b 0: (0 - 2 + 4) % 3 - 1 = 1.
int DClust(int a, int b) {
    return (b - a + 4) % 3 - 1;
}

void RowTypeClear() {
    for (TRowType& r : RowTypes)
        r.Clear();
    for (int& f : LineMatrixType)
        f = 0;
}

void TRowType::Clear() {
    first = last = L = cluster = C = R = rotIndex = -1;
    variant = tested = votes = score = rowOffset = delta = 0;
    unused[0] = unused[1] = 0;
    for (auto& s : slot)
        s[0] = s[1] = -1;
    for (float& q : quality)
        q = -1.0f;
    for (int& w : work)
        w = 0;
}

// Sets rotIndex from whichever RAPs were read, preferring all three: then left-right and
// left-centre must both fit, and delta comes from the left-centre pair. The result is 1 only when
// a rotation fits and some slot's second entry holds the left RAP's cluster; rotIndex stays -1
// when no rotation fits.
int TRowType::Test() {
    rotIndex = -1;
    int rotation = 0, d = 0;
    if (L > 0 && C > 0 && R > 0) {
        const int i = ValidRotLR(L, R, rotation, d);
        int rotationC, dC;
        if (i >= 0 && ValidRotLC(L, C, rotationC, dC) >= 0) {
            rotIndex = i;
            delta = dC;
        }
    } else if (L > 0 && R > 0) {
        rotIndex = ValidRotLR(L, R, rotation, d);
        delta = d;
    } else if (C > 0 && R > 0) {
        rotIndex = ValidRotCR(C, R, rotation, d);
        delta = d;
        // With only centre and right read, the left RAP lies a whole rotation before the right
        // one, and 104 keeps the sum above 0 before the wrap. R 5, rotation 8, d 0 gives 101,
        // hence 49.
        if (rotIndex >= 0) L = rapNumber(R + d - rotation + 104);
    } else if (L > 0 && C > 0) {
        rotIndex = ValidRotLC(L, C, rotation, d);
        delta = d;
    }
    if (rotIndex < 0) return 0;
    cluster = clusterOf(L);
    for (const auto& s : slot)
        if (s[1] == cluster) return 1;
    return 0;
}

// Caches a pass: once Check succeeds, later calls return 1 without testing again. A failure leaves
// tested at 0, so the next call tries again.
int TRowType::Test(int columns) {
    if (!tested && Test()) tested = Check(columns);
    return tested;
}

// Every variant with this column count whose left RAPs cover L, and whose rotation equals the one
// found, is flagged in LineMatrixType and adds a vote. Votes keep adding across calls until Clear.
int TRowType::Check(int columns) {
    for (int m = 0; m < M_Count; ++m) {
        const int* t = Table_1[m];
        if (t[T1_COLUMNS] == columns && L >= t[T1_LEFT] && L <= t[T1_LEFT] + t[T1_ROWS] - 1 &&
            t[T1_ROTATION] == IxRot[rotIndex]) {
            LineMatrixType[m] = 1;
            ++votes;
        }
    }
    return votes > 0 ? 1 : 0;
}

// Fits the row to variant m: each RAP read must fall in that variant's range for its side and adds
// to score, and a row with none fails. The centre is checked only when the variant has one, and 1-
// and 2-column variants reject a row that read a centre RAP. Only success stores the variant,
// while score may change on failure too.
int TRowType::TestMT_and_(int m) {
    if (first < 0 || m < 0 || m >= M_Count) return 0;
    const int* t = Table_1[m];
    const int rows = t[T1_ROWS];
    score = 0;
    if (L > 0) {
        if (!inRapRange(L, t[T1_LEFT], rows)) return 0;
        ++score;
    }
    if (R > 0) {
        if (!inRapRange(R, t[T1_RIGHT], rows)) return 0;
        ++score;
    }
    if (C > 0 && t[T1_CENTRE] > 0) {
        if (!inRapRange(C, t[T1_CENTRE], rows)) return 0;
        ++score;
    }
    // How far R stands from where the rotation puts it after L: 0 for an exact fit, 51 for one
    // short.
    if (L > 0 && R > 0 && rotIndex >= 0) rowOffset = mod52(R - (IxRot[rotIndex] + L) + 104);
    if (score == 0) return 0;
    auto empty = [this](int s) { slot[s - 1][0] = slot[s - 1][1] = -1; };
    // Empties slots, numbered from 1, by column count. For two columns that means slots 3 and 4
    // when the left RAP was read, else 1 and 2; four or more columns keep every slot.
    switch (t[T1_COLUMNS]) {
    case 1:
        if (C > 0) return 0;
        if (L <= 0) empty(1);
        if (R <= 0) empty(4);
        empty(2);
        empty(3);
        break;
    case 2:
        if (C > 0) return 0;
        if (L > 0) {
            empty(3);
            empty(4);
        } else {
            empty(1);
            empty(2);
        }
        break;
    case 3:
        empty(L > 0 ? 2 : 1);
        break;
    default:
        break;
    }
    variant = m;
    return 1;
}

// Row of the variant for a codeword of cluster codeCluster in this column. A RAP's row is its
// distance from the variant's first RAP on that side, and the codeword's row adds DClust from the
// RAP's cluster index to the codeword's. Left RAP 7 in a variant starting at 1, with a codeword
// one cluster after it, gives row 6 + 1 = 7.
int TRowType::IncRow(int column, int codeCluster) {
    if (variant < 0 || variant >= M_Count) return -1;
    const int* t = Table_1[variant];
    const int rotation = t[T1_ROTATION];
    const int k = codeCluster / 3;
    const bool haveL = L > 0, haveR = R > 0, haveC = C > 0;
    int idxL = 0, rowL = 0, idxR = 0, rowR = 0, idxC = 0, rowC = 0;
    if (haveL) {
        idxL = (L - 1) % 3;
        rowL = mod52(L + 52 - t[T1_LEFT]);
    }
    if (haveR) {
        // Undoes the rotation before taking the cluster index: R 10 with rotation 8 gives 106,
        // then 54, then 2, so idxR is 1.
        int r = R - rotation + 104;
        for (int i = 0; i < 3 && r > 52; ++i)
            r -= 52;
        idxR = ((r - 1) % 3 + 3) % 3;
        rowR = mod52(R + 52 - t[T1_RIGHT]);
    }
    if (haveC) {
        int c = C - rotation / 2 + 52;
        for (int i = 0; i < 2 && c > 52; ++i)
            c -= 52;
        idxC = ((c - 1) % 3 + 3) % 3;
        rowC = mod52(C + 52 - t[T1_CENTRE]);
    }
    work[0] = idxL, work[1] = idxR, work[2] = idxC, work[3] = rowL, work[4] = rowC, work[5] = rowR;
    auto left = [&] { return rowL + DClust(idxL, k); };
    auto right = [&] { return rowR + DClust(idxR, k); };
    auto centre = [&] { return rowC + DClust(idxC, k); };
    // In a one-column row, a codeword takes the row of the RAP whose cluster it shares when the
    // RAPs are up to two rows apart, or their middle row when two apart. Wider variants use left
    // for column 1, right for the last column and centre for the rest. Anything else falls back to
    // left, then right, then -1.
    switch (t[T1_COLUMNS]) {
    case 1:
        if (haveL && haveR) {
            const int apart = rowR > rowL ? rowR - rowL : rowL - rowR;
            if (apart == 0 && k == idxL) return rowL;
            if (apart == 1 || apart == 2) {
                if (k == idxL) return rowL;
                if (k == idxR) return rowR;
                if (apart == 2) return (rowL + rowR) / 2;
            }
        }
        break;
    case 2:
        if (column == 1 && haveL) return left();
        if (column == 2 && haveR) return right();
        break;
    default:
        if (column == 1 && haveL) return left();
        if (column == t[T1_COLUMNS] && haveR) return right();
        if (haveC) return centre();
        break;
    }
    if (haveL) return left();
    if (haveR) return right();
    return -1;
}

void T_ViM::Clear() {
    for (int r = 0; r < kViMRows; ++r)
        for (int c = 0; c < kViMColumns; ++c) {
            code[r][c] = -1;
            count[r][c] = 0;
        }
}

// Keeps a running majority per cell: a repeat raises the count and a different value lowers it,
// but at count 1 the new value replaces the old. Votes A, A, B leave A at 1, and a further C then
// holds the cell at 1. Negative values and column 0 are ignored.
void T_ViM::SetCode(int row, int column, int value) {
    if (value < 0 || row < 0 || row >= kViMRows || column < 1 || column >= kViMColumns) return;
    int& c = code[row][column];
    int& n = count[row][column];
    if (n == 0) {
        c = value;
        n = 1;
    } else if (c == value) {
        ++n;
    } else if (n == 1) {
        c = value;
    } else {
        --n;
    }
}

// Gives -1 both out of range and for a cell with no vote since Clear.
int T_ViM::GetCode(int row, int column) const {
    if (row < 0 || row >= kViMRows || column < 1 || column >= kViMColumns) return -1;
    return code[row][column];
}
