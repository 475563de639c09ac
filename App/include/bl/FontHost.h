// "BLFontHost": a document's font host. The user interface lists through it
// the fonts of the document and of the system, and keeps in it the font the
// user selected (family, style, size, colour); subscribers hear when the
// selection changes or the lists should be read again.
#pragma once
#include <ZURA/DocgraphHFT.h>

#include <service-common/EntryCall.h>
#include <service-common/SOEvent.h>
#include <service-common/ServiceObjectImpl.h>

#include <cstdint>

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

// Subscribers of OnSelectedFontChanged get a copy of the selection taken
// after the change (valid during the call) and the change's bit.
using OnFontsUpdatedList = SOEvent::SubscriberList<>;
using OnSelectedFontChangedList = SOEvent::SubscriberList<const SelectedFont* /*font*/, uint32_t /*change*/>;

enum Entry : uint32_t {
    kEnumDocumentFonts = 0,
    kEnumSystemFonts = 1,
    kUpdateFonts = 2,
    kOnFontsUpdated = 3, // an event: three slots
    kSetFontFamily = 6,
    kSetFontSize = 7,
    kSetFontStyle = 8,
    kSetTextColor = 9,
    kGetSelectedFont = 10,
    kOnSelectedFontChanged = 11, // an event: three slots
};

// Three methods, an event, five methods, an event.
constexpr uint32_t kTableSize = 56;

template <class Impl>
using Interface = SOImpl::Interface<"BLFontHost", SOImpl::Method<"EnumDocumentFonts", &Impl::EnumDocumentFonts>,
    SOImpl::Method<"EnumSystemFonts", &Impl::EnumSystemFonts>, SOImpl::Method<"UpdateFonts", &Impl::UpdateFonts>,
    SOImpl::Event<"OnFontsUpdated", &Impl::onFontsUpdated>, SOImpl::Method<"SetFontFamily", &Impl::SetFontFamily>,
    SOImpl::Method<"SetFontSize", &Impl::SetFontSize>, SOImpl::Method<"SetFontStyle", &Impl::SetFontStyle>,
    SOImpl::Method<"SetTextColor", &Impl::SetTextColor>, SOImpl::Method<"GetSelectedFont", &Impl::GetSelectedFont>,
    SOImpl::Event<"OnSelectedFontChanged", &Impl::onSelectedFontChanged>>;

using EnumDocumentFontsFn = int32_t(SL_STDCALL*)(ServiceObject* host, PDFontEnumCallback callback, void* context);
using EnumSystemFontsFn = int32_t(SL_STDCALL*)(ServiceObject* host, PDFontEnumCallback callback, void* context);
using UpdateFontsFn = int32_t(SL_STDCALL*)(ServiceObject* host);
using SetFontFamilyFn = int32_t(SL_STDCALL*)(ServiceObject* host, FontFamily family);
using SetFontSizeFn = int32_t(SL_STDCALL*)(ServiceObject* host, int32_t size);
using SetFontStyleFn = int32_t(SL_STDCALL*)(ServiceObject* host, int32_t style);
using SetTextColorFn = int32_t(SL_STDCALL*)(ServiceObject* host, uint32_t color);
using GetSelectedFontFn = int32_t(SL_STDCALL*)(ServiceObject* host, SelectedFont* font);

inline constexpr auto& EnumDocumentFonts = SODetails::EntryProxy<EnumDocumentFontsFn, kEnumDocumentFonts>::Call;
inline constexpr auto& EnumSystemFonts = SODetails::EntryProxy<EnumSystemFontsFn, kEnumSystemFonts>::Call;
inline constexpr auto& UpdateFonts = SODetails::EntryProxy<UpdateFontsFn, kUpdateFonts>::Call;
inline constexpr auto& SetFontFamily = SODetails::EntryProxy<SetFontFamilyFn, kSetFontFamily>::Call;
inline constexpr auto& SetFontSize = SODetails::EntryProxy<SetFontSizeFn, kSetFontSize>::Call;
inline constexpr auto& SetFontStyle = SODetails::EntryProxy<SetFontStyleFn, kSetFontStyle>::Call;
inline constexpr auto& SetTextColor = SODetails::EntryProxy<SetTextColorFn, kSetTextColor>::Call;
inline constexpr auto& GetSelectedFont = SODetails::EntryProxy<GetSelectedFontFn, kGetSelectedFont>::Call;

} // namespace BLFontHostApi
