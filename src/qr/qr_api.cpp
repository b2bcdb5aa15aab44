// C entry points of the QR family. No exception leaves them: allocation failures become null handles.
#include <new>

#include "qr/TQRDecoder.h"
#include "qr/TQR_Options.h"
#include "total_decoder.h"
#include "zembra/qr.h"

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
    try {
        return new TQRDecoder(reserved1, reserved2);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZEMBRA_API void Disconnect_QR_Decoder(void* decoder) {
    delete static_cast<TQRDecoder*>(decoder);
}

ZEMBRA_API void* Create_QR_Options(void* decoder, TQR_OptMode options) {
    auto* owner = static_cast<TQRDecoder*>(decoder);
    if (owner == nullptr || owner->optionCount >= maxOptionHandles) return nullptr;
    try {
        return new TQR_Options(owner, TQR_Options::validate(options));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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
    delete static_cast<TQR_Options*>(options);
}

ZEMBRA_API int DecodeQR_Bits(void* options, int rows, int cols, unsigned char** rowPtrs) {
    if (options == nullptr) return -1;
    return static_cast<TQR_Options*>(options)->DecodeBitsF(rows, cols, rowPtrs);
}

ZEMBRA_API TQR_ImageInfo* GetQR_ImageInfo(void* options) {
    return options == nullptr ? nullptr : &static_cast<TQR_Options*>(options)->info;
}

ZEMBRA_API TQR_OptMode* GetQR_OptMode(void* options) {
    return options == nullptr ? nullptr : &static_cast<TQR_Options*>(options)->mode;
}

ZEMBRA_API TQR_Info* GetQR_Info(void* options, int index) {
    return options == nullptr ? nullptr : static_cast<TQR_Options*>(options)->GetQR_Info(index);
}
}
