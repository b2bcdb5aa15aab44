#pragma once

// Value types of the PDF417 finder and reader: weighted points, point lists, chained line segments,
// line lists with and without their reading orientation, and corner records. Coordinates are
// (row, column) of the working orientation unless a record says otherwise.
#include <cmath>
#include <memory>

struct TPOINT_WW;

struct TPOINT {
    float x = 0; // row (scan line)
    float y = 0; // column (position along the line)
    float w = 0; // weight: a pattern width
    TPOINT() = default;
    TPOINT(float row, float col) : x(row), y(col) {}
    TPOINT(float row, float col, float weight) : x(row), y(col), w(weight) {}
    TPOINT& operator=(const TPOINT_WW& p);
};

struct TPOINT_WW {
    float x = 0;
    float y = 0;
    TPOINT_WW& operator=(const TPOINT& p) {
        x = p.x;
        y = p.y;
        return *this;
    }
};

inline TPOINT& TPOINT::operator=(const TPOINT_WW& p) {
    x = p.x;
    y = p.y;
    w = 0;
    return *this;
}

// Hit and line lists hold 500 entries: more start or stop hits than that in one orientation are dropped.
constexpr int PointListCapacity = 500;

struct T_POINTS {
    int Capacity = 0;
    int Count = 0;
    std::unique_ptr<TPOINT[]> Items;
    T_POINTS() { Clear(PointListCapacity); }
    void Clear(int n);
    void Clear() { Count = 0; }
    bool Add(float x, float y, float w);
};

struct TVECTOR {
    bool RowSet = false, Row2Set = false, ColSet = false, Col2Set = false;
    float Row = 0, Col = 0, Row2 = 0, Col2 = 0;
    float WidthSum = 0;
    int PointCount = 0;

    void setRow(float v) { Row = v, RowSet = true; }
    void setCol(float v) { Col = v, ColSet = true; }
    void setRow2(float v) { Row2 = v, Row2Set = true; }
    void setCol2(float v) { Col2 = v, Col2Set = true; }
    void setHig(float h) {
        if (RowSet) setRow2(Row + h);
    }
    void setWid(float w) {
        if (ColSet) setCol2(Col + w);
    }
    void setLeftTop(const TPOINT& p) {
        setRow(p.x), setCol(p.y);
        WidthSum = p.w;
        PointCount = 1;
    }
    void setRightBottom(const TPOINT& p) {
        setRow2(p.x), setCol2(p.y);
        WidthSum += p.w;
        PointCount += 1;
    }
    float getRow() const { return Row; }
    float getCol() const { return Col; }
    float getRow2() const { return Row2; }
    float getCol2() const { return Col2; }
    float getHig() const { return RowSet && Row2Set ? Row2 - Row : 0; }
    float getWid() const { return ColSet && Col2Set ? Col2 - Col : 0; }
    float getMaxWidth() const { return RowSet && Row2Set && PointCount >= 1 ? WidthSum / PointCount : 0; }
    TPOINT getLeftTop() const { return TPOINT(Row, Col); }
    TPOINT getRightBottom() const { return TPOINT(Row2, Col2); }
    void Correct() { RowSet = Row2Set = ColSet = Col2Set = true; }
    void Init() { *this = TVECTOR(); }
    bool operator==(const TVECTOR& o) const;
};

struct T_VECTORS {
    int Capacity = 0;
    std::unique_ptr<TVECTOR[]> Items; // Capacity committed lines plus the working line after them
    int Count = 0;
    T_VECTORS() { Clear(PointListCapacity); }
    void Clear(int n);
    void Clear() { Count = 0; }
    void InitLast() { Items[Count].Init(); }
    TVECTOR& Last() { return Items[Count]; }
    void CorrectLast() { Items[Count].Correct(); }
    bool Add();
    TVECTOR& operator[](int i);
    void SortLines_H();
};

struct T_TM_VECTOR {
    int TTransp = 0;
    int TMirrors = 0;
    TVECTOR line;
    int Pair = -1;
};

struct T_TM_VECTORS {
    int Capacity = 0;
    std::unique_ptr<T_TM_VECTOR[]> Items;
    int Count = 0;
    T_TM_VECTORS() { Clear(PointListCapacity); }
    void Clear(int n);
    void Clear() { Count = 0; }
    bool Add(int transp, int mirror, const TVECTOR& line);
    T_TM_VECTOR& operator[](int i);
};

struct TCPOINT {
    float row = 0;
    float col = 0;
};

struct TCORNERS {
    TCPOINT p[4];
    float width = 0;
};

struct TNCORNERS {
    TCPOINT p[4];
    float width = 0;
    // p3 := p0 + (b, a), p2 := p1 + (b, a) as (row, column) offsets.
    void RecalcTruncatedRightCorner(float a, float b) {
        p[3] = {p[0].row + b, p[0].col + a};
        p[2] = {p[1].row + b, p[1].col + a};
    }
};

// p0, p1: start and end of the left (start-pattern) line; p3, p2: start and end of the right line.
struct T_TM_CORNERS {
    TCPOINT p[4];
    float width = 0; // 17 modules in pixels
    int TTransp = 0;
    int TMirrors = 0;
    void SetLeft(const TVECTOR& l) {
        p[0] = {l.Row, l.Col};
        p[1] = {l.Row2, l.Col2};
    }
    void SetRight(const TVECTOR& l) {
        p[3] = {l.Row, l.Col};
        p[2] = {l.Row2, l.Col2};
    }
};

inline float norma(float a, float b) {
    return std::sqrt(a * a + b * b);
}
inline float norma(float x1, float y1, float x2, float y2) {
    return norma(x1 - x2, y1 - y2);
}
template <typename T> inline void SetMax(T& v, T x) {
    if (x > v) v = x;
}
template <typename T> inline void SetMin(T& v, T x) {
    if (x < v) v = x;
}
template <typename T> inline void SetMaxGrade(T& v, T x) {
    if (x > v) v = x;
}
// An unset (negative) value takes x; a set one only a smaller value that is itself set.
template <typename T> inline void SetMinGrade(T& v, T x) {
    if (v < 0 || (x >= 0 && x < v)) v = x;
}
template <typename T> inline void SetMinMax(T& v, T lo, T hi) {
    if (lo > v)
        v = lo;
    else if (v > hi)
        v = hi;
}
inline int Round(int v) {
    return v;
}
inline int Round(float v) {
    return static_cast<int>(std::floor(v + 0.5f));
}
inline int Round(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}
inline int Abs(int v) {
    return v < 0 ? -v : v;
}
inline float Abs(float v) {
    return std::fabs(v);
}
