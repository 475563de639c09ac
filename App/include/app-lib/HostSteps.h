// The work of the lifecycle's steps that does not depend on the kind: the
// host's events, logging that never stops a step, the crash handler, the
// modules root, the locale, the user settings with the command line's
// overrides, the plug-in steps and the end of the service provider. The
// lifecycle templates call these between their reads of the exit flag.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class AppExecOptions;

namespace AppHost {

// The eight events of the host, in the order a complete desktop run sends
// them.
enum class HostEvent {
    UIIsInitialized,
    UIIsFinished,
    PluginsDeinitializing,
    PluginsDeinitialized,
    UIAppIsCleaningUp,
    AppIsCleaningUp,
    PluginsUnloading,
    PluginsUnloaded,
};
const char* HostEventName(HostEvent event);

// Sends {atom of the event, no object, no data} through the process
// signaler; nobody reads whether it was handled.
void SendEvent(HostEvent event);

// A line at `level` through the logger client; a failure to log is dropped.
void LogLine(const std::u16string& text, int32_t level, const char* file, int32_t line, const char* function);
#define APP_LOG(text, level) ::AppHost::LogLine((text), (level), __FILE__, __LINE__, __func__)

// The exit flag: raised once, read between steps.
using ExitFlag = std::atomic<uint8_t>;
inline bool IsRaised(const ExitFlag& flag)
{
    return const_cast<ExitFlag&>(flag).fetch_or(0) != 0;
}

// The splash text setter of the desktop kind; empty for the others, whose
// texts are translated and dropped.
using SplashText = std::function<void(const std::u16string&)>;
void ShowStepText(const SplashText& splash, const std::u16string& text);

// The product name followed by the kind's suffix as the crash handler's
// title; `logFile` (UTF-8, may be empty) also receives the report.
void InstallCrashHandler(const char16_t* suffix, const std::string& logFile);

// Names the logger the process writes through ("ConsoleLogger" or
// "FileLogger" as "Logger") and makes "TaskExecuter" one object per process.
void RegisterProcessServices(const char* loggerImplementation);
// The file the file logger writes to (made on its first line): the product's
// log under the XDG state folder; empty when there is none.
std::string ProductLogFile();
// The console logger of a tool kind keeps its lines, progress included, in
// the product's log file and shows on standard error only the errors the
// tool survives, so that a successful run prints nothing there; `verbose`
// (-v) shows every line on standard error as well. Without a state folder
// for the file the lines stay on standard error.
void KeepConsoleLogInFile(bool verbose);

// The modules root from `sp-base-dir`: a path that exists, normalised; a
// missing one is ignored. A refused root is raised.
// `verbose` names the step on standard output.
void InitRootServiceProvider(bool verbose, const std::optional<std::u16string>& baseDirectory);

// The login session of the process: the numeric XDG_SESSION_ID, else 0.
uint32_t LoginSessionId();

// Chooses and sets the locale through "LocaleManager"; false when setting it
// failed (logged).
bool SetupLocale(const std::optional<std::string>& requested);

// Reloads the options and applies the command line's overrides (none for a
// null command line). False when stopped by the flag or an override failed.
bool LoadUserSettings(const ExitFlag& exitFlag, const AppExecOptions* commandLine, const SplashText& splash);

// The plug-in steps through "PluginsManager".
bool LoadPlugins(const ExitFlag& exitFlag, bool noPlugins, const SplashText& splash);
bool InitPlugins(const ExitFlag& exitFlag, bool noPlugins, const SplashText& splash);
bool DeInitPlugins(bool noPlugins);
bool UnloadPlugins(bool noPlugins);

// The end of every kind: gives the logger and the signaler back, then ends
// the service provider.
void ReleaseLoggerAndProvider();

// Writes "Application critical error..." (when the console is attached) and
// logs the exception in flight; the caller rethrows it.
void ReportCriticalError(bool consoleAttached);

// Logs the exception in flight at level 1 during cleanup; the shutdown goes
// on.
void ReportCleanupError();

} // namespace AppHost
