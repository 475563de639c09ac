#include <platform/IgnoreError.h>
#include <service-common/ErrorsStorage.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <support-proxy/LoggerClient.h>

#include <atom/atom.h>
#include <charsetkit/Strings.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace {

// At most this many bytes of an exception's text are converted.
constexpr size_t kMaxConvertedBytes = 65535;

// Converts ANSI text; a text the converter refuses gives an empty result.
std::u16string ConvertedWideString(const char* text)
{
    if (text == nullptr) {
        return {};
    }
    std::u16string out;
    if (charsetkit::AcpToWide(std::string_view(text, strnlen(text, kMaxConvertedBytes)), &out) != SL_CONV_OK) {
        return {};
    }
    return out;
}

bool StorageAvailable() noexcept
{
    return IsSingletonStaticDataStorageAvailable() == 0;
}

} // namespace

ServiceObjectException::ServiceObjectException(int32_t code, std::u16string message, std::string function,
    std::string file, int32_t line)
    : code_(code), message_(std::move(message)), function_(std::move(function)), file_(std::move(file)), line_(line)
{
}

ServiceObjectException::ServiceObjectException(const std::exception& error, std::string function, std::string file,
    int32_t line)
    : code_(SO_STD_EXCEPTION), message_(ConvertedWideString(error.what())), function_(std::move(function)),
      file_(std::move(file)), line_(line)
{
}

ServiceObjectException::ServiceObjectException(const ServiceObjectErrorInfo& info)
    : code_(info.code), message_(info.message != nullptr ? info.message : u""),
      function_(info.function != nullptr ? info.function : ""), file_(info.file != nullptr ? info.file : ""),
      line_(info.line)
{
}

ServiceObjectException& ServiceObjectException::operator=(ServiceObjectException other) noexcept
{
    std::swap(code_, other.code_);
    std::swap(message_, other.message_);
    std::swap(function_, other.function_);
    std::swap(file_, other.file_);
    std::swap(line_, other.line_);
    std::swap(fromStore_, other.fromStore_);
    return *this;
}

ServiceObjectException ServiceObjectException::FromStored(const ServiceObjectException& stored)
{
    ServiceObjectException copy(stored.code_, stored.message_, stored.function_, stored.file_, stored.line_);
    copy.fromStore_ = true;
    return copy;
}

void ServiceObjectException::GetInfo(ServiceObjectErrorInfo* info) const noexcept
{
    if (info == nullptr) {
        return;
    }
    info->code = code_;
    info->message = message_.c_str();
    info->function = function_.c_str();
    info->file = file_.c_str();
    info->line = line_;
}

void ServiceObjectException::SaveAsLastError() const
{
    if (!StorageAvailable()) {
        return;
    }
    // The stored record is an error of its own thread, not a copy of one.
    ServiceObjectException copy(code_, message_, function_, file_, line_);
    SODetails::ErrorsStorage& store = SODetails::ErrorsStorage::Instance();
    std::lock_guard<std::recursive_mutex> lock(store.Mutex());
    store.GetOrCreate(SODetails::ErrorsStorage::CurrentThreadId()) = std::move(copy);
}

void ServiceObjectException::SaveAsLastErrorIfOwn() const
{
    if (fromStore_) {
        // The store already holds this error for the thread.
        return;
    }
    SaveAsLastError();
}

namespace SODetails {
namespace {

// Log levels of entry failures: a failing status an entry returned is an
// error; one that comes from an exception the entry caught is logged as a
// caught exception.
constexpr int32_t kReturnedFailureLevel = LoggerClient::kError;
constexpr int32_t kCaughtFailureLevel = LoggerClient::kFailure;

std::u16string CallFailureText(int32_t code, std::u16string_view interfaceName, std::u16string_view methodName)
{
    std::u16string message(interfaceName);
    message += u"::";
    message += methodName;
    message += u"() failed, code: ";
    message += DecimalText(code);
    return message;
}

// Marks the calling thread as writing a failure to the logger for as long as
// it lives; a second mark on the same thread is not entered. The threads are
// kept in a set rather than in thread-local storage: this code is compiled
// into every module, and a module with thread-local storage takes a slot in
// each thread's TLS vector, which glibc has to move once a dozen such
// modules are loaded (and gcc 12's leak checker then crashes at exit).
class LoggingThreadMark {
public:
    LoggingThreadMark() noexcept : thread_(SODetails::ErrorsStorage::CurrentThreadId())
    {
        try {
            std::lock_guard<std::mutex> lock(Mutex());
            entered_ = Threads().insert(thread_).second;
        } catch (...) {
            platform::IgnoreError("an unmarked thread logs without the guard against re-entry");
            entered_ = false;
        }
    }
    ~LoggingThreadMark()
    {
        if (!entered_) {
            return;
        }
        std::lock_guard<std::mutex> lock(Mutex());
        Threads().erase(thread_);
    }
    LoggingThreadMark(const LoggingThreadMark&) = delete;
    LoggingThreadMark& operator=(const LoggingThreadMark&) = delete;

    bool Entered() const noexcept { return entered_; }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<SODetails::ErrorsStorage::ThreadId>& Threads()
    {
        static std::set<SODetails::ErrorsStorage::ThreadId> threads;
        return threads;
    }

    SODetails::ErrorsStorage::ThreadId thread_;
    bool entered_ = false;
};

// Writes the line to this module's "Logger" client. A failing entry of the
// logger itself comes back here on the same thread (through its own
// wrapper); that nested report is not logged again. A logger that fails is
// not the entry's failure: the thread's last error is put back as it was.
void LogCallFailure(const std::u16string& text, int32_t level, const char* function, const char* file,
    int32_t line) noexcept
{
    const LoggingThreadMark mark;
    if (!mark.Entered()) {
        return;
    }
    try {
        std::optional<ServiceObjectException> kept;
        if (const ServiceObjectException* stored = ErrorsStorage::FindForCurrentThread()) {
            kept = *stored;
        }
        try {
            LoggerClient::Instance().Log(text, level, file != nullptr ? file : "", line,
                function != nullptr ? function : "");
        } catch (...) {
            if (kept) {
                kept->SaveAsLastError();
            }
        }
    } catch (...) {
        platform::IgnoreError("reporting never fails the entry");
    }
}

std::string EntryFunctionName(const char* interfaceName, const char* methodName)
{
    return std::string("SOImpl::Cpp") + interfaceName + "Base::" + methodName + "Impl::staticF";
}

} // namespace

void ReportCallFailure(int32_t code, std::u16string_view interfaceName, std::u16string_view methodName,
    const char* function, const char* file, int32_t line) noexcept
{
    if (IsSuccessStatus(code) || interfaceName.empty()) {
        return;
    }
    try {
        std::u16string message = CallFailureText(code, interfaceName, methodName);
        ServiceObjectException(code, message, function != nullptr ? function : "", file != nullptr ? file : "", line)
            .SaveAsLastError();
        LogCallFailure(message, kReturnedFailureLevel, function, file, line);
    } catch (...) {
        platform::IgnoreError("reporting never fails the entry");
    }
}

void ReportEntryFailure(int32_t status, const char* interfaceName, const char* methodName, const char* file,
    int32_t line) noexcept
{
    try {
        ReportCallFailure(status, WidenAscii(interfaceName), WidenAscii(methodName),
            EntryFunctionName(interfaceName, methodName).c_str(), file, line);
    } catch (...) {
        platform::IgnoreError("reporting never fails the entry");
    }
}

void LogCaughtEntryFailure(int32_t status, const char* interfaceName, const char* methodName, const char* file,
    int32_t line) noexcept
{
    if (IsSuccessStatus(status)) {
        return;
    }
    try {
        LogCallFailure(CallFailureText(status, WidenAscii(interfaceName), WidenAscii(methodName)), kCaughtFailureLevel,
            EntryFunctionName(interfaceName, methodName).c_str(), file, line);
    } catch (...) {
        platform::IgnoreError("reporting never fails the entry");
    }
}

void SaveEntryExceptionNoThrow(const std::exception& error, const char* interfaceName, const char* methodName,
    const char* file, int32_t line) noexcept
{
    try {
        ServiceObjectException(error, EntryFunctionName(interfaceName, methodName), file, line).SaveAsLastError();
    } catch (...) {
        platform::IgnoreError("keeping the last error never fails the entry");
    }
}

void SaveCaughtNoThrow(const ServiceObjectException& error) noexcept
{
    try {
        error.SaveAsLastErrorIfOwn();
    } catch (...) {
        platform::IgnoreError("keeping the last error never fails the entry");
    }
}

void SaveCaughtNoThrow(const std::exception& error, const char* function, const char* file, int32_t line) noexcept
{
    try {
        ServiceObjectException(error, function, file, line).SaveAsLastError();
    } catch (...) {
        platform::IgnoreError("keeping the last error never fails the entry");
    }
}

int32_t SL_STDCALL GetLastErrorEntry(ServiceObject*, ServiceObjectErrorInfo* info,
    const ServiceObjectException** record)
{
    if (info == nullptr) {
        return SO_BAD_PARAMETER;
    }
    const ServiceObjectException* stored = nullptr;
    try {
        stored = ErrorsStorage::FindForCurrentThread();
    } catch (...) {
        platform::IgnoreError("a thread whose errors cannot be looked up has none stored");
        stored = nullptr;
    }
    if (stored == nullptr) {
        *info = ServiceObjectErrorInfo{0, nullptr, nullptr, nullptr, 0};
        return SO_NOT_FOUND;
    }
    if (record != nullptr) {
        *record = stored;
    }
    stored->GetInfo(info);
    return SO_OK;
}

void CheckCallResult(ServiceObject* object, int32_t status)
{
    if (IsSuccessStatus(status)) {
        return;
    }
    if (object == nullptr || object->GetLastError == nullptr) {
        return;
    }
    ServiceObjectErrorInfo info{0, nullptr, nullptr, nullptr, 0};
    const ServiceObjectException* record = nullptr;
    if (object->GetLastError(object, &info, &record) != SO_OK) {
        return;
    }
    // A copy, never a reference to the stored record: the next failing call
    // on this thread overwrites it while the exception may still be read.
    if (record != nullptr) {
        throw ServiceObjectException::FromStored(*record);
    }
    throw ServiceObjectException(info);
}

} // namespace SODetails
