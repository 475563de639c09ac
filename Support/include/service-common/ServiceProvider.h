// The client side of the service provider: service objects of other modules
// by atom or by name, with the provider's failures raised as
// ServiceObjectException with readable texts.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <exception>
#include <string>

namespace SP {

// A module singleton without data. Touched right before a query by name, so
// that a query made while the module exits fails with std::logic_error
// "Dead Reference Detected" instead of reaching the provider.
class ServiceProviderHolder {
public:
    static ServiceProviderHolder& Instance();
};

struct RawServiceObject {
    SODetails::BasicServiceObjectPtr object; // null unless the provider gave one
    int32_t result = 0;
    uint32_t systemError = 0;
};

// Asks the provider; raises nothing.
RawServiceObject GetServiceObjectRaw(int32_t atom);
// The object with one reference (empty when the provider answers 0 without
// one); a provider failure is raised.
SODetails::BasicServiceObjectPtr GetServiceObject(int32_t atom);
// The same by name; a failure is raised as "Fail to query <name> service
// object: <reason>" with the reason's code and place.
SODetails::BasicServiceObjectPtr QueryServiceObject(const char* name);

// Returns for 0; raises the provider's result with its text otherwise.
void _CheckServiceProviderApiResult(int32_t result, uint32_t systemError);

// The system's text for an error code, or the code in decimal when the system
// has none.
std::u16string GetSystemErrorText(uint32_t systemError);
// The system's English text for an error code; false when it has none.
bool FormatSystemMessage(uint32_t systemError, std::u16string& text);

} // namespace SP

namespace _Authorization {

// A refused document authorisation, with the host callback's result as code.
class Exception : public std::exception {
public:
    explicit Exception(int32_t code) noexcept : code_(code) {}
    int32_t Code() const noexcept { return code_; }
    const char* what() const noexcept override { return "Failed to authorize document"; }

private:
    int32_t code_;
};

} // namespace _Authorization

// The host's password callback: (context, out UTF-16 text) -> 0, 10 when the
// user cancelled, or a failure code.
using PasswordCallback = int32_t(SL_STDCALL*)(void* context, const char16_t** password);

// Whether an object's kind (its entry 0 gives an atom) is other than the atom
// of "Default"; an object without entry 0 counts as not default.
bool HasNonDefaultKind(ServiceObject* object);

// Asks the host for a password: false without a callback or when the user
// cancelled (10); throws _Authorization::Exception for other failures; true
// with the password copied otherwise.
bool RequestPassword(PasswordCallback callback, void* context, std::u16string& password);
