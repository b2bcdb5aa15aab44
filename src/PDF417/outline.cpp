// Symbol outlines from start and stop lines: refinement of the lines against the image, pairing over
// all orientations, outline builders, widening to the outer pattern edges and the geometry test.
#include <algorithm>
#include <cmath>
#include <vector>

#include "PDF417/decoder.h"
#include "PDF417/locate.h"

namespace {

// 0, 1, -1, 2, -2, ..., 30, -30: offsets tried nearest first.
constexpr int SignIntCount = 61;
constexpr int SignInt(int k) {
    return k == 0 ? 0 : ((k & 1) ? (k + 1) / 2 : -(k / 2));
}

// A line list whose longest line spans fewer scan lines than this holds no symbol edge.
constexpr int MinLineHeight = 5;
// TruncLine cuts the sorted list at the first line shorter than this.
constexpr int MinKeptLineHeight = 4;
// Margin refinement does nothing for patterns this narrow (pixels for seven modules).
constexpr int MinMarginWidth = 6;
// Darkness a refined line end must reach: below the light side by this much, and within this much of
// the dark side.
constexpr int LightMargin = 20;
constexpr int DarkMargin = 30;
// Width-mode refinement: positions tried for the first and second end, 0.3 pixel apart.
constexpr int FirstEndPositions = 15;
constexpr int SecondEndPositions = 13;
constexpr float WidthStep = 0.3f;
// Outer pattern edges: 0.12 module left of the start pattern's first edge, 18.12 modules right of the
// stop pattern's first edge (its 17 modules plus the one-module final bar and the tolerance).
constexpr float OuterLeftModules = 0.12f;
constexpr float OuterRightModules = 18.12f;
// Geometry limits: sides at least two modules (left, right) and 51 modules (top, bottom), the right
// side at most 1.7 times the left and vice versa, patterns at least 15 pixels wide.
constexpr float MinPatternWidth = 15;
constexpr float MaxSideRatio = 1.7f;
// A compact symbol's guessed right side lies this many pattern widths right of its start line.
constexpr float CompactGuessWidths = 3;

TCPOINT Add(TCPOINT a, float dr, float dc) {
    return {a.row + dr, a.col + dc};
}

} // namespace

struct WaysXY {
    T_Embeded_Decoder_PDF417* engine;
    int stepLimit = 0;
    int darkRef = 0;
    int light = 0, dark = 0;
    float depth = 0;      // seven (start) or six (stop) modules square to the line
    float ur = 0, uc = 0; // unit direction (row, column)
    float nr = 0, nc = 0; // normal into the pattern's first bar

    int AverageBr(float r1, float c1, float r2, float c2) { return engine->AverageBrF(c1, r1, c2, r2); }
    int AverageBrBlack(float r, float c) { return AverageBr(r + nr, c + nc, r + depth * nr, c + depth * nc); }
    // Walks one end along the line while the pixels inside it stay as dark as the pattern.
    void toLength2(float& r, float& c, int dir) {
        const int ref = AverageBrBlack(r, c);
        int allowance = static_cast<int>(depth / 4);
        float pr = r, pc = c;
        for (int step = 0; step < stepLimit; ++step) {
            pr += dir * ur;
            pc += dir * uc;
            const int b = AverageBrBlack(pr, pc);
            if (b <= light - LightMargin && b <= (light + dark) / 2 && b <= dark + DarkMargin &&
                b <= ref + darkRef) {
                r = pr, c = pc;
                allowance = static_cast<int>(depth / 4);
            } else if (allowance < 0) {
                return;
            } else {
                --allowance;
            }
        }
    }
    int Contrast(const TVECTOR& L) {
        const float o = depth / 15;
        // Each side as AverageBr takes it: c1, r1, c2, r2.
        const float outer[4] = {L.Col - o * nc, L.Row - o * nr, L.Col2 - o * nc, L.Row2 - o * nr};
        const float inner[4] = {L.Col + o * nc, L.Row + o * nr, L.Col2 + o * nc, L.Row2 + o * nr};
        int sides[2];
        engine->AverageBrPair(outer, inner, sides);
        return sides[0] - sides[1];
    }
    void toWidth(TVECTOR& L, bool first, int positions) {
        TVECTOR best = L;
        int bestContrast = 0;
        bool any = false;
        for (int k = 0; k < positions; ++k) {
            const float s = WidthStep * SignInt(k);
            TVECTOR cand = L;
            if (first) {
                cand.Row += s * nr, cand.Col += s * nc;
            } else {
                cand.Row2 += s * nr, cand.Col2 += s * nc;
            }
            const int contrast = Contrast(cand);
            if (!any || contrast > bestContrast) {
                best = cand;
                bestContrast = contrast;
                any = true;
            }
        }
        L = best;
    }
};

void T_Embeded_Decoder_PDF417::Margin(TVECTOR& L, float step, float width, bool lengthMode) {
    if (Round(width) <= MinMarginWidth) return;
    const float len = norma(L.Row2 - L.Row, L.Col2 - L.Col);
    if (len <= 0) return;
    WaysXY w;
    w.engine = this;
    w.darkRef = std::min(BarLevel, 128);
    w.ur = (L.Row2 - L.Row) / len;
    w.uc = (L.Col2 - L.Col) / len;
    w.nr = -w.uc;
    w.nc = w.ur;
    w.depth = w.ur * width;
    w.light =
        w.AverageBr(L.Row - step * w.nr, L.Col - step * w.nc, L.Row2 - step * w.nr, L.Col2 - step * w.nc);
    // The dark side is read in the middle of the pattern's first bar (eight modules of a start, seven of
    // a stop pattern), measured square to the line: `width` is taken on the scan lines, which cross a
    // tilted pattern on a longer path, and a line shifted by it landed in the space after that bar once
    // the tilt passed about 20 degrees. With that light reference the walk took the gray ground beyond a
    // narrow quiet zone for bar and ran past the symbol's corner.
    const float mid = w.depth / 2;
    w.dark = w.AverageBr(L.Row + mid * w.nr, L.Col + mid * w.nc, L.Row2 + mid * w.nr, L.Col2 + mid * w.nc);
    if (lengthMode) {
        w.stepLimit = std::min(WorkWidth, WorkHeight) / 2;
        w.toLength2(L.Row, L.Col, -1);
        w.toLength2(L.Row2, L.Col2, 1);
    } else {
        w.toWidth(L, true, FirstEndPositions);
        w.toWidth(L, false, SecondEndPositions);
    }
}

namespace {

// Refinement passes of one line (step, length mode); at most three rounds, fewer when nothing moves.
struct MarginStep {
    float step;
    bool length;
};
constexpr MarginStep MarginSteps[] = {{2, true}, {1, false}, {1, false}, {1, true}, {1, false}};
constexpr int MarginRounds = 3;
constexpr int MaxRefinedStopLines = 3;

} // namespace

bool T_Embeded_Decoder_PDF417::MarginLeft() {
    if (CheckTerminated()) {
        ResultCode = -1;
        return false;
    }
    for (int i = 0; i < StartLines.Count && !OverBudget(); ++i) {
        TVECTOR L = StartLines[i];
        if (L.getHig() == 0) continue;
        const float width = 7 * L.getMaxWidth() / 17;
        for (int round = 0; round < MarginRounds; ++round) {
            const TVECTOR before = L;
            for (const MarginStep& s : MarginSteps) {
                Margin(L, s.step, width, s.length);
                if (CheckTerminated()) {
                    ResultCode = -1;
                    return false;
                }
            }
            if (L == before) break;
        }
        StartLines[i] = L;
    }
    return true;
}

bool T_Embeded_Decoder_PDF417::MarginRight() {
    for (int i = 0; i < std::min(StopLines.Count, MaxRefinedStopLines) && !OverBudget(); ++i) {
        TVECTOR L = StopLines[i];
        if (L.getHig() == 0) continue;
        const float width = 6 * L.getMaxWidth() / 17;
        for (int round = 0; round < MarginRounds; ++round) {
            const TVECTOR before = L;
            for (const MarginStep& s : MarginSteps)
                Margin(L, s.step, width, s.length);
            if (L == before) break;
        }
        StopLines[i] = L;
    }
    if (CheckTerminated()) {
        ResultCode = -1;
        return false;
    }
    return true;
}

void T_Embeded_Decoder_PDF417::TruncLine(T_VECTORS& lines) {
    for (int i = 0; i < lines.Count; ++i)
        if (std::fabs(lines[i].getHig()) < MinKeptLineHeight) {
            lines.Count = i;
            break;
        }
    if (lines.Count < 2 || lines[0].getWid() != 0) return;
    int keep = -1;
    for (int i = 1; i < lines.Count; ++i)
        if (lines[i].getWid() >= 1) {
            keep = i;
            break;
        }
    if (keep < 0) return;
    const int removed = keep - 1;
    for (int i = keep; i < lines.Count; ++i)
        lines[i - removed] = lines[i];
    lines.Count -= removed;
}

namespace {

// Keeps only the longest line, or none when it is too short to be a symbol edge.
void KeepLongest(T_VECTORS& lines, bool onlyOne) {
    if (onlyOne && lines.Count > 1) lines.Count = 1;
    if (lines.Count > 0 && static_cast<int>(std::fabs(lines[0].getHig())) < MinLineHeight) lines.Count = 0;
}

} // namespace

int T_Embeded_Decoder_PDF417::PDFFindCorners() {
    static constexpr int Orientations[4][5] = {{1, 0}, {2, 0, 1}, {4, 0, 1, 2, 3}, {2, 2, 3}};
    const int* list = Options.DirectMode >= 0 && Options.DirectMode <= 3 ? Orientations[Options.DirectMode]
                                                                         : Orientations[2];
    StartLinesTM.Clear();
    StopLinesTM.Clear();
    const bool onlyOne = Options.MaxSymbolCount == 1;
    auto stopped = [&]() {
        if (!CheckTerminated()) return false;
        ResultCode = -1;
        return true;
    };
    for (int k = 1; k <= list[0]; ++k) {
        StartPoints.Clear(), StopPoints.Clear(), StartLines.Clear(), StopLines.Clear();
        // Orientations 0, 1 (rows) and 2, 3 (columns) are one set of lines read forward and backward: the
        // forward scan also finds the backward hits when its partner comes next.
        const int orientation = list[k];
        SetTransp(orientation);
        if ((orientation & 1) && k > 1 && list[k - 1] == orientation - 1) {
            std::swap(StartPoints, BackStartPoints);
            std::swap(StopPoints, BackStopPoints);
        } else {
            PDFFindCorners_MT(!(orientation & 1) && k < list[0] && list[k + 1] == orientation + 1);
        }
        if (stopped()) return -1;
        if (StartPoints.Count > 2 && StopPoints.Count > 2) {
            PointsToLines(StartPoints, StartLines, DistBetweenRows);
            PointsToLines(StopPoints, StopLines, DistBetweenRows);
            StartLines.SortLines_H();
            StopLines.SortLines_H();
            KeepLongest(StartLines, onlyOne);
            KeepLongest(StopLines, onlyOne);
        }
        if (stopped()) return -1;
        // Too few stop hits to chain (none, or one or two strays) leave the start hits to be chained
        // alone: a symbol whose stop pattern is lost is read from its start pattern whatever strays lie
        // about.
        if (Options.Compact && StopPoints.Count <= 2 && StartPoints.Count > 4) {
            PointsToLines(StartPoints, StartLines, DistBetweenRows);
            StartLines.SortLines_H();
            StopLines.Clear();
            KeepLongest(StartLines, onlyOne);
        }
        if (stopped()) return -1;
        if (!MarginLeft() || !MarginRight()) return ResultCode;
        CompactCandidate = false;
        StartLines.SortLines_H();
        StopLines.SortLines_H();
        TruncLine(StartLines);
        TruncLine(StopLines);
        for (int i = 0; i < StartLines.Count; ++i)
            StartLinesTM.Add(Transp, Mirror, StartLines[i]);
        for (int i = 0; i < StopLines.Count; ++i)
            StopLinesTM.Add(Transp, Mirror, StopLines[i]);
        if (stopped()) return -1;
    }
    CalcRegions();
    // Every start and stop line is tried, also when one symbol is wanted: the first start line may be a
    // stray one (a short chain of hits from a steep orientation), and near 45 degrees one edge is seen
    // from two orientations so that no pairing is mutual. The passes still stop at the first symbol.
    // Start lines whose pairing with a stop line made a candidate outline.
    std::vector<bool> pairFiled(static_cast<size_t>(StartLinesTM.Count), false);
    auto file = [&](bool compact, int start) {
        ResultCode = 1;
        if (Check_OutCorners_Geometry() < 0) return true;
        if (start >= 0 && !compact) pairFiled[static_cast<size_t>(start)] = true;
        return Candidates.Add(LineCorners, OutCorners, compact);
    };
    for (int i = 0; i < StartLinesTM.Count; ++i)
        if (GetCornersByLines(i, false) && !file(CompactCandidate, i)) break;
    for (int i = 0; i < StartLinesTM.Count; ++i)
        if (GetCornersBy_L_Lines(i) && !file(CompactCandidate, i)) break;
    for (int j = 0; j < StopLinesTM.Count; ++j)
        if (GetCornersBy_R_Lines(j) && !file(CompactCandidate, StopLinesTM[j].Pair)) break;
    if (Options.Compact)
        for (int i = 0; i < StartLinesTM.Count; ++i)
            if (GetCornersBy_L_Lines_Compact(i, pairFiled[static_cast<size_t>(i)]) && !file(true, i)) break;
    if (Candidates.Count == 0) {
        ResultCode = -1;
        return -1;
    }
    ResultCode = Candidates.Count;
    LineCorners = Candidates[0].LineCorners;
    OutCorners = Candidates[0].OutCorners;
    CompactCandidate = Candidates[0].Compact;
    return Candidates.Count;
}

void T_Embeded_Decoder_PDF417::CalcRegions() {
    for (int i = 0; i < StartLinesTM.Count; ++i)
        StartLinesTM[i].Pair = -1;
    for (int j = 0; j < StopLinesTM.Count; ++j)
        StopLinesTM[j].Pair = -1;
    if (StartLinesTM.Count == 0 || StopLinesTM.Count == 0) return;
    std::vector<TVECTOR> starts(StartLinesTM.Count), stops(StopLinesTM.Count);
    for (int i = 0; i < StartLinesTM.Count; ++i)
        starts[i] = ConvertTRect(static_cast<TTransp>(StartLinesTM[i].TTransp),
                                 static_cast<TMirrors>(StartLinesTM[i].TMirrors), StartLinesTM[i].line);
    for (int j = 0; j < StopLinesTM.Count; ++j)
        stops[j] = ConvertTRect(static_cast<TTransp>(StopLinesTM[j].TTransp),
                                static_cast<TMirrors>(StopLinesTM[j].TMirrors), StopLinesTM[j].line);
    for (int i = 0; i < StartLinesTM.Count; ++i) {
        float best = 0;
        for (int j = 0; j < StopLinesTM.Count; ++j) {
            float d;
            if (DistBetweenVectors(starts[i], stops[j], d) && (StartLinesTM[i].Pair < 0 || d < best)) {
                StartLinesTM[i].Pair = j;
                best = d;
            }
        }
    }
    for (int j = 0; j < StopLinesTM.Count; ++j) {
        float best = 0;
        for (int i = 0; i < StartLinesTM.Count; ++i) {
            float d;
            if (DistBetweenVectors(starts[i], stops[j], d) && (StopLinesTM[j].Pair < 0 || d < best)) {
                StopLinesTM[j].Pair = i;
                best = d;
            }
        }
    }
}

namespace {

// Mean pattern width of a line corrected by the cosine of its tilt against the scan lines: a scan line
// crosses a tilted pattern on a longer path. Every builder uses it, so that the outline reaches the stop
// pattern's outer edge also for a pair found from two orientations, and a compact symbol's right side,
// placed so many codeword widths from its start line, is not pushed out by the tilt (by 15% at 30
// degrees, which put the last columns of a turned compact symbol beyond its edge).
float TiltedWidth(const TVECTOR& L) {
    const float len = norma(L.getHig(), L.getWid());
    return len > 0 ? L.getMaxWidth() * std::fabs(L.getHig()) / len : L.getMaxWidth();
}

} // namespace

// Builders work in image coordinates: every line is mapped out of the orientation it was found in
// (keeping its handedness), so start and stop lines of different orientations can be combined; the
// outline then carries orientation 0.
namespace {

TVECTOR ToImage(const T_Rows& rows, const T_TM_VECTOR& v) {
    return rows.ConvertTRect(static_cast<TTransp>(v.TTransp), static_cast<TMirrors>(v.TMirrors), v.line);
}

void GuessRight(T_TM_CORNERS& c, const TVECTOR& start, float width) {
    const float hig = start.Row2 - start.Row, wid = start.Col2 - start.Col;
    const float len = norma(hig, wid);
    if (len <= 0) return;
    const float nr = -wid / len, nc = hig / len;
    c.p[3] = Add(c.p[0], CompactGuessWidths * width * nr, CompactGuessWidths * width * nc);
    c.p[2] = Add(c.p[1], CompactGuessWidths * width * nr, CompactGuessWidths * width * nc);
}

} // namespace

bool T_Embeded_Decoder_PDF417::GetCornersByLines(int i, bool allowCompact) {
    if (i < 0 || i >= StartLinesTM.Count) return false;
    const int j = StartLinesTM[i].Pair;
    const bool mutual = j >= 0 && j < StopLinesTM.Count && StopLinesTM[j].Pair == i;
    if (!mutual && !allowCompact) return false;
    const TVECTOR start = ToImage(*this, StartLinesTM[i]);
    LineCorners = T_TM_CORNERS();
    LineCorners.SetLeft(start);
    float width;
    if (mutual) {
        LineCorners.SetRight(ToImage(*this, StopLinesTM[j]));
        width = (TiltedWidth(StartLinesTM[i].line) + TiltedWidth(StopLinesTM[j].line)) / 2;
        CompactCandidate = false;
    } else {
        width = TiltedWidth(StartLinesTM[i].line);
        GuessRight(LineCorners, start, width);
        CompactCandidate = true;
    }
    LineCorners.width = width;
    RecalcOutCorners(width);
    return !FindOutCornersInMultiResults();
}

bool T_Embeded_Decoder_PDF417::GetCornersBy_L_Lines(int i) {
    if (i < 0 || i >= StartLinesTM.Count) return false;
    const int j = StartLinesTM[i].Pair;
    if (j < 0 || j >= StopLinesTM.Count) return false;
    LineCorners = T_TM_CORNERS();
    LineCorners.SetLeft(ToImage(*this, StartLinesTM[i]));
    LineCorners.SetRight(ToImage(*this, StopLinesTM[j]));
    const float width = (TiltedWidth(StartLinesTM[i].line) + TiltedWidth(StopLinesTM[j].line)) / 2;
    LineCorners.width = width;
    CompactCandidate = false;
    RecalcOutCorners(width);
    return !FindOutCornersInMultiResults();
}

bool T_Embeded_Decoder_PDF417::GetCornersBy_R_Lines(int j) {
    if (j < 0 || j >= StopLinesTM.Count) return false;
    const int i = StopLinesTM[j].Pair;
    if (i < 0 || i >= StartLinesTM.Count) return false;
    LineCorners = T_TM_CORNERS();
    LineCorners.SetLeft(ToImage(*this, StartLinesTM[i]));
    LineCorners.SetRight(ToImage(*this, StopLinesTM[j]));
    const float width = (TiltedWidth(StartLinesTM[i].line) + TiltedWidth(StopLinesTM[j].line)) / 2;
    LineCorners.width = width;
    CompactCandidate = false;
    RecalcOutCorners(width);
    return !FindOutCornersInMultiResults();
}

bool T_Embeded_Decoder_PDF417::GetCornersBy_L_Lines_Compact(int i, bool pairFiled) {
    if (i < 0 || i >= StartLinesTM.Count) return false;
    const int j = StartLinesTM[i].Pair;
    // A mutual pairing reads the start line with its stop pattern, unless the outline it gave was refused:
    // then the stop line was another's or a stray one (a row of a stop pattern beside a symbol torn at its
    // right side), and the start line is read alone as it would be without that stray.
    if (j >= 0 && j < StopLinesTM.Count && StopLinesTM[j].Pair == i && pairFiled) return false;
    const TVECTOR start = ToImage(*this, StartLinesTM[i]);
    LineCorners = T_TM_CORNERS();
    LineCorners.SetLeft(start);
    const float width = TiltedWidth(StartLinesTM[i].line);
    GuessRight(LineCorners, start, width);
    LineCorners.width = width;
    CompactCandidate = true;
    RecalcOutCorners(width);
    return !FindOutCornersInMultiResults();
}

void T_Embeded_Decoder_PDF417::RecalcOutCorners(float w) {
    OutCorners = LineCorners;
    const float m = w / 17;
    auto widen = [&](TCPOINT& left, TCPOINT& right) {
        const float len = norma(right.row - left.row, right.col - left.col);
        if (len < 1) return;
        const float ur = (right.row - left.row) / len, uc = (right.col - left.col) / len;
        right = Add(right, OuterRightModules * m * ur, OuterRightModules * m * uc);
        left = Add(left, -OuterLeftModules * m * ur, -OuterLeftModules * m * uc);
    };
    widen(OutCorners.p[0], OutCorners.p[3]);
    widen(OutCorners.p[1], OutCorners.p[2]);
}

int T_Embeded_Decoder_PDF417::Check_OutCorners_Geometry() {
    const T_TM_CORNERS& c = OutCorners;
    const float w = c.width;
    if (w < MinPatternWidth) {
        ResultCode = -1;
        return ResultCode;
    }
    const float a0 = c.p[0].row, b0 = c.p[0].col, a1 = c.p[1].row, b1 = c.p[1].col;
    const float a2 = c.p[2].row, b2 = c.p[2].col, a3 = c.p[3].row, b3 = c.p[3].col;
    const float convex[4] = {
        (a2 - a1) * (b0 - b1) - (b2 - b1) * (a0 - a1), (a3 - a0) * (b0 - b1) - (b3 - b0) * (a0 - a1),
        (a2 - a1) * (b3 - b2) - (b2 - b1) * (a3 - a2), (a3 - a0) * (b3 - b2) - (b3 - b0) * (a3 - a2)};
    for (float v : convex)
        if (v < 0) {
            ResultCode = -1;
            return ResultCode;
        }
    const float left = norma(a0 - a1, b0 - b1), right = norma(a3 - a2, b3 - b2);
    const float top = norma(a0 - a3, b0 - b3), bottom = norma(a1 - a2, b1 - b2);
    if (left < 2 * w / 17 || right < 2 * w / 17 || top < 3 * w || bottom < 3 * w ||
        right > MaxSideRatio * left || left > MaxSideRatio * right)
        ResultCode = -13;
    if (CheckTerminated()) ResultCode = -1;
    return ResultCode;
}

bool T_Embeded_Decoder_PDF417::FindOutCornersInMultiResults() {
    if (HandleResults == nullptr) return false;
    for (int k = 0; k < HandleResults->Count; ++k)
        if (CornersIn(OutCorners, (*HandleResults)[k].FloatCorners)) return true;
    return false;
}

void T_Embeded_Decoder_PDF417::CorrectTerminator(TVECTOR& L, float w, float f, int k) {
    const float len = norma(L.Row2 - L.Row, L.Col2 - L.Col);
    if (len <= 0) return;
    const float step = f * w;
    const float ur = (L.Row2 - L.Row) / len, uc = (L.Col2 - L.Col) / len;
    const float nr = -uc * step, nc = ur * step;
    TVECTOR best = L;
    int bestScore = AverageGrad(L, 0.8f * w);
    const int n = std::min(2 * k, SignIntCount - 1);
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            if (i == 0 && j == 0) {
                // The line itself: it scores what it scored, and only its samples are counted.
                ChargeAverageGrad(L);
                continue;
            }
            const float s1 = static_cast<float>(SignInt(i) - SignInt(j));
            const float s2 = static_cast<float>(SignInt(i) + SignInt(j));
            TVECTOR cand = L;
            cand.Row += s1 * nr, cand.Col += s1 * nc;
            cand.Row2 += s2 * nr, cand.Col2 += s2 * nc;
            const int score = AverageGrad(cand, 0.8f * w, bestScore + 1);
            if (score > bestScore + 1) {
                bestScore = score;
                best = cand;
            }
        }
        if (CheckTerminated()) {
            ResultCode = -1;
            return;
        }
    }
    L = best;
}

void T_Embeded_Decoder_PDF417::CorrectTerminator_1(TVECTOR& L, float w) {
    static constexpr struct {
        float f;
        int k;
    } stages[] = {{0.6f, 4}, {0.4f, 2}, {0.2f, 2}};
    for (const auto& s : stages) {
        if (CheckTerminated()) {
            ResultCode = -1;
            return;
        }
        CorrectTerminator(L, w, s.f, s.k);
    }
}

void T_Embeded_Decoder_PDF417::CorrectTerminator_2(TVECTOR& L, float w) {
    // Search widths (k) of the coarse, middle and fine stage by effort; more effort follows more curvature.
    static constexpr int stageK[6][3] = {{3, 1, 1}, {3, 2, 2}, {4, 2, 2}, {4, 3, 2}, {6, 4, 4}, {6, 4, 4}};
    static constexpr float fractions[3] = {0.3f, 0.15f, 0.08f};
    const int effort = Options.CorrectTMode >= 0 && Options.CorrectTMode <= 5 ? Options.CorrectTMode : 5;
    if (CheckTerminated()) {
        ResultCode = -1;
        return;
    }
    for (int s = 0; s < 3; ++s)
        CorrectTerminator(L, w, fractions[s], stageK[effort][s]);
    if (CheckTerminated()) ResultCode = -1;
}

void T_Embeded_Decoder_PDF417::RecalcTruncatedRightCorner(TCPOINT top, TCPOINT bottom) {
    auto apply = [&](TCPOINT* p) {
        p[3] = Add(p[0], top.row, top.col);
        p[2] = Add(p[1], bottom.row, bottom.col);
    };
    apply(LineCorners.p);
    apply(OutCorners.p);
    apply(ReportCorners.p);
    TPOINT* g = CurrentGrade.GradeCorners;
    g[3] = TPOINT(g[0].x + top.row, g[0].y + top.col);
    g[2] = TPOINT(g[1].x + bottom.row, g[1].y + bottom.col);
}

bool T_Embeded_Decoder_PDF417::FollowedCompactEdges(TCPOINT (&dir)[2]) {
    const float W = LineCorners.width, side = CompactGuessWidths * W;
    if (W < MinPatternWidth) return false;
    const TCPOINT* p = LineCorners.p;
    for (int edge = 0; edge < 2; ++edge) {
        // The top edge runs from p0 towards p3, the bottom one from p1 towards p2; each is scored with
        // the quiet zone on its plus side, so the top one is laid from its far end back to the start line.
        const TCPOINT a = p[edge], b = p[3 - edge];
        const float len = norma(b.row - a.row, b.col - a.col);
        if (len < 1) return false;
        float ur = (b.row - a.row) / len, uc = (b.col - a.col) / len;
        // First along one pattern width, where a slant of 15 degrees is within the search's reach, then
        // along the guessed side, which fixes the direction more finely.
        for (const float reach : {W, side}) {
            TVECTOR line;
            const float er = a.row + reach * ur, ec = a.col + reach * uc;
            if (edge == 0) {
                line.setRow(er), line.setCol(ec), line.setRow2(a.row), line.setCol2(a.col);
            } else {
                line.setRow(a.row), line.setCol(a.col), line.setRow2(er), line.setCol2(ec);
            }
            CorrectTerminator_1(line, W / 17);
            if (CheckTerminated()) {
                ResultCode = -1;
                return false;
            }
            const float dr = (line.Row2 - line.Row) * (edge == 0 ? -1 : 1);
            const float dc = (line.Col2 - line.Col) * (edge == 0 ? -1 : 1);
            const float d = norma(dr, dc);
            if (d < 1) return false;
            ur = dr / d, uc = dc / d;
        }
        dir[edge] = {ur, uc};
    }
    return true;
}

bool T_Embeded_Decoder_PDF417::FollowCompactEdges() {
    const float W = LineCorners.width, m = W / 17, side = CompactGuessWidths * W;
    TCPOINT dir[2];
    if (!FollowedCompactEdges(dir)) return false;
    TCPOINT* p = LineCorners.p;
    TCPOINT moved[2];
    bool far = false;
    for (int edge = 0; edge < 2; ++edge) {
        const TCPOINT a = p[edge], b = p[3 - edge];
        const float len = norma(b.row - a.row, b.col - a.col);
        const float guessR = (b.row - a.row) / len, guessC = (b.col - a.col) / len;
        moved[edge] = {a.row + side * dir[edge].row, a.col + side * dir[edge].col};
        far = far || side * norma(dir[edge].row - guessR, dir[edge].col - guessC) >= m;
    }
    if (!far) return false;
    p[3] = moved[0];
    p[2] = moved[1];
    RecalcOutCorners(W);
    return true;
}
