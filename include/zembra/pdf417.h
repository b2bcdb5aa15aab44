/* PDF417 family: PDF417 symbols in four reading orientations, Macro PDF417, GS1 composite data, grades. */
#ifndef ZEMBRA_PDF417_H
#define ZEMBRA_PDF417_H

#include <stdint.h>

#include "zembra/common.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* Result codes (ErrorCode of TPDF417_ImageInfo and TPDF417_Info). */
#define PDF417_OK 0
#define PDF417_Rectangle_Error (-1)
#define PDF417_ColCount_Error (-4)
#define PDF417_RowCount_Error (-5)
#define PDF417_ECCodeword_Error (-6)
#define PDF417_ErasuresLimit_Error (-7)
#define PDF417_RS_Error (-8)
#define PDF417_CharEncodation_Error (-9)
#define PDF417_StartPattern_Error (-10)
#define PDF417_StopPattern_Error (-11)
#define PDF417_Indicators_Error (-12)
#define PDF417_Geometry_Error (-13)
#define PDF417_NOMEMORY (-99)
#define PDF417_UNKNOWN (-100)
#define PDF417_DISCONNECTED (-200)

/* Option numbers of PDF417_SetOptions / PDF417_GetOptions. */
#define PDF417_Property_MaxSymbolCount 0
#define PDF417_Property_SpeedMode 1
#define PDF417_Property_CalcGrade 2
#define PDF417_Property_DirectMode 3
#define PDF417_Property_CurveMode 4
#define PDF417_Property_CorrectTMode 5
#define PDF417_Property_TimeOut 6
#define PDF417_Property_Gauss 7
#define PDF417_Property_Voting 8
#define PDF417_Property_Compact 9
#define PDF417_Property_Binarize 10
#define PDF417_Property_ScanStep 11
#define PDF417_Property_TestValue 90
#define PDF417_Property_Debug 99
#define PDF417_Property_SpeedMode_Max 2
#define PDF417_Property_CalcGrade_Max 1
#define PDF417_Property_DirectMode_Max 3
#define PDF417_Property_CurveMode_Max 3
#define PDF417_Property_CorrectTMode_Max 5

/* SpeedMode values */
#define SP_Robust 0
#define SP_Fast 1
#define SP_Smart 2
/* CalcGrade values */
#define CG_No 0
#define CG_Yes 1
/* DirectMode values: reading orientations tried */
#define DM_LeftRight 0
#define DM_Horizontal 1
#define DM_All 2
#define DM_Vertical 3

/* The older seven-field options record taken by Create_PDF417_Options. */
typedef struct TPDF417_OptMode {
    int32_t MaxSymbolCount;
    int32_t SpeedMode;
    int32_t CalcGrade;
    int32_t DirectMode;
    int32_t PreFilter; /* -1: 2 x 2 maximum, 1: 2 x 2 minimum filter of the caller's rows; other: none */
    int32_t TimeOut;   /* milliseconds, 0 none */
    int32_t ScanStep;
} TPDF417_OptMode;

/* The full options record of a handle (set one option at a time with PDF417_SetOptions). */
typedef struct TPDF417_Embedded_OptMode {
    int32_t MaxSymbolCount; /* most symbols reported by one decode */
    int32_t SpeedMode;      /* SP_Robust, SP_Fast, SP_Smart */
    bool CalcGrade;
    int32_t TimeOut;      /* milliseconds, 0 none; a negative value stops at the first check */
    int32_t DirectMode;   /* DM_* */
    int32_t CurveMode;    /* 0..3: codeword sampling variants */
    int32_t CorrectTMode; /* 0..5: effort of the column-boundary refinement */
    bool Gauss;           /* fitted row positions and the second grid pass */
    bool Voting;          /* codeword voting over shifted samples */
    int32_t ScanStep;     /* pixels between finder scan lines */
    int32_t PreFilter;
    bool Compact;  /* also look for compact symbols */
    bool Binarize; /* stored only */
} TPDF417_Embedded_OptMode;

/* Print-quality values (percent unless noted) and grades 4 (A) .. 0 (F); -1 not measured (all of them in
   a failure record of no attempt). */
typedef struct TPDF417_Quality {
    float SC;
    float Rmin;
    float Rmax;
    float GlobalThreshold;
    float ECmin;
    float MOD;          /* fraction */
    float Defects;      /* fraction */
    float Decodability; /* fraction, at most 1 */
    float ModuleRowRatio;
    float UEC; /* fraction */
    float DecodeGrade;
    float SCGrade;
    float RminGrade;
    float ECminGrade;
    float MODGrade;
    float DefectsGrade;
    float DecodabilityGrade;
    float UECGrade;
    float OverallGrade; /* lowest of the grades above that were measured; -1 in a record of no attempt */
    float Reserved;
} TPDF417_Quality;

typedef struct TPDF417_ImageInfo {
    int32_t SymbolCount; /* 0 when the time limit interrupted the decode */
    int32_t ErrorCode;   /* 0 when a symbol was reported, else the code of the attempt that got furthest */
    const char* ErrorText;
    int32_t BreakReason; /* 0 all inspected, 1 time limit reached, 2 terminated: the decode's work budget
                            ran out before every candidate was read (what was read is reported) */
    const char* BreakReasonText;
} TPDF417_ImageInfo;

typedef struct TPDF417_Info {
    int32_t ErrorCode;
    int32_t SymbolCorners[8]; /* four (row, column) pairs, clamped into the image */
    int32_t CornersKnown;
    int32_t Corrections; /* corrected codewords; EC count when correction failed; -1 not determined */
    int32_t Columns;     /* data columns, -1 not determined */
    int32_t Rows;        /* -1 not determined */
    const char* ErrorText;
    int32_t ECLevel; /* 0..8, -1 not determined */
    int32_t DataLength;
    char* Data;  /* null unless ErrorCode is 0; valid until the next decode or cleanup on the handle */
    char* Data2; /* the same as Data */
    TPDF417_Quality Quality;
} TPDF417_Info;

/* Null before Connect_Total_Decoder or when memory runs out. a, b: largest image rows and columns
   (5000 when not positive). The first connect sets the process-wide default options. */
ZEMBRA_API void* Connect_PDF417_Decoder(int a, int b);
/* A further handle on the same engine with its own options and results. */
ZEMBRA_API void* Create_PDF417_Options(void* handle, TPDF417_OptMode options);
/* -99 for an invalid handle; else the number of symbols reported. With PreFilter -1 or 1 the caller's
   rows are filtered in place. */
ZEMBRA_API int Decode_PDF417_Bits(void* handle, int rows, int cols, unsigned char** rowPointers);
ZEMBRA_API int DecodePDF417_Bits(void* handle, int rows, int cols, unsigned char** rowPointers);
ZEMBRA_API TPDF417_ImageInfo* GetPDF417_ImageInfo(void* handle);
/* index <= 0: the first record (the failure record when nothing was reported); null at or past the count. */
ZEMBRA_API TPDF417_Info* GetPDF417_Info(void* handle, int index);
/* Frees the handle (never its engine) and sets *handleRef to null. The handle itself in place of its
   address is refused (Disconnect_PDF417_Decoder alike). */
ZEMBRA_API void Delete_PDF417_Options(void** handleRef);
/* Frees the engine and every handle made on it; all of them are refused from then on. */
ZEMBRA_API void Disconnect_PDF417_Decoder(void** handleRef);

#ifdef __cplusplus
}

class T_Embeded_Decoder_PDF417;

ZEMBRA_API bool Connect_EmbeddedPDF417_Decoder(int a, int b, T_Embeded_Decoder_PDF417** engineRef,
                                               void** handleRef);
ZEMBRA_API void PDF417_SetOptions(void* handle, int property, int value);
ZEMBRA_API int PDF417_GetOptions(void* handle, int property);
ZEMBRA_API void PDF417_Embedded_SetOptions(TPDF417_Embedded_OptMode& options, int property, int value);
ZEMBRA_API int PDF417_Embedded_GetOptions(TPDF417_Embedded_OptMode& options, int property);
ZEMBRA_API int PDF417_Options_DecodeBitsF1(void* handle, int rows, int cols, unsigned char* buffer);
ZEMBRA_API int PDF417_Options_ResultLevel(void* handle);
ZEMBRA_API bool PDF417_Options_Cleanup(void* handle);
ZEMBRA_API const char* DLLComment();
ZEMBRA_API void* PDF417_Options_Create(void* handle, TPDF417_OptMode options);
ZEMBRA_API void PDF417_Options_Delete(void** handleRef);
ZEMBRA_API int PDF417_Options_DecodeBitsF(void* handle, int rows, int cols, unsigned char** rowPointers);
ZEMBRA_API TPDF417_ImageInfo* PDF417_Options_ImageInfo(void* handle);
ZEMBRA_API TPDF417_Info* PDF417_Options_Info(void* handle, int index);
#endif

#endif
