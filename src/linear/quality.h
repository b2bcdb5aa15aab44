#pragma once

#include <cstdint>

// ISO/IEC 15416 parameters of one scan line; a value record and a grade record share the layout.
struct LINEAR_Q {
    float Decode; // 4 decoded, 0 elements found but not decoded, -1 not measured
    float SC;
    float Rmin;
    float Rmax;
    float GT;
    float ECmin;
    float MOD;
    float Defects;
    float Decodability;
    float Overall;
    float EdgeLow;
    float EdgeHigh;
    float ERNmax;
};

// One inspection line of a result.
struct SCAN_LINE {
    uint16_t X1, Y1, X2, Y2; // first and last symbol edge, column then row, in reading order
    uint8_t QuietZoneOk;
    uint8_t CheckSumOk;
    uint16_t Length;
    char Text[256]; // Length bytes are valid; no terminator is guaranteed
};

struct IndexValue {
    int index;
    int value;
};

constexpr int kMaxResults = 100;
constexpr int kInspectLines = 10;
constexpr int kMaxPeaks = 8000; // one per border of the edge search, which holds 8000

// Confirmation flags of a read accepted with reservations.
enum ConfirmFlag { NOT_QUIET_ZONE = 1, NOT_CONFIRMED = 2, CHECKSUM_FAILED = 4 };

// Grading and confirmation records of every result of the current image, and the work lists of the
// line being measured.
struct ParamQuality {
    int Rmin, Rmax; // reflectance range of the line being measured, 0..1275
    SCAN_LINE ScanLines[kMaxResults][kInspectLines];
    LINEAR_Q Values[kMaxResults][kInspectLines];
    LINEAR_Q Grades[kMaxResults][kInspectLines];
    LINEAR_Q Average[kMaxResults];
    int BestLine[kMaxResults];
    int Current;

    // The best read accepted with reservations.
    SCAN_LINE CandLines[kInspectLines];
    LINEAR_Q CandValues;
    LINEAR_Q CandGrades;
    LINEAR_Q CandAverage;
    int CandFlags;
    int CandType;
    int CandLine;
    int CandCorners[8];

    IndexValue Peaks[kMaxPeaks]; // local extrema of the current profile, in profile order (graded only)
    int PeakCount;
    IndexValue ElemPeak[kMaxPeaks]; // per element: maximum of a space, minimum of a bar
    int ElemCount;
    IndexValue ElemOpp[kMaxPeaks]; // per element: the opposite extreme

    void init(int r);
    void initBest();
    static void initStruct(LINEAR_Q& q);
    static void initStruct(SCAN_LINE& s);

    void fill_SCAN(int line, bool quietZoneOk, bool checkOk, int X1, int Y1, int X2, int Y2, const char* text,
                   int len);
    void fill_QUAL(int decode, float decodability, int line);
    void fill_QUAL_PN(int decode, float decodability, int line);
    void average();
    // `reach`: the most the inspection lines can lie apart in a crop a few rows high, or -1.
    int confirmdecode(int type, int checkMode, const int* corners, int bars, int reach = -1);

    int make_ECmin(int& high, int& low) const;
    int make_ERNmax() const;
    void fill_l_quality(int decode, float decodability, int line);
    void fill_g_l_quality(int line);
    static int round_value(float v);

    // Records of line `line` of the current result, for the DataBar driver.
    LINEAR_Q get_l_quality(int line) const { return Values[Current][clampLine(line)]; }
    void put_l_quality(const LINEAR_Q& q, int line) { Values[Current][clampLine(line)] = q; }
    SCAN_LINE get_scan_line(int line) const { return ScanLines[Current][clampLine(line)]; }
    void put_scan_line(const SCAN_LINE& s, int line) { ScanLines[Current][clampLine(line)] = s; }
    static int clampLine(int line) { return line < 0 ? 0 : line >= kInspectLines ? kInspectLines - 1 : line; }

    void addPeak(int index, int value) {
        if (PeakCount < kMaxPeaks) Peaks[PeakCount++] = {index, value};
    }
};
