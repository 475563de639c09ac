// The entries of the "GraphicsService" objects and of "BitmapCache", one
// list per interface: X(slot, Name, kind, (parameters after the object)).
// The slot of an entry is part of the interface between modules and never
// changes meaning. `kind` is ENTRY for an entry the service offers and
// RESERVED for a slot between them, which answers "not supported". Every
// entry returns an int32_t status.
//
// The service builds its tables from these lists and its clients their typed
// calls (SO_SLOT_METHOD and SO_SLOT_CALL, service-common/SlotLists.h), so
// that a slot number is written once and a call with an argument of another
// type does not compile.
// Offering a new entry takes one change here (RESERVED becomes ENTRY, with
// its parameters) beside the implementation's member of the same name.
#pragma once
#include <graphics/GraphicsTypes.h>

#include <cstddef>
#include <cstdint>

// Describes the call tables of the graphics objects as lists that produce no code until they are
// expanded. A list takes the name of another macro and applies it to its entries in slot order, so
// one list can yield a table, a set of typed calls or, as at the end here, a plain row of numbers.
// The parameters stay in their own parentheses so that their commas do not split the macro
// argument, and types are spelled from the global namespace because a list expands wherever it is
// used. Objects of different interfaces all travel as ServiceObject pointers, so the compiler
// cannot tell a brush from a gradient. The compile-time checks at the end cover numbering alone.
struct ServiceObject;

// "GraphicsService": makes the objects below.
#define GRAPHICS_SERVICE_SLOTS(X)                                                                                      \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, CopyBitmapArgb, ENTRY, (ServiceObject * bitmap, ServiceObject * *copy))                                       \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, CreateBitmapRenderTarget, ENTRY, (ServiceObject * bitmap, int32_t options, ServiceObject * *target))          \
    X(6, CreateBitmap, ENTRY, (const ::graphics::BitmapProps* props, ServiceObject** bitmap))                          \
    X(7, Reserved7, RESERVED, ())                                                                                      \
    X(8, Reserved8, RESERVED, ())                                                                                      \
    X(9, CreateGeometry, ENTRY, (ServiceObject * *geometry))                                                           \
    X(10, CreateLinearGradient, ENTRY, (const ::graphics::LinearGradientDesc* desc, ServiceObject** gradient))         \
    X(11, CreateRadialGradient, ENTRY, (const ::graphics::RadialGradientDesc* desc, ServiceObject** gradient))         \
    X(12, CreateTriMeshGradient, ENTRY,                                                                                \
        (const ::graphics::MeshVertex* vertices, uint32_t count, ServiceObject** mesh))                                \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, CreateSolidBrush, ENTRY, (uint32_t color, ServiceObject * *brush))                                           \
    X(15, CreateBitmapBrush, ENTRY,                                                                                    \
        (ServiceObject * bitmap, float opacity, const ::graphics::BitmapBrushProps* props,                             \
            const ::graphics::GMatrix* matrix, ServiceObject** brush))                                                 \
    X(16, CreateGradientBrush, ENTRY,                                                                                  \
        (ServiceObject * gradient, float opacity, const ::graphics::GMatrix* matrix, ServiceObject** brush))           \
    X(17, CreatePalette, ENTRY, (const uint32_t* colors, uint32_t count, ServiceObject** palette))

// GBitmap. The resolution is the one the bitmap was made with, in dots per
// inch; the palette is handed out with a reference (none without one).
#define GRAPHICS_BITMAP_SLOTS(X)                                                                                       \
    X(0, GetPixelFormat, ENTRY, (int32_t * format))                                                                    \
    X(1, GetSize, ENTRY, (int32_t * width, int32_t * height))                                                          \
    X(2, GetResolutionX, ENTRY, (float* dpi))                                                                          \
    X(3, GetResolutionY, ENTRY, (float* dpi))                                                                          \
    X(4, SetPalette, ENTRY, (ServiceObject * palette))                                                                 \
    X(5, GetPalette, ENTRY, (ServiceObject * *palette))                                                                \
    X(6, Lock, ENTRY, (const ::graphics::GRectI* rect, int32_t flags, ::graphics::BitmapLock* lock))                   \
    X(7, Unlock, ENTRY, ())                                                                                            \
    X(8, CopyFromBitmap, ENTRY, (const void* destination, ServiceObject* source, const ::graphics::GRectI* sourceRect))

// GPalette: its colours as a table of 256 (0xAARRGGBB), indices past the
// palette's own colours holding its last one; valid while the palette lives.
#define GRAPHICS_PALETTE_SLOTS(X)                                                                                      \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, GetColors, ENTRY, (const uint32_t** colors))

// GGradient and GBrush: only passed on and released.
#define GRAPHICS_GRADIENT_SLOTS(X) X(0, Reserved0, RESERVED, ())
// The list still needs its one reserved entry: a table built from an empty list would have no
// elements, and the array bound that InOrder deduces cannot come from empty braces. This list and
// the gradient list hold just slot 0 and have no assertion below, so a list that grows past that
// entry needs its own line there to have its numbering checked.
#define GRAPHICS_BRUSH_SLOTS(X) X(0, Reserved0, RESERVED, ())

// GGeometry.
#define GRAPHICS_GEOMETRY_SLOTS(X)                                                                                     \
    X(0, SetFillRule, ENTRY, (int32_t rule))                                                                           \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Reserved3, RESERVED, ())                                                                                      \
    X(4, Reserved4, RESERVED, ())                                                                                      \
    X(5, GetBounds, ENTRY, (const ::graphics::GMatrix* matrix, ::graphics::GRect* bounds))                             \
    X(6, BeginFigure, ENTRY, (::graphics::GPoint point))                                                               \
    X(7, EndFigure, ENTRY, ())                                                                                         \
    X(8, EndFigureClose, ENTRY, ())                                                                                    \
    X(9, LineTo, ENTRY, (::graphics::GPoint point))                                                                    \
    X(10, CurveToFromCurrent, ENTRY, (::graphics::GPoint c2, ::graphics::GPoint end))                                  \
    X(11, CurveTo, ENTRY, (::graphics::GPoint c1, ::graphics::GPoint c2, ::graphics::GPoint end))                      \
    X(12, Rectangle, ENTRY, (const ::graphics::GRect* rect))                                                           \
    X(13, Reserved13, RESERVED, ())                                                                                    \
    X(14, Reserved14, RESERVED, ())                                                                                    \
    X(15, Reserved15, RESERVED, ())                                                                                    \
    X(16, SendToSink, ENTRY, (const ::graphics::GeometrySinkCallbacks* callbacks))                                     \
    X(17, Reserved17, RESERVED, ())                                                                                    \
    X(18, Reserved18, RESERVED, ())                                                                                    \
    X(19, Reserved19, RESERVED, ())                                                                                    \
    X(20, FillContainsPoint, ENTRY, (::graphics::GPoint point, uint8_t * contains))

// GRenderTarget, with its layers (BeginLayer, EndLayer) and masks.
#define GRAPHICS_RENDER_TARGET_SLOTS(X)                                                                                \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, GetSize, ENTRY, (int32_t * width, int32_t * height))                                                          \
    X(2, Clear, ENTRY, (uint32_t color))                                                                               \
    X(3, BeginPaint, ENTRY, ())                                                                                        \
    X(4, EndPaint, ENTRY, ())                                                                                          \
    X(5, PushState, ENTRY, ())                                                                                         \
    X(6, PopState, ENTRY, ())                                                                                          \
    X(7, GetTransform, ENTRY, (::graphics::GMatrix * matrix))                                                          \
    X(8, SetTransform, ENTRY, (const ::graphics::GMatrix* matrix))                                                     \
    X(9, MultiplyTransform, ENTRY, (const ::graphics::GMatrix* matrix))                                                \
    X(10, Reserved10, RESERVED, ())                                                                                    \
    X(11, Reserved11, RESERVED, ())                                                                                    \
    X(12, TranslateTransform, ENTRY, (float dx, float dy))                                                             \
    X(13, SetInterpolationMode, ENTRY, (int32_t mode))                                                                 \
    X(14, SetBlendMode, ENTRY, (int32_t mode))                                                                         \
    X(15, SetRenderOption, ENTRY, (int32_t option))                                                                    \
    X(16, SetOpacityMask, ENTRY, (int32_t mode, ServiceObject * brush))                                                \
    X(17, SetShapeMask, ENTRY, (int32_t mode, ServiceObject * brush))                                                  \
    X(18, BeginLayer, ENTRY, (const ::graphics::LayerParameters* parameters))                                          \
    X(19, EndLayer, ENTRY, ())                                                                                         \
    X(20, FillGeometry, ENTRY, (ServiceObject * geometry, ServiceObject * brush))                                      \
    X(21, Reserved21, RESERVED, ())                                                                                    \
    X(22, FillRectangle, ENTRY, (const ::graphics::GRect* rect, ServiceObject* brush))                                 \
    X(23, Reserved23, RESERVED, ())                                                                                    \
    X(24, StrokeGeometry, ENTRY,                                                                                       \
        (ServiceObject * geometry, ServiceObject * brush, float width,                                                 \
            const ::graphics::StrokeParameters* parameters))                                                           \
    X(25, Reserved25, RESERVED, ())                                                                                    \
    X(26, Reserved26, RESERVED, ())                                                                                    \
    X(27, Reserved27, RESERVED, ())                                                                                    \
    X(28, ClipGeometry, ENTRY, (ServiceObject * geometry, int32_t combine))                                            \
    X(29, ClipRectangle, ENTRY, (const ::graphics::GRect* rect, int32_t combine))                                      \
    X(30, Reserved30, RESERVED, ())                                                                                    \
    X(31, DrawBitmap, ENTRY, (ServiceObject * bitmap, float opacity))                                                  \
    X(32, Reserved32, RESERVED, ())                                                                                    \
    X(33, Flush, ENTRY, ())

// "BitmapCache": bitmaps of the graphics service by integer id.
#define GRAPHICS_BITMAP_CACHE_SLOTS(X)                                                                                 \
    X(0, Reserved0, RESERVED, ())                                                                                      \
    X(1, Reserved1, RESERVED, ())                                                                                      \
    X(2, Reserved2, RESERVED, ())                                                                                      \
    X(3, Add, ENTRY, (ServiceObject * bitmap, int32_t * id))                                                           \
    X(4, Get, ENTRY, (int32_t id, ServiceObject * *bitmap))                                                            \
    X(5, Release, ENTRY, (int32_t id))                                                                                 \
    X(6, Remove, ENTRY, (int32_t id))

namespace graphics::slots_detail {

// Every list names its slots 0, 1, 2, ... in order, without a gap.
template <size_t N>
constexpr bool InOrder(const int (&slots)[N])
{
    // Walks the numbers by position, so the expected slot is simply the index. N is deduced from
    // the braces at the call and follows the length of the list; nobody has to keep a count up to
    // date when entries are appended. The loop runs during compilation, inside the assertions, and
    // costs nothing at run time.
    for (size_t i = 0; i < N; ++i) {
        // Comparing with the position catches a gap, a duplicate and a swap alike. For 0, 1, 3 the
        // test fails at i = 2, where 3 is found; for 0, 1, 1 it fails at the same place, where 1
        // is found; for 0, 2, 1 it fails at i = 1. The index is cast to int so that both sides are
        // signed.
        if (slots[i] != static_cast<int>(i)) {
            // The first mismatch settles the answer, since after a gap or a duplicate the later
            // numbers are usually shifted as well. The failed assertion names the interface but
            // not the slot; to find it, look for the first entry whose number differs from its
            // place in the list.
            return false;
        }
    }
    // Reached when all N numbers equal their positions, which makes the last slot N - 1. That is
    // all it proves: a list cut short at its end still passes, and so does one where an entry was
    // inserted and the rest renumbered, although the renumbering gives existing slots another
    // meaning. New entries therefore belong in a reserved slot or after the last one.
    return true;
}

// Reduces an entry to its number and a comma and drops the name, kind and parameters, so their
// types are not looked at in these checks. The palette list, for example, becomes 0, 1, 2, with a
// comma after the last number, which a braced list allows. The macro is removed again after the
// last check because macros ignore namespaces and would otherwise reach whoever includes this
// header.
#define GRAPHICS_SLOT_NUMBER(slot, Name, kind, Parameters) slot,
// Expands to the numbers 0 to 17. Inside the braces they form a temporary int array that binds to
// InOrder's reference parameter, and its length, 18 here, becomes N. The list must expand to
// constants for this to compile, so a slot is written as a literal number.
static_assert(InOrder({GRAPHICS_SERVICE_SLOTS(GRAPHICS_SLOT_NUMBER)}), "GraphicsService slots out of order");
// Nine numbers, 0 to 8, with no reserved slot among them. A further bitmap entry therefore has no
// free place inside the list and would go at the end as slot 9.
static_assert(InOrder({GRAPHICS_BITMAP_SLOTS(GRAPHICS_SLOT_NUMBER)}), "GBitmap slots out of order");
// Shows why reserved entries have to stay in a list: GetColors is slot 2, and without the two
// entries before it the array would be just 2, which fails at i = 0. Renumbering GetColors to 0
// would satisfy the check but move the entry for modules that call it by slot 2.
static_assert(InOrder({GRAPHICS_PALETTE_SLOTS(GRAPHICS_SLOT_NUMBER)}), "GPalette slots out of order");
// Covers 0 to 20. CurveToFromCurrent and CurveTo, like EndFigure and EndFigureClose, are separate
// slots with separate names, since an entry is identified by its number and cannot be overloaded
// by its parameters.
static_assert(InOrder({GRAPHICS_GEOMETRY_SLOTS(GRAPHICS_SLOT_NUMBER)}), "GGeometry slots out of order");
// The longest list, 0 to 33, with reserved slots scattered between the offered ones, so a lost
// line is easy to overlook by eye. If the entry for slot 32 were deleted, Flush would land at
// position 32 with the number 33 and compilation would stop here.
static_assert(InOrder({GRAPHICS_RENDER_TARGET_SLOTS(GRAPHICS_SLOT_NUMBER)}), "GRenderTarget slots out of order");
// Covers 0 to 6, where the offered entries begin at slot 3. This is the last use of the number
// macro, so a check for a further list has to stand before the line that removes it.
static_assert(InOrder({GRAPHICS_BITMAP_CACHE_SLOTS(GRAPHICS_SLOT_NUMBER)}), "BitmapCache slots out of order");
#undef GRAPHICS_SLOT_NUMBER

} // namespace graphics::slots_detail
