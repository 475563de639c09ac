/*
 * Converts an explicit destination between a PDF array and plain members. Reading resolves the
 * holder to its array, takes the page from element 0 and the fit name from element 1, then uses
 * the fit's layout to place the numbers that follow. Saving walks the same layout, so both
 * directions agree on the order. A bit mask records which numbers are absent, which keeps a
 * missing number distinct from a zero.
 */
#include "navigation/PDF_Destination.h"

#include "cos/PDFObjectWrapper.h"
#include "base/Core_Exception.h"
#include "cos/PDFObject.h"

#include <cstring>

namespace Core {

namespace {

// The position in this table is the fit type number, shared with FitType and kLayouts. A new fit
// must take the same position in all three, and the bounds 8 and 7 used below must follow.
constexpr const char* kFitNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// The parameters each fit type takes, in array order.
struct FitLayout {
    int count;
    CPDF_Destination::Parameter order[4];
};
const FitLayout kLayouts[] = {
    {3, {CPDF_Destination::Left, CPDF_Destination::Top, CPDF_Destination::Zoom}},
    {0, {}},
    {1, {CPDF_Destination::Top}},
    {1, {CPDF_Destination::Left}},
    {4, {CPDF_Destination::Left, CPDF_Destination::Bottom, CPDF_Destination::Right, CPDF_Destination::Top}},
    {0, {}},
    {1, {CPDF_Destination::Top}},
    {1, {CPDF_Destination::Left}},
};

// Maps a parameter bit to its member, so the layouts can drive both reading and saving. Bottom is
// reached through the default case.
float& Field(CPDF_Destination& d, CPDF_Destination::Parameter p)
{
    switch (p) {
    case CPDF_Destination::Zoom: return d.zoom;
    case CPDF_Destination::Left: return d.left;
    case CPDF_Destination::Top: return d.top;
    case CPDF_Destination::Right: return d.right;
    default: return d.bottom;
    }
}

} // namespace

CPDF_Destination::CPDF_Destination() = default;
CPDF_Destination::~CPDF_Destination() = default;

CPDF_Destination::CPDF_Destination(const CPDF_Destination& other) { *this = other; }

CPDF_Destination& CPDF_Destination::operator=(const CPDF_Destination& other)
{
    if (this == &other)
        return *this;
    zoom = other.zoom;
    left = other.left;
    top = other.top;
    right = other.right;
    bottom = other.bottom;
    absent = other.absent;
    // Clones the reference, so the two destinations never share one. The call may clear byNumber_,
    // so that flag is copied after it.
    SetPageReference(other.pageReference_.get());
    pageIndex_ = other.pageIndex_;
    fitType_ = other.fitType_;
    byNumber_ = other.byNumber_;
    return *this;
}

void CPDF_Destination::SetPageReference(const PDFObjectReference* reference)
{
    pageReference_.reset(reference ? reference->Clone() : nullptr);
    if (reference)
        byNumber_ = false;
}

void CPDF_Destination::SetPageIndex(int32_t index)
{
    pageIndex_ = index;
    byNumber_ = true;
    pageReference_.reset();
}

void CPDF_Destination::SetParameter(Parameter which, float value)
{
    Field(*this, which) = value;
    // Clears one bit of the mask: with all five absent (31), setting Left (2) leaves 29.
    absent &= ~static_cast<uint32_t>(which);
}

CPDF_Destination::CPDF_Destination(IPDFFile* file, const CPDF_Array& wrapper)
{
    // A holder whose reference names no object gives the new destination.
    PDFObjectArray* array = wrapper.Get_Array(file);
    // The members keep their initial values here: page index -1, fit type -1 and every number
    // absent.
    if (!array)
        return;
    if (array->GetCount() < 2)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadDestination, "Destination array is broken");
    PDFObject* page = array->Get(0);
    if (auto* reference = PDFObjectCast<PDFObjectReference>(page)) {
        SetPageReference(reference);
    } else if (auto* number = PDFObjectCast<PDFObjectInt>(page)) {
        pageIndex_ = static_cast<int32_t>(number->GetIntValue());
        byNumber_ = true;
    } else {
        // A page of another kind ends the read before the fit name is looked at, so the fit type
        // stays -1 and nothing is raised.
        return;
    }
    auto* name = PDFObjectCast<PDFObjectName>(array->Get(1));
    if (!name)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadDestination, "Destination type is not a Name");
    int type = -1;
    for (int i = 0; i < 8; ++i) {
        if (name->GetValue() == kFitNames[i])
            type = i;
    }
    if (type < 0)
        CORE_THROW(COutline_Hierarchy_Exception, ECE_BadDestination, "Wrong Destination Type");
    fitType_ = type;
    const FitLayout& layout = kLayouts[type];
    // The numbers start at element 2. For [page /XYZ 10 null 2], Left becomes 10, Top is skipped
    // and keeps its bit, and Zoom becomes 2, so absent ends as 31 - 2 - 1 = 28.
    for (int i = 0; i < layout.count; ++i) {
        PDFObject* element = array->Get(2 + static_cast<size_t>(i));
        if (element && element->IsNumber())
            SetParameter(layout.order[i], GetNumberValue(element));
    }
}

std::unique_ptr<PDFObjectArray> CPDF_Destination::Save() const
{
    auto array = std::make_unique<PDFObjectArray>();
    if (pageReference_)
        array->Add(*pageReference_);
    else
        array->Adopt(new PDFObjectInt(pageIndex_));
    // SetFitType takes any number, so the range is checked before it indexes the tables. Outside 0
    // to 7 the array holds the page alone.
    if (fitType_ < 0 || fitType_ > 7)
        return array;
    array->Adopt(new PDFObjectName(kFitNames[fitType_]));
    const FitLayout& layout = kLayouts[fitType_];
    for (int i = 0; i < layout.count; ++i) {
        const Parameter p = layout.order[i];
        // The place of an absent number is filled with null, because the position tells which
        // parameter a number is. Field returns a mutable reference, hence the const_cast; the
        // value is only read here.
        if (absent & p)
            array->Adopt(new PDFObjectNull);
        else
            array->Adopt(new PDFObjectReal(Field(const_cast<CPDF_Destination&>(*this), p)));
    }
    return array;
}

} // namespace Core
