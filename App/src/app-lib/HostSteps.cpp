/*
 * Holds the start-up and shutdown steps of a host program as free functions: crash handler,
 * service registration, modules folder, locale, user settings, plug-ins, final release and error
 * reports. The steps share no state of their own beyond the table of event atoms; they meet in
 * process-wide objects such as the logger client, the locale manager holder and the options.
 * Service registration has to precede the use of those services, and ReleaseLoggerAndProvider
 * belongs at the very end. Most start-up steps return a bool and look at an exit flag, so a start
 * can be broken off between them.
 */
#include <app-lib/AppExecOptions.h>
#include <app-lib/HostSteps.h>

#include <atom/atom.h>
#include <faultcatch/faultcatch.h>
#include <hubloader/hubloader.h>
#include <support-proxy/LoggerSlots.h>
#include <platform/IgnoreError.h>
#include <support-proxy/PluginsManagerSlots.h>
#include <services/Xdg.h>
#include <win/InstanceFolder.h>

#include <notification-service/NSEvent.h>
#include <notification-service/Signaler.h>
#include <service-common/EntryCall.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/LocaleManagerSlots.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/ModulesRoot.h>
#include <support-proxy/Options.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace AppHost {
namespace {

// HostEvent values index this table and the atoms built from it, so the names must stay in the
// order of that enumeration. A new event needs its name at the matching place and a larger array
// size.
constexpr std::array<const char*, 8> kEventNames{"UIIsInitialized", "UIIsFinished", "PluginsDeinitializing",
    "PluginsDeinitialized", "UIAppIsCleaningUp", "AppIsCleaningUp", "PluginsUnloading", "PluginsUnloaded"};

// The atoms of the host's events, resolved once when the program starts; a
// name that does not resolve keeps -1.
struct EventAtoms {
    std::array<int32_t, kEventNames.size()> atoms{};
    EventAtoms()
    {
        for (size_t index = 0; index < kEventNames.size(); ++index) {
            atoms[index] = -1;
            SLGetAtomFromString(kEventNames[index], &atoms[index]);
        }
    }
};
const EventAtoms kEventAtoms;

std::u16string Translate(const std::u16string& text)
{
    return SP::LocaleManagerHolder::Instance().Translate(text);
}

std::u16string Wide(const std::string& utf8)
{
    return Charsetkit::Utf8ToUtf16(utf8);
}

// The locale manager's answer to "is this locale available"; a failing call
// is logged and counts as no.
bool Confirms(ServiceObject* manager, const std::string& name)
{
    try {
        // Stays null when the manager lacks the entry, so an absent entry also counts as no. The
        // pointer alone decides; the call's status is not looked at.
        const void* locale = nullptr;
        SODetails::CallEntryIfPresent<locale_manager::IsLocaleAvailableFn>(manager, locale_manager::kIsLocaleAvailable,
            name.c_str(), &locale);
        return locale != nullptr;
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        return false;
    }
}

// Gives the manager's default locale, or an empty string when the entry is absent, the call fails
// or the manager does not confirm the name it has just given. SetupLocale then falls back to "en".
std::string DefaultLocaleName(ServiceObject* manager)
{
    constexpr uint32_t kCapacity = 32;
    if (SODetails::EntryAt<locale_manager::GetDefaultLocaleNameFn>(manager, locale_manager::kGetDefaultLocaleName)
        == nullptr) {
        return {};
    }
    try {
        char16_t buffer[kCapacity] = {};
        // Passed in as the buffer's capacity and read back as the name's length.
        uint32_t length = kCapacity;
        locale_manager::GetDefaultLocaleName(manager, buffer, &length);
        // The reported length is capped at 31, which keeps the read within the 32-element buffer:
        // "en-US" with length 5 is taken whole, and a reported 40 would be cut to 31.
        const std::string name = Charsetkit::WideToAcp(std::u16string(buffer, std::min(length, kCapacity - 1)));
        return Confirms(manager, name) ? name : std::string();
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        return {};
    }
}

// Expects low to be no greater than high. With the range 0 to 4, -3 gives 0 and 7 gives 4.
int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// The rows of the override table, in order.
void ApplyOverrides(const AppExecOptions& line)
{
    auto& options = __TypeSettingOptions::Instance();
    auto& general = options.General;
    auto& graphics = options.Graphics;
    // The reset takes precedence: given together with "ui-res-fs-mode" or "ui-res-root-dir", it
    // makes those two have no effect.
    if (line.Has("ui-res-reset")) {
        TypedValue::Set(general.UIResources_UseFilesystem, false);
        general.UIResources_UseFilesystem.Save();
    } else {
        if (line.Has("ui-res-fs-mode")) {
            TypedValue::Set(general.UIResources_UseFilesystem, true);
            general.UIResources_UseFilesystem.Save();
        }
        if (line.Has("ui-res-root-dir")) {
            TypedValue::Set(general.UIResources_RootDir, line.GetWide("ui-res-root-dir"));
            general.UIResources_RootDir.Save();
        }
    }
    if (line.Has("default-path")) {
        TypedValue::Set(general.DefaultPath, line.GetWide("default-path"));
    }
    if (line.Has("def-render")) {
        TypedValue::Set(graphics.NumDeferredRenderThreads, line.GetInt("def-render"));
    }
    if (line.Has("disable-gpu")) {
        TypedValue::Set(graphics.UseGPUAcceleratedGraphics, false);
    }
    if (line.Has("disable-ca")) {
        TypedValue::Set(graphics.ViewCornerAnimation, false);
    }
    if (line.Has("disable-if")) {
        TypedValue::Set(graphics.ImageFiltering, false);
    }
    if (line.Has("doc-interface")) {
        // 3 or more means several processes of single documents, not 2.
        const int32_t value = line.GetInt("doc-interface");
        TypedValue::Set(general.DocInterface, value < 0 ? 0 : (value > 2 ? 1 : value));
    }
    if (line.Has("doc-view")) {
        // Out-of-range numbers are pulled to the nearest end instead of refused: "doc-view" 9
        // becomes 4, and "page-view" 9 becomes 2.
        TypedValue::Set(options.Layout.ViewState, Clamp(line.GetInt("doc-view"), 0, 4));
    }
    if (line.Has("page-view")) {
        TypedValue::Set(options.Layout.PageView, Clamp(line.GetInt("page-view"), 0, 2));
    }
}

// Logs what a plug-in step raised: the framework's errors with their own
// text, others under the step's words.
void LogPluginFailure(const char16_t* words)
{
    try {
        throw;
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
    } catch (const std::exception& error) {
        LogLine(SODetails::FormatPositional(words, {Charsetkit::AcpToWide(error.what())}), LoggerClient::kError,
            __FILE__, __LINE__, __func__);
    }
}

SODetails::BasicServiceObjectPtr PluginsManager()
{
    return SP::QueryServiceObject("PluginsManager");
}

// The shutdown's plug-in steps: one entry between two events.
bool PluginShutdownStep(bool noPlugins, uint32_t entry, HostEvent before, HostEvent after, const char16_t* begin,
    const char16_t* done, const char16_t* failure)
{
    SendEvent(before);
    bool succeeded = false;
    if (!noPlugins) {
        APP_LOG(begin, LoggerClient::kInformation);
        SODetails::BasicServiceObjectPtr manager = PluginsManager();
        if (manager) {
            try {
                const auto status = SODetails::CallEntryIfPresent<plugins_abi::StepFn>(manager.get(), entry);
                succeeded = status.has_value() && *status == 0;
            } catch (...) {
                LogPluginFailure(failure);
            }
        }
    }
    APP_LOG(done, LoggerClient::kInformation);
    SendEvent(after);
    return succeeded;
}

} // namespace

const char* HostEventName(HostEvent event)
{
    return kEventNames[static_cast<size_t>(event)];
}

// The record carries just the event's atom; its two pointers are null. The signaler notifies
// through the process-wide object that ReleaseLoggerAndProvider releases, so events belong before
// that call.
void SendEvent(HostEvent event)
{
    NSEvent record{kEventAtoms.atoms[static_cast<size_t>(event)], nullptr, nullptr};
    ns::GlobalSignaler().Notify(&record);
}

// Takes the place in the source from the caller, so the log names the step and not this helper. A
// standard exception from the logger is swallowed.
void LogLine(const std::u16string& text, int32_t level, const char* file, int32_t line, const char* function)
{
    try {
        LoggerClient::Instance().Log(text, level, file, line, function);
    } catch (const std::exception&) {
        platform::IgnoreError("an informational line that cannot be logged does not stop the step");
    }
}

// Translates even without a splash callback, so the locale manager holder must be usable by now;
// LoadUserSettings creates it before its first text.
void ShowStepText(const SplashText& splash, const std::u16string& text)
{
    const std::u16string translated = Translate(text);
    if (splash) {
        splash(translated);
    }
}

// The title is the product name followed by the suffix, for example "Foo Commands" for the suffix
// " Commands". An empty log file, which is what ProductLogFile gives on failure, leaves the
// handler's own setting untouched.
void InstallCrashHandler(const char16_t* suffix, const std::string& logFile)
{
    const std::u16string title = BrandLibraryProductName() + suffix;
    SetHandler(title.c_str());
    if (!logFile.empty()) {
        SetLogFile(logFile.c_str());
    }
}

// Must run before the first query for "Logger", as in KeepConsoleLogInFile. The argument chooses
// the implementation that answers under that name, such as "ConsoleLogger".
void RegisterProcessServices(const char* loggerImplementation)
{
    ServiceProviderRegService("Logger", loggerImplementation, "logger.dll", "single", 0);
    // One executer object for the whole process: its notifications are the
    // object's own, and whoever watches the tasks that others hand to it
    // must see the same object.
    ServiceProviderRegService("TaskExecuter", "TaskExecuter", "jobrunner.dll", "single", 0);
}

// For a state folder /home/u/.local/state and a product "Foo" the result is
// /home/u/.local/state/Foo/Foo.log. It is empty when there is no state folder or the product's
// folder cannot be made private, and callers must then do without a file.
std::string ProductLogFile()
{
    const std::string product = Charsetkit::Utf16ToUtf8(BrandLibraryProductName());
    const std::string state = xdg::StateHome();
    if (state.empty()) {
        return {};
    }
    const std::string folder = xdg::JoinPath(state, product);
    if (!xdg::EnsurePrivateDirectory(folder)) {
        return {};
    }
    return xdg::JoinPath(folder, product + ".log");
}

// Sets the level before the file, so the file starts with the wanted detail. A missing logger, a
// missing folder or a framework error is no reason to stop: the program goes on with the log as it
// is.
void KeepConsoleLogInFile(bool verbose)
{
    try {
        SODetails::BasicServiceObjectPtr logger = SP::QueryServiceObject("Logger");
        if (!logger) {
            return;
        }
        const int32_t level = verbose ? logger_abi::kMaxLevel : static_cast<int32_t>(LoggerClient::kInformation);
        logger_abi::SetLevel(logger.get(), level);
        const std::string file = ProductLogFile();
        if (!file.empty()) {
            const std::u16string path = Charsetkit::Utf8ToUtf16(file);
            logger_abi::SetFile(logger.get(), path.c_str());
        }
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
    }
}

// Points the service provider at another modules folder. Without a base directory, or when that
// directory does not exist or cannot be examined, it returns quietly and the provider keeps the
// root it has. Services found through the provider depend on this, so it belongs ahead of the
// queries.
void InitRootServiceProvider(bool verbose, const std::optional<std::u16string>& baseDirectory)
{
    if (verbose) {
        std::cout << "initializing root service provider ..." << std::endl;
    }
    if (!baseDirectory) {
        return;
    }
    const std::filesystem::path path(Charsetkit::Utf16ToUtf8(*baseDirectory));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || status.type() == std::filesystem::file_type::not_found
        || status.type() == std::filesystem::file_type::none) {
        return;
    }
    // Normalising works on the text alone: /opt/foo/../bar becomes /opt/bar.
    const std::u16string directory = Wide(path.lexically_normal().string());
    // Called for its effect and not its value: the holder exists before the provider's root is
    // changed. ReleaseLoggerAndProvider does the same ahead of the cleanup.
    SP::ServiceProviderHolder::Instance();
    const int32_t result = ServiceProviderSetModulesRootDirectory(directory.c_str(), 0, 1, 1);
    if (result != 0) {
        SP::_CheckSetModulesRootDirectoryResult(result);
    }
}

uint32_t LoginSessionId()
{
    return WinCommon::LoginSessionId();
}

// Tries the requested locale, then the manager's default, then "en", and takes the first two only
// if the manager confirms them. A request for "xx" that is not available, with a default of "de",
// ends in "de". Without a manager the program runs untranslated and the answer is still true;
// false means that a framework call failed.
bool SetupLocale(const std::optional<std::string>& requested)
{
    try {
        SODetails::BasicServiceObjectPtr manager = SP::QueryServiceObject("LocaleManager");
        if (!manager) {
            return true;
        }
        std::string candidate;
        if (requested && Confirms(manager.get(), *requested)) {
            candidate = *requested;
        }
        if (candidate.empty()) {
            candidate = DefaultLocaleName(manager.get());
        }
        if (candidate.empty()) {
            // The last resort is not checked with the manager; if it cannot be set either,
            // SetLocale's error leads to false.
            candidate = "en";
        }
        locale_manager::SetLocale(manager.get(), candidate.c_str(), 0);
        return true;
    } catch (const ServiceObjectException& error) {
        LogLine(SODetails::FormatPositional(u"Fail to set global locale. %1%", {error.Message()}), LoggerClient::kError,
            __FILE__, __LINE__, __func__);
        return false;
    }
}

// Loads the stored options and then lays the command line over them. False means that an exit was
// asked for or the overrides failed; a failed load alone is logged and the step goes on. A null
// command line skips the overrides and counts as success.
bool LoadUserSettings(const ExitFlag& exitFlag, const AppExecOptions* commandLine, const SplashText& splash)
{
    if (IsRaised(exitFlag)) {
        return false;
    }
    try {
        // Creates the holder early, because the next text is translated through it. A failure here
        // is not logged but thrown to the caller under a fixed text, as the step cannot go on
        // without it.
        SP::LocaleManagerHolder::Instance();
    } catch (const std::exception&) {
        throw std::runtime_error("Fail to get atom singleton instance!");
    }
    ShowStepText(splash, u"Loading user settings ...");
    try {
        __TypeSettingOptions::Instance().LoadAll();
    } catch (const ServiceObjectException& error) {
        LogLine(SODetails::FormatPositional(u"Fail to load user settings. %1%", {error.Message()}),
            LoggerClient::kError, __FILE__, __LINE__, __func__);
    } catch (const std::exception& error) {
        LoggerClient::Instance().LogNarrow(std::string("Fail to load user settings. ") + error.what(),
            LoggerClient::kError, __FILE__, __LINE__, __func__);
    }
    if (IsRaised(exitFlag)) {
        return false;
    }
    if (commandLine == nullptr) {
        return true;
    }
    try {
        // Has to follow LoadAll, which would otherwise put the stored values back over the command
        // line's. An error part way leaves the overrides made so far in place.
        ApplyOverrides(*commandLine);
        return true;
    } catch (const ServiceObjectException& error) {
        LogLine(SODetails::FormatPositional(u"Fail to re-write user settings. %1%", {error.Message()}),
            LoggerClient::kError, __FILE__, __LINE__, __func__);
    } catch (const std::exception& error) {
        LoggerClient::Instance().LogNarrow(std::string("Fail to re-write user settings. ") + error.what(),
            LoggerClient::kError, __FILE__, __LINE__, __func__);
    }
    return false;
}

// True covers the cases with nothing to do as well: plug-ins switched off, no manager, or nothing
// pending. False means an exit was requested or the loading failed, and a failure has been logged
// by then.
bool LoadPlugins(const ExitFlag& exitFlag, bool noPlugins, const SplashText& splash)
{
    if (noPlugins) {
        return true;
    }
    if (IsRaised(exitFlag)) {
        return false;
    }
    APP_LOG(u"Loading plug-in modules ...", LoggerClient::kInformation);
    SODetails::BasicServiceObjectPtr manager = PluginsManager();
    if (!manager) {
        return true;
    }
    // The flag is read again after each call that may take time or run other code, so that an exit
    // asked for meanwhile stops the step before modules are loaded.
    if (IsRaised(exitFlag)) {
        return false;
    }
    try {
        // Filled by the manager and handed back to it in Load below; 0 means that nothing waits to
        // be loaded. An absent entry or a non-zero status is treated in the same way.
        uintptr_t pending = 0;
        const auto status =
            SODetails::CallEntryIfPresent<plugins_abi::PendingFn>(manager.get(), plugins_abi::kPending, &pending);
        if (!status.has_value() || *status != 0 || pending == 0) {
            return true;
        }
        if (IsRaised(exitFlag)) {
            return false;
        }
        ShowStepText(splash, u"Loading plug-in modules ...");
        if (IsRaised(exitFlag)) {
            return false;
        }
        plugins_abi::Load(manager.get(), pending, nullptr);
        return true;
    } catch (...) {
        LogPluginFailure(u"Fail to load plug-in modules. %1%");
        return false;
    }
}

// Works like LoadPlugins, with the same meaning of true and false, but does not ask what is
// pending: the manager's initialisation runs whenever there is a manager and no exit is requested.
bool InitPlugins(const ExitFlag& exitFlag, bool noPlugins, const SplashText& splash)
{
    if (noPlugins) {
        return true;
    }
    if (IsRaised(exitFlag)) {
        return false;
    }
    APP_LOG(u"Initializing plug-in modules ...", LoggerClient::kInformation);
    SODetails::BasicServiceObjectPtr manager = PluginsManager();
    if (!manager) {
        return true;
    }
    if (IsRaised(exitFlag)) {
        return false;
    }
    try {
        ShowStepText(splash, u"Initializing plug-in modules ...");
        if (IsRaised(exitFlag)) {
            return false;
        }
        plugins_abi::Initialize(manager.get());
        return true;
    } catch (...) {
        LogPluginFailure(u"Fail to initialize plug-in modules. %1%");
        return false;
    }
}

// The shutdown's counterpart of InitPlugins. It takes no exit flag, since the program is ending
// anyway and this work must not be cut short.
bool DeInitPlugins(bool noPlugins)
{
    return PluginShutdownStep(noPlugins, plugins_abi::kDeinitialize, HostEvent::PluginsDeinitializing,
        HostEvent::PluginsDeinitialized, u"Deinitializing plug-in modules ...",
        u"Plug-in modules have been deinitialized", u"Fail to de-initialize plug-in modules. %1%");
}

// Differs from DeInitPlugins in the entry, the events and the texts. Unloading goes after
// deinitialising, because the plug-ins' code has to be present while they wind up.
bool UnloadPlugins(bool noPlugins)
{
    return PluginShutdownStep(noPlugins, plugins_abi::kUnload, HostEvent::PluginsUnloading, HostEvent::PluginsUnloaded,
        u"Unloading plug-in modules ...", u"Plug-in modules have been unloaded",
        u"Fail to unload plug-in modules! %1%");
}

// The order matters: the logger client and the signaler let go of what they hold before the
// provider is cleaned up underneath them. LogLine and SendEvent work through these two objects, so
// log lines and events have to come before this call.
void ReleaseLoggerAndProvider()
{
    LoggerClient::Instance().Release();
    ns::GlobalSignaler().Release();
    SP::ServiceProviderHolder::Instance();
    ServiceProviderCleanup();
}

namespace {

// The error's text as one line on standard error.
std::string OneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

// Call it only inside a catch block, as the bare throw needs a current exception to sort by type.
// It reports and returns; the exception stays current in the caller's handler, which can then
// raise it again. Standard error is used just when a console is attached, while the log gets the
// error in either case.
void ReportCriticalError(bool consoleAttached)
{
    try {
        throw;
    } catch (const ServiceObjectException& error) {
        // The report has a try block of its own, so that a logger or a conversion that throws does
        // not take the place of the error being reported.
        try {
            if (consoleAttached) {
                std::cerr << "Application critical error: " << OneLine(Charsetkit::Utf16ToUtf8(error.Message()))
                          << std::endl;
            }
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        } catch (const std::exception&) {
            platform::IgnoreError("the critical error itself is rethrown by the caller");
        }
    } catch (const std::exception& error) {
        try {
            if (consoleAttached) {
                std::cerr << "Application critical error: " << OneLine(error.what()) << std::endl;
            }
            LoggerClient::Instance().LogNarrow(error.what(), LoggerClient::kFailure, __FILE__, __LINE__, __func__);
        } catch (const std::exception&) {
            platform::IgnoreError("the critical error itself is rethrown by the caller");
        }
    } catch (...) {
        try {
            if (consoleAttached) {
                std::cerr << "Application critical error!" << std::endl;
            }
            LogLine(u"Unhandled Critical Error!", LoggerClient::kFailure, __FILE__, __LINE__, __func__);
        } catch (const std::exception&) {
            platform::IgnoreError("the critical error itself is rethrown by the caller");
        }
    }
}

// Needs a current exception too, but writes to the log alone and leaves standard error out. It
// must run before ReleaseLoggerAndProvider, while the logger client is still in use.
void ReportCleanupError()
{
    try {
        throw;
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    } catch (const std::exception& error) {
        LogLine(SODetails::FormatPositional(u"Cleanup error! %1%", {Charsetkit::AcpToWide(error.what())}),
            LoggerClient::kFailure, __FILE__, __LINE__, __func__);
    } catch (...) {
        LogLine(u"Cleanup error!", LoggerClient::kFailure, __FILE__, __LINE__, __func__);
    }
}

} // namespace AppHost
