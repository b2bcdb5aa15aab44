// Grid decode of one sized candidate: outline refinement, column boundaries, every row-indicator and
// data cell, row order from the left indicators, Reed-Solomon and conversion; a second pass on fitted
// row positions when the first fails.
#include <algorithm>
#include <cmath>

#include "PDF417/decoder.h"
#include "PDF417/gf929.h"

namespace {

// Rows shorter than half a module or taller than ten modules are no PDF417 rows.
constexpr float MinAspect = 0.5f;
constexpr float MaxAspect = 10.0f;
constexpr float DegenerateAspect = 0.005f;
constexpr float DegenerateRatio = 200.0f;
// Along-codeword spread of the sampling variants: row indicators, the first two data rows (whose
// outline is least certain) and all other data cells.
constexpr float IndicatorSpread = 0.2f;
constexpr float FirstRowsSpread = 0.4f;
constexpr float DataSpread = 0.3f;
// A right row indicator is followed by the stop pattern: 17 modules and the final bar, in codewords.
constexpr float StopCodewords = 18.0f / 17;
// Erasures up to this limit leave room for errors: max(EC - 10, 3 EC / 4).
constexpr int ErasureSlack = 10;
// A followed edge crosses a column boundary at no flatter angle than this sine (30 degrees); a flatter
// crossing would place a corner far off on a small error of either line.
constexpr float MinCrossingSine = 0.5f;

int ClusterOfRow(int row) {
    return row >= 1 && row <= MaxSymbolRows ? 3 * ((row - 1) % 3) : -1;
}

// A left-indicator value agrees with 0-based row when it carries that row's group of three.
bool ParseLI(int value, int row) {
    return value >= 0 && value / 30 == row / 3;
}

int ValueOf(int pattern) {
    if (pattern < 0) return -1;
    const int entry = Word_PDFCode[pattern & 0x7FFF];
    return entry == Word_PDFNone ? -1 : (entry & 0x3FF);
}

struct Pt {
    float r, c;
};
Pt operator+(Pt a, Pt b) {
    return {a.r + b.r, a.c + b.c};
}
Pt operator-(Pt a, Pt b) {
    return {a.r - b.r, a.c - b.c};
}
Pt operator*(Pt a, float k) {
    return {a.r * k, a.c * k};
}
Pt operator/(Pt a, float k) {
    return {a.r / k, a.c / k};
}
float Len(Pt a) {
    return norma(a.r, a.c);
}

TVECTOR Segment(Pt a, Pt b) {
    TVECTOR v;
    v.setRow(a.r), v.setCol(a.c), v.setRow2(b.r), v.setCol2(b.c);
    return v;
}
Pt Top(const TVECTOR& v) {
    return {v.Row, v.Col};
}
Pt Bottom(const TVECTOR& v) {
    return {v.Row2, v.Col2};
}

// Where the line through `origin` along the unit direction `u` crosses the line through `q` along `d`;
// false when they cross flatter than MinCrossingSine.
bool Crossing(Pt origin, TCPOINT u, Pt q, Pt d, Pt& at) {
    const float len = Len(d);
    if (len < 1) return false;
    const float cross = u.row * d.c - u.col * d.r;
    if (std::fabs(cross) < MinCrossingSine * len) return false;
    const float s = ((q.r - origin.r) * d.c - (q.c - origin.c) * d.r) / cross;
    at = {origin.r + s * u.row, origin.c + s * u.col};
    return true;
}

} // namespace

void T_Embeded_Decoder_PDF417::ClearMatrix(bool all) {
    for (int r = 0; r < MatrixRows; ++r)
        for (int c = 0; c < MatrixCols; ++c) {
            CodewordMatrix[r][c] = -1;
            CellStartRow[r][c] = CellStartColumn[r][c] = CellEndRow[r][c] = CellEndColumn[r][c] = -1.0f;
        }
    if (!all) return;
    Rows = Columns = ECLevel = Corrections = -1;
    CurrentGrade.Clear();
}

int T_Embeded_Decoder_PDF417::PDF417_RS_Decode(int dataCount, int ecCount) {
    const int last = dataCount + ecCount - 1;
    int* codewords = Convert.Codewords;
    const int r = RS.MatrixToTarin(codewords, CodewordMatrix, Rows, Columns, last);
    if (r < 0) return r;
    const int erasures = RS.GetErasureCount();
    CurrentGrade.Erasures = erasures;
    if (erasures >= std::max(ecCount - ErasureSlack, (3 * ecCount) / 4)) {
        Corrections = ecCount;
        CurrentGrade.Corrections = ecCount;
        return -7;
    }
    if (CheckTerminated()) {
        ResultCode = -1;
        return -1;
    }
    int result = 0;
    RS.DeCode_Berlecamp_Erasure_PDF(dataCount, ecCount, codewords, result);
    if (CheckTerminated()) {
        ResultCode = -1;
        return -1;
    }
    if (result < 0) {
        Corrections = ecCount;
        CurrentGrade.Corrections = ecCount;
        return -8;
    }
    Corrections = result;
    CurrentGrade.Corrections = result;
    return result;
}

int T_Embeded_Decoder_PDF417::FollowRightIndicator(TVECTOR& boundary, TCPOINT topStep, TCPOINT bottomStep,
                                                   float aspect, float mw, int pass, bool bottomUp) {
    const int R = Rows, C = Columns;
    const Pt ts{topStep.row, topStep.col}, bs{bottomStep.row, bottomStep.col};
    TVECTOR next = Segment(Top(boundary) + ts, Bottom(boundary) + bs);
    CorrectTerminator_2(next, mw);
    if (CheckTerminated()) return ResultCode = -1;
    Pt dB = (Bottom(boundary) - Top(boundary)) / static_cast<float>(R);
    Pt dBn = (Bottom(next) - Top(next)) / static_cast<float>(R);
    Pt a = Top(boundary) - dB / 2, b = Top(next) - dBn / 2;
    int agree = 0;
    for (int i = 0; i < R; ++i) {
        const float t = pass == 0 ? i + 0.5f : Recalc.GetL(i + 1);
        if (t < 0 || t > R) continue;
        if (pass == 1) {
            dB = (Bottom(boundary) - Top(boundary)) * Recalc.GetLK();
            dBn = (Bottom(next) - Top(next)) * Recalc.GetLK();
        }
        const int r = bottomUp ? R - i : i + 1;
        const int cluster = ClusterOfRow(r);
        a = a + dB, b = b + dBn;
        const int value = ValueOf(DecodeWord17(cluster, aspect, DataSpread, a.r, a.c, b.r, b.c));
        if (CheckTerminated()) return ResultCode = -1;
        // What a right row indicator of this row holds: its group of three rows, and the column count,
        // the row group or the EC level and row remainder by its cluster.
        const int field = cluster == 0 ? C - 1 : cluster == 3 ? (R - 1) / 3 : 3 * ECLevel + (R - 1) % 3;
        agree += value == 30 * ((r - 1) / 3) + field ? 1 : 0;
    }
    boundary = next;
    return 2 * agree > R ? 1 : 0;
}

int T_Embeded_Decoder_PDF417::PDFFindCornersIXYXY_HG() {
    const int R = Rows, C = Columns;
    if (R < 1 || R > MaxSymbolRows || C < 1 || C > MaxDataColumns) return ResultCode = -1;
    const int K = CompactCandidate ? C + 2 : C + 4;
    const float w = Corners.width;
    Pt P0{Corners.p[0].row, Corners.p[0].col}, P1{Corners.p[1].row, Corners.p[1].col};
    Pt P2{Corners.p[2].row, Corners.p[2].col}, P3{Corners.p[3].row, Corners.p[3].col};
    auto stopped = [&]() {
        if (!CheckTerminated()) return false;
        ResultCode = -1;
        return true;
    };
    const float cross = (P2.c - P1.c) * (P0.r - P1.r) - (P0.c - P1.c) * (P2.r - P1.r);
    const bool mirrored = cross > 0;
    if (mirrored) {
        std::swap(P0, P1);
        std::swap(P2, P3);
    }
    if (CompactCandidate) {
        // The right side lies C + 2 codewords along the outline's top and bottom edges: square to the
        // start line where it was guessed, along the rows where they were followed in the image.
        const float top = Len(P3 - P0), bottom = Len(P2 - P1);
        if (w > 0 && top > 1 && bottom > 1) {
            P3 = P0 + (P3 - P0) * ((C + 2) * w / top);
            P2 = P1 + (P2 - P1) * ((C + 2) * w / bottom);
            RecalcTruncatedRightCorner({P3.r - P0.r, P3.c - P0.c}, {P2.r - P1.r, P2.c - P1.c});
        }
    }
    const int H2 = static_cast<int>(Len((P0 + P3) - (P1 + P2)));
    const int T = static_cast<int>(Len(P3 - P0)), B = static_cast<int>(Len(P2 - P1));
    if (T + B <= 0) return ResultCode = -13;
    float aspect = 17.0f * K * H2 / (static_cast<float>(R) * (T + B));
    if (aspect < DegenerateAspect) {
        CurrentGrade.ModuleRowRatio = DegenerateRatio;
        return ResultCode = -13;
    }
    if (aspect < MinAspect || aspect > MaxAspect) {
        CurrentGrade.ModuleRowRatio = 1 / aspect;
        return ResultCode = -13;
    }
    if (!CompactCandidate) {
        const float m = T / (17.0f * (C + 3));
        TVECTOR top = Segment(P3 + (P3 - P0) / static_cast<float>(C + 3), P0);
        CorrectTerminator_1(top, m);
        if (stopped()) return -1;
        P3 = Top(top), P0 = Bottom(top);
        TVECTOR bottom = Segment(P1, P2 + (P2 - P1) / static_cast<float>(C + 3));
        CorrectTerminator_1(bottom, m);
        if (stopped()) return -1;
        P1 = Top(bottom), P2 = Bottom(bottom);
    }
    const int W2 = static_cast<int>(Len((P0 + P1) - (P2 + P3)));
    if (W2 <= 0 || H2 <= 0) return ResultCode = -13;
    aspect = 17.0f * K * H2 / (static_cast<float>(W2) * R);
    CurrentGrade.ModuleRowRatio = static_cast<float>(W2) * R / (17.0f * K * H2);
    const float mw = W2 / (34.0f * K);
    TVECTOR V0 = Segment(P0 + (P3 - P0) / static_cast<float>(K), P1 + (P2 - P1) / static_cast<float>(K));
    CorrectTerminator_2(V0, mw);
    if (stopped()) return -1;
    const int passes = Options.Gauss && Recalc.Fitted ? 2 : 1;
    const Pt topStep = (P3 - P0) / static_cast<float>(K), bottomStep = (P2 - P1) / static_cast<float>(K);
    // The column boundaries follow from V0 alone: the second pass takes those the first one refined.
    TVECTOR boundaries[MaxDataColumns + 1];
    for (int pass = 0; pass < passes; ++pass) {
        TVECTOR Bv = V0;
        int TD = 0, BU = 0;
        for (int j = 0; j <= C; ++j) {
            TVECTOR Bn;
            if (pass == 0) {
                Bn = Segment(Top(Bv) + topStep, Bottom(Bv) + bottomStep);
                CorrectTerminator_2(Bn, mw);
                if (stopped()) return -1;
                boundaries[j] = Bn;
            } else {
                Bn = boundaries[j];
            }
            Pt dB = (Bottom(Bv) - Top(Bv)) / static_cast<float>(R);
            Pt dBn = (Bottom(Bn) - Top(Bn)) / static_cast<float>(R);
            Pt a = Top(Bv) - dB / 2, b = Top(Bn) - dBn / 2;
            for (int i = 0; i < R; ++i) {
                const float t = pass == 0 ? i + 0.5f : Recalc.GetL(i + 1);
                if (t < 0 || t > R) continue;
                if (j == 0) {
                    Pt s = Top(Bv) + dB * t, e = Top(Bn) + dBn * t;
                    const int pattern =
                        DecodeWord17(ClusterOfRow(i + 1), aspect, IndicatorSpread, s.r, s.c, e.r, e.c);
                    if (stopped()) return -1;
                    if (pattern >= 0) TD += ParseLI(ValueOf(pattern), i);
                    if (pass == 0) {
                        s = Top(Bv) + dB * t, e = Top(Bn) + dBn * t;
                        const int back =
                            DecodeWord17(ClusterOfRow(R - i), aspect, IndicatorSpread, s.r, s.c, e.r, e.c);
                        if (stopped()) return -1;
                        if (back >= 0) BU += ParseLI(ValueOf(back), R - 1 - i);
                    }
                    continue;
                }
                const float spread = i < 2 ? FirstRowsSpread : DataSpread;
                const int r = pass == 1 ? i + 1 : (BU < TD ? i + 1 : R - i);
                if (pass == 1) {
                    dB = (Bottom(Bv) - Top(Bv)) * Recalc.GetLK();
                    dBn = (Bottom(Bn) - Top(Bn)) * Recalc.GetLK();
                }
                a = a + dB, b = b + dBn;
                const int pattern = DecodeWord17(ClusterOfRow(r), aspect, spread, a.r, a.c, b.r, b.c);
                if (stopped()) return -1;
                CodewordMatrix[r][j] = ValueOf(pattern);
                CellStartRow[r][j] = a.r, CellStartColumn[r][j] = a.c;
                CellEndRow[r][j] = b.r, CellEndColumn[r][j] = b.c;
            }
            Bv = Bn;
            // A candidate of many columns stops once the decode's sampling budget is spent.
            if (OverBudget()) return ResultCode = -1;
        }
        if (stopped()) return -1;
        CurrentGrade.RowsReversed = mirrored ? BU < TD : TD < BU;
        const int rc = PDF417_RS_Decode(DataCount, ECCount);
        if (stopped()) return -1;
        if (rc < 0) {
            ResultCode = rc;
        } else {
            const int n = R * C;
            Convert.SwapPDFWords(n - 1);
            if (n - 1 < Convert.Codewords[0])
                ResultCode = -9;
            else
                ResultCode = Convert.ConvertPDFArray() ? 0 : -9;
        }
        if (ResultCode == 0) {
            if (CompactCandidate) {
                // A compact symbol ends with its last data column: its right side is that column's
                // boundary as the reading followed it, not the side extrapolated from the start pattern's
                // width, which misses a symbol seen at a slant, whose rows widen from one edge to the
                // other. A full symbol read from its start pattern alone (its stop pattern not found)
                // goes on with its right row indicator and stop pattern: its side lies beyond them.
                TVECTOR right = boundaries[C];
                Pt top = Top(right), bottom = Bottom(right);
                const int full =
                    FollowRightIndicator(right, {topStep.r, topStep.c}, {bottomStep.r, bottomStep.c}, aspect,
                                         mw, pass, pass == 0 && BU >= TD);
                if (full < 0) return -1;
                if (full > 0) {
                    top = Top(right) + topStep * StopCodewords,
                    bottom = Bottom(right) + bottomStep * StopCodewords;
                }
                // The side's ends lie on the outline's top and bottom edges, square to the start line
                // where the outline was guessed. Rows seen at a slant run at another angle, reading
                // follows them there, and the ends are moved along the side to where the edges followed
                // in the image cross it, when either lies a module or more away.
                TCPOINT edges[2];
                const bool followed = FollowedCompactEdges(edges);
                if (stopped()) return -1;
                Pt onTop, onBottom;
                if (followed && Crossing(P0, edges[mirrored ? 1 : 0], top, bottom - top, onTop) &&
                    Crossing(P1, edges[mirrored ? 0 : 1], top, bottom - top, onBottom) &&
                    std::max(Len(onTop - top), Len(onBottom - bottom)) >= w / 17)
                    top = onTop, bottom = onBottom;
                RecalcTruncatedRightCorner({top.r - P0.r, top.c - P0.c}, {bottom.r - P1.r, bottom.c - P1.c});
            }
            return 0;
        }
        ClearMatrix(false);
    }
    return ResultCode;
}
