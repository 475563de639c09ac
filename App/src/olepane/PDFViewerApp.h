// The viewer application: one per process, shared by every viewer control.
// Its start-up runs on a thread of its own; controls wait only until the UI
// service is available (the ready signal), and the progress titles go to the
// splash models of the controls' frames.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace Olepane {

enum AppState : int32_t { kNotStarted = 0, kInitializing = 1, kInitialized = 2, kStopping = 3, kFinished = 4 };

// The splash model of a main frame ("UISplashModel": 0 show, 1 action
// title, 2 close).
class SplashModel {
public:
    virtual ~SplashModel() = default;
    virtual void Show() = 0;
    virtual void SetActionTitle(const std::u16string& title) = 0;
    virtual void Close() = 0;
};

// The lifecycle steps the start-up chain runs, in order. Each may throw;
// a throw from InitUIService (or any step) is a critical error.
struct ViewerLifecycle {
    std::function<void()> init;          // crash handler, modules root, session, locale
    std::function<bool()> initUIService; // false: no "UIService"
    std::function<void(std::function<void(const std::u16string&)>)> preloadModules; // (title sink)
    std::function<void()> initCore;                                                 // the PDF core and JavaScript
    std::function<void()> loadUserSettings;
    std::function<void()> loadPlugins;
    std::function<void()> initPlugins;
    std::function<void()> deinitPlugins;
    std::function<void()> unloadPlugins;
    std::function<void()> cleanupCore; // destroys the core initialiser
    std::function<void()> releaseUIService; // after "UIIsFinished"
    // The end of a cleanup: cached service objects, the logger and the
    // service provider's modules are given back.
    std::function<void()> releaseProvider;
    std::function<void(const std::string& event)> notify;
    std::function<void(int level, const std::string& line)> log;
};

class PDFViewerApp {
public:
    explicit PDFViewerApp(ViewerLifecycle lifecycle);
    ~PDFViewerApp();
    PDFViewerApp(const PDFViewerApp&) = delete;
    PDFViewerApp& operator=(const PDFViewerApp&) = delete;

    // Starts the start-up thread from state 0, 3 or 4; otherwise nothing.
    void Start();
    // Waits until the UI service is available; false when start-up failed
    // before that (the waiters are released rather than left waiting).
    bool WaitReady();
    // Stops start-up and cleans up; returns at once in states 0, 3 and 4.
    void Stop();

    int32_t state() const { return state_.load(); }
    std::atomic<int32_t>& liveWindows() { return liveWindows_; }
    // How many start-up threads this application has run.
    int32_t startupThreads() const { return startups_.load(); }

    void AddSplashModel(std::shared_ptr<SplashModel> model);
    void RemoveSplashModel(const SplashModel* model);
    void SetSplashActionTitle(const std::u16string& title);

private:
    void Init(); // the start-up thread
    void RunChain();
    void SplashAll(void (SplashModel::*call)());
    void Log(int level, const std::string& line) const;
    void Notify(const char* event) const;
    void SignalReady(bool ok);

    ViewerLifecycle lifecycle_;
    std::atomic<uint8_t> stopRequest_{0};
    std::atomic<int32_t> state_{kNotStarted};
    std::atomic<int32_t> liveWindows_{0};
    std::atomic<int32_t> startups_{0};
    std::recursive_mutex splashLock_;
    std::set<std::shared_ptr<SplashModel>, std::owner_less<>> splashModels_;
    bool splashShowing_ = false; // between the show and close steps
    std::unique_ptr<std::thread> startup_;
    std::mutex startLock_;

    struct ReadySignal {
        std::mutex mutex;
        std::condition_variable cv;
        bool set = false;
        bool ok = false;
    } ready_;
};

} // namespace Olepane
