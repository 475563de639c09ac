// The lifecycle every application kind runs: start-up steps in a fixed
// order, the kind's work and shutdown in a fixed order, with the host's
// events sent at fixed points. A kind derives from AppBase<Kind, Options>
// (or AppUIBase) and hides the hooks it has something for.
//
// The exit flag ends the lifecycle quietly: once raised, the remaining
// start-up steps and the work are skipped, and shutdown still runs.
#pragma once
#include <app-lib/AppExecOptions.h>
#include <app-lib/HostSteps.h>

#include <support-proxy/LoggerClient.h>

#include <atom/atom.h>
#include <platform/IgnoreError.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

template <class Kind, class Options>
class AppBase {
public:
    explicit AppBase(std::shared_ptr<Options> options)
        : processId_(static_cast<uint32_t>(getpid())), options_(std::move(options))
    {
    }
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    // A non-UI kind: Init, then Run unless stopped; its result is the exit
    // code. Cleanup runs outside the critical-error guard.
    int Execute()
    {
        exitRequested_.store(0);
        int code = 0;
        Guarded([&] {
            Self().Init();
            if (!ExitRequested()) {
                code = Self().Run();
            } else {
                code = stopCode_;
            }
        });
        Self().Cleanup();
        return code;
    }

    // `code` is the exit code of a non-UI kind stopped before its work.
    void RequestExit(int code = 0)
    {
        stopCode_ = code;
        exitRequested_.exchange(1);
    }
    bool ExitRequested() const { return AppHost::IsRaised(exitRequested_); }
    uint32_t SessionId() const { return sessionId_; }
    const Options& CommandLine() const { return *options_; }
    bool ConsoleAttached() const { return options_->ConsoleAttached(); }

public:
    // The steps every kind begins with.
    void Init()
    {
        if (ExitRequested()) {
            return;
        }
        if (!options_->Has("no-faultcatch")) {
            AppHost::InstallCrashHandler(Kind::kCrashTitleSuffix, Self().CrashLogFile());
        }
        if (ExitRequested()) {
            return;
        }
        std::optional<std::u16string> baseDirectory;
        if (options_->Has("sp-base-dir")) {
            baseDirectory = options_->GetWide("sp-base-dir");
        }
        AppHost::InitRootServiceProvider(ConsoleAttached() && options_->Has("verbose"), baseDirectory);
        AppHost::RegisterProcessServices(Kind::kLoggerImplementation);
        if (ExitRequested()) {
            return;
        }
        sessionId_ = AppHost::LoginSessionId();
        Self().OnAppBegin();
        if (ExitRequested()) {
            return;
        }
        std::optional<std::string> locale;
        if (options_->Has("locale")) {
            locale = options_->GetNarrow("locale");
        }
        AppHost::SetupLocale(locale);
    }

    // Hooks; a kind hides the ones it has work for.
    void OnAppBegin() { APP_LOG(u"Application is initializing", LoggerClient::kInformation); }
    int Run() { return 0; }
    std::string CrashLogFile() const { return {}; }
    void DestroyCore() {}
    void ForgetCachedAddresses() {}
    void UnloadPluginsStep() {}

    void OnAppEnd()
    {
        APP_LOG(u"Application is cleaning up ...", LoggerClient::kInformation);
        AppHost::SendEvent(AppHost::HostEvent::AppIsCleaningUp);
    }

    // The shutdown of every kind; false when its second part failed.
    bool Cleanup()
    {
        try {
            Self().OnAppEnd();
        } catch (...) {
            AppHost::ReportCleanupError();
        }
        try {
            Self().DestroyCore();
            Self().ForgetCachedAddresses();
            CleanupSingletonStaticDataStorage();
            Self().UnloadPluginsStep();
            AppHost::ReleaseLoggerAndProvider();
            return true;
        } catch (...) {
            platform::IgnoreError("the shutdown's last part has nothing left to report through");
            return false;
        }
    }

    // Runs start-up and work; what escapes is reported and rethrown, so that
    // no shutdown step runs after a critical error.
    template <class Work>
    void Guarded(Work&& work)
    {
        try {
            work();
        } catch (...) {
            AppHost::ReportCriticalError(ConsoleAttached());
            throw;
        }
    }

    Kind& Self() { return static_cast<Kind&>(*this); }

    AppHost::ExitFlag exitRequested_{0};
    int stopCode_ = 0;
    uint32_t sessionId_ = 0;
    const uint32_t processId_;
    std::shared_ptr<Options> options_;
};
