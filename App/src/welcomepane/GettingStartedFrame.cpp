#include "GettingStartedFrame.h"

#include <charsetkit/Strings.h>
#include <win/InstanceFolder.h>
#include <win/WinException.h>

#include <cstdio>
#include <string_view>

namespace Welcomepane {

namespace {

std::string ToUtf8(const std::u16string& s)
{
    std::string out;
    charsetkit::Utf16ToUtf8(s, &out);
    return out;
}

std::u16string ToUtf16(const std::string& s)
{
    std::u16string out;
    charsetkit::Utf8ToUtf16(s, &out);
    return out;
}

} // namespace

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

GettingStartedFrame::~GettingStartedFrame()
{
    handler_.reset();
    if (window_ != 0 && env_.windows != nullptr)
        env_.windows->DestroyWindow(window_);
}

void GettingStartedFrame::Log(int level, const std::string& line) const
{
    if (env_.log)
        env_.log(level, line);
}

int32_t GettingStartedFrame::Initialize(const void* context)
{
    if (context == nullptr)
        return kBadArgument;
    if (page_)
        return kAlreadyInitialized;
    if (env_.brand == nullptr)
        return kNotFound; // "Not initialized"
    if (env_.brand->productName.empty())
        return kFalse;
    if (env_.windows == nullptr || env_.resources == nullptr || env_.showAtStart == nullptr)
        return kBadArgument;
    const std::u16string product = ToUtf16(env_.brand->productName);
    auto translate = [&](const std::string& key, const std::string& source) {
        return env_.translate ? env_.translate(key, source) : source;
    };

    // The view: archive, strategy, placement, window, page.
    if (!env_.resourcesRegistered)
        RegisterResources(*env_.resources);
    GettingStartedUIWndCreationStrategy strategy;
    strategy.title = GettingStartedTitle(product, ToUtf16(translate("", "Getting Started")));
    std::optional<uiengine::Rect> saved;
    if (env_.savedPosition)
        saved = ParseMainFramePosition(*env_.savedPosition);
    PlaceBeforeCreation(strategy, saved, *env_.windows);
    strategy.Register(*env_.windows);
    window_ = strategy.Create(*env_.windows);
    if (window_ == 0)
        return kStdException;
    strategy.SetDefaultPosition(*env_.windows, window_, 800, 600);
    auto html = env_.resources->Resolve(kPagePath);
    page_ = html ? uiengine::Document::Parse(*html) : nullptr;
    if (!page_) {
        Log(1, std::string("Fail to initialize view for resource ") + kPagePath + " because the page cannot be read");
        env_.windows->DestroyWindow(window_);
        window_ = 0;
        return kStdException;
    }
    TranslatePage(*page_, translate);
    FillBrandVariables(*page_, *env_.brand);
    const std::string title = PageTitle(*page_, env_.brand->productName);
    if (!title.empty())
        env_.windows->SetTitle(window_, ToUtf16(title));
    handler_ = std::make_unique<GettingStartedHandler>(*page_, *env_.windows, window_, *env_.showAtStart);
    handler_->Attached();

    // Publication: a failure leaves the window up, only the record is missing.
    const std::u16string instance = GettingStartedInstanceName(product, env_.sessionId);
    Log(4, "Updating " + ToUtf8(instance) + " application shared information ...");
    try {
        if (env_.publish)
            env_.publish(instance, window_);
    } catch (const WinCommon::Exception& error) {
        // The instance layer opens and writes in one step here, so every
        // failure of it (a system error, or a runtime folder that is not the
        // user's own) is a failure to get the kernel objects.
        Log(1, "Fail to get access to \"" + ToUtf8(instance) + "\" application kernel objects. " + error.what());
    }
    return kOk;
}

void GettingStartedFrame::Retranslate()
{
    if (page_)
        TranslatePage(*page_, [&](const std::string& key, const std::string& source) {
            return env_.translate ? env_.translate(key, source) : source;
        });
}

int32_t GettingStartedFrame::Show()
{
    if (!page_)
        return kFalse;
    env_.windows->Show(window_);
    return kOk;
}

int32_t GettingStartedFrame::Close()
{
    if (!page_)
        return kFalse;
    env_.windows->DestroyWindow(window_);
    window_ = 0;
    return kOk;
}

int32_t GettingStartedFrame::GetWindowHandle(uint32_t* out) const
{
    if (out == nullptr)
        return kBadArgument;
    if (!page_)
        return kFalse;
    *out = window_;
    return kOk;
}

} // namespace Welcomepane
