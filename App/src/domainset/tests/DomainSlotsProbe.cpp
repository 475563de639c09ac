// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_domain_*_reject_* tests, which expect the compiler to
// refuse it: a call with an argument of another type or a missing argument,
// and a service whose member (or event list) does not take the parameters
// its slot declares, for the font host, the search engine, "BLService", the
// thumbnail objects, the JavaScript subsystem, the document, the document
// manager and the converters it calls, its event payloads, the search match,
// the signature trust, the recent documents and the cursor cell.
#include <bl/BLServiceSlots.h>
#include <bl/Cursor.h>
#include <bl/FontHost.h>
#include <bl/RecentDocumentList.h>
#include <bl/SearchEngine.h>
#include <bl/SearchMatch.h>
#include <bl/SignTrustInfo.h>
#include <bl/details/DocManager.h>
#include <bl/details/DocManagerNotification.h>
#include <bl/details/Document.h>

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
// The sound member takes no parameter, so the planted build adds one instead of changing a type. A
// macro lets the parentheses of Start stay empty in one build and hold int32_t in the other.
#define START_PARAMETERS int32_t
#else
#define START_PARAMETERS
#endif

#if defined(PLANT_IN_DOCUMENT) && defined(PLANT_WRONG_SERVER_MEMBER)
// The page-content event's list without its rectangles' count.
using ContentChangedList = SOEvent::SubscriberList<uint32_t, const SLRectF*>;
#else
using ContentChangedList = BLDocumentApi::OnPageContentChangedList;
#endif
#if defined(PLANT_IN_DOC_MANAGER) && defined(PLANT_WRONG_SERVER_MEMBER)
using CloseAsync = bool;
#else
using CloseAsync = uint32_t;
#endif
#if defined(PLANT_IN_SCRIBWELL_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using Extension = const char*;
#else
using Extension = const char16_t*;
#endif
#if defined(PLANT_IN_SCRIBWELL_CONVERTER) && defined(PLANT_WRONG_SERVER_MEMBER)
using ConvertController = ServiceObject**;
#else
using ConvertController = ServiceObject*;
#endif
#if defined(PLANT_IN_DOC_MANAGER_NOTIFICATION) && defined(PLANT_WRONG_SERVER_MEMBER)
using Flag = bool*;
#else
using Flag = uint8_t*;
#endif
#if defined(PLANT_IN_DOCUMENT_PASSWORD) && defined(PLANT_WRONG_SERVER_MEMBER)
using Password = const char16_t**;
#else
using Password = const char16_t*;
#endif
#if defined(PLANT_IN_SEARCH_MATCH) && defined(PLANT_WRONG_SERVER_MEMBER)
using Iterator = PDECharIterator;
#else
using Iterator = PDECharIterator*;
#endif
#if defined(PLANT_IN_SIGN_TRUST_INFO) && defined(PLANT_WRONG_SERVER_MEMBER)
using Capacity = int32_t;
#else
using Capacity = uint32_t;
#endif
#if defined(PLANT_IN_RECENT_DOCUMENT_LIST) && defined(PLANT_WRONG_SERVER_MEMBER)
using Item = const BLRecentDocumentListApi::BLRecentDocumentItem*;
#else
using Item = BLRecentDocumentListApi::BLRecentDocumentItem*;
#endif

#if defined(PLANT_IN_CURSOR) && defined(PLANT_WRONG_SERVER_MEMBER)
using CursorCode = uint32_t;
#else
using CursorCode = int32_t;
#endif

// The stub bodies only return 0, since what counts is each member's name and parameter list. The
// planted build changes nothing but the type behind OnSelectedFontChanged, so the event list is
// tested here and the methods keep fitting their slots.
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
// NeedResearch carries the planted type. An int32_t and a uint32_t convert into each other
// silently, so this fault is refused only if the member's signature is compared with the slot
// exactly, not merely tried with a call.
struct SearchEngineImpl {
    int32_t SearchStart(const SearchParameters*) { return 0; }
    int32_t SearchCancel() { return 0; }
    int32_t SearchStop() { return 0; }
    int32_t NeedResearch(Page) { return 0; }
    int32_t SearchReset() { return 0; }
    int32_t GetRespondersStorage(ServiceObject**) { return 0; }
};
// The planted build takes one level of indirection from GetCursor's parameter, ServiceObject* for
// ServiceObject**. The other members that hand out an object keep the double pointer, so a refusal
// can come from GetCursor alone.
struct BLServiceImpl {
    int32_t DocManager(ServiceObject**) { return 0; }
    int32_t GetThumbnailMaker(ServiceObject**) { return 0; }
    int32_t GetPDAnnotService(ServiceObject**) { return 0; }
    int32_t GetCursor(Handed) { return 0; }
    int32_t GetJavaScriptSubsystem(ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
};
// Here the signed index is the sound one and the unsigned index the planted one, the reverse of
// the search engine's page. The two together show that signedness is checked in both directions.
struct ThumbnailMakerImpl {
    int32_t MakeThumbnail(ServiceObject*, Index, const ThumbnailSize*, ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
};
// WritePng takes UTF-16 text; the planted build gives it a narrow const char* instead. Both are
// plain pointers of the same size, so nothing but the type check tells them apart.
struct ThumbnailImageImpl {
    int32_t GetSize(int32_t*) { return 0; }
    int32_t WritePng(PngPath) { return 0; }
    int32_t Reserved() { return 1; }
};
struct JavaScriptSubsystemImpl {
    int32_t Start(START_PARAMETERS) { return 0; }
};

// Its members have to fit the document's slots in each build except the one planted for it, where
// OnPageContentChanged alone gets a list that is one parameter short. A new slot in the document's
// interface needs its member here too, or the sound probe stops compiling as well.
struct DocumentImpl {
    int32_t RequestPermissions(uint32_t, uint32_t, PDBool*) { return 0; }
    int32_t Save(const _PDDocSaveParamsRec*) { return 0; }
    int32_t SaveAs(const _PDDocSaveParamsRec*) { return 0; }
    int32_t GetNumPages(uint32_t*) { return 0; }
    int32_t GetPage(uint32_t, PDPage*) { return 0; }
    int32_t PurgeCaches() { return 0; }
    int32_t GetRenderSharedData(ServiceObject**) { return 0; }
    int32_t GetTitle(const char16_t**) { return 0; }
    int32_t GetSearchEngine(ServiceObject**) { return 0; }
    int32_t GetVersion(int16_t*) { return 0; }
    int32_t GetInfo(_PDDocInfoRec*) { return 0; }
    int32_t GetFilePath(const char16_t**) { return 0; }
    int32_t GetFileSize(int64_t*) { return 0; }
    int32_t GetPDDoc(PDDoc*) { return 0; }
    int32_t CreatePage(int32_t, const SLRectF*, PDPage*) { return 0; }
    int32_t CreatePages(int32_t, int32_t, const SLRectF*) { return 0; }
    int32_t DeletePages(const uint32_t*, void*, void*) { return 0; }
    int32_t InsertPages(int32_t, PDDoc, const uint32_t*, void*, void*) { return 0; }
    int32_t GetCommandStack(ServiceObject**) { return 0; }
    int32_t Do(int32_t, void*, ServiceObject**) { return 0; }
    int32_t DoAsync(int32_t, void*, ServiceObject**) { return 0; }
    // The extra ServiceObject* stands before the output pointer, not after it. The same holds for
    // the longer forms of ExecuteTaskAsync and ExecuteAsync below, so a member copied from its
    // shorter neighbour must gain its parameter in the middle.
    int32_t DoAsyncEx(int32_t, void*, ServiceObject*, ServiceObject**) { return 0; }
    int32_t BeginCommandTransaction() { return 0; }
    int32_t EndCommandTransaction() { return 0; }
    int32_t Undo() { return 0; }
    int32_t Redo() { return 0; }
    int32_t ExecuteTask(int32_t, void*, ServiceObject**) { return 0; }
    int32_t ExecuteTaskAsync(int32_t, void*, ServiceObject**) { return 0; }
    int32_t ExecuteTaskAsyncWithCompletionHandler(int32_t, void*, ServiceObject*, ServiceObject**) { return 0; }
    int32_t Execute(ServiceObject*) { return 0; }
    int32_t ExecuteAsync(ServiceObject*, ServiceObject**) { return 0; }
    int32_t ExecuteAsyncEx(ServiceObject*, ServiceObject*, ServiceObject**) { return 0; }
    int32_t SuspendPageContentNotifications() { return 0; }
    int32_t ResumePageContentNotifications() { return 0; }
    int32_t NotifyPageContentChanged(uint32_t, const SLRectF*, uint32_t) { return 0; }
    int32_t GetFontHost(ServiceObject**) { return 0; }
    int32_t SetModified(int32_t) { return 0; }
    int32_t IsModified(PDBool*) { return 0; }
    int32_t IsCloud(PDBool*) { return 0; }
    int32_t IsTempFile(PDBool*) { return 0; }
    int32_t CreateImageXObjectElement(ServiceObject*, PDEElement*) { return 0; }
    int32_t GetLockedState(uint32_t*) { return 0; }
    int32_t LockDocument(uint32_t) { return 0; }
    int32_t UnlockDocument(uint32_t) { return 0; }
    int32_t GetCommandsStackSize(uint32_t*, uint32_t*) { return 0; }
    int32_t GetPassword(const char16_t**) { return 0; }
    int32_t GetOCConfig(PDOCConfig*) { return 0; }
    int32_t NotifyAnnotChanged(int32_t, uint32_t, PDAnnot) { return 0; }
    int32_t VerifySignature(AFPDField, ServiceObject**) { return 0; }
    int32_t NotifyDocumentSigned(uintptr_t, uintptr_t) { return 0; }
    int32_t IsDocumentSigned(PDBool*) { return 0; }
    int32_t GetJavaScriptContext(ServiceObject**) { return 0; }
    BLDocumentApi::OnUndoRedoList OnUndoRedo;
    BLDocumentApi::OnPageLoadedList OnPageLoaded;
    BLDocumentApi::OnPagesChangedList OnPagesChanged;
    ContentChangedList OnPageContentChanged;
    BLDocumentApi::OnModifiedChangedList OnModifiedChanged;
    BLDocumentApi::OnSavedList OnSaved;
    BLDocumentApi::OnLockedStateChangedList OnLockedStateChanged;
    BLDocumentApi::OnCommandsStackSizeChangedList OnCommandsStackSizeChanged;
    BLDocumentApi::OnOCConfigChangedList OnOCConfigChanged;
    BLDocumentApi::OnAttachmentChangedList OnAttachmentChanged;
    BLDocumentApi::OnAnnotChangedList OnAnnotChanged;
    BLDocumentApi::OnDocumentSignedList OnDocumentSigned;
};
// CloseDocument is the planted member: bool in place of uint32_t. A call passing 0u would convert
// to bool without complaint, yet the slot's parameter is a 32-bit word, so the member has to be
// declared with exactly that type.
struct DocManagerImpl {
    int32_t CreateDocument(ServiceObject**) { return 0; }
    int32_t NewDocument(ServiceObject**) { return 0; }
    int32_t OpenDocument(const BLDocManagerApi::OpenDocumentParams*) { return 0; }
    int32_t OpenDocumentEx(const BLDocManagerApi::OpenDocumentExParams*) { return 0; }
    int32_t CloseDocument(CloseAsync, ServiceObject*) { return 0; }
    int32_t InitRecentDocumentList() { return 0; }
    int32_t GetRecentDocumentList(ServiceObject**) { return 0; }
    int32_t GetOpenFilters(uint32_t, char16_t*, uint32_t, uint32_t*) { return 0; }
    int32_t GetOpenFormats(uint32_t, char16_t*, uint32_t, uint32_t*) { return 0; }
    int32_t RegisterScribwellFactory(ServiceObject*) { return 0; }
    int32_t UnregisterScribwellFactory(ServiceObject*) { return 0; }
    int32_t IsSupportedFormat(const char16_t*, uint8_t*) { return 0; }
    int32_t IncreaseNewDocsIndex() { return 0; }
    int32_t GetNewDocsIndex(int32_t*) { return 0; }
};
// CreateConverter gets the narrow string in the planted build, while IsFormatSupported keeps const
// char16_t* in both. Reusing the Extension alias there would plant two faults at once and blur
// which member was refused.
struct ScribwellFactoryImpl {
    int32_t CreateConverter(Extension, ServiceObject**) { return 0; }
    int32_t IsFormatSupported(const char16_t*, uint8_t*) { return 0; }
    int32_t GetFilterText(const char16_t**, uint32_t) { return 0; }
    int32_t GetFormatPatterns(const char16_t**, uint32_t) { return 0; }
};
// The controller goes into ConvertFile as a plain ServiceObject*. The planted build makes it
// ServiceObject**, the shape used elsewhere for an object handed out, so the probe covers an input
// mistaken for an output.
struct ScribwellConverterImpl {
    int32_t ConvertFile(const char16_t*, const char16_t*, ConvertController) { return 0; }
};
// HaveDocument switches from uint8_t* to bool* in the planted build. The two usually have the same
// size but are distinct types, and pointers to them do not convert into each other. HaveError
// keeps uint8_t* so that only one member is wrong.
struct NotificationImpl {
    int32_t GetDocumentID(int32_t*) { return 0; }
    int32_t GetDocumentPath(const char16_t**) { return 0; }
    int32_t HaveDocument(Flag) { return 0; }
    int32_t GetDocument(ServiceObject**) { return 0; }
    int32_t HaveError(uint8_t*) { return 0; }
    int32_t GetError(ServiceObjectErrorInfo*) { return 0; }
    int32_t GetDocumentOpenFlags(int32_t*) { return 0; }
};
// With the fault planted, SetPassword takes const char16_t**, which is just what GetPassword
// takes. The probe thus covers a setter declared with its getter's parameter.
struct PasswordImpl {
    int32_t SetPassword(Password) { return 0; }
    int32_t GetPassword(const char16_t**) { return 0; }
};
// GetBegin loses its pointer in the planted build and takes the iterator by value, so it would
// have nowhere to write its result. GetEnd, which has the same shape, stays sound.
struct SearchMatchImpl {
    int32_t IsEmpty(uint8_t*) { return 0; }
    int32_t GetBegin(Iterator) { return 0; }
    int32_t GetEnd(PDECharIterator*) { return 0; }
    int32_t GetOwnerPageNumber(uint32_t*) { return 0; }
};
// Only the capacity's signedness is planted. The count written back through uint32_t* keeps its
// type, so the refusal rests on a parameter in the middle of the list and not on its last one.
struct SignTrustInfoImpl {
    int32_t GetDocumentIntegrity(int32_t*) { return 0; }
    int32_t GetSignerIdentity(int32_t*) { return 0; }
    int32_t GetSignerName(char16_t*, Capacity, uint32_t*) { return 0; }
};
// The planted GetItem takes a pointer to const. A caller's non-const pointer converts to it
// silently, so an ordinary call to the member would still compile; only an exact comparison with
// the slot refuses it.
struct RecentListImpl {
    int32_t GetCount(uint32_t*) { return 0; }
    int32_t SetCapacity(uint32_t) { return 0; }
    int32_t AddItem(const char16_t*, ServiceObject*) { return 0; }
    int32_t GetItem(uint32_t, Item) { return 0; }
    int32_t RemoveItem(uint32_t) { return 0; }
    int32_t Clear() { return 0; }
    int32_t OpenRecentDocumentByIndex(uint32_t) { return 0; }
};

// SetCursor takes the planted uint32_t and GetCursor keeps int32_t*. With the fault, the pair
// would disagree about the sign of the same code.
struct CursorImpl {
    int32_t SetCursor(CursorCode) { return 0; }
    int32_t GetCursor(int32_t*) { return 0; }
};

// Naming Impl once keeps the interface's argument and the object's own class from drifting apart.
// For example, ObjectOf<BLCursorApi::Interface, CursorImpl> is
// ServiceObjectCppTheConcrete<BLCursorApi::Interface<CursorImpl>, CursorImpl>. An alias alone does
// not make the compiler instantiate the class; the assertions that name tableSize do.
template <template <class> class Interface, class Impl>
using ObjectOf = SODetails::ServiceObjectCppTheConcrete<Interface<Impl>, Impl>;
using DocumentObject = ObjectOf<BLDocumentApi::Interface, DocumentImpl>;
using DocManagerObject = ObjectOf<BLDocManagerApi::Interface, DocManagerImpl>;
using ScribwellFactoryObject = ObjectOf<ScribwellFactoryApi::Interface, ScribwellFactoryImpl>;
using ScribwellConverterObject = ObjectOf<ScribwellConverterApi::Interface, ScribwellConverterImpl>;
using NotificationObject = ObjectOf<BLDocManagerNotificationApi::Interface, NotificationImpl>;
using PasswordObject = ObjectOf<BLDocumentPasswordApi::Interface, PasswordImpl>;
using SearchMatchObject = ObjectOf<BLSearchMatchApi::Interface, SearchMatchImpl>;
using SignTrustInfoObject = ObjectOf<BLSignTrustInfoApi::Interface, SignTrustInfoImpl>;
using RecentListObject = ObjectOf<BLRecentDocumentListApi::Interface, RecentListImpl>;
using CursorObject = ObjectOf<BLCursorApi::Interface, CursorImpl>;
// The document's table is not built here: naming its size already checks
// every member against its slot, and building its 64 slots would double
// the time each planted fault takes to compile.
static_assert(DocumentObject::Interface::tableSize == BLDocumentApi::kTableSize);
// These assertions are where a planted server member is refused, because reading tableSize
// instantiates the interface for that implementation. The equality compares only a total, so it
// notices a slot added or lost but says nothing about two slots that changed places.
static_assert(DocManagerObject::Interface::tableSize == BLDocManagerApi::kTableSize);
static_assert(ScribwellFactoryObject::Interface::tableSize == ScribwellFactoryApi::kTableSize);
static_assert(ScribwellConverterObject::Interface::tableSize == ScribwellConverterApi::kTableSize);
static_assert(NotificationObject::Interface::tableSize == BLDocManagerNotificationApi::kTableSize);
// Traced for one fault: with PLANT_IN_DOCUMENT_PASSWORD and PLANT_WRONG_SERVER_MEMBER defined,
// Password becomes const char16_t**, SetPassword no longer fits its slot, and the build is
// expected to stop at this line. The other assertions still hold in that build.
static_assert(PasswordObject::Interface::tableSize == BLDocumentPasswordApi::kTableSize);
static_assert(SearchMatchObject::Interface::tableSize == BLSearchMatchApi::kTableSize);
static_assert(SignTrustInfoObject::Interface::tableSize == BLSignTrustInfoApi::kTableSize);
static_assert(RecentListObject::Interface::tableSize == BLRecentDocumentListApi::kTableSize);
static_assert(CursorObject::Interface::tableSize == BLCursorApi::kTableSize);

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
// The same check for the services whose object types are spelled out in full above. A new service
// needs its assertion as well as its alias, since an alias that nothing looks into is accepted
// even when a member is wrong.
static_assert(FontHostObject::Interface::tableSize == BLFontHostApi::kTableSize);
static_assert(SearchEngineObject::Interface::tableSize == BLSearchEngineApi::kTableSize);
static_assert(BLServiceObject::Interface::tableSize == BLServiceApi::kTableSize);
static_assert(ThumbnailMakerObject::Interface::tableSize == BLThumbnailApi::maker::kTableSize);
static_assert(ThumbnailImageObject::Interface::tableSize == BLThumbnailApi::image::kTableSize);
// With the fault planted, START_PARAMETERS expands to int32_t, and Start(int32_t) meets a slot
// without parameters here.
static_assert(JavaScriptSubsystemObject::Interface::tableSize == BLJavaScriptSubsystemApi::kTableSize);

// Each chain below compiles one of three branches: a wrong argument, a missing one, or the sound
// call. A build that plants a fault in one interface takes the sound branch for the others, so the
// refusal points at that interface. One ServiceObject* receives the calls to every service,
// because the wrappers take this common type; what they check is the arguments after it.
void Calls(ServiceObject* object, ServiceObject* document)
{
    const FontFamily family{1, 0};
    // The elements are 32 bits wide although the literal is a char16_t. The constant 97 fits, so
    // the braces accept it without a narrowing error.
    const uint32_t text[1] = {u'a'};
    const SearchParameters parameters{0, text, 1, 0};
    const ThumbnailSize size{64, 64};
    // Passed as &made where a call hands out an object, and as made where the planted call needs
    // the same thing with one level of indirection too few.
    ServiceObject* made = nullptr;
#if defined(PLANT_IN_FONT_HOST) && defined(PLANT_WRONG_ARGUMENT)
    // The family goes by value, so its address is the wrong argument here. Both forms name the
    // same data, which makes this an easy slip for a caller.
    BLFontHostApi::SetFontFamily(object, &family);
#elif defined(PLANT_IN_FONT_HOST) && defined(PLANT_MISSING_ARGUMENT)
    // EnumSystemFonts takes a callback and a void* after it; this call leaves out the void*. The
    // missing-argument branch may use another method than the sound branch, as it does here.
    BLFontHostApi::EnumSystemFonts(object, nullptr);
#else
    BLFontHostApi::SetFontFamily(object, family);
#endif
#if defined(PLANT_IN_SEARCH_ENGINE) && defined(PLANT_WRONG_ARGUMENT)
    // The search text is passed directly instead of the parameters that point to it. Both are
    // pointers to const data, so an unchecked call through the slot would accept either.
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
    // The address of a FontFamily stands where a ThumbnailSize is expected. The argument count and
    // the pointer's size are right, so only the pointed-to type gives the fault away.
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
    // Start has no argument besides the object, so the object itself has to be the wrong one:
    // &made is a ServiceObject**. For the same reason the missing-argument call below is left with
    // empty parentheses.
    BLJavaScriptSubsystemApi::Start(&made);
#elif defined(PLANT_IN_JAVASCRIPT_SUBSYSTEM) && defined(PLANT_MISSING_ARGUMENT)
    BLJavaScriptSubsystemApi::Start();
#else
    BLJavaScriptSubsystemApi::Start(object);
#endif
}

// The same three-way chains for the document, its manager and the objects around them. They stand
// apart from Calls because they need their own set of locals, chosen so that each wrong argument
// is a near miss for the right one.
void DocumentCalls(ServiceObject* object, ServiceObject* document)
{
    // count and number differ only in sign, and the wrong-argument calls exchange them.
    // GetNumPages wants uint32_t* and is given &number; GetDocumentID wants int32_t* and is given
    // &count. They are passed by address because the values themselves would convert silently.
    uint32_t count = 0;
    int32_t number = 0;
    uint8_t flag = 0;
    PDECharIterator iterator = nullptr;
    // Eight elements, matching the 8u passed as the capacity to GetSignerName. Change both
    // together, and count in char16_t units: the array takes 16 bytes.
    char16_t name[8] = {};
    // Needed only by the GetFilterText call that lacks an argument. The cast to void at the end of
    // the function keeps the other builds free of an unused-variable warning.
    const char16_t* text = nullptr;
    ServiceObject* made = nullptr;
    BLRecentDocumentListApi::BLRecentDocumentItem item{};
#if defined(PLANT_IN_DOCUMENT) && defined(PLANT_WRONG_ARGUMENT)
    BLDocumentApi::GetNumPages(object, &number);
#elif defined(PLANT_IN_DOCUMENT) && defined(PLANT_MISSING_ARGUMENT)
    // The number of rectangles is left out after the null rectangle pointer. It is the same
    // parameter that the planted event list drops on the service's side.
    BLDocumentApi::NotifyPageContentChanged(object, 0, nullptr);
#else
    BLDocumentApi::GetNumPages(object, &count);
#endif
#if defined(PLANT_IN_DOCUMENT) && defined(PLANT_WRONG_ARGUMENT)
    // A subscriber that takes the page-content rectangles as integers.
    BLDocumentApi::Subscriptions::OnPageContentChanged::Subscribe(object, [](uint32_t, const int32_t*, uint32_t) {});
#else
    // The callback's parameters have to agree with the event's list, so a subscription is checked
    // like a call. This sound form also stays in the build with the document's missing argument,
    // where only the call above is at fault.
    BLDocumentApi::Subscriptions::OnPageContentChanged::Subscribe(object, [](uint32_t, const SLRectF*, uint32_t) {});
#endif
#if defined(PLANT_IN_DOC_MANAGER) && defined(PLANT_WRONG_ARGUMENT)
    BLDocManagerApi::CloseDocument(object, 0u, &document);
#elif defined(PLANT_IN_DOC_MANAGER) && defined(PLANT_MISSING_ARGUMENT)
    // Without the 0u the document moves into the place of the uint32_t, so both the count and the
    // type of the arguments are off.
    BLDocManagerApi::CloseDocument(object, document);
#else
    // The literal is written 0u to have the slot's unsigned type. The document is passed as a
    // plain pointer, whereas the wrong-argument call passes its address.
    BLDocManagerApi::CloseDocument(object, 0u, document);
#endif
#if defined(PLANT_IN_SCRIBWELL_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    ScribwellFactoryApi::CreateConverter(object, "docx", &made);
#elif defined(PLANT_IN_SCRIBWELL_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    // GetFilterText needs a uint32_t after the output pointer, and this call stops before it.
    ScribwellFactoryApi::GetFilterText(object, &text);
#else
    ScribwellFactoryApi::CreateConverter(object, u"docx", &made);
#endif
#if defined(PLANT_IN_SCRIBWELL_CONVERTER) && defined(PLANT_WRONG_ARGUMENT)
    // &made has the type ServiceObject**, the same shape the planted converter takes for its
    // controller. The caller's and the service's side of this slot are thus tested with the same
    // mistake.
    ScribwellConverterApi::ConvertFile(object, u"in.docx", u"out.pdf", &made);
#elif defined(PLANT_IN_SCRIBWELL_CONVERTER) && defined(PLANT_MISSING_ARGUMENT)
    ScribwellConverterApi::ConvertFile(object, u"in.docx", u"out.pdf");
#else
    ScribwellConverterApi::ConvertFile(object, u"in.docx", u"out.pdf", made);
#endif
#if defined(PLANT_IN_DOC_MANAGER_NOTIFICATION) && defined(PLANT_WRONG_ARGUMENT)
    BLDocManagerNotificationApi::GetDocumentID(object, &count);
#elif defined(PLANT_IN_DOC_MANAGER_NOTIFICATION) && defined(PLANT_MISSING_ARGUMENT)
    BLDocManagerNotificationApi::HaveDocument(object);
#else
    BLDocManagerNotificationApi::GetDocumentID(object, &number);
#endif
#if defined(PLANT_IN_DOCUMENT_PASSWORD) && defined(PLANT_WRONG_ARGUMENT)
    BLDocumentPasswordApi::SetPassword(object, "secret");
#elif defined(PLANT_IN_DOCUMENT_PASSWORD) && defined(PLANT_MISSING_ARGUMENT)
    BLDocumentPasswordApi::GetPassword(object);
#else
    BLDocumentPasswordApi::SetPassword(object, u"secret");
#endif
#if defined(PLANT_IN_SEARCH_MATCH) && defined(PLANT_WRONG_ARGUMENT)
    // The iterator is passed by value instead of by address. It can be initialised with nullptr,
    // so a null value would reach the slot as the place to write to if the call were not refused.
    BLSearchMatchApi::GetBegin(object, iterator);
#elif defined(PLANT_IN_SEARCH_MATCH) && defined(PLANT_MISSING_ARGUMENT)
    BLSearchMatchApi::IsEmpty(object);
#else
    BLSearchMatchApi::GetBegin(object, &iterator);
#endif
#if defined(PLANT_IN_SIGN_TRUST_INFO) && defined(PLANT_WRONG_ARGUMENT)
    BLSignTrustInfoApi::GetSignerName(object, name, 8u, &number);
#elif defined(PLANT_IN_SIGN_TRUST_INFO) && defined(PLANT_MISSING_ARGUMENT)
    // Leaving out the capacity moves &count into its place, a pointer where a uint32_t is
    // expected, and leaves the last parameter empty.
    BLSignTrustInfoApi::GetSignerName(object, name, &count);
#else
    BLSignTrustInfoApi::GetSignerName(object, name, 8u, &count);
#endif
#if defined(PLANT_IN_RECENT_DOCUMENT_LIST) && defined(PLANT_WRONG_ARGUMENT)
    BLRecentDocumentListApi::AddItem(object, "a.pdf", document);
#elif defined(PLANT_IN_RECENT_DOCUMENT_LIST) && defined(PLANT_MISSING_ARGUMENT)
    // GetItem without its index: &item then stands where the uint32_t belongs.
    BLRecentDocumentListApi::GetItem(object, &item);
#else
    // Both methods are called here because the two faults above use one each: AddItem has the
    // wrong argument and GetItem the missing one. The sound build thereby shows that each compiles
    // when called properly.
    BLRecentDocumentListApi::AddItem(object, u"a.pdf", document);
    BLRecentDocumentListApi::GetItem(object, 0u, &item);
#endif
#if defined(PLANT_IN_CURSOR) && defined(PLANT_WRONG_ARGUMENT)
    BLCursorApi::GetCursor(object, &count);
#elif defined(PLANT_IN_CURSOR) && defined(PLANT_MISSING_ARGUMENT)
    BLCursorApi::SetCursor(object);
#else
    // number is the int32_t that GetCursor writes to. The wrong-argument call passes &count, which
    // differs from it in sign only.
    BLCursorApi::GetCursor(object, &number);
#endif
    (void)flag;
    (void)text;
}

// External linkage makes the compiler generate this function without needing a caller. Nothing
// here derives ZURA_PLANTED_FAULT from the PLANT_ macros, so a build that plants a fault has to
// define it as well, or it also spends its time on the tables below.
ServiceObject* MakeAll()
{
#ifdef ZURA_PLANTED_FAULT
    // A planted fault is refused where its call is made or its table's size
    // is named; the tables themselves are built by the probe without one.
    return nullptr;
#else
    // Create needs the complete object, so the compiler has to build every slot of its table and
    // not just work out the size. This goes further than the assertions above; a new service
    // therefore belongs in this list as well as among them.
    FontHostObject::Create().Detach();
    SearchEngineObject::Create().Detach();
    BLServiceObject::Create().Detach();
    ThumbnailMakerObject::Create().Detach();
    ThumbnailImageObject::Create().Detach();
    JavaScriptSubsystemObject::Create().Detach();
    DocManagerObject::Create().Detach();
    ScribwellFactoryObject::Create().Detach();
    ScribwellConverterObject::Create().Detach();
    NotificationObject::Create().Detach();
    PasswordObject::Create().Detach();
    SearchMatchObject::Create().Detach();
    SignTrustInfoObject::Create().Detach();
    RecentListObject::Create().Detach();
    // Detach gives up the holder's ownership and yields the raw pointer, which is why the result
    // can be returned as a plain ServiceObject*.
    return CursorObject::Create().Detach();
#endif
}

} // namespace domain_slots_probe
