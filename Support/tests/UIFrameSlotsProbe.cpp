// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_ui_frames_*_reject_* tests, which expect the compiler
// to refuse it: a call with an argument of another type or a missing
// argument, and a service whose member does not take the parameters its slot
// declares, for the UI and its frames: "UIService", "UIRootFrameFactory",
// "UIRootFrame", and
// the embedded main frame's "MainFrameModel" and "UIMainFrameWnd".
#include <support-proxy/UIFrameSlots.h>

namespace ui_frame_slots_probe {

#if defined(PLANT_IN_UI_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Frame = uint32_t;
#else
using Frame = ui_abi::FrameHandle;
#endif
#if defined(PLANT_IN_ROOT_FRAME_FACTORY) && defined(PLANT_WRONG_SERVER_MEMBER)
using FactoryValue = int32_t;
#else
using FactoryValue = const void*;
#endif
#if defined(PLANT_IN_ROOT_FRAME) && defined(PLANT_WRONG_SERVER_MEMBER)
using FrameValue = int32_t;
#else
using FrameValue = const void*;
#endif
#if defined(PLANT_IN_MAIN_FRAME_MODEL) && defined(PLANT_WRONG_SERVER_MEMBER)
using InterfaceId = int32_t;
#else
using InterfaceId = uint32_t;
#endif
#if defined(PLANT_IN_MAIN_FRAME_WND) && defined(PLANT_WRONG_SERVER_MEMBER)
using WindowHandle = uintptr_t*;
#else
using WindowHandle = uint32_t*;
#endif

// Only the parameter lists matter here, since the slots are checked against them; the bodies are
// stubs that return a constant. ShowFrame takes the Frame alias, so a planted wrong server member
// changes this one slot and leaves its neighbours correct.
struct UIServiceImpl {
    int32_t SplashFrameFactory(ServiceObject**) { return 0; }
    int32_t MainFrameFactory(ServiceObject**) { return 0; }
    int32_t UpdaterFrameFactory(ServiceObject**) { return 0; }
    int32_t StartPageFrameFactory(ServiceObject**) { return 0; }
    int32_t CreateFrame(ServiceObject*, ui_abi::FrameHandle*) { return 0; }
    int32_t CreateMainFrame(ServiceObject*, ui_abi::FrameHandle*, const ui_abi::MainFrameDocuments*) { return 0; }
    int32_t ShowFrame(Frame) { return 0; }
    int32_t MessageLoop(int32_t) { return 0; }
    int32_t RootFrame(ui_abi::FrameHandle, ServiceObject**) { return 0; }
    int32_t Reserved() { return 1; }
};
// PushParam carries the planted type: FactoryValue is a pointer normally and an int32_t when the
// fault is planted, which no longer fits the slot.
struct RootFrameFactoryImpl {
    int32_t Create(ServiceObject**) { return 0; }
    int32_t PushParam(const char*, FactoryValue) { return 0; }
};
// The fault goes into PushParam through FrameValue, an alias of its own, so planting it here
// leaves the factory's PushParam as it was.
struct RootFrameImpl {
    int32_t PushParam(const char*, FrameValue) { return 0; }
    int32_t Initialize(const ui_abi::RootFrameInitCtx*) { return 0; }
    int32_t GetUIWndPtr(ServiceObject**) { return 0; }
    int32_t GetWindowHandle(uint32_t*) { return 0; }
    int32_t Show() { return 0; }
    int32_t Close() { return 0; }
    int32_t GetModel(ServiceObject**) { return 0; }
};

// InterfaceId differs from its planted form only in sign, uint32_t against int32_t, so this case
// shows that the check wants the exact type and not merely a convertible one.
struct MainFrameModelImpl {
    int32_t FrameWindowKnown() { return 0; }
    int32_t GetEngineWindow(ServiceObject**) { return 0; }
    int32_t GetInterface(InterfaceId, ServiceObject**) { return 0; }
    int32_t OpenRequest(const ui_abi::MainFrameOpenRequestRecord*) { return 0; }
    int32_t Reserved() { return 1; }
};
// The planted WindowHandle is uintptr_t* instead of uint32_t*. A server with that member would
// write a pointer-sized value into the caller's 32-bit variable.
struct MainFrameWndImpl {
    int32_t Close(int32_t) { return 0; }
    int32_t GetWindowHandle(WindowHandle) { return 0; }
    int32_t Reserved() { return 1; }
};

using UIServiceObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::service::Interface<UIServiceImpl>, UIServiceImpl>;
// Naming tableSize makes the compiler instantiate the interface for this implementation, which is
// where a member that does not fit its slot is refused. The comparison also ties the number of
// slots to the declared table size.
static_assert(UIServiceObject::Interface::tableSize == ui_abi::service::kTableSize);
using RootFrameFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame_factory::Interface<RootFrameFactoryImpl>,
        RootFrameFactoryImpl>;
static_assert(RootFrameFactoryObject::Interface::tableSize == ui_abi::root_frame_factory::kTableSize);
using RootFrameObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame::Interface<RootFrameImpl>, RootFrameImpl>;
static_assert(RootFrameObject::Interface::tableSize == ui_abi::root_frame::kTableSize);
using MainFrameModelObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::main_frame_model::Interface<MainFrameModelImpl>, MainFrameModelImpl>;
static_assert(MainFrameModelObject::Interface::tableSize == ui_abi::main_frame_model::kTableSize);
using MainFrameWndObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::main_frame_wnd::Interface<MainFrameWndImpl>, MainFrameWndImpl>;
static_assert(MainFrameWndObject::Interface::tableSize == ui_abi::main_frame_wnd::kTableSize);

// Makes one typed call per interface. A PLANT_IN_ macro picks the interface and a second macro the
// fault, so the other four calls stay correct and a refusal can come only from the planted one.
// Results are ignored because the argument types are what is tested.
void Calls(ServiceObject* object)
{
    // The wrong argument for the five interfaces. Its address is a const int32_t*, which converts
    // to const void* but not to a handle, object or record pointer.
    const int32_t value = 1;
    ui_abi::FrameHandle frame = 0;
#if defined(PLANT_IN_UI_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    ui_abi::service::CreateFrame(object, nullptr, &value);
#elif defined(PLANT_IN_UI_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    ui_abi::service::CreateFrame(object, nullptr);
#else
    ui_abi::service::CreateFrame(object, nullptr, &frame);
#endif
#if defined(PLANT_IN_ROOT_FRAME_FACTORY) && defined(PLANT_WRONG_ARGUMENT)
    // Passes the number itself, because &value would be accepted as a const void*. A const
    // variable holding 1 is not a null pointer constant, so it has no conversion to a pointer.
    ui_abi::root_frame_factory::PushParam(object, "silent-mode", value);
#elif defined(PLANT_IN_ROOT_FRAME_FACTORY) && defined(PLANT_MISSING_ARGUMENT)
    ui_abi::root_frame_factory::PushParam(object, "silent-mode");
#else
    ui_abi::root_frame_factory::PushParam(object, "silent-mode", &value);
#endif
    const ui_abi::RootFrameInitCtx context{};
#if defined(PLANT_IN_ROOT_FRAME) && defined(PLANT_WRONG_ARGUMENT)
    ui_abi::root_frame::Initialize(object, &value);
#elif defined(PLANT_IN_ROOT_FRAME) && defined(PLANT_MISSING_ARGUMENT)
    ui_abi::root_frame::Initialize(object);
#else
    ui_abi::root_frame::Initialize(object, &context);
#endif
    ServiceObject* made = nullptr;
#if defined(PLANT_IN_MAIN_FRAME_MODEL) && defined(PLANT_WRONG_ARGUMENT)
    ui_abi::main_frame_model::GetInterface(object, 1u, &value);
#elif defined(PLANT_IN_MAIN_FRAME_MODEL) && defined(PLANT_MISSING_ARGUMENT)
    // Leaves out the id in front, not the last argument, so &made also lands where the number
    // belongs.
    ui_abi::main_frame_model::GetInterface(object, &made);
#else
    ui_abi::main_frame_model::GetInterface(object, 1u, &made);
#endif
    uint32_t handle = 0;
#if defined(PLANT_IN_MAIN_FRAME_WND) && defined(PLANT_WRONG_ARGUMENT)
    ui_abi::main_frame_wnd::GetWindowHandle(object, &value);
#elif defined(PLANT_IN_MAIN_FRAME_WND) && defined(PLANT_MISSING_ARGUMENT)
    ui_abi::main_frame_wnd::GetWindowHandle(object);
#else
    ui_abi::main_frame_wnd::GetWindowHandle(object, &handle);
#endif
}

// Creating an object of each type makes the compiler build the complete tables, beyond what the
// size checks need. Detach takes the reference out of the smart pointer, so the returned root
// frame arrives with a reference that the caller holds.
ServiceObject* MakeAll()
{
#ifdef ZURA_PLANTED_FAULT
    // A planted fault is refused where its call is made or its table's size
    // is named; the tables themselves are built by the probe without one.
    return nullptr;
#else
    UIServiceObject::Create().Detach();
    RootFrameFactoryObject::Create().Detach();
    MainFrameModelObject::Create().Detach();
    MainFrameWndObject::Create().Detach();
    return RootFrameObject::Create().Detach();
#endif
}

} // namespace ui_frame_slots_probe
