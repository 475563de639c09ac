/*
 * Obtains service objects from the provider by atom or by name and turns its result codes into
 * ServiceObjectException with readable text. A lookup by name resolves the atom, goes through the
 * lookup by atom, and on failure rethrows with the name added to the message. System error codes
 * are described where the system knows them. Two helpers for service callers follow: one compares
 * an object's kind with the default, the other asks a callback for a password.
 */
#include <service-common/FileSystemSlots.h>
#include <service-common/ModuleSingleton.h>

#include <platform/IgnoreError.h>
#include <service-common/MessageFormat.h>
#include <service-common/ServiceProvider.h>

#include <support-proxy/Charsetkit.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include <mutex>
#include <stdexcept>
#include <string.h>

namespace SP {
namespace {

constexpr const char* kCheckFunction = "SP::_CheckServiceProviderApiResult";

SODetails::ModuleSingleton<ServiceProviderHolder> g_holder;

// The text of a provider result, with or without the system error part.
std::u16string ProviderResultText(int32_t result, uint32_t systemError)
{
    const bool withSystem = systemError != 0;
    // DecimalText takes 64 bits, so a system error above INT32_MAX still prints as a positive
    // number.
    const std::u16string code = SODetails::DecimalText(systemError);
    switch (result) {
    case 0x10005:
        return u"service is not supported by the corresponding module.\n";
    case 0x10006:
        return u"service object factory function failed.\n";
    case 0x10007:
        return u"there are no public service objects in corresponding module.\n";
    case 0x10008:
        return u"corresponding service is not supported by the service provider.\n";
    case 0x10009:
        if (!withSystem) {
            return u"the service provider cannot find corresponding module to create service object.\n";
        }
        return SODetails::FormatPositional(u"the service provider cannot find corresponding module to create "
                                           u"service object.\n\nSystem error code: [%1%]\nDescription: %2%\n",
            {code, GetSystemErrorText(systemError)});
    case 0x1000A:
        if (!withSystem) {
            return u"the service provider cannot find corresponding factory function in the module to create "
                   u"service object. ";
        }
        return SODetails::FormatPositional(u"the service provider cannot find corresponding factory function in "
                                           u"the module to create service object.\n\nSystem error code: "
                                           u"[%1%]\nDescription: %2%\n",
            {code, GetSystemErrorText(systemError)});
    default:
        break;
    }
    // Codes without a text of their own are shown in decimal: 0x1000B reads as "code 65547".
    const std::u16string resultText = SODetails::DecimalText(result);
    if (!withSystem) {
        return SODetails::FormatPositional(u"\"ServiceProviderGetServiceObject()\" call failed with code %1%.\n",
            {resultText});
    }
    return SODetails::FormatPositional(u"\"ServiceProviderGetServiceObject()\" call failed with code %1%.\n\n"
                                       u"System error code: [%2%]\nDescription: %3%\n",
        {resultText, code, GetSystemErrorText(systemError)});
}

} // namespace

ServiceProviderHolder& ServiceProviderHolder::Instance()
{
    return g_holder.Instance();
}

// Does not throw on a provider failure: the result and system error travel back beside the object,
// and the caller has to check them.
RawServiceObject GetServiceObjectRaw(int32_t atom)
{
    RawServiceObject raw;
    ServiceObject* object = nullptr;
    raw.result = ServiceProviderGetServiceObject(atom, &object, &raw.systemError);
    raw.object = SODetails::BasicServiceObjectPtr(object);
    return raw;
}

SODetails::BasicServiceObjectPtr GetServiceObject(int32_t atom)
{
    RawServiceObject raw = GetServiceObjectRaw(atom);
    _CheckServiceProviderApiResult(raw.result, raw.systemError);
    // The move is needed because a member of a local is not moved implicitly on return.
    return std::move(raw.object);
}

SODetails::BasicServiceObjectPtr QueryServiceObject(const char* name)
{
    ServiceProviderHolder::Instance();
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    try {
        return GetServiceObject(atom);
    } catch (const ServiceObjectException& error) {
        std::u16string wideName;
        // A name that fails to convert must not replace the real error, so it is dropped and the
        // message is built with an empty name.
        try {
            wideName = Charsetkit::AcpToWide(name != nullptr ? name : "");
        } catch (const ServiceObjectException&) {
            platform::IgnoreError("a name that cannot be converted is left out of the message");
        }
        // Code, function, file and line come from the innermost error, so the caller still sees
        // where the failure began; only the message changes.
        const ServiceObjectException& inner = error.Innermost();
        throw ServiceObjectException(inner.Code(),
            SODetails::FormatPositional(u"Fail to query %1% service object: %2%", {wideName, inner.Message()}),
            inner.Function(), inner.File(), inner.Line());
    }
}

void _CheckServiceProviderApiResult(int32_t result, uint32_t systemError)
{
    if (result == 0) {
        return;
    }
    throw ServiceObjectException(result, ProviderResultText(result, systemError), kCheckFunction, __FILE__,
        __LINE__);
}

// Starts from the number itself, which stays when no description is found: 2 gives "No such file
// or directory", while a code unknown to the system gives its own digits.
std::u16string GetSystemErrorText(uint32_t systemError)
{
    std::u16string text = SODetails::DecimalText(systemError);
    if (systemError != 0) {
        FormatSystemMessage(systemError, text);
    }
    return text;
}

// Returns false and leaves text untouched when there is no description, which GetSystemErrorText
// relies on for its fallback.
bool FormatSystemMessage(uint32_t systemError, std::u16string& text)
{
    // The C locale's (English) description; none for a code the system does
    // not know.
    if (systemError > static_cast<uint32_t>(INT32_MAX)) {
        // Larger values would turn negative in the cast to int below.
        return false;
    }
    const char* description = strerrordesc_np(static_cast<int>(systemError));
    if (description == nullptr) {
        return false;
    }
    text = SODetails::WidenAscii(description);
    return true;
}

} // namespace SP

bool HasNonDefaultKind(ServiceObject* object)
{
    // Resolved once, on the first call; later calls reuse the atom.
    static const int32_t defaultAtom = [] {
        int32_t atom = -1;
        SLGetAtomFromString("Default", &atom);
        return atom;
    }();
    namespace file_system = file_system_slots::file_system;
    // Without a GetKind entry the kind stays -1, and the answer is then true whenever "Default"
    // resolved to some other atom.
    int32_t kind = -1;
    if (const auto entry = SODetails::EntryAt<file_system::GetKindFn>(object, file_system::kGetKind)) {
        // Throws only if the object can supply its last error; otherwise a failing status is
        // passed over and the comparison below still runs.
        SODetails::CheckCallResult(object, entry(object, &kind));
    }
    return kind != defaultAtom;
}

// False means no password was obtained, either because there is no callback or because it answered
// 10, and password is then left as it was. Any other nonzero answer is thrown as an exception.
bool RequestPassword(PasswordCallback callback, void* context, std::u16string& password)
{
    constexpr int32_t kCancelled = 10;
    if (callback == nullptr) {
        return false;
    }
    const char16_t* text = nullptr;
    const int32_t result = callback(context, &text);
    if (result == kCancelled) {
        return false;
    }
    if (result != 0) {
        throw _Authorization::Exception(result);
    }
    // A successful callback without a text gives the empty password.
    password = text != nullptr ? text : u"";
    return true;
}
