/*
 * Carries out the service's requests to draw content, pages and forms, and to turn single elements
 * or images into geometry or bitmaps. Each drawing or conversion tests its arguments, binds the
 * document-model tables before the first read through them, and then hands the work to the
 * walking, converting or decoding functions. Drawings also take the images cache of the render
 * context named in their params; the conversions use no cache. A context's cache can be replaced
 * while drawings run, because each drawing shares ownership of the one it started with.
 */
#include "PaintkitService.h"

#include "ElementDrawing.h"
#include "ImageDecoding.h"

#include <service-common/ServiceProvider.h>

#include <cstring>
#include <typeinfo>

namespace paintkit {

namespace {

// The context behind a record made by this module, or null for any other
// object.
PaintkitContextImpl* ContextOf(ServiceObject* object)
{
    // The cast at the end is valid only for this module's own context type. An object with the
    // same interface name and table size but another concrete type fails on the type id and is
    // treated as no context.
    static const uint32_t typeId = SODetails::HashName(typeid(PaintkitContextObject).name());
    if (object == nullptr || object->interfaceName == nullptr
        || std::strcmp(object->interfaceName, PaintkitContextObject::Interface::name) != 0
        || object->tableSize != PaintkitContextObject::Interface::tableSize
        || SODetails::ConcreteTypeId(object) != typeId) {
        return nullptr;
    }
    return &PaintkitContextObject::ImplOf(object);
}

gfx::ObjectPtr Graphics()
{
    return SP::QueryServiceObject("GraphicsService");
}

// Runs a drawing with the objects the params name; `body` gets the state,
// the images cache (or null) and the cancel record.
template <class Body>
void Draw(const RenderParams& params, Body&& body)
{
    const RenderCancelCallback cancel = params.cancel;
    // Held for the whole drawing, so that a purge on another thread cannot free the cache while
    // the body uses the bare pointer. It stays null without a context of this module, and the
    // drawing then runs uncached.
    std::shared_ptr<pdview::ImagesCache> cache;
    if (PaintkitContextImpl* context = ContextOf(params.renderContext)) {
        cache = context->Cache();
    }
    // The four values are two corners, not a corner and a size: 10, 20, 110, 70 is an area 100
    // wide and 50 high.
    const gfx::GRectI rect{params.visible[0], params.visible[1], params.visible[2], params.visible[3]};
    DrawingState state(Graphics(), gfx::ObjectPtr::Share(params.renderTarget), &rect,
        OCConfigHandle::Share(params.ocConfig));
    body(state, cache.get(), &cancel);
}

int32_t CheckElement(PDEElement element, ServiceObject** out, int32_t kind)
{
    if (out == nullptr || element == nullptr) {
        return SO_BAD_PARAMETER;
    }
    ModuleTables::Bind();
    // Starts as "other", so that a read which leaves it unset ends as the wrong kind for the path,
    // text and inline-image callers. On either failure the caller's out is not written.
    int32_t type = PDE_ELEMENT_OTHER;
    PK_READ(PDEElementGetType)(element, &type);
    return type == kind ? SO_OK : kWrongElementKind;
}

} // namespace

int32_t PaintkitContextImpl::PurgeCaches()
{
    // Made before the lock is taken, so the lock covers just the exchange. Drawings already
    // running go on filling the old cache; those that start afterwards find the new, empty one.
    auto fresh = std::make_shared<pdview::ImagesCache>();
    std::shared_ptr<pdview::ImagesCache> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = std::exchange(cache_, std::move(fresh));
    }
    // The previous cache goes here, outside the lock, unless a drawing
    // still holds it.
    return SO_OK;
}

std::shared_ptr<pdview::ImagesCache> PaintkitContextImpl::Cache() const
{
    // The pointer is copied under the lock because PurgeCaches may be exchanging it; the copy then
    // keeps that cache alive without the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_;
}

int32_t PaintkitServiceImpl::CreateRenderContext(ServiceObject** out)
{
    if (out == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *out = PaintkitContextObject::Create().Detach();
    return SO_OK;
}

int32_t PaintkitServiceImpl::DrawContent(PDEContent content, const RenderParams* params)
{
    if (content == nullptr || params == nullptr || params->renderTarget == nullptr) {
        return SO_BAD_PARAMETER;
    }
    ModuleTables::Bind();
    Draw(*params, [&](DrawingState& state, pdview::ImagesCache* images, const RenderCancelCallback* cancel) {
        // The handle lives inside the body, so the content stays held until the walk returns.
        const ContentHandle held = ContentHandle::Share(content);
        WalkContent(state, held.get(), images, cancel);
    });
    return SO_OK;
}

int32_t PaintkitServiceImpl::DrawPageContent(PDPage page, const RenderParams* params)
{
    if (page == nullptr || params == nullptr || params->renderTarget == nullptr) {
        return SO_BAD_PARAMETER;
    }
    ModuleTables::Bind();
    Draw(*params, [&](DrawingState& state, pdview::ImagesCache* images, const RenderCancelCallback* cancel) {
        WalkPage(state, page, images, cancel);
    });
    return SO_OK;
}

int32_t PaintkitServiceImpl::DrawFormXObject(PDEXObject xobject, const RenderParams* params)
{
    if (xobject == nullptr) {
        return SO_BAD_PARAMETER;
    }
    // The kind is tested before the params, so an XObject that is not a form gives
    // kWrongElementKind even when params is null. The tables must be bound first, as the subtype
    // is read through them.
    ModuleTables::Bind();
    int32_t subtype = PDE_XOBJECT_OTHER;
    PK_READ(PDEXObjectGetSubtype)(xobject, &subtype);
    if (subtype != PDE_XOBJECT_FORM) {
        return kWrongElementKind;
    }
    if (params == nullptr || params->renderTarget == nullptr) {
        return SO_BAD_PARAMETER;
    }
    Draw(*params, [&](DrawingState& state, pdview::ImagesCache* images, const RenderCancelCallback* cancel) {
        const XObjectHandle held = XObjectHandle::Share(xobject);
        DrawForm(state, held.get(), 1.0f, images, cancel);
    });
    return SO_OK;
}

int32_t PaintkitServiceImpl::ConvertPathToGeometry(PDEElement element, ServiceObject** out)
{
    // CheckElement also binds the tables, which the conversion below depends on, so it has to come
    // first.
    if (const int32_t status = CheckElement(element, out, PDE_ELEMENT_PATH); status != SO_OK) {
        return status;
    }
    const ElementHandle held = ElementHandle::Share(element);
    *out = ConvertPath(Graphics(), held.get()).Detach();
    return SO_OK;
}

int32_t PaintkitServiceImpl::ConvertTextToGeometry(PDEElement element, ServiceObject** out)
{
    if (const int32_t status = CheckElement(element, out, PDE_ELEMENT_TEXT); status != SO_OK) {
        return status;
    }
    const ElementHandle held = ElementHandle::Share(element);
    *out = ConvertText(Graphics(), held.get()).Detach();
    return SO_OK;
}

int32_t PaintkitServiceImpl::DecodeInlineImage(PDEElement element, ServiceObject** out)
{
    if (const int32_t status = CheckElement(element, out, PDE_ELEMENT_INLINE_IMAGE); status != SO_OK) {
        return status;
    }
    const ElementHandle held = ElementHandle::Share(element);
    *out = DecodeInlineImageBitmap(Graphics(), held.get()).Detach();
    return SO_OK;
}

int32_t PaintkitServiceImpl::DecodeImageXObject(PDEXObject xobject, ServiceObject** out)
{
    // Just null arguments are turned away here: the subtype is not read, unlike in
    // DrawFormXObject. Detach then passes the bitmap's reference on to the caller.
    if (out == nullptr || xobject == nullptr) {
        return SO_BAD_PARAMETER;
    }
    ModuleTables::Bind();
    const XObjectHandle held = XObjectHandle::Share(xobject);
    *out = DecodeImageXObjectBitmap(Graphics(), held.get()).Detach();
    return SO_OK;
}

} // namespace paintkit
