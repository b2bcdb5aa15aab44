// C entry points of the PDF417 family and the handle object. Every handle is a token of the
// process-wide registry, turned into its object there first; no exception leaves an entry point.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PDF417/decoder.h"
#include "PDF417/options.h"
#include "handle_registry.h"
#include "total_decoder.h"

namespace {

// "417I" and four zero bytes, compared as one 64-bit value.
constexpr unsigned char HandleTag[8] = {'4', '1', '7', 'I', 0, 0, 0, 0};

} // namespace

// One handle: its own options and results on an engine that several handles may share.
struct TPDF417_Decoder_I {
    unsigned char Tag[8];
    T_Embeded_Decoder_PDF417* Engine;
    TMultiInfo Results;
    T_Embeded_Info FailureRecord; // owns the bytes FailureInfo could point to
    TPDF417_Info FailureInfo;
    TPDF417_Embedded_OptMode Options;
    TPDF417_ImageInfo ImageInfo;

    explicit TPDF417_Decoder_I(T_Embeded_Decoder_PDF417* engine) : Engine(engine) {
        std::memcpy(Tag, HandleTag, sizeof Tag);
        CopyOptions(Options, DefaultMode);
        // The failure record reads as a cleared attempt until a decode reports one.
        std::memset(&FailureRecord, 0, sizeof FailureRecord);
        FailureRecord.Clear();
        FailureInfo = FailureRecord.Info;
        FailureInfo.Data = FailureInfo.Data2 = nullptr;
        std::memset(&ImageInfo, 0, sizeof ImageInfo);
        PDF417_Cleanup();
    }

    void PDF417_Cleanup() {
        Results.Clear();
        ImageInfo.BreakReason = 0;
        ImageInfo.SymbolCount = 0;
        ImageInfo.ErrorCode = 0;
        ImageInfo.ErrorText = PDF417_Errors(0);
        ImageInfo.BreakReasonText = "ALL_INSPECTED";
    }

    void BeforeDecodeBitsF() {
        PDF417_Cleanup();
        Engine->Options = Options;
        if (Options.MaxSymbolCount < 1) Options.MaxSymbolCount = 1;
        Engine->Options.MaxSymbolCount = std::min(Options.MaxSymbolCount, MaxResultCapacity);
        Results.Clear(static_cast<size_t>(Engine->Options.MaxSymbolCount));
    }

    int AfterDecodeBitsF() {
        const int reason = Engine->Break_Decoder_PDF();
        ImageInfo.BreakReason = reason;
        ImageInfo.BreakReasonText = reason == 0   ? "All Iinspected"
                                    : reason == 1 ? "Timeout"
                                    : reason == 2 ? "Terminated"
                                                  : "*";
        // A time limit reports nothing, whatever was read before it; a decode stopped when its budget ran
        // out reports what it read.
        ImageInfo.SymbolCount = reason == TBreakReasonClass::Timeout ? 0 : Results.Count;
        if (ImageInfo.SymbolCount < 1) {
            FailureRecord = Engine->GetBadResult();
            FailureInfo = FailureRecord.Info;
            FailureInfo.Data = FailureInfo.Data2 = nullptr;
            FailureInfo.DataLength = 0;
            ImageInfo.ErrorCode = FailureInfo.ErrorCode;
        } else {
            ImageInfo.ErrorCode = 0;
        }
        ImageInfo.ErrorText = PDF417_Errors(ImageInfo.ErrorCode);
        return ImageInfo.SymbolCount;
    }

    TPDF417_Info* Info(int index) {
        if (index <= 0) return ImageInfo.SymbolCount < 1 ? &FailureInfo : &Results[0].Info;
        if (index < Options.MaxSymbolCount && index < ImageInfo.SymbolCount) return &Results[index].Info;
        return nullptr;
    }
};

namespace {

// A live handle of this family. Its engine is alive too: disconnecting an engine takes every handle
// made on it out of the registry before the engine is freed.
TPDF417_Decoder_I* Get_TPDF417_Decoder_I(void* handle) {
    auto* h = static_cast<TPDF417_Decoder_I*>(LookupHandle(handle, HandleKind::Pdf417));
    if (h == nullptr || std::memcmp(h->Tag, HandleTag, sizeof HandleTag) != 0 || h->Engine == nullptr)
        return nullptr;
    return h;
}

// A new handle on `engine` (with `options` when given), registered and on the engine's list; answers
// its token. Throws std::bad_alloc.
void* NewHandle(T_Embeded_Decoder_PDF417* engine, const TPDF417_OptMode* options = nullptr) {
    auto h = std::make_unique<TPDF417_Decoder_I>(engine);
    if (options != nullptr) AssignLegacy(h->Options, *options);
    engine->Handles.reserve(engine->Handles.size() + 1);
    void* token = RegisterHandle(h.get(), HandleKind::Pdf417);
    if (token == nullptr) throw std::bad_alloc();
    engine->Handles.push_back(h.release());
    return token;
}

// Frees a handle already out of the registry.
void FreeHandle(TPDF417_Decoder_I* h) {
    std::memset(h->Tag, 0, sizeof h->Tag);
    delete h;
}

template <typename Decode> int RunDecode(void* handle, Decode decode) {
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle);
    if (h == nullptr) return PDF417_NOMEMORY;
    try {
        h->BeforeDecodeBitsF();
        decode(*h->Engine, &h->Results);
        return h->AfterDecodeBitsF();
    } catch (const std::bad_alloc&) {
        // Out of memory mid-decode: report nothing found rather than unwind through C.
        h->Engine->HandleResults = nullptr;
        h->Results.Clear();
        h->ImageInfo.SymbolCount = 0;
        h->ImageInfo.ErrorCode = PDF417_NOMEMORY;
        h->ImageInfo.ErrorText = PDF417_Errors(PDF417_NOMEMORY);
        return 0;
    }
}

} // namespace

bool Connect_EmbeddedPDF417_Decoder(int a, int b, T_Embeded_Decoder_PDF417** engineRef, void** handleRef) {
    InitDefaultMode();
    if (engineRef == nullptr) return false;
    if (*engineRef != nullptr) return true;
    auto* engine = new T_Embeded_Decoder_PDF417(a, b);
    *engineRef = engine;
    if (handleRef == nullptr) return true;
    *handleRef = NewHandle(engine);
    return true;
}

void PDF417_SetOptions(void* handle, int property, int value) {
    if (TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle))
        PDF417_Embedded_SetOptions(h->Options, property, value);
}

int PDF417_GetOptions(void* handle, int property) {
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle);
    return h == nullptr ? 0 : PDF417_Embedded_GetOptions(h->Options, property);
}

void* PDF417_Options_Create(void* handle, TPDF417_OptMode options) {
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle);
    if (h == nullptr) return nullptr;
    return NewHandle(h->Engine, &options);
}

void PDF417_Options_Delete(void** handleRef) {
    // The handle itself in place of its address is refused, not written through.
    if (handleRef == nullptr || IsHandleToken(handleRef)) return;
    auto* h = static_cast<TPDF417_Decoder_I*>(UnregisterHandle(*handleRef, HandleKind::Pdf417));
    if (h == nullptr) return;
    std::vector<TPDF417_Decoder_I*>& list = h->Engine->Handles;
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
    FreeHandle(h);
    *handleRef = nullptr;
}

int PDF417_Options_DecodeBitsF(void* handle, int rows, int cols, unsigned char** rowPointers) {
    return RunDecode(handle, [&](T_Embeded_Decoder_PDF417& e, TMultiInfo* r) {
        e.DecodeBitsF(rows, cols, rowPointers, r);
    });
}

int PDF417_Options_DecodeBitsF1(void* handle, int rows, int cols, unsigned char* buffer) {
    return RunDecode(
        handle, [&](T_Embeded_Decoder_PDF417& e, TMultiInfo* r) { e.DecodeBitsF1(rows, cols, buffer, r); });
}

TPDF417_ImageInfo* PDF417_Options_ImageInfo(void* handle) {
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle);
    return h == nullptr ? nullptr : &h->ImageInfo;
}

TPDF417_Info* PDF417_Options_Info(void* handle, int index) {
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle);
    return h == nullptr ? nullptr : h->Info(index);
}

int PDF417_Options_ResultLevel(void* handle) {
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle);
    return h == nullptr ? 0 : h->Engine->GetResultLevel();
}

bool PDF417_Options_Cleanup(void* handle) {
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(handle);
    if (h == nullptr) return false;
    h->PDF417_Cleanup();
    return true;
}

const char* DLLComment() {
    return "PDF417 decoder: four orientations, compact symbols, Macro PDF417, GS1 composite data, grading";
}

extern "C" {

ZEMBRA_API void* Connect_PDF417_Decoder(int a, int b) {
    if (DC == 0) return nullptr;
    T_Embeded_Decoder_PDF417* engine = nullptr;
    void* handle = nullptr;
    try {
        if (!Connect_EmbeddedPDF417_Decoder(a, b, &engine, &handle)) return nullptr;
        return handle;
    } catch (const std::bad_alloc&) {
        delete engine; // no handle was made on it
        return nullptr;
    }
}

ZEMBRA_API void* Create_PDF417_Options(void* handle, TPDF417_OptMode options) {
    try {
        return PDF417_Options_Create(handle, options);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZEMBRA_API int Decode_PDF417_Bits(void* handle, int rows, int cols, unsigned char** rowPointers) {
    return PDF417_Options_DecodeBitsF(handle, rows, cols, rowPointers);
}

ZEMBRA_API int DecodePDF417_Bits(void* handle, int rows, int cols, unsigned char** rowPointers) {
    return PDF417_Options_DecodeBitsF(handle, rows, cols, rowPointers);
}

ZEMBRA_API TPDF417_ImageInfo* GetPDF417_ImageInfo(void* handle) {
    return PDF417_Options_ImageInfo(handle);
}

ZEMBRA_API TPDF417_Info* GetPDF417_Info(void* handle, int index) {
    return PDF417_Options_Info(handle, index);
}

ZEMBRA_API void Delete_PDF417_Options(void** handleRef) {
    PDF417_Options_Delete(handleRef);
}

ZEMBRA_API void Disconnect_PDF417_Decoder(void** handleRef) {
    if (handleRef == nullptr || IsHandleToken(handleRef)) return;
    TPDF417_Decoder_I* h = Get_TPDF417_Decoder_I(*handleRef);
    if (h == nullptr) return;
    T_Embeded_Decoder_PDF417* engine = h->Engine;
    // The engine and every handle made on it go together, so none is left behind unreachable.
    for (TPDF417_Decoder_I* each : engine->Handles) {
        UnregisterObject(each, HandleKind::Pdf417);
        FreeHandle(each);
    }
    delete engine;
    *handleRef = nullptr;
}
}
