// The lifecycle of the kinds with a user interface: AppBase's steps, the
// UI service held from start-up to the end of its message loop, the user's
// settings, and the UI's events around the loop. Such a kind always ends
// with status 0.
#pragma once
#include <app-lib/AppBase.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/UIFrameSlots.h>

#include <thread>

template <class Kind, class Options>
class AppUIBase : public AppBase<Kind, Options> {
    using Base = AppBase<Kind, Options>;

public:
    using Base::Base;

    int Execute()
    {
        this->exitRequested_.store(0);
        this->Guarded([&] {
            this->Self().UIInit();
            if (!this->ExitRequested()) {
                Run();
                this->Self().OnUIIsFinished();
                uiService_.Reset();
            }
        });
        this->Self().UICleanup();
        return 0;
    }

    ServiceObject* UIService() const { return uiService_.get(); }

public:
    // Holds "UIService"; none is a critical error.
    void InitUIService()
    {
        SODetails::BasicServiceObjectPtr service = SP::QueryServiceObject("UIService");
        uiService_ = std::move(service);
        if (this->ExitRequested()) {
            return;
        }
        if (!uiService_) {
            throw ServiceObjectException(0x10005, u"Fail to query UIService!", "AppUIBase::InitUIService", __FILE__,
                __LINE__);
        }
    }

    // The UI's message loop; returns when the UI has finished.
    void Run()
    {
        if (uiService_) {
            ui_abi::service::MessageLoop(uiService_.get(), 1);
        }
        std::this_thread::yield();
    }

    bool LoadUserSettings(const AppHost::SplashText& splash)
    {
        return AppHost::LoadUserSettings(this->exitRequested_, CommandLinePointer(), splash);
    }

    void OnUIIsInitialized()
    {
        if (this->ExitRequested()) {
            return;
        }
        APP_LOG(u"Application UI is initialized", LoggerClient::kInformation);
        if (!this->ExitRequested()) {
            AppHost::SendEvent(AppHost::HostEvent::UIIsInitialized);
        }
    }

    void OnUIIsFinished()
    {
        APP_LOG(u"Application UI is finished", LoggerClient::kInformation);
        AppHost::SendEvent(AppHost::HostEvent::UIIsFinished);
    }

    // Hooks of the UI shutdown's first part.
    void DeInitPluginsStep() {}
    void SaveUserSettings() {}

    void UICleanup()
    {
        try {
            this->Self().DeInitPluginsStep();
            APP_LOG(u"Application is finishing ...", LoggerClient::kInformation);
            AppHost::SendEvent(AppHost::HostEvent::UIAppIsCleaningUp);
            this->Self().SaveUserSettings();
        } catch (...) {
            AppHost::ReportCleanupError();
        }
        this->Cleanup();
    }

    // The UI kinds write to the product's log file.
    static constexpr const char* kLoggerImplementation = "FileLogger";
    std::string CrashLogFile() const { return AppHost::ProductLogFile(); }

public:
    const AppExecOptions* CommandLinePointer() const
    {
        if constexpr (std::is_same_v<Options, AppExecOptions>) {
            return &this->CommandLine();
        } else {
            return nullptr;
        }
    }

    SODetails::BasicServiceObjectPtr uiService_;
};
