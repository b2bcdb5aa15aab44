/* Shared declarations of every libzembra family header. */
#ifndef ZEMBRA_COMMON_H
#define ZEMBRA_COMMON_H

#define ZEMBRA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Initialises the library; call once before connecting any decoder. Returns 1. */
ZEMBRA_API int Connect_Total_Decoder(void);

#ifdef __cplusplus
}
#endif

#endif
