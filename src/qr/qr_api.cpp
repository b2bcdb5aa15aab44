// C entry points of the QR family. No exception leaves them: allocation failures become null handles.
// Every handle is a token of the registry of live handles, turned into its object there first: a
// deleted, foreign or never-issued handle gets the answer of a null one.
#include <new>

#include "handle_registry.h"
#include "qr/TQRDecoder.h"
#include "qr/TQR_Options.h"
#include "total_decoder.h"
#include "zembra/qr.h"

namespace {

TQRDecoder* LiveDecoder(void* handle) {
    return static_cast<TQRDecoder*>(LookupHandle(handle, HandleKind::QrDecoder));
}

TQR_Options* LiveOptions(void* handle) {
    return static_cast<TQR_Options*>(LookupHandle(handle, HandleKind::QrOptions));
}

} // namespace

extern "C" {

ZEMBRA_API const char* Get_QR_Version(void) {
    return "19.04";
}
ZEMBRA_API const char* GetVersionDate_QR(void) {
    return "Oct  4 2021";
}
ZEMBRA_API const char* GetVersionTime_QR(void) {
    return "07:44:12";
}

ZEMBRA_API void* Connect_QR_Decoder(int reserved1, int reserved2) {
    if (DC == 0) return nullptr;
    TQRDecoder* decoder = nullptr;
    try {
        decoder = new TQRDecoder(reserved1, reserved2);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* token = RegisterHandle(decoder, HandleKind::QrDecoder);
    if (token == nullptr) delete decoder;
    return token;
}

ZEMBRA_API void Disconnect_QR_Decoder(void* decoder) {
    // Only the caller that takes the decoder out of the registry frees it.
    auto* owner = static_cast<TQRDecoder*>(UnregisterHandle(decoder, HandleKind::QrDecoder));
    if (owner == nullptr) return;
    for (int i = 0; i < owner->optionCount; ++i)
        UnregisterObject(owner->optionHandles[i], HandleKind::QrOptions);
    delete owner;
}

ZEMBRA_API void* Create_QR_Options(void* decoder, TQR_OptMode options) {
    TQRDecoder* owner = LiveDecoder(decoder);
    if (owner == nullptr || owner->optionCount >= maxOptionHandles) return nullptr;
    TQR_Options* handle = nullptr;
    try {
        handle = new TQR_Options(owner, TQR_Options::validate(options));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* token = RegisterHandle(handle, HandleKind::QrOptions);
    if (token == nullptr) delete handle;
    return token;
}

ZEMBRA_API void* Create_QR_OptionsP(void* decoder, int maxSymbols, int polarity, int mirror, int reserved1,
                                    int qualityMask, int reserved2, int timeOut, int autoFilter,
                                    int symbolKinds, int geometryMode) {
    (void)reserved1;
    (void)reserved2;
    (void)timeOut;
    (void)autoFilter;
    const TQR_OptMode options = {maxSymbols, polarity, mirror, 0,           qualityMask,
                                 0,          0,        0,      symbolKinds, geometryMode};
    return Create_QR_Options(decoder, options);
}

ZEMBRA_API void Delete_QR_Options(void* options) {
    delete static_cast<TQR_Options*>(UnregisterHandle(options, HandleKind::QrOptions));
}

ZEMBRA_API int DecodeQR_Bits(void* options, int rows, int cols, unsigned char** rowPtrs) {
    TQR_Options* handle = LiveOptions(options);
    return handle != nullptr ? handle->DecodeBitsF(rows, cols, rowPtrs) : -1;
}

ZEMBRA_API TQR_ImageInfo* GetQR_ImageInfo(void* options) {
    TQR_Options* handle = LiveOptions(options);
    return handle != nullptr ? &handle->info : nullptr;
}

ZEMBRA_API TQR_OptMode* GetQR_OptMode(void* options) {
    TQR_Options* handle = LiveOptions(options);
    return handle != nullptr ? &handle->mode : nullptr;
}

ZEMBRA_API TQR_Info* GetQR_Info(void* options, int index) {
    TQR_Options* handle = LiveOptions(options);
    return handle != nullptr ? handle->GetQR_Info(index) : nullptr;
}
}
