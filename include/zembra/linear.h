/* Linear family: 1D symbols, GS1 DataBar with composites, postal and four-state codes. */
#ifndef ZEMBRA_LINEAR_H
#define ZEMBRA_LINEAR_H

#include "zembra/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Options of one linear handle. Out-of-range values are clamped at every decode; the handle keeps them
   as given. */
typedef struct TL_OptMode {
    int Count;         /* most symbols to report, 1..100 (default 1) */
    int TypeCode;      /* one type code, or a mask of type bits 0x100 << type; <= 0 the default set */
    int Reserved;      /* not read */
    int ParamQ;        /* 1: grade every result after ISO/IEC 15416 */
    int CheckSumI25;   /* 1: Interleaved 2 of 5 carries a check digit */
    int CheckSumC39;   /* 1: Code 39 carries a check character */
    int QuietZone;     /* 4..18 narrowest elements; -1 the per-symbology widths */
    int SmartMode;     /* 0 exact element counts; > 0 bound of the start search; < 0 search anywhere */
    int EC_Factor;     /* Intelligent Mail error tolerance */
    int PharmacodeDir; /* 0..5 */
    int ScanDir;       /* 1 horizontal lines, 0 vertical, 2 both. A line is laid across the bars where
                          it meets them, so rows read symbols whose bars lie within 45 degrees of
                          vertical (turned up to 45 degrees either way, or upside down), columns those
                          within 45 degrees of horizontal, and both every angle. Not read by the
                          postal types, whose one line follows their row of bars at any angle. */
    int ScanStep;      /* 1..20 pixels between scan lines; lines up to 16 px apart (every second at 8)
                          are read whole, the lines between only where a neighbour met bar-like runs.
                          It sets how short across the lines a symbol may be, not its angle */
    int CheckSumCB;    /* 1: Codabar carries a check digit */
    int FullASCII;     /* 1: Code 39 full-ASCII */
    int ColBeg;        /* region of interest; -1 the whole image */
    int ColEnd;
    int RowBeg;
    int RowEnd;
    int TADFNum; /* four-state bar count 20..99; 99 any */
    int Color;   /* 2: light bars on a dark ground (four-state only) */
} TL_OptMode;

/* The DataBar types (11, 12, 13, with their composites) are read along the direction of each candidate
   region the block search finds, at any angle: they read over the whole circle. */

typedef struct TL_ImageInfo {
    int Count;     /* results of the last decode */
    int RejReason; /* 0 read, 1 nothing read, 2 read but not kept, 5 four-state correction failed,
                      6 check failed, 7 not confirmed, 9 DataBar without its composite */
    int BReason;   /* always 0 */
} TL_ImageInfo;

/* One inspection line of a result. */
typedef struct LINEAR_SCAN_LINE {
    unsigned short X1, Y1, X2, Y2; /* first and last symbol edge, column then row, in reading order */
    unsigned char Best;            /* 1 on the result's best line */
    unsigned char QuietZoneOk;
    unsigned char CheckSumOk;
    unsigned char Length;
    char* Text;
} LINEAR_SCAN_LINE;

/* ISO/IEC 15416 parameters of a result: values and grades (4 = A .. 0 = F) of its best line, then the
   grades averaged over its decoded lines. All 0 when grading was off. */
typedef struct LINEAR_QUALITY {
    float Decode, SC, Rmin, Rmax, GT, ECmin, MOD, Defects, Decodability;
    float DecodeGrade, SCGrade, RminGrade, GTGrade, ECminGrade, MODGrade, DefectsGrade, DecodabilityGrade,
        OverallGrade;
    float AvgDecodeGrade, AvgSCGrade, AvgRminGrade, AvgGTGrade, AvgECminGrade, AvgMODGrade, AvgDefectsGrade,
        AvgDecodabilityGrade, AvgOverallGrade;
} LINEAR_QUALITY;

/* Bar measurements of an Intelligent Mail or four-state symbol, one record per decoder. */
typedef struct LINEAR_POSTAL {
    int countT, countA, countD, countF;
    float barWidth[100];
    float spaceWidth[100];
    float barPitch[100];
    float barLength[100];
    float lengthT[100];
    float lengthA[100];
    float lengthD[100];
    float lengthF[100];
    float barAngle[100];
    char barLetter[100];
    int barCol[100];
    int barRow[100];
    float BarRefl[100];     /* grey level of bar i */
    float SpaceRefl[100];   /* grey level of the light element before bar i */
    float SpaceLow[100];    /* the darker light neighbour of bar i */
    float BarContrast[100]; /* SpaceLow - BarRefl */
    float bottomOffset[100];
    int inkPercent[100];
    int inkLowGrade[100];
    int inkHighGrade[100];
    int qzStepsLeft, qzStepsRight, qzStepsTop, qzStepsBottom;
    int qzGradeLeft, qzGradeRight, qzGradeTop, qzGradeBottom;
    int barCount;
} LINEAR_POSTAL;

/* One symbol found by the last decode. */
typedef struct TL_Info {
    unsigned short
        RReason; /* 0 clean, 6 check failed, 7 not confirmed, 8 quiet zone missing, 9 no composite */
    unsigned short Rects[8]; /* four corners, row then column */
    unsigned short Btype;    /* type code */
    unsigned char BestLine;  /* 0..9 */
    unsigned char Length;
    char* ResDecode; /* the text; its three-character symbology identifier stands just before it */
    LINEAR_SCAN_LINE ScanLine[10];
    LINEAR_QUALITY Quality;
    LINEAR_POSTAL* BarInfo;
} TL_Info;

/* Limits: images of at most 5000 rows and 8000 columns (a larger one decodes nothing); any number of
   decoders and of options handles per decoder, as memory allows; a decode reports at most 100 symbols. */

/* Opens a decoder and answers its first options handle (null before Connect_Total_Decoder). */
ZEMBRA_API void* Connect_L_Decoder(int reserved1, int reserved2);
/* Another options handle on the decoder of `handle`; null for an invalid handle. */
ZEMBRA_API void* Create_L_Options(void* handle, TL_OptMode options);
/* Option 1000 only; 0 done, 100 invalid handle or option. */
ZEMBRA_API int Set_L_Addition_Option(void* handle, int option, int value);
/* -1 invalid handle; 1 when a symbol was found, else 0. */
ZEMBRA_API int Decode_L_Bits(void* handle, int rows, int cols, unsigned char** rowPointers);
ZEMBRA_API TL_ImageInfo* GetL_ImageInfo(void* handle);
/* Record `index` of the last decode, 0 .. Count-1 of the last GetL_ImageInfo; null otherwise. */
ZEMBRA_API TL_Info* GetL_Info(void* handle, int index);
/* Deleting the last handle of a decoder frees the decoder too. */
ZEMBRA_API void Delete_L_Options(void* handle);
/* Frees the decoder of `handle` with every handle made on it. */
ZEMBRA_API void Disconnect_L_Decoder(void* handle);
ZEMBRA_API const char* Get_L_Version(void);
ZEMBRA_API const char* GetVersionDate_L(void);
ZEMBRA_API const char* GetVersionTime_L(void);

#ifdef __cplusplus
}
#endif

#endif
