#pragma once

// ECC 200 codeword parser: strips the finder and alignment modules of a sampled module matrix,
// walks the codeword placement, corrects the interleaved Reed-Solomon blocks and converts the
// data codewords into text.

// Module matrix layout shared with the sampler: row 0 is the symbol's bottom row.
constexpr int DM_MAX_MODULES = 144;
constexpr int DM_MATRIX_STRIDE = 145;

// One row of the ECC 200 size table (ISO/IEC 16022:2006 Table 7).
struct TDMSymbolDef {
    int rows, cols;
    int regions;
    int regionRows, regionCols;
    int blocks;
    int dataPerBlock, eccPerBlock;
};

constexpr int DM_SYMBOL_DEF_COUNT = 30;
extern const TDMSymbolDef pECC_200_SymbolDef[DM_SYMBOL_DEF_COUNT];

// The size table's row for rows x cols, or null when the size is not an ECC 200 size.
const TDMSymbolDef* FindECC200Def(int rows, int cols);
bool isECC_200(int rows, int cols);

class TDMParser {
  public:
    // 144 x 144: 1558 data codewords at 0, 620 error-correction codewords at 1560.
    static constexpr int SaveSize = 2200;
    static constexpr int SaveEccOffset = 1560;
    // 2178 codewords of the largest symbol (132 x 132 mapping modules / 8), with slack for
    // the codewords a conversion may read past the data.
    static constexpr int CodewordCapacity = 2181;
    static constexpr int TextCapacity = 3200;
    // 255 codewords at most per block; 244 holds the largest ECC 200 block (218).
    static constexpr int BlockCapacity = 244;
    static constexpr int OriginCapacity = 4360;

    unsigned char SaveArea[SaveSize];
    int MappingRows, MappingCols;
    int DataPerBlock;
    int EccPerBlock;
    int BlockLength;
    int Blocks;
    int TotalData;
    int SymbolRows, SymbolCols;
    int RegionRows, RegionCols;
    int Regions;
    unsigned char MappingMatrix[DM_MAX_MODULES][DM_MAX_MODULES];
    unsigned char Codewords[CodewordCapacity];
    char Text[TextCapacity];
    int CodewordCount;
    int TextLength;
    int StructTotal, StructPosition, FileId1, FileId2;
    int ReaderProgramming;
    float UEC;
    unsigned char BlockBuffer[BlockCapacity];
    int CurCodeword, CurBit;
    // For codeword k and bit b (b = 0 the most significant): (row, column) of its module in
    // the module matrix.
    unsigned char ModuleOrigin[OriginCapacity][8][2];
    int RowMap[DM_MATRIX_STRIDE], ColMap[DM_MATRIX_STRIDE];
    const char* CodeSets[4];

    TDMParser();

    bool Make_ecc200_MappingMatrix(const bool (*grid)[DM_MATRIX_STRIDE], int rows, int cols);
    void ecc200();
    int modulebit(int row, int col);
    int utah(int row, int col);
    int corner1();
    int corner2();
    int corner3();
    int corner4();
    int corner(int shape); // one of the four corner shapes, 0 to 3
    int Reed_Solomon();
    void ConvertCharArray();

    int ConvertASCII(int& readIndex, int& writeIndex);
    int ConvertC40(int& readIndex, int& writeIndex);
    int ConvertText(int& readIndex, int& writeIndex);
    int ConvertANSIX12(int& readIndex, int& writeIndex);
    int ConvertTextOrC40(int mode, int& readIndex, int& writeIndex);
    int ConvertEDIFACT(int& readIndex, int& writeIndex);
    int ConvertBase256(int& readIndex, int& writeIndex);
    unsigned char UnRandom(int pos) const;

  private:
    bool isRead(int row, int col) const;
    void storeCodeword(int value);
    int attemptBlocks();
    bool emit(int& writeIndex, int byte);
    unsigned char codewordAt(int pos) const;
};
