// Row indicators: symbol rows, data columns and error-correction level by vote over many scan lines,
// the row-position fit, and the 17-module level decoder shared with codeword sampling.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PDF417/decoder.h"
#include "PDF417/gf929.h"
#include "PDF417/locate.h"

namespace {

// Outlines with a left edge under 8 pixels are too small to read row indicators from.
constexpr int MinIndicatorHeight = 8;
// Scan lines across the candidate: two per pixel of height, between these bounds.
constexpr int MinIndicatorLines = 30;
constexpr int MaxIndicatorLines = 300;
// Row runs for the row-position fit: only with 15 scan lines per row, and only runs longer than 6 lines.
constexpr int MinLinesPerRowForFit = 15;
constexpr int MinRunLines = 7;
constexpr int MaxRuns = 300;
// Sub-pixel unit of the indicator walks.
constexpr int Sub = 16;

struct Extreme {
    int value;
    int pos;
};

// First index of the strictly largest count; -1 when every count is 0.
int ArgMax(const int* votes, int n) {
    int best = -1, bestCount = 0;
    for (int i = 0; i < n; ++i)
        if (votes[i] > bestCount) best = i, bestCount = votes[i];
    return best;
}

} // namespace

void T_Recalc_PDF417::Clear(int rows) {
    TripleCount = 0;
    Fitted = false;
    RowCount = rows;
    SlopePerRow = rows < 1 ? 0 : 1.0f / rows;
}

void T_Recalc_PDF417::AddLI(int row, int position, int lines) {
    if (RowCount == 0 || lines == 0 || TripleCount >= MaxTriples) return;
    Points[TripleCount][0] = static_cast<float>(row);
    Points[TripleCount][1] = 1.0f;
    Points[TripleCount][2] = static_cast<float>(RowCount) * position / lines;
    ++TripleCount;
}

void T_Recalc_PDF417::RecalcDPI() {
    if (TripleCount < 2) return;
    float A[MaxTriples][3];
    for (int i = 0; i < TripleCount; ++i)
        for (int k = 0; k < 3; ++k)
            A[i][k] = Points[i][k];
    float x[2] = {};
    if (!MGSN(A, x, TripleCount, 3)) return;
    Slope = x[0];
    Intercept = x[1];
    SlopePerRow = RowCount > 0 ? Slope / RowCount : 0;
    Fitted = true;
}

// Runs walk with the pixel read of an indicator walk between (r0, c0) and (r1, c1) in 1/Sub pixel: white
// outside the frame's inner margin of one pixel. Every point of the walk lies between the two ends, so
// with both ends at or right of and below the origin and inside that margin no point is tested and the
// division is a shift.
template <typename Walk>
void T_Embeded_Decoder_PDF417::WalkPixels(int r0, int c0, int r1, int c1, Walk walk) const {
    if (r0 >= 0 && c0 >= 0 && r1 >= 0 && c1 >= 0 && rowcolIn(r0 / Sub, c0 / Sub, 1) &&
        rowcolIn(r1 / Sub, c1 / Sub, 1)) {
        walk([this](int r, int c) {
            return Pixel(static_cast<int>(static_cast<unsigned>(r) / Sub),
                         static_cast<int>(static_cast<unsigned>(c) / Sub));
        });
    } else {
        walk([this](int r, int c) { return rowcolIn(r / Sub, c / Sub, 1) ? Pixel(r / Sub, c / Sub) : 255; });
    }
}

bool T_Embeded_Decoder_PDF417::Find8Bars(int level, int steps, int r0, int c0, int r1, int c1, int& outR,
                                         int& outC) {
    outR = r0, outC = c0;
    if (steps <= 0) return false;
    int* buf = Line();
    const int cap = 2 * (Size + 5);
    int mx = 0, mn = 256, posMax = 0, posMin = 0, phase = 0, count = 0;
    int darks[5] = {}, lights[4] = {}, darkCount = 0, lightCount = 0, darkPos = 0, lightPos = 0;
    int i = 0;
    // r0 + i (r1 - r0) / steps, truncated, and likewise the column.
    WalkSteps dr(static_cast<long long>(Sub) * (r1 - r0), steps),
        dc(static_cast<long long>(Sub) * (c1 - c0), steps);
    WalkPixels(r0, c0, r1, c1, [&](auto pixel) {
        for (; i < steps && i / Sub < cap; i += Sub, dr.Next(), dc.Next()) {
            const int v = pixel(r0 + dr.Value(), c0 + dc.Value());
            buf[i / Sub] = v;
            if (phase == 1) {
                if (v < mx - level / 2 && mx > mn + level) {
                    if (lightCount < 4) lights[lightCount++] = mx;
                    lightPos = posMax;
                    ++count, phase = 0, mn = mx;
                }
            } else if (v > mn + level / 2 && mn < mx - level) {
                if (darkCount < 5) darks[darkCount++] = mn;
                darkPos = posMin;
                ++count, phase = 1, mx = mn;
            }
            if (count == 9) break;
            if (v < mn) mn = v, posMin = i / Sub;
            if (v > mx) mx = v, posMax = i / Sub;
        }
    });
    SampleBudget -= i / Sub + 1;
    if (count < 9 || darkPos <= lightPos || darkPos < 17) return false;
    const int threshold = (darks[1] + darks[2] + darks[3] + lights[0] + lights[1] + lights[2]) / 6;
    long long position = static_cast<long long>(darkPos) * Sub;
    for (int p = lightPos; p < darkPos; ++p)
        if (buf[p] > threshold && threshold >= buf[p + 1])
            position = static_cast<long long>(p) * Sub + Sub * (buf[p] - threshold) / (buf[p] - buf[p + 1]);
    outR = static_cast<int>((position * r1 + (steps - position) * r0) / steps);
    outC = static_cast<int>((position * c1 + (steps - position) * c0) / steps);
    return true;
}

bool T_Embeded_Decoder_PDF417::Find8BarsR(int level, int steps, int r0, int c0, int r1, int c1, int& outR,
                                          int& outC) {
    outR = r0, outC = c0;
    if (steps <= 0) return false;
    int* buf = Line();
    const int cap = 2 * (Size + 5);
    int mx = 0, mn = 255, posMax = 0, posMin = 0, phase = 0, count = 0;
    int darks[5] = {}, lights[5] = {}, darkCount = 0, lightCount = 0, darkPos = 0, lightPos = 0;
    int i = 0;
    // r1 - i (r1 - r0) / steps, truncated, and likewise the column.
    WalkSteps dr(static_cast<long long>(Sub) * (r1 - r0), steps),
        dc(static_cast<long long>(Sub) * (c1 - c0), steps);
    WalkPixels(r0, c0, r1, c1, [&](auto pixel) {
        for (; i < steps && i / Sub < cap; i += Sub, dr.Next(), dc.Next()) {
            const int v = pixel(r1 - dr.Value(), c1 - dc.Value());
            buf[i / Sub] = v;
            if (phase == 1) {
                if (v < mx - level / 2 && mx > mn + level) {
                    if (lightCount < 5) lights[lightCount++] = mx;
                    lightPos = posMax;
                    ++count, phase = 0, mn = mx;
                }
            } else if (v > mn + level / 2 && mn < mx - level) {
                if (darkCount < 5) darks[darkCount++] = mn;
                darkPos = posMin;
                ++count, phase = 1, mx = mn;
            }
            if (count == 10) break;
            if (v <= mn) mn = v, posMin = i / Sub;
            if (v >= mx) mx = v, posMax = i / Sub;
        }
    });
    SampleBudget -= i / Sub + 1;
    if (count < 10 || lightPos <= darkPos || darkPos < 17) return false;
    const int threshold = (darks[1] + darks[2] + darks[3] + lights[0] + lights[2]) / 5;
    long long position = static_cast<long long>(lightPos) * Sub;
    for (int p = darkPos; p < lightPos; ++p)
        if (buf[p] < threshold && threshold <= buf[p + 1])
            position = static_cast<long long>(p) * Sub + Sub * (buf[p] - threshold) / (buf[p] - buf[p + 1]);
    outR = static_cast<int>((position * r0 + (steps - position) * r1) / steps);
    outC = static_cast<int>((position * c0 + (steps - position) * c1) / steps);
    return true;
}

int T_Embeded_Decoder_PDF417::DecodeLevels17(float* minContrast) {
    Extreme ext[17];
    int count = 0;
    int s = -256;
    // Without a branch per level: whether a level turns the profile follows the levels, and a test on it
    // mispredicted often. A slot past the extremes is written and left.
    for (int k = 0; k <= 16; ++k) {
        const int d = k < 16 ? Levels17[k + 1] - Levels17[k] : -256;
        ext[count] = {Levels17[k], k};
        count += s * d < 0;
        s = d != 0 ? d : s;
    }
    // A flat or monotone profile has no threshold: no symbol character.
    if (count < 2) return 0;
    while (count > 8) {
        int at = 0, smallest = std::abs(ext[1].value - ext[0].value);
        for (int i = 1; i + 1 < count; ++i) {
            const int diff = std::abs(ext[i + 1].value - ext[i].value);
            if (diff < smallest) smallest = diff, at = i;
        }
        for (int i = at; i + 2 < count; ++i)
            ext[i] = ext[i + 2];
        count -= 2;
    }
    // Each module against the midpoint of the two extremes around it, without a branch: both tests
    // follow the levels and mispredicted often.
    int j = 1;
    int pattern = 0;
    for (int m = 2; m <= 16; ++m) {
        j += (m - 1 > ext[j].pos) & (j < count - 1);
        const int threshold = (ext[j].value + ext[j - 1].value) / 2;
        pattern |= static_cast<int>(Levels17[m - 1] <= threshold) << (16 - m);
    }
    if (minContrast != nullptr) {
        static constexpr int pairs[7][2] = {{1, 0}, {1, 2}, {3, 2}, {3, 4}, {5, 4}, {5, 6}, {7, 6}};
        for (const auto& p : pairs) {
            if (p[0] >= count || p[1] >= count) break;
            const float contrast = (LevelMax17[ext[p[0]].pos] - LevelMin17[ext[p[1]].pos]) / 2.55f;
            if (contrast > 0) SetMin(*minContrast, contrast);
        }
    }
    return pattern;
}

bool T_Embeded_Decoder_PDF417::GetRC_on_Corners(int& rows, int& columns, int& ecLevel) {
    ECCount = -1, DataCount = -1;
    if (CheckTerminated()) {
        ResultCode = -1;
        return false;
    }
    TCPOINT P0 = Corners.p[0];
    const TCPOINT P1 = Corners.p[1], P2 = Corners.p[2], P3 = Corners.p[3];
    const int H = static_cast<int>(norma(P1.row - P0.row, P1.col - P0.col));
    if (H < MinIndicatorHeight) return false;
    if (rowcolIn(static_cast<int>(P0.row), static_cast<int>(P0.col), 1)) {
        P0.row -= (P3.row - P0.row) / H;
        P0.col -= (P3.col - P0.col) / H;
    }
    const int n = std::clamp(2 * H, MinIndicatorLines, MaxIndicatorLines);
    const int steps = static_cast<int>(
        Sub * norma(P3.row + P2.row - P0.row - P1.row, P3.col + P2.col - P0.col - P1.col) / 2);
    const int level = BarCols->GetLevel();
    int groupVotes[30] = {}, remainderVotes[3] = {}, ecVotes[10] = {}, columnVotes[30] = {};
    int leftRow[MaxIndicatorLines] = {};
    auto sampleBetween = [&](int ar, int ac, int br, int bc) {
        const int hr = (br - ar) / 2, hc = (bc - ac) / 2;
        for (int k = 0; k < 17; ++k)
            Levels17[k] = SafePixel(((17 - k) * ar + k * br + hr) / 272, ((17 - k) * ac + k * bc + hc) / 272);
        int cluster = -1;
        const int value = GetCodePDF415(DecodeLevels17(nullptr), cluster);
        return std::make_pair(value, cluster);
    };
    for (int j = 0; j < n; ++j) {
        const int sr = Round(Sub * (P0.row + j * (P1.row - P0.row) / n));
        const int sc = Round(Sub * (P0.col + j * (P1.col - P0.col) / n));
        const int er = Round(Sub * (P3.row + j * (P2.row - P3.row) / n));
        const int ec = Round(Sub * (P3.col + j * (P2.col - P3.col) / n));
        int ar, ac, br, bc;
        if (rowcolIn(sr / Sub, sc / Sub, 2) && Find8Bars(level, steps, sr, sc, er, ec, ar, ac) &&
            rowcolIn(ar / Sub, ac / Sub, 1) && Find8Bars(level, steps, ar, ac, er, ec, br, bc)) {
            const auto [value, cluster] = sampleBetween(ar, ac, br, bc);
            if (value >= 0) {
                if (cluster == 0) groupVotes[value % 30]++;
                if (cluster == 3) remainderVotes[(value % 30) % 3]++, ecVotes[(value % 30) / 3]++;
                if (cluster == 6) columnVotes[value % 30]++;
                if (cluster >= 0) leftRow[j] = 3 * (value / 30) + 1 + cluster / 3;
            }
        }
        if (!CompactCandidate && rowcolIn(er / Sub, ec / Sub, 1) &&
            Find8BarsR(level, steps, sr, sc, er, ec, ar, ac)) {
            const auto [value, cluster] = sampleBetween(ar, ac, er, ec);
            if (value >= 0) {
                if (cluster == 3) groupVotes[value % 30]++;
                if (cluster == 6) remainderVotes[(value % 30) % 3]++, ecVotes[(value % 30) / 3]++;
                if (cluster == 0) columnVotes[value % 30]++;
            }
        }
        if (CheckTerminated()) {
            ResultCode = -1;
            return false;
        }
    }
    const int column = ArgMax(columnVotes, 30);
    const int group = ArgMax(groupVotes, 30);
    const int remainder = ArgMax(remainderVotes, 3);
    const int ec = ArgMax(ecVotes, 9);
    bool ok = column >= 0;
    if (ok) columns = column + 1;
    ok = ok && group >= 0 && remainder >= 0;
    if (ok) rows = 3 * group + remainder + 1;
    ok = ok && ec >= 0;
    if (ok) ecLevel = ec;
    // A symbol may hold 928 codewords (29 x 32, 16 x 58 and the like).
    ok = ok && rows * columns <= MaxSymbolCodewords;
    if (ok) {
        ECCount = 1 << (ecLevel + 1);
        DataCount = rows * columns - ECCount;
        ok = DataCount > 0;
    }
    if (!ok) {
        ResultCode = -12;
        return false;
    }
    CurrentGrade.ECCount = ECCount;
    Recalc.Clear(rows);
    if (!Options.Gauss) return true;
    if ((n / rows) / 3 > 4 && (n / rows) >= MinLinesPerRowForFit) {
        int runRow[MaxRuns], runFirst[MaxRuns], runCount[MaxRuns], runs = 0;
        for (int j = 0; j < n; ++j) {
            const int r = leftRow[j];
            if (r == 0 || r > rows) continue;
            if (runs > 0 && runRow[runs - 1] == r) {
                runCount[runs - 1]++;
            } else if (runs < MaxRuns) {
                runRow[runs] = r, runFirst[runs] = j, runCount[runs] = 1;
                ++runs;
            }
        }
        for (int k = 0; k < runs; ++k)
            if (runCount[k] >= MinRunLines) Recalc.AddLI(runRow[k], runFirst[k] + runCount[k] / 2, n);
        Recalc.RecalcDPI();
    }
    if (CheckTerminated()) {
        ResultCode = -1;
        return false;
    }
    return true;
}
