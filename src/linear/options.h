#pragma once

#include <cstdint>

#include "zembra/linear.h"

struct T_L_Decoder;

constexpr uint64_t kOptionsTag = 0x7178FB0D;

// One options handle: the caller's options, bound to a decoder, with the records it hands out.
struct T_L_Options {
    uint64_t Tag;
    T_L_Decoder* Decoder;
    TL_OptMode Options;
    TL_ImageInfo ImageInfo;
    TL_Info* Records;
    int RecordCount; // records the handle owns: its Count clamped to 1..100
    int AdditionOption;

    // Allocates the records and registers the handle; throws std::bad_alloc.
    T_L_Options(T_L_Decoder* decoder, const TL_OptMode& options);
    ~T_L_Options();
    T_L_Options(const T_L_Options&) = delete;
    T_L_Options& operator=(const T_L_Options&) = delete;

    int DecodeBitsF(int rows, int cols, unsigned char** rowPointers);
    TL_ImageInfo* GetL_ImageInfo();
    TL_Info* GetL_Info(int index);

  private:
    void GetScanLine(TL_Info& info, int result);
    void GetParamQual(TL_Info& info, int result);
};

extern const TL_OptMode DefaultOptMode;

// A handle is a token of the process-wide record of live handles, turned into its options there, so
// a freed handle is refused without reading its memory.
T_L_Options* Get_T_L_Options(void* handle);
T_L_Decoder* Get_T_L_Decoder(void* handle);
// Makes a decoder's first handle, or another handle on a decoder, and answers its token; null when
// memory runs out.
void* NewLinearHandle(T_L_Decoder* decoder, const TL_OptMode& options);
// Frees the options of a live handle (and its decoder with its last handle); a handle that is not
// live is left alone.
void DeleteLinearHandle(void* handle);
void DeleteLinearDecoder(T_L_Decoder* decoder);
