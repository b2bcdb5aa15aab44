/* QR Code and Micro QR family. */
#ifndef ZEMBRA_QR_H
#define ZEMBRA_QR_H

#include <stdint.h>

#include "zembra/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Most symbols one decode can report (the size limit of MaxSymbols). */
#define LimitQRCount 10

/* Options of one options handle; validated when the handle is created. */
typedef struct TQR_OptMode {
    int32_t MaxSymbols;   /* 1..10 */
    int32_t Polarity;     /* 1 dark on light, 2 light on dark, 3 both */
    int32_t Mirror;       /* 1 normal, 2 mirrored, 3 both */
    int32_t Reserved1;    /* always 0 */
    int32_t QualityMask;  /* 0 no grading, else 0xFFFF */
    int32_t Reserved2;    /* always 0 */
    int32_t TimeOut;      /* handed to the timer, bounds nothing */
    int32_t AutoFilter;   /* 1 sharpens the caller's image before the search */
    int32_t SymbolKinds;  /* 0 QR Code, 1 Micro QR, 2 both */
    int32_t GeometryMode; /* 1 alternative candidate and outline tolerances */
} TQR_OptMode;

/* What the last decode through one options handle found. */
typedef struct TQR_ImageInfo {
    int32_t SymbolCount; /* records filled */
    int32_t Status;      /* 0 decoded, 1 image refused, 2 nothing found, 3 geometry, 4 Reed-Solomon,
                            5 bad data stream, 10 structured append */
    int32_t Timer1;
    int32_t Timer2;
    int32_t Timer3;
    int32_t Timer4;
} TQR_ImageInfo;

/* ISO/IEC 15415 values and grades (4 = A .. 0 = F); written only when QualityMask is set. */
typedef struct TQR_Quality {
    float SymbolContrast;     /* percent of 255 */
    float AxialNonUniformity; /* rounded to hundredths */
    float GridNonUniformity;  /* modules, rounded to hundredths */
    float UnusedErrorCorrection;
    float SymbolContrastGrade;
    float AxialNonUniformityGrade;
    float GridNonUniformityGrade;
    float UnusedErrorCorrectionGrade;
    float ModulationGrade;
    float FixedPatternDamageGrade;
    float FormatInfoGrade;
    float VersionInfoGrade;
    float DecodeGrade;
    float OverallGrade; /* the lowest of the nine grades */
} TQR_Quality;

/* One symbol (or the diagnosis of the candidate that got furthest). */
typedef struct TQR_Info {
    float Corners[4][2];  /* (row, column) pixels: the finder after the corner finder, the corner finder,
                             the finder before it, the corner without a finder */
    int32_t Length;       /* units of Text without the identifier and the final 0 */
    const uint16_t* Text; /* 0-terminated, preceded by the identifier "]Q<digit>"; valid until the next
                             decode on the decoder */
    int32_t Corrected;    /* corrected codewords; -13 correction failed; -1 not run */
    int32_t Modules;      /* modules per side */
    int32_t Version;      /* 1..40, Micro QR 1..4 */
    int32_t ECLevel;      /* 'L', 'M', 'Q', 'H' or '?' */
    int32_t Mask;         /* -1 unknown */
    int32_t Micro;        /* 1 Micro QR */
    int32_t Polarity;     /* 1 read as supplied, 2 read inverted */
    int32_t Mirrored;     /* 1 read mirrored */
    TQR_Quality Quality;
} TQR_Info;

ZEMBRA_API const char* Get_QR_Version(void);
ZEMBRA_API const char* GetVersionDate_QR(void);
ZEMBRA_API const char* GetVersionTime_QR(void);

/* Limits: any number of decoders, as memory allows; at most 32 options handles per decoder; the search
   covers the first 5000 rows and 8000 columns of an image; a decode reports at most 10 symbols. */

/* Null before Connect_Total_Decoder or when memory runs out; both arguments are ignored. */
ZEMBRA_API void* Connect_QR_Decoder(int reserved1, int reserved2);
/* Also destroys every options handle still made on the decoder. */
ZEMBRA_API void Disconnect_QR_Decoder(void* decoder);

/* Null for an invalid decoder, a 33rd handle on one decoder, or when memory runs out. */
ZEMBRA_API void* Create_QR_Options(void* decoder, TQR_OptMode options);
/* As Create_QR_Options; Reserved1, Reserved2, TimeOut and AutoFilter are taken as 0. */
ZEMBRA_API void* Create_QR_OptionsP(void* decoder, int maxSymbols, int polarity, int mirror, int reserved1,
                                    int qualityMask, int reserved2, int timeOut, int autoFilter,
                                    int symbolKinds, int geometryMode);
ZEMBRA_API void Delete_QR_Options(void* options);

/* -1 invalid handle, 0 image refused, 1 the search ran to its end (found or not).
   With Polarity 2 or 3 the image is left inverted; with AutoFilter it is left sharpened. */
ZEMBRA_API int DecodeQR_Bits(void* options, int rows, int cols, unsigned char** rowPtrs);
ZEMBRA_API TQR_ImageInfo* GetQR_ImageInfo(void* options);
ZEMBRA_API TQR_OptMode* GetQR_OptMode(void* options);
/* Index outside 0..SymbolCount-1: record 0 emptied to Length 0. */
ZEMBRA_API TQR_Info* GetQR_Info(void* options, int index);

#ifdef __cplusplus
}
#endif

#endif
