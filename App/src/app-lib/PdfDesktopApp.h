// The desktop kind: the PDF user interface over the outside "UIService".
// Until the single-instance guard exists every run is a first instance.
#pragma once
#include <app-lib/AppUIBase.h>
#include <app-lib/internal/ZURAInitializerImpl.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <ui/UIService.h>

#include <memory>
#include <string>

class PdfDesktopApp : public AppUIBase<PdfDesktopApp, AppExecOptions> {
public:
    static constexpr const char16_t* kCrashTitleSuffix = u" Desktop";

    explicit PdfDesktopApp(std::shared_ptr<AppExecOptions> options);
    ~PdfDesktopApp();

    // Start-up in the lifecycle's order.
    void UIInit();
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

    // Passes a text to the splash; nothing without a splash.
    void SetSplashText(const std::u16string& text);

private:
    AppHost::SplashText SplashSetter();
    bool NoPlugins() const { return CommandLine().Has("no-plugins"); }

    SODetails::BasicServiceObjectPtr splashModel_;
    ui_abi::FrameHandle splashFrame_ = 0;
    std::unique_ptr<ZURAInitializer> core_;
};
