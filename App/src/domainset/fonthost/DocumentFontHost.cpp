/*
 * Keeps one text selection (family, format, style, size, colour) for a document, announces changes
 * to it, and passes font enumerations on to the document table. A new host copies its starting
 * selection, either from the caller or from the font options, so later option changes do not reach
 * it. Each setter stores its value first and then goes through one shared notification step. The
 * class itself is plain C++; the object type built around it near the end is what callers receive
 * as a service object.
 */
#include "fonthost/DocumentFontHost.h"

#include <ZURA/HFTSlots.h>
#include <atom/atom.h>

#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Options.h>

#include <string>
#include <utility>

namespace domainset {
namespace {

using BLFontHostApi::FontFamily;
using BLFontHostApi::SelectedFont;

constexpr int32_t kBadParameter = 3;
constexpr int32_t kNoAtom = -1;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

class BLDocumentFontHost {
public:
    // Both handles are stored as given and are first used when an enumeration is asked for, so a
    // host that only serves the selection never touches them.
    BLDocumentFontHost(PDDoc document, HFTTable docgraph, const SelectedFont& initial)
        : document_(document), docgraph_(docgraph), selected_(initial)
    {
    }

    // The table's own result is not the host's: the enumeration ran.
    int32_t EnumDocumentFonts(PDFontEnumCallback callback, void* context)
    {
        // The callback is checked before the table is called, so a null one never reaches it.
        if (callback == nullptr) {
            return kBadParameter;
        }
        HFT_DOCGRAPH(docgraph_, PDDocEnumFonts)(document_, callback, context);
        return SO_OK;
    }
    int32_t EnumSystemFonts(PDFontEnumCallback callback, void* context)
    {
        if (callback == nullptr) {
            return kBadParameter;
        }
        // As with the document's fonts, the table's status is dropped and the caller gets SO_OK.
        HFT_DOCGRAPH(docgraph_, PDEnumSystemFonts)(callback, context);
        return SO_OK;
    }
    int32_t UpdateFonts()
    {
        OnFontsUpdated.Raise();
        return SO_OK;
    }
    int32_t SetFontFamily(FontFamily family)
    {
        // Stored before the event is raised: a subscriber that reads the selection back sees the
        // new value, and the value stays even when a subscriber raises an error.
        selected_.family = family;
        return Changed(BLFontHostApi::kFamilyChanged);
    }
    int32_t SetFontSize(int32_t size)
    {
        selected_.size = size;
        return Changed(BLFontHostApi::kSizeChanged);
    }
    int32_t SetFontStyle(int32_t style)
    {
        selected_.style = style;
        return Changed(BLFontHostApi::kStyleChanged);
    }
    int32_t SetTextColor(uint32_t color)
    {
        selected_.color = color;
        return Changed(BLFontHostApi::kColorChanged);
    }
    int32_t GetSelectedFont(SelectedFont* out)
    {
        if (out == nullptr) {
            return kBadParameter;
        }
        *out = selected_;
        return SO_OK;
    }

    BLFontHostApi::OnFontsUpdatedList OnFontsUpdated;
    BLFontHostApi::OnSelectedFontChangedList OnSelectedFontChanged;

private:
    // Every setter raises the event, also for a value it held already; the
    // subscribers see a copy, so one of them changing the selection does not
    // change what the others are told.
    int32_t Changed(uint32_t change)
    {
        const SelectedFont copy = selected_;
        // The change argument names the one field that was set, while the copy carries the whole
        // selection. The pointer is to a local, so it is valid only during the call.
        OnSelectedFontChanged.Raise(&copy, change);
        return SO_OK;
    }

    PDDoc document_;
    HFTTable docgraph_;
    SelectedFont selected_;
};

using FontHostObject =
    SODetails::ServiceObjectCppTheConcrete<BLFontHostApi::Interface<BLDocumentFontHost>, BLDocumentFontHost>;
// Ties the generated entry table to the size the interface declares; adding or removing an entry
// on one side alone stops the build.
static_assert(FontHostObject::Interface::tableSize == BLFontHostApi::kTableSize);

} // namespace

SelectedFont InitialSelectedFont()
{
    auto& fonts = __TypeSettingOptions::Instance().Fonts;
    const std::u16string familyName = TypedValue::Get(fonts.DefaultFontFamily);
    // May be any integer here and is narrowed below. The cast to unsigned turns -1 into
    // 4294967295, which is above 1 and so becomes 1, just as 5 does; 0 stays 0.
    const int32_t format = TypedValue::Get(fonts.DefaultFontFormat);
    const int32_t size = TypedValue::Get(fonts.DefaultFontSize);

    int32_t family = kNoAtom;
    int32_t atom = kNoAtom;
    // The atom is taken over only on success, so a failed lookup leaves the family at -1 whatever
    // the call wrote to its output.
    if (SLGetAtomFromStringW(familyName.c_str(), &atom) == SL_ATOM_OK) {
        family = atom;
    }
    // Formats are 0 and 1; anything else, negative values included, is 1.
    const int32_t knownFormat = static_cast<uint32_t>(format) <= 1 ? format : 1;
    return SelectedFont{FontFamily{family, knownFormat}, 0, size, kOpaqueBlack};
}

SODetails::BasicServiceObjectPtr CreateDocumentFontHost(PDDoc document, HFTTable docgraph, const SelectedFont& initial)
{
    return FontHostObject::Create(document, docgraph, initial);
}

SODetails::BasicServiceObjectPtr CreateDocumentFontHost(PDDoc document, HFTTable docgraph)
{
    return CreateDocumentFontHost(document, docgraph, InitialSelectedFont());
}

} // namespace domainset
