/*
 * Declares the print-quality record of one PDF417 decode attempt, the grading curves and a
 * per-scan-line calculator. The decoder clears the record along with its codeword matrix, then
 * fills it while reading: EC count after the indicator votes, module-row ratio while sizing,
 * erasures and corrections after Reed-Solomon. T_Calc_Grade writes through the pointer that SetRef
 * stores.
 */
#pragma once

#include "PDF417/UTypesPointLines.h"
#include "zembra/pdf417.h"

class TBarCols_PDF417;

// Print-quality measurements of one decode attempt. Percent of full scale (255 = 100) unless noted;
// -1 means not measured.
struct T_Embeded_Grade {
    int DecodeGrade = 0;
    int RminLevel = -1, RmaxLevel = -1; // gray 0..255
    float Rmin = -1, Rmax = -1, Threshold = -1, SC = -1;
    float ECmin = -1, QuietZoneEC = -1;
    float MOD = -1;
    float ERNmax = -1, Defects = -1;
    float Decodability = -1;
    // Grid decoding stores width times rows over 17 times codewords per row times height, the
    // inverse of the aspect: an aspect of 0.4 gives 2.5, and a degenerate one gives 200.
    float ModuleRowRatio = -1;
    int ScanLevel = 0, ScanMode = 0;
    bool CornersKnown = false, RowsReversed = false;
    TPOINT GradeCorners[4];
    // Corrections holds the Reed-Solomon result, or the full EC count when erasures reach max(EC -
    // 10, 3 EC / 4) or decoding fails.
    int Corrections = -1, ECCount = -1, Erasures = -1;
    int Rows = -1, Columns = -1, ECLevel = -1;
    int Result = -1;

    void Clear();
    void CalcGT();
    void CopyTo(TPDF417_Quality& q);
};

float GradeUp100(float v, int a, int b, int c, int d);
float GradeDn100Eq(float v, int a, int b, int c, int d);
float GradeUp(float v, float t);

// Turns one scan-line profile into element measurements (non-uniformity, edge contrast, decodability).
class T_Calc_Grade {
  public:
    static constexpr int MaxElementSamples = 100;
    static constexpr int MaxElements = 300;

    T_Calc_Grade(T_Embeded_Grade* grade, TBarCols_PDF417* bars) { SetRef(grade, bars); }
    void SetRef(T_Embeded_Grade* grade, TBarCols_PDF417* bars) {
        Grade = grade;
        Bars = bars;
    }
    void CalcGradeAfter(int count, const int* profile);

  private:
    struct Element {
        int start, end;
        float first, last;
    };
    void SetThreshold();
    void SetDark(int position);
    void SetLight(int position);
    void SetCurrentLevel(float level);
    void CalcDefects();
    void CalcEdgeContrast();
    void CalcDecodability(int count);

    int SampleCount = 0;
    int StartPosition = 0;
    float Levels[MaxElementSamples] = {};
    Element Elements[MaxElements] = {};
    int ElementCount = 0;
    bool Dark = false, Light = false;
    float InteriorMin = 0, InteriorMax = 0;
    float PreviousExtreme = -1;
    T_Embeded_Grade* Grade = nullptr;
    TBarCols_PDF417* Bars = nullptr;
    float Threshold = 0, SC = 0;
};
