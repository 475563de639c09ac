// The start page and the updater: one window each on the UI lifecycle, one
// instance per user and login session. A later instance waits a while for
// the first one to be ready and then ends without a window.
#pragma once
#include <app-lib/AppUIBase.h>

#include <win/SingleAppGuard.h>
#include <win/SingleAppSharedData.h>
#include <win/WinException.h>

#include <chrono>
#include <memory>
#include <string>

namespace AppHost {
// Logs and shows why the instance objects cannot be used.
void ReportInstanceObjectsFailure(const std::u16string& instanceName, const std::string& message);
void LogInstanceWaitFailure(const std::u16string& instanceName);
void LogUnhandledInstanceFailure();
std::u16string InstanceNameFor(const char16_t* kindWord, uint32_t session);
std::string ProductInstanceFolder();
// Removes the instance folder when the instance left it empty.
void RemoveInstanceFolder(const std::string& folder);
} // namespace AppHost

template <class Kind, class Record>
class SingleWindowApp : public AppUIBase<Kind, AppExecOptions> {
    using Base = AppUIBase<Kind, AppExecOptions>;

public:
    static constexpr std::chrono::milliseconds kInstanceWait{10000};

    using Base::Base;
    ~SingleWindowApp()
    {
        guard_.reset();
        data_.reset();
        AppHost::RemoveInstanceFolder(folder_);
    }

    void UIInit()
    {
        const auto steps = {
            +[](Kind& app) { app.Init(); },
            +[](Kind& app) { app.InitUIService(); },
            +[](Kind& app) { app.LoadKindSettings(); },
            +[](Kind& app) { app.SetupTheUI(); },
            +[](Kind& app) { app.OnUIIsInitialized(); },
        };
        for (auto step : steps) {
            if (this->ExitRequested()) {
                return;
            }
            step(this->Self());
        }
    }

    void OnAppBegin()
    {
        instanceName_ = AppHost::InstanceNameFor(Kind::kKindWord, this->SessionId());
        try {
            guard_.reset();
            data_.reset();
            folder_ = AppHost::ProductInstanceFolder();
            guard_ = std::make_unique<WinCommon::SingleAppGuard>(folder_, instanceName_);
            data_ = std::make_unique<WinCommon::SingleAppSharedData<Record>>(folder_, instanceName_);
            // The first instance writes nothing: its window publishes the
            // record and sets the flag once it exists.
            if (guard_->AlreadyExists()) {
                if (guard_->Wait(kInstanceWait) == WinCommon::SingleAppGuard::WaitResult::Signalled) {
                    this->RequestExit();
                } else {
                    AppHost::LogInstanceWaitFailure(instanceName_);
                }
            }
        } catch (const WinCommon::Exception& error) {
            AppHost::ReportInstanceObjectsFailure(instanceName_, error.Message());
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        } catch (const std::exception& error) {
            LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
        } catch (...) {
            AppHost::LogUnhandledInstanceFailure();
        }
        APP_LOG(u"Application is initializing", LoggerClient::kInformation);
    }

    void SetupTheUI()
    {
        ServiceObject* service = this->UIService();
        SODetails::BasicServiceObjectPtr factory;
        Kind::GetFrameFactory(service, factory.Receive());
        this->Self().PushFactoryParams(factory.get());
        ui_abi::FrameHandle frame = 0;
        ui_abi::service::CreateFrame(service, factory.get(), &frame);
        ui_abi::service::ShowFrame(service, frame);
    }

    void OnUIIsFinished()
    {
        guard_.reset();
        data_.reset();
        Base::OnUIIsFinished();
    }

    void PushFactoryParams(ServiceObject*) {}

protected:
    std::u16string instanceName_;
    std::string folder_;
    std::unique_ptr<WinCommon::SingleAppGuard> guard_;
    std::unique_ptr<WinCommon::SingleAppSharedData<Record>> data_;
};

class GettingStartedApp : public SingleWindowApp<GettingStartedApp, WinCommon::AppGettingStartedData> {
public:
    static constexpr const char16_t* kCrashTitleSuffix = u" Getting Started";
    static constexpr const char16_t* kKindWord = u"GettingStarted";
    static constexpr auto& GetFrameFactory = ui_abi::service::StartPageFrameFactory;

    using SingleWindowApp::SingleWindowApp;
    // The start page reads the user's settings without the command line's
    // overrides.
    void LoadKindSettings() { AppHost::LoadUserSettings(exitRequested_, nullptr, {}); }
    bool SaveUserSettings();
};

class UpdaterApp : public SingleWindowApp<UpdaterApp, WinCommon::AppCheckUpdatesData> {
public:
    static constexpr const char16_t* kCrashTitleSuffix = u" Updater";
    static constexpr const char16_t* kKindWord = u"CheckUpdates";
    static constexpr auto& GetFrameFactory = ui_abi::service::UpdaterFrameFactory;

    using SingleWindowApp::SingleWindowApp;
    void LoadKindSettings() { LoadUserSettings({}); }
    void PushFactoryParams(ServiceObject* factory);
};
