#include "PdfEditToolApp.h"

#include <ZURA/DocgraphHFT.h>
#include <ZURA/DocgraphNavigationHFT.h>
#include <ZURA/HFTSlots.h>
#include <atom/atom.h>
#include <bl/BLServiceSlots.h>
#include <bl/details/DocManager.h>
#include <bl/details/Document.h>
#include <brand/brand.h>
#include <commands-manager/details/CommandsStack.h>
#include <logger/LoggerService.h>
#include <task/Task.h>
#include <task/details/ExecuteNotificationController.h>
#include <task/details/ProgressNotificationController.h>
#include <task/details/ResultHolder.h>
#include <task/details/TaskExecuter.h>
#include <task/details/TasksRepository.h>
#include <support-proxy/WinServicesSlots.h>

#include <platform/IgnoreError.h>
#include <service-common/EntryCall.h>
#include <service-common/EventSubscription.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectImpl.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Charsetkit.h>

#include <charsetkit/Paths.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveTaskName = "SaveDocument";
// The flags of the source's open: as a task on the executer, announced,
// registered with the manager, not added to the recent documents.
constexpr int32_t kOpenFlags = BLDocManagerApi::kOpenAsync | BLDocManagerApi::kOpenSendEvents
    | BLDocManagerApi::kOpenRegister | BLDocManagerApi::kOpenNotRecent;
constexpr int32_t kOperationAdded = 0;

using ObjectOutFn = int32_t(SL_STDCALL*)(ServiceObject*, ServiceObject** out);
using ExecuteTaskFn = int32_t(SL_STDCALL*)(ServiceObject*, int32_t name, void* userData, ServiceObject** holder);

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

struct Atoms {
    int32_t blService = AtomOf("BLService");
    int32_t openTask = AtomOf(BLDocManagerTasks::kOpenDocument);
    int32_t saveTask = AtomOf(kSaveTaskName);
};
const Atoms kAtoms;

bool Exists(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

void Log(const std::u16string& text, int32_t level, const char* function, int32_t line)
{
    AppHost::LogLine(text, level, __FILE__, line, function);
}
#define TOOL_LOG(level, text) Log((text), (level), __func__, __LINE__)

// What the "SaveDocument" task is handed: the document, the path to write,
// a reserved word and the save options (always null here).
struct SaveDescriptor {
    ServiceObject* document;
    const char16_t* path;
    uintptr_t reserved;
    const void* options;
};

// The factory of "SaveDocument": a task that writes the whole document to
// the descriptor's path through the document's Save.
class SaveTaskFactoryImpl {
public:
    int32_t CreateTask(int32_t taskName, void* userData, ServiceObject** task)
    {
        if (userData == nullptr || task == nullptr) {
            return SO_BAD_PARAMETER;
        }
        const SaveDescriptor descriptor = *static_cast<const SaveDescriptor*>(userData);
        *task = MakeTask(
            [descriptor](ServiceObject*) -> int32_t {
                // An update appended to the source's bytes: the file keeps
                // how the source was written (its object streams, its
                // signatures) and grows by what the edit added.
                const _PDDocSaveParamsRec params{sizeof(_PDDocSaveParamsRec), uint32_t{PD_SAVE_INCREMENTAL}, nullptr,
                    descriptor.path, nullptr, nullptr, nullptr};
                const int32_t status = BLDocumentApi::Save(descriptor.document, &params);
                return SODetails::IsSuccessStatus(status) ? SO_OK : status;
            },
            taskName)
                    .Detach();
        return SO_OK;
    }
};
using SaveTaskFactoryObject =
    SODetails::ServiceObjectCppTheConcrete<TaskFactoryApi::Interface<SaveTaskFactoryImpl>, SaveTaskFactoryImpl>;

// Registers the factory of "SaveDocument" for the life of the object: no
// module of the system makes that task.
class SaveTaskRegistration {
public:
    SaveTaskRegistration()
    {
        repository_ = SP::QueryServiceObject(TasksRepositoryApi::kServiceName);
        if (!repository_) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", "SaveTaskRegistration", __FILE__,
                __LINE__);
        }
        SODetails::BasicServiceObjectPtr factory = SaveTaskFactoryObject::Create();
        TasksRepositoryApi::RegisterTaskFactory(repository_.get(), kAtoms.saveTask, factory.get());
    }
    ~SaveTaskRegistration()
    {
        try {
            TasksRepositoryApi::UnRegisterTaskFactory(repository_.get(), kAtoms.saveTask);
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        }
    }
    SaveTaskRegistration(const SaveTaskRegistration&) = delete;
    SaveTaskRegistration& operator=(const SaveTaskRegistration&) = delete;

private:
    SODetails::BasicServiceObjectPtr repository_;
};

// The document manager of "BLService"; "Not initialized" without it.
SODetails::BasicServiceObjectPtr DocManager(const char* function)
{
    SODetails::BasicServiceObjectPtr service = SP::GetServiceObject(kAtoms.blService);
    SODetails::BasicServiceObjectPtr manager;
    if (service) {
        SODetails::CallEntryIfPresent<BLServiceApi::DocManagerFn>(service.get(), BLServiceApi::kDocManager,
            manager.Receive());
    }
    if (!manager) {
        throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized", function, __FILE__, __LINE__);
    }
    return manager;
}

std::u16string TaskName(ServiceObject* task)
{
    if (task == nullptr) {
        return {};
    }
    try {
        int32_t atom = -1;
        TaskApi::GetTaskName(task, &atom);
        const char* text = nullptr;
        if (atom == -1 || SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
            return {};
        }
        return Charsetkit::AcpToWide(text);
    } catch (const ServiceObjectException&) {
        platform::IgnoreError("a task whose name cannot be had is logged without it");
        return {};
    }
}

// A regular file this process can open for reading.
bool IsReadableFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// Writes the file at `path` through to the disk, and the folder entry that
// names it.
void SyncFileAndFolder(const fs::path& path)
{
    for (const fs::path& target : {path, path.parent_path().empty() ? fs::path(".") : path.parent_path()}) {
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

// One run of the tool.
class PdfEditTool {
public:
    // `saveTo` is the fresh file this run writes; the caller moves it in
    // place after a successful save.
    PdfEditTool(const AppExecOptions& options, std::u16string saveTo) : options_(options), saveTo_(std::move(saveTo))
    {
        source_ = options.GetWide("source");
        if (!Exists(charsetkit::NativePath(source_))) {
            throw ServiceObjectException(SO_BAD_PARAMETER, u"Failed to find source document",
                "`anonymous-namespace'::PdfEditTool::PdfEditTool", __FILE__, __LINE__);
        }
    }

    ~PdfEditTool()
    {
        stackProgress_.clear();
        stackExecute_.clear();
        openWait_.clear();
        document_.Reset();
    }

    PdfEditTool(const PdfEditTool&) = delete;
    PdfEditTool& operator=(const PdfEditTool&) = delete;

    // 0 when the attachments were added and the document saved; 1 when
    // there was nothing to edit.
    int Process()
    {
        if (!options_.Has("attach")) {
            TOOL_LOG(LoggerClient::kError, u"There are nothing to edit. You have to specify edit options.");
            return 1;
        }
        // Every file to attach is there before anything is opened: a run
        // that cannot do all it was asked saves nothing.
        const std::vector<std::u16string> attachments = options_.GetList("attach");
        bool missing = false;
        for (const std::u16string& path : attachments) {
            if (!Exists(charsetkit::NativePath(path))) {
                TOOL_LOG(LoggerClient::kError,
                    SODetails::FormatPositional(u"Failed to attach %1% - the system cannot find the file specified.",
                        {path}));
                missing = true;
            }
        }
        if (missing) {
            TOOL_LOG(LoggerClient::kError, u"Nothing was saved: " + source_ + u" is as it was.");
            return 1;
        }
        for (const std::u16string& path : attachments) {
            AddAttachment(path);
        }
        return Save();
    }

private:
    SODetails::BasicServiceObjectPtr GetDocument()
    {
        if (!document_) {
            document_ = Open();
            SODetails::BasicServiceObjectPtr stack;
            SODetails::CallEntry<ObjectOutFn>(document_.get(), BLDocumentApi::kGetCommandStack, stack.Receive());
            if (stack) {
                SubscribeTasks(stack.get(), CommandsStackApi::GetExecuteNotification,
                    CommandsStackApi::GetProgressNotification, stackExecute_, stackProgress_);
            }
        }
        return document_;
    }

    template <class GetExecute, class GetProgress>
    void SubscribeTasks(ServiceObject* source, GetExecute getExecute, GetProgress getProgress,
        SOEvent::SubscriptionSet& executeSet, SOEvent::SubscriptionSet& progressSet)
    {
        SODetails::BasicServiceObjectPtr execute;
        getExecute(source, execute.Receive());
        if (execute) {
            SOEvent::AddTo(executeSet,
                ExecuteNotification::EventSubscription_OnTaskBegin::Subscribe(execute.get(),
                    [this](ServiceObject* task, ServiceObject*, int32_t) { OnTaskBegin(task); }));
            SOEvent::AddTo(executeSet,
                ExecuteNotification::EventSubscription_OnTaskEnd::Subscribe(execute.get(),
                    [this](ServiceObject* task, int32_t) { OnTaskEnd(task); }));
            SOEvent::AddTo(executeSet,
                ExecuteNotification::EventSubscription_OnTaskFail::Subscribe(execute.get(),
                    [this](ServiceObject* task, int32_t, int32_t code, const char16_t* message) {
                        OnTaskFail(task, code, message);
                    }));
        }
        SODetails::BasicServiceObjectPtr progress;
        getProgress(source, progress.Receive());
        if (progress) {
            SOEvent::AddTo(progressSet,
                ProgressNotification::EventSubscription_OnProgressTextChanged::Subscribe(progress.get(),
                    [this](ServiceObject* task, const char16_t* text) { OnProgressText(task, text); }));
        }
    }

    SODetails::BasicServiceObjectPtr Open()
    {
        TOOL_LOG(LoggerClient::kInformation, u"Opening " + source_ + u" ...");
        SODetails::BasicServiceObjectPtr manager = DocManager("`anonymous-namespace'::PdfEditTool::Open");
        SODetails::BasicServiceObjectPtr executer;
        try {
            executer = SP::QueryServiceObject(TaskExecuterApi::kServiceName);
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = false;
            waiting_ = true;
        }
        if (executer) {
            SubscribeTasks(executer.get(), TaskExecuterApi::GetExecuteNotification,
                TaskExecuterApi::GetProgressNotification, openWait_, openWait_);
        }
        // The manager writes the number before it starts the open task, so
        // the task's notifications see it.
        documentNumber_ = 0;
        const BLDocManagerApi::OpenDocumentExParams params{
            source_.c_str(), u"", kOpenFlags, &PdfEditTool::GivePassword, this, nullptr, &documentNumber_};
        try {
            BLDocManagerApi::OpenDocumentEx(manager.get(), &params);
        } catch (...) {
            EndOpenWait();
            throw;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            opened_.wait(lock, [this] { return done_; });
        }
        EndOpenWait();
        std::lock_guard<std::mutex> lock(mutex_);
        if (!openedDocument_) {
            // An encrypted source asked for a password: say which one it
            // lacks rather than that it could not be opened.
            const int asked = passwordRequests_.load();
            if (asked > 0) {
                throw ServiceObjectException(SO_NOT_INITIALIZED,
                    options_.Has("password")
                        ? u"Failed to open source document " + source_ + u": the password given is not right"
                        : u"Failed to open source document " + source_
                            + u": it is encrypted and needs a password (--password)",
                    "`anonymous-namespace'::PdfEditTool::Open", __FILE__, __LINE__);
            }
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Failed to open source document",
                "`anonymous-namespace'::PdfEditTool::Open", __FILE__, __LINE__);
        }
        TOOL_LOG(LoggerClient::kInformation, u"Document " + source_ + u" has been opened.");
        return std::move(openedDocument_);
    }

    // The document's password request: the one given on the command line,
    // once; then (or without one) the open is cancelled, so that a wrong
    // password fails the run instead of being tried again.
    static int32_t SL_STDCALL GivePassword(void* context, const char16_t** password)
    {
        constexpr int32_t kCancelled = 10;
        auto* tool = static_cast<PdfEditTool*>(context);
        if (tool == nullptr || password == nullptr) {
            return kCancelled;
        }
        const int asked = tool->passwordRequests_.fetch_add(1);
        if (asked > 0 || !tool->options_.Has("password")) {
            return kCancelled;
        }
        tool->password_ = tool->options_.GetWide("password");
        *password = tool->password_.c_str();
        return 0;
    }

    void EndOpenWait()
    {
        openWait_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = false;
    }

    // Runs on the thread that ends the open task.
    void OnOpenFinished(ServiceObject* task, int32_t code, const char16_t* message)
    {
        SODetails::BasicServiceObjectPtr document;
        if (code != 0) {
            TOOL_LOG(LoggerClient::kFailure,
                SODetails::FormatPositional(u"An error occurred: %1%",
                    {message != nullptr ? message : u"Unspecified Error"}));
        } else {
            try {
                SODetails::BasicServiceObjectPtr holder;
                TaskApi::GetResultHolder(task, holder.Receive());
                ServiceObject* result = nullptr;
                if (holder) {
                    ResultHolderApi::GetResult(holder.get(), &result);
                }
                document = SODetails::BasicServiceObjectPtr::Share(result);
            } catch (const ServiceObjectException& error) {
                LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        openedDocument_ = std::move(document);
        done_ = true;
        opened_.notify_all();
    }

    void Dispatch(ServiceObject* task, int32_t code, const char16_t* message)
    {
        if (task == nullptr) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!waiting_ || done_) {
                return;
            }
        }
        int32_t name = -1;
        int32_t userData = -1;
        try {
            TaskApi::GetTaskName(task, &name);
            TaskApi::GetTaskUserData(task, &userData);
        } catch (const ServiceObjectException& error) {
            LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kError);
            return;
        }
        if (name == kAtoms.openTask && userData == documentNumber_) {
            OnOpenFinished(task, code, message);
        }
    }

    void OnTaskBegin(ServiceObject* task)
    {
        const std::u16string name = TaskName(task);
        if (!name.empty()) {
            TOOL_LOG(LoggerClient::kInformation, u"Begin task " + name);
        }
    }

    void OnTaskEnd(ServiceObject* task)
    {
        const std::u16string name = TaskName(task);
        if (!name.empty()) {
            TOOL_LOG(LoggerClient::kInformation, u"Finish task " + name);
        }
        Dispatch(task, 0, nullptr);
    }

    void OnTaskFail(ServiceObject* task, int32_t code, const char16_t* message)
    {
        const std::u16string name = TaskName(task);
        if (!name.empty()) {
            TOOL_LOG(LoggerClient::kFailure, name + u" task failed");
        }
        Dispatch(task, code, message);
    }

    void OnProgressText(ServiceObject* task, const char16_t* text)
    {
        if (task == nullptr || text == nullptr || !options_.ConsoleAttached()) {
            return;
        }
        const std::string line = Charsetkit::Utf16ToUtf8(TaskName(task)) + " - " + Charsetkit::Utf16ToUtf8(text) + "\n";
        std::lock_guard<std::mutex> lock(printMutex_);
        std::cout << line << std::flush;
    }

    void AddAttachment(const std::u16string& path)
    {
        // The attachment is named after its file, as text: a name whose bytes
        // are not UTF-8 reads them as Windows-1252.
        const std::u16string name =
            charsetkit::PathToText(charsetkit::WidePath(charsetkit::NativePath(path).filename()));
        TOOL_LOG(LoggerClient::kInformation, u"Attaching " + name + u" ...");
        // The core reads the bytes only when it saves: a file it cannot read
        // now (or a folder) is refused here rather than embedded empty.
        if (!IsReadableFile(charsetkit::NativePath(path))) {
            TOOL_LOG(LoggerClient::kError, u"Unable to attach " + name);
            return;
        }
        SODetails::BasicServiceObjectPtr document = GetDocument();
        PDDoc handle = nullptr;
        const auto status =
            SODetails::CallEntryIfPresent<BLDocumentApi::GetPDDocFn>(document.get(), BLDocumentApi::kGetPDDoc, &handle);
        HFTTable table = ZURAInitializer::DocgraphTable();
        if (!status.has_value() || handle == nullptr || table == nullptr) {
            TOOL_LOG(LoggerClient::kError, u"Unable to attach " + name);
            return;
        }
        if (HFT_DOCGRAPH(table, PDDocAddAttachment)(handle, name.c_str(), path.c_str()) != 0) {
            TOOL_LOG(LoggerClient::kError, u"Unable to attach " + name);
            return;
        }
        HFT_DOCGRAPH(table, PDDocNotifyAttachmentChanged)(handle, name.c_str(), kOperationAdded);
    }

    int Save()
    {
        if (!document_) {
            return 1;
        }
        TOOL_LOG(LoggerClient::kInformation, u"Saving " + saveTo_ + u" ...");
        const SaveDescriptor descriptor{document_.get(), saveTo_.c_str(), 0, nullptr};
        WriteDocInfo();
        SaveTaskRegistration registration;
        SODetails::BasicServiceObjectPtr holder;
        SODetails::CallEntry<ExecuteTaskFn>(document_.get(), BLDocumentApi::kExecuteTask, kAtoms.saveTask,
            const_cast<SaveDescriptor*>(&descriptor), holder.Receive());
        stackProgress_.clear();
        stackExecute_.clear();
        SODetails::BasicServiceObjectPtr manager = DocManager("`anonymous-namespace'::PdfEditTool::Save");
        BLDocManagerApi::CloseDocument(manager.get(), 0, document_.get());
        document_.Reset();
        return 0;
    }

    // Reads the document information and what would fill its author,
    // creator and dates; nothing is written back to the document.
    int32_t WriteDocInfo()
    {
        TOOL_LOG(LoggerClient::kInformation, u"Writing document info ...");
        PDDoc handle = nullptr;
        SODetails::CallEntryIfPresent<BLDocumentApi::GetPDDocFn>(document_.get(), BLDocumentApi::kGetPDDoc, &handle);
        HFTTable table = ZURAInitializer::DocgraphTable();
        if (handle == nullptr || table == nullptr) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized",
                "`anonymous-namespace'::PdfEditTool::WriteDocInfo", __FILE__, __LINE__);
        }
        _PDDocInfoRec info{};
        const int32_t read = HFT_DOCGRAPH(table, PDDocGetInfo)(handle, &info);
        if (read != 0) {
            return read;
        }
        const char16_t* product = nullptr;
        GetProductNameDll(&product);
        SODetails::BasicServiceObjectPtr services = SP::QueryServiceObject(slwin::kServiceName);
        SODetails::BasicServiceObjectPtr user;
        const char16_t* userName = nullptr;
        if (services) {
            SODetails::CallEntryIfPresent<slwin::GetCurrentUserInfoFn>(services.get(), slwin::kGetCurrentUserInfo,
                user.Receive());
        }
        if (user) {
            SODetails::CallEntryIfPresent<slwin::current_user::GetUserNameFn>(user.get(),
                slwin::current_user::kGetUserName, &userName);
        }
        if (product == nullptr || userName == nullptr) {
            throw ServiceObjectException(SO_NOT_INITIALIZED, u"Not initialized",
                "`anonymous-namespace'::PdfEditTool::WriteDocInfo", __FILE__, __LINE__);
        }
        info.author = userName;
        info.creator = product;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        info.modDate = PDDateRec{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
            static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec),
            static_cast<int16_t>(local.tm_gmtoff / 3600)};
        return 0;
    }

    const AppExecOptions& options_;
    std::u16string source_;
    std::u16string password_;
    std::atomic<int> passwordRequests_{0};
    const std::u16string saveTo_;
    int32_t documentNumber_ = 0;
    SODetails::BasicServiceObjectPtr document_;

    std::mutex mutex_;
    std::condition_variable opened_;
    bool waiting_ = false;
    bool done_ = false;
    SODetails::BasicServiceObjectPtr openedDocument_;
    std::mutex printMutex_;

    SOEvent::SubscriptionSet stackProgress_;
    SOEvent::SubscriptionSet stackExecute_;
    SOEvent::SubscriptionSet openWait_;
};

// The file a save replaces: the target, or the file a link at the target
// names (the link stays a link).
fs::path WrittenPath(const fs::path& target)
{
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        const fs::path resolved = fs::canonical(target, error);
        if (!error) {
            return resolved;
        }
    }
    return target;
}

// A file made for this run beside `target` ("<target>.XXXXXX.intermediate",
// mode 0600 until it takes the target's place), removed when the run ends
// unless it was moved in place. No other file of that name is touched.
class RunFile {
public:
    explicit RunFile(const fs::path& target)
    {
        std::string pattern = target.string() + ".XXXXXX" + kSuffix;
        const int fd = ::mkstemps(pattern.data(), static_cast<int>(std::strlen(kSuffix)));
        if (fd < 0) {
            const int code = errno;
            throw ServiceObjectException(code,
                charsetkit::BytesToText("Cannot make a file beside " + target.string() + ": " + std::strerror(code)),
                "RunFile", __FILE__, __LINE__);
        }
        ::close(fd);
        path_ = pattern;
    }
    ~RunFile()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    const fs::path& Path() const { return path_; }
    // The file took the target's place.
    void Release() { path_.clear(); }

private:
    static constexpr const char* kSuffix = ".intermediate";
    fs::path path_;
};

// Gives the saved file the access of the file it replaces: its mode, and
// its owner and group where this process may set them; a new file gets the
// mode the user's mask gives a new file.
void KeepAccessOf(const fs::path& target, const fs::path& saved)
{
    struct stat replaced {};
    if (::stat(target.c_str(), &replaced) != 0) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(saved.c_str(), 0666 & ~mask);
        return;
    }
    // Owner first: a change of owner may clear the set-id bits of the mode.
    if (::chown(saved.c_str(), replaced.st_uid, replaced.st_gid) != 0) {
        (void)::chown(saved.c_str(), static_cast<uid_t>(-1), replaced.st_gid);
    }
    ::chmod(saved.c_str(), replaced.st_mode & 07777);
}

// Stops before anything starts: a line on standard error and in the log.
void Refuse(const AppExecOptions& options, const std::string& text)
{
    if (options.ConsoleAttached()) {
        std::cerr << text << std::endl;
    }
    AppHost::LogLine(charsetkit::BytesToText(text), LoggerClient::kFailure, __FILE__, __LINE__, __func__);
}

} // namespace

PdfEditToolApp::PdfEditToolApp(std::shared_ptr<AppExecOptions> options) : AppBase(std::move(options)) {}

PdfEditToolApp::~PdfEditToolApp() = default;

void PdfEditToolApp::OnAppBegin()
{
    // Before anything logs: the settings the tool reads next log every value
    // never stored, which falls back to its default.
    AppHost::KeepConsoleLogInFile(CommandLine().Has("verbose"));
    AppBase::OnAppBegin();
}

void PdfEditToolApp::Init()
{
    const AppExecOptions& options = CommandLine();
    // A token the tool does not know may be a misspelt option (--destinaton
    // would otherwise replace the source).
    if (!options.ExtraTokens().empty()) {
        Refuse(options,
            "command line error: unrecognised option '" + Charsetkit::Utf16ToUtf8(options.ExtraTokens().front()) + "'");
        RequestExit(AppExit::kUsage);
        return;
    }
    if (!options.Has("source")) {
        Refuse(options, "There are nothing to edit. You have to specify source pdf document.");
        RequestExit(AppExit::kUsage);
        return;
    }
    if (options.Has("destination")) {
        const fs::path destination = charsetkit::NativePath(options.GetWide("destination"));
        const fs::path source = charsetkit::NativePath(options.GetWide("source"));
        std::error_code error;
        if (Exists(destination) && Exists(source) && fs::equivalent(destination, source, error)) {
            Refuse(options, "Error! the destination " + destination.string() + " is the source document");
            RequestExit(AppExit::kUsage);
            return;
        }
        if (!options.Has("force") && Exists(destination)) {
            Refuse(options, "Error! " + destination.string() + " is already exists");
            RequestExit(AppExit::kCannotCreate);
            return;
        }
    }
    AppBase::Init();
    if (ExitRequested()) {
        return;
    }
    core_ = std::make_unique<ZURAInitializer>();
}

int PdfEditToolApp::Run()
{
    // The document work runs on a thread of its own that ends before the
    // cleanup: the PDF core keeps thread-local state with destructors, and
    // such state left on the main thread would keep the core's module
    // loaded past the provider's cleanup, so that its statics would be
    // destroyed at exit, after the modules they hold objects of.
    int result = 0;
    std::thread worker([this, &result] { result = RunTool(); });
    worker.join();
    return result;
}

int PdfEditToolApp::RunTool()
{
    const AppExecOptions& options = CommandLine();
    const bool toDestination = options.Has("destination");
    // A link is edited through: the file it names is the one replaced, the
    // link stays.
    const fs::path targetPath =
        WrittenPath(charsetkit::NativePath(toDestination ? options.GetWide("destination") : options.GetWide("source")));
    const std::u16string target = charsetkit::WidePath(targetPath);
    int result = 0;
    std::optional<RunFile> intermediate;
    try {
        // Every save goes to a file made for this run beside the target,
        // which takes the target's place only after the save succeeded.
        intermediate.emplace(targetPath);
        const std::u16string saveTo = charsetkit::WidePath(intermediate->Path());
        {
            PdfEditTool tool(options, saveTo);
            result = tool.Process();
        }
        if (result == 0) {
            TOOL_LOG(LoggerClient::kInformation,
                SODetails::FormatPositional(u"Moving %1% to %2% ...", {saveTo, target}));
            KeepAccessOf(targetPath, intermediate->Path());
            if (::rename(intermediate->Path().c_str(), targetPath.c_str()) != 0) {
                const int code = errno;
                LoggerClient::Instance().LogSystemError(static_cast<uint32_t>(code), __FILE__, __LINE__, __func__);
                throw ServiceObjectException(code, u"Failed to move the saved document in place", __func__, __FILE__,
                    __LINE__);
            }
            intermediate->Release();
            SyncFileAndFolder(targetPath);
            TOOL_LOG(LoggerClient::kInformation, u"Done");
        }
    } catch (const ServiceObjectException& error) {
        if (options.ConsoleAttached()) {
            std::cerr << "PDF Edit Tool critical error: " << Charsetkit::Utf16ToUtf8(error.Message()) << std::endl;
        }
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        result = 2;
    } catch (const std::exception& error) {
        if (options.ConsoleAttached()) {
            std::cerr << "PDF Edit Tool critical error: " << error.what() << std::endl;
        }
        LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
        result = 3;
    } catch (...) {
        if (options.ConsoleAttached()) {
            std::cerr << "PDF Edit Tool critical error!" << std::endl;
        }
        AppHost::LogLine(u"Unhandled Critical Error!", LoggerClient::kFailure, __FILE__, __LINE__, __func__);
        result = 4;
    }
    // Nothing of a run that did not save stays behind: the run's own file
    // goes with `intermediate`, and no other file is touched.
    return result;
}

void PdfEditToolApp::DestroyCore()
{
    core_.reset();
}
