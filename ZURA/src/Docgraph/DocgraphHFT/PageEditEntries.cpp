// The page handle's setters of DocgraphHFT: the modified flag, the five
// boxes, rotation and user unit.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/PDDocRec.h"

#include "base/Rectangle.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

#include <algorithm>

namespace Docgraph {

namespace {

using BoxSetter = void (Core::PDFPage::*)(const Math::Rectangle&);

// The box is stored ordered (left, bottom, right, top) and the page
// dictionary is written again at the next save.
int32_t WriteBox(const char* entry, PDPage page, const SLRectF* box, BoxSetter setter)
{
    // The five box setters differ only in the member function they pass as setter. Corners may
    // come in either order: left 200, top 0, right 10, bottom 300 is stored as (10, 0, 200, 300).
    // A box read by the page getters, where top is the larger y, can therefore be written back as
    // it is.
    return Guarded(entry, [&]() -> int32_t {
        if (page == nullptr || box == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::PDFPage* object = page->page->GetPageObject();
        // Without a page object there is nowhere to store the box, so the call ends before
        // anything is changed or marked.
        if (object == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        (object->*setter)(Math::Rectangle(std::min(box->left, box->right), std::min(box->top, box->bottom),
            std::max(box->left, box->right), std::max(box->top, box->bottom)));
        // The mark is set on the PDFPage object, whereas PDPageIsModified asks the Page that holds
        // it. It follows the setter, so a setter that throws leaves no mark from here.
        object->SetModified();
        return PD_OK;
    });
}

} // namespace

int32_t ZURA_STDCALL PDPageIsModified(PDPage page, PDBool* out)
{
    if (page == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *out = page->page->IsModified() ? 1 : 0;
    return PD_OK;
}

int32_t ZURA_STDCALL PDPageSetModified(PDPage page, int32_t modified)
{
    if (page == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // Only the save clears the flag: false leaves a set flag set.
    if ((modified & 0xFF) != 0) {
        page->page->SetModified(true);
    }
    return PD_OK;
}

int32_t ZURA_STDCALL PDPageSetMediaBox(PDPage page, const SLRectF* box)
{
    return WriteBox("PDPageSetMediaBox", page, box, &Core::PDFPage::SetMediaBox);
}

int32_t ZURA_STDCALL PDPageSetCropBox(PDPage page, const SLRectF* box)
{
    return WriteBox("PDPageSetCropBox", page, box, &Core::PDFPage::SetCropBox);
}

int32_t ZURA_STDCALL PDPageSetTrimBox(PDPage page, const SLRectF* box)
{
    return WriteBox("PDPageSetTrimBox", page, box, &Core::PDFPage::SetTrimBox);
}

int32_t ZURA_STDCALL PDPageSetArtBox(PDPage page, const SLRectF* box)
{
    return WriteBox("PDPageSetArtBox", page, box, &Core::PDFPage::SetArtBox);
}

int32_t ZURA_STDCALL PDPageSetBleedBox(PDPage page, const SLRectF* box)
{
    return WriteBox("PDPageSetBleedBox", page, box, &Core::PDFPage::SetBleedBox);
}

// The angle is handed to SetRotate as given, with no reduction here. PDPageGetRotate brings what
// it reads into 0 to 359.
int32_t ZURA_STDCALL PDPageSetRotate(PDPage page, int32_t degrees)
{
    return Guarded("PDPageSetRotate", [&]() -> int32_t {
        if (page == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::PDFPage* object = page->page->GetPageObject();
        if (object == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        object->SetRotate(degrees);
        object->SetModified();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDPageSetUserUnit(PDPage page, float unit)
{
    return Guarded("PDPageSetUserUnit", [&]() -> int32_t {
        if (page == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::PDFPage* object = page->page->GetPageObject();
        if (object == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // The unit is also passed on without a range test in this entry; the page is then marked
        // as for the boxes.
        object->SetUserUnit(unit);
        object->SetModified();
        return PD_OK;
    });
}

} // namespace Docgraph
