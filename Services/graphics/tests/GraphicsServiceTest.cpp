// "GraphicsService" as the provider hands it out: objects made and drawn
// through their entry tables, slot by slot as graphics/GraphicsSlots.h lists
// them.
#include <graphics/GraphicsTypes.h>

#include <service-common/ServiceObject.h>

#include "EntryCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <limits>

namespace {

using namespace graphics;
using Ptr = SODetails::BasicServiceObjectPtr;

// Each test makes one of its own, so no objects are shared between tests. The helpers check with
// EXPECT because ASSERT can only return from a void function. A failed creation is therefore
// reported, but the test goes on with the pointer it was given back.
struct Service {
    Service() : service(sotest::Service("GraphicsService")) {}
    Ptr Bitmap(int32_t width, int32_t height, int32_t format)
    {
        const BitmapProps props{width, height, format, 96, 96};
        Ptr bitmap;
        EXPECT_EQ(service::CreateBitmap(service.get(), &props, bitmap.Receive()), 0);
        return bitmap;
    }
    Ptr Solid(uint32_t color)
    {
        Ptr brush;
        EXPECT_EQ(service::CreateSolidBrush(service.get(), color, brush.Receive()), 0);
        return brush;
    }
    Ptr service;
};

// The table sizes are written as plain numbers, so a table that grows or shrinks fails here first.
// Each object is made through an entry of the service's table, which tests that entry along with
// the size of the table it leads to.
TEST(GraphicsService, TablesReachTheEntriesTheirCallersUse)
{
    Service s;
    ASSERT_TRUE(s.service);
    EXPECT_EQ(s.service->tableSize, 72u);
    Ptr bitmap = s.Bitmap(8, 8, kFormatPargb32);
    ASSERT_TRUE(bitmap);
    EXPECT_STREQ(bitmap->interfaceName, "GBitmap");
    EXPECT_EQ(bitmap->tableSize, 36u);
    Ptr target;
    ASSERT_EQ(service::CreateBitmapRenderTarget(s.service.get(), bitmap.get(), 1, target.Receive()), 0);
    EXPECT_EQ(target->tableSize, 136u);
    Ptr geometry;
    ASSERT_EQ(service::CreateGeometry(s.service.get(), geometry.Receive()), 0);
    EXPECT_EQ(geometry->tableSize, 84u);
    // A slot no caller uses is refused with a status, not a crash.
    EXPECT_NE(service::Reserved0(s.service.get()), 0);
}

// What the controllers ask of a geometry and a bitmap: a quad's bounds and
// whether a point falls inside it (by the fill rule), a flush that has
// nothing to do, and a straight-alpha copy of a premultiplied bitmap.
TEST(GraphicsService, BoundsFillTestsAndBitmapCopies)
{
    Service s;
    ASSERT_TRUE(s.service);
    Ptr geometry;
    ASSERT_EQ(service::CreateGeometry(s.service.get(), geometry.Receive()), 0);
    // Two nested squares: the inner one is a hole under even-odd only.
    for (const GRect& square : {GRect{0, 0, 10, 10}, GRect{3, 3, 7, 7}}) {
        ASSERT_EQ(geometry::Rectangle(geometry.get(), &square), 0);
    }
    GRect bounds{};
    // The matrix doubles both axes and then moves x by 1. The outer square's edges at 0 and 10
    // thus come out as x 0*2+1 = 1 and 10*2+1 = 21, and its lower edge as y 10*2 = 20.
    const GMatrix doubled{2, 0, 0, 2, 1, 0};
    ASSERT_EQ(geometry::GetBounds(geometry.get(), &doubled, &bounds), 0);
    EXPECT_FLOAT_EQ(bounds.x0, 1);
    EXPECT_FLOAT_EQ(bounds.x1, 21);
    EXPECT_FLOAT_EQ(bounds.y1, 20);
    const auto inside = [&](float x, float y) {
        // The start value is neither 0 nor 1, so an entry that reports success without writing its
        // answer fails each comparison below.
        uint8_t contains = 9;
        EXPECT_EQ(geometry::FillContainsPoint(geometry.get(), GPoint{x, y}, &contains), 0);
        return contains;
    };
    // The points are in the geometry's own coordinates: (11, 5) is outside because the square ends
    // at 10, although the transformed bounds reached 21. The matrix given to GetBounds does not
    // stay with the geometry.
    EXPECT_EQ(inside(5, 5), 1);
    EXPECT_EQ(inside(1, 1), 1);
    EXPECT_EQ(inside(11, 5), 0);
    ASSERT_EQ(geometry::SetFillRule(geometry.get(), kFillEvenOdd), 0);
    // (5, 5) lies in both squares, and two is even, so it is now outside. (1, 1) lies in the outer
    // square alone and stays inside under either rule.
    EXPECT_EQ(inside(5, 5), 0);
    EXPECT_EQ(inside(1, 1), 1);

    Ptr bitmap = s.Bitmap(2, 1, kFormatPargb32);
    ASSERT_TRUE(bitmap);
    Ptr target;
    ASSERT_EQ(service::CreateBitmapRenderTarget(s.service.get(), bitmap.get(), 1, target.Receive()), 0);
    // Half-transparent red: premultiplied, its red is stored as about 0xFF * 0x80 / 0xFF = 0x80.
    // The straight copy has to divide that by the alpha again to get back to 0xFF, and the check
    // below allows 0xFE for rounding.
    ASSERT_EQ(target::Clear(target.get(), 0x80FF0000u), 0);
    EXPECT_EQ(target::Flush(target.get()), 0);
    target.Reset();
    Ptr copy;
    ASSERT_EQ(service::CopyBitmapArgb(s.service.get(), bitmap.get(), copy.Receive()), 0);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), bitmap.get());
    int32_t format = 0;
    ASSERT_EQ(bitmap::GetPixelFormat(copy.get(), &format), 0);
    EXPECT_EQ(format, kFormatArgb32);
    BitmapLock lock{};
    ASSERT_EQ(bitmap::Lock(copy.get(), nullptr, 1, &lock), 0);
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(lock.data);
    EXPECT_EQ(pixel >> 24, 0x80u);
    EXPECT_GE((pixel >> 16) & 0xFF, 0xFEu);
    ASSERT_EQ(bitmap::Unlock(copy.get()), 0);
    // A geometry is a valid object of the service but not a bitmap, so the copy is refused with a
    // status.
    EXPECT_EQ(service::CopyBitmapArgb(s.service.get(), geometry.get(), copy.Receive()), SO_BAD_PARAMETER);
}

// What an image builder reads of a bitmap: its pixel format, its size in
// pixels at its resolution, and the palette of an indexed format as a full
// table of 256 colours.
TEST(GraphicsService, BitmapsReportFormatResolutionAndPalette)
{
    Service s;
    // The two resolutions differ so that an entry answering for the wrong axis is noticed.
    const BitmapProps props{3, 2, kFormatIndexed8, 150, 300};
    Ptr bitmap;
    ASSERT_EQ(service::CreateBitmap(s.service.get(), &props, bitmap.Receive()), 0);
    int32_t format = 0;
    EXPECT_EQ(bitmap::GetPixelFormat(bitmap.get(), &format), 0);
    EXPECT_EQ(format, kFormatIndexed8);
    float dpiX = 0;
    float dpiY = 0;
    EXPECT_EQ(bitmap::GetResolutionX(bitmap.get(), &dpiX), 0);
    EXPECT_EQ(bitmap::GetResolutionY(bitmap.get(), &dpiY), 0);
    EXPECT_EQ(dpiX, 150.0f);
    EXPECT_EQ(dpiY, 300.0f);

    // A bitmap without a palette is no error: the status is 0 and the pointer stays empty, so
    // callers have to test the pointer as well as the status.
    Ptr none;
    EXPECT_EQ(bitmap::GetPalette(bitmap.get(), none.Receive()), 0);
    EXPECT_FALSE(none);
    // The second colour is not opaque, which shows that alpha comes back unchanged. As the last of
    // the two, it also fills the rest of the table.
    const uint32_t colors[] = {0xFF112233u, 0x80445566u};
    Ptr palette;
    ASSERT_EQ(service::CreatePalette(s.service.get(), colors, 2, palette.Receive()), 0);
    ASSERT_EQ(bitmap::SetPalette(bitmap.get(), palette.get()), 0);
    // The palette is read back through the bitmap. Only its kind and colours are compared, not
    // whether it is the very object that was set.
    Ptr held;
    ASSERT_EQ(bitmap::GetPalette(bitmap.get(), held.Receive()), 0);
    ASSERT_TRUE(held);
    EXPECT_STREQ(held->interfaceName, "GPalette");
    const uint32_t* table = nullptr;
    ASSERT_EQ(palette::GetColors(held.get(), &table), 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], colors[0]);
    EXPECT_EQ(table[1], colors[1]);
    EXPECT_EQ(table[255], colors[1]); // past the palette: its last colour

    // A null place for the answer is refused with a status in each of these getters.
    EXPECT_EQ(bitmap::GetPixelFormat(bitmap.get(), nullptr), SO_BAD_PARAMETER);
    EXPECT_EQ(bitmap::GetResolutionX(bitmap.get(), nullptr), SO_BAD_PARAMETER);
    EXPECT_EQ(bitmap::GetPalette(bitmap.get(), nullptr), SO_BAD_PARAMETER);
    EXPECT_EQ(palette::GetColors(held.get(), nullptr), SO_BAD_PARAMETER);
}

// A resolution that is not a positive number is read back as 96, so that
// callers can divide by it.
TEST(GraphicsService, BitmapsWithoutAUsableResolutionReport96)
{
    Service s;
    // Zero and the negative value fail a test for being above zero, and so does NaN, which fails
    // every ordered comparison. Infinity passes such a test and needs one of its own. Creating the
    // bitmap succeeds with all four; only the value read back is replaced.
    for (const float dpi :
        {0.0f, -72.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const BitmapProps props{1, 1, kFormatPargb32, dpi, dpi};
        Ptr bitmap;
        ASSERT_EQ(service::CreateBitmap(s.service.get(), &props, bitmap.Receive()), 0);
        float dpiX = 0;
        float dpiY = 0;
        EXPECT_EQ(bitmap::GetResolutionX(bitmap.get(), &dpiX), 0);
        EXPECT_EQ(bitmap::GetResolutionY(bitmap.get(), &dpiY), 0);
        EXPECT_EQ(dpiX, 96.0f) << dpi;
        EXPECT_EQ(dpiY, 96.0f) << dpi;
    }
}

// Follows one drawing from end to end: a target is made on the bitmap, shapes are filled between
// BeginPaint and EndPaint, and the result is read from the bitmap's own rows, not through the
// target.
TEST(GraphicsService, DrawsThroughTheEntriesAndReadsBackThroughLock)
{
    Service s;
    Ptr bitmap = s.Bitmap(16, 16, kFormatPargb32);
    Ptr target;
    ASSERT_EQ(service::CreateBitmapRenderTarget(s.service.get(), bitmap.get(), 1, target.Receive()), 0);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_EQ(target::GetSize(target.get(), &width, &height), 0);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    ASSERT_EQ(target::BeginPaint(target.get()), 0);
    ASSERT_EQ(target::Clear(target.get(), 0xFFFFFFFFu), 0);

    // A geometry built through its entries: a rectangle and a triangle.
    Ptr geometry;
    ASSERT_EQ(service::CreateGeometry(s.service.get(), geometry.Receive()), 0);
    const GRect square{0, 0, 8, 8};
    ASSERT_EQ(geometry::Rectangle(geometry.get(), &square), 0);
    // Three corners are given, and EndFigureClose supplies the third side, from (16, 16) back to
    // (8, 8). This diagonal decides which of the pixels tested below are red.
    ASSERT_EQ(geometry::BeginFigure(geometry.get(), GPoint{8, 8}), 0);
    ASSERT_EQ(geometry::LineTo(geometry.get(), GPoint{16, 8}), 0);
    ASSERT_EQ(geometry::LineTo(geometry.get(), GPoint{16, 16}), 0);
    ASSERT_EQ(geometry::EndFigureClose(geometry.get()), 0);
    Ptr red = s.Solid(0xFFFF0000);
    ASSERT_EQ(target::PushState(target.get()), 0);
    // Despite its name this is the identity matrix, with both offsets 0. It exercises the state
    // and transform entries while the shapes keep their coordinates, so the pixels below can be
    // read straight from the geometry's numbers.
    const GMatrix shift{1, 0, 0, 1, 0, 0};
    ASSERT_EQ(target::SetTransform(target.get(), &shift), 0);
    ASSERT_EQ(target::FillGeometry(target.get(), geometry.get(), red.get()), 0);
    ASSERT_EQ(target::PopState(target.get()), 0);
    // The same entries reached by name.
    Ptr blue = s.Solid(0xFF0000FF);
    const GRect corner{0, 12, 4, 16};
    // The arguments follow the order of the typed call, target::FillRectangle(target, &rect,
    // brush), and the entry's status comes back the same way.
    ASSERT_EQ(target->InvokeMethod(target.get(), "FillRectangle", &corner, blue.get()), 0);
    ASSERT_EQ(target::EndPaint(target.get()), 0);

    BitmapLock lock{};
    ASSERT_EQ(bitmap::Lock(bitmap.get(), static_cast<const GRectI*>(nullptr), 1, &lock), 0);
    // The stride counts bytes and a pixel takes four, so pixel (14, 10) starts at 10 * stride +
    // 56. Copying the bytes avoids reading them through a pointer of another type.
    const auto pixel = [&](int x, int y) {
        uint32_t value;
        std::memcpy(&value, lock.data + y * lock.stride + 4 * x, 4);
        return value;
    };
    // In order: a pixel in the square; one in the triangle, since its x is greater than its y; one
    // on the other side of the diagonal, still white from Clear; and one in the blue rectangle,
    // which spans x 0 to 4 and y 12 to 16.
    EXPECT_EQ(pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(pixel(14, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(10, 14), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(1, 14), 0xFF0000FFu);
    ASSERT_EQ(bitmap::Unlock(bitmap.get()), 0);
}

// Each object passed here is a live one of the same service, so a refusal has to come from
// checking its kind and not from a null pointer.
TEST(GraphicsService, ObjectsOfTheWrongKindAreBadParameters)
{
    Service s;
    Ptr bitmap = s.Bitmap(4, 4, kFormatPargb32);
    Ptr brush = s.Solid(0xFF000000);
    Ptr target;
    ASSERT_EQ(service::CreateBitmapRenderTarget(s.service.get(), bitmap.get(), 1, target.Receive()), 0);
    // The brush is right as the last argument and wrong as the geometry, so the geometry alone is
    // at fault.
    EXPECT_EQ(target::FillGeometry(target.get(), brush.get(), brush.get()), SO_BAD_PARAMETER);
    EXPECT_EQ(target::DrawBitmap(target.get(), brush.get(), 1.0f), SO_BAD_PARAMETER);
    EXPECT_EQ(target::SetOpacityMask(target.get(), 0, bitmap.get()), SO_BAD_PARAMETER);
    EXPECT_EQ(target::MultiplyTransform(target.get(), static_cast<const GMatrix*>(nullptr)), SO_BAD_PARAMETER);
    Ptr other;
    EXPECT_EQ(service::CreateBitmapRenderTarget(s.service.get(), brush.get(), 1, other.Receive()), SO_BAD_PARAMETER);
    EXPECT_EQ(service::CreateBitmapBrush(s.service.get(), target.get(), 1.0f,
                  static_cast<const BitmapBrushProps*>(nullptr), static_cast<const GMatrix*>(nullptr), other.Receive()),
        SO_BAD_PARAMETER);
    // At one row of four-byte pixels this would need only about 400,000 bytes, so it is the width
    // that is out of bounds, not the memory.
    const BitmapProps huge{100000, 1, kFormatPargb32, 96, 96};
    EXPECT_EQ(service::CreateBitmap(s.service.get(), &huge, other.Receive()), SO_BAD_PARAMETER);
    EXPECT_FALSE(other);
    // A second copy of a bitmap's rows while locked.
    BitmapLock lock{};
    ASSERT_EQ(bitmap::Lock(bitmap.get(), static_cast<const GRectI*>(nullptr), 2, &lock), 0);
    // The second Lock is refused with a status of its own, and the Unlock after it still succeeds:
    // the refused call did not end the first lock.
    EXPECT_EQ(bitmap::Lock(bitmap.get(), static_cast<const GRectI*>(nullptr), 1, &lock), 2);
    EXPECT_EQ(bitmap::Unlock(bitmap.get()), 0);
}

// Collects the calls a geometry's SendToSink makes, forwarding them to a
// second geometry.
struct Recorder {
    // These are static functions taking the target first, so that their addresses fit the callback
    // record. The object stored at the front of that record arrives as `target`, and each status
    // goes back to SendToSink unchanged.
    static int32_t SetFillRule(ServiceObject* target, int32_t rule) { return geometry::SetFillRule(target, rule); }
    static int32_t Begin(ServiceObject* target, GPoint p) { return geometry::BeginFigure(target, p); }
    static int32_t End(ServiceObject* target) { return geometry::EndFigure(target); }
    static int32_t Close(ServiceObject* target) { return geometry::EndFigureClose(target); }
    static int32_t Line(ServiceObject* target, GPoint p) { return geometry::LineTo(target, p); }
    static int32_t Cubic(ServiceObject* target, GPoint a, GPoint b, GPoint c)
    {
        return geometry::CurveTo(target, a, b, c);
    }
};

TEST(GraphicsService, SendToSinkAppendsFiguresToAnotherGeometry)
{
    Service s;
    Ptr first;
    Ptr second;
    ASSERT_EQ(service::CreateGeometry(s.service.get(), first.Receive()), 0);
    ASSERT_EQ(service::CreateGeometry(s.service.get(), second.Receive()), 0);
    // The rule is set on the first geometry only; the second can learn it through the SetFillRule
    // callback alone.
    ASSERT_EQ(geometry::SetFillRule(first.get(), 1), 0);
    const GRect box{2, 2, 10, 10};
    ASSERT_EQ(geometry::Rectangle(first.get(), &box), 0);
    ASSERT_EQ(geometry::BeginFigure(first.get(), GPoint{4, 4}), 0);
    ASSERT_EQ(geometry::CurveToFromCurrent(first.get(), GPoint{6, 6}, GPoint{8, 4}), 0);
    const GeometrySinkCallbacks sink{second.get(), &Recorder::SetFillRule, &Recorder::Begin, &Recorder::End,
        &Recorder::Close, &Recorder::Line, &Recorder::Cubic};
    ASSERT_EQ(geometry::SendToSink(first.get(), &sink), 0);

    // The copy, fill rule included, draws the same pixels as the original.
    const auto render = [&](ServiceObject* geometry) {
        // An alpha-only bitmap keeps just the coverage of the shape, one byte a pixel, which makes
        // the two drawings comparable byte by byte.
        Ptr bitmap = s.Bitmap(12, 12, kFormatAlpha8);
        Ptr target;
        EXPECT_EQ(service::CreateBitmapRenderTarget(s.service.get(), bitmap.get(), 1, target.Receive()), 0);
        Ptr brush = s.Solid(0xFF000000);
        EXPECT_EQ(target::FillGeometry(target.get(), geometry, brush.get()), 0);
        EXPECT_EQ(target::EndPaint(target.get()), 0);
        BitmapLock lock{};
        EXPECT_EQ(bitmap::Lock(bitmap.get(), static_cast<const GRectI*>(nullptr), 1, &lock), 0);
        // The rows are copied out while the lock is held, so that the result can outlive it.
        std::vector<uint8_t> bytes(lock.data, lock.data + lock.size);
        bitmap::Unlock(bitmap.get());
        return bytes;
    };
    const auto original = render(first.get());
    EXPECT_EQ(render(second.get()), original);
    // Guards against two blank drawings passing as equal: (5, 5) lies in the box and (1, 1)
    // outside it, as the box starts at 2. The index relies on rows of 12 bytes without padding.
    EXPECT_EQ(original[5 * 12 + 5], 0xFF);
    EXPECT_EQ(original[1 * 12 + 1], 0);
    // Bad sink record.
    EXPECT_EQ(geometry::SendToSink(first.get(), static_cast<const GeometrySinkCallbacks*>(nullptr)), SO_BAD_PARAMETER);
}

} // namespace
