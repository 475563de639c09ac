/*
 * Brings up the start page's root frame and announces it to other processes. Initialize checks the
 * environment, packs it with a strategy factory into a ViewEnvironment, makes the view and then
 * publishes the window handle under an instance name. The existence of view_ is the state the
 * other calls depend on: until Initialize has made it, they return SO_SUCCESS_1. The view uses
 * callbacks into this frame, so the frame has to stay in place while the view lives.
 */
#include "GettingStartedFrame.h"

#include <charsetkit/Strings.h>
#include <platform/IgnoreError.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <win/InstanceFolder.h>
#include <win/WinException.h>

#include <cstdio>
#include <string_view>

namespace Welcomepane {

namespace {

namespace abi = ui_engine_abi;

} // namespace

// The registry takes ownership of the archive. The flag is set only after that, so an archive that
// could not be read is tried again on the next call.
bool RegisterResources(uiengine::ResourceRegistry& engine)
{
    // One flag per loaded module, as the archive is the module's own.
    static bool registered = false;
    if (registered)
        return true;
    auto archive = uiengine::ResourceArchive::FromZip(std::string_view(reinterpret_cast<const char*>(kResourceArchive),
        kResourceArchiveSize));
    if (!archive)
        return false;
    engine.Register(std::move(archive));
    registered = true;
    return true;
}

std::u16string GettingStartedInstanceName(const std::u16string& product, uint32_t sessionId)
{
    // The desktop program's getting-started kind builds the same name.
    return WinCommon::BuildInstanceName(product, u"GettingStarted", sessionId);
}

void GettingStartedFrame::Log(int level, const std::string& line) const
{
    // A line that cannot be made or written is dropped; the step goes on.
    try {
        if (env_.log)
            env_.log(level, line);
    } catch (const std::exception&) {
        platform::IgnoreError("a log line that cannot be written does not stop the start page");
    }
}

int32_t GettingStartedFrame::Initialize(const void* context)
{
    if (context == nullptr)
        return SO_BAD_PARAMETER;
    // Close leaves view_ in place, so a frame that was closed still answers with this code and
    // cannot be initialised again.
    if (view_)
        return kAlreadyInitialized;
    if (env_.brand == nullptr)
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "GettingStartedFrame::Initialize",
            __FILE__, __LINE__);
    if (env_.brand->productName.empty())
        return SO_SUCCESS_1;
    // A name that cannot be converted becomes empty, and GettingStartedTitle then uses the
    // translated word alone.
    const std::u16string product = charsetkit::Utf16(env_.brand->productName).value_or(std::u16string());
    // Without a translation service the English source text is used as it stands. The lambda reads
    // env_ through this.
    const Translator translate = [this](const std::string& key, const std::string& source) {
        return env_.translate ? env_.translate(key, source) : source;
    };

    // The view: archive, strategy and its placement, window, page.
    ViewEnvironment view;
    view.engine = env_.engine;
    view.registerResources = env_.registerResources;
    view.translate = translate;
    view.brand = env_.brand;
    view.showAtStart = env_.showAtStart;
    view.log = env_.log;
    const std::optional<std::u16string> savedPosition = env_.savedPosition;
    // Run by the view when it needs the strategy. The position is set on the new strategy before
    // it is returned, so the window is created in its place and does not have to be moved there.
    view.makeStrategy = [product, translate, savedPosition] {
        SODetails::BasicServiceObjectPtr strategy = NewGettingStartedStrategy(GettingStartedTitle(product,
            charsetkit::Utf16(translate("", "Getting Started")).value_or(std::u16string())));
        std::optional<uiengine::Rect> saved;
        if (savedPosition)
            saved = ParseMainFramePosition(*savedPosition);
        PlaceBeforeCreation(StrategyOf(strategy.get()), saved, uiengine::ProcessWindows());
        return strategy;
    };
    // If the constructor throws, view_ stays empty and Initialize can be called again.
    view_ = std::make_unique<GettingStartedView>(std::move(view));
    if (env_.frameObject != nullptr)
        view_->RegisterObject(SODetails::HashName("UIRootFrame"), env_.frameObject);

    // Publication: a failure leaves the window up, only the record is missing.
    const std::u16string instance = GettingStartedInstanceName(product, env_.sessionId);
    Log(4, "Updating " + charsetkit::Utf8Replacing(instance) + " application shared information ...");
    try {
        // Comes after the view because the record needs its window handle.
        if (env_.publish)
            env_.publish(instance, view_->WindowHandle());
    } catch (const WinCommon::WinException& error) {
        Log(1,
            "Fail to get access to \"" + charsetkit::Utf8Replacing(instance) + "\" application kernel objects. "
                + error.what());
    } catch (const WinCommon::Exception& error) {
        // The instance layer opens and writes in one step here, so a runtime
        // folder that is not the user's own is a failure to get the kernel
        // objects as well.
        Log(1,
            "Fail to get access to \"" + charsetkit::Utf8Replacing(instance) + "\" application kernel objects. "
                + error.what());
    }
    return SO_OK;
}

int32_t GettingStartedFrame::Show()
{
    if (!view_)
        return SO_SUCCESS_1;
    if (ServiceObject* window = view_->window())
        abi::window::Show(window);
    return SO_OK;
}

// Asks the engine window to close but keeps the view, so the getters go on working with it.
int32_t GettingStartedFrame::Close()
{
    if (!view_)
        return SO_SUCCESS_1;
    if (ServiceObject* window = view_->window())
        abi::window::Close(window, 1u);
    return SO_OK;
}

int32_t GettingStartedFrame::GetWindowHandle(uint32_t* out) const
{
    if (out == nullptr)
        return SO_BAD_PARAMETER;
    if (!view_)
        return SO_SUCCESS_1;
    *out = view_->WindowHandle();
    return SO_OK;
}

// Share takes an additional reference and Detach hands it to the caller, so the view's own
// reference is untouched.
int32_t GettingStartedFrame::GetUIWndPtr(ServiceObject** out) const
{
    if (out == nullptr)
        return SO_BAD_PARAMETER;
    if (!view_)
        return SO_SUCCESS_1;
    *out = SODetails::BasicServiceObjectPtr::Share(view_->window()).Detach();
    return SO_OK;
}

} // namespace Welcomepane
