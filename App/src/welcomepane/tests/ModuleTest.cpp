// The welcomepane and uiengine modules through the service provider: the
// frame factory's and the frame's entries, the archive's registration with
// the process's engine and the engine's archive entries.
#include "TestSupport.h"

#include "GettingStartedView.h"

#include <uiengine-service/EngineService.h>
#include <support-proxy/UIEngineSlots.h>

#include <service-common/EntryCall.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using SODetails::BasicServiceObjectPtr;
using CreateFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject**);
using InitializeFn = int32_t(SL_STDCALL*)(ServiceObject*, const void*);
using HandleFn = int32_t(SL_STDCALL*)(ServiceObject*, uint32_t*);
using PlainFn = int32_t(SL_STDCALL*)(ServiceObject*);
using RegisterResourcesFn = int32_t(SL_STDCALL*)(ServiceObject*);

// Reads the engine's state through its State entry. A failed call is only recorded as a test
// failure and the returned pointer may then be null, so a test that goes on to use it should check
// it first, as FactoryAndFrameEntries does. The tests never free the pointer.
uiengine::EngineState* State(ServiceObject* engine)
{
    uiengine::EngineState* state = nullptr;
    EXPECT_EQ(0, uiengine::engine::State(engine, &state));
    return state;
}

// Entry 0 of the factory is Create, which detaches a new frame into the out pointer; Receive lets
// the smart pointer take over that reference, so the frame is released with the returned object.
BasicServiceObjectPtr NewFrame(ServiceObject* factory)
{
    BasicServiceObjectPtr frame;
    EXPECT_EQ(0, SODetails::CallEntry<CreateFn>(factory, 0, frame.Receive()));
    return frame;
}

// Backs an object that carries the archive interface's name but is built by this test, so its
// refusal in ArchiveEntries cannot rest on the name alone.
class Impl {
public:
    int32_t Nothing() { return 0; }
};
using ForeignArchive = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"UIResourceArchive", SOImpl::Method<"EntryCount", &Impl::Nothing>>, Impl>;

} // namespace

// Takes one frame through its states in order: before Initialize, initialised, shown and closed. A
// second frame then checks that the archive count stays put.
TEST(WelcomepaneModule, FactoryAndFrameEntries)
{
    BasicServiceObjectPtr factory = sotest::Service("WelcomepaneFrameFactory");
    ASSERT_TRUE(factory);
    // Table sizes are in bytes, 4 per entry: Create and PushParam make 8 here, and the frame's
    // seven entries make 28 below.
    EXPECT_EQ(8u, factory->tableSize);
    EXPECT_EQ(3, SODetails::EntryAt<CreateFn>(factory.get(), 0)(factory.get(), nullptr));
    BasicServiceObjectPtr frame = NewFrame(factory.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(28u, frame->tableSize);
    EXPECT_STREQ("UIRootFrame", frame->interfaceName);

    // Before Initialize: 1, or 3 for a missing out pointer.
    uint32_t window = 0;
    EXPECT_EQ(1, SODetails::EntryAt<HandleFn>(frame.get(), 3)(frame.get(), &window));
    // The out pointer is checked before the missing inner frame, so null gives 3 and not 1.
    EXPECT_EQ(3, SODetails::EntryAt<HandleFn>(frame.get(), 3)(frame.get(), nullptr));
    EXPECT_EQ(1, SODetails::EntryAt<PlainFn>(frame.get(), 4)(frame.get()));
    EXPECT_EQ(1, SODetails::EntryAt<PlainFn>(frame.get(), 5)(frame.get()));

    auto initialize = SODetails::EntryAt<InitializeFn>(frame.get(), 1);
    // A null context is refused before anything is built, so the same object can still be
    // initialised below.
    EXPECT_EQ(3, initialize(frame.get(), nullptr));
    int context = 1;
    ASSERT_EQ(0, initialize(frame.get(), &context));
    // The view made by the first call is what gives 8; the frame is not rebuilt.
    EXPECT_EQ(8, initialize(frame.get(), &context));
    ASSERT_EQ(0, SODetails::EntryAt<HandleFn>(frame.get(), 3)(frame.get(), &window));
    EXPECT_NE(0u, window);

    BasicServiceObjectPtr engine = sotest::Service("UIEngine");
    uiengine::EngineState* state = State(engine.get());
    ASSERT_NE(nullptr, state);
    // The frame's engine window shows the page.
    BasicServiceObjectPtr engineWindow;
    // Entry 2 is GetUIWndPtr. CreateFn is borrowed for it because both take the object and one out
    // pointer to a service object.
    EXPECT_EQ(3, SODetails::EntryAt<CreateFn>(frame.get(), 2)(frame.get(), nullptr));
    ASSERT_EQ(0, SODetails::EntryAt<CreateFn>(frame.get(), 2)(frame.get(), engineWindow.Receive()));
    ASSERT_TRUE(engineWindow);
    EXPECT_STREQ("UIWnd", engineWindow->interfaceName);
    uint32_t shown = 0;
    ui_engine_abi::window::Handle(engineWindow.get(), &shown);
    // The handle was shown above to be non-zero, so a call that left the 0 in place would fail
    // here.
    EXPECT_EQ(window, shown);
    ui_engine_abi::UIElement root = nullptr;
    ui_engine_abi::window::RootElement(engineWindow.get(), &root);
    Welcomepane::RootBinding page;
    page.Bind(engineWindow.get(), root);
    // Finding an element by its id shows that the page itself was loaded, not merely that a window
    // exists.
    EXPECT_NE(nullptr, page.SelectFirst("#DonotShowWindow"));
    EXPECT_EQ(0, SODetails::EntryAt<PlainFn>(frame.get(), 4)(frame.get()));
    EXPECT_TRUE(state->windows.Info(window).has_value());
    EXPECT_TRUE(state->windows.Info(window)->visible);

    // Close ends the window; the frame keeps its view until it goes.
    EXPECT_EQ(0, SODetails::EntryAt<PlainFn>(frame.get(), 5)(frame.get()));
    EXPECT_FALSE(state->windows.IsWindow(window));
    // Starts at 1 so that the 0 expected below must come from the call. The reference in
    // engineWindow keeps the object callable after its window is gone.
    int32_t alive = 1;
    ui_engine_abi::window::Alive(engineWindow.get(), &alive);
    EXPECT_EQ(0, alive);

    // A second frame gets a page of its own, from the one registered archive.
    const size_t archives = state->resources.size();
    BasicServiceObjectPtr second = NewFrame(sotest::Service("WelcomepaneFrameFactory").get());
    ASSERT_EQ(0, SODetails::EntryAt<InitializeFn>(second.get(), 1)(second.get(), &context));
    EXPECT_EQ(archives, state->resources.size());
    // Holds only while nothing else in the process registers an archive with this engine.
    EXPECT_EQ(1u, archives); // through the engine's entries only
}

TEST(WelcomepaneModule, RegisterResourcesExport)
{
    BasicServiceObjectPtr factory = sotest::Service("WelcomepaneFrameFactory"); // loads the module
    ASSERT_TRUE(factory);
    // RTLD_NOLOAD yields a handle only if the module is already loaded, so the test reaches the
    // very copy whose registration flag was set when the factory was made. The dlclose at the end
    // gives back this one reference.
    void* module = dlopen(ZURA_MODULES_DIR "/welcomepane.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, module);
    auto registerResources = reinterpret_cast<RegisterResourcesFn>(dlsym(module, "RegisterResources"));
    ASSERT_NE(nullptr, registerResources);
    // The null check comes before the flag, so 3 is returned even though the archive is already
    // registered.
    EXPECT_EQ(3, registerResources(nullptr));
    BasicServiceObjectPtr engine = sotest::Service("UIEngine");
    uiengine::EngineState* state = State(engine.get());
    const size_t archives = state->resources.size();
    EXPECT_GE(archives, 1u);
    // Registered once per module: later calls change nothing.
    EXPECT_EQ(0, registerResources(engine.get()));
    EXPECT_EQ(archives, state->resources.size());
    EXPECT_TRUE(state->resources.Resolve("getting-started/getting-started.htm").has_value());
    dlclose(module);
}

TEST(UIEngineModule, ArchiveEntries)
{
    BasicServiceObjectPtr engine = sotest::Service("UIEngine");
    ASSERT_TRUE(engine);
    EXPECT_EQ(uiengine::engine::kTableSize, engine->tableSize);
    auto load = SODetails::EntryAt<uiengine::engine::LoadArchiveFn>(engine.get(), uiengine::engine::kLoadArchive);
    auto add =
        SODetails::EntryAt<uiengine::engine::RegisterArchiveFn>(engine.get(), uiengine::engine::kRegisterArchive);
    BasicServiceObjectPtr archive;
    EXPECT_EQ(3, load(engine.get(), nullptr, u"UI_RESOURCES", u"UI_HTML_RESOURCES_ZIP_ARCHIVE", nullptr));
    // An address outside any module with resources, and a resource the
    // module does not have: no archive.
    int local = 0;
    // Status 0 with an empty object means not found. RegisterResources relies on this: it leaves
    // its flag unset, and a later call tries again.
    EXPECT_EQ(0, load(engine.get(), &local, u"UI_RESOURCES", u"UI_HTML_RESOURCES_ZIP_ARCHIVE", archive.Receive()));
    EXPECT_FALSE(archive);
    BasicServiceObjectPtr factory = sotest::Service("WelcomepaneFrameFactory");
    void* module = dlopen(ZURA_MODULES_DIR "/welcomepane.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, module);
    // An address inside the module is enough to identify it: RegisterResources passes that of
    // FindModuleResource, this test that of another export.
    const void* inside = dlsym(module, "RegisterResources");
    // FindModuleResource compares both name and type, so a wrong name with the right type finds
    // nothing.
    EXPECT_EQ(0, load(engine.get(), inside, u"OTHER", u"UI_HTML_RESOURCES_ZIP_ARCHIVE", archive.Receive()));
    EXPECT_FALSE(archive);
    ASSERT_NE(nullptr, inside);
    ASSERT_EQ(0, load(engine.get(), inside, u"UI_RESOURCES", u"UI_HTML_RESOURCES_ZIP_ARCHIVE", archive.Receive()));
    ASSERT_TRUE(archive);
    int32_t count = 0;
    EXPECT_EQ(0, uiengine::archive::EntryCount(archive.get(), &count));
    EXPECT_GT(count, 1);
    dlclose(module);

    // An object of the same interface from another module is not an archive.
    BasicServiceObjectPtr foreign = ForeignArchive::Create();
    EXPECT_EQ(3, add(engine.get(), foreign.get()));
    EXPECT_EQ(3, add(engine.get(), nullptr));
    // Starts at -1 so that the 0 expected below must have been written by the engine.
    int32_t handled = -1;
    EXPECT_EQ(0, uiengine::engine::TranslateAccelerator(engine.get(), 0x100u, &handled));
    EXPECT_EQ(0, handled);
}
