// The C entry points of the Aztec family. Every handle is a token of the library's registry of live
// handles, turned into its object there before it is used, so a freed, foreign or stale handle is
// refused without being read.

#include <cstddef>
#include <new>

#include "aztec/T_AZ_Options.h"
#include "handle_registry.h"
#include "total_decoder.h"
#include "zembra/aztec.h"

using az::T_AZ_DecoderPro;
using az::T_AZ_Options;

namespace {

T_AZ_DecoderPro* Get_T_AZ_DecoderPro(const void* handle) {
    auto* d = static_cast<T_AZ_DecoderPro*>(LookupHandle(handle, HandleKind::AztecDecoder));
    return d != nullptr && d->Tag == az::DecoderTag ? d : nullptr;
}

T_AZ_Options* Get_T_AZ_Options(const void* handle) {
    auto* o = static_cast<T_AZ_Options*>(LookupHandle(handle, HandleKind::AztecOptions));
    return o != nullptr && o->Tag == az::OptionsTag ? o : nullptr;
}

// False when `handle` was not a live decoder.
bool FreeDecoder(const void* handle) {
    auto* decoder = static_cast<T_AZ_DecoderPro*>(UnregisterHandle(handle, HandleKind::AztecDecoder));
    if (decoder == nullptr) return false;
    decoder->Tag = 0; // cleared before the memory goes back
    delete decoder;
    return true;
}

} // namespace

extern "C" {

ZEMBRA_API void* Connect_AZ_Decoder(int maxRows, int maxCols) {
    if (DC == 0) return nullptr;
    auto* decoder = new (std::nothrow) T_AZ_DecoderPro();
    if (decoder == nullptr) return nullptr;
    decoder->MaxRows = maxRows;
    decoder->MaxCols = maxCols;
    void* token = RegisterHandle(decoder, HandleKind::AztecDecoder);
    if (token == nullptr) delete decoder;
    return token;
}

ZEMBRA_API void Disconnect_AZ_Decoder(void** decoderRef) {
    if (decoderRef == nullptr) return;
    // The handle itself in place of the address of a variable holding it: a handle is never an
    // address, so it is told apart before anything is read through it.
    if (IsHandleToken(decoderRef)) {
        FreeDecoder(decoderRef);
        return;
    }
    if (FreeDecoder(*decoderRef)) *decoderRef = nullptr;
}

ZEMBRA_API void* Create_AZ_Options(void* decoderHandle, TAZ_OptMode options) {
    const T_AZ_DecoderPro* decoder = Get_T_AZ_DecoderPro(decoderHandle);
    if (decoder == nullptr) return nullptr;
    T_AZ_Options* object = nullptr;
    try {
        object = new T_AZ_Options(decoder->MaxRows, decoder->MaxCols);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    object->OptMode = options;
    void* token = RegisterHandle(object, HandleKind::AztecOptions);
    if (token == nullptr) delete object;
    return token;
}

ZEMBRA_API void Delete_AZ_Options(void* handle) {
    auto* options = static_cast<T_AZ_Options*>(UnregisterHandle(handle, HandleKind::AztecOptions));
    if (options == nullptr) return;
    options->Tag = 0;
    delete options;
}

ZEMBRA_API int Decode_AZ_Bits(void* handle, int rows, int cols, unsigned char** lines) {
    T_AZ_Options* options = Get_T_AZ_Options(handle);
    if (options == nullptr) return AZ_DISCONNECTED;
    return options->Decode_Bits(rows, cols, lines);
}

ZEMBRA_API TAZ_ImageInfo* Get_AZ_ImageInfo(void* handle) {
    T_AZ_Options* options = Get_T_AZ_Options(handle);
    return options == nullptr ? nullptr : &options->ImageInfo;
}

ZEMBRA_API AZ_Info* Get_AZ_Info(void* handle, int index) {
    T_AZ_Options* options = Get_T_AZ_Options(handle);
    if (options == nullptr || options->ImageInfo.Status != AZ_OK || (index != 0 && index != 1))
        return nullptr;
    return &options->AZ_Info;
}

} // extern "C"

ZEMBRA_API int Get_AZ_DebugProp(void* handle, int property, int a, int b) {
    const T_AZ_Options* options = Get_T_AZ_Options(handle);
    return options == nullptr ? 0 : options->GetDebugProp(property, a, b);
}

static_assert(sizeof(TAZ_ImageInfo) == 24, "TAZ_ImageInfo: two int32 and 16 reserved bytes");
static_assert(sizeof(TAZ_OptMode) == 36, "TAZ_OptMode: nine int32");
static_assert(offsetof(AZ_Info, TextLength) == 32 && offsetof(AZ_Info, Text) == 40 &&
                  offsetof(AZ_Info, Corrected) == 48 && offsetof(AZ_Info, DataCodewords) == 64 &&
                  offsetof(AZ_Info, Reserved) == 68 && sizeof(AZ_Info) == 120,
              "AZ_Info layout");
