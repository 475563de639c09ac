// Handles of the document model held by the renderer: each is released
// through the Release entry of the table that handed it out (the AddRef
// entry stands one slot before it), on every path out of a scope.
#pragma once
#include "ModuleTables.h"

#include <utility>

typedef struct _PDOCConfigRec* PDOCConfig;
typedef struct _PDOCMDRec* PDOCMD;
typedef struct _PDEXGroupRec* PDEXGroup;

namespace paintkit {

enum class Owner { Read, Docgraph };

template <class T, int ReleaseSlot, Owner From = Owner::Read>
class Handle {
public:
    Handle() = default;
    // Takes over one reference.
    explicit Handle(T adopted) noexcept : handle_(adopted) {}
    // Adds a reference of its own.
    static Handle Share(T handle)
    {
        Handle held(handle);
        held.AddRef();
        return held;
    }
    Handle(const Handle& other) : handle_(other.handle_) { AddRef(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() { Reset(); }

    T get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    // For an entry's out parameter: what was held is released first.
    T* Out()
    {
        Reset();
        return &handle_;
    }
    void Reset() noexcept
    {
        if (T held = std::exchange(handle_, nullptr)) {
            if (HFTTable table = Table()) {
                ZURA::EntryAt<HFTHandleReleaseProc>(table, ReleaseSlot)(held);
            }
        }
    }

private:
    static HFTTable Table() noexcept { return From == Owner::Read ? ModuleTables::Read() : ModuleTables::Docgraph(); }
    void AddRef() const
    {
        if (handle_ != nullptr) {
            ZURA::EntryAt<HFTHandleAddRefProc>(Table(), ReleaseSlot - 1)(handle_);
        }
    }

    T handle_ = nullptr;
};

using ElementHandle = Handle<PDEElement, ZURA::Slot::PDEElementRelease>;
using ContentHandle = Handle<PDEContent, ZURA::Slot::PDEContentRelease>;
using ClipHandle = Handle<PDEClip, ZURA::Slot::PDEClipRelease>;
using GStateHandle = Handle<PDEGState, ZURA::Slot::PDEGStateRelease>;
using SoftMaskHandle = Handle<PDESoftMask, ZURA::Slot::PDESoftMaskRelease>;
using TextItemHandle = Handle<PDETextItem, ZURA::Slot::PDETextItemRelease>;
using TextStateHandle = Handle<PDETextState, ZURA::Slot::PDETextStateRelease>;
using FontHandle = Handle<PDEFont, ZURA::Slot::PDEFontRelease>;
using ColorHandle = Handle<PDEColor, ZURA::Slot::PDEColorRelease>;
using PatternHandle = Handle<PDEPattern, ZURA::Slot::PDEPatternRelease>;
using XObjectHandle = Handle<PDEXObject, ZURA::Slot::PDEXObjectRelease>;
using XGroupHandle = Handle<PDEXGroup, ZURA::Slot::PDEXGroupRelease>;
using OCConfigHandle = Handle<PDOCConfig, ZURA::Slot::PDOCConfigRelease, Owner::Docgraph>;
using OCMDHandle = Handle<PDOCMD, ZURA::Slot::PDOCMDRelease, Owner::Docgraph>;

// Entries the renderer calls whose C types the public headers do not carry
// yet; called by slot, their failures leave the caller's presets.
namespace entries {
using ElementIsVisible = int32_t ZURA_STDCALL(PDOCConfig config, PDEElement element, PDBool* out);
using GStateGetSoftMask = int32_t ZURA_STDCALL(PDEGState state, PDESoftMask* out);
using TextItemGetCharProc = int32_t ZURA_STDCALL(PDETextItem item, uint32_t index, PDEContent* out);
using TextItemGetCharVerticalMetrics = int32_t ZURA_STDCALL(PDETextItem item, uint32_t index, float metrics[3]);
using FormGetGroup = int32_t ZURA_STDCALL(PDEXObject form, PDEXGroup* out);
using FormGetOCMD = int32_t ZURA_STDCALL(PDEXObject form, PDOCMD* out);
using XGroupGetFlags = int32_t ZURA_STDCALL(PDEXGroup group, uint8_t* out);
using OCMDIsVisible = int32_t ZURA_STDCALL(PDOCMD membership, PDOCConfig config, PDBool* out);
} // namespace entries

#define PK_READ_SLOT(Type, Name)                                                                                       \
    (::ZURA::EntryAt<::paintkit::entries::Type>(::paintkit::ModuleTables::Read(),                                      \
        ::ZURA::SlotOf(::ZURA::HFTTableId::PDERead, #Name)))
#define PK_DOCGRAPH_SLOT(Type, Name)                                                                                   \
    (::ZURA::EntryAt<::paintkit::entries::Type>(::paintkit::ModuleTables::Docgraph(),                                  \
        ::ZURA::SlotOf(::ZURA::HFTTableId::Docgraph, #Name)))

} // namespace paintkit
