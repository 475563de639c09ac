// The typed calls of the graphics service's objects and of "BitmapCache",
// made from their slot lists: graphics_calls::target::FillRectangle(target,
// &rect, brush) calls entry 22 of a render target. A call is skipped (status
// 1) when the object's table does not reach the entry; a failing status
// raises the object's last error (SODetails::CallEntry).
#pragma once
#include <graphics/GraphicsSlots.h>

#include <service-common/SlotLists.h>

namespace graphics_calls {

namespace service {
GRAPHICS_SERVICE_SLOTS(SO_SLOT_CALL)
} // namespace service

namespace bitmap {
GRAPHICS_BITMAP_SLOTS(SO_SLOT_CALL)
} // namespace bitmap

namespace palette {
GRAPHICS_PALETTE_SLOTS(SO_SLOT_CALL)
} // namespace palette

namespace geometry {
GRAPHICS_GEOMETRY_SLOTS(SO_SLOT_CALL)
} // namespace geometry

namespace target {
GRAPHICS_RENDER_TARGET_SLOTS(SO_SLOT_CALL)
} // namespace target

namespace bitmap_cache {
GRAPHICS_BITMAP_CACHE_SLOTS(SO_SLOT_CALL)
} // namespace bitmap_cache

} // namespace graphics_calls
