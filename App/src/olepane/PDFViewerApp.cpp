/*
 * Brings the viewer application up on a background thread and takes it down again, calling the
 * lifecycle functions in a fixed order. Start launches Init, which runs RunChain; the chain
 * signals readiness once the UI service step has passed, so WaitReady callers go on while later
 * steps still run. Stop asks the chain to end, joins the thread and then cleans up. Start and Stop
 * exclude each other through startLock_, while splashLock_ guards the splash models that control
 * threads change during start-up. Lifecycle functions must not call Start or Stop, because Stop
 * holds startLock_ while it joins and cleans up.
 */
#include "PDFViewerApp.h"

#include <cstdio>
#include <exception>

namespace Olepane {

PDFViewerApp::PDFViewerApp(ViewerLifecycle lifecycle) : lifecycle_(std::move(lifecycle)) {}

PDFViewerApp::~PDFViewerApp()
{
    Stop();
    // Stop returns early in some states, and destroying a thread that is still joinable would end
    // the process.
    if (startup_ && startup_->joinable())
        startup_->join();
}

// Can be called from the start-up thread and a control's thread at the same time, so the log
// function has to cope with that.
void PDFViewerApp::Log(int level, const std::string& line) const
{
    if (lifecycle_.log)
        lifecycle_.log(level, line);
}

void PDFViewerApp::Notify(const char* event) const
{
    if (lifecycle_.notify)
        lifecycle_.notify(event);
}

void PDFViewerApp::Start()
{
    std::lock_guard hold(startLock_);
    int32_t s = state_.load();
    if (s == kInitializing || s == kInitialized)
        return;
    // A start after a stop runs the whole chain again: the stop request is
    // cleared here, before the thread exists.
    if (startup_ && startup_->joinable())
        startup_->join();
    startup_.reset();
    state_.store(kNotStarted);
    stopRequest_.store(0);
    {
        std::lock_guard lock(ready_.mutex);
        if (ready_.set && !ready_.ok)
            ready_.set = false; // a failed start-up may be retried
    }
    // Set before the thread exists, because Init finishes by exchanging kInitializing for the next
    // state and would find nothing to exchange if it ran first.
    state_.store(kInitializing);
    ++startups_;
    startup_ = std::make_unique<std::thread>([this] { Init(); });
}

bool PDFViewerApp::WaitReady()
{
    std::unique_lock lock(ready_.mutex);
    ready_.cv.wait(lock, [&] { return ready_.set; });
    return ready_.ok;
}

// The first success is final: a later call with false changes nothing. This lets Init call it
// after every run, where it matters only if the chain ended before the UI service was available.
void PDFViewerApp::SignalReady(bool ok)
{
    {
        std::lock_guard lock(ready_.mutex);
        if (ready_.set && ready_.ok)
            return; // stays set once set
        ready_.set = true;
        ready_.ok = ok;
    }
    ready_.cv.notify_all();
}

void PDFViewerApp::SplashAll(void (SplashModel::*call)())
{
    // RunChain already holds this lock when it calls here, which is why the mutex is recursive.
    std::lock_guard hold(splashLock_);
    for (const auto& m : splashModels_) {
        try {
            ((*m).*call)();
        } catch (const std::exception& e) {
            Log(2, e.what()); // one failing model does not stop the others
        }
    }
}

void PDFViewerApp::SetSplashActionTitle(const std::u16string& title)
{
    std::lock_guard hold(splashLock_);
    for (const auto& m : splashModels_) {
        try {
            m->SetActionTitle(title);
        } catch (const std::exception& e) {
            Log(2, e.what());
        }
    }
}

// Null is ignored. A model whose Show throws is still added, so it gets the later titles and the
// close call.
void PDFViewerApp::AddSplashModel(std::shared_ptr<SplashModel> model)
{
    if (!model)
        return;
    std::lock_guard hold(splashLock_);
    // A frame made while start-up runs joins the splash that is showing.
    if (splashShowing_) {
        try {
            model->Show();
        } catch (const std::exception& e) {
            Log(2, e.what());
        }
    }
    splashModels_.insert(std::move(model));
}

void PDFViewerApp::RemoveSplashModel(const SplashModel* model)
{
    std::lock_guard hold(splashLock_);
    // The set is ordered by ownership, so a raw pointer cannot be looked up and the models are
    // scanned instead.
    for (auto it = splashModels_.begin(); it != splashModels_.end(); ++it)
        if (it->get() == model) {
            splashModels_.erase(it);
            return;
        }
}

// The stop request is looked at only between steps. A step that is already running finishes first,
// and Stop waits for it.
void PDFViewerApp::RunChain()
{
    auto stopped = [&] { return stopRequest_.load() != 0; };
    auto step = [&](const std::function<void()>& f) {
        if (f)
            f();
    };
    if (stopped())
        return;
    step(lifecycle_.init);
    if (stopped())
        return;
    // A missing function counts as an available service; only a false answer or a throw fails the
    // start-up.
    if (lifecycle_.initUIService && !lifecycle_.initUIService())
        throw std::runtime_error("Fail to query UIService!");
    if (stopped())
        return;
    {
        // Showing the models and setting the flag happen under one lock. A model added before this
        // block is shown by SplashAll, and one added after it is shown by AddSplashModel, so none
        // is missed between the two.
        std::lock_guard hold(splashLock_);
        SplashAll(&SplashModel::Show);
        splashShowing_ = true;
    }
    // Comes after the flag is set, so a control released here can add its splash and have it
    // shown.
    SignalReady(true);
    if (stopped())
        return;
    if (lifecycle_.preloadModules)
        lifecycle_.preloadModules([this](const std::u16string& module) {
            // A module named "forms" gives the title "Loading forms ..."; an empty name leaves the
            // previous title standing.
            if (!module.empty())
                SetSplashActionTitle(u"Loading " + module + u" ...");
        });
    if (stopped())
        return;
    SetSplashActionTitle(u"Initializing PDF Core ...");
    step(lifecycle_.initCore);
    if (stopped())
        return;
    SetSplashActionTitle(u"Loading user settings ...");
    step(lifecycle_.loadUserSettings);
    if (stopped())
        return;
    Log(3, "Loading plug-in modules ...");
    // Plug-in failures are only logged and the chain goes on, whereas a throw from initCore or
    // loadUserSettings ends it in Init.
    try {
        step(lifecycle_.loadPlugins);
    } catch (const std::exception& e) {
        Log(2, std::string("Fail to load plug-in modules. ") + e.what());
    }
    if (stopped())
        return;
    SetSplashActionTitle(u"Initializing plug-in modules ...");
    try {
        step(lifecycle_.initPlugins);
    } catch (const std::exception& e) {
        Log(2, std::string("Fail to initialize plug-in modules. ") + e.what());
    }
    if (stopped())
        return;
    SetSplashActionTitle(u"Starting the UI ...");
    if (stopped())
        return;
    {
        std::lock_guard hold(splashLock_);
        SplashAll(&SplashModel::Close);
        splashShowing_ = false;
    }
    if (stopped())
        return;
    Log(3, "Application UI is initialized");
    Notify("UIIsInitialized");
}

// Catches everything, because an exception leaving a thread's function would end the process.
void PDFViewerApp::Init()
{
    try {
        RunChain();
        // The chain ends with the same step, so an uninterrupted start-up
        // sends the event twice.
        if (stopRequest_.load() == 0) {
            Log(3, "Application UI is initialized");
            Notify("UIIsInitialized");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PDFViewer Application critical error: %s\n", e.what());
        Log(1, std::string("PDFViewer Application critical error: ") + e.what());
    } catch (...) {
        std::fprintf(stderr, "PDFViewer Application critical error!\n");
        Log(1, "Unhandled Critical Error!");
    }
    // Controls waiting for the UI service are released also after a failure.
    SignalReady(false);
    // Exchanged only if the state is still kInitializing, so a kStopping already written by Stop
    // is not overwritten.
    int32_t expected = kInitializing;
    state_.compare_exchange_strong(expected, stopRequest_.load() ? kStopping : kInitialized);
}

void PDFViewerApp::Stop()
{
    std::lock_guard hold(startLock_);
    int32_t s = state_.load();
    if (s == kNotStarted || s >= kStopping)
        return;
    if (startup_) {
        if (state_.load() == kInitializing) {
            // Written before the stop request, so by the time the chain can see the request the
            // state no longer reads kInitializing.
            state_.store(kStopping);
            stopRequest_.store(1);
        }
        try {
            if (startup_->joinable())
                startup_->join();
        } catch (const std::exception& e) {
            Log(1, std::string("Cleanup error! ") + e.what());
        }
        startup_.reset();
    }
    // Also covers a stop from kInitialized, where the branch above did not set the state.
    state_.store(kStopping);
    {
        std::lock_guard lock(splashLock_);
        splashModels_.clear();
        splashShowing_ = false;
    }
    Log(3, "Application UI is finished");
    Notify("UIIsFinished");
    // Has its own try block, so a throw here does not skip the cleanup below.
    try {
        if (lifecycle_.releaseUIService)
            lifecycle_.releaseUIService();
    } catch (const std::exception& e) {
        Log(1, std::string("Cleanup error! ") + e.what());
    }
    // The lifecycle's cleanup, in its order.
    try {
        // One throw ends this whole block: if cleanupCore throws, unloadPlugins and
        // releaseProvider are not called, and the state still becomes kFinished.
        Notify("PluginsDeinitializing");
        if (lifecycle_.deinitPlugins)
            lifecycle_.deinitPlugins();
        Notify("PluginsDeinitialized");
        Log(3, "Application is finishing ...");
        Notify("UIAppIsCleaningUp");
        Log(3, "Application is cleaning up ...");
        Notify("AppIsCleaningUp");
        if (lifecycle_.cleanupCore)
            lifecycle_.cleanupCore();
        Notify("PluginsUnloading");
        if (lifecycle_.unloadPlugins)
            lifecycle_.unloadPlugins();
        Notify("PluginsUnloaded");
        if (lifecycle_.releaseProvider)
            lifecycle_.releaseProvider();
    } catch (const std::exception& e) {
        Log(1, std::string("Cleanup error! ") + e.what());
    }
    // Start accepts this state, so the application can be brought up again.
    state_.store(kFinished);
}

} // namespace Olepane
