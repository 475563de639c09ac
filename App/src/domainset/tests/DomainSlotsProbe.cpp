// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_domain_*_reject_* tests, which expect the compiler to
// refuse it: a call with an argument of another type or a missing argument,
// and a service whose member (or event list) does not take the parameters
// its slot declares, for the font host, the search engine, "BLService", the
// thumbnail objects and the JavaScript subsystem.
#include <bl/BLServiceSlots.h>
#include <bl/FontHost.h>
#include <bl/SearchEngine.h>

namespace domain_slots_probe {

using BLFontHostApi::FontFamily;
using BLFontHostApi::SelectedFont;
using BLSearchEngineApi::SearchParameters;
using BLThumbnailApi::ThumbnailSize;

#if defined(PLANT_IN_FONT_HOST) && defined(PLANT_WRONG_SERVER_MEMBER)
// The event's list carries the change as a signed word.
using ChangedList = SOEvent::SubscriberList<const SelectedFont*, int32_t>;
#else
using ChangedList = BLFontHostApi::OnSelectedFontChangedList;
#endif
#if defined(PLANT_IN_SEARCH_ENGINE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Page = int32_t;
#else
using Page = uint32_t;
#endif
#if defined(PLANT_IN_BL_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Handed = ServiceObject*;
#else
using Handed = ServiceObject**;
#endif
#if defined(PLANT_IN_THUMBNAIL_MAKER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Index = uint32_t;
#else
using Index = int32_t;
#endif
#if defined(PLANT_IN_THUMBNAIL_IMAGE) && defined(PLANT_WRONG_SERVER_MEMBER)
using PngPath = const char*;
#else
using PngPath = const char16_t*;
#endif
#if defined(PLANT_IN_JAVASCRIPT_SUBSYSTEM) && defined(PLANT_WRONG_SERVER_MEMBER)
#define START_PARAMETERS int32_t
#else
#define START_PARAMETERS
#endif

struct FontHostImpl {
    int32_t EnumDocumentFonts(PDFontEnumCallback, void*) { return 0; }
    int32_t EnumSystemFonts(PDFontEnumCallback, void*) { return 0; }
    int32_t UpdateFonts() { return 0; }
    int32_t SetFontFamily(FontFamily) { return 0; }
    int32_t SetFontSize(int32_t) { return 0; }
    int32_t SetFontStyle(int32_t) { return 0; }
    int32_t SetTextColor(uint32_t) { return 0; }
    int32_t GetSelectedFont(SelectedFont*) { return 0; }
    BLFontHostApi::OnFontsUpdatedList OnFontsUpdated;
    ChangedList OnSelectedFontChanged;
};
struct SearchEngineImpl {
    int32_t SearchStart(const SearchParameters*) { return 0; }
    int32_t SearchCancel() { return 0; }
    int32_t SearchStop() { return 0; }
    int32_t NeedResearch(Page) { return 0; }
    int32_t SearchReset() { return 0; }
    int32_t GetRespondersStorage(ServiceObject**) { return 0; }
};
struct BLServiceImpl {
    int32_t DocManager(ServiceObject**) { return 0; }
    int32_t GetThumbnailMaker(ServiceObject**) { return 0; }
    int32_t GetPDAnnotService(ServiceObject**) { return 0; }
    int32_t GetCursor(Handed) { return 0; }
    int32_t GetJavaScriptSubsystem(ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
};
struct ThumbnailMakerImpl {
    int32_t MakeThumbnail(ServiceObject*, Index, const ThumbnailSize*, ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
};
struct ThumbnailImageImpl {
    int32_t GetSize(int32_t*) { return 0; }
    int32_t WritePng(PngPath) { return 0; }
    int32_t Reserved() { return 1; }
};
struct JavaScriptSubsystemImpl {
    int32_t Start(START_PARAMETERS) { return 0; }
};

using FontHostObject = SODetails::ServiceObjectCppTheConcrete<BLFontHostApi::Interface<FontHostImpl>, FontHostImpl>;
using SearchEngineObject =
    SODetails::ServiceObjectCppTheConcrete<BLSearchEngineApi::Interface<SearchEngineImpl>, SearchEngineImpl>;
using BLServiceObject = SODetails::ServiceObjectCppTheConcrete<BLServiceApi::Interface<BLServiceImpl>, BLServiceImpl>;
using ThumbnailMakerObject =
    SODetails::ServiceObjectCppTheConcrete<BLThumbnailApi::maker::Interface<ThumbnailMakerImpl>, ThumbnailMakerImpl>;
using ThumbnailImageObject =
    SODetails::ServiceObjectCppTheConcrete<BLThumbnailApi::image::Interface<ThumbnailImageImpl>, ThumbnailImageImpl>;
using JavaScriptSubsystemObject =
    SODetails::ServiceObjectCppTheConcrete<BLJavaScriptSubsystemApi::Interface<JavaScriptSubsystemImpl>,
        JavaScriptSubsystemImpl>;
static_assert(FontHostObject::Interface::tableSize == BLFontHostApi::kTableSize);
static_assert(SearchEngineObject::Interface::tableSize == BLSearchEngineApi::kTableSize);
static_assert(BLServiceObject::Interface::tableSize == BLServiceApi::kTableSize);
static_assert(ThumbnailMakerObject::Interface::tableSize == BLThumbnailApi::maker::kTableSize);
static_assert(ThumbnailImageObject::Interface::tableSize == BLThumbnailApi::image::kTableSize);
static_assert(JavaScriptSubsystemObject::Interface::tableSize == BLJavaScriptSubsystemApi::kTableSize);

void Calls(ServiceObject* object, ServiceObject* document)
{
    const FontFamily family{1, 0};
    const uint32_t text[1] = {u'a'};
    const SearchParameters parameters{0, text, 1, 0};
    const ThumbnailSize size{64, 64};
    ServiceObject* made = nullptr;
#if defined(PLANT_IN_FONT_HOST) && defined(PLANT_WRONG_ARGUMENT)
    BLFontHostApi::SetFontFamily(object, &family);
#elif defined(PLANT_IN_FONT_HOST) && defined(PLANT_MISSING_ARGUMENT)
    BLFontHostApi::EnumSystemFonts(object, nullptr);
#else
    BLFontHostApi::SetFontFamily(object, family);
#endif
#if defined(PLANT_IN_SEARCH_ENGINE) && defined(PLANT_WRONG_ARGUMENT)
    BLSearchEngineApi::SearchStart(object, text);
#elif defined(PLANT_IN_SEARCH_ENGINE) && defined(PLANT_MISSING_ARGUMENT)
    BLSearchEngineApi::NeedResearch(object);
#else
    BLSearchEngineApi::SearchStart(object, &parameters);
#endif
#if defined(PLANT_IN_BL_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    BLServiceApi::GetCursor(object, made);
#elif defined(PLANT_IN_BL_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    BLServiceApi::GetCursor(object);
#else
    BLServiceApi::GetCursor(object, &made);
#endif
#if defined(PLANT_IN_THUMBNAIL_MAKER) && defined(PLANT_WRONG_ARGUMENT)
    BLThumbnailApi::maker::MakeThumbnail(object, document, 0, &family, &made);
#elif defined(PLANT_IN_THUMBNAIL_MAKER) && defined(PLANT_MISSING_ARGUMENT)
    BLThumbnailApi::maker::MakeThumbnail(object, document, 0, &size);
#else
    BLThumbnailApi::maker::MakeThumbnail(object, document, 0, &size, &made);
#endif
#if defined(PLANT_IN_THUMBNAIL_IMAGE) && defined(PLANT_WRONG_ARGUMENT)
    BLThumbnailApi::image::WritePng(object, "thumbnail.png");
#elif defined(PLANT_IN_THUMBNAIL_IMAGE) && defined(PLANT_MISSING_ARGUMENT)
    BLThumbnailApi::image::WritePng(object);
#else
    BLThumbnailApi::image::WritePng(object, u"thumbnail.png");
#endif
#if defined(PLANT_IN_JAVASCRIPT_SUBSYSTEM) && defined(PLANT_WRONG_ARGUMENT)
    BLJavaScriptSubsystemApi::Start(&made);
#elif defined(PLANT_IN_JAVASCRIPT_SUBSYSTEM) && defined(PLANT_MISSING_ARGUMENT)
    BLJavaScriptSubsystemApi::Start();
#else
    BLJavaScriptSubsystemApi::Start(object);
#endif
}

ServiceObject* MakeAll()
{
    FontHostObject::Create().Detach();
    SearchEngineObject::Create().Detach();
    BLServiceObject::Create().Detach();
    ThumbnailMakerObject::Create().Detach();
    ThumbnailImageObject::Create().Detach();
    return JavaScriptSubsystemObject::Create().Detach();
}

} // namespace domain_slots_probe
