/*
 * Turns a failed attempt to set the provider's modules directory into a ServiceObjectException,
 * with the system's error added when the search path step failed.
 */
#include <support-proxy/ModulesRoot.h>

#include <service-common/MessageFormat.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

#include <cerrno>

namespace SP {

// Every path throws, so call it only with a failing result, and straight after the failing call,
// while errno still holds that call's error.
void _CheckSetModulesRootDirectoryResult(int32_t result)
{
    constexpr const char* kFunction = "SP::_CheckSetModulesRootDirectoryResult";
    if (result != kModulesRootSearchPathFailed) {
        throw ServiceObjectException(result, u"Fail to set modules root directory of the service provider.",
            kFunction, __FILE__, __LINE__);
    }
    // Read before any message is built, because library calls made for the text can change errno.
    const auto systemError = static_cast<uint32_t>(errno);
    if (systemError == 0) {
        throw ServiceObjectException(result,
            u"Fail to add service provider modules root directory to the search path used to locate DLLs for "
            u"the application.",
            kFunction, __FILE__, __LINE__);
    }
    throw ServiceObjectException(result,
        SODetails::FormatPositional(u"Fail to add service provider modules root directory to the search path "
                                    u"used to locate DLLs for the application.\n\nSystem error code: "
                                    u"[%1%]\nDescription: %2%\n",
            {SODetails::DecimalText(systemError), GetSystemErrorText(systemError)}),
        kFunction, __FILE__, __LINE__);
}

} // namespace SP
