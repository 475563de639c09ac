// The uiframes module: "UIMainFrameFactoryAx", the headless main frame an
// embedding host (the viewer control) asks for. Each root frame gets a window
// of the engine's window system, a model that opens the requested documents
// through "DocManager" and keeps them open until the frame closes, and a
// splash model that follows the host application's start-up.
//
// A frame made while the host application still starts (mode 1) keeps its
// open requests until the application's UI is initialised ("UIIsInitialized",
// or the close of its splash): before that the PDF core may not be up.
#include <bl/details/DocManager.h>
#include <ui/MainFrameAx.h>
#include <support-proxy/SplashModelSlots.h>
#include <support-proxy/UIFrameSlots.h>
#include <ui/UIService.h>
#include <uiengine-service/EngineService.h>

#include <atom/atom.h>
#include <platform/IgnoreError.h>
#include <notification-service/DirectResponder.h>
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace uiframes {
namespace {

using SODetails::BasicServiceObjectPtr;

// The four bits combine to 0x56000000. The window is created at 0,0 with no width or height, so
// the visible bit alone puts nothing on the screen.
constexpr uint32_t kChildWindowStyle = 0x40000000 | 0x10000000 | 0x04000000 | 0x02000000; // child, visible, clip
// Result of Initialize while the frame still has a window. Close sets the window back to 0, so
// Initialize can run again after it.
constexpr int32_t kAlreadyInitialized = 8;
constexpr const char16_t* kWindowClass = u"ZURAMainFrameAx";

// Writes one line to the log and swallows a std::exception from the logger. OpenNow logs before it
// opens, so without the catch a logging failure would keep the document from opening.
void Log(int32_t level, const std::u16string& text)
{
    try {
        LoggerClient::Instance().Log(text, level, __FILE__, __LINE__, "MainFrameAx");
    } catch (const std::exception&) {
        platform::IgnoreError("a line that cannot be logged changes no result");
    }
}

// The atom starts at -1, so a lookup that writes nothing gives -1 and not an indeterminate value.
int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

// Asks the "UIEngine" service for its state through the service's entry table. The result is null
// when the service is absent or does not fill it in. The pointer is borrowed: the service
// reference taken here ends on return, so callers rely on the engine outliving them.
uiengine::EngineState* EngineOfProcess()
{
    BasicServiceObjectPtr engine = SP::QueryServiceObject("UIEngine");
    uiengine::EngineState* state = nullptr;
    if (engine)
        SODetails::CallEntryIfPresent<uiengine::engine::StateFn>(engine.get(), uiengine::engine::kState, &state);
    return state;
}

// What the root frame, its model, its splash model and its window share.
class Frame {
public:
    // Runs when the last root frame, model, splash or window object lets go of the frame. After an
    // earlier Close it finds nothing left to do.
    ~Frame() { Close(); }

    // Takes effect at the next Initialize, which derives waiting_ from the mode. A change made
    // after that neither holds back nor releases requests.
    void SetMode(int32_t mode)
    {
        std::lock_guard hold(mutex_);
        mode_ = mode;
    }

    // Creates the window and decides whether requests have to wait. The context is only tested for
    // null. A missing engine or a window that cannot be made leaves as an exception with window_
    // still 0, so the call can be repeated.
    int32_t Initialize(const ui_abi::RootFrameInitCtx* context)
    {
        if (context == nullptr)
            return SO_BAD_PARAMETER;
        std::unique_lock hold(mutex_);
        if (window_ != 0)
            return kAlreadyInitialized;
        engine_ = EngineOfProcess();
        if (engine_ == nullptr)
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Fail to query UIEngine service object",
                "MainFrameAx::Initialize", __FILE__, __LINE__);
        engine_->windows.RegisterClass(kWindowClass); // false once registered
        window_ = engine_->windows.CreateWindow(kWindowClass, u"", kChildWindowStyle, 0, 0, 0, 0);
        if (window_ == 0)
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Fail to create the main frame window",
                "MainFrameAx::Initialize", __FILE__, __LINE__);
        // Before the host application has started, requests wait for its UI.
        waiting_ = mode_ != 2;
        // Copied while the lock is held, because ApplicationReady or Close may change waiting_ as
        // soon as it is released. Any mode other than 2 waits, including the default 1.
        const bool subscribe = waiting_;
        // ApplicationReady takes the same mutex, which is not recursive. Subscribing with the lock
        // held would deadlock if the event were delivered during the subscription.
        hold.unlock();
        if (subscribe) {
            // The callback holds a bare pointer to this frame. That works because Close, which the
            // destructor also calls, ends the subscription before the members go away.
            auto responder = std::make_unique<ns::DirectResponder>(AtomOf("UIIsInitialized"),
                [this](BasicServiceObjectPtr, void*, uint8_t*) { ApplicationReady(); });
            // Stored under the lock because Close moves the responder out under the same lock.
            std::lock_guard again(mutex_);
            uiReady_ = std::move(responder);
        }
        return SO_OK;
    }

    // Gives 0 before Initialize and after Close. The service objects below use that to tell
    // whether the frame is in use.
    uint32_t window() const
    {
        std::lock_guard hold(mutex_);
        return window_;
    }

    // The lock is held across the call to the engine. Close has to take it to clear window_ before
    // it destroys the window, so the handle stays valid while it is being shown.
    int32_t Show()
    {
        std::lock_guard hold(mutex_);
        if (window_ == 0)
            return SO_SUCCESS_1;
        engine_->windows.Show(window_);
        return SO_OK;
    }

    // Opens the document at once or keeps the path for later. SO_OK for a kept request means only
    // that it was queued: if it fails later, the error goes to the log. A failure of an immediate
    // open reaches the caller as an exception.
    int32_t Open(const ui_abi::MainFrameOpenRequestRecord* request)
    {
        if (request == nullptr || request->path == nullptr || request->path[0] == u'\0')
            return SO_BAD_PARAMETER;
        std::unique_lock hold(mutex_);
        if (window_ == 0)
            return SO_NOT_INITIALIZED;
        // Test and insertion share one lock with the swap in ApplicationReady. A request therefore
        // either enters the queue before it is drained or sees waiting_ false and opens itself,
        // and none is stranded. The path is copied because the record belongs to the caller.
        if (waiting_) {
            queued_.emplace_back(request->path);
            return SO_OK;
        }
        // OpenNow locks the mutex itself, so it has to be free here.
        hold.unlock();
        OpenNow(request->path);
        return SO_OK;
    }

    // The host application's UI is up: the requests kept so far are opened.
    void ApplicationReady()
    {
        std::vector<std::u16string> queued;
        {
            std::lock_guard hold(mutex_);
            // Both the "UIIsInitialized" event and SplashImpl::Finish lead here. The first to
            // arrive drains the queue and the second returns, so no request is opened twice.
            if (!waiting_)
                return;
            waiting_ = false;
            queued.swap(queued_);
        }
        // Runs on the local copy without the lock, as OpenNow needs it. The try block is inside
        // the loop so that one file that fails to open does not drop the ones after it.
        for (const std::u16string& path : queued) {
            try {
                OpenNow(path);
            } catch (const ServiceObjectException& error) {
                LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
            } catch (const std::exception& error) {
                LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
            }
        }
    }

    // Closes the documents and the window; the frame stays empty.
    void Close()
    {
        // The state is moved into locals under the lock and taken down afterwards. A second or
        // concurrent Close then finds empty members, so no document or window is closed twice.
        std::unique_ptr<ns::DirectResponder> responder;
        std::vector<BasicServiceObjectPtr> documents;
        uint32_t window = 0;
        uiengine::EngineState* engine = nullptr;
        {
            std::lock_guard hold(mutex_);
            responder = std::move(uiReady_);
            documents.swap(documents_);
            window = std::exchange(window_, 0);
            engine = engine_;
            // Requests still queued are dropped unopened. With waiting_ false, a late
            // ApplicationReady returns at once.
            queued_.clear();
            waiting_ = false;
        }
        // Outside the lock: ending the subscription waits for a delivery
        // that may be opening a document of this frame.
        responder.reset();
        // An exception here ends the loop but is caught, so the window is still destroyed below.
        // The frame's references to the documents end with the local vector.
        if (!documents.empty()) {
            try {
                BasicServiceObjectPtr manager = SP::QueryServiceObject(BLDocManagerApi::kServiceName);
                for (BasicServiceObjectPtr& document : documents)
                    BLDocManagerApi::CloseDocument(manager.get(), 0, document.get());
            } catch (const ServiceObjectException& error) {
                LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
            } catch (const std::exception& error) {
                LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
            }
        }
        // The window goes last, after the documents have been closed. The handle is 0 when
        // Initialize never succeeded or an earlier Close took it.
        if (window != 0 && engine != nullptr)
            engine->windows.DestroyWindow(window);
    }

private:
    // Opens one document and keeps a reference to it. Call it without mutex_ held.
    void OpenNow(const std::u16string& path)
    {
        Log(LoggerClient::kInformation, u"Main frame opens " + path);
        BasicServiceObjectPtr manager = SP::QueryServiceObject(BLDocManagerApi::kServiceName);
        BasicServiceObjectPtr document;
        // Receive() hands out the address of the smart pointer's slot, so the document manager
        // writes its result straight into it.
        const BLDocManagerApi::OpenDocumentParams params{path.c_str(), 0, document.Receive()};
        BLDocManagerApi::OpenDocument(manager.get(), &params);
        // An empty slot counts as a failure, so documents_ never holds a null entry for Close to
        // pass on.
        if (!document)
            throw ServiceObjectException(SO_NOT_FOUND, u"The file gave no document: " + path, "MainFrameAx::Open",
                __FILE__, __LINE__);
        // Locked just for the insertion, so a slow open does not hold up window(), Show or new
        // requests.
        std::lock_guard hold(mutex_);
        documents_.push_back(std::move(document));
    }

    // Guards the members below. Calls to the document manager and the end of the subscription are
    // made without it.
    mutable std::mutex mutex_;
    // A frame that is never told its mode behaves as if the host were still starting.
    int32_t mode_ = 1;
    // Borrowed, not owned. It keeps its value after Close, so window_ and not this pointer shows
    // whether the frame is in use.
    uiengine::EngineState* engine_ = nullptr;
    uint32_t window_ = 0;
    bool waiting_ = false;
    std::vector<std::u16string> queued_;
    // References to the opened documents, in the order they opened. Close closes them in that
    // order.
    std::vector<BasicServiceObjectPtr> documents_;
    // Set only when Initialize found that requests have to wait.
    std::unique_ptr<ns::DirectResponder> uiReady_;
};

// Shares ownership of the frame, so a splash model the host still holds keeps the Frame object
// valid even after the root frame is gone.
class SplashImpl {
public:
    explicit SplashImpl(std::shared_ptr<Frame> frame) : frame_(std::move(frame)) {}
    int32_t Begin() { return SO_OK; }
    // The frame shows no splash of its own, so the title only goes to the verbose log.
    int32_t SetActionTitle(const char16_t* title)
    {
        if (title == nullptr)
            return SO_BAD_PARAMETER;
        Log(LoggerClient::kVerbose, title);
        return SO_OK;
    }
    // The host closes its splash models at the end of its start-up.
    int32_t Finish()
    {
        // Does nothing when the application's ready event came first or the frame was closed.
        frame_->ApplicationReady();
        return SO_OK;
    }

private:
    std::shared_ptr<Frame> frame_;
};

using SplashObject = SODetails::ServiceObjectCppTheConcrete<ui_abi::splash::Interface<SplashImpl>, SplashImpl>;
// The host reaches these methods by slot position, so a slot added or lost on one side has to stop
// the build. The same check follows each wrapper below.
static_assert(SplashObject::Interface::tableSize == ui_abi::splash::kTableSize);

// A thin view of the shared frame, made anew for each request. Two window objects of one frame are
// different objects but report the same handle.
class WindowImpl {
public:
    explicit WindowImpl(std::shared_ptr<Frame> frame) : frame_(std::move(frame)) {}
    int32_t Reserved() { return SO_SUCCESS_1; }
    // Closes the whole frame, documents included, and not just the window. The argument is
    // ignored.
    int32_t Close(int32_t)
    {
        frame_->Close();
        return SO_OK;
    }
    // Returns SO_OK even when the handle is 0. The method of the same name on the root frame
    // reports SO_SUCCESS_1 in that case.
    int32_t GetWindowHandle(uint32_t* handle)
    {
        if (handle == nullptr)
            return SO_BAD_PARAMETER;
        *handle = frame_->window();
        return SO_OK;
    }

private:
    std::shared_ptr<Frame> frame_;
};

using WindowObject = SODetails::ServiceObjectCppTheConcrete<ui_abi::main_frame_wnd::Interface<WindowImpl>, WindowImpl>;
static_assert(WindowObject::Interface::tableSize == ui_abi::main_frame_wnd::kTableSize);

// The model a host uses to open documents and to fetch the splash model. If it outlives Close, its
// open requests give SO_NOT_INITIALIZED because the frame has no window any more.
class ModelImpl {
public:
    explicit ModelImpl(std::shared_ptr<Frame> frame) : frame_(std::move(frame)) {}
    int32_t Reserved() { return SO_SUCCESS_1; }
    int32_t FrameWindowKnown() { return SO_OK; }
    // Detach passes the new object's reference to the caller, who has to release it. Without a
    // window the result is null with SO_SUCCESS_1.
    int32_t GetEngineWindow(ServiceObject** window)
    {
        if (window == nullptr)
            return SO_BAD_PARAMETER;
        *window = frame_->window() != 0 ? WindowObject::Create(frame_).Detach() : nullptr;
        return *window != nullptr ? SO_OK : SO_SUCCESS_1;
    }
    // Interfaces are asked for by the hash of their name, and the splash model is the one known
    // here. The output is cleared first, so an unknown id leaves null behind. Each successful call
    // makes a new object on the same frame.
    int32_t GetInterface(uint32_t id, ServiceObject** object)
    {
        if (object == nullptr)
            return SO_BAD_PARAMETER;
        *object = nullptr;
        if (id != SODetails::HashName(ui_abi::kSplashModelInterface))
            return SO_SUCCESS_1;
        *object = SplashObject::Create(frame_).Detach();
        return SO_OK;
    }
    int32_t OpenRequest(const ui_abi::MainFrameOpenRequestRecord* request) { return frame_->Open(request); }

private:
    std::shared_ptr<Frame> frame_;
};

using ModelObject = SODetails::ServiceObjectCppTheConcrete<ui_abi::main_frame_model::Interface<ModelImpl>, ModelImpl>;
static_assert(ModelObject::Interface::tableSize == ui_abi::main_frame_model::kTableSize);

// The object the host drives. Expected order: PushParam for the mode, Initialize, then GetModel
// and the window getters, which give nothing until a window exists.
class RootFrameImpl {
public:
    RootFrameImpl() : frame_(std::make_shared<Frame>()) {}
    // Closes explicitly because models, splashes or windows may still share the frame. Without
    // this the documents would stay open until the last of them was released.
    ~RootFrameImpl() { frame_->Close(); }

    // The value is read as an int32_t, so the caller has to point to one. Other names are left
    // alone and answered with SO_SUCCESS_1.
    int32_t PushParam(const char* name, const void* value)
    {
        if (name == nullptr || value == nullptr || std::string(name) != ui_abi::kMainFrameModeParam)
            return SO_SUCCESS_1;
        frame_->SetMode(*static_cast<const int32_t*>(value));
        return SO_OK;
    }
    int32_t Initialize(const ui_abi::RootFrameInitCtx* context) { return frame_->Initialize(context); }
    int32_t GetUIWndPtr(ServiceObject** window)
    {
        if (window == nullptr)
            return SO_BAD_PARAMETER;
        *window = frame_->window() != 0 ? WindowObject::Create(frame_).Detach() : nullptr;
        return *window != nullptr ? SO_OK : SO_SUCCESS_1;
    }
    int32_t GetWindowHandle(uint32_t* handle)
    {
        if (handle == nullptr)
            return SO_BAD_PARAMETER;
        *handle = frame_->window();
        return *handle != 0 ? SO_OK : SO_SUCCESS_1;
    }
    int32_t Show() { return frame_->Show(); }
    int32_t Close()
    {
        frame_->Close();
        return SO_OK;
    }
    // Needs a window, so it gives null before Initialize and after Close. The caller owns the
    // returned reference.
    int32_t GetModel(ServiceObject** model)
    {
        if (model == nullptr)
            return SO_BAD_PARAMETER;
        *model = frame_->window() != 0 ? ModelObject::Create(frame_).Detach() : nullptr;
        return *model != nullptr ? SO_OK : SO_SUCCESS_1;
    }

private:
    std::shared_ptr<Frame> frame_;
};

using RootFrameObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame::Interface<RootFrameImpl>, RootFrameImpl>;
static_assert(RootFrameObject::Interface::tableSize == ui_abi::root_frame::kTableSize);

// Makes root frames that have neither window nor mode set yet. Each one gets its own Frame, so
// closing one does not touch another.
class FactoryImpl {
public:
    int32_t Create(ServiceObject** root)
    {
        if (root == nullptr)
            return SO_BAD_PARAMETER;
        *root = RootFrameObject::Create().Detach();
        return SO_OK;
    }
    int32_t PushParam(const char*, const void*) { return SO_SUCCESS_1; }
};

using FactoryObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame_factory::Interface<FactoryImpl>, FactoryImpl>;
static_assert(FactoryObject::Interface::tableSize == ui_abi::root_frame_factory::kTableSize);

} // namespace
} // namespace uiframes

// Placed outside the namespaces with a fully qualified type. The string is the name hosts query,
// so changing it would cut them off.
SO_REGISTER_SERVICE("UIMainFrameFactoryAx", uiframes::FactoryObject);
