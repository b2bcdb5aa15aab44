#pragma once

// Rows of a 2D composite component (MicroPDF417 row structure, ISO/IEC 24728): the symbol sizes and
// CC-A variants, row address patterns (RAPs), the row layouts one scan line can show, the variants a
// row fits, the row of each codeword read, and the votes that gather codewords over many lines.

constexpr int M_Count = 51; // 34 MicroPDF417 sizes, then 17 CC-A variants
constexpr int M_FirstVariant = 34;
constexpr int rtCount = 8;
constexpr int MaxMicroPDFDeltaRow = 1; // two RAPs of one line lie at most one row apart
constexpr int kViMRows = 53;           // row numbers derived from RAPs run 0..52
constexpr int kViMColumns = 5;         // data columns 1..4

enum RowLayout { rtLWWCWWR, rtLWCWWR, rtLWWR, rtLWR, rtWCWWR, rtCWWR, rtLWWCW, rtLWCW };
enum Table1Column {
    T1_COLUMNS,
    T1_ROWS,
    T1_CODEWORDS,
    T1_EC,
    T1_DATA,
    T1_LEFT,
    T1_CENTRE,
    T1_RIGHT,
    T1_ROTATION
};

// ISO/IEC 24728:2006 Table 1 (sizes) and Table 10 (CC-A): the RAP numbers of row 0 and the rotation,
// the offset of the right RAP from the left one (64 stands for 12 modulo 52).
extern const int Table_1[M_Count][9];
inline constexpr int IxRot[6] = {0, 8, 16, 32, 48, 64};

// 1 with the RAP number and whether it is a centre pattern, from the five edge distances e0..e4 in
// modules; 0 and number -1 when they are no RAP.
int PDF417_RAP(int e0, int e1, int e2, int e3, int e4, bool& centre, int& number);
// The rotation index i (5 down to 0) and delta d (-1..1) with (L + IxRot[i]) = (R + d) modulo 52;
// rotation := IxRot[i]; -1 when none. The LC and CR forms use half the rotation.
int ValidRotLR(int L, int R, int& rotation, int& delta);
int ValidRotLC(int L, int C, int& rotation, int& delta);
int ValidRotCR(int C, int R, int& rotation, int& delta);
// The row step (-1, 0, +1) from a row of cluster index a to a codeword of cluster index b.
int DClust(int a, int b);

// One row layout as read on the current line.
struct TRowType {
    int first, last; // element indices of the row part; last: after the right RAP's closing bar
    int L;           // RAP numbers 1..52, -1 not read
    int cluster;     // expected cluster of the codewords: 0, 3 or 6
    int C, R;
    int rotIndex; // into IxRot, -1 none
    int variant;  // Table_1 row the row was last fitted to
    int tested;
    int votes;
    int score;
    int rowOffset;
    int unused[2];
    int delta;
    int slot[4][2];   // (value, cluster) of slots 1..4, -1 none
    float quality[7]; // left RAP, slot 1, slot 2, centre RAP, slot 3, slot 4, right RAP; -1 not measured
    int work[6];      // cluster index and row implied by the left, right and centre RAP

    void Clear();
    int Test(int columns);
    int Test();
    int Check(int columns);
    int TestMT_and_(int m);
    int IncRow(int column, int cluster);
    int Row(int column, int cluster) { return cluster < 0 ? -1 : IncRow(column, cluster); }
};

struct TSav {
    int first = -1, left = -1, valid = 0;
    void Clear() { first = left = -1, valid = 0; }
    bool operator==(const TSav& o) const { return first == o.first && left == o.left && valid == o.valid; }
};

// Codeword votes by row and data column: each cell keeps the code most lines read there.
struct T_ViM {
    int code[kViMRows][kViMColumns];
    int count[kViMRows][kViMColumns];
    void Clear();
    void SetCode(int row, int column, int value);
    int GetCode(int row, int column) const;
};

// The layouts of the current line, the variants its rows fit and the rows of the line that voted last.
// Process-wide: one composite read at a time.
extern TRowType RowTypes[rtCount];
extern int LineMatrixType[M_Count];
extern TSav MSav[rtCount];
void RowTypeClear();
