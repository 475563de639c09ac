// "GraphicsService" as the provider hands it out: objects made and drawn
// through their entry tables by position, as the renderer calls them.
#include <graphics/GraphicsTypes.h>

#include <service-common/ServiceObject.h>

#include "EntryCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>

namespace {

using namespace graphics;
using Ptr = SODetails::BasicServiceObjectPtr;

// Holds the service for one test and wraps its two most used factory entries. A failed creation is
// recorded but does not stop the helper, so callers that depend on the object check it themselves.
// Entry 5 makes a target for a bitmap and entry 9 an empty geometry.
struct Service {
    Service() : service(sotest::Service("GraphicsService")) {}
    Ptr Bitmap(int32_t width, int32_t height, int32_t format)
    {
        const BitmapProps props{width, height, format, 96, 96};
        Ptr bitmap;
        EXPECT_EQ(Call(service.get(), 6, &props, bitmap.Receive()), 0);
        return bitmap;
    }
    Ptr Solid(uint32_t color)
    {
        Ptr brush;
        EXPECT_EQ(Call(service.get(), 14, color, brush.Receive()), 0);
        return brush;
    }
    Ptr service;
};

TEST(GraphicsService, TablesReachTheEntriesTheirCallersUse)
{
    Service s;
    ASSERT_TRUE(s.service);
    // Callers find entries by position, so a table that grows or shrinks may have moved them; the
    // sizes are pinned for all four kinds of object.
    EXPECT_EQ(s.service->tableSize, 72u);
    Ptr bitmap = s.Bitmap(8, 8, kFormatPargb32);
    ASSERT_TRUE(bitmap);
    EXPECT_STREQ(bitmap->interfaceName, "GBitmap");
    EXPECT_EQ(bitmap->tableSize, 36u);
    Ptr target;
    ASSERT_EQ(Call(s.service.get(), 5, bitmap.get(), 1, target.Receive()), 0);
    EXPECT_EQ(target->tableSize, 128u);
    Ptr geometry;
    ASSERT_EQ(Call(s.service.get(), 9, geometry.Receive()), 0);
    EXPECT_EQ(geometry->tableSize, 68u);
    // A slot no caller uses is refused with a status, not a crash.
    EXPECT_NE(Call(s.service.get(), 0), 0);
}

TEST(GraphicsService, DrawsThroughTheEntriesAndReadsBackThroughLock)
{
    Service s;
    Ptr bitmap = s.Bitmap(16, 16, kFormatPargb32);
    Ptr target;
    ASSERT_EQ(Call(s.service.get(), 5, bitmap.get(), 1, target.Receive()), 0);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_EQ(Call(target.get(), 1, &width, &height), 0);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    // Entries 3 and 4 bracket the drawing, and the pixels are read only after entry 4 has
    // returned.
    ASSERT_EQ(Call(target.get(), 3), 0);
    // Call builds the entry's signature from the argument types, so the literal must be unsigned
    // to match a colour parameter.
    ASSERT_EQ(Call(target.get(), 2, 0xFFFFFFFFu), 0);

    // A geometry built through its entries: a rectangle and a triangle.
    Ptr geometry;
    ASSERT_EQ(Call(s.service.get(), 9, geometry.Receive()), 0);
    const GRect square{0, 0, 8, 8};
    ASSERT_EQ(Call(geometry.get(), 12, &square), 0);
    // Entry 6 starts a figure, 9 adds a line and 8 closes it. The triangle covers the part of the
    // lower right quarter where x is greater than y.
    ASSERT_EQ(Call(geometry.get(), 6, GPoint{8, 8}), 0);
    ASSERT_EQ(Call(geometry.get(), 9, GPoint{16, 8}), 0);
    ASSERT_EQ(Call(geometry.get(), 9, GPoint{16, 16}), 0);
    ASSERT_EQ(Call(geometry.get(), 8), 0);
    Ptr red = s.Solid(0xFFFF0000);
    ASSERT_EQ(Call(target.get(), 5), 0);
    // Despite its name it moves nothing, as both offsets are 0, so the geometry's coordinates are
    // pixel coordinates.
    const GMatrix shift{1, 0, 0, 1, 0, 0};
    ASSERT_EQ(Call(target.get(), 8, &shift), 0);
    ASSERT_EQ(Call(target.get(), 20, geometry.get(), red.get()), 0);
    ASSERT_EQ(Call(target.get(), 6), 0);
    // The same entries reached by name.
    Ptr blue = s.Solid(0xFF0000FF);
    const GRect corner{0, 12, 4, 16};
    // The object is named twice: once to find the method, and once as the first argument of the
    // call.
    ASSERT_EQ(target->InvokeMethod(target.get(), "FillRectangle", &corner, blue.get()), 0);
    ASSERT_EQ(Call(target.get(), 4), 0);

    BitmapLock lock{};
    // A null rectangle locks the whole bitmap. The cast matters, because a bare nullptr would give
    // Call a parameter of type nullptr_t instead of a pointer to a rectangle.
    ASSERT_EQ(Call(bitmap.get(), 6, static_cast<const GRectI*>(nullptr), 1, &lock), 0);
    const auto pixel = [&](int x, int y) {
        uint32_t value;
        // Rows are found by the stride, which may exceed 4 times the width. Copying the bytes
        // avoids reading them through a pointer of another type.
        std::memcpy(&value, lock.data + y * lock.stride + 4 * x, 4);
        return value;
    };
    // In turn: inside the square, inside the triangle (14 > 10), across its diagonal where the
    // white ground remains (10 < 14), and inside the blue corner.
    EXPECT_EQ(pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(pixel(14, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(10, 14), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(1, 14), 0xFF0000FFu);
    ASSERT_EQ(Call(bitmap.get(), 7), 0);
}

TEST(GraphicsService, ObjectsOfTheWrongKindAreBadParameters)
{
    Service s;
    Ptr bitmap = s.Bitmap(4, 4, kFormatPargb32);
    Ptr brush = s.Solid(0xFF000000);
    Ptr target;
    ASSERT_EQ(Call(s.service.get(), 5, bitmap.get(), 1, target.Receive()), 0);
    // A brush stands where a geometry belongs. Every object arrives as a plain ServiceObject
    // pointer, so the compiler cannot catch this and the entry has to check the kind itself.
    EXPECT_EQ(Call(target.get(), 20, brush.get(), brush.get()), SO_BAD_PARAMETER);
    EXPECT_EQ(Call(target.get(), 31, brush.get(), 1.0f), SO_BAD_PARAMETER);
    EXPECT_EQ(Call(target.get(), 16, 0, bitmap.get()), SO_BAD_PARAMETER);
    EXPECT_EQ(Call(target.get(), 9, static_cast<const GMatrix*>(nullptr)), SO_BAD_PARAMETER);
    Ptr other;
    EXPECT_EQ(Call(s.service.get(), 5, brush.get(), 1, other.Receive()), SO_BAD_PARAMETER);
    EXPECT_EQ(Call(s.service.get(), 15, target.get(), 1.0f, static_cast<const BitmapBrushProps*>(nullptr),
                  static_cast<const GMatrix*>(nullptr), other.Receive()),
        SO_BAD_PARAMETER);
    const BitmapProps huge{100000, 1, kFormatPargb32, 96, 96};
    EXPECT_EQ(Call(s.service.get(), 6, &huge, other.Receive()), SO_BAD_PARAMETER);
    // Three failed creations were given this pointer, and none may leave an object in it.
    EXPECT_FALSE(other);
    // A second copy of a bitmap's rows while locked.
    BitmapLock lock{};
    ASSERT_EQ(Call(bitmap.get(), 6, static_cast<const GRectI*>(nullptr), 2, &lock), 0);
    // A lock is exclusive: the second request returns 2 even though it asks for a different mode.
    // It takes no hold, so the single unlock below is enough.
    EXPECT_EQ(Call(bitmap.get(), 6, static_cast<const GRectI*>(nullptr), 1, &lock), 2);
    EXPECT_EQ(Call(bitmap.get(), 7), 0);
}

// Collects the calls a geometry's SendToSink makes, forwarding them to a
// second geometry.
struct Recorder {
    // The target is the pointer stored first in the callback record, handed back with each call,
    // so these functions need no state of their own.
    static int32_t SetFillRule(ServiceObject* target, int32_t rule) { return Call(target, 0, rule); }
    static int32_t Begin(ServiceObject* target, GPoint p) { return Call(target, 6, p); }
    // Entry 7 ends a figure and leaves it open, while entry 8 also closes it. Mixing them up would
    // lose the difference in the copy.
    static int32_t End(ServiceObject* target) { return Call(target, 7); }
    static int32_t Close(ServiceObject* target) { return Call(target, 8); }
    static int32_t Line(ServiceObject* target, GPoint p) { return Call(target, 9, p); }
    static int32_t Cubic(ServiceObject* target, GPoint a, GPoint b, GPoint c) { return Call(target, 11, a, b, c); }
};

TEST(GraphicsService, SendToSinkAppendsFiguresToAnotherGeometry)
{
    Service s;
    Ptr first;
    Ptr second;
    ASSERT_EQ(Call(s.service.get(), 9, first.Receive()), 0);
    ASSERT_EQ(Call(s.service.get(), 9, second.Receive()), 0);
    ASSERT_EQ(Call(first.get(), 0, 1), 0);
    const GRect box{2, 2, 10, 10};
    ASSERT_EQ(Call(first.get(), 12, &box), 0);
    ASSERT_EQ(Call(first.get(), 6, GPoint{4, 4}), 0);
    // Two points make a quadratic curve, for which the sink record has no callback, so it must
    // arrive as lines or cubics. The figure is also left without an end call before the geometry
    // is sent.
    ASSERT_EQ(Call(first.get(), 10, GPoint{6, 6}, GPoint{8, 4}), 0);
    // The members are filled by position: first the receiving geometry, then the callbacks in the
    // order the record declares them.
    const GeometrySinkCallbacks sink{second.get(), &Recorder::SetFillRule, &Recorder::Begin, &Recorder::End,
        &Recorder::Close, &Recorder::Line, &Recorder::Cubic};
    ASSERT_EQ(Call(first.get(), 16, &sink), 0);

    // The copy, fill rule included, draws the same pixels as the original.
    const auto render = [&](ServiceObject* geometry) {
        // One byte per pixel keeps coverage alone, so the comparison does not depend on colour.
        // Nothing is cleared first: the test relies on a new bitmap starting at zero.
        Ptr bitmap = s.Bitmap(12, 12, kFormatAlpha8);
        Ptr target;
        EXPECT_EQ(Call(s.service.get(), 5, bitmap.get(), 1, target.Receive()), 0);
        Ptr brush = s.Solid(0xFF000000);
        EXPECT_EQ(Call(target.get(), 20, geometry, brush.get()), 0);
        EXPECT_EQ(Call(target.get(), 4), 0);
        BitmapLock lock{};
        EXPECT_EQ(Call(bitmap.get(), 6, static_cast<const GRectI*>(nullptr), 1, &lock), 0);
        // Copied while the lock is held, since the row pointer must not be used after the unlock.
        std::vector<uint8_t> bytes(lock.data, lock.data + lock.size);
        Call(bitmap.get(), 7);
        return bytes;
    };
    const auto original = render(first.get());
    EXPECT_EQ(render(second.get()), original);
    // Index y * 12 + x, which takes a row to be 12 bytes. The curve dips only to y = 5, halfway to
    // its control point at 6, so pixel (5, 5) lies just clear of it and is full under either fill
    // rule. Pixel (1, 1) lies outside the box, which starts at 2.
    EXPECT_EQ(original[5 * 12 + 5], 0xFF);
    EXPECT_EQ(original[1 * 12 + 1], 0);
    // Bad sink record.
    EXPECT_EQ(Call(first.get(), 16, static_cast<const GeometrySinkCallbacks*>(nullptr)), SO_BAD_PARAMETER);
}

} // namespace
