#pragma once

#include "linear/linear_types.h"
#include "linear/quality.h"

constexpr int kRssSlots = 100;      // finders and characters of one line: 11 finders + 22 characters fit
constexpr int kRssLengths = 26;     // vote records by symbol length: Expanded holds 4 to 22 characters
constexpr int kRssChars = 26;       // characters of one vote record or row record
constexpr int kRssKeys = 12;        // finders of one Expanded row: a symbol has at most 11
constexpr int kNewCrossMax = 512;   // row-end shifts kept for turning the crossing direction
constexpr int kStackedRows = 67;    // row outlines of one symbol and its component (a 44-row component fits)
constexpr int kStackedQLines = 100; // graded crossing lines of one symbol
// The module width of a row read without a flank varies by this factor at most between its finders and
// characters: a few percent across a tilted row, a fifth and more between parts of other print.
constexpr float kTrimmedSpread = 1.15f;
// The ends of a run (in the order of its widths) that a row reader had read without a flank whose space
// was no wider than a guard space.
constexpr uint8_t kNarrowFlankFirst = 1, kNarrowFlankLast = 2;

// The characters read on one row: their widths in modules (in each character's reading order) and
// module widths in pixels.
struct T_Search_RSS_E_w {
    int widths[kRssChars][16];
    float module[kRssChars];
};

// Characters of a symbol voted over the rows read on many lines.
struct T_Search_RSS_E_ww {
    int value[kRssChars];
    int votes[kRssChars];
    int widths[kRssChars][16];
    float module[kRssChars];

    // Merges `count` characters of `row` into positions first .. first + count - 1: a position keeps
    // the value most lines agree on, and the widths and module of the read it last took.
    void CopyRes(int first, int count, const int* values, const T_Search_RSS_E_w& row, int elements);
};

// Quality records of the graded crossing lines of one symbol.
struct TStackedQ {
    int count;
    LINEAR_Q lines[kStackedQLines] = {};
    int current;
    int rowA;
    int rowB;

    TStackedQ() { Clear(); }
    void Clear() {
        count = 0;
        current = 0;
        rowA = rowB = -1;
    }
    void SetQuality(const LINEAR_Q& q) { lines[count] = q; }
    // The last record is overwritten once the stack is full.
    void IncIndex() {
        if (count < kStackedQLines - 1) ++count;
    }
    bool GetQuality(LINEAR_Q& q, int i) const {
        if (count == 0 || i < 0 || i >= count) return false;
        q = lines[i];
        return true;
    }
};

// A straight line a x + b y + c = 0 (x column, y row), scaled by `factor` to unit normal, with the
// range of signed distances of the points measured against it.
struct T_Line {
    float a, b, c, factor, min, max;
};

// Outlines of the rows of one stacked symbol and of its composite component, the crossing line of
// its region and the fitted outline of the whole.
struct TStackedCorners {
    AbsPos corners[kStackedRows][4];
    int patterns[kStackedRows][kRssKeys];
    int patternLength[kStackedRows];
    int noise[kStackedRows]; // contrast level of the line the row was read on
    int rowCount;
    int crossIndex; // rows from here on belong to the composite component
    TScanlineInfo cross;
    int s1, s2;
    T_Line lines[2];

    void Clear() {
        rowCount = 0;
        crossIndex = 0;
        for (int& n : patternLength)
            n = 0;
    }
    void Clear2() {
        rowCount = 0;
        crossIndex = 0;
    }
    AbsPos* LastCorners() { return corners[rowCount]; }
    void SetNoise(int value) { noise[rowCount] = value; }
    void SetPatt(const int* keys, bool, int noiseLevel);
    // The last entry is overwritten once the list is full.
    void IncIndex() {
        if (rowCount < kStackedRows - 1) ++rowCount;
    }
    void SetCross(const TScanlineInfo& line) {
        cross = line;
        crossIndex = rowCount;
    }
    void CalcRminmax(int row, int corner, T_Line& line) const;
    void RecalcCorners(int* out);
};
