// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_service_modules_*_reject_* tests, which expect the
// compiler to refuse it: a call with an argument of another type or a
// missing argument, and a service whose member does not take the parameters
// its slot declares, for the interfaces of the service modules: "Logger",
// "SLSettings" and its enumerations, "PluginsManager", "SLWinServices" and
// the objects it hands out, "StreamService", "UIHost", "UIEngine",
// "UIWnd", "UILoop", "UIHandler", "UIWndCreationStrategy" and
// "UISplashModel".
#include <support-proxy/LoggerSlots.h>
#include <support-proxy/PluginsManagerSlots.h>
#include <support-proxy/SettingsSlots.h>
#include <support-proxy/SplashModelSlots.h>
#include <support-proxy/StreamServiceSlots.h>
#include <support-proxy/UIEngineSlots.h>
#include <support-proxy/UIHostSlots.h>
#include <support-proxy/WinServicesSlots.h>

namespace service_module_slots_probe {

#if defined(PLANT_IN_LOGGER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Level = uint32_t;
#else
using Level = int32_t;
#endif
#if defined(PLANT_IN_SETTINGS) && defined(PLANT_WRONG_SERVER_MEMBER)
using Length = uint32_t;
#else
using Length = uint32_t*;
#endif
#if defined(PLANT_IN_SETTINGS_ENUMERATION) && defined(PLANT_WRONG_SERVER_MEMBER)
using Index = int32_t;
#else
using Index = uint32_t;
#endif
#if defined(PLANT_IN_PLUGINS_MANAGER) && defined(PLANT_WRONG_SERVER_MEMBER)
using PendingValue = uint32_t*;
#else
using PendingValue = uintptr_t*;
#endif
#if defined(PLANT_IN_WIN_SERVICES) && defined(PLANT_WRONG_SERVER_MEMBER)
using ProgramName = const char*;
#else
using ProgramName = const char16_t*;
#endif
#if defined(PLANT_IN_FILE_INFORMATION) && defined(PLANT_WRONG_SERVER_MEMBER)
using Module = uint32_t;
#else
using Module = uintptr_t;
#endif
#if defined(PLANT_IN_ASSOCIATION_MANAGER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Associated = bool*;
#else
using Associated = uint8_t*;
#endif
#if defined(PLANT_IN_CURRENT_USER_INFO) && defined(PLANT_WRONG_SERVER_MEMBER)
using UserName = char16_t**;
#else
using UserName = const char16_t**;
#endif
#if defined(PLANT_IN_ACTION_LAUNCHER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Target = const char*;
#else
using Target = const char16_t*;
#endif
#if defined(PLANT_IN_CLIPBOARD) && defined(PLANT_WRONG_SERVER_MEMBER)
using TextLength = int32_t;
#else
using TextLength = uint32_t;
#endif
#if defined(PLANT_IN_STREAM_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Capacity = uint64_t;
#else
using Capacity = uint32_t;
#endif
#if defined(PLANT_IN_UI_HOST) && defined(PLANT_WRONG_SERVER_MEMBER)
using Open = int32_t*;
#else
using Open = uint8_t*;
#endif
#if defined(PLANT_IN_UI_ENGINE) && defined(PLANT_WRONG_SERVER_MEMBER)
using ModuleName = const char*;
#else
using ModuleName = const char16_t*;
#endif
#if defined(PLANT_IN_UI_LOOP) && defined(PLANT_WRONG_SERVER_MEMBER)
using Thread = int32_t*;
#else
using Thread = uint32_t*;
#endif
#if defined(PLANT_IN_SPLASH_MODEL) && defined(PLANT_WRONG_SERVER_MEMBER)
using Title = const char*;
#else
using Title = const char16_t*;
#endif
#if defined(PLANT_IN_UI_HANDLER) && defined(PLANT_WRONG_SERVER_MEMBER)
using Element = ui_engine_abi::UIElement*;
#else
using Element = ui_engine_abi::UIElement;
#endif
#if defined(PLANT_IN_UI_WND) && defined(PLANT_WRONG_SERVER_MEMBER)
using Selector = const char16_t*;
#else
using Selector = const char*;
#endif
#if defined(PLANT_IN_UI_WND_CREATION_STRATEGY) && defined(PLANT_WRONG_SERVER_MEMBER)
using Coordinate = uint32_t;
#else
using Coordinate = int32_t;
#endif

// Stub server class whose members are matched against the slots of logger_abi::Interface.
// LogNarrow takes its level through the Level alias while LogWide and SetLevel spell out int32_t,
// so a planted server fault changes exactly one member. The planted uint32_t converts implicitly
// to int32_t, so it is refused only while the slots compare parameter types exactly instead of
// asking whether the member can be called.
struct LoggerImpl {
    int32_t LogNarrow(const char*, Level, const LogPlace*) { return 0; }
    int32_t LogWide(const char16_t*, int32_t, const LogPlace*) { return 0; }
    int32_t LogSystemError(uint32_t, const LogPlace*) { return 0; }
    int32_t LogHResult(int32_t, const LogPlace*) { return 0; }
    int32_t GetLevel(int32_t*) { return 0; }
    int32_t SetLevel(int32_t) { return 0; }
    int32_t SetFile(const char16_t*) { return 0; }
};

// A value entry's parameters: the root, the node path and the value name.
#define PROBE_VALUE int32_t, const char16_t*, const char16_t*
// The value name is the third parameter of PROBE_VALUE, so the members that work on a whole node
// spell out the root and path alone. Only GetText uses the Length alias; the other members keep
// their types in each build of the probe.
struct SettingsImpl {
    int32_t IsValueExists(PROBE_VALUE, int32_t*) { return 0; }
    int32_t IsNodeExists(int32_t, const char16_t*, int32_t*) { return 0; }
    int32_t GetInteger(PROBE_VALUE, int32_t*) { return 0; }
    int32_t SetInteger(PROBE_VALUE, int32_t) { return 0; }
    int32_t GetWord(PROBE_VALUE, uint32_t*) { return 0; }
    int32_t SetWord(PROBE_VALUE, uint32_t) { return 0; }
    int32_t GetBinary(PROBE_VALUE, uint8_t*, uint32_t*) { return 0; }
    int32_t SetBinary(PROBE_VALUE, const uint8_t*, uint32_t) { return 0; }
    // Length is normally uint32_t*, unlike SetText just below, which takes its length by value.
    // The planted build drops the pointer, which gives GetText the by-value form that belongs to
    // the setter.
    int32_t GetText(PROBE_VALUE, char16_t*, Length) { return 0; }
    int32_t SetText(PROBE_VALUE, const char16_t*, uint32_t) { return 0; }
    int32_t GetTwoWords(PROBE_VALUE, uint32_t*, uint32_t*) { return 0; }
    int32_t SetTwoWords(PROBE_VALUE, uint32_t, uint32_t) { return 0; }
    int32_t GetValueType(PROBE_VALUE, int32_t*) { return 0; }
    int32_t EnumerateNodes(int32_t, const char16_t*, ServiceObject**) { return 0; }
    int32_t EnumerateValues(int32_t, const char16_t*, ServiceObject**) { return 0; }
    int32_t CreateNode(int32_t, const char16_t*) { return 0; }
    int32_t DeleteNode(int32_t, const char16_t*) { return 0; }
    int32_t ClearNode(int32_t, const char16_t*) { return 0; }
    int32_t DeleteValue(PROBE_VALUE) { return 0; }
};
#undef PROBE_VALUE
// Index differs from its planted form only in signedness, uint32_t against int32_t. The two have
// the same size, so the mismatch would not show in the layout of a call and has to be caught by
// type.
struct SettingsEnumerationImpl {
    int32_t GetCount(uint32_t*) { return 0; }
    int32_t GetName(Index, const char16_t**) { return 0; }
};
// The planted server fault sits in Pending, while the planted calls in Calls() go to Load, so the
// two kinds of fault exercise different entries of this interface. The planted uint32_t* differs
// from uintptr_t* only where those integer types are distinct, as they are in 64-bit builds.
struct PluginsManagerImpl {
    int32_t Load(uintptr_t, void*) { return 0; }
    int32_t Unload() { return 0; }
    int32_t Initialize() { return 0; }
    int32_t Deinitialize() { return 0; }
    int32_t Pending(PendingValue) { return 0; }
    // The Reserved members answer 1 where the other stubs answer 0. They take no parameters and
    // fill the places that the interface declares under that name, so removing one would leave its
    // slot without a member.
    int32_t Reserved() { return 1; }
};
// The getters hand out their object through a ServiceObject** and the stubs leave that pointer
// untouched, since only the signatures matter here. ProgramName turns from char16_t text into char
// text in the planted build, and those pointer types do not convert into each other.
struct WinServicesImpl {
    int32_t GetAssociationManager(ProgramName, ServiceObject**) { return 0; }
    int32_t GetClipboard(ServiceObject**) { return 0; }
    int32_t GetActionLauncher(ServiceObject**) { return 0; }
    int32_t GetFileInformation(ServiceObject**) { return 0; }
    int32_t GetCurrentUserInfo(ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
};
// Module is an integer as wide as a pointer and is passed by value. The planted uint32_t would be
// accepted by an ordinary call through implicit conversion, so this case also depends on an exact
// comparison of types.
struct FileInformationImpl {
    int32_t GetModuleFileName(Module, const char16_t**) { return 0; }
    int32_t GetFileOwner(const char16_t*, const char16_t**, uint32_t*) { return 0; }
    int32_t Reserved() { return 1; }
};
// Associated is uint8_t*, and the planted bool* is a different pointer type even though both
// usually point at one byte. A server that writes its answer through bool* must therefore not pass
// for one that takes uint8_t*.
struct AssociationManagerImpl {
    int32_t SetApplicationPath(const char16_t*) { return 0; }
    int32_t ApplyChanges() { return 0; }
    int32_t IsAssociated(const char16_t*, Associated) { return 0; }
    int32_t Associate(const char16_t*) { return 0; }
    int32_t RemoveAssociation(const char16_t*) { return 0; }
    int32_t SetIcon(const char16_t*, int32_t) { return 0; }
    int32_t Reserved() { return 1; }
};
// The planted UserName loses the inner const. A char16_t** does not accept a const char16_t**
// argument, because a server could then write through text that the caller was promised as
// read-only.
struct CurrentUserInfoImpl {
    int32_t GetUserName(UserName) { return 0; }
};
// Inside this struct the name Open means the member function, which hides the namespace alias Open
// used by UIHostImpl. The parameter type goes through Target, so the two do not meet.
struct ActionLauncherImpl {
    int32_t Open(Target) { return 0; }
};
// Beside its methods this stub carries a data member, OnUpdated, whose list type comes from the
// clipboard slots header. GetUnicodeText returns the length through a pointer while
// CopyUnicodeText takes it by value, and only the latter uses the TextLength alias.
struct ClipboardImpl {
    int32_t GetUnicodeText(const char16_t**, uint32_t*) { return 0; }
    int32_t GetBitmap(ServiceObject**) { return 0; }
    int32_t Open() { return 0; }
    int32_t Close() { return 0; }
    int32_t CopyUnicodeText(const char16_t*, TextLength) { return 0; }
    int32_t SetBitmap(ServiceObject*) { return 0; }
    int32_t SetBackend(int32_t) { return 0; }
    int32_t Empty() { return 0; }
    int32_t Reserved() { return 1; }
    slwin::clipboard::OnUpdatedList OnUpdated;
};
// Read has two numbers beside its handle and buffer: the capacity by value and a uint32_t* at the
// end. Only the capacity is planted, widened to uint64_t, which an implicit conversion would
// otherwise hide.
struct StreamServiceImpl {
    int32_t Write(const uint8_t*, uint32_t, uint32_t) { return 0; }
    int32_t Open(uint32_t*) { return 0; }
    int32_t Size(uint32_t, uint32_t*) { return 0; }
    int32_t Read(uint32_t, uint8_t*, Capacity, uint32_t*) { return 0; }
    int32_t Close(uint32_t) { return 0; }
};
// AskToOpen takes the namespace alias Open, uint8_t* or the planted int32_t*. Do not add a member
// called Open to this struct, as the name would then change its meaning within the class.
struct UIHostImpl {
    int32_t ShowMessage(const char16_t*, const char16_t*, int32_t, int32_t, int32_t*) { return 0; }
    int32_t PrintDocument() { return 0; }
    int32_t AskToOpen(const char16_t*, Open) { return 0; }
    int32_t ReportOpen(const char16_t*, int32_t) { return 0; }
    int32_t Reserved() { return 1; }
};
// The ModuleName alias stands for the second parameter of LoadArchive, the text right after the
// untyped pointer. The text that follows keeps its spelled-out char16_t type, so the planted build
// has a single wrong parameter.
struct UIEngineImpl {
    int32_t CreateWindow(ServiceObject**) { return 0; }
    int32_t LoadArchive(const void*, ModuleName, const char16_t*, ServiceObject**) { return 0; }
    int32_t RegisterArchive(ServiceObject*) { return 0; }
    int32_t DefaultStrategy(ServiceObject**) { return 0; }
    int32_t WindowEngine(ServiceObject**) { return 0; }
    int32_t TranslateAccelerator(uint32_t, int32_t*) { return 0; }
    int32_t Reserved() { return 1; }
};
// The members that work on elements take char text, in contrast to the char16_t names of the
// creation strategy. Selector is therefore planted the other way round: char is expected and
// char16_t is the fault. Only MatchElement uses the alias; SelectElements spells out const char*,
// so it stays correct in a planted build.
struct UIWndImpl {
    using UIElement = ui_engine_abi::UIElement;
    int32_t Loop(ServiceObject**) { return 0; }
    int32_t RootElement(UIElement*) { return 0; }
    int32_t Attach(const void*, void*) { return 0; }
    int32_t Detach(void*) { return 0; }
    int32_t SetEngine(ServiceObject*) { return 0; }
    int32_t Initialize(const ui_engine_abi::UIWndInitializeCtx*) { return 0; }
    int32_t Show() { return 0; }
    int32_t Minimize() { return 0; }
    int32_t Close(uint32_t) { return 0; }
    int32_t Handle(uint32_t*) { return 0; }
    int32_t Alive(int32_t*) { return 0; }
    int32_t Ready(uint32_t*) { return 0; }
    int32_t AttachHandler(ServiceObject*) { return 0; }
    int32_t SendMessage(uint32_t, uintptr_t, intptr_t, intptr_t*) { return 0; }
    int32_t SelectElements(UIElement, const char*, ui_engine_abi::ElementSink, void*) { return 0; }
    int32_t MatchElement(UIElement, Selector, int32_t*) { return 0; }
    int32_t GetElementAttribute(UIElement, const char*, ui_engine_abi::TextSink, void*, int32_t*) { return 0; }
    int32_t SetElementAttribute(UIElement, const char*, const char*) { return 0; }
    int32_t GetElementState(UIElement, uint32_t*) { return 0; }
    int32_t SetElementState(UIElement, uint32_t, uint32_t) { return 0; }
    int32_t GetElementText(UIElement, ui_engine_abi::TextSink, void*) { return 0; }
    int32_t SetElementText(UIElement, const char*) { return 0; }
    int32_t SetElementStyle(UIElement, const char*, const char*) { return 0; }
    int32_t CallElementMethod(UIElement, const char*, const char*, int32_t*) { return 0; }
    int32_t FrameDocuments(UIElement, ui_engine_abi::ElementSink, void*) { return 0; }
    int32_t Click(const char*, int32_t*) { return 0; }
    int32_t SetLocale(const char*) { return 0; }
    int32_t Reserved() { return 1; }
};
// Coordinate stands for the second parameter of SetDefaultPosition alone, and the third stays
// int32_t, so a planted build mixes signedness within one member. The planted calls for this
// interface go to Create instead.
struct UIWndCreationStrategyImpl {
    int32_t GetClassName(const char16_t**) { return 0; }
    int32_t GetWindowName(const char16_t**) { return 0; }
    int32_t GetStyle(uint32_t*) { return 0; }
    int32_t GetExStyle(uint32_t*) { return 0; }
    int32_t GetClassStyle(uint32_t*) { return 0; }
    int32_t GetX(int32_t*) { return 0; }
    int32_t GetY(int32_t*) { return 0; }
    int32_t GetWidth(int32_t*) { return 0; }
    int32_t GetHeight(int32_t*) { return 0; }
    int32_t SetClassName(const char16_t*) { return 0; }
    int32_t SetWindowName(const char16_t*) { return 0; }
    int32_t SetStyle(uint32_t) { return 0; }
    int32_t SetExStyle(uint32_t) { return 0; }
    int32_t SetClassStyle(uint32_t) { return 0; }
    int32_t SetX(int32_t) { return 0; }
    int32_t SetY(int32_t) { return 0; }
    int32_t SetWidth(int32_t) { return 0; }
    int32_t SetHeight(int32_t) { return 0; }
    int32_t Register(const ui_engine_abi::WndRegisterCtx*) { return 0; }
    int32_t Create(const ui_engine_abi::WndCreateCtx*, uint32_t*) { return 0; }
    int32_t SetDefaultPosition(uint32_t, Coordinate, int32_t) { return 0; }
};
// Thread is uint32_t*, and its planted form int32_t* does not convert to it even though both point
// at four bytes.
struct UILoopImpl {
    int32_t ThreadId(Thread) { return 0; }
    int32_t End() { return 0; }
    int32_t Reserved() { return 1; }
};
// Title is planted as char text. Begin and Finish take no parameters, so SetActionTitle is the one
// member here that can carry a wrong type.
struct SplashModelImpl {
    int32_t Begin() { return 0; }
    int32_t SetActionTitle(Title) { return 0; }
    int32_t Finish() { return 0; }
};
// Element is a UIElement by value in Attached, and its planted form adds a pointer.
// GetElementAttachedTo rightly takes UIElement* as an out parameter and spells it out, so it is
// not affected by the alias. The planted calls go to HandleEvent.
struct UIHandlerImpl {
    int32_t GetElementAttachedTo(ui_engine_abi::UIElement*) { return 0; }
    int32_t GetSubscribedEvents(uint32_t*) { return 0; }
    int32_t HandleEvent(const ui_engine_abi::BehaviorEventParams*) { return 0; }
    int32_t Attached(ServiceObject*, Element) { return 0; }
    int32_t Detached() { return 0; }
    int32_t OnLocaleChanged() { return 0; }
    int32_t Reserved() { return 1; }
};

using LoggerObject = SODetails::ServiceObjectCppTheConcrete<logger_abi::Interface<LoggerImpl>, LoggerImpl>;
using SettingsObject = SODetails::ServiceObjectCppTheConcrete<slsettings::Interface<SettingsImpl>, SettingsImpl>;
using SettingsEnumerationObject =
    SODetails::ServiceObjectCppTheConcrete<slsettings::enumeration::Interface<SettingsEnumerationImpl>,
        SettingsEnumerationImpl>;
using PluginsManagerObject =
    SODetails::ServiceObjectCppTheConcrete<plugins_abi::Interface<PluginsManagerImpl>, PluginsManagerImpl>;
// The aliases on their own instantiate nothing. Naming tableSize is what makes the compiler build
// the interface for the stub, and this is where a member with wrong parameters is refused. The
// comparison also ties the table to the constant from the slots header, so an entry added to one
// but not the other stops the build.
static_assert(PluginsManagerObject::Interface::tableSize == plugins_abi::kTableSize);
using WinServicesObject = SODetails::ServiceObjectCppTheConcrete<slwin::Interface<WinServicesImpl>, WinServicesImpl>;
using FileInformationObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::file_information::Interface<FileInformationImpl>,
        FileInformationImpl>;
using AssociationManagerObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::association::Interface<AssociationManagerImpl>,
        AssociationManagerImpl>;
using CurrentUserInfoObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::current_user::Interface<CurrentUserInfoImpl>, CurrentUserInfoImpl>;
using ActionLauncherObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::launcher::Interface<ActionLauncherImpl>, ActionLauncherImpl>;
using ClipboardObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::clipboard::Interface<ClipboardImpl>, ClipboardImpl>;
// The assertions for the Windows services and the objects they hand out follow their aliases as a
// group. Each one is needed by itself: without it, a planted server fault in that interface would
// compile, because MakeAll() creates nothing in a planted build.
static_assert(WinServicesObject::Interface::tableSize == slwin::kTableSize);
static_assert(FileInformationObject::Interface::tableSize == slwin::file_information::kTableSize);
static_assert(AssociationManagerObject::Interface::tableSize == slwin::association::kTableSize);
static_assert(CurrentUserInfoObject::Interface::tableSize == slwin::current_user::kTableSize);
static_assert(ActionLauncherObject::Interface::tableSize == slwin::launcher::kTableSize);
static_assert(ClipboardObject::Interface::tableSize == slwin::clipboard::kTableSize);
using StreamServiceObject =
    SODetails::ServiceObjectCppTheConcrete<stream_service::Interface<StreamServiceImpl>, StreamServiceImpl>;
// Read's planted capacity type is refused here. The call in Calls() names no server class, so it
// would still compile with the wrong stub.
static_assert(StreamServiceObject::Interface::tableSize == stream_service::kTableSize);
using UIHostObject = SODetails::ServiceObjectCppTheConcrete<ui_host::Interface<UIHostImpl>, UIHostImpl>;
static_assert(UIHostObject::Interface::tableSize == ui_host::kTableSize);
using UIEngineObject =
    SODetails::ServiceObjectCppTheConcrete<ui_engine_abi::engine::Interface<UIEngineImpl>, UIEngineImpl>;
using UILoopObject = SODetails::ServiceObjectCppTheConcrete<ui_engine_abi::loop::Interface<UILoopImpl>, UILoopImpl>;
using UIWndObject = SODetails::ServiceObjectCppTheConcrete<ui_engine_abi::window::Interface<UIWndImpl>, UIWndImpl>;
using UIWndCreationStrategyObject =
    SODetails::ServiceObjectCppTheConcrete<ui_engine_abi::strategy::Interface<UIWndCreationStrategyImpl>,
        UIWndCreationStrategyImpl>;
// The order of these assertions is free, since they are checked at compile time and do not depend
// on one another. What matters is that each interface has one.
static_assert(UIWndObject::Interface::tableSize == ui_engine_abi::window::kTableSize);
static_assert(UIWndCreationStrategyObject::Interface::tableSize == ui_engine_abi::strategy::kTableSize);
static_assert(UIEngineObject::Interface::tableSize == ui_engine_abi::engine::kTableSize);
static_assert(UILoopObject::Interface::tableSize == ui_engine_abi::loop::kTableSize);
using SplashModelObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::splash::Interface<SplashModelImpl>, SplashModelImpl>;
// This is the line that refuses a SetActionTitle taking char text.
static_assert(SplashModelObject::Interface::tableSize == ui_abi::splash::kTableSize);
using UIHandlerObject =
    SODetails::ServiceObjectCppTheConcrete<ui_engine_abi::handler::Interface<UIHandlerImpl>, UIHandlerImpl>;
static_assert(UIHandlerObject::Interface::tableSize == ui_engine_abi::handler::kTableSize);
// The logger and settings aliases stand at the head of the group, but their sizes are checked only
// here. When adding an interface, add its assertion as well as its alias.
static_assert(LoggerObject::Interface::tableSize == logger_abi::kTableSize);
static_assert(SettingsObject::Interface::tableSize == slsettings::kTableSize);
static_assert(SettingsEnumerationObject::Interface::tableSize == slsettings::enumeration::kTableSize);

// Makes one typed call for each interface through a plain ServiceObject*. Every block has a call
// with a wrong type, one with an argument left out, and a correct one under #else. The correct
// call is also compiled when the planted fault lies in a server member or another interface, so a
// planted build has a single reason to fail. A new block must keep its #else call valid for the
// same reason.
void Calls(ServiceObject* object)
{
    // The place is shared by the three LogWide variants, so they differ only in the argument under
    // test.
    const LogPlace place{"probe.cpp", 1, "Calls"};
    const char16_t* wide = u"";
#if defined(PLANT_IN_LOGGER) && defined(PLANT_WRONG_ARGUMENT)
    // A char literal stands where char16_t text is required, and there is no conversion between
    // the two pointer types.
    logger_abi::LogWide(object, "narrow", 2, &place);
#elif defined(PLANT_IN_LOGGER) && defined(PLANT_MISSING_ARGUMENT)
    // The level is left out, which leaves three arguments for four parameters and moves the place
    // into the level's position.
    logger_abi::LogWide(object, wide, &place);
#else
    logger_abi::LogWide(object, wide, 2, &place);
#endif
    // The buffer has two uses. As units it decays to char16_t* and is a valid text argument; as
    // &units it is a pointer to an array of eight units, which serves as a wrong argument where
    // const char16_t** is expected.
    char16_t units[8] = {};
    // Starts at 8, the number of units in the buffer above. Its address is the right argument for
    // the uint32_t* parameters of GetText and Read, and a wrong one for the uint8_t* results of
    // IsAssociated and AskToOpen.
    uint32_t length = 8;
    const char16_t* name = nullptr;
#if defined(PLANT_IN_SETTINGS) && defined(PLANT_WRONG_ARGUMENT)
    // The length goes by value where its address is expected. It has to be a variable: a literal 0
    // would be a null pointer constant and would compile.
    slsettings::GetText(object, 1, u"Product", u"Name", units, length);
#elif defined(PLANT_IN_SETTINGS) && defined(PLANT_MISSING_ARGUMENT)
    slsettings::GetText(object, 1, u"Product", u"Name", units);
#else
    slsettings::GetText(object, 1, u"Product", u"Name", units, &length);
#endif
#if defined(PLANT_IN_SETTINGS_ENUMERATION) && defined(PLANT_WRONG_ARGUMENT)
    // &units points to an array and not to a text pointer, so it cannot receive the name.
    slsettings::enumeration::GetName(object, 0u, &units);
#elif defined(PLANT_IN_SETTINGS_ENUMERATION) && defined(PLANT_MISSING_ARGUMENT)
    // Leaving out the index puts &name in the index's position, so the call fails on its argument
    // count as well as on its type.
    slsettings::enumeration::GetName(object, &name);
#else
    slsettings::enumeration::GetName(object, 0u, &name);
#endif
    // Passed by value as Load's first argument. Its address is the wrong argument, because a
    // pointer does not convert to an integer without a cast.
    uintptr_t pending = 0;
#if defined(PLANT_IN_PLUGINS_MANAGER) && defined(PLANT_WRONG_ARGUMENT)
    plugins_abi::Load(object, &pending, nullptr);
#elif defined(PLANT_IN_PLUGINS_MANAGER) && defined(PLANT_MISSING_ARGUMENT)
    plugins_abi::Load(object, pending);
#else
    plugins_abi::Load(object, pending, nullptr);
#endif
    // Receives the objects handed out by GetAssociationManager and LoadArchive. The
    // missing-argument variants of both calls leave out exactly this pointer.
    ServiceObject* made = nullptr;
    // Its address is right for the uint8_t* results of IsAssociated and AskToOpen, and wrong for
    // the uint32_t* results of Read and ThreadId. Changing its type would break the correct calls
    // and could turn the planted ones into valid code.
    uint8_t associated = 0;
#if defined(PLANT_IN_WIN_SERVICES) && defined(PLANT_WRONG_ARGUMENT)
    slwin::GetAssociationManager(object, "zura", &made);
#elif defined(PLANT_IN_WIN_SERVICES) && defined(PLANT_MISSING_ARGUMENT)
    slwin::GetAssociationManager(object, u"zura");
#else
    slwin::GetAssociationManager(object, u"zura", &made);
#endif
#if defined(PLANT_IN_FILE_INFORMATION) && defined(PLANT_WRONG_ARGUMENT)
    slwin::file_information::GetModuleFileName(object, uintptr_t{0}, &units);
#elif defined(PLANT_IN_FILE_INFORMATION) && defined(PLANT_MISSING_ARGUMENT)
    slwin::file_information::GetModuleFileName(object, &name);
#else
    // The zero is written as uintptr_t{0} so that the argument already has the parameter's type
    // and the call does not lean on a conversion.
    slwin::file_information::GetModuleFileName(object, uintptr_t{0}, &name);
#endif
#if defined(PLANT_IN_ASSOCIATION_MANAGER) && defined(PLANT_WRONG_ARGUMENT)
    // A uint32_t* for a one-byte result. If it were accepted, the callee would fill one byte of a
    // four-byte variable.
    slwin::association::IsAssociated(object, u".pdf", &length);
#elif defined(PLANT_IN_ASSOCIATION_MANAGER) && defined(PLANT_MISSING_ARGUMENT)
    slwin::association::IsAssociated(object, u".pdf");
#else
    slwin::association::IsAssociated(object, u".pdf", &associated);
#endif
#if defined(PLANT_IN_CURRENT_USER_INFO) && defined(PLANT_WRONG_ARGUMENT)
    // The array pointer again, this time as the only argument after the object.
    slwin::current_user::GetUserName(object, &units);
#elif defined(PLANT_IN_CURRENT_USER_INFO) && defined(PLANT_MISSING_ARGUMENT)
    slwin::current_user::GetUserName(object);
#else
    slwin::current_user::GetUserName(object, &name);
#endif
#if defined(PLANT_IN_ACTION_LAUNCHER) && defined(PLANT_WRONG_ARGUMENT)
    slwin::launcher::Open(object, "https://example.org");
#elif defined(PLANT_IN_ACTION_LAUNCHER) && defined(PLANT_MISSING_ARGUMENT)
    slwin::launcher::Open(object);
#else
    slwin::launcher::Open(object, u"https://example.org");
#endif
#if defined(PLANT_IN_CLIPBOARD) && defined(PLANT_WRONG_ARGUMENT)
    // The reverse of the GetText fault: here the length belongs by value and its address is the
    // mistake.
    slwin::clipboard::CopyUnicodeText(object, units, &length);
#elif defined(PLANT_IN_CLIPBOARD) && defined(PLANT_MISSING_ARGUMENT)
    slwin::clipboard::CopyUnicodeText(object, units);
#else
    slwin::clipboard::CopyUnicodeText(object, units, length);
#endif
    // Four bytes, matching the capacity of 4u given to Read below.
    uint8_t bytes[4] = {};
#if defined(PLANT_IN_STREAM_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // The one-byte variable is offered for a uint32_t result, which a callee would write past its
    // end. The handle, buffer and capacity are correct, so only the last argument can cause the
    // refusal.
    stream_service::Read(object, 1u, bytes, 4u, &associated);
#elif defined(PLANT_IN_STREAM_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    stream_service::Read(object, 1u, bytes, 4u);
#else
    stream_service::Read(object, 1u, bytes, 4u, &length);
#endif
#if defined(PLANT_IN_UI_HOST) && defined(PLANT_WRONG_ARGUMENT)
    ui_host::AskToOpen(object, u"https://example.org", &length);
#elif defined(PLANT_IN_UI_HOST) && defined(PLANT_MISSING_ARGUMENT)
    ui_host::AskToOpen(object, u"https://example.org");
#else
    ui_host::AskToOpen(object, u"https://example.org", &associated);
#endif
#if defined(PLANT_IN_UI_ENGINE) && defined(PLANT_WRONG_ARGUMENT)
    ui_engine_abi::engine::LoadArchive(object, nullptr, "PAGES", u"ZIP", &made);
#elif defined(PLANT_IN_UI_ENGINE) && defined(PLANT_MISSING_ARGUMENT)
    // The result pointer is missing while both texts are present and correct.
    ui_engine_abi::engine::LoadArchive(object, nullptr, u"PAGES", u"ZIP");
#else
    ui_engine_abi::engine::LoadArchive(object, nullptr, u"PAGES", u"ZIP", &made);
#endif
    // Used as the result of ThreadId and again as the uint32_t* result of Create. HandleEvent
    // receives its address as a wrong argument.
    uint32_t thread = 0;
#if defined(PLANT_IN_UI_LOOP) && defined(PLANT_WRONG_ARGUMENT)
    ui_engine_abi::loop::ThreadId(object, &associated);
#elif defined(PLANT_IN_UI_LOOP) && defined(PLANT_MISSING_ARGUMENT)
    ui_engine_abi::loop::ThreadId(object);
#else
    ui_engine_abi::loop::ThreadId(object, &thread);
#endif
    // Serves as MatchElement's int32_t result. Its address is also Create's wrong argument, where
    // only the signedness of the pointed-to type is wrong.
    int32_t matched = 0;
#if defined(PLANT_IN_UI_WND) && defined(PLANT_WRONG_ARGUMENT)
    // The wide literal is the fault here, since selectors are char text. The nullptr before it is
    // valid for the element parameter.
    ui_engine_abi::window::MatchElement(object, nullptr, u"#id", &matched);
#elif defined(PLANT_IN_UI_WND) && defined(PLANT_MISSING_ARGUMENT)
    ui_engine_abi::window::MatchElement(object, nullptr, "#id");
#else
    ui_engine_abi::window::MatchElement(object, nullptr, "#id", &matched);
#endif
#if defined(PLANT_IN_UI_WND_CREATION_STRATEGY) && defined(PLANT_WRONG_ARGUMENT)
    // An int32_t* does not convert to uint32_t*, so a difference in signedness alone is enough for
    // the call to be refused.
    ui_engine_abi::strategy::Create(object, nullptr, &matched);
#elif defined(PLANT_IN_UI_WND_CREATION_STRATEGY) && defined(PLANT_MISSING_ARGUMENT)
    ui_engine_abi::strategy::Create(object, nullptr);
#else
    ui_engine_abi::strategy::Create(object, nullptr, &thread);
#endif
    // Value-initialised, so its fields hold defined values. HandleEvent takes a pointer to const,
    // which allows the object itself to be const.
    const ui_engine_abi::BehaviorEventParams params{};
#if defined(PLANT_IN_UI_HANDLER) && defined(PLANT_WRONG_ARGUMENT)
    // A pointer to an unrelated type. It would be accepted if the parameter were an untyped const
    // void*, so this guards the typed declaration.
    ui_engine_abi::handler::HandleEvent(object, &thread);
#elif defined(PLANT_IN_UI_HANDLER) && defined(PLANT_MISSING_ARGUMENT)
    ui_engine_abi::handler::HandleEvent(object);
#else
    ui_engine_abi::handler::HandleEvent(object, &params);
#endif
#if defined(PLANT_IN_SPLASH_MODEL) && defined(PLANT_WRONG_ARGUMENT)
    ui_abi::splash::SetActionTitle(object, "Loading");
#elif defined(PLANT_IN_SPLASH_MODEL) && defined(PLANT_MISSING_ARGUMENT)
    ui_abi::splash::SetActionTitle(object);
#else
    // The correct form of the last call. It takes the u prefix like the other char16_t texts;
    // dropping the prefix gives exactly the planted fault above.
    ui_abi::splash::SetActionTitle(object, u"Loading");
#endif
}

// Creates one object of each class so that the complete objects and their tables are compiled,
// which naming a table's size does not ask for. Having a single function do this keeps all the
// classes in use in the build without a fault.
ServiceObject* MakeAll()
{
#ifdef ZURA_PLANTED_FAULT
    // A planted fault is refused where its call is made or its table's size
    // is named; the tables themselves are built by the probe without one.
    return nullptr;
#else
    // Create() returns a holder, and Detach() takes the raw pointer out of it together with its
    // reference, so the holder's destructor does not release the object.
    LoggerObject::Create().Detach();
    SettingsObject::Create().Detach();
    PluginsManagerObject::Create().Detach();
    WinServicesObject::Create().Detach();
    FileInformationObject::Create().Detach();
    AssociationManagerObject::Create().Detach();
    CurrentUserInfoObject::Create().Detach();
    ActionLauncherObject::Create().Detach();
    ClipboardObject::Create().Detach();
    StreamServiceObject::Create().Detach();
    UIHostObject::Create().Detach();
    UIEngineObject::Create().Detach();
    UILoopObject::Create().Detach();
    UIWndObject::Create().Detach();
    UIWndCreationStrategyObject::Create().Detach();
    UIHandlerObject::Create().Detach();
    SplashModelObject::Create().Detach();
    // The last object is returned, so the reference taken out of its holder passes to the caller.
    return SettingsEnumerationObject::Create().Detach();
#endif
}

} // namespace service_module_slots_probe
