#include "handle_registry.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// The kind wrapped in a type of this unit keeps the map's code out of the shared library's exports.
struct LiveKind {
    HandleKind kind;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<const void*, LiveKind> live;
};

// Constructed on first use and never destroyed, so handles freed from other static destructors at
// exit still find it.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

} // namespace

bool RegisterHandle(const void* handle, HandleKind kind) noexcept {
    if (handle == nullptr) return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    try {
        return r.live.emplace(handle, LiveKind{kind}).second;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool UnregisterHandle(const void* handle, HandleKind kind) noexcept {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.live.find(handle);
    if (it == r.live.end() || it->second.kind != kind) return false;
    r.live.erase(it);
    return true;
}

bool IsLiveHandle(const void* handle, HandleKind kind) noexcept {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.live.find(handle);
    return it != r.live.end() && it->second.kind == kind;
}
