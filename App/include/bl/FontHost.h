// "BLFontHost": a document's font host. The user interface lists through it
// the fonts of the document and of the system, and keeps in it the font the
// user selected (family, style, size, colour); subscribers hear when the
// selection changes or the lists should be read again.
#pragma once
#include <ZURA/DocgraphHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/SlotLists.h>

#include <cstdint>

// The entries and events. Subscribers of OnSelectedFontChanged get a copy
// of the selection taken after the change (valid during the call) and the
// change's bit.
#define BL_FONT_HOST_SLOTS(X)                                                                                          \
    X(0, EnumDocumentFonts, ENTRY, (PDFontEnumCallback callback, void* context))                                       \
    X(1, EnumSystemFonts, ENTRY, (PDFontEnumCallback callback, void* context))                                         \
    X(2, UpdateFonts, ENTRY, ())                                                                                       \
    X(3, OnFontsUpdated, EVENT, ())                                                                                    \
    X(6, SetFontFamily, ENTRY, (FontFamily family))                                                                    \
    X(7, SetFontSize, ENTRY, (int32_t size))                                                                           \
    X(8, SetFontStyle, ENTRY, (int32_t style))                                                                         \
    X(9, SetTextColor, ENTRY, (uint32_t color))                                                                        \
    X(10, GetSelectedFont, ENTRY, (SelectedFont * font))                                                               \
    X(11, OnSelectedFontChanged, EVENT, (const SelectedFont* font, uint32_t change))

namespace BLFontHostApi {

constexpr const char* kInterfaceName = "BLFontHost";

// A family atom and the second code the user interface picks with it.
struct FontFamily {
    int32_t family;
    int32_t format;
};

struct SelectedFont {
    FontFamily family;
    int32_t style; // the user interface's code, not interpreted here
    int32_t size;
    uint32_t color;
};

// What one change of the selection touched: exactly one bit per event.
enum SelectedFontChange : uint32_t {
    kFamilyChanged = 1,
    kStyleChanged = 2,
    kSizeChanged = 4,
    kColorChanged = 8,
};

SO_DECLARE_SLOTS("BLFontHost", BL_FONT_HOST_SLOTS)

} // namespace BLFontHostApi
