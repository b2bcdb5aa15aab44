// The C entry points of the Data Matrix family.

#include <atomic>
#include <cstddef>
#include <new>

#include "datamatrix/TDMDecoder.h"
#include "total_decoder.h"
#include "zembra/datamatrix.h"

namespace {

// Every live handle is recorded here, so that a handle deleted twice, or an options handle
// whose decoder was disconnected, is refused instead of freed again. Slots are claimed and
// released with compare-and-swap: two decoders used from two threads need no lock.
constexpr int maxLiveDecoders = 1024;
constexpr int maxLiveOptions = 8192;
std::atomic<void*> liveDecoders[maxLiveDecoders];
std::atomic<void*> liveOptions[maxLiveOptions];

template <int N> bool Register(std::atomic<void*> (&table)[N], void* p) {
    for (auto& slot : table) {
        void* expected = nullptr;
        if (slot.compare_exchange_strong(expected, p)) return true;
    }
    return false;
}

template <int N> bool IsLive(std::atomic<void*> (&table)[N], const void* p) {
    if (p == nullptr) return false;
    for (auto& slot : table)
        if (slot.load() == p) return true;
    return false;
}

// True for the one caller that releases the slot of p.
template <int N> bool Unregister(std::atomic<void*> (&table)[N], void* p) {
    if (p == nullptr) return false;
    for (auto& slot : table) {
        void* expected = p;
        if (slot.compare_exchange_strong(expected, nullptr)) return true;
    }
    return false;
}

TDM_Options* LiveOptions(void* handle) {
    return IsLive(liveOptions, handle) ? static_cast<TDM_Options*>(handle) : nullptr;
}

TDMDecoder* LiveDecoder(void* handle) {
    return IsLive(liveDecoders, handle) ? static_cast<TDMDecoder*>(handle) : nullptr;
}

void* CreateOptions(void* handle, TDM_OptMode requested) {
    TDMDecoder* decoder = LiveDecoder(handle);
    if (decoder == nullptr || decoder->OptionCount >= dm::maxoptQ) return nullptr;
    allocFailed = false;
    TDM_Options* options = CHECK_ALLOC(new (std::nothrow) TDM_Options());
    if (options == nullptr) return nullptr;
    options->OptMode = ClampDMOptions(requested);
    options->ImageInfo = TDM_ImageInfo{0, 1, 0, 0, 0};
    options->Decoder = decoder;
    const TDM_OptMode& o = options->OptMode;
    options->Records = CHECK_ALLOC(new (std::nothrow) TDM_Info[o.MaxSymbols]());
    options->TextCapacity = (o.MaxSymbols < 10 ? o.MaxSymbols : 10) * dm::textSize;
    options->TextBuffer = CHECK_ALLOC(new (std::nothrow) char[options->TextCapacity]());
    if (o.MarkingType == 1 || o.MarkingType == 3) {
        const std::size_t half = static_cast<std::size_t>(decoder->CapacityRows()) *
                                 static_cast<std::size_t>(decoder->CapacityCols()) / 4;
        options->DotBuffer = CHECK_ALLOC(new (std::nothrow) uint8_t[half > 0 ? half : 1]());
    }
    if (allocFailed || !Register(liveOptions, options)) {
        delete options;
        return nullptr;
    }
    decoder->AddOption(options);
    return options;
}

} // namespace

extern "C" {

ZEMBRA_API const char* GetDMVersion(void) {
    return "18.01.6";
}

ZEMBRA_API void* Connect_DM_Decoder(int maxRows, int maxCols) {
    if (DC == 0) return nullptr;
    allocFailed = false;
    TDMDecoder* decoder = CHECK_ALLOC(new (std::nothrow) TDMDecoder(maxRows, maxCols));
    if (decoder == nullptr) return nullptr;
    if (allocFailed || !Register(liveDecoders, decoder)) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

ZEMBRA_API void Disconnect_DM_Decoder(void** handle) {
    if (handle == nullptr || *handle == nullptr) return;
    auto* decoder = static_cast<TDMDecoder*>(*handle);
    *handle = nullptr;
    if (!Unregister(liveDecoders, decoder)) return;
    for (int i = 0; i < decoder->OptionCount; i++)
        Unregister(liveOptions, decoder->OptionList[i]);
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
    if (handle == nullptr || *handle == nullptr) return;
    auto* options = static_cast<TDM_Options*>(*handle);
    *handle = nullptr;
    if (!Unregister(liveOptions, options)) return;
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
