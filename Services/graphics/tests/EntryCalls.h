// The entries of the graphics service's objects and of "BitmapCache" as
// typed calls made from their slot lists, each returning the entry's status
// as it is (a missing entry is a test failure): target::FillRectangle(
// target, &rect, brush). Reserved slots are called as Reserved<k>(object).
#pragma once
#include <graphics/GraphicsSlots.h>

#include <service-common/SlotLists.h>
#include <service-common/ServiceObject.h>

#include <gtest/gtest.h>

#include <cstdint>

template <class Fn, uint32_t K>
struct TestEntry;

template <uint32_t K, class... A>
struct TestEntry<int32_t(SL_STDCALL*)(ServiceObject*, A...), K> {
    static int32_t Call(ServiceObject* object, A... args)
    {
        using Fn = int32_t(SL_STDCALL*)(ServiceObject*, A...);
        const Fn entry = SODetails::EntryAt<Fn>(object, K);
        if (entry == nullptr) {
            ADD_FAILURE() << "no entry " << K << " in " << object->interfaceName;
            return -1;
        }
        return entry(object, args...);
    }
};

#define TEST_SLOT_CALL(slot, Name, kind, Parameters)                                                                   \
    inline constexpr auto& Name = TestEntry<typename SODetails::SlotEntry<int32_t Parameters>::type, slot>::Call;

namespace service {
GRAPHICS_SERVICE_SLOTS(TEST_SLOT_CALL)
} // namespace service
namespace bitmap {
GRAPHICS_BITMAP_SLOTS(TEST_SLOT_CALL)
} // namespace bitmap
namespace palette {
GRAPHICS_PALETTE_SLOTS(TEST_SLOT_CALL)
} // namespace palette
namespace geometry {
GRAPHICS_GEOMETRY_SLOTS(TEST_SLOT_CALL)
} // namespace geometry
namespace target {
GRAPHICS_RENDER_TARGET_SLOTS(TEST_SLOT_CALL)
} // namespace target
namespace bitmap_cache {
GRAPHICS_BITMAP_CACHE_SLOTS(TEST_SLOT_CALL)
} // namespace bitmap_cache
