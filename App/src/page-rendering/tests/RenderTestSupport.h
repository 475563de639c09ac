// The render module as its callers reach it: "PaintkitService" and the
// document tables through the provider, pages drawn into bitmaps of
// "GraphicsService" and read back pixel by pixel.
#pragma once
#include <ZURA/HFTSlots.h>
#include <ZURA/PDEContentHFT.h>
#include <graphics/GraphicsTypes.h>
#include <paintkit/PaintkitSlots.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <support-proxy/GraphicsCalls.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rendertest {

using Ptr = SODetails::BasicServiceObjectPtr;

HFTTable Docgraph();
HFTTable Read();
// PDInit once per program.
void InitLibrary();
std::filesystem::path Scratch(const std::string& name);

// Calls entry k of an object; a missing entry is a test failure (-1).
template <class... A>
int32_t Call(ServiceObject* object, uint32_t k, A... args)
{
    using Fn = int32_t(SL_STDCALL*)(ServiceObject*, A...);
    const Fn entry = SODetails::EntryAt<Fn>(object, k);
    return entry != nullptr ? entry(object, args...) : -1;
}

using enum PaintkitApi::service::Slot;
using CancelRecord = PaintkitApi::RenderCancelCallback;
using PaintkitApi::RenderParams;

// A PDF of one 100 x 100 page per content (sharing `resources`); `extra`
// objects are numbered from 100 on.
void WritePdf(const std::filesystem::path& path, const std::vector<std::string>& pages,
    const std::string& resources = "", const std::vector<std::string>& extra = {});

// An open document, closed at the end.
class Document {
public:
    explicit Document(const std::filesystem::path& path);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    // The page's content; the caller releases it.
    PDEContent Content(int32_t index) const;
    // The page, not loaded by this; the caller releases it.
    PDPage Page(int32_t index) const;
    // The first element of that content of the given type (released by the
    // caller), or null.
    PDEElement FirstElement(int32_t index, int32_t type) const;

private:
    PDDoc doc_ = nullptr;
};

void Release(void* handle);

// A white 100 x 100 bitmap and its target with page space mapped onto it at
// 72 dpi (y up).
struct Canvas {
    Canvas();
    Ptr graphics;
    Ptr bitmap;
    Ptr target;
    RenderParams Params(ServiceObject* context = nullptr, CancelRecord cancel = {}) const;
    // The pixel (premultiplied 0xAARRGGBB over the white start) at page
    // point (x, y).
    uint32_t At(int x, int y);
};

// One page of that content drawn by the service on a fresh canvas.
Canvas DrawPage(ServiceObject* service, const std::string& content, const std::string& resources = "",
    const std::vector<std::string>& extra = {});

} // namespace rendertest
