/*
 * Runs the viewer application and its controls against fakes: a recorder collects events and
 * splash titles, a fake factory makes frames that note opened paths, and a gate can hold the
 * start-up chain at its core step. Each test builds an application from a small lifecycle, drives
 * it and compares what was recorded with what the modes, results and event order should be. The
 * fakes and steps refer to the recorder by reference, so it is declared first and outlives them.
 * Start-up has its own thread, so the recorder locks its lists.
 */
#include "PDFViewerControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Olepane;

namespace {

// Blocks the start-up chain at one step until the test lets it go.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    // Once raised it stays raised, so a second start-up in the same test passes the gate without
    // waiting.
    bool open = false;
    void Wait()
    {
        std::unique_lock l(m);
        // The condition is tested before sleeping, so an Open that comes before the Wait is not
        // lost.
        cv.wait(l, [&] { return open; });
    }
    void Open()
    {
        {
            std::lock_guard l(m);
            open = true;
        }
        cv.notify_all();
    }
};

struct Recorder {
    std::mutex m;
    std::vector<std::string> events;
    std::vector<std::u16string> titles;
    void Add(const std::string& e)
    {
        std::lock_guard l(m);
        events.push_back(e);
    }
    size_t Count(const std::string& e)
    {
        std::lock_guard l(m);
        return static_cast<size_t>(std::count(events.begin(), events.end(), e));
    }
};

struct FakeSplash : SplashModel {
    Recorder& r;
    explicit FakeSplash(Recorder& rec) : r(rec) {}
    void Show() override { r.Add("splash-show"); }
    void SetActionTitle(const std::u16string& t) override
    {
        std::lock_guard l(r.m);
        r.titles.push_back(t);
    }
    void Close() override { r.Add("splash-close"); }
};

struct FakeModel : MainFrameModel {
    Recorder& r;
    // The list belongs to the factory, so opened paths can still be checked after the frame itself
    // is gone.
    std::vector<std::u16string>& opened;
    std::shared_ptr<FakeSplash> splash;
    int32_t refuse = 0;
    explicit FakeModel(Recorder& rec, std::vector<std::u16string>& o) : r(rec), opened(o)
    {
        splash = std::make_shared<FakeSplash>(rec);
    }
    void FrameWindowKnown() override {}
    uint32_t FrameWindow() override { return 0x2000; }
    std::shared_ptr<SplashModel> Splash() override { return splash; }
    int32_t Open(const MainFrameOpenRequest& req) override
    {
        opened.push_back(req.path);
        return refuse;
    }
    void Resize(int32_t, int32_t h) override { r.Add("resize " + std::to_string(h)); }
    void Close() override { r.Add("frame-close"); }
};

struct FakeFactory : MainFrameFactory {
    Recorder& r;
    std::vector<uint32_t> modes;
    std::vector<std::u16string> opened;
    explicit FakeFactory(Recorder& rec) : r(rec) {}
    std::unique_ptr<MainFrameModel> CreateFrame(uint32_t mode, uint32_t, uint32_t) override
    {
        modes.push_back(mode);
        return std::make_unique<FakeModel>(r, opened);
    }
};

// Steps not set here keep their defaults. The gate is held by pointer and must outlive the
// application; failUI makes the UI service step answer false.
ViewerLifecycle Lifecycle(Recorder& r, Gate* coreGate = nullptr, bool failUI = false)
{
    ViewerLifecycle l;
    l.initUIService = [failUI] { return !failUI; };
    l.initCore = [coreGate] {
        if (coreGate)
            coreGate->Wait();
    };
    l.notify = [&r](const std::string& e) { r.Add(e); };
    l.releaseUIService = [&r] { r.Add("release UIService"); };
    l.releaseProvider = [&r] { r.Add("release provider"); };
    return l;
}

void WaitForState(PDFViewerApp& app, int32_t state)
{
    // Up to 5000 sleeps of a millisecond allow about five seconds or more. The assertion ends only
    // this helper, so the calling test continues after a failure.
    for (int i = 0; i < 5000 && app.state() != state; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(app.state(), state);
}

} // namespace

TEST(ViewerApp, TwoControlsShareOneStartUpAndTheModesFollowItsState)
{
    Recorder r;
    Gate gate;
    PDFViewerApp app(Lifecycle(r, &gate));
    FakeFactory factory(r);
    PDFViewerControl first(app, &factory, nullptr, nullptr);
    std::string error;
    ASSERT_TRUE(first.Create(1, error)) << error;
    // Create has returned although the gate still holds the core step: a control waits for the UI
    // service, not for the whole start-up.
    EXPECT_EQ(first.mode(), 1u); // start-up still runs
    EXPECT_EQ(app.state(), kInitializing);
    gate.Open();
    WaitForState(app, kInitialized);
    PDFViewerControl second(app, &factory, nullptr, nullptr);
    ASSERT_TRUE(second.Create(2, error)) << error;
    EXPECT_EQ(second.mode(), 2u);
    EXPECT_EQ(app.startupThreads(), 1);
    EXPECT_EQ(factory.modes, (std::vector<uint32_t>{1, 2}));
    // The event is counted twice although only one start-up thread ran, so it must not be read as
    // a count of start-ups.
    EXPECT_EQ(r.Count("UIIsInitialized"), 2u);
    EXPECT_EQ(r.Count("splash-show"), 1u); // only the first frame's model existed then
    EXPECT_EQ(r.Count("splash-close"), 1u);
    {
        std::lock_guard l(r.m);
        EXPECT_NE(std::find(r.titles.begin(), r.titles.end(), u"Starting the UI ..."), r.titles.end());
    }

    // Unloading: refused while a window lives, then a full cleanup in order.
    EXPECT_EQ(CanUnloadNow(app, 0), kS_FALSE);
    first.Destroy();
    EXPECT_EQ(CanUnloadNow(app, 0), kS_FALSE);
    second.Destroy();
    // No window is left, but the second argument says that one lock remains, and that alone
    // refuses the unloading.
    EXPECT_EQ(CanUnloadNow(app, 1), kS_FALSE);
    // Start-up events are dropped, so the exact comparison below covers the cleanup alone.
    r.events.clear();
    EXPECT_EQ(CanUnloadNow(app, 0), kS_OK);
    EXPECT_EQ(app.state(), kFinished);
    EXPECT_EQ(r.events,
        (std::vector<std::string>{"UIIsFinished", "release UIService", "PluginsDeinitializing", "PluginsDeinitialized",
            "UIAppIsCleaningUp", "AppIsCleaningUp", "PluginsUnloading", "PluginsUnloaded", "release provider"}));

    // A control after the cleanup starts the application again.
    PDFViewerControl third(app, &factory, nullptr, nullptr);
    ASSERT_TRUE(third.Create(3, error)) << error;
    WaitForState(app, kInitialized);
    // The count runs over the application's whole life and is not reset by the cleanup: one
    // start-up before it and one after give 2.
    EXPECT_EQ(app.startupThreads(), 2);
    third.Destroy();
    EXPECT_EQ(CanUnloadNow(app, 0), kS_OK);
}

TEST(ViewerControl, PathsEarlyAndLateAndTheirLimits)
{
    Recorder r;
    PDFViewerApp app(Lifecycle(r));
    FakeFactory factory(r);
    PDFViewerControl control(app, &factory, nullptr, nullptr);
    const std::u16string empty;
    EXPECT_EQ(control.OpenDocument(nullptr), kE_INVALIDARG);
    EXPECT_EQ(control.OpenDocument(&empty), kE_INVALIDARG);
    const std::u16string lost = u"/tmp/lost.pdf", early = u"/tmp/early.pdf";
    EXPECT_EQ(control.OpenDocument(&lost), kS_OK);
    // Only one early path is kept, so this one replaces the first. The oversized one refused below
    // leaves it in place, and Create opens it alone.
    EXPECT_EQ(control.OpenDocument(&early), kS_OK);
    const std::u16string huge(kMaxPendingPath + 1, u'a');
    EXPECT_EQ(control.OpenDocument(&huge), kE_INVALIDARG); // refused, not cut
    std::string error;
    ASSERT_TRUE(control.Create(1, error)) << error;
    EXPECT_EQ(factory.opened, std::vector<std::u16string>{early});

    // A long path reaches the model whole.
    const std::u16string longPath = u"/tmp/" + std::u16string(300, u'x') + u".pdf";
    EXPECT_EQ(control.OpenDocument(&longPath), kS_OK);
    EXPECT_EQ(factory.opened.back(), longPath);
    // The length limit holds only for a path kept before the control is ready; this one has
    // 1048576 characters and goes straight to the model.
    const std::u16string mb(1 << 20, u'p');
    EXPECT_EQ(control.OpenDocument(&mb), kS_OK);
    EXPECT_EQ(factory.opened.back().size(), mb.size());

    control.Resize(640, 480);
    // The frame is given one row less than the control: a height of 480 arrives as 479.
    EXPECT_EQ(r.Count("resize 479"), 1u);
    EXPECT_EQ(control.TranslateAccelerator(nullptr), kE_INVALIDARG);
    uint32_t key = 0x100;
    // The control was made without an accelerator engine, so a valid message gives this result,
    // while null is refused as an argument.
    EXPECT_EQ(control.TranslateAccelerator(&key), kE_UNEXPECTED);
    control.Destroy();
    EXPECT_EQ(r.Count("frame-close"), 1u);
    EXPECT_EQ(CanUnloadNow(app, 0), kS_OK);
}

TEST(ViewerApp, AFailedStartUpReleasesTheWaitingControls)
{
    Recorder r;
    PDFViewerApp app(Lifecycle(r, nullptr, true));
    FakeFactory factory(r);
    PDFViewerControl control(app, &factory, nullptr, nullptr);
    std::string error;
    // The UI service step answers false, so the waiting control is let go with an error and the
    // factory is never asked for a frame.
    EXPECT_FALSE(control.Create(1, error));
    EXPECT_NE(error.find("Fail to query"), std::string::npos);
    EXPECT_TRUE(factory.modes.empty());
    EXPECT_FALSE(control.ready());
    const std::u16string path = u"/tmp/a.pdf";
    EXPECT_EQ(control.OpenDocument(&path), kS_OK); // only recorded
    EXPECT_TRUE(factory.opened.empty());
    control.Destroy();
    EXPECT_EQ(CanUnloadNow(app, 0), kS_OK);
}

TEST(ViewerApp, StopDuringStartUpEndsTheChainEarly)
{
    Recorder r;
    Gate gate;
    PDFViewerApp app(Lifecycle(r, &gate));
    app.Start();
    // True while the core step is still held, so being ready does not mean that start-up has
    // finished.
    ASSERT_TRUE(app.WaitReady());
    // The main thread is about to be inside Stop while the chain is held, so another thread has to
    // open the gate. The 20 milliseconds give Stop time to make its request first.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Open();
    });
    app.Stop();
    release.join();
    EXPECT_EQ(app.state(), kFinished);
    // The chain ended before it announced the UI, yet the stop still sends its own finishing event
    // once.
    EXPECT_EQ(r.Count("UIIsInitialized"), 0u);
    EXPECT_EQ(r.Count("UIIsFinished"), 1u);
    app.Stop(); // state 4: nothing
    EXPECT_EQ(r.Count("UIIsFinished"), 1u);
}
