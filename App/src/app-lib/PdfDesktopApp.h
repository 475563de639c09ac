// The desktop kind: the PDF user interface over the outside "UIService",
// one instance per user and login session (multi-document form) or per
// shown document (single-document form).
#pragma once
#include <app-lib/AppUIBase.h>
#include <app-lib/internal/ZURAInitializerImpl.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <ui/UIService.h>

#include <win/SingleAppGuard.h>
#include <win/SingleAppSharedData.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class PdfDesktopApp : public AppUIBase<PdfDesktopApp, AppExecOptions> {
public:
    static constexpr const char16_t* kCrashTitleSuffix = u" Desktop";

    explicit PdfDesktopApp(std::shared_ptr<AppExecOptions> options);
    ~PdfDesktopApp();

    // How long a later instance waits for the first one to be ready.
    static constexpr std::chrono::milliseconds kInstanceWait{30000};

    // Start-up in the lifecycle's order.
    void UIInit();
    void OnAppBegin();
    void CheckLaunchPermissions();
    void SetupSplash();
    void PreloadModules();
    void InitZURA();
    void SetupTheUI();
    void CloseSplash();

    // Shutdown hooks.
    void DeInitPluginsStep();
    void DestroyCore();
    void ForgetCachedAddresses();
    void UnloadPluginsStep();
    void OnUIIsFinished();

    // Passes a text to the splash; nothing without a splash.
    void SetSplashText(const std::u16string& text);

private:
    void CheckPreviousMdiInstance();
    void CheckPreviousSdiInstance();
    // Builds the guard and the record of the form; raises (logged) when the
    // instance's objects cannot be made or trusted.
    template <class Record>
    void MakeInstanceObjects(std::unique_ptr<WinCommon::SingleAppSharedData<Record>>& data, const char16_t* form);
    template <class Record>
    void PublishFirstRecord(WinCommon::SingleAppSharedData<Record>& data);
    // Waits for the first instance; false (logged and shown) when it did
    // not become ready.
    template <class Record>
    bool WaitForPreviousInstance(const WinCommon::SingleAppSharedData<Record>& data, Record& record, bool sdi);
    std::vector<std::u16string> CommandLineFiles() const;

    AppHost::SplashText SplashSetter();
    bool NoPlugins() const { return CommandLine().Has("no-plugins"); }

    SODetails::BasicServiceObjectPtr splashModel_;
    ui_abi::FrameHandle splashFrame_ = 0;
    std::unique_ptr<ZURAInitializer> core_;

    int32_t docInterface_ = 0;
    std::u16string instanceName_;
    std::string instanceFolder_;
    std::unique_ptr<WinCommon::SingleAppGuard> guard_;
    std::unique_ptr<WinCommon::SingleAppSharedData<WinCommon::AppMdiData>> mdiData_;
    std::unique_ptr<WinCommon::SingleAppSharedData<WinCommon::AppSdiData>> sdiData_;
};
