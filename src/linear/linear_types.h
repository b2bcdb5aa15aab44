#pragma once

#include <cstdint>

// Records shared by the stages of the linear engine.

// An image point.
struct AbsPos {
    int row;
    int col;
};

// A straight line through (x = column, y = row) with direction (dx, dy) in pixels.
struct TLine {
    int x;
    int y;
    float dx;
    float dy;
};

// One swing of a grey profile between a local minimum and a local maximum.
struct TBorder {
    float Pos;    // sample index where the swing crosses its middle level; -1 below the minimum swing
    int Contrast; // size of the swing in sample units
    int Rank;     // place among the weak borders, -1 when strong or below the minimum swing
    uint8_t Strong;
};

// One edge found along an image row or column by the bar search.
struct It_Pos_Wid {
    int Pos; // pixel index of the edge
    int Wid; // distance to the next edge
};

struct IndexPair {
    int a;
    int b;
};

// A candidate region of the block search: centre, direction across the bars and strength.
struct TScanlineInfo {
    int reserved;
    int Row;
    int Col;
    int DirRow; // larger component 256; both 0 for a one-block region
    int DirCol;
    int Score;
    int reserved2[4];
};

// A scored 24 x 24 block of the region search.
struct TBlockRecord {
    int score;
    int row;
    int col;
    int dirRow;
    int dirCol;
};

// Type codes of the linear symbologies; type n is enabled by mask bit 0x100 << n.
enum LinearType {
    LT_CODE128 = 1,
    LT_CODE39 = 2,
    LT_CODABAR = 3,
    LT_I25 = 4,
    LT_EAN13 = 5,
    LT_EAN8 = 6,
    LT_UPCE = 7,
    LT_POSTNET = 8,
    LT_IMB = 9,
    LT_PHARMA = 10,
    LT_RSS14 = 11,
    LT_RSS_LIMITED = 12,
    LT_RSS_EXPANDED = 13,
    LT_EAN13_ADDON = 14,
    LT_UPCE_ADDON = 15,
    LT_CODE93 = 16,
    LT_FOURSTATE = 17,
    LT_GS1_128 = 257, // what the Code 128 decoder answers for its GS1 form
};

constexpr int typeBit(int type) {
    return 0x100 << type;
}

constexpr int kDefaultTypeMask = 0x1C0FE00; // types 1 to 7, 14, 15 and 16
constexpr int kPostalMask = 0x2030000;      // PostNet, Intelligent Mail, four-state
constexpr int kDataBarMask = 0x380000;      // DataBar-14, Limited, Expanded
constexpr int kEanUpcMask = 0xC0E000;       // EAN-13/UPC-A, EAN-8, UPC-E and their add-on forms

// Reason codes of an image (RejReason) and of a result (RReason).
enum ReasonCode {
    RR_OK = 0,
    RR_NOTHING_READ = 1,
    RR_NOT_KEPT = 2,
    RR_RS_FAILED = 5,
    RR_CHECK_FAILED = 6,
    RR_NOT_CONFIRMED = 7,
    RR_NO_QUIET_ZONE = 8,
    RR_NO_COMPOSITE = 9,
};

// The largest image a linear decoder takes: the mark grid and the per-line buffers are sized for it.
constexpr int kMaxRows = 5000;
constexpr int kMaxCols = 8000;
