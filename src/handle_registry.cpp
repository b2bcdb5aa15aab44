#include "handle_registry.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// The top byte of every token. With it set a token is a non-canonical address on x86-64 (user-space
// addresses keep that byte zero under both 4- and 5-level paging), so it never names memory; the low
// bytes are the token's serial number.
constexpr uint64_t kTokenMark = uint64_t{0x5A} << 56;
constexpr uint64_t kSerialMask = (uint64_t{1} << 56) - 1;

// The maps hold types of this unit only, so their template code stays internal and is never
// exported from the shared library.
struct Entry {
    void* object;
    HandleKind kind;
};
struct Serial {
    uint64_t value;
};

struct Registry {
    std::mutex lock;
    // Serials run 1, 2, 3, ...: none is issued twice and none is 0, so no token is null. Registering
    // stops, answering null, once 2^56 - 1 are used up.
    uint64_t lastSerial = 0;
    std::unordered_map<uint64_t, Entry> live; // serial -> object
    // object -> serial of its live token, for handles freed along with their owner.
    std::unordered_map<const void*, Serial> serialOf;
};

// Constructed on first use and never destroyed, so handles freed from other static destructors at
// exit still find it.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

bool hasTokenMark(const void* p) {
    return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) & ~kSerialMask) == kTokenMark;
}

// 0 for anything that is not a token.
uint64_t serialOfToken(const void* token) {
    return hasTokenMark(token) ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(token)) & kSerialMask : 0;
}

void* tokenOfSerial(uint64_t serial) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(kTokenMark | serial));
}

// The entry of `serial` when it is live as `kind`, else r.live.end(). The caller holds r.lock.
std::unordered_map<uint64_t, Entry>::iterator findLive(Registry& r, uint64_t serial, HandleKind kind) {
    auto it = r.live.find(serial);
    return it != r.live.end() && it->second.kind == kind ? it : r.live.end();
}

} // namespace

void* RegisterHandle(void* object, HandleKind kind) noexcept {
    if (object == nullptr) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const uint64_t serial = r.lastSerial + 1;
    if (serial > kSerialMask) return nullptr;
    try {
        auto placed = r.serialOf.emplace(object, Serial{serial});
        if (!placed.second) return nullptr; // already live under another token
        try {
            r.live.emplace(serial, Entry{object, kind});
        } catch (const std::bad_alloc&) {
            r.serialOf.erase(placed.first);
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    r.lastSerial = serial;
    return tokenOfSerial(serial);
}

void* LookupHandle(const void* token, HandleKind kind) noexcept {
    const uint64_t serial = serialOfToken(token);
    if (serial == 0) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = findLive(r, serial, kind);
    return it != r.live.end() ? it->second.object : nullptr;
}

void* UnregisterHandle(const void* token, HandleKind kind) noexcept {
    const uint64_t serial = serialOfToken(token);
    if (serial == 0) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = findLive(r, serial, kind);
    if (it == r.live.end()) return nullptr;
    void* object = it->second.object;
    r.serialOf.erase(object);
    r.live.erase(it);
    return object;
}

bool UnregisterObject(const void* object, HandleKind kind) noexcept {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto at = r.serialOf.find(object);
    if (at == r.serialOf.end()) return false;
    auto it = findLive(r, at->second.value, kind);
    if (it == r.live.end()) return false;
    r.live.erase(it);
    r.serialOf.erase(at);
    return true;
}

bool IsHandleToken(const void* p) noexcept {
    return hasTokenMark(p);
}
