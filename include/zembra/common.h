/* Shared declarations of every libzembra family header. */
#ifndef ZEMBRA_COMMON_H
#define ZEMBRA_COMMON_H

#define ZEMBRA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Handles: every entry point checks its handle against the library's record of live handles, so a
   deleted, foreign or never-issued handle gets the family's invalid-handle answer and is never read.
   Threads: separate Data Matrix, QR and linear decoders (width-modulated types other than EAN/UPC and
   GS1-128) may decode at the same time on different threads; the handles of one decoder share its work
   storage and take turns. PDF417 decoders, linear decoders reading DataBar, EAN/UPC or GS1-128 types
   (which look for composite components), Aztec and postal decodes: one thread at a time. */

/* Initialises the library; call once before connecting any decoder. Returns 1. */
ZEMBRA_API int Connect_Total_Decoder(void);

#ifdef __cplusplus
}
#endif

#endif
