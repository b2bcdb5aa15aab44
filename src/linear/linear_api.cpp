// The linear family's C entry points. No exception leaves them: allocation failures become null handles.
#include <new>

#include "linear/decoder.h"
#include "linear/options.h"
#include "total_decoder.h"
#include "zembra/linear.h"

extern "C" {

// Returns null when DC is 0 or when allocation or registration fails; in the last case the decoder
// is deleted, since no handle owns it. Both parameters are ignored.
ZEMBRA_API void* Connect_L_Decoder(int, int) {
    if (DC == 0) return nullptr;
    // Value-initialised: every buffer starts at zero.
    T_L_Decoder* decoder = new (std::nothrow) T_L_Decoder();
    if (decoder == nullptr) return nullptr;
    void* handle = NewLinearHandle(decoder, DefaultOptMode);
    if (handle == nullptr) delete decoder;
    return handle;
}

// Adds a handle with its own options on the decoder of an existing handle.
ZEMBRA_API void* Create_L_Options(void* handle, TL_OptMode options) {
    T_L_Decoder* decoder = Get_T_L_Decoder(handle);
    return decoder != nullptr ? NewLinearHandle(decoder, options) : nullptr;
}

// Only option 1000 is accepted: 0 on success, 100 for other options or unknown handles; the value
// reaches the decoder at the next decode.
ZEMBRA_API int Set_L_Addition_Option(void* handle, int option, int value) {
    T_L_Options* o = Get_T_L_Options(handle);
    if (o == nullptr || option != 1000) return 100;
    o->AdditionOption = value;
    return 0;
}

// −1 for an unknown handle, otherwise DecodeBitsF's 0 or 1.
ZEMBRA_API int Decode_L_Bits(void* handle, int rows, int cols, unsigned char** rowPointers) {
    T_L_Options* o = Get_T_L_Options(handle);
    return o != nullptr ? o->DecodeBitsF(rows, cols, rowPointers) : -1;
}

ZEMBRA_API TL_ImageInfo* GetL_ImageInfo(void* handle) {
    T_L_Options* o = Get_T_L_Options(handle);
    return o != nullptr ? o->GetL_ImageInfo() : nullptr;
}

ZEMBRA_API TL_Info* GetL_Info(void* handle, int index) {
    T_L_Options* o = Get_T_L_Options(handle);
    return o != nullptr ? o->GetL_Info(index) : nullptr;
}

ZEMBRA_API void Delete_L_Options(void* handle) {
    DeleteLinearHandle(handle);
}

// Frees the decoder together with every handle on it.
ZEMBRA_API void Disconnect_L_Decoder(void* handle) {
    T_L_Decoder* decoder = Get_T_L_Decoder(handle);
    if (decoder != nullptr) DeleteLinearDecoder(decoder);
}

ZEMBRA_API const char* Get_L_Version(void) {
    return "19.06.7";
}
ZEMBRA_API const char* GetVersionDate_L(void) {
    return "Oct  4 2021";
}
ZEMBRA_API const char* GetVersionTime_L(void) {
    return "07:44:10";
}
}
