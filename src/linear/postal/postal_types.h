#pragma once

#include <cstdint>

#include "linear/linear_types.h"

// Records of the postal and four-state decoders that live in the linear engine.

constexpr int kMaxPostalBars = 100; // four-state symbols have 10..99 bars
constexpr int kExtentsPN = 71;      // bars measured by the PostNet line correction
constexpr int kExtentsIMB = 100;    // bars measured by the four-state line corrections

// The best run of evenly spaced bars a segmenter found: its first and last bar ends and their pitch.
struct TSegment {
    int row1, col1;
    int row2, col2;
    int pitch;
};

// How far one bar on a trial line reaches to either side of it.
struct TBarExtent {
    int row, col;
    int extentUp, extentDown;
};

// Fill stack room: cell coordinates fit 16 bits, and one pop can push three beyond its own slot.
constexpr int kInkStack = 1000;
constexpr int kInkStackLimit = 996;
// A box of at most 20000 pixels clamped into the largest image: (H + 1)(W + 1) <= 20000 + H + W + 1.
constexpr int kInkBoxArea = 20000;
constexpr int kInkMapRoom = kInkBoxArea + 1 + kMaxRows + kMaxCols;

struct TForBarInks {
    int16_t stackRow[kInkStack];
    int16_t stackCol[kInkStack];
    int inkThreshold[kMaxPostalBars];
    int inkCount[kMaxPostalBars];
    int inkMax[kMaxPostalBars];
    int inkMin[kMaxPostalBars];
    float cellPitch[kMaxPostalBars];
    int QF[kMaxPostalBars];
    uint8_t visited[kInkMapRoom];

    void RecalcQF(float h, int i);
    void CalcMinMax(unsigned char state, int i);
};

// The four outline lines of a four-state symbol (left, bottom, right, top) as normalised triples, and
// its corners as (column, row).
struct TOutline {
    double line[4][3];
    bool sidesAgree, capsAgree;
    int corner[4][2];
};

// Lines a x + b y + c = 0 with a^2 + b^2 = 1 and c <= 0; points are (x = column, y = row).
int LineAprox(const int (*points)[2], int n, double& a, double& b, double& c);
int LineAprox(const int (*points)[2], int n, double* abc);
void getCoeff(double x1, double y1, double x2, double y2, double* abc);
int getCrossPoint(double x1, double y1, double x2, double y2, const double* abc, double& x, double& y);
