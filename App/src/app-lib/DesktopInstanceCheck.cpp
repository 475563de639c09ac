// The desktop kind's instance check: a later instance of the
// multi-document form hands its files to the first one and quits; a later
// instance of the single-document form brings forward the instances that
// already show its documents and quits when nothing is left to open.
#include "PdfDesktopApp.h"

#include <app-lib/AppExecOptions.h>

#include <win/InstanceChannel.h>
#include <win/InstanceFolder.h>
#include <win/SdiRegistry.h>
#include <win/WinException.h>

#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/LoggerClient.h>
#include <support-proxy/Options.h>

#include <charsetkit/Paths.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

namespace {

std::u16string Translate(const std::u16string& text)
{
    return SP::LocaleManagerHolder::Instance().Translate(text);
}

// printf-style text of the log templates; the arguments are UTF-8.
std::u16string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first call measures the text with a null buffer, the second writes
// it. An empty result or a formatting error gives an empty string.
std::u16string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the argument list it is given, so it works on a copy and leaves
    // args intact for the writing pass.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        // The extra 1 is for the terminator, which falls on the string's own closing null. For
        // "PID:%04u" with 42 the size is 8, and 9 bytes are written.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return Charsetkit::Utf8ToUtf16(text);
}

// An error box: a line on standard error and in the log.
void ErrorBox(const std::u16string& caption, const std::u16string& text)
{
    ShowConsoleMessage(Charsetkit::Utf16ToUtf8(caption), Charsetkit::Utf16ToUtf8(text));
}

std::u16string UserOf(const WinCommon::InstanceRecord& record)
{
    const std::u16string user = record.User();
    return user.empty() ? u"UndefinedUser" : user;
}

// The record's UTC start time as local time in the locale's date-time
// format; nothing when the fields are not a valid time after 1970.
std::optional<std::string> StartTimeText(const WinCommon::InstanceRecord& record)
{
    // The fields are year, month, day, hour, minute and second, in that order. A second of 60
    // passes, as a leap second may have it.
    const uint16_t* time = record.StartTime;
    if (time[0] < 1400 || time[0] > 10000 || time[1] < 1 || time[1] > 12 || time[2] < 1 || time[2] > 31 || time[3] > 23
        || time[4] > 59 || time[5] > 60) {
        return std::nullopt;
    }
    std::tm utc{};
    // std::tm counts years from 1900 and months from 0: 2024-03-05 becomes tm_year 124, tm_mon 2
    // and tm_mday 5.
    utc.tm_year = time[0] - 1900;
    utc.tm_mon = time[1] - 1;
    utc.tm_mday = time[2];
    utc.tm_hour = time[3];
    utc.tm_min = time[4];
    utc.tm_sec = time[5];
    // timegm reads the fields as UTC, where mktime would apply the local zone. It also normalises,
    // so 31 April, which passes the ranges above, comes out as 1 May.
    const std::time_t seconds = ::timegm(&utc);
    if (seconds <= 0) {
        return std::nullopt;
    }
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // The format goes through the translation as well, so a locale can order the date in its own
    // way.
    const std::string format = Charsetkit::Utf16ToUtf8(Translate(u"%Y-%m-%d %H:%M:%S"));
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    // strftime gives 0 when the text does not fit the buffer, whose contents are then unspecified
    // and must not be used.
    if (length == 0) {
        return std::nullopt;
    }
    return std::string(buffer, length);
}

// Resolves against this process's working folder and removes "." and ".." by text alone, without
// following symbolic links: "../b.pdf" in /home/u/docs becomes /home/u/b.pdf. When the working
// folder cannot be had, the path comes back as it was given.
std::u16string AbsolutePath(const std::u16string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(charsetkit::NativePath(path), error);
    return error ? path : charsetkit::WidePath(absolute.lexically_normal());
}

void LogLevel(const std::u16string& text, int32_t level)
{
    APP_LOG(text, level);
}

// A failed check: logged and shown; the instance goes on on its own.
void ReportLaunchCheckFailure(const std::u16string& text)
{
    LogLevel(text, LoggerClient::kFailure);
    ErrorBox(Translate(u"Critical Error!"), text);
}

} // namespace

// Settles the document interface and, from it, the instance name. CheckLaunchPermissions and the
// methods below it rely on both, so this has to run before them.
void PdfDesktopApp::OnAppBegin()
{
    auto& general = __TypeSettingOptions::Instance().General;
    try {
        // The stored value is loaded before the command line is looked at; the other way round it
        // would replace the user's choice for this run. A failed load is logged, and the start
        // goes on with the value the option holds.
        general.DocInterface.Load();
    } catch (const std::exception& error) {
        LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
    }
    if (CommandLine().Has("doc-interface")) {
        // 3 or more means several processes of single documents, not 2.
        const int32_t value = CommandLine().GetInt("doc-interface");
        // Maps -1 to 0, keeps 0, 1 and 2, and turns 3 or more into 1.
        TypedValue::Set(general.DocInterface, value < 0 ? 0 : (value > 2 ? 1 : value));
    }
    docInterface_ = TypedValue::Get(general.DocInterface);
    // The two forms get different names, so an instance of one form does not meet the guard or the
    // record of the other. The session is part of the name too.
    instanceName_ = WinCommon::BuildInstanceName(BrandLibraryProductName(),
        docInterface_ == 0 ? u"MDI-APP" : u"SDI-APP", SessionId());
    APP_LOG(u"Application is initializing", LoggerClient::kInformation);
}

// The guard and the shared data are given up before the base class's own step runs. One of the two
// data pointers is null at this point, as a check creates the object for its own form alone;
// resetting it is harmless.
void PdfDesktopApp::OnUIIsFinished()
{
    guard_.reset();
    sdiData_.reset();
    mdiData_.reset();
    AppUIBase::OnUIIsFinished();
}

std::vector<std::u16string> PdfDesktopApp::CommandLineFiles() const
{
    return CommandLine().Has("file") ? CommandLine().GetList("file") : std::vector<std::u16string>();
}

// Runs the check that fits the form: 0 is the multi-document one, other values the single-document
// one. An exception is reported and goes no further, so a failed check does not ask for an exit
// and the instance starts on its own.
void PdfDesktopApp::CheckLaunchPermissions()
{
    // Translated ahead of the try block because each handler uses it.
    const std::u16string failed = Translate(u"Failed to check launch permissions");
    try {
        if (docInterface_ == 0) {
            CheckPreviousMdiInstance();
        } else {
            CheckPreviousSdiInstance();
        }
    } catch (const WinCommon::Exception& error) {
        ReportLaunchCheckFailure(SODetails::FormatPositional(
            Translate(u"%1%: fail to register \"%2%\" application shared kernel objects. %3%"),
            {failed, instanceName_, Charsetkit::Utf8ToUtf16(error.Message())}));
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        ReportLaunchCheckFailure(SODetails::FormatPositional(u"%1%: %2%", {failed, error.Message()}));
    } catch (const std::exception& error) {
        ReportLaunchCheckFailure(SODetails::FormatPositional(u"%1%: %2%",
            {failed, Charsetkit::Utf8ToUtf16(error.what())}));
    } catch (...) {
        ReportLaunchCheckFailure(SODetails::FormatPositional(u"%1%: %2%",
            {failed, Translate(u"Unspecified Exception!")}));
    }
}

// Creates the guard and the shared record under the same folder and name, which is how instances
// find each other. Objects from an earlier call are dropped first. On return both pointers are
// set; if creation fails both are null and the exception goes on to CheckLaunchPermissions, which
// shows it to the user.
template <class Record>
void PdfDesktopApp::MakeInstanceObjects(std::unique_ptr<WinCommon::SingleAppSharedData<Record>>& data,
    const char16_t* form)
{
    guard_.reset();
    data.reset();
    try {
        // The folder is kept in a member because the checks later derive the socket path and the
        // document registry from it.
        instanceFolder_ = WinCommon::InstanceFolder(BrandLibraryProductName());
        guard_ = std::make_unique<WinCommon::SingleAppGuard>(instanceFolder_, instanceName_);
        data = std::make_unique<WinCommon::SingleAppSharedData<Record>>(instanceFolder_, instanceName_);
    } catch (const WinCommon::Exception& error) {
        // Objects that are not the user's own (another user's, of the wrong
        // size, open to others) are never used: this instance runs alone
        // and hands nothing over.
        LogLevel(SODetails::FormatPositional(
                     u"Failed to check previous %1% instance. Fail to register \"%2%\" application shared kernel "
                     u"objects. %3%\n<br/>%4% %5% %6%",
                     {form, instanceName_, Charsetkit::Utf8ToUtf16(error.Message()),
                         Charsetkit::Utf8ToUtf16(error.Function()), Charsetkit::Utf8ToUtf16(error.File()),
                         SODetails::DecimalText(error.Line())}),
            LoggerClient::kFailure);
        // The guard may exist already when the shared data fails, so both are cleared and no
        // half-made pair stays behind.
        guard_.reset();
        data.reset();
        throw;
    }
}

// Run by the first instance. The guard is reset before the record is written, because a later
// instance reads the record after its wait on that same guard.
template <class Record>
void PdfDesktopApp::PublishFirstRecord(WinCommon::SingleAppSharedData<Record>& data)
{
    guard_->Reset();
    Record record;
    record.SessionId = SessionId();
    record.ProcessId = processId_;
    // This is the kernel's id of the calling thread, which differs from the process id when the
    // caller is not the main thread.
    record.ThreadId = static_cast<uint32_t>(::syscall(SYS_gettid));
    record.SetStartTimeNow();
    data.Write(record);
}

// Waits up to kInstanceWait for the first instance to be ready and fills the record. False means
// the wait failed and the user has been told; both callers then return without asking for an exit,
// so this instance opens on its own.
template <class Record>
bool PdfDesktopApp::WaitForPreviousInstance(const WinCommon::SingleAppSharedData<Record>& data, Record& record,
    bool sdi)
{
    const std::string name = Charsetkit::Utf16ToUtf8(instanceName_);
    LogLevel(Printf("Getting information about previous %s application ...", name.c_str()), LoggerClient::kVerbose);
    const WinCommon::SingleAppGuard::WaitResult result = guard_->Wait(kInstanceWait);
    // Saved at once, since reading the record or building the message may overwrite errno.
    const int waitError = errno;
    // Read even after a failed wait, so that the message can name the process when the record
    // holds one. A session id of 0 counts as a record not yet filled and selects the shorter
    // wording.
    record = data.Read();
    if (result == WinCommon::SingleAppGuard::WaitResult::Signalled) {
        return true;
    }
    std::u16string text;
    if (!sdi) {
        text = record.SessionId == 0
            ? Printf("Fail to wait for existing %s application instance initialization.", name.c_str())
            : Printf("Fail to wait for existing %s application (SessionID:%04u ProcessID:%04u) instance "
                     "initialization.",
                name.c_str(), record.SessionId, record.ProcessId);
    } else {
        text = record.SessionId == 0
            ? Printf("Failed to wait for existing %s application instance initialization.", name.c_str())
            : Printf("Failed to wait for existing %s application instance initialization. \nProcessID:%04u "
                     "SessionID:%04u.",
                name.c_str(), record.ProcessId, record.SessionId);
    }
    // A time-out has a text of its own, as errno does not describe it; another failure is
    // explained by the saved errno.
    text = Translate(text) + u"\n"
        + (result == WinCommon::SingleAppGuard::WaitResult::TimedOut
                ? Translate(u"The time-out interval elapsed, and the corresponding kernel object's state is "
                            u"nonsignaled.")
                : Charsetkit::Utf8ToUtf16(WinCommon::GetSystemErrorMessage(waitError)));
    LogLevel(text, LoggerClient::kFailure);
    ErrorBox(Translate(u"Critical Error!"), text);
    return false;
}

// The first instance publishes its record and carries on. A later one passes its files to the
// process named in the record and quits, but it stays and opens them itself when the wait fails,
// the session or the tag does not fit, the socket cannot be reached or a file is not acknowledged.
void PdfDesktopApp::CheckPreviousMdiInstance()
{
    MakeInstanceObjects(mdiData_, u"MDI");
    if (!guard_->AlreadyExists()) {
        PublishFirstRecord(*mdiData_);
        return;
    }
    WinCommon::AppMdiData record;
    if (!WaitForPreviousInstance(*mdiData_, record, false)) {
        return;
    }
    const std::string name = Charsetkit::Utf16ToUtf8(instanceName_);
    const std::string user = Charsetkit::Utf16ToUtf8(UserOf(record));
    // An instance of another login session is left alone: its window would not be on this user's
    // screen.
    if (record.SessionId != SessionId()) {
        return;
    }
    // A record that is not a desktop instance's is never trusted with the
    // user's paths.
    if (record.Tag != WinCommon::AppMdiData::kTag || record.ProcessId == 0) {
        LogLevel(Printf("The record of the %s application instance is not a desktop instance's (tag 0x%08x); this "
                        "instance runs on its own.",
                     name.c_str(), record.Tag),
            LoggerClient::kError);
        return;
    }
    std::unique_ptr<WinCommon::InstanceSender> sender;
    try {
        // The sender gets the process id from the record besides the socket path, which is why a
        // record with process id 0 is turned away above.
        sender =
            std::make_unique<WinCommon::InstanceSender>(WinCommon::InstanceSocketPath(instanceFolder_, instanceName_),
                static_cast<pid_t>(record.ProcessId));
    } catch (const WinCommon::Exception& error) {
        LogLevel(Printf("Fail to reach the existing %s application instance: %s. This instance runs on its own.",
                     name.c_str(), error.Message().c_str()),
            LoggerClient::kError);
        return;
    }
    const std::optional<std::string> started = StartTimeText(record);
    bool failed = false;
    for (const std::u16string& given : CommandLineFiles()) {
        // The running instance has a working folder of its own: a relative
        // path would name another file there.
        const std::u16string file = AbsolutePath(given);
        const std::string path = charsetkit::Utf8Replacing(charsetkit::PathToText(file));
        // A start time that cannot be shown drops this log line alone; the file is sent either
        // way.
        if (started) {
            LogLevel(Printf("Redirecting \"%s\" file to PID:%04u HWND:0x%08x %s application instance launched by "
                            "%s at %s",
                         path.c_str(), record.ProcessId, record.Window, name.c_str(), user.c_str(), started->c_str()),
                LoggerClient::kInformation);
        }
        if (!sender->SendFile(file)) {
            LogLevel(Printf("Fail to redirect \"%s\" file to existing MDI application instance. "
                            "SendMessage(WM_COPYDATA) call failed because %s. The file will be opened into second %s "
                            "application instance.",
                         path.c_str(), "the instance did not acknowledge it", name.c_str()),
                LoggerClient::kError);
            // The loop goes on after a refusal, so the remaining files are still offered to the
            // running instance.
            failed = true;
        }
    }
    if (failed) {
        return;
    }
    // Reached also without files on the command line: the loop then does nothing, and starting the
    // program again just brings the first instance forward.
    RequestExit();
    if (started) {
        LogLevel(Printf("Navigate to PID:%04u HWND:0x%08x %s application instance launched by %s at %s",
                     record.ProcessId, record.Window, name.c_str(), user.c_str(), started->c_str()),
            LoggerClient::kVerbose);
    }
    // By now the files are handed over and the exit is requested, so a window that does not come
    // forward is logged and changes nothing else.
    if (!sender->Navigate(WinCommon::ActivationToken())) {
        LogLevel(Printf("Fail to bring the %s application instance forward.", name.c_str()), LoggerClient::kError);
    }
}

// Each document has its own process here, so an existing guard does not end this instance. It
// looks up every file in the registry and asks the process showing it to come forward. With two
// files of which one is already shown, that one comes forward, remaining becomes true and this
// instance goes on.
void PdfDesktopApp::CheckPreviousSdiInstance()
{
    MakeInstanceObjects(sdiData_, u"SDI");
    if (!guard_->AlreadyExists()) {
        PublishFirstRecord(*sdiData_);
        return;
    }
    WinCommon::AppSdiData record;
    if (!WaitForPreviousInstance(*sdiData_, record, true)) {
        return;
    }
    const std::string name = Charsetkit::Utf16ToUtf8(instanceName_);
    // The earlier instance is described for the log alone; unlike in the multi-document check, a
    // different session does not stop the steps below.
    if (record.SessionId == SessionId()) {
        const std::optional<std::string> started = StartTimeText(record);
        LogLevel(Printf("Previous %s application instance of %s (SessionID:%04u ProcessID:%04u) started at %s; this "
                        "instance: SessionID:%04u ProcessID:%04u",
                     name.c_str(), Charsetkit::Utf16ToUtf8(UserOf(record)).c_str(), record.SessionId, record.ProcessId,
                     started ? started->c_str() : "?", SessionId(), processId_),
            LoggerClient::kVerbose);
    }
    const std::vector<std::u16string> files = CommandLineFiles();
    // Without files there is no document to look for, so the program starts as a further instance.
    if (ExitRequested() || files.empty()) {
        return;
    }
    try {
        WinCommon::SdiRegistry registry(instanceFolder_);
        bool remaining = false;
        for (const std::u16string& file : files) {
            const std::string path = charsetkit::Utf8Replacing(charsetkit::PathToText(file));
            const std::optional<WinCommon::SdiRegistry::Entry> entry = registry.Find(file);
            if (!entry) {
                LogLevel(Printf("No instance shows \"%s\".", path.c_str()), LoggerClient::kVerbose);
                remaining = true;
                continue;
            }
            LogLevel(Printf("Navigate to \"%s\" document shown by PID:%04d", path.c_str(), entry->process),
                LoggerClient::kVerbose);
            // Each entry has its own socket and process, hence a new sender for each file.
            WinCommon::InstanceSender sender(entry->socket, entry->process);
            if (!sender.Navigate(WinCommon::ActivationToken())) {
                LogLevel(Printf("The instance showing \"%s\" did not come forward.", path.c_str()),
                    LoggerClient::kVerbose);
                // A process that does not answer counts like a document nobody shows, so the user
                // still gets it opened here.
                remaining = true;
            }
        }
        if (!remaining) {
            RequestExit();
        }
    } catch (const WinCommon::Exception& error) {
        // An exception leaves the loop ahead of RequestExit, so the instance stays and can open
        // the files itself.
        LogLevel(Printf("%s %s %s %d", error.Message().c_str(), error.Function(), error.File(), error.Line()),
            LoggerClient::kFailure);
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
    }
}
