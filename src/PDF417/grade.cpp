// Print-quality grading: the grade record, the profile grader, the grades of the quality block,
// saving and restoring attempts, and the scan lines laid across a decoded symbol.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "PDF417/decoder.h"

namespace {

// Gray levels run 0..255, so dividing by 2.55 gives percent reflectance; for example, 204 becomes
// 80.
constexpr float GrayPerPercent = 2.55f;
// Grade thresholds (percent) of ISO/IEC 15416 parameters as applied to PDF417 rows.
constexpr int SCThresholds[4] = {20, 40, 55, 70};
constexpr int MODThresholds[4] = {40, 50, 60, 70};
// Defects are graded downward: a lower value earns a higher grade.
constexpr int DefectThresholds[4] = {15, 20, 25, 30};
constexpr int DecodabilityThresholds[4] = {25, 37, 50, 62};
constexpr int UECThresholds[4] = {25, 37, 50, 62};
// Edge contrast is pass/fail: below 15 percent gives 0, anything else gives 4.
constexpr float ECminThreshold = 15;
// Elements of fewer samples give neither non-uniformity nor edge contrast.
constexpr int MinElementSamples = 5;
// Decodability needs this many elements on the line.
constexpr int MinDecodabilityElements = 8;
// Rows up to this many pixels high are graded on nine tilted lines, taller ones on eleven parallel ones.
constexpr float ShortRowPixels = 8;
constexpr int TallRowLines = 11;
// The eleven tall-row lines sit at offsets d = -5..5 times this fraction of a row, so they cover
// ±0.2 row around the row's middle.
constexpr float TallRowSpacing = 0.04f;
// Rows graded when the record has no row count, and the most rows graded.
constexpr int DefaultGradeRows = 10;
// More rows than this makes Test_Grade_Afrter return before grading any row.
constexpr int MaxGradeRows = 90;
// Quiet-zone scans cross the start pattern's wide bar at its modules 1..4, reaching this far beyond.
constexpr int QuietReach = 4;
// Quiet-zone lines shorter than this many pixels are skipped.
constexpr int MinQuietScan = 8;

int Percent100(float v) {
    return static_cast<int>(std::floor(100 * v + 0.5f));
}

} // namespace

float GradeUp100(float v, int a, int b, int c, int d) {
    if (v < 0) return -1;
    const int x = Percent100(v);
    if (x < 100 * a) return 0;
    if (x < 100 * b) return 1;
    if (x < 100 * c) return 2;
    if (x < 100 * d) return 3;
    return 4;
}

// Lower is better, and a value on a threshold still earns the better grade. Defects 15.00 gives 4,
// while 15.01 gives 3.
float GradeDn100Eq(float v, int a, int b, int c, int d) {
    if (v < 0) return -1;
    const int x = Percent100(v);
    if (x <= 100 * a) return 4;
    if (x <= 100 * b) return 3;
    if (x <= 100 * c) return 2;
    if (x <= 100 * d) return 1;
    return 0;
}

// Pass/fail: 4 at or above t, 0 below it, and -1 when unmeasured.
float GradeUp(float v, float t) {
    return v < 0 ? -1 : (v < t ? 0 : 4);
}

// -1 marks every measured or derived value as unknown; only DecodeGrade starts at 0.
void T_Embeded_Grade::Clear() {
    DecodeGrade = 0;
    Rmin = Rmax = Threshold = SC = ECmin = QuietZoneEC = MOD = ERNmax = Defects = Decodability =
        ModuleRowRatio = -1;
    RminLevel = RmaxLevel = Corrections = ECCount = Erasures = Rows = Columns = ECLevel = Result = -1;
    CornersKnown = RowsReversed = false;
}

// Derives percent values from the measured gray levels and fills only the values still unknown.
// Example: RminLevel 51 and RmaxLevel 204 give Rmin 20, Rmax 80, SC 60 and Threshold 50; an ERNmax
// of 9 then gives Defects 15. A quiet-zone contrast below ECmin replaces ECmin, and MOD is
// recomputed from it.
void T_Embeded_Grade::CalcGT() {
    if (RminLevel >= 0 && RmaxLevel >= 0) {
        Rmin = RminLevel / GrayPerPercent;
        Rmax = std::min(RmaxLevel / GrayPerPercent, 100.0f);
    }
    if (Rmin >= 0 && Rmax >= 0) {
        SC = Rmax - Rmin;
        Threshold = (Rmin + Rmax) / 2;
    }
    if (ERNmax >= 0 && SC > 0) Defects = 100 * ERNmax / SC;
    if (QuietZoneEC >= 0 && ECmin > QuietZoneEC && SC > 0) {
        ECmin = QuietZoneEC;
        MOD = std::min(100 * ECmin / SC, 100.0f);
    }
    if (MOD < 0 && SC > 0 && ECmin >= 0) MOD = 100 * ECmin / SC;
    if (MOD > 100) MOD = 100;
}

// Runs CalcGT first so the derived values are current. MOD, Defects, Decodability and UEC are
// reported as fractions, while the thresholds are applied in percent. This also rewrites the
// record's own Decodability to the value clipped at 100.
void T_Embeded_Grade::CopyTo(TPDF417_Quality& q) {
    CalcGT();
    q.DecodeGrade = static_cast<float>(DecodeGrade);
    q.SC = SC;
    q.GlobalThreshold = Threshold;
    q.Rmin = Rmin;
    q.Rmax = Rmax;
    q.ECmin = ECmin;
    q.MOD = MOD * 0.01f;
    q.Defects = Defects * 0.01f;
    q.Decodability = Decodability > 100 ? 1.0f : (Decodability >= 0 ? Decodability * 0.01f : -1);
    if (q.Decodability < 0) {
        q.DecodabilityGrade = -1;
        Decodability = -1;
    } else {
        Decodability = q.Decodability * 100;
        q.DecodabilityGrade = GradeUp100(Decodability, DecodabilityThresholds[0], DecodabilityThresholds[1],
                                         DecodabilityThresholds[2], DecodabilityThresholds[3]);
    }
    if (Rmin < 0 || Rmax < 0)
        q.RminGrade = -1;
    else
        q.RminGrade = Round(200 * Rmin) <= Round(100 * Rmax) ? 4 : 0;
    q.SCGrade = GradeUp100(SC, SCThresholds[0], SCThresholds[1], SCThresholds[2], SCThresholds[3]);
    q.MODGrade = GradeUp100(MOD, MODThresholds[0], MODThresholds[1], MODThresholds[2], MODThresholds[3]);
    q.DefectsGrade = GradeDn100Eq(Defects, DefectThresholds[0], DefectThresholds[1], DefectThresholds[2],
                                  DefectThresholds[3]);
    q.ECminGrade = GradeUp(ECmin, ECminThreshold);
    if (Corrections >= 0 && ECCount > 0 && Erasures >= 0) {
        // Each error costs two EC codewords and each erasure one. Example: ECCount 64, Erasures 4
        // and Corrections 10 give 6 errors, u = 64 − 4 − 12 = 48, and UEC 0.75, which grades 4.
        const int errors = Corrections - Erasures;
        const int u = ECCount - Erasures - 2 * errors;
        q.UEC = u < 0 || errors < 0 || Erasures < 0 ? 0 : static_cast<float>(u) / ECCount;
    } else {
        q.UEC = -1;
    }
    q.UECGrade =
        GradeUp100(q.UEC * 100, UECThresholds[0], UECThresholds[1], UECThresholds[2], UECThresholds[3]);
    q.ModuleRowRatio = ModuleRowRatio;
    // Starts above the highest grade so that the first measured grade sets the overall value.
    float overall = 5;
    for (float g : {q.DecodeGrade, q.SCGrade, q.RminGrade, q.ECminGrade, q.MODGrade, q.DefectsGrade,
                    q.DecodabilityGrade, q.UECGrade})
        SetMinGrade(overall, g);
    q.OverallGrade = overall;
}

void T_Calc_Grade::SetThreshold() {
    Grade->CalcGT();
    Threshold = Grade->Threshold;
    SC = Grade->SC;
}

// Opens a new dark element at position and forgets the previous element's samples.
void T_Calc_Grade::SetDark(int position) {
    Dark = true, Light = false;
    SampleCount = 0;
    StartPosition = position;
    SetThreshold();
}

void T_Calc_Grade::SetLight(int position) {
    Light = true, Dark = false;
    SampleCount = 0;
    StartPosition = position;
    SetThreshold();
}

// When the buffer is full, the last slot is overwritten, so Levels[SampleCount-1] always holds the
// newest sample.
void T_Calc_Grade::SetCurrentLevel(float level) {
    if (SampleCount < MaxElementSamples)
        Levels[SampleCount++] = level;
    else
        Levels[MaxElementSamples - 1] = level;
}

// Records the finished element's span and its end levels. For elements of at least 5 samples, it
// then trims the falling and rising edges so that only the interior counts. Dark example: levels
// 60,40,20,25,18,30,55 give lo = 2 and hi = 4, so the interior is 20,25 and ERN is 5. Fewer than
// two interior samples gives ERN 0.
void T_Calc_Grade::CalcDefects() {
    const int n = SampleCount;
    if (n <= 0) return;
    if (ElementCount < MaxElements)
        Elements[ElementCount++] = {StartPosition, StartPosition + n - 1, Levels[0], Levels[n - 1]};
    if (n < MinElementSamples) return;
    int lo = 0, hi = n - 1;
    if (Dark) {
        while (lo + 1 < n && Levels[lo + 1] <= Levels[lo])
            ++lo;
        while (hi - 1 >= 0 && Levels[hi - 1] <= Levels[hi])
            --hi;
    } else {
        while (lo + 1 < n && Levels[lo + 1] >= Levels[lo])
            ++lo;
        while (hi - 1 >= 0 && Levels[hi - 1] >= Levels[hi])
            --hi;
    }
    float ern = 0;
    if (hi - lo >= 2) {
        InteriorMin = *std::min_element(Levels + lo, Levels + hi);
        InteriorMax = *std::max_element(Levels + lo, Levels + hi);
        ern = InteriorMax - InteriorMin;
    } else {
        InteriorMin = InteriorMax = Levels[std::min(lo, n - 1)];
    }
    SetMaxGrade(Grade->ERNmax, ern);
    if (Grade->ECmin < 0) CalcEdgeContrast();
}

// Contrast is measured between this element's interior extreme and the previous element's opposite
// extreme. A PreviousExtreme of -1 means there is no earlier element.
void T_Calc_Grade::CalcEdgeContrast() {
    if (Dark) {
        if (PreviousExtreme >= 0 && PreviousExtreme - InteriorMin >= 0)
            SetMinGrade(Grade->ECmin, PreviousExtreme - InteriorMin);
        PreviousExtreme = InteriorMin;
    } else {
        if (PreviousExtreme >= 0 && InteriorMax - PreviousExtreme >= 0)
            SetMinGrade(Grade->ECmin, InteriorMax - PreviousExtreme);
        PreviousExtreme = InteriorMax;
    }
}

void T_Calc_Grade::CalcDecodability(int count) {
    if (Grade->Columns < 1 || ElementCount < MinDecodabilityElements) return;
    // Estimated pixels per module: the line's span divided by 17·(Columns+3).
    const float X = static_cast<float>(count) / 17 / (Grade->Columns + 3);
    if (X <= 0) return;
    float previousEdge = 0;
    for (int k = 0; k <= ElementCount - 3; ++k) {
        // Each edge is the midpoint between an element's last sample and the next element's first
        // sample. Widths are measured between consecutive edges, so the first width appears at k =
        // 1.
        const float edge = (Elements[k].end + Elements[k + 1].start) / 2.0f;
        if (k >= 1) {
            const float w = (edge - previousEdge) / X;
            float m = 17;
            for (int j = 0; j <= 15; ++j)
                m = std::min(m, std::fabs(j + 0.5f - w));
            SetMinGrade(Grade->Decodability, 200 * m);
        }
        previousEdge = edge;
    }
}

// profile holds gray levels 0..255. Leading light samples are skipped; if the line ends dark, its
// trailing dark run is excluded. A sample exactly at the threshold counts as dark. The element
// still open at e is never passed to CalcDefects.
void T_Calc_Grade::CalcGradeAfter(int count, const int* profile) {
    Dark = Light = false;
    SampleCount = 0;
    StartPosition = 0;
    ElementCount = 0;
    PreviousExtreme = -1;
    SetThreshold();
    if (count <= 0) return;
    auto level = [&](int i) { return profile[i] / GrayPerPercent; };
    int s = 0;
    while (s + 1 < count && level(s) > Threshold && level(s + 1) > Threshold)
        ++s;
    int e = count - 1;
    if (level(count - 1) < Threshold) {
        e = count - 1;
        while (e - 1 >= 0 && level(e - 1) < Threshold)
            --e;
    }
    for (int i = s; i < e; ++i) {
        const float l = level(i);
        if (Dark) {
            if (l > Threshold) {
                CalcDefects();
                SetLight(i);
            }
        } else if (Light) {
            if (l <= Threshold) {
                CalcDefects();
                SetDark(i);
            }
        } else if (l > Threshold) {
            SetLight(i);
        } else {
            SetDark(i);
        }
        SetCurrentLevel(l);
    }
    CalcDecodability(e - s + 1);
}

void T_Embeded_Decoder_PDF417::Sav_Grade() {
    if (CurrentGrade.ScanLevel == 0 || SavedGradeCount >= SavedGradeCapacity) return;
    CurrentGrade.Result = ResultCode;
    // When corners were found but decoding returned -1, the result becomes -7 if rows, columns and
    // EC level are known, and -12 otherwise.
    if (CornersKnown && ResultCode == -1)
        CurrentGrade.Result = Rows > 0 && Columns > 0 && ECLevel >= 0 ? -7 : -12;
    SavedGrades[SavedGradeCount++] = CurrentGrade;
}

// Each saved attempt is compared against the current best, which may already have been replaced.
// Preference goes in this order: known corners, a known correction count, fewer corrections, known
// rows, known columns, then a known EC level. The chosen record's values are then copied back into
// the decoder.
void T_Embeded_Decoder_PDF417::Rest_Grade() {
    T_Embeded_Grade& G = CurrentGrade;
    for (int i = 0; i < SavedGradeCount; ++i) {
        const T_Embeded_Grade& S = SavedGrades[i];
        bool take = false;
        if (!S.CornersKnown && G.CornersKnown) {
            take = false;
        } else if (S.CornersKnown && !G.CornersKnown) {
            take = true;
        } else if (S.Corrections < 0 && G.Corrections >= 0) {
            take = false;
        } else if (S.Corrections >= 0 && G.Corrections < 0) {
            take = true;
        } else if (S.Corrections >= 0 && G.Corrections >= 0 && S.Corrections != G.Corrections) {
            take = S.Corrections < G.Corrections;
        } else if (S.Rows < 0 && G.Rows > 0) {
            take = false;
        } else if (S.Rows > 0 && G.Rows < 0) {
            take = true;
        } else if (S.Columns < 0 && G.Columns > 0) {
            take = false;
        } else if (S.Columns > 0 && G.Columns < 0) {
            take = true;
        } else if (S.ECLevel < 0 && G.ECLevel > 0) {
            take = false;
        } else {
            take = S.ECLevel >= 1 && G.ECLevel < 0;
        }
        if (take) G = S;
    }
    if (G.CornersKnown)
        for (int k = 0; k < 4; ++k)
            ReportCorners.p[k] = {G.GradeCorners[k].x, G.GradeCorners[k].y};
    CornersKnown = G.CornersKnown;
    Rows = G.Rows;
    Columns = G.Columns;
    ECLevel = G.ECLevel;
    Corrections = G.Corrections;
    ResultCode = G.Result;
}

void T_Embeded_Decoder_PDF417::StopGrading() {
    Grading = false;
    Options.CalcGrade = false;
}

void T_Embeded_Decoder_PDF417::Test_Grade_Line(int r1, int c1, int r2, int c2, int n) {
    // n samples are taken along the line into the Line() buffer, and the resulting profile is
    // graded.
    const int count = ScanOneRow(r1, c1, r2, c2, n, Line());
    if (count > 0) GradeCalc->CalcGradeAfter(count, Line());
}

void T_Embeded_Decoder_PDF417::Test_Grade_Afrter() {
    if (!Grading) return;
    SampleMode = 0;
    T_Embeded_Grade& G = CurrentGrade;
    if (CheckTerminated()) {
        StopGrading();
        G.Clear();
        return;
    }
    if (!CornersKnown) return;
    G.Decodability = -1;
    const TCPOINT P0 = Corners.p[0], P1 = Corners.p[1], P2 = Corners.p[2], P3 = Corners.p[3];
    // The row count comes from the record; below 3 rows, 10 are assumed.
    const int N = G.Rows >= 3 ? G.Rows : DefaultGradeRows;
    if (N > MaxGradeRows) return;
    // These are per-row steps down the left edge (P0→P1) and the right edge (P3→P2); h is the
    // largest step component, roughly the row height in pixels.
    const float sLr = (P1.row - P0.row) / N, sLc = (P1.col - P0.col) / N;
    const float sRr = (P2.row - P3.row) / N, sRc = (P2.col - P3.col) / N;
    const float h = std::max({std::fabs(sLr), std::fabs(sLc), std::fabs(sRr), std::fabs(sRc)});
    auto line = [&](float ta, float tb) {
        const int sr = Round(P0.row + sLr * ta), sc = Round(P0.col + sLc * ta);
        const int er = Round(P3.row + sRr * tb), ec = Round(P3.col + sRc * tb);
        // The sample count is the larger of the pixel spans, which gives about one sample per
        // pixel along the major axis.
        Test_Grade_Line(sr, sc, er, ec, std::max(std::abs(sc - ec), std::abs(sr - er)));
    };
    T_Embeded_Grade& A = RowGradeA;
    T_Embeded_Grade& B = RowGradeB;
    for (int i = 0; i < N; ++i) {
        if (h <= 0) return;
        // B collects this row's lines. A carries the running worst-row values, because G receives
        // A's values at the end of each row.
        A = G;
        B = G;
        if (h <= ShortRowPixels) {
            // Nine lines through the row's middle, with each end shifted by 0, +1 or −1 pixel (a/h
            // in rows). The best line wins: the smallest ERNmax and the largest Decodability.
            for (int a : {0, 1, -1})
                for (int b : {0, 1, -1}) {
                    G.ERNmax = -1, G.Decodability = -1;
                    line(a / h + 0.5f + i, b / h + 0.5f + i);
                    SetMinGrade(B.ERNmax, G.ERNmax);
                    SetMaxGrade(B.Decodability, G.Decodability);
                    if (CheckTerminated()) {
                        StopGrading();
                        G.Clear();
                        return;
                    }
                }
        } else {
            for (int d = -5; d <= 5; ++d) {
                G.ERNmax = -1, G.Decodability = -1;
                const float t = i + 0.5f + TallRowSpacing * d;
                line(t, t);
                LineGrades[d + 5] = G;
            }
            // Tall rows average their eleven parallel lines; any line without a value is left out
            // of the average.
            B.ERNmax = -1, B.Decodability = -1;
            float sumD = 0, sumE = 0;
            int nD = 0, nE = 0;
            for (int k = 0; k < TallRowLines; ++k) {
                if (LineGrades[k].Decodability >= 0) sumD += LineGrades[k].Decodability, ++nD;
                if (LineGrades[k].ERNmax >= 0) sumE += LineGrades[k].ERNmax, ++nE;
            }
            if (nD > 0) B.Decodability = sumD / nD;
            if (nE > 0) B.ERNmax = sumE / nE;
        }
        // Across rows the worst row counts: the largest ERNmax and the smallest Decodability.
        SetMaxGrade(A.ERNmax, B.ERNmax);
        SetMinGrade(A.Decodability, B.Decodability);
        G.ERNmax = A.ERNmax;
        G.Decodability = A.Decodability;
        if (CheckTerminated()) {
            StopGrading();
            G.Clear();
            return;
        }
    }
    TNCORNERS c;
    for (int k = 0; k < 4; ++k)
        c.p[k] = Corners.p[k];
    c.width = Corners.width;
    Test_Grade_Afrter_QZoneUpDown(c);
}

void T_Embeded_Decoder_PDF417::Test_Grade_Afrter_QZoneUpDown(TNCORNERS corners) {
    T_Embeded_Grade& G = CurrentGrade;
    // Symbol width in modules, so k/L steps k modules along the top and bottom edges.
    const float L = (G.Columns + 3) * 17.0f;
    if (L <= 0) return;
    const TCPOINT P0 = corners.p[0], P1 = corners.p[1], P2 = corners.p[2], P3 = corners.p[3];
    for (int k = 1; k <= 4; ++k) {
        const float Tr = P0.row + k * (P3.row - P0.row) / L, Tc = P0.col + k * (P3.col - P0.col) / L;
        const float Br = P1.row + k * (P2.row - P1.row) / L, Bc = P1.col + k * (P2.col - P1.col) / L;
        const int n = static_cast<int>(norma(Br - Tr, Bc - Tc));
        if (n < MinQuietScan) continue;
        const float ur = (Br - Tr) / n, uc = (Bc - Tc) / n;
        auto inside = [&](int s) { return rowcolIn(Round(Tr + s * ur), Round(Tc + s * uc), 1); };
        // Each scan is extended QuietReach pixels beyond both edges and then clipped to the image.
        // If the clipping reaches the line's middle, the scan is dropped.
        int s = -QuietReach, e = n + QuietReach;
        while (s <= n / 2 && !inside(s))
            ++s;
        while (e >= n / 2 && !inside(e))
            --e;
        if (s > n / 2 || e < n / 2) continue;
        const int m = ScanOneRow(Round(Tr + s * ur), Round(Tc + s * uc), Round(Tr + e * ur),
                                 Round(Tc + e * uc), e - s, Line());
        if (CheckTerminated()) {
            StopGrading();
            return;
        }
        if (m <= 0) continue;
        const int* buf = Line();
        const int hi = *std::max_element(buf, buf + m), lo = *std::min_element(buf, buf + m);
        // The threshold is midway between the line's darkest and lightest samples.
        const int threshold = (lo + hi) / 2;
        auto measure = [&](int from, int step) {
            // Walks the light quiet-zone run, keeping its maximum, and then the dark bar run,
            // keeping its minimum. The contrast between them, in percent, can lower QuietZoneEC.
            int qz = -1, bar = 256, i = from;
            for (; i >= 0 && i < m && buf[i] >= threshold; i += step)
                qz = std::max(qz, buf[i]);
            for (; i >= 0 && i < m && buf[i] <= threshold; i += step)
                bar = std::min(bar, buf[i]);
            if (qz >= 0 && bar < qz) SetMinGrade(G.QuietZoneEC, (qz - bar) / GrayPerPercent);
        };
        // Only an end that actually reaches beyond the symbol edge holds quiet zone to measure.
        if (s < 0) measure(0, 1);
        if (CheckTerminated()) {
            StopGrading();
            return;
        }
        if (e > n) measure(m - 1, -1);
        if (CheckTerminated()) {
            StopGrading();
            return;
        }
    }
}
