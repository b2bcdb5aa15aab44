/* Aztec family: compact and full-range symbols, any orientation, mirrored, either polarity. */
#ifndef ZEMBRA_AZTEC_H
#define ZEMBRA_AZTEC_H

#include <stdint.h>

#include "zembra/common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses: the return of Decode_AZ_Bits and the Status field of TAZ_ImageInfo. */
#define AZ_OK 0
#define AZ_NotFound_Error (-1) /* no bullseye, no readable mode message, or image over the size */
#define AZ_Mode_RS_Error (-7)  /* the mode message could not be corrected */
#define AZ_Data_RS_Error (-8)  /* the data codewords could not be corrected */
#define AZ_DISCONNECTED (-200) /* not a live options handle (Status unchanged) */

/* Options of one options handle. No field has any effect. */
typedef struct TAZ_OptMode {
    int32_t Reserved[9];
} TAZ_OptMode;

/* What the last decode through one options handle found. */
typedef struct TAZ_ImageInfo {
    int32_t Found;  /* 1 after a decode that returned 1, else 0 */
    int32_t Status; /* status of the last decode */
    uint8_t Reserved[16];
} TAZ_ImageInfo;

/* The one symbol of a decode. */
typedef struct AZ_Info {
    float Corners[4][2];   /* (row, column) pixels of the centres of the corner modules: top left,
                              bottom left, bottom right, top right in the symbol's own frame */
    int32_t TextLength;    /* bytes of Text without the final 0 */
    const char* Text;      /* decoded data (may hold 0 bytes); valid until the next decode or delete */
    int32_t Corrected;     /* data codewords corrected */
    int32_t Size;          /* modules per side */
    int32_t Type;          /* 0 full-range, 1 compact */
    int32_t Layers;        /* 1..32 (compact 1..4) */
    int32_t DataCodewords; /* from the mode message */
    uint8_t Reserved[52];
} AZ_Info;

/* Null before Connect_Total_Decoder or when memory runs out. maxRows x maxCols bounds every image. */
ZEMBRA_API void* Connect_AZ_Decoder(int maxRows, int maxCols);
/* Takes the address of the caller's handle and sets it to null (the handle itself is accepted too).
   Options handles made from the decoder stay usable. */
ZEMBRA_API void Disconnect_AZ_Decoder(void** decoder);
/* Null for an invalid decoder or when memory runs out. */
ZEMBRA_API void* Create_AZ_Options(void* decoder, TAZ_OptMode options);
ZEMBRA_API void Delete_AZ_Options(void* options);
/* 1 decoded, 0 decoded but implausible corners or empty text, -1 not found or image larger than the
   decoder's size, -7, -8 correction failed, -200 invalid handle. The image is only read. */
ZEMBRA_API int Decode_AZ_Bits(void* options, int rows, int cols, unsigned char** lines);
ZEMBRA_API TAZ_ImageInfo* Get_AZ_ImageInfo(void* options);
/* The symbol of the last decode for index 0 or 1 when its status is 0; else null. */
ZEMBRA_API AZ_Info* Get_AZ_Info(void* options, int index);

#ifdef __cplusplus
}

/* Intermediate results of the last decode (0 for an invalid handle or an unknown property):
   0 ring depth at row a, column b; 1 largest depth; 2 centre count; 3, 4 centre a's x, y;
   7 guide-line count; 8..15 guide line a; 20 corner count of ring a; 21, 22, 23 corner b of ring a
   (x, y, ray); 25..28 the same counted from the other end; 31, 32 ray b's edge point on ring a;
   41, 42 image pixel of module (b, a); 43, 44 placed position of module (b, a); 50 module (b, a):
   255 the centre's colour, 0 otherwise; 60 layers; 61 codewords; 62 bits per codeword;
   63 data codewords. */
ZEMBRA_API int Get_AZ_DebugProp(void* options, int property, int a, int b);
#endif

#endif
