// The "GraphicsService" module: the graphics layer offered as service
// objects. The service makes bitmaps, render targets, geometries, gradients,
// brushes and palettes; each is a service object whose table is built from
// its slot list in graphics/GraphicsSlots.h (the reserved slots are not
// offered).
// Objects handed to an entry must be objects of this module; any other
// object is a bad parameter. A render target is used by one thread at a time.
#include <graphics/Bitmap.h>
#include <graphics/Brush.h>
#include <graphics/Geometry.h>
#include <graphics/Gradient.h>
#include <graphics/GraphicsSlots.h>
#include <graphics/Palette.h>
#include <graphics/RenderTarget.h>
#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace graphics {
namespace {

// The shared end of the Reserved methods. Because it is [[noreturn]], a method that promises an
// int32_t can consist of this call alone, with no return value. The text passed in names only the
// kind of object, so it does not tell which reserved slot was called.
[[noreturn]] void Unsupported(const char* entry)
{
    platform_services::ThrowEntryNotSupported(entry);
}

// The resolution of a bitmap made without a usable one, in dots per inch.
constexpr float kDefaultResolution = 96.0f;

// Both resolution getters go through here. A null `out` gives kBadParameter and nothing is
// written.
int32_t Report(float value, float* out)
{
    if (out == nullptr) {
        return kBadParameter;
    }
    *out = value;
    return kOk;
}

// A new BitmapImpl holds a null `bitmap`, and its methods use the pointer without a test. Whoever
// creates a BitmapObject must therefore fill it in before detaching the object, as CreateBitmap
// and CopyBitmapArgb do.
struct BitmapImpl {
    std::shared_ptr<Bitmap> bitmap;
    // The resolution belongs to this wrapper and not to the Bitmap it holds. Code that makes
    // another object from the same pixels has to carry both values over itself, or the new object
    // reports 96.
    float dpiX = kDefaultResolution;
    float dpiY = kDefaultResolution;
    int32_t GetPixelFormat(int32_t* format);
    int32_t GetSize(int32_t* width, int32_t* height);
    int32_t GetResolutionX(float* dpi) { return Report(dpiX, dpi); }
    int32_t GetResolutionY(float* dpi) { return Report(dpiY, dpi); }
    int32_t SetPalette(ServiceObject* palette);
    int32_t GetPalette(ServiceObject** palette);
    // The arguments go on as they came and the Bitmap's status is the answer. The same holds for
    // the other one-line methods here that test nothing first.
    int32_t Lock(const GRectI* rect, int32_t flags, BitmapLock* out) { return bitmap->Lock(rect, flags, out); }
    int32_t Unlock() { return bitmap->Unlock(); }
    int32_t CopyFromBitmap(const void* destination, ServiceObject* source, const GRectI* sourceRect);
};

// The palette is held as pointer to const because it may be shared: GetPalette on a bitmap wraps
// the bitmap's own palette, so a change made through one object would show in the others.
struct PaletteImpl {
    std::shared_ptr<const Palette> palette;
    int32_t GetColors(const uint32_t** colors);
    int32_t Reserved() { Unsupported("GPalette"); }
};

// Carries a gradient from one of the three gradient creators to CreateGradientBrush, which is the
// one place that unwraps it. It offers callers no operation of its own.
struct GradientImpl {
    std::shared_ptr<Gradient> gradient;
    int32_t Reserved() { Unsupported("GGradient"); }
};

// Carries a brush from its creator to the render target's fill, stroke and mask calls, which
// unwrap it with ImplOf.
struct BrushImpl {
    std::shared_ptr<Brush> brush;
    int32_t Reserved() { Unsupported("GBrush"); }
};
// The geometry is held by value, unlike the shared pointers in the other wrappers. A new object is
// therefore usable at once as an empty wrapper, and CreateGeometry has nothing to fill in.
struct GeometryImpl {
    Geometry geometry;
    int32_t SetFillRule(int32_t rule) { return geometry.SetFillRule(rule); }
    int32_t BeginFigure(GPoint point) { return geometry.BeginFigure(point); }
    // The two ways to end a figure share one Geometry call; the flag says whether the figure is
    // closed. CallbackSink::EndFigure turns the same flag back into two separate callbacks.
    int32_t EndFigure() { return geometry.EndFigure(false); }
    int32_t EndFigureClose() { return geometry.EndFigure(true); }
    int32_t LineTo(GPoint point) { return geometry.LineTo(point); }
    int32_t CurveToFromCurrent(GPoint c2, GPoint end) { return geometry.CurveTo(c2, end); }
    int32_t CurveTo(GPoint c1, GPoint c2, GPoint end) { return geometry.CurveTo(c1, c2, end); }
    int32_t Rectangle(const GRect* rect) { return rect != nullptr ? geometry.Rectangle(*rect) : kBadParameter; }
    int32_t SendToSink(const GeometrySinkCallbacks* callbacks);
    int32_t GetBounds(const GMatrix* matrix, GRect* bounds)
    {
        return bounds != nullptr ? geometry.GetBound(matrix, *bounds) : kBadParameter;
    }
    // The answer is written as a byte that is exactly 1 or 0. It is separate from the status: a
    // point outside the fill is still kOk, with 0 in `contains`.
    int32_t FillContainsPoint(GPoint point, uint8_t* contains)
    {
        if (contains == nullptr) {
            return kBadParameter;
        }
        *contains = geometry.FillContains(point) ? 1 : 0;
        return kOk;
    }
    int32_t Reserved() { Unsupported("GGeometry"); }
};

// The drawing state, such as the transform and the open layers, is kept in `target`. This wrapper
// only refuses null pointers and foreign objects and turns service objects into what RenderTarget
// takes, so rules about matching calls, such as BeginPaint with EndPaint, are not enforced here.
struct RenderTargetImpl {
    std::shared_ptr<RenderTarget> target;
    int32_t GetSize(int32_t* width, int32_t* height);
    int32_t Clear(uint32_t color) { return target->Clear(color); }
    int32_t BeginPaint() { return target->BeginPaint(); }
    int32_t EndPaint() { return target->EndPaint(); }
    int32_t PushState() { return target->PushState(); }
    int32_t PopState() { return target->PopState(); }
    int32_t GetTransform(GMatrix* out);
    int32_t SetTransform(const GMatrix* matrix) { return target->SetTransform(matrix); }
    int32_t MultiplyTransform(const GMatrix* matrix)
    {
        return matrix != nullptr ? target->MultiplyTransform(*matrix) : kBadParameter;
    }
    int32_t TranslateTransform(float dx, float dy) { return target->TranslateTransform(dx, dy); }
    int32_t SetInterpolationMode(int32_t mode) { return target->SetInterpolationMode(mode); }
    int32_t SetBlendMode(int32_t mode) { return target->SetBlendMode(mode); }
    int32_t SetRenderOption(int32_t option) { return target->SetRenderOption(option); }
    int32_t SetOpacityMask(int32_t mode, ServiceObject* brush);
    int32_t SetShapeMask(int32_t mode, ServiceObject* brush);
    int32_t BeginLayer(const LayerParameters* parameters)
    {
        return parameters != nullptr ? target->BeginLayer(*parameters) : kBadParameter;
    }
    int32_t EndLayer() { return target->EndLayer(); }
    int32_t FillGeometry(ServiceObject* geometry, ServiceObject* brush);
    int32_t FillRectangle(const GRect* rect, ServiceObject* brush);
    int32_t StrokeGeometry(ServiceObject* geometry, ServiceObject* brush, float width,
        const StrokeParameters* parameters);
    int32_t ClipGeometry(ServiceObject* geometry, int32_t combine);
    int32_t ClipRectangle(const GRect* rect, int32_t combine)
    {
        return rect != nullptr ? target->ClipRectangle(*rect, combine) : kBadParameter;
    }
    int32_t DrawBitmap(ServiceObject* bitmap, float opacity);
    // Drawing reaches the bitmap as it is made: nothing is held back.
    int32_t Flush() { return kOk; }
    int32_t Reserved() { Unsupported("GRenderTarget"); }
};

// The service itself has no fields, so its calls share no state through it. Its creators check the
// pointers they need, make the inner object, and wrap it only if that succeeded. When one returns
// an error, `out` has not been written, so callers must look at the status before using it.
struct GraphicsServiceImpl {
    int32_t CopyBitmapArgb(ServiceObject* bitmap, ServiceObject** copy);
    int32_t CreateBitmapRenderTarget(ServiceObject* bitmap, int32_t options, ServiceObject** out);
    int32_t CreateBitmap(const BitmapProps* props, ServiceObject** out);
    int32_t CreateGeometry(ServiceObject** out);
    int32_t CreateLinearGradient(const LinearGradientDesc* desc, ServiceObject** out);
    int32_t CreateRadialGradient(const RadialGradientDesc* desc, ServiceObject** out);
    int32_t CreateTriMeshGradient(const MeshVertex* vertices, uint32_t count, ServiceObject** out);
    int32_t CreateSolidBrush(uint32_t color, ServiceObject** out);
    int32_t CreateBitmapBrush(ServiceObject* bitmap, float opacity, const BitmapBrushProps* props,
        const GMatrix* matrix, ServiceObject** out);
    int32_t CreateGradientBrush(ServiceObject* gradient, float opacity, const GMatrix* matrix, ServiceObject** out);
    int32_t CreatePalette(const uint32_t* colors, uint32_t count, ServiceObject** out);
    int32_t Reserved() { Unsupported("GraphicsService"); }
};

// Each object's table, slot by slot, from its list in GraphicsSlots.h.
template <class Impl>
using BitmapInterface = typename SOImpl::SlotInterface<"GBitmap", void GRAPHICS_BITMAP_SLOTS(SO_SLOT_METHOD)>::type;
template <class Impl>
using PaletteInterface = typename SOImpl::SlotInterface<"GPalette", void GRAPHICS_PALETTE_SLOTS(SO_SLOT_METHOD)>::type;
template <class Impl>
using GradientInterface =
    typename SOImpl::SlotInterface<"GGradient", void GRAPHICS_GRADIENT_SLOTS(SO_SLOT_METHOD)>::type;
template <class Impl>
using BrushInterface = typename SOImpl::SlotInterface<"GBrush", void GRAPHICS_BRUSH_SLOTS(SO_SLOT_METHOD)>::type;
template <class Impl>
using GeometryInterface =
    typename SOImpl::SlotInterface<"GGeometry", void GRAPHICS_GEOMETRY_SLOTS(SO_SLOT_METHOD)>::type;
template <class Impl>
using RenderTargetInterface =
    typename SOImpl::SlotInterface<"GRenderTarget", void GRAPHICS_RENDER_TARGET_SLOTS(SO_SLOT_METHOD)>::type;
template <class Impl>
using GraphicsServiceInterface =
    typename SOImpl::SlotInterface<"GraphicsService", void GRAPHICS_SERVICE_SLOTS(SO_SLOT_METHOD)>::type;

using BitmapObject = SODetails::ServiceObjectCppTheConcrete<BitmapInterface<BitmapImpl>, BitmapImpl>;
using PaletteObject = SODetails::ServiceObjectCppTheConcrete<PaletteInterface<PaletteImpl>, PaletteImpl>;
using GradientObject = SODetails::ServiceObjectCppTheConcrete<GradientInterface<GradientImpl>, GradientImpl>;
using BrushObject = SODetails::ServiceObjectCppTheConcrete<BrushInterface<BrushImpl>, BrushImpl>;
using GeometryObject = SODetails::ServiceObjectCppTheConcrete<GeometryInterface<GeometryImpl>, GeometryImpl>;
using RenderTargetObject =
    SODetails::ServiceObjectCppTheConcrete<RenderTargetInterface<RenderTargetImpl>, RenderTargetImpl>;
using GraphicsServiceObject =
    SODetails::ServiceObjectCppTheConcrete<GraphicsServiceInterface<GraphicsServiceImpl>, GraphicsServiceImpl>;

// The implementation behind an object of this module's class `Object`, or
// null for a null object or any other object.
template <class Object>
typename Object::Implementation* ImplOf(ServiceObject* object)
{
    // Computed once for each Object class, on the first call. The name and table size alone could
    // also fit an object built elsewhere with the same interface; this id ties the match to the
    // concrete class, which the access to the implementation below depends on.
    static const uint32_t typeId = SODetails::HashName(typeid(Object).name());
    // The order matters. The null tests must come before strcmp, which may not be given a null
    // string, and ConcreteTypeId is asked only about objects whose name and table size already
    // match. A brush passed where a bitmap is wanted, for example, drops out at the name
    // comparison and gives null.
    if (object == nullptr || object->interfaceName == nullptr
        || std::strcmp(object->interfaceName, Object::Interface::name) != 0
        || object->tableSize != Object::Interface::tableSize || SODetails::ConcreteTypeId(object) != typeId) {
        return nullptr;
    }
    // The pointer leads into the object itself. It is good only while the caller's object lives,
    // so anything that must last longer has to copy the shared pointer inside, not this address.
    return &Object::ImplOf(object);
}

// Hands `value` to `out` in a new object of class Object when `status` is 0;
// otherwise returns `status` and hands out nothing.
template <class Object, class Value>
int32_t HandOut(int32_t status, Value value, Value Object::Implementation::*member, ServiceObject** out)
{
    // Tested before an object is made, so the creators can pass their status and a still empty
    // `value` straight in. `out` is not tested here: each caller must have refused a null one
    // already.
    if (status != kOk) {
        return status;
    }
    // `made` holds the new object while it is being filled. Detach then passes it to the caller,
    // so the object is never handed out with its field still empty.
    SODetails::BasicServiceObjectPtr made = Object::Create();
    // The member pointer says which field receives the value. Value is deduced from both
    // arguments, so their types must agree exactly; a pointer that would merely convert does not
    // compile.
    Object::ImplOf(made.get()).*member = std::move(value);
    *out = made.Detach();
    return kOk;
}

// A geometry object as the sink of another geometry's figures.
class CallbackSink : public GeometrySink {
public:
    // Copies the callback table, so the sink does not depend on the caller's struct. The `target`
    // inside is still the caller's pointer and must stay valid while figures are being sent.
    explicit CallbackSink(const GeometrySinkCallbacks& callbacks) : c_(callbacks) {}
    // A callback left null counts as success, here and in the methods below. A receiver may thus
    // leave out the calls it does not care about without stopping the geometry's walk; a callback
    // that is present decides the status itself.
    int32_t SetFillRule(int32_t rule) override { return c_.setFillRule ? c_.setFillRule(c_.target, rule) : kOk; }
    int32_t BeginFigure(GPoint point) override { return c_.beginFigure ? c_.beginFigure(c_.target, point) : kOk; }
    int32_t EndFigure(bool closed) override
    {
        // The flag picks one of two callbacks, and only the picked one is tested. If just
        // endFigure is set, a closed figure ends without any call and still reports kOk.
        const auto call = closed ? c_.endFigureClosed : c_.endFigure;
        return call ? call(c_.target) : kOk;
    }
    int32_t LineTo(GPoint point) override { return c_.lineTo ? c_.lineTo(c_.target, point) : kOk; }
    int32_t CurveTo(GPoint c1, GPoint c2, GPoint end) override
    {
        // The callback gets both control points. A receiver therefore needs no counterpart to the
        // shorter CurveToFromCurrent entry.
        return c_.cubicTo ? c_.cubicTo(c_.target, c1, c2, end) : kOk;
    }

private:
    GeometrySinkCallbacks c_;
};

int32_t BitmapImpl::GetPixelFormat(int32_t* format)
{
    if (format == nullptr) {
        return kBadParameter;
    }
    *format = bitmap->Format();
    return kOk;
}

int32_t BitmapImpl::GetSize(int32_t* width, int32_t* height)
{
    // Both pointers are tested before either is written, so a refused call never leaves a width
    // without its height.
    if (width == nullptr || height == nullptr) {
        return kBadParameter;
    }
    *width = bitmap->Width();
    *height = bitmap->Height();
    return kOk;
}

int32_t BitmapImpl::SetPalette(ServiceObject* palette)
{
    // Null is a valid request here and passes a null palette to the bitmap. It has to be handled
    // before ImplOf, which also answers null for an object of the wrong kind, and that case must
    // be an error.
    if (palette == nullptr) {
        return bitmap->SetPalette(nullptr);
    }
    PaletteImpl* impl = ImplOf<PaletteObject>(palette);
    return impl != nullptr ? bitmap->SetPalette(impl->palette) : kBadParameter;
}

int32_t BitmapImpl::GetPalette(ServiceObject** out)
{
    if (out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<const Palette> palette = bitmap->GetPalette();
    // Having no palette is not a failure: the caller gets kOk and a null object, and so must test
    // the object as well as the status.
    if (palette == nullptr) {
        *out = nullptr;
        return kOk;
    }
    // Each call makes a new wrapper around the same palette. Two calls therefore give different
    // objects with the same colours, and comparing object pointers says nothing about whether the
    // palettes are equal.
    return HandOut<PaletteObject>(kOk, std::move(palette), &PaletteImpl::palette, out);
}

// Hands out the pointer from Table() without copying the colours here and without telling how many
// there are. The caller should keep the palette object while reading them.
int32_t PaletteImpl::GetColors(const uint32_t** colors)
{
    if (colors == nullptr) {
        return kBadParameter;
    }
    *colors = palette->Table();
    return kOk;
}

int32_t BitmapImpl::CopyFromBitmap(const void* destination, ServiceObject* source, const GRectI* sourceRect)
{
    // Only the whole source at the top left is offered.
    BitmapImpl* from = ImplOf<BitmapObject>(source);
    // A destination or source rectangle is refused instead of ignored, so a caller who asks for a
    // part gets an error and not a copy of the whole bitmap.
    if (destination != nullptr || sourceRect != nullptr || from == nullptr) {
        return kBadParameter;
    }
    // Only the inner bitmap takes part. This object's dpiX and dpiY stay as they were, even when
    // the source has another resolution.
    return bitmap->CopyFromBitmap(*from->bitmap);
}

int32_t GeometryImpl::SendToSink(const GeometrySinkCallbacks* callbacks)
{
    if (callbacks == nullptr) {
        return kBadParameter;
    }
    // The sink lives on the stack and ends with this call, so the geometry may use it only while
    // SendToSink runs.
    CallbackSink sink(*callbacks);
    return geometry.SendToSink(sink);
}

int32_t RenderTargetImpl::GetSize(int32_t* width, int32_t* height)
{
    if (width == nullptr || height == nullptr) {
        return kBadParameter;
    }
    *width = target->Width();
    *height = target->Height();
    return kOk;
}

// The matrix is copied out. Changing the copy does nothing to the target until it is given back
// through SetTransform.
int32_t RenderTargetImpl::GetTransform(GMatrix* out)
{
    if (out == nullptr) {
        return kBadParameter;
    }
    *out = target->GetTransform();
    return kOk;
}

// A null brush is an error here, unlike the null palette in SetPalette, because ImplOf's null is
// not told apart. The brush goes on as a shared pointer, which lets the target hold on to it after
// the caller has released the brush object; the fill calls below pass a plain reference instead.
int32_t RenderTargetImpl::SetOpacityMask(int32_t mode, ServiceObject* brush)
{
    BrushImpl* impl = ImplOf<BrushObject>(brush);
    return impl != nullptr ? target->SetOpacityMask(mode, impl->brush) : kBadParameter;
}

int32_t RenderTargetImpl::SetShapeMask(int32_t mode, ServiceObject* brush)
{
    BrushImpl* impl = ImplOf<BrushObject>(brush);
    return impl != nullptr ? target->SetShapeMask(mode, impl->brush) : kBadParameter;
}

// Both objects are unwrapped before either is used. Passing them in the wrong order is caught too:
// a brush in the geometry's place fails ImplOf, and nothing is drawn.
int32_t RenderTargetImpl::FillGeometry(ServiceObject* geometry, ServiceObject* brush)
{
    GeometryImpl* g = ImplOf<GeometryObject>(geometry);
    BrushImpl* b = ImplOf<BrushObject>(brush);
    return g != nullptr && b != nullptr ? target->FillGeometry(g->geometry, *b->brush) : kBadParameter;
}

int32_t RenderTargetImpl::FillRectangle(const GRect* rect, ServiceObject* brush)
{
    BrushImpl* b = ImplOf<BrushObject>(brush);
    return rect != nullptr && b != nullptr ? target->FillRectangle(*rect, *b->brush) : kBadParameter;
}

int32_t RenderTargetImpl::StrokeGeometry(ServiceObject* geometry, ServiceObject* brush, float width,
    const StrokeParameters* parameters)
{
    GeometryImpl* g = ImplOf<GeometryObject>(geometry);
    BrushImpl* b = ImplOf<BrushObject>(brush);
    // Only the two objects are checked. `parameters` may be null and is passed on that way, as is
    // `width`, so RenderTarget decides what they mean.
    return g != nullptr && b != nullptr ? target->StrokeGeometry(g->geometry, *b->brush, width, parameters)
                                        : kBadParameter;
}

int32_t RenderTargetImpl::ClipGeometry(ServiceObject* geometry, int32_t combine)
{
    GeometryImpl* g = ImplOf<GeometryObject>(geometry);
    return g != nullptr ? target->ClipGeometry(g->geometry, combine) : kBadParameter;
}

int32_t RenderTargetImpl::DrawBitmap(ServiceObject* bitmap, float opacity)
{
    BitmapImpl* b = ImplOf<BitmapObject>(bitmap);
    // Only the pixels and the opacity go to the target. The resolution kept in the wrapper is not
    // passed on, so it has no part in how the bitmap is drawn.
    return b != nullptr ? target->DrawBitmap(*b->bitmap, opacity) : kBadParameter;
}

int32_t GraphicsServiceImpl::CreateBitmapRenderTarget(ServiceObject* bitmap, int32_t options, ServiceObject** out)
{
    BitmapImpl* b = ImplOf<BitmapObject>(bitmap);
    // 1 is the only value of `options` that is accepted; 0 or anything else is a bad parameter.
    // The check on `out` has to be made here because HandOut writes to it untested.
    if (b == nullptr || options != 1 || out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<RenderTarget> target;
    // The bitmap is passed as a shared pointer, so the target can share its ownership and need not
    // rely on the caller's bitmap object staying alive.
    const int32_t status = RenderTarget::CreateForBitmap(b->bitmap, &target);
    return HandOut<RenderTargetObject>(status, std::move(target), &RenderTargetImpl::target, out);
}

// A bitmap of the caller's own in straight ARGB, with the source's pixels
// and resolution (for the clipboard, which takes straight colours).
int32_t GraphicsServiceImpl::CopyBitmapArgb(ServiceObject* source, ServiceObject** copy)
{
    BitmapImpl* from = ImplOf<BitmapObject>(source);
    if (from == nullptr || copy == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Bitmap> bitmap;
    // The new bitmap takes only the source's size. Its format is fixed to kFormatArgb32, and the
    // copy in the next step has to bring the source's pixels into it.
    int32_t status = Bitmap::Create(from->bitmap->Width(), from->bitmap->Height(), kFormatArgb32, &bitmap);
    if (status == kOk) {
        status = bitmap->CopyFromBitmap(*from->bitmap);
    }
    // Catches a failure of either step. The half-made bitmap is freed by its shared pointer, and
    // no service object has been created yet.
    if (status != kOk) {
        return status;
    }
    // HandOut sets a single field, but a bitmap object needs three, so the object is filled by
    // hand here and in CreateBitmap.
    SODetails::BasicServiceObjectPtr made = BitmapObject::Create();
    BitmapImpl& impl = BitmapObject::ImplOf(made.get());
    impl.bitmap = std::move(bitmap);
    // Without these two lines the copy would fall back to the default: a source at 144 dpi would
    // give a copy that reports 96.
    impl.dpiX = from->dpiX;
    impl.dpiY = from->dpiY;
    *copy = made.Detach();
    return kOk;
}

int32_t GraphicsServiceImpl::CreateBitmap(const BitmapProps* props, ServiceObject** out)
{
    if (props == nullptr || out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Bitmap> bitmap;
    // Width, height and format are not checked here; Bitmap::Create judges them, and its status is
    // returned unchanged.
    const int32_t status = Bitmap::Create(props->width, props->height, props->format, &bitmap);
    if (status != kOk) {
        return status;
    }
    // A resolution that is not a positive number is not kept: callers divide by it.
    const auto usable = [](float dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : kDefaultResolution; };
    SODetails::BasicServiceObjectPtr made = BitmapObject::Create();
    BitmapImpl& impl = BitmapObject::ImplOf(made.get());
    impl.bitmap = std::move(bitmap);
    // Each axis is judged on its own. Props with dpiX 0 and dpiY 120 give 96 and 120, and a
    // negative, infinite or NaN value also becomes 96. A bad resolution therefore never makes the
    // call fail.
    impl.dpiX = usable(props->dpiX);
    impl.dpiY = usable(props->dpiY);
    *out = made.Detach();
    return kOk;
}

int32_t GraphicsServiceImpl::CreateGeometry(ServiceObject** out)
{
    // The only way this creator returns an error: the geometry is part of the new object, so there
    // is no inner creation with a status of its own.
    if (out == nullptr) {
        return kBadParameter;
    }
    *out = GeometryObject::Create().Detach();
    return kOk;
}

int32_t GraphicsServiceImpl::CreateLinearGradient(const LinearGradientDesc* desc, ServiceObject** out)
{
    if (desc == nullptr || out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Gradient> gradient;
    const int32_t status = Gradient::CreateLinear(*desc, &gradient);
    return HandOut<GradientObject>(status, std::move(gradient), &GradientImpl::gradient, out);
}

int32_t GraphicsServiceImpl::CreateRadialGradient(const RadialGradientDesc* desc, ServiceObject** out)
{
    if (desc == nullptr || out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Gradient> gradient;
    const int32_t status = Gradient::CreateRadial(*desc, &gradient);
    return HandOut<GradientObject>(status, std::move(gradient), &GradientImpl::gradient, out);
}

int32_t GraphicsServiceImpl::CreateTriMeshGradient(const MeshVertex* vertices, uint32_t count, ServiceObject** out)
{
    if (out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Gradient> gradient;
    // The vertices and their count go on as given, with no null test here, so CreateMesh's status
    // decides whether they are usable.
    const int32_t status = Gradient::CreateMesh(vertices, count, &gradient);
    return HandOut<GradientObject>(status, std::move(gradient), &GradientImpl::gradient, out);
}

int32_t GraphicsServiceImpl::CreateSolidBrush(uint32_t color, ServiceObject** out)
{
    if (out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Brush> brush;
    const int32_t status = Brush::CreateSolid(color, &brush);
    return HandOut<BrushObject>(status, std::move(brush), &BrushImpl::brush, out);
}

int32_t GraphicsServiceImpl::CreateBitmapBrush(ServiceObject* bitmap, float opacity, const BitmapBrushProps* props,
    const GMatrix* matrix, ServiceObject** out)
{
    BitmapImpl* b = ImplOf<BitmapObject>(bitmap);
    if (b == nullptr || out == nullptr) {
        return kBadParameter;
    }
    // Null props are allowed and mean linear interpolation with 0 in the other two fields. The
    // local copy gives the call below one value to use in both cases.
    const BitmapBrushProps used = props != nullptr ? *props : BitmapBrushProps{kInterpolationLinear, 0, 0};
    std::shared_ptr<Brush> brush;
    // CreateBitmap is given a matrix by value, so a null one is replaced by a default GMatrix
    // here. CreateGradient in the next method takes the pointer itself and receives the null.
    const int32_t status =
        Brush::CreateBitmap(b->bitmap, opacity, used, matrix != nullptr ? *matrix : GMatrix{}, &brush);
    return HandOut<BrushObject>(status, std::move(brush), &BrushImpl::brush, out);
}

int32_t GraphicsServiceImpl::CreateGradientBrush(ServiceObject* gradient, float opacity, const GMatrix* matrix,
    ServiceObject** out)
{
    GradientImpl* g = ImplOf<GradientObject>(gradient);
    if (g == nullptr || out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Brush> brush;
    const int32_t status = Brush::CreateGradient(g->gradient, opacity, matrix, &brush);
    return HandOut<BrushObject>(status, std::move(brush), &BrushImpl::brush, out);
}

int32_t GraphicsServiceImpl::CreatePalette(const uint32_t* colors, uint32_t count, ServiceObject** out)
{
    if (out == nullptr) {
        return kBadParameter;
    }
    std::shared_ptr<Palette> palette;
    const int32_t status = Palette::Create(colors, count, &palette);
    // The palette is made non-const but PaletteImpl stores a pointer to const. The conversion must
    // be written out because HandOut deduces one type from both the value and the member, and
    // would not compile with two different ones.
    return HandOut<PaletteObject>(status, std::shared_ptr<const Palette>(std::move(palette)), &PaletteImpl::palette,
        out);
}

} // namespace
} // namespace graphics

// Stands outside the namespaces and so names the class in full. Callers reach the service by this
// string, so changing it breaks every lookup that uses the old one.
SO_REGISTER_SERVICE("GraphicsService", graphics::GraphicsServiceObject);
