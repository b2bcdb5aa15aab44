// ECC 200 module placement: from the sampled module matrix to codewords in placement order.
#include "datamatrix/TDMParser.h"

#include <cstring>

// Checked against ISO/IEC 16022:2006 Table 7. The 144 x 144 row's last two blocks carry one
// data codeword less (155).
const TDMSymbolDef pECC_200_SymbolDef[DM_SYMBOL_DEF_COUNT] = {
    {10, 10, 1, 8, 8, 1, 3, 5},         {12, 12, 1, 10, 10, 1, 5, 7},
    {14, 14, 1, 12, 12, 1, 8, 10},      {16, 16, 1, 14, 14, 1, 12, 12},
    {18, 18, 1, 16, 16, 1, 18, 14},     {20, 20, 1, 18, 18, 1, 22, 18},
    {22, 22, 1, 20, 20, 1, 30, 20},     {24, 24, 1, 22, 22, 1, 36, 24},
    {26, 26, 1, 24, 24, 1, 44, 28},     {32, 32, 4, 14, 14, 1, 62, 36},
    {36, 36, 4, 16, 16, 1, 86, 42},     {40, 40, 4, 18, 18, 1, 114, 48},
    {44, 44, 4, 20, 20, 1, 144, 56},    {48, 48, 4, 22, 22, 1, 174, 68},
    {52, 52, 4, 24, 24, 2, 102, 42},    {64, 64, 16, 14, 14, 2, 140, 56},
    {72, 72, 16, 16, 16, 4, 92, 36},    {80, 80, 16, 18, 18, 4, 114, 48},
    {88, 88, 16, 20, 20, 4, 144, 56},   {96, 96, 16, 22, 22, 4, 174, 68},
    {104, 104, 16, 24, 24, 6, 136, 56}, {120, 120, 36, 18, 18, 6, 175, 68},
    {132, 132, 36, 20, 20, 8, 163, 62}, {144, 144, 36, 22, 22, 10, 156, 62},
    {8, 18, 1, 6, 16, 1, 5, 7},         {8, 32, 2, 6, 14, 1, 10, 11},
    {12, 26, 1, 10, 24, 1, 16, 14},     {12, 36, 2, 10, 16, 1, 22, 18},
    {16, 36, 2, 14, 16, 1, 32, 24},     {16, 48, 2, 14, 22, 1, 49, 28},
};

const TDMSymbolDef* FindECC200Def(int rows, int cols) {
    for (const TDMSymbolDef& d : pECC_200_SymbolDef)
        if (d.rows == rows && d.cols == cols) return &d;
    return nullptr;
}

bool isECC_200(int rows, int cols) {
    return FindECC200Def(rows, cols) != nullptr;
}

TDMParser::TDMParser() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

namespace {

// Keeps the rows (columns) of a grid that are not finder or alignment lines: every data region
// is framed by one solid and one alternating line.
int mapLines(int count, int regionSize, int* map) {
    int kept = 0;
    for (int i = 0; i < count && i < DM_MATRIX_STRIDE; ++i) {
        const int inRegion = i % (regionSize + 2);
        if (inRegion != 0 && inRegion != regionSize + 1) map[kept++] = i;
    }
    return kept;
}

constexpr unsigned char kRead = 255;

} // namespace

bool TDMParser::Make_ecc200_MappingMatrix(const bool (*grid)[DM_MATRIX_STRIDE], int rows, int cols) {
    const TDMSymbolDef* def = FindECC200Def(rows, cols);
    SymbolRows = rows;
    SymbolCols = cols;
    if (!def) {
        RegionRows = RegionCols = Regions = 0;
        DataPerBlock = EccPerBlock = BlockLength = Blocks = TotalData = 0;
        MappingRows = MappingCols = 0;
        return true;
    }
    RegionRows = def->regionRows;
    RegionCols = def->regionCols;
    Regions = def->regions;
    DataPerBlock = def->dataPerBlock;
    EccPerBlock = def->eccPerBlock;
    BlockLength = DataPerBlock + EccPerBlock;
    Blocks = def->blocks;
    TotalData = Blocks * DataPerBlock - (Blocks == 10 ? 2 : 0);
    MappingRows = mapLines(rows, RegionRows, RowMap);
    MappingCols = mapLines(cols, RegionCols, ColMap);
    for (int r = 0; r < MappingRows; ++r)
        for (int c = 0; c < MappingCols; ++c)
            MappingMatrix[r][c] = grid[RowMap[r]][ColMap[c]] ? 1 : 0;
    return true;
}

// The walk counts rows from the top; the mapping matrix stores the bottom row first. A position
// outside the matrix counts as read, so the sweeps never place a codeword there.
bool TDMParser::isRead(int row, int col) const {
    if (row < 0 || row >= MappingRows || col < 0 || col >= MappingCols) return true;
    return MappingMatrix[MappingRows - 1 - row][col] == kRead;
}

int TDMParser::modulebit(int row, int col) {
    const int nrow = MappingRows;
    const int ncol = MappingCols;
    if (row < 0) {
        row += nrow;
        col += 4 - ((nrow + 4) % 8);
    }
    if (col < 0) {
        col += ncol;
        row += 4 - ((ncol + 4) % 8);
    }
    if (row < 0 || row >= nrow || col < 0 || col >= ncol) return 0;
    const int mrow = nrow - 1 - row;
    unsigned char& module = MappingMatrix[mrow][col];
    const int bit = module != 0 ? 1 : 0;
    module = kRead;
    if (CurCodeword < OriginCapacity && CurBit < 8) {
        ModuleOrigin[CurCodeword][CurBit][0] = static_cast<unsigned char>(RowMap[mrow]);
        ModuleOrigin[CurCodeword][CurBit][1] = static_cast<unsigned char>(ColMap[col]);
    }
    ++CurBit;
    return bit;
}

void TDMParser::storeCodeword(int value) {
    if (CurCodeword < CodewordCapacity) Codewords[CurCodeword] = static_cast<unsigned char>(value);
    ++CurCodeword;
}

int TDMParser::utah(int row, int col) {
    // The standard module shape: two modules of the row two above, three of the row above, three of
    // its own row, ending at (row, col).
    static constexpr int shape[8][2] = {{-2, -2}, {-2, -1}, {-1, -2}, {-1, -1},
                                        {-1, 0},  {0, -2},  {0, -1},  {0, 0}};
    CurBit = 0;
    int v = 0;
    for (const auto& cell : shape)
        v = (v << 1) | modulebit(row + cell[0], col + cell[1]);
    return v;
}

namespace {

// The four corner shapes of ISO/IEC 16022 Annex F, first module first; a negative coordinate counts
// from the far end of the mapping matrix (-1 is the last row or column).
constexpr int cornerShapes[4][8][2] = {
    {{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}},
    {{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}},
    {{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}},
    {{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}},
};

} // namespace

int TDMParser::corner(int shape) {
    CurBit = 0;
    int v = 0;
    for (const auto& cell : cornerShapes[shape]) {
        const int row = cell[0] < 0 ? MappingRows + cell[0] : cell[0];
        const int col = cell[1] < 0 ? MappingCols + cell[1] : cell[1];
        v = (v << 1) | modulebit(row, col);
    }
    return v;
}

int TDMParser::corner1() {
    return corner(0);
}

int TDMParser::corner2() {
    return corner(1);
}

int TDMParser::corner3() {
    return corner(2);
}

int TDMParser::corner4() {
    return corner(3);
}

void TDMParser::ecc200() {
    std::memset(Codewords, 0, sizeof(Codewords));
    std::memset(ModuleOrigin, 0, sizeof(ModuleOrigin));
    CurCodeword = 0;
    CodewordCount = 0;
    const int nrow = MappingRows;
    const int ncol = MappingCols;
    if (nrow <= 0 || ncol <= 0) return;
    int row = 4;
    int col = 0;
    do {
        if (row == nrow && col == 0) storeCodeword(corner1());
        if (row == nrow - 2 && col == 0 && ncol % 4 != 0) storeCodeword(corner2());
        if (row == nrow - 2 && col == 0 && ncol % 8 == 4) storeCodeword(corner3());
        if (row == nrow + 4 && col == 2 && ncol % 8 == 0) storeCodeword(corner4());
        do {
            if (row < nrow && col >= 0 && !isRead(row, col)) storeCodeword(utah(row, col));
            row -= 2;
            col += 2;
        } while (row >= 0 && col < ncol);
        row += 1;
        col += 3;
        do {
            if (row >= 0 && col < ncol && !isRead(row, col)) storeCodeword(utah(row, col));
            row += 2;
            col -= 2;
        } while (row < nrow && col >= 0);
        row += 3;
        col += 1;
    } while (row < nrow || col < ncol);
    CodewordCount = CurCodeword < CodewordCapacity ? CurCodeword : CodewordCapacity;
}
