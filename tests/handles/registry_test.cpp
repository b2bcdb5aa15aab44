// The registry of live handles on its own: what its tokens promise to every family's entry points.
#include <gtest/gtest.h>

#include <set>

#include "handle_registry.h"

namespace {

// One object registered, freed and registered again (as an allocator hands the same memory to a new
// handle) gets a new token each time; every old token stays refused, and no token is null, the
// object's address, or anything that looks like an address.
TEST(HandleRegistry, TokensAreNeverReissuedForTheSameObject) {
    int object = 0;
    std::set<void*> issued;
    void* previous = nullptr;
    for (int round = 0; round < 4; ++round) {
        void* token = RegisterHandle(&object, HandleKind::QrOptions);
        ASSERT_NE(token, nullptr);
        EXPECT_NE(token, static_cast<void*>(&object));
        EXPECT_TRUE(IsHandleToken(token));
        EXPECT_TRUE(issued.insert(token).second) << "token issued twice";
        EXPECT_EQ(LookupHandle(token, HandleKind::QrOptions), &object);
        EXPECT_EQ(LookupHandle(previous, HandleKind::QrOptions), nullptr);
        // Taken out by the one caller that frees it; a second unregister finds nothing.
        EXPECT_EQ(UnregisterHandle(token, HandleKind::QrOptions), &object);
        EXPECT_EQ(UnregisterHandle(token, HandleKind::QrOptions), nullptr);
        EXPECT_EQ(LookupHandle(token, HandleKind::QrOptions), nullptr);
        previous = token;
    }
    EXPECT_FALSE(IsHandleToken(&object));
    EXPECT_FALSE(IsHandleToken(nullptr));
}

// A token answers only as the kind it was issued for. Handles freed along with their owner (an options
// handle with its decoder) are forgotten through their object, and their token is refused after.
TEST(HandleRegistry, KindsAreKeptApartAndObjectsFreedWithTheirOwnerAreForgotten) {
    int object = 0;
    void* token = RegisterHandle(&object, HandleKind::DmOptions);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(RegisterHandle(&object, HandleKind::DmOptions), nullptr) << "one live token per object";
    EXPECT_EQ(RegisterHandle(nullptr, HandleKind::DmOptions), nullptr);
    EXPECT_EQ(LookupHandle(token, HandleKind::DmDecoder), nullptr);
    EXPECT_EQ(UnregisterHandle(token, HandleKind::DmDecoder), nullptr);
    EXPECT_FALSE(UnregisterObject(&object, HandleKind::DmDecoder));
    EXPECT_EQ(LookupHandle(token, HandleKind::DmOptions), &object);
    EXPECT_TRUE(UnregisterObject(&object, HandleKind::DmOptions));
    EXPECT_FALSE(UnregisterObject(&object, HandleKind::DmOptions));
    EXPECT_EQ(LookupHandle(token, HandleKind::DmOptions), nullptr);
}

} // namespace
