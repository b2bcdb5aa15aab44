// The C entry points of the Data Matrix family. Every handle is a token of the registry of live handles,
// turned into its object there first.

#include <cstddef>
#include <new>

#include "datamatrix/TDMDecoder.h"
#include "handle_registry.h"
#include "total_decoder.h"
#include "zembra/datamatrix.h"

namespace {

// A null result means the token is not live as options. Every entry point below then returns its
// failure value.
TDM_Options* LiveOptions(void* handle) {
    return static_cast<TDM_Options*>(LookupHandle(handle, HandleKind::DmOptions));
}

TDMDecoder* LiveDecoder(void* handle) {
    return static_cast<TDMDecoder*>(LookupHandle(handle, HandleKind::DmDecoder));
}

// Refuses an unknown decoder or one whose options list is full. If any of Records, TextBuffer or
// DotBuffer fails to allocate, the allocFailures count changes, and the object is deleted instead
// of registered.
void* CreateOptions(void* handle, TDM_OptMode requested) {
    TDMDecoder* decoder = LiveDecoder(handle);
    if (decoder == nullptr || decoder->OptionCount >= dm::maxoptQ) return nullptr;
    const unsigned failuresBefore = allocFailures.load();
    TDM_Options* options = CHECK_ALLOC(new (std::nothrow) TDM_Options());
    if (options == nullptr) return nullptr;
    options->OptMode = ClampDMOptions(requested);
    options->ImageInfo = TDM_ImageInfo{0, 1, 0, 0, 0};
    options->Decoder = decoder;
    const TDM_OptMode& o = options->OptMode;
    options->Records = CHECK_ALLOC(new (std::nothrow) TDM_Info[o.MaxSymbols]());
    // The text buffer holds at most ten symbols: MaxSymbols 3 gives 3 * textSize, and 25 gives 10
    // * textSize.
    options->TextCapacity = (o.MaxSymbols < 10 ? o.MaxSymbols : 10) * dm::textSize;
    options->TextBuffer = CHECK_ALLOC(new (std::nothrow) char[options->TextCapacity]());
    if (o.MarkingType == 1 || o.MarkingType == 3) {
        // A quarter of the capacity area; for example, 480 x 640 gives 76800 bytes.
        const std::size_t half = static_cast<std::size_t>(decoder->CapacityRows()) *
                                 static_cast<std::size_t>(decoder->CapacityCols()) / 4;
        options->DotBuffer = CHECK_ALLOC(new (std::nothrow) uint8_t[half > 0 ? half : 1]());
    }
    void* token =
        allocFailures.load() == failuresBefore ? RegisterHandle(options, HandleKind::DmOptions) : nullptr;
    if (token == nullptr) {
        delete options;
        return nullptr;
    }
    // The earlier check of OptionCount leaves room, so this add is not refused.
    decoder->AddOption(options);
    return token;
}

} // namespace

extern "C" {

ZEMBRA_API const char* GetDMVersion(void) {
    return "18.01.6";
}

ZEMBRA_API void* Connect_DM_Decoder(int maxRows, int maxCols) {
    if (DC == 0) return nullptr;
    // A negative size is taken as 0; a side or an area beyond what a decoder can hold is refused.
    const std::size_t rows = maxRows > 0 ? static_cast<std::size_t>(maxRows) : 0;
    const std::size_t cols = maxCols > 0 ? static_cast<std::size_t>(maxCols) : 0;
    const std::size_t side = dm::maxImageSide;
    // Sides and area are checked before anything is allocated; a refused size returns null with
    // nothing built.
    if (rows > side || cols > side || rows * cols > dm::maxConnectPixels) return nullptr;
    const unsigned failuresBefore = allocFailures.load();
    TDMDecoder* decoder = CHECK_ALLOC(new (std::nothrow) TDMDecoder(maxRows, maxCols));
    if (decoder == nullptr) return nullptr;
    void* token =
        allocFailures.load() == failuresBefore ? RegisterHandle(decoder, HandleKind::DmDecoder) : nullptr;
    // A decoder whose registration failed is deleted here and never reaches the caller.
    if (token == nullptr) delete decoder;
    return token;
}

ZEMBRA_API void Disconnect_DM_Decoder(void** handle) {
    // The handle itself in place of its address is refused, not written through.
    if (handle == nullptr || IsHandleToken(handle) || *handle == nullptr) return;
    // The caller's variable is cleared first, so a repeated call sees null and returns at once.
    void* token = *handle;
    *handle = nullptr;
    auto* decoder = static_cast<TDMDecoder*>(UnregisterHandle(token, HandleKind::DmDecoder));
    if (decoder == nullptr) return;
    // The tokens of the attached options are made unusable before the destructor deletes those
    // objects.
    for (int i = 0; i < decoder->OptionCount; i++)
        UnregisterObject(decoder->OptionList[i], HandleKind::DmOptions);
    delete decoder;
}

ZEMBRA_API void* Create_DM_Options(void* decoder, TDM_OptMode options) {
    return CreateOptions(decoder, options);
}

ZEMBRA_API void* Create_DM_OptionsP(void* decoder, int MaxSymbols, int Polarity, int Mirror, int SearchEffort,
                                    int QualityMask, int MarkingType, int TimeOut, int FilterMode,
                                    int LocateMode) {
    return CreateOptions(decoder, TDM_OptMode{MaxSymbols, Polarity, Mirror, SearchEffort, QualityMask,
                                              MarkingType, TimeOut, FilterMode, LocateMode});
}

ZEMBRA_API void Delete_DM_Options(void** handle) {
    if (handle == nullptr || IsHandleToken(handle) || *handle == nullptr) return;
    void* token = *handle;
    *handle = nullptr;
    auto* options = static_cast<TDM_Options*>(UnregisterHandle(token, HandleKind::DmOptions));
    if (options == nullptr) return;
    // Leaving the decoder's list first keeps the decoder's destructor from deleting this object a
    // second time.
    options->Decoder->RemoveOption(options);
    delete options;
}

ZEMBRA_API int DecodeDM_Bits(void* handle, int rows, int cols, unsigned char** rowPointers) {
    TDM_Options* options = LiveOptions(handle);
    if (options == nullptr) return -1;
    return options->DecodeBitsF(rows, cols, rowPointers);
}

ZEMBRA_API TDM_ImageInfo* GetDM_ImageInfo(void* handle) {
    TDM_Options* options = LiveOptions(handle);
    return options != nullptr ? &options->ImageInfo : nullptr;
}

ZEMBRA_API TDM_OptMode* GetDM_OptMode(void* handle) {
    TDM_Options* options = LiveOptions(handle);
    return options != nullptr ? &options->OptMode : nullptr;
}

ZEMBRA_API TDM_Info* GetDM_Info(void* handle, int index) {
    TDM_Options* options = LiveOptions(handle);
    if (options == nullptr) return nullptr;
    // Zero or a negative index gives the first record even when no symbol was found. An index at
    // or past SymbolCount gives null.
    if (index <= 0) return &options->Records[0];
    if (index >= options->ImageInfo.SymbolCount) return nullptr;
    return &options->Records[index];
}

} // extern "C"

ZEMBRA_API const char* GetVersionDate_DM() {
    return "Oct  4 2021";
}
ZEMBRA_API const char* GetVersionTime_DM() {
    return "07:44:10";
}
