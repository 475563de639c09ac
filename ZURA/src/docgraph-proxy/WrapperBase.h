// Owning wrappers of the document model's handles. A wrapper owns one
// reference to its handle and gives it back through the release entry of the
// table group the handle belongs to; the add-reference entry stands in the
// slot before it.
#pragma once
#include "ProxyTables.h"

#include <ZURA/AcroFormHFT.h>
#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/PDEContentHFT.h>

#include <utility>

namespace ZURA {
namespace _Detail {

// The table and release slot of each handle kind.
template <HFTTable (*TableOf)() noexcept, int32_t ReleaseSlot>
struct HandleTraits {
    static HFTTable Table() noexcept { return TableOf(); }
    static void Release(void* handle) noexcept
    {
        if (HFTTable table = TableOf()) {
            EntryAt<HFTHandleReleaseProc>(table, ReleaseSlot)(handle);
        }
    }
    static void AddRef(void* handle) noexcept
    {
        if (HFTTable table = TableOf()) {
            EntryAt<HFTHandleAddRefProc>(table, ReleaseSlot - 1)(handle);
        }
    }
};

using PDPageTraits = HandleTraits<&ProxyTables::Docgraph, Slot::PDPageRelease>;
using PDEContentTraits = HandleTraits<&ProxyTables::Read, Slot::PDEContentRelease>;
using PDEElementTraits = HandleTraits<&ProxyTables::Read, Slot::PDEElementRelease>;
using PDECharIteratorTraits = HandleTraits<&ProxyTables::Read, Slot::PDECharIteratorRelease>;
using PDEColorSpaceTraits = HandleTraits<&ProxyTables::Read, Slot::PDEColorSpaceRelease>;
using PDEXObjectTraits = HandleTraits<&ProxyTables::Read, Slot::PDEXObjectRelease>;
using AFPDFieldTraits = HandleTraits<&ProxyTables::Forms, Slot::AFPDFieldRelease>;
using PDAnnotTraits = HandleTraits<&ProxyTables::Docgraph, Slot::PDAnnotRelease>;
using PDActionTraits = HandleTraits<&ProxyTables::Docgraph, Slot::PDActionRelease>;
using PDDestinationTraits = HandleTraits<&ProxyTables::Docgraph, Slot::PDDestRelease>;
using PDFileSpecTraits = HandleTraits<&ProxyTables::Docgraph, Slot::PDFileSpecRelease>;

template <class Handle, class Traits>
class WrapperBase {
public:
    WrapperBase() noexcept = default;
    // Takes over the reference an entry has just handed out.
    explicit WrapperBase(Handle adopted) noexcept : handle_(adopted) {}
    // A second owner of a handle someone else keeps: adds a reference.
    static WrapperBase Share(Handle handle) noexcept
    {
        if (handle != nullptr) {
            Traits::AddRef(handle);
        }
        return WrapperBase(handle);
    }
    WrapperBase(WrapperBase&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    WrapperBase& operator=(WrapperBase&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }
    WrapperBase(const WrapperBase&) = delete;
    WrapperBase& operator=(const WrapperBase&) = delete;
    virtual ~WrapperBase() { Reset(); }

    Handle Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    // Gives the reference to the caller.
    Handle Detach() noexcept { return std::exchange(handle_, nullptr); }
    // For an entry's out parameter: what was held is released first.
    Handle* Receive() noexcept
    {
        Reset();
        return &handle_;
    }
    void Reset(Handle adopted = nullptr) noexcept
    {
        if (Handle held = std::exchange(handle_, adopted)) {
            Traits::Release(held);
        }
    }

private:
    Handle handle_ = nullptr;
};

} // namespace _Detail

using ContentWrapper = _Detail::WrapperBase<PDEContent, _Detail::PDEContentTraits>;
using ElementWrapper = _Detail::WrapperBase<PDEElement, _Detail::PDEElementTraits>;
using CharIteratorWrapper = _Detail::WrapperBase<PDECharIterator, _Detail::PDECharIteratorTraits>;
using ColorSpaceWrapper = _Detail::WrapperBase<PDEColorSpace, _Detail::PDEColorSpaceTraits>;
using XObjectWrapper = _Detail::WrapperBase<PDEXObject, _Detail::PDEXObjectTraits>;
using FieldWrapper = _Detail::WrapperBase<AFPDField, _Detail::AFPDFieldTraits>;
using PageWrapper = _Detail::WrapperBase<PDPage, _Detail::PDPageTraits>;
using AnnotWrapper = _Detail::WrapperBase<PDAnnot, _Detail::PDAnnotTraits>;
using ActionWrapper = _Detail::WrapperBase<PDAction, _Detail::PDActionTraits>;
using DestWrapper = _Detail::WrapperBase<PDDest, _Detail::PDDestinationTraits>;
using FileSpecWrapper = _Detail::WrapperBase<PDFileSpec, _Detail::PDFileSpecTraits>;

} // namespace ZURA
