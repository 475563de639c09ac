// The start page over engines whose tables are shorter than the entries it
// calls, and over an engine whose window fails: entries beyond a table are
// not called, failures come back as the callee's error, nothing crashes.
#include "GettingStartedFrame.h"

#include <uiengine-service/EngineObjects.h>

#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>

#include <gtest/gtest.h>

using namespace Welcomepane;
namespace uiabi = ui_engine_abi;
using SODetails::BasicServiceObjectPtr;

namespace {

// An engine that serves the real engine's entries but cuts its own table
// and the table of every window it makes to the given number of entries.
class CutEngine {
public:
    CutEngine(ServiceObject* real, uint32_t windowEntries)
        : real_(BasicServiceObjectPtr::Share(real)), windowEntries_(windowEntries)
    {
    }
    int32_t CreateWindow(ServiceObject** window)
    {
        const int32_t status = uiabi::engine::CreateWindow(real_.get(), window);
        if (status == 0 && window != nullptr && *window != nullptr)
            (*window)->tableSize = std::min((*window)->tableSize, 4 * windowEntries_);
        return status;
    }
    int32_t Unused() { return 1; }
    int32_t Forward(ServiceObject** out) { return uiabi::engine::WindowEngine(real_.get(), out); }

private:
    BasicServiceObjectPtr real_;
    uint32_t windowEntries_;
};

using C = CutEngine;
using CutEngineObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"UIEngine", SOImpl::Method<"CreateWindow", &C::CreateWindow>, SOImpl::Method<"R1", &C::Unused>,
        SOImpl::Method<"R2", &C::Unused>, SOImpl::Method<"R3", &C::Unused>, SOImpl::Method<"R4", &C::Unused>,
        SOImpl::Method<"R5", &C::Unused>, SOImpl::Method<"R6", &C::Unused>, SOImpl::Method<"R7", &C::Unused>,
        SOImpl::Method<"R8", &C::Unused>, SOImpl::Method<"R9", &C::Unused>, SOImpl::Method<"R10", &C::Unused>,
        SOImpl::Method<"R11", &C::Unused>, SOImpl::Method<"R12", &C::Unused>, SOImpl::Method<"R13", &C::Unused>,
        SOImpl::Method<"R14", &C::Unused>, SOImpl::Method<"R15", &C::Unused>,
        SOImpl::Method<"WindowEngine", &C::Forward>>,
    CutEngine>;

// A window whose initialise entry fails with its own error.
class FailingWindow {
public:
    int32_t Unused() { return 1; }
    int32_t Initialize(const uiabi::UIWndInitializeCtx*)
    {
        throw ServiceObjectException(0x4711, u"the page cannot be laid out", "FailingWindow::Initialize", __FILE__,
            __LINE__);
    }
    int32_t Close(uint32_t code)
    {
        closed = code;
        return 0;
    }
    static inline uint32_t closed = 0;
};
using F = FailingWindow;
using FailingWindowObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"UIWnd", SOImpl::Method<"R0", &F::Unused>, SOImpl::Method<"R1", &F::Unused>,
        SOImpl::Method<"R2", &F::Unused>, SOImpl::Method<"R3", &F::Unused>, SOImpl::Method<"R4", &F::Unused>,
        SOImpl::Method<"R5", &F::Unused>, SOImpl::Method<"R6", &F::Unused>,
        SOImpl::Method<"Initialize", &F::Initialize>, SOImpl::Method<"R8", &F::Unused>,
        SOImpl::Method<"R9", &F::Unused>, SOImpl::Method<"R10", &F::Unused>, SOImpl::Method<"R11", &F::Unused>,
        SOImpl::Method<"R12", &F::Unused>, SOImpl::Method<"R13", &F::Unused>, SOImpl::Method<"R14", &F::Unused>,
        SOImpl::Method<"Close", &F::Close>>,
    FailingWindow>;

class FailingEngine {
public:
    int32_t CreateWindow(ServiceObject** window)
    {
        *window = FailingWindowObject::Create().Detach();
        return 0;
    }
};
using FailingEngineObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"UIEngine", SOImpl::Method<"CreateWindow", &FailingEngine::CreateWindow>>, FailingEngine>;

struct Setting {
    uiengine::EngineState state;
    BasicServiceObjectPtr engine = uiengine_service::NewEngineObject(state);
    BrandTexts brand{"ZURA PDF", "ZURA", "", ""};
    TypedValue::Record<bool> showAtStart{true};
    std::vector<std::pair<int, std::string>> log;

    FrameEnvironment Env(ServiceObject* over)
    {
        FrameEnvironment env;
        env.engine = over;
        env.registerResources = [this](ServiceObject*) {
            if (state.resources.size() == 0)
                state.resources.Register(uiengine::ResourceArchive::FromZip(
                    std::string_view(reinterpret_cast<const char*>(kResourceArchive), kResourceArchiveSize)));
        };
        env.brand = &brand;
        env.showAtStart = &showAtStart;
        env.log = [this](int level, const std::string& line) { log.emplace_back(level, line); };
        return env;
    }
};

int cutCtx = 1;

} // namespace

TEST(StartPageOverOtherEngines, TablesShorterThanTheEntriesCalled)
{
    struct Case {
        uint32_t engineEntries; // of the cut engine's 17
        uint32_t windowEntries;
        int32_t init; // Initialize's result, or the raised code
        bool window;  // a window of the window system exists
        bool handler; // a handler was attached and drives the page
    } cases[] = {
        {0, 53, 0, false, false}, // no entry 0: no window at all
        {1, 53, 2, false, false}, // no entry 16: the window has no engine and fails
        {17, 7, 0, false, false}, // the window cannot be initialised
        {17, 8, 0, true, false},  // initialised, but no handle, ready value or handler
        {17, 30, 0, true, false}, // no handler entry
        {17, 33, 0, true, false}, // a handler, but no element operations
        {17, 40, 0, true, false}, // the same
        {17, 53, 0, true, true},  // everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.engineEntries << " / " << c.windowEntries);
        Setting s;
        BasicServiceObjectPtr cut = CutEngineObject::Create(s.engine.get(), c.windowEntries);
        cut->tableSize = 4 * c.engineEntries;
        const size_t windows = uiengine::ProcessWindows().windowCount();
        GettingStartedFrame frame(s.Env(cut.get()));
        int32_t init = -1;
        try {
            init = frame.Initialize(&cutCtx);
        } catch (const ServiceObjectException& error) {
            init = error.Code();
        }
        EXPECT_EQ(init, c.init);
        if (init != 0)
            continue;
        EXPECT_EQ(uiengine::ProcessWindows().windowCount() > windows, c.window);
        EXPECT_EQ(frame.Show(), 0);
        EXPECT_EQ(frame.view()->handler() != nullptr && frame.view()->window() != nullptr
                && frame.view()->window()->tableSize > 4 * uiabi::window::kSelectElements,
            c.handler);
        if (c.handler) {
            int32_t found = 0;
            SODetails::CallEntry<uiabi::window::ClickFn>(frame.view()->window(), uiabi::window::kClick, "#previous",
                &found);
            EXPECT_EQ(HandlerOf(frame.view()->handler()).currentPanel(), PanelID::Ocr);
        }
        EXPECT_EQ(frame.Close(), 0);
    }
}

TEST(StartPageOverOtherEngines, AFailingWindowIsClosedAndItsErrorRaised)
{
    Setting s;
    BasicServiceObjectPtr engine = FailingEngineObject::Create();
    GettingStartedFrame frame(s.Env(engine.get()));
    FailingWindow::closed = 0;
    try {
        frame.Initialize(&cutCtx);
        ADD_FAILURE() << "no error";
    } catch (const ServiceObjectException& error) {
        EXPECT_EQ(error.Code(), 0x4711);
    }
    EXPECT_EQ(FailingWindow::closed, 2u);
    ASSERT_FALSE(s.log.empty());
    EXPECT_EQ(s.log.back().first, 1);
    EXPECT_NE(s.log.back().second.find("because the page cannot be laid out"), std::string::npos);
}

TEST(StartPageOverOtherEngines, TheEngineRefusesHandlesAndObjectsNotItsOwn)
{
    Setting s;
    GettingStartedFrame frame(s.Env(s.engine.get()));
    ASSERT_EQ(frame.Initialize(&cutCtx), 0);
    ServiceObject* window = frame.view()->window();
    // An element handle that is not of the window's page is refused, never
    // followed.
    int local = 0;
    uint32_t state = 0;
    EXPECT_EQ(3,
        SODetails::EntryAt<uiabi::window::GetElementStateFn>(window, uiabi::window::kGetElementState)(window, &local,
            &state));
    EXPECT_EQ(3,
        SODetails::EntryAt<uiabi::window::SetElementTextFn>(window, uiabi::window::kSetElementText)(window, nullptr,
            "x"));
    // An engine object of another class is not taken for the engine.
    BasicServiceObjectPtr foreign = FailingEngineObject::Create();
    EXPECT_EQ(3,
        SODetails::EntryAt<uiabi::window::SetEngineFn>(window, uiabi::window::kSetEngine)(window, foreign.get()));
    // A table that is not a window event table is refused.
    const uint32_t junk[4] = {1, 2, 3, 4};
    EXPECT_EQ(3, SODetails::EntryAt<uiabi::window::AttachFn>(window, uiabi::window::kAttach)(window, junk, nullptr));
    // The engine's default strategy makes a window centred in the work area.
    BasicServiceObjectPtr strategy;
    ASSERT_EQ(0, uiabi::engine::DefaultStrategy(s.engine.get(), strategy.Receive()));
    const uiabi::WndRegisterCtx registration{nullptr, &local, 0, 0, 0, &local};
    EXPECT_EQ(0, uiabi::strategy::Register(strategy.get(), &registration));
    const uiabi::WndCreateCtx creation{0, &local, nullptr, u"w", nullptr};
    uint32_t handle = 0;
    ASSERT_EQ(0, uiabi::strategy::Create(strategy.get(), &creation, &handle));
    EXPECT_EQ(0, uiabi::strategy::SetDefaultPosition(strategy.get(), handle, 800, 600));
    const uiengine::Rect& area = uiengine::ProcessWindows().Primary().workArea;
    EXPECT_EQ(uiengine::ProcessWindows().Info(handle)->rect.left, area.left + (area.width() - 800) / 2);
    uiengine::ProcessWindows().DestroyWindow(handle);
}
