// The destination entries of DocgraphHFT: an explicit destination made for
// a document, and its fit type, page and parameters.
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "Common/NavigationRecords.h"

#include "navigation/PDF_Destination.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"

namespace Docgraph {

namespace {

using Parameter = Core::CPDF_Destination::Parameter;

// The parameters each fit type exchanges, in the entries' order.
const std::vector<Parameter>& ParametersOf(uint32_t fitType)
{
    // The rows are indexed directly by fit type, so there must be one for each value from 0 to
    // FitBV, and callers check the range before they ask. An empty row means the type takes no
    // parameters. Row 4, for example, maps params[0] to params[3] onto left, bottom, right and
    // top.
    static const std::vector<Parameter> kByType[] = {{Parameter::Left, Parameter::Top, Parameter::Zoom}, {},
        {Parameter::Top}, {Parameter::Left}, {Parameter::Left, Parameter::Bottom, Parameter::Right, Parameter::Top}, {},
        {Parameter::Top}, {Parameter::Left}};
    return kByType[fitType];
}

// Returns a reference into `dest`, so it is valid only while the destination lives.
float& Field(Core::CPDF_Destination& dest, Parameter which)
{
    switch (which) {
    case Parameter::Zoom: return dest.zoom;
    case Parameter::Left: return dest.left;
    case Parameter::Top: return dest.top;
    case Parameter::Right: return dest.right;
    // Bottom has no case of its own and is answered here.
    default: return dest.bottom;
    }
}

} // namespace

PDDest NewDestHandle(_PDDocRec* doc, const std::shared_ptr<Core::CPDF_Destination>& dest)
{
    // A missing destination gives a null handle instead of a record around nothing, so
    // PDLinkAnnotGetDest can pass on what the link holds without a check.
    return dest != nullptr ? (new _PDDestRec(doc, dest))->AsHandle() : nullptr;
}

int32_t ZURA_STDCALL PDDocCreateDest(PDDoc doc, uint32_t fitType, int32_t pageByObject, int32_t page,
    const float* params, PDDest* out)
{
    return Guarded("PDDocCreateDest", [&]() -> int32_t {
        // ParametersOf does no range check, so this test must come before it.
        if (doc == nullptr || out == nullptr || fitType > Core::CPDF_Destination::FitBV) {
            return PD_BAD_ARGUMENT;
        }
        const std::vector<Parameter>& wanted = ParametersOf(fitType);
        // Null parameters are accepted only for the fit types whose row is empty.
        if (!wanted.empty() && params == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto dest = std::make_shared<Core::CPDF_Destination>();
        // Only the low byte of the flag counts: 0x01 is true, 0x100 is false.
        if ((pageByObject & 0xFF) != 0) {
            // An index outside the document, or a page without a page object, ends in PD_FAILED
            // before `*out` is written.
            const std::shared_ptr<Core::Page> target =
                page >= 0 && page < doc->GetPageCount() ? doc->GetPageWithoutLoad(page) : nullptr;
            const Core::PDFPage* object = target != nullptr ? target->GetPageObject() : nullptr;
            if (object == nullptr) {
                return PD_FAILED;
            }
            dest->SetPageReference(&object->GetReference());
        } else {
            // The number is stored as given, with no lookup in the document.
            dest->SetPageIndex(page);
        }
        dest->SetFitType(static_cast<int32_t>(fitType));
        // Values are read in the row's order. With fit type 0 and {10, 700, 0}, left becomes 10,
        // top 700, and the zoom is left unset.
        for (size_t i = 0; i < wanted.size(); ++i) {
            // A zoom of 0 means "keep the zoom": it stays unset and is
            // written as null.
            if (wanted[i] != Parameter::Zoom || params[i] != 0) {
                dest->SetParameter(wanted[i], params[i]);
            }
        }
        *out = NewDestHandle(doc, dest);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDestGetFitType(PDDest dest, uint32_t* out)
{
    if (dest == nullptr || out == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    // A negative type is reported as 0, so the caller cannot tell it from a real type 0.
    const int32_t type = dest->destination->GetFitType();
    *out = type < 0 ? 0u : static_cast<uint32_t>(type);
    return PD_OK;
}

int32_t ZURA_STDCALL PDDestGetPageIndex(PDDoc doc, PDDest dest, int32_t* out)
{
    return Guarded("PDDestGetPageIndex", [&]() -> int32_t {
        if (doc == nullptr || dest == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A destination by number gives its stored number less one, so 5 comes out as 4. One by
        // reference is looked up in `doc`. With neither, the answer is -1, still with PD_OK.
        if (dest->destination->IsByNumber()) {
            *out = dest->destination->GetPageIndex() - 1;
        } else if (const Core::PDFObjectReference* reference = dest->destination->GetPageReference()) {
            *out = doc->FindPageIndexByReference(*reference);
        } else {
            *out = -1;
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDDestGetParams(PDDest dest, float params[4])
{
    if (dest == nullptr || params == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    const int32_t type = dest->destination->GetFitType();
    // A type outside the table leaves `params` untouched and still answers PD_OK.
    if (type < 0 || type > Core::CPDF_Destination::FitBV) {
        return PD_OK;
    }
    const std::vector<Parameter>& wanted = ParametersOf(static_cast<uint32_t>(type));
    // Writes just the row's values: a type with one parameter fills params[0] and leaves the other
    // three as they were.
    for (size_t i = 0; i < wanted.size(); ++i) {
        params[i] = Field(*dest->destination, wanted[i]);
    }
    return PD_OK;
}

} // namespace Docgraph
