// The framework's exception and the bridge between exceptions inside a module
// and status codes with a per-thread last error at its boundary.
#pragma once
#include <service-common/ServiceObject.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// A failure with a status code and a description. Every exception owns its
// texts: one raised from the error store (another module's failure read back
// by CheckCallResult) is a copy of the stored record, because the next failing
// call on the thread overwrites that record.
class ServiceObjectException : public std::exception {
public:
    ServiceObjectException() = default;
    ServiceObjectException(int32_t code, std::u16string message, std::string function, std::string file,
        int32_t line);
    // Code 4 with the exception's text converted from the ANSI code page.
    ServiceObjectException(const std::exception& error, std::string function, std::string file, int32_t line);
    // Copies the five fields; null text pointers read as empty texts.
    explicit ServiceObjectException(const ServiceObjectErrorInfo& info);
    ServiceObjectException(const ServiceObjectException&) = default;
    ServiceObjectException& operator=(ServiceObjectException other) noexcept;
    ~ServiceObjectException() override = default;

    // A copy of a record the error store holds for the calling thread,
    // marked so that storing it again is skipped.
    static ServiceObjectException FromStored(const ServiceObjectException& stored);

    // The record whose fields describe the failure: the exception itself,
    // since a raised store record is copied rather than referred to.
    const ServiceObjectException& Innermost() const noexcept { return *this; }
    int32_t Code() const noexcept { return code_; }
    const std::u16string& Message() const noexcept { return message_; }
    const std::string& Function() const noexcept { return function_; }
    const std::string& File() const noexcept { return file_; }
    int32_t Line() const noexcept { return line_; }
    // True for a copy of the calling thread's stored record (FromStored).
    bool IsFromStore() const noexcept { return fromStore_; }

    // Fills the info; its pointers point into this exception.
    void GetInfo(ServiceObjectErrorInfo* info) const noexcept;
    // Stores a copy as the calling thread's last error.
    void SaveAsLastError() const;
    // The same, unless this is a copy of the record the store already holds.
    void SaveAsLastErrorIfOwn() const;

    const char* what() const noexcept override { return "ServiceObjectException"; }

private:
    int32_t code_ = 0;
    std::u16string message_;
    std::string function_;
    std::string file_;
    int32_t line_ = 0;
    bool fromStore_ = false;
};

// Throws a ServiceObjectException carrying the place it was raised.
#define SO_THROW(code, message) \
    throw ::ServiceObjectException((code), (message), __func__, __FILE__, __LINE__)

namespace SODetails {

// Stores "<interface>::<method>() failed, code: <code>" as the calling
// thread's last error for every code but 0, 1 and 9, and writes it to the
// module's "Logger" at level 2 (error). Never throws.
void ReportCallFailure(int32_t code, std::u16string_view interfaceName, std::u16string_view methodName,
    const char* function, const char* file, int32_t line) noexcept;

// Statuses 0, 1 and 9 pass. Any other raises a copy of the object's stored
// error (of its record, or of its flat info); when the object has no
// GetLastError entry or that entry fails, nothing is raised.
void CheckCallResult(ServiceObject* object, int32_t status);

inline bool IsSuccessStatus(int32_t status) noexcept
{
    return status == SO_OK || status == SO_SUCCESS_1 || status == SO_SUCCESS_9;
}

// The GetLastError entry of every record: the calling thread's last error,
// whichever object or module stored it. 3 for a null info, 6 when the thread
// has none (the info is then zeroed).
int32_t SL_STDCALL GetLastErrorEntry(ServiceObject* self, ServiceObjectErrorInfo* info,
    const ServiceObjectException** record);

// Stores an exception caught at an entry as the thread's last error; never
// throws (a store that cannot take it drops it).
void SaveCaughtNoThrow(const ServiceObjectException& error) noexcept;
void SaveCaughtNoThrow(const std::exception& error, const char* function, const char* file,
    int32_t line) noexcept;

} // namespace SODetails
