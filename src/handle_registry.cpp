#include "handle_registry.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Wrapped in a type of this unit only, so the map's template code stays internal and is never
// exported from the shared library.
struct Entry {
    HandleKind kind;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<const void*, Entry> live;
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
        return r.live.emplace(handle, Entry{kind}).second;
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
