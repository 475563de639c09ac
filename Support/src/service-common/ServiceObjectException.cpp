#include <service-common/ErrorsStorage.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>

#include <atom/atom.h>
#include <charsetkit/charsetkit.h>

#include <cstring>
#include <utility>

namespace {

// At most this many bytes of an exception's text are converted.
constexpr size_t kMaxConvertedBytes = 65535;

// Converts ANSI text with two calls of the converter (length, then fill); a
// text the converter refuses gives an empty result.
std::u16string ConvertedWideString(const char* text)
{
    if (text == nullptr) {
        return {};
    }
    const uint32_t length = static_cast<uint32_t>(strnlen(text, kMaxConvertedBytes));
    if (length == 0) {
        return {};
    }
    uint32_t needed = 0;
    if (SLConvertACPToUnicode(text, length, nullptr, &needed) != 0) {
        return {};
    }
    std::u16string out(needed, u'\0');
    uint32_t written = needed;
    if (SLConvertACPToUnicode(text, length, out.data(), &written) != 0) {
        return {};
    }
    out.resize(written);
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
    std::swap(foreign_, other.foreign_);
    return *this;
}

ServiceObjectException ServiceObjectException::Wrap(const ServiceObjectException* foreign)
{
    ServiceObjectException wrapper;
    wrapper.foreign_ = foreign;
    return wrapper;
}

const ServiceObjectException& ServiceObjectException::Innermost() const noexcept
{
    const ServiceObjectException* record = this;
    while (record->foreign_ != nullptr) {
        record = record->foreign_;
    }
    return *record;
}

void ServiceObjectException::GetInfo(ServiceObjectErrorInfo* info) const noexcept
{
    if (info == nullptr) {
        return;
    }
    const ServiceObjectException& record = Innermost();
    info->code = record.code_;
    info->message = record.message_.c_str();
    info->function = record.function_.c_str();
    info->file = record.file_.c_str();
    info->line = record.line_;
}

void ServiceObjectException::SaveAsLastError() const
{
    if (!StorageAvailable()) {
        return;
    }
    // Stored flat: a stored wrapper could end up wrapping the very record it
    // overwrites (a thread re-storing the error it read back).
    const ServiceObjectException& record = Innermost();
    ServiceObjectException copy(record.code_, record.message_, record.function_, record.file_, record.line_);
    SODetails::ErrorsStorage& store = SODetails::ErrorsStorage::Instance();
    std::lock_guard<std::recursive_mutex> lock(store.Mutex());
    store.GetOrCreate(SODetails::ErrorsStorage::CurrentThreadId()) = std::move(copy);
}

void ServiceObjectException::SaveAsLastErrorIfOwn() const
{
    if (foreign_ != nullptr) {
        // The wrapped error is already held by the store.
        return;
    }
    SaveAsLastError();
}

namespace SODetails {

void ReportCallFailure(int32_t code, std::u16string_view interfaceName, std::u16string_view methodName,
    const char* function, const char* file, int32_t line) noexcept
{
    if (IsSuccessStatus(code) || interfaceName.empty()) {
        return;
    }
    try {
        std::u16string message(interfaceName);
        message += u"::";
        message += methodName;
        message += u"() failed, code: ";
        message += DecimalText(code);
        ServiceObjectException(code, std::move(message), function != nullptr ? function : "",
            file != nullptr ? file : "", line)
            .SaveAsLastError();
    } catch (...) {
        // Reporting never fails the entry.
    }
}

namespace {

std::string EntryFunctionName(const char* interfaceName, const char* methodName)
{
    return std::string("SOImpl::Cpp") + interfaceName + "Base::" + methodName + "Impl::staticF";
}

} // namespace

void ReportEntryFailure(int32_t status, const char* interfaceName, const char* methodName, const char* file,
    int32_t line) noexcept
{
    try {
        ReportCallFailure(status, WidenAscii(interfaceName), WidenAscii(methodName),
            EntryFunctionName(interfaceName, methodName).c_str(), file, line);
    } catch (...) {
    }
}

void SaveEntryExceptionNoThrow(const std::exception& error, const char* interfaceName, const char* methodName,
    const char* file, int32_t line) noexcept
{
    try {
        ServiceObjectException(error, EntryFunctionName(interfaceName, methodName), file, line).SaveAsLastError();
    } catch (...) {
    }
}

void SaveCaughtNoThrow(const ServiceObjectException& error) noexcept
{
    try {
        error.SaveAsLastErrorIfOwn();
    } catch (...) {
    }
}

void SaveCaughtNoThrow(const std::exception& error, const char* function, const char* file, int32_t line) noexcept
{
    try {
        ServiceObjectException(error, function, file, line).SaveAsLastError();
    } catch (...) {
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
    if (record != nullptr) {
        throw ServiceObjectException::Wrap(record);
    }
    throw ServiceObjectException(info);
}

} // namespace SODetails
