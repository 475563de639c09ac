// The page handle's getters of DocgraphHFT: its document and index, the
// five boxes, rotation and user unit.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"

#include "base/Rectangle.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <algorithm>

namespace Docgraph {

namespace {

using BoxGetter = Math::Rectangle (Core::PDFPage::*)() const;

// The box normalised: left the smaller x, top the larger y. The page object
// applies the fallbacks of absent boxes.
template <BoxGetter getter>
int32_t ReadBox(const char* entry, PDPage page, SLRectF* out)
{
    // The getter is a template argument, so each box entry gets its own instance with the member
    // function fixed at compile time. A failed call leaves *out unwritten.
    return Guarded(entry, [&]() -> int32_t {
        if (page == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const Core::PDFPage* object = page->page->GetPageObject();
        if (object == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // Copied first because the corners may be stored in any order. With x1 612, y1 0, x2 0, y2
        // 792 the caller gets left 0, top 792, right 612, bottom 0.
        const Math::Rectangle box = (object->*getter)();
        *out = SLRectF{
            std::min(box.x1, box.x2), std::max(box.y1, box.y2), std::max(box.x1, box.x2), std::min(box.y1, box.y2)};
        return PD_OK;
    });
}

} // namespace

// Hands out the document record the page already holds; no new record is made here.
int32_t ZURA_STDCALL PDPageGetDoc(PDPage page, PDDoc* out)
{
    if (page == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = page->doc->AsHandle();
    return PD_OK;
}

// The index is looked up at each call, not kept in the handle, so it follows changes in the page
// order. For a page that is not found, the negative result is written to *out along with
// PD_NOT_FOUND.
int32_t ZURA_STDCALL PDPageGetIndex(PDPage page, int32_t* out)
{
    return Guarded("PDPageGetIndex", [&]() -> int32_t {
        if (page == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = page->doc->FindPageIndex(page->page);
        return *out < 0 ? PD_NOT_FOUND : PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageGetMediaBox(PDPage page, SLRectF* out)
{
    return ReadBox<&Core::PDFPage::GetMediaBox>("PDPageGetMediaBox", page, out);
}

int32_t ZURA_STDCALL PDPageGetCropBox(PDPage page, SLRectF* out)
{
    return ReadBox<&Core::PDFPage::GetCropBox>("PDPageGetCropBox", page, out);
}

int32_t ZURA_STDCALL PDPageGetTrimBox(PDPage page, SLRectF* out)
{
    return ReadBox<&Core::PDFPage::GetTrimBox>("PDPageGetTrimBox", page, out);
}

int32_t ZURA_STDCALL PDPageGetArtBox(PDPage page, SLRectF* out)
{
    return ReadBox<&Core::PDFPage::GetArtBox>("PDPageGetArtBox", page, out);
}

int32_t ZURA_STDCALL PDPageGetBleedBox(PDPage page, SLRectF* out)
{
    return ReadBox<&Core::PDFPage::GetBleedBox>("PDPageGetBleedBox", page, out);
}

// Unlike the box and user unit getters, this one reports a page without a page object as rotation
// 0 with PD_OK.
int32_t ZURA_STDCALL PDPageGetRotate(PDPage page, int32_t* out)
{
    if (page == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Core::PDFPage* object = page->page->GetPageObject();
    // In C++ the remainder takes the sign of the dividend, hence the added 360 for negative
    // results: -90 stays -90 and becomes 270, 450 becomes 90, -360 becomes 0.
    const int32_t rotate = object != nullptr ? object->GetRotate() % 360 : 0;
    *out = rotate < 0 ? rotate + 360 : rotate;
    return PD_OK;
}

int32_t ZURA_STDCALL PDPageGetUserUnit(PDPage page, float* out)
{
    if (page == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const Core::PDFPage* object = page->page->GetPageObject();
    // No default unit is made up here: the caller gets PD_NOT_SUPPORTED and *out stays as it was.
    if (object == nullptr) {
        return PD_NOT_SUPPORTED;
    }
    *out = object->GetUserUnit();
    return PD_OK;
}

} // namespace Docgraph
