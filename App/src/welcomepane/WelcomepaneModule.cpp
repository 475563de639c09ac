// The welcomepane module: the "WelcomepaneFrameFactory" service object, the
// start-page root frames it hands out, the export by which the module's
// resource archive is handed to the UI engine, and the resource lookup the
// engine asks for that archive.
#include "GettingStartedFrame.h"

#include <uiengine-service/EngineService.h>

#include <charsetkit/Strings.h>
#include <service-common/EntryCall.h>
#include <service-common/Registration.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/BrandSlots.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/Options.h>
#include <support-proxy/Settings.h>
#include <support-proxy/UIFrameSlots.h>
#include <win/InstanceFolder.h>
#include <win/SingleAppGuard.h>
#include <win/SingleAppSharedData.h>
#include <support-proxy/WinServicesSlots.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

constexpr std::u16string_view kResourceName = u"UI_RESOURCES";
constexpr std::u16string_view kResourceType = u"UI_HTML_RESOURCES_ZIP_ARCHIVE";

bool gResourcesRegistered = false;

// Lines go to the "Logger" service; failures (level 1) also to standard
// error, where the desktop program would show a message.
void Log(int level, const std::string& line)
{
    LoggerClient::Instance().Log(line.c_str(), level, __FILE__, __LINE__, "Welcomepane");
    if (level == LoggerClient::kFailure)
        std::fprintf(stderr, "welcomepane: %s\n", line.c_str());
}

SODetails::BasicServiceObjectPtr QueryOptional(const char* name)
{
    try {
        return SP::QueryServiceObject(name);
    } catch (const ServiceObjectException& e) {
        // Callers go on without the service (the start page's own rules).
        Log(LoggerClient::kVerbose, std::string("No ") + name + " service object: " + e.what());
        return {};
    }
}

} // namespace

extern "C" {

SL_EXPORT int32_t SL_STDCALL FindModuleResource(const char16_t* name, const char16_t* type, const void** data,
    size_t* size)
{
    if (name == nullptr || type == nullptr || data == nullptr || size == nullptr)
        return SO_BAD_PARAMETER;
    if (name != kResourceName || type != kResourceType)
        return SO_NOT_FOUND;
    *data = Welcomepane::kResourceArchive;
    *size = Welcomepane::kResourceArchiveSize;
    return SO_OK;
}

// Hands the module's archive to the engine once; a later call does nothing.
SL_EXPORT int32_t SL_STDCALL RegisterResources(ServiceObject* engine)
{
    if (engine == nullptr)
        return SO_BAD_PARAMETER;
    if (gResourcesRegistered)
        return SO_OK;
    SODetails::BasicServiceObjectPtr archive;
    const auto loaded = SODetails::CallEntryIfPresent<uiengine::engine::LoadArchiveFn>(engine,
        uiengine::engine::kLoadArchive, reinterpret_cast<const void*>(&FindModuleResource), kResourceName.data(),
        kResourceType.data(), archive.Receive());
    if (!loaded)
        return SO_OK;
    if (!archive)
        return SO_OK; // not found: a later call tries again
    SODetails::CallEntryIfPresent<uiengine::engine::RegisterArchiveFn>(engine, uiengine::engine::kRegisterArchive,
        archive.get());
    gResourcesRegistered = true;
    return SO_OK;
}

} // extern "C"

namespace Welcomepane {

namespace {

const std::u16string& ProductName(int32_t* status)
{
    static const std::u16string none;
    SODetails::BasicServiceObjectPtr brand = QueryOptional("Brand");
    if (!brand)
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "GettingStartedFrame::Initialize",
            __FILE__, __LINE__);
    const char16_t* text = nullptr;
    const auto result =
        SODetails::CallEntryIfPresent<brand_slots::GetProductNameFn>(brand.get(), brand_slots::kGetProductName, &text);
    *status = result.value_or(SO_SUCCESS_1);
    if (*status != SO_OK || text == nullptr) {
        if (*status == SO_OK)
            *status = SO_SUCCESS_1;
        return none;
    }
    // Asked once and kept for the life of the module.
    static const std::u16string product = text;
    return product;
}

// The locale manager's translation: of the key with the source text as the
// default, or of the source text without a key. The holder raises when
// atom's storage is gone.
std::string Translate(const std::string& key, const std::string& source)
{
    const SP::LocaleManagerHolder& locale = SP::LocaleManagerHolder::Instance();
    if (key.empty())
        return Charsetkit::Utf16ToUtf8(locale.Translate(Charsetkit::Utf8ToUtf16(source)));
    const std::u16string wide = Charsetkit::Utf8ToUtf16(key);
    const std::u16string translated = locale.Translate(wide);
    return translated.empty() || translated == wide ? source : Charsetkit::Utf16ToUtf8(translated);
}

// The user's name through "SLWinServices"; empty (and a level-2 line) when
// it cannot be had.
std::u16string CurrentUserName()
{
    try {
        SODetails::BasicServiceObjectPtr services = QueryOptional(slwin::kServiceName);
        if (!services) {
            Log(2, "Query to SLWinServices failed.");
            return {};
        }
        SODetails::BasicServiceObjectPtr user;
        SODetails::CallEntryIfPresent<slwin::GetCurrentUserInfoFn>(services.get(), slwin::kGetCurrentUserInfo,
            user.Receive());
        if (!user) {
            Log(2, "Query to SLCurrentUserInfo failed.");
            return {};
        }
        const char16_t* name = nullptr;
        SODetails::CallEntryIfPresent<slwin::current_user::GetUserNameFn>(user.get(), slwin::current_user::kGetUserName,
            &name);
        if (name == nullptr || *name == 0) {
            Log(2, "Query to current user name failed. Reason: empty name.");
            return {};
        }
        return std::u16string(name).substr(0, 260);
    } catch (const ServiceObjectException& e) {
        Log(2,
            std::string("Query to current user name failed. Reason: exception catched. message: '") + e.what()
                + "', error code: '" + std::to_string(e.Code()) + "'");
    } catch (const std::exception& e) {
        Log(2,
            std::string("Query to current user name failed. Reason: exception catched. message: '") + e.what() + "'");
    }
    return {};
}

// Writes the start page's record into the instance's shared data and sets
// the instance's started flag. The desktop program's getting-started kind
// holds the same objects while it runs; this process's own handles are
// closed again at once.
void Publish(const std::u16string& product, const std::u16string& instance, uint32_t window)
{
    WinCommon::AppGettingStartedData record;
    record.SessionId = WinCommon::LoginSessionId();
    record.ProcessId = static_cast<uint32_t>(::getpid());
    record.ThreadId = static_cast<uint32_t>(::syscall(SYS_gettid));
    record.Window = window;
    record.SetUser(CurrentUserName());
    record.SetStartTimeNow();
    char line[512];
    std::snprintf(line, sizeof line,
        "Updating %s application (User:%s SessionID:%04u ProcessID:%04u HWND:0x%08x) kernel objects ...",
        charsetkit::Utf8Replacing(instance).c_str(), charsetkit::Utf8Replacing(record.User()).c_str(), record.SessionId,
        record.ProcessId, window);
    Log(4, line);
    const std::string folder = WinCommon::InstanceFolder(product);
    WinCommon::SingleAppSharedData<WinCommon::AppGettingStartedData> data(folder, instance);
    data.Write(record);
    WinCommon::SingleAppGuard guard(folder, instance);
    Log(4, "Setting " + charsetkit::Utf8Replacing(instance) + " application started flag ...");
    guard.Started();
    // The window-message filter does not exist on this system: the step
    // that lets other processes bring the window forward is left out.
}

class FrameImpl {
public:
    void AttachServiceObject(ServiceObject* self) { self_ = self; }

    int32_t PushParam(const char*, const void*) { return SO_SUCCESS_1; }

    int32_t Initialize(const ui_abi::RootFrameInitCtx* context)
    {
        if (context == nullptr)
            return SO_BAD_PARAMETER;
        if (frame_ && frame_->view() != nullptr)
            return kAlreadyInitialized;
        int32_t status = SO_OK;
        const std::u16string& product = ProductName(&status);
        if (status != SO_OK)
            return status;

        auto& option = __TypeSettingOptions::Instance().General.ShowGettingStartedatStart;
        brand_ = BrandTexts{charsetkit::Utf8Replacing(product), charsetkit::Utf8Replacing(product), "", ""};
        engine_ = QueryOptional("UIEngine");
        FrameEnvironment env;
        env.engine = engine_.get();
        env.registerResources = [](ServiceObject* engine) { ::RegisterResources(engine); };
        env.brand = &brand_;
        env.showAtStart = &option;
        env.sessionId = WinCommon::LoginSessionId();
        env.translate = Translate;
        env.log = Log;
        env.frameObject = self_;
        try {
            auto view = Settings::OpenApplicationRoot()->GetNode(u"View");
            if (view && view->IsValueExists(u"Position"))
                env.savedPosition = view->GetString(u"Position");
        } catch (const std::exception& e) {
            Log(2, std::string("Can't load previous main frame positions: ") + e.what());
        }
        env.publish = [product](const std::u16string& instance, uint32_t window) {
            Publish(product, instance, window);
        };
        frame_ = std::make_unique<GettingStartedFrame>(std::move(env));
        return frame_->Initialize(context);
    }

    int32_t GetUIWndPtr(ServiceObject** out)
    {
        if (out == nullptr)
            return SO_BAD_PARAMETER;
        return frame_ ? frame_->GetUIWndPtr(out) : SO_SUCCESS_1;
    }

    int32_t GetWindowHandle(uint32_t* out)
    {
        if (out == nullptr)
            return SO_BAD_PARAMETER;
        return frame_ ? frame_->GetWindowHandle(out) : SO_SUCCESS_1;
    }

    int32_t Show() { return frame_ ? frame_->Show() : SO_SUCCESS_1; }
    int32_t Close() { return frame_ ? frame_->Close() : SO_SUCCESS_1; }

    int32_t GetModel(ServiceObject** model)
    {
        if (model != nullptr)
            *model = nullptr;
        return SO_SUCCESS_1;
    }

private:
    ServiceObject* self_ = nullptr;
    SODetails::BasicServiceObjectPtr engine_;
    BrandTexts brand_;
    std::unique_ptr<GettingStartedFrame> frame_;
};

using FrameObject = SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame::Interface<FrameImpl>, FrameImpl>;
static_assert(FrameObject::Interface::tableSize == ui_abi::root_frame::kTableSize);

class FactoryImpl {
public:
    int32_t Create(ServiceObject** frame)
    {
        if (frame == nullptr)
            return SO_BAD_PARAMETER;
        *frame = FrameObject::Create().Detach();
        return SO_OK;
    }
    int32_t PushParam(const char*, const void*) { return SO_SUCCESS_1; }
};

using FactoryObject =
    SODetails::ServiceObjectCppTheConcrete<ui_abi::root_frame_factory::Interface<FactoryImpl>, FactoryImpl>;

static_assert(FactoryObject::Interface::tableSize == ui_abi::root_frame_factory::kTableSize);
static_assert(FrameObject::Interface::tableSize == 28);

SODetails::BasicServiceObjectPtr MakeFactory()
{
    // The archive is registered before the first factory exists.
    try {
        if (SODetails::BasicServiceObjectPtr engine = QueryOptional("UIEngine"))
            ::RegisterResources(engine.get());
    } catch (const std::exception& e) {
        Log(2, std::string("Fail to register the start page's resources: ") + e.what());
    }
    return FactoryObject::Create();
}

} // namespace

} // namespace Welcomepane

SO_REGISTER_FACTORY("WelcomepaneFrameFactory", &Welcomepane::MakeFactory);
