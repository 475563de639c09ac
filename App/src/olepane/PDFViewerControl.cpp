/*
 * Ties one viewer control to the shared application and to its own main frame. Create joins or
 * starts the application, waits for the UI service if needed, makes the frame and then opens a
 * path that OpenDocument stored earlier. Once the frame is ready, OpenDocument passes paths
 * straight to the model. Destroy closes the frame and lowers the live window count, which
 * CanUnloadNow checks before it stops the application. The control keeps a reference to the
 * application, which must outlive it.
 */
#include "PDFViewerControl.h"

#include <charsetkit/Strings.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Olepane {

PDFViewerControl::PDFViewerControl(PDFViewerApp& app, MainFrameFactory* factory, AcceleratorEngine* engine,
    std::function<void(int, const std::string&)> log)
    : app_(app), factory_(factory), engine_(engine), log_(std::move(log))
{
}

PDFViewerControl::~PDFViewerControl()
{
    if (created_)
        Destroy();
}

void PDFViewerControl::Log(int level, const std::string& line) const
{
    if (log_)
        log_(level, line);
}

bool PDFViewerControl::Create(uint32_t parent, std::string& error)
{
    if (created_) {
        error = "The control's window exists already";
        return false;
    }
    // Marked and counted before anything can fail. A failed Create therefore stays counted until
    // Destroy or the destructor gives the count back.
    created_ = true;
    ++app_.liveWindows();
    const int32_t state = app_.state();
    if (state < kInitializing || state >= kFinished) {
        app_.Start();
        if (!app_.WaitReady()) {
            error = "Fail to query UIService service object";
            return false;
        }
    } else if (state == kInitializing && !app_.WaitReady()) {
        // A start-up that failed before the UI service: nothing to join.
        error = "Fail to query UIService service object";
        return false;
    }
    {
        std::lock_guard hold(lock_);
        if (factory_ == nullptr) {
            error = "Fail to query UIMainFrameFactoryAx service object";
            return false;
        }
        // The state is read again after the wait. A control that started the application often
        // gets mode 1, since the chain may still be running once the service is ready.
        mode_ = app_.state() == kInitialized ? 2 : 1;
        try {
            model_ = factory_->CreateFrame(mode_, parent, static_cast<uint32_t>(::syscall(SYS_gettid)));
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        if (model_ && app_.state() <= kInitializing) {
            if (auto splash = model_->Splash()) {
                // Only a weak reference is kept, so the control does not prolong the splash
                // model's life.
                splash_ = splash;
                app_.AddSplashModel(std::move(splash));
            }
        }
    }
    if (!model_) {
        error = "Fail to query UIMainFrameFactoryAx service object";
        return false;
    }
    frameWindow_ = model_->FrameWindow();
    model_->FrameWindowKnown();
    // Setting ready_ and reading the pending path share one lock, so a path stored by another
    // thread just before is still seen here.
    std::lock_guard hold(lock_);
    ready_ = true;
    if (!pending_.empty()) {
        MainFrameOpenRequest request;
        request.path = pending_;
        if (model_->Open(request) != 0)
            Log(1, "Fail to open the scheduled file " + charsetkit::Utf8Replacing(pending_));
    }
    return true;
}

HRESULT PDFViewerControl::OpenDocument(const std::u16string* path)
{
    if (path == nullptr || path->empty())
        return kE_INVALIDARG;
    std::lock_guard hold(lock_);
    if (ready_ && model_ && frameWindow_ != 0) {
        Log(3, "PDFViewer ActiveX is opening " + charsetkit::Utf8Replacing(*path));
        MainFrameOpenRequest request;
        request.path = *path;
        // Any nonzero status becomes kOpenRefused, including the 4 set after an exception.
        int32_t status = 1;
        try {
            status = model_->Open(request);
        } catch (const std::exception& e) {
            Log(1, e.what());
            status = 4;
        }
        return status == 0 ? kS_OK : kOpenRefused;
    }
    // Applies only to stored paths: 8192 UTF-16 units are accepted and 8193 refused.
    if (path->size() > kMaxPendingPath)
        return kE_INVALIDARG;
    Log(3, "PDFViewer ActiveX is schedule \"" + charsetkit::Utf8Replacing(*path) + "\" file to open");
    // There is one slot, so storing a.pdf and then b.pdf leaves only b.pdf to open.
    pending_ = *path;
    return kS_OK;
}

void PDFViewerControl::Resize(int32_t width, int32_t height)
{
    std::lock_guard hold(lock_);
    // A size that arrives before the frame exists is dropped, not stored. A height of 600 reaches
    // the model as 599.
    if (model_ && frameWindow_ != 0)
        model_->Resize(width, height - 1);
}

HRESULT PDFViewerControl::TranslateAccelerator(const uint32_t* message)
{
    if (message == nullptr)
        return kE_INVALIDARG;
    if (engine_ == nullptr)
        return kE_UNEXPECTED;
    bool handled = false;
    try {
        if (engine_->TranslateMessage(*message, handled) != 0)
            return kE_UNEXPECTED;
    } catch (const std::exception& e) {
        Log(2, e.what());
        return kE_UNEXPECTED;
    }
    return handled ? kS_OK : kS_FALSE;
}

void PDFViewerControl::Destroy()
{
    if (!created_)
        return;
    created_ = false;
    // The model may be gone already, for instance after Stop has cleared the application's set.
    if (auto splash = splash_.lock())
        app_.RemoveSplashModel(splash.get());
    std::lock_guard hold(lock_);
    if (model_ && frameWindow_ != 0)
        model_->Close();
    model_.reset();
    ready_ = false;
    // Lowered last, so CanUnloadNow cannot see zero while this frame is still closing.
    --app_.liveWindows();
}

HRESULT CanUnloadNow(PDFViewerApp& app, int32_t moduleLocks)
{
    if (moduleLocks > 0 || app.liveWindows().load() > 0)
        return kS_FALSE;
    // Stop joins the start-up thread, so kS_OK is not returned while that thread is running.
    app.Stop(); // reports its own failures; a failing cleanup does not keep the module loaded
    return kS_OK;
}

} // namespace Olepane
