// The typed calls of the graphics service's objects and of "BitmapCache",
// made from their slot lists: graphics_calls::target::FillRectangle(target,
// &rect, brush) calls entry 22 of a render target, whose slot is
// graphics_calls::target::kFillRectangle and C type FillRectangleFn. A call is skipped (status
// 1) when the object's table does not reach the entry; a failing status
// raises the object's last error (SODetails::CallEntry).
#pragma once
#include <graphics/GraphicsSlots.h>

#include <service-common/SlotLists.h>

namespace graphics_calls {

namespace service {
enum Slot : uint32_t { GRAPHICS_SERVICE_SLOTS(SO_SLOT_ENUM) };
GRAPHICS_SERVICE_SLOTS(SO_SLOT_FN)
GRAPHICS_SERVICE_SLOTS(SO_SLOT_CALL)
} // namespace service

namespace bitmap {
enum Slot : uint32_t { GRAPHICS_BITMAP_SLOTS(SO_SLOT_ENUM) };
GRAPHICS_BITMAP_SLOTS(SO_SLOT_FN)
GRAPHICS_BITMAP_SLOTS(SO_SLOT_CALL)
} // namespace bitmap

namespace palette {
enum Slot : uint32_t { GRAPHICS_PALETTE_SLOTS(SO_SLOT_ENUM) };
GRAPHICS_PALETTE_SLOTS(SO_SLOT_FN)
GRAPHICS_PALETTE_SLOTS(SO_SLOT_CALL)
} // namespace palette

namespace geometry {
enum Slot : uint32_t { GRAPHICS_GEOMETRY_SLOTS(SO_SLOT_ENUM) };
GRAPHICS_GEOMETRY_SLOTS(SO_SLOT_FN)
GRAPHICS_GEOMETRY_SLOTS(SO_SLOT_CALL)
} // namespace geometry

namespace target {
enum Slot : uint32_t { GRAPHICS_RENDER_TARGET_SLOTS(SO_SLOT_ENUM) };
GRAPHICS_RENDER_TARGET_SLOTS(SO_SLOT_FN)
GRAPHICS_RENDER_TARGET_SLOTS(SO_SLOT_CALL)
} // namespace target

namespace bitmap_cache {
enum Slot : uint32_t { GRAPHICS_BITMAP_CACHE_SLOTS(SO_SLOT_ENUM) };
GRAPHICS_BITMAP_CACHE_SLOTS(SO_SLOT_FN)
GRAPHICS_BITMAP_CACHE_SLOTS(SO_SLOT_CALL)
} // namespace bitmap_cache

} // namespace graphics_calls
