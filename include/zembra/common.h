/* Shared declarations of every libzembra family header. */
#ifndef ZEMBRA_COMMON_H
#define ZEMBRA_COMMON_H

#define ZEMBRA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Handles: every entry point checks its handle against the library's record of live handles, so a
   deleted, foreign or never-issued handle gets the family's invalid-handle answer and is never read.
   A handle is never issued twice in a process, so a deleted one stays refused whatever is made after.
   Threads: separate decoders of every family (linear with its DataBar, composite and postal types,
   Data Matrix, QR, PDF417, Aztec) may decode at the same time on different threads, while handles are
   made and freed; the handles of one decoder share its work storage and take turns. */

/* Initialises the library; call once before connecting any decoder. Returns 1. */
ZEMBRA_API int Connect_Total_Decoder(void);

#ifdef __cplusplus
}
#endif

#endif
