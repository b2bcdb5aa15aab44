/* Data Matrix (ECC 200) family: printed and dot-peen marks, either polarity, normal or mirrored. */
#ifndef ZEMBRA_DATAMATRIX_H
#define ZEMBRA_DATAMATRIX_H

#include "zembra/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Options of one options handle, passed by value; out-of-range fields are clamped at creation. */
typedef struct TDM_OptMode {
    int MaxSymbols;   /* 1..400 records per decode */
    int Polarity;     /* 1 dark on light, 2 light on dark, 3 both */
    int Mirror;       /* 1 normal, 2 mirrored, 3 both */
    int SearchEffort; /* 0..6 */
    int QualityMask; /* 1 axial non-uniformity, 2 print growth, 4 contrast, 8 grid, modulation, pattern damage
                      */
    int MarkingType; /* 0 printed, 1 dot-peen, 2 printed with fax smoothing, 3 printed then dot-peen */
    int TimeOut;     /* accepted, bounds nothing */
    int FilterMode;  /* 0 none, 1, 2, 3, 6 filters, 4 automatic, 5 dilation */
    int LocateMode;  /* 1 tolerant cell marking and L fit */
} TDM_OptMode;

typedef struct TDM_ImageInfo {
    int SymbolCount; /* records filled by the last decode */
    int Status;      /* 0 decoded; else stage reached by the best rejected candidate (1, 2, 3, 5) */
    int Timer1;      /* always 0 */
    int Reserved;
    int FilterChoice; /* filter chosen by FilterMode 4 (0, 1, 2) */
} TDM_ImageInfo;

/* ISO/IEC 15415 values; -1 until measured. Grades run from 4 (A) to 0 (F). */
typedef struct TDM_Quality {
    float SC;
    float AN;
    float GN;
    float FPD;
    float UEC;
    float PrintGrowth0;
    float PrintGrowth1;
    float SC_Grade;
    float AN_Grade;
    float GN_Grade;
    float FPD_Grade;
    float UEC_Grade;
    float MOD_Grade;
    float Decode_Grade;
    float Overall_Grade;
} TDM_Quality;

/* A corner in pixels of the caller's image. */
typedef struct TDM_Point {
    float Row;
    float Col;
} TDM_Point;

/* One symbol. Corners: 0 ends the solid side spanning the module rows, 1 is the vertex of the L,
   2 ends the other solid side, 3 is opposite 1. The symbology identifier ("]d1".."]d6", or "N/A")
   stands in the three bytes before Text; a NUL follows the Length bytes of Text. */
typedef struct TDM_Info {
    TDM_Point Corners[4];
    int Length;
    char* Text;
    int Corrected; /* corrected codewords; negative when not decoded */
    int SymbolRows;
    int SymbolCols;
    int StructTotal; /* 255 marks a reader-programming symbol */
    int StructPosition;
    int FileId1;
    int FileId2;
    int Mirrored;
    int DotPeen;
    int InkLevel; /* 0 dark modules, 255 light modules, 127 unknown */
    TDM_Quality Quality;
} TDM_Info;

ZEMBRA_API const char* GetDMVersion(void);

/* Limits: connect sizes of at most 98301 pixels a side and 8192 x 8192 pixels in all (larger requests
   are refused with null); images no larger than the connect size; any number of decoders, as memory
   allows; at most 32 options handles per decoder; a decode reports at most 400 symbols. */

/* Returns null until Connect_Total_Decoder ran, beyond the limits above, or when memory runs out. */
ZEMBRA_API void* Connect_DM_Decoder(int maxRows, int maxCols);
/* Frees the decoder and every options handle still made on it; sets *decoder to null. The handle itself
   in place of its address is refused (Delete_DM_Options alike). */
ZEMBRA_API void Disconnect_DM_Decoder(void** decoder);

/* Null for an invalid decoder, a 33rd handle on one decoder, or when memory runs out. */
ZEMBRA_API void* Create_DM_Options(void* decoder, TDM_OptMode options);
ZEMBRA_API void* Create_DM_OptionsP(void* decoder, int MaxSymbols, int Polarity, int Mirror, int SearchEffort,
                                    int QualityMask, int MarkingType, int TimeOut, int FilterMode,
                                    int LocateMode);
ZEMBRA_API void Delete_DM_Options(void** options);

/* Returns the records filled (0 none), or -1 for an invalid handle or an image under 36 x 36 pixels. */
ZEMBRA_API int DecodeDM_Bits(void* options, int rows, int cols, unsigned char** rowPointers);
ZEMBRA_API TDM_ImageInfo* GetDM_ImageInfo(void* options);
ZEMBRA_API TDM_OptMode* GetDM_OptMode(void* options);
/* Index 0 or below gives record 0; an index at or above SymbolCount gives null. */
ZEMBRA_API TDM_Info* GetDM_Info(void* options, int index);

#ifdef __cplusplus
}

/* Exported with C++ linkage. */
ZEMBRA_API const char* GetVersionDate_DM();
ZEMBRA_API const char* GetVersionTime_DM();
#endif

#endif
