// The exported ServiceProvider* functions: argument checks, text conversion
// and the exception boundary around the provider.
#include <hubloader/hubloader.h>

#include "Paths.h"
#include "Provider.h"

#include <logger/Log.h>

#include <algorithm>
#include <exception>
#include <string>

namespace {

using hubloader::Provider;

// Passes on the status of `body`; an exception is logged under the entry's name and becomes
// SP_EXCEPTION, so none crosses the C interface. Callers pass __func__ from outside their lambda,
// where it still names the exported function.
template <typename F>
int32_t Guarded(const char* function, F body) noexcept
{
    try {
        return body();
    } catch (const std::exception& e) {
        platform_log::Error("hubloader", std::string(function) + ": " + e.what());
    } catch (...) {
        platform_log::Error("hubloader", std::string(function) + ": unknown exception");
    }
    return SP_EXCEPTION;
}

bool Empty(const char* text) { return !text || !*text; }

} // namespace

extern "C" {

SL_EXPORT int32_t SL_STDCALL ServiceProviderGetServiceObject(int32_t atom, ServiceObject** object,
    uint32_t* systemError)
{
    // Cleared before the checks, so that a refused atom also leaves null and 0 behind.
    if (object) *object = nullptr;
    if (systemError) *systemError = 0;
    if (!object || !systemError || atom == 0 || atom == -1) return SP_BAD_ARGUMENT;
    // Where the request comes from: the provider keeps a module loaded until
    // the libraries it has served are gone.
    const void* caller = __builtin_return_address(0);
    // The return address is taken before this call, because inside the body it could point into
    // this library instead of the requester.
    return Guarded(__func__, [&] {
        const int32_t result = Provider::Instance().GetServiceObject(atom, object, systemError, caller);
        if (result != SP_OK) *object = nullptr;
        return result;
    });
}

SL_EXPORT int32_t SL_STDCALL ServiceProviderRegService(const char* serviceName, const char* implementationName,
    const char* moduleFile, const char* instancing, int32_t flags)
{
    if (Empty(serviceName) || Empty(implementationName) || Empty(moduleFile)) return SP_BAD_ARGUMENT;
    return Guarded(__func__, [&] {
        // The null test must come first, as a std::string cannot be made from null. The match is
        // exact: "Single" counts as not single.
        const bool single = instancing && std::string(instancing) == "single";
        return Provider::Instance().RegisterService(serviceName, implementationName, moduleFile, single);
    });
}

SL_EXPORT int32_t SL_STDCALL ServiceProviderSetModulesRootDirectory(const char16_t* directory, int32_t option1,
    int32_t option2, int32_t option3)
{
    if (!directory || !*directory) return SP_BAD_ARGUMENT;
    return Guarded(__func__, [&] {
        std::string path;
        // The casts give every return of the lambda one type, which its deduced return type
        // requires.
        if (!hubloader::ToUtf8(directory, &path)) return static_cast<int32_t>(SP_BAD_ARGUMENT);
        // Replacing bytes is sound in UTF-8, where no part of a multi-byte character equals a
        // backslash.
        std::replace(path.begin(), path.end(), '\\', '/');
        return Provider::Instance().SetRoot(path, option1 != 0);
    });
}

SL_EXPORT int32_t SL_STDCALL ServiceProviderGetModulesRootDirectory(char16_t* directory, uint32_t* length)
{
    if (!length) return SP_BAD_ARGUMENT;
    return Guarded(__func__, [&] {
        std::u16string root;
        if (!hubloader::ToUtf16(Provider::Instance().Root(), &root)) return static_cast<int32_t>(SP_EXCEPTION);
        const uint32_t needed = static_cast<uint32_t>(root.size());
        // A length query: the value *length had on entry is not read.
        if (!directory) {
            *length = needed;
            return static_cast<int32_t>(SP_OK);
        }
        // For the root "/opt/m" a capacity of 5 gives 8 with *length set to 6 and the buffer
        // untouched; 6 is enough, since no terminator is written.
        if (*length < needed) {
            *length = needed;
            return 8; // capacity too small, as charsetkit answers
        }
        std::copy(root.begin(), root.end(), directory);
        *length = needed;
        return static_cast<int32_t>(SP_OK);
    });
}

SL_EXPORT int32_t SL_STDCALL ServiceProviderPreloadForceModules(void)
{
    // Only an exception changes the status; nothing else from Preload reaches the caller.
    return Guarded(__func__, [] {
        Provider::Instance().Preload();
        return static_cast<int32_t>(SP_OK);
    });
}

SL_EXPORT int32_t SL_STDCALL ServiceProviderCleanup(void)
{
    // After SP_EXCEPTION a caller cannot assume that the clean-up ran to its end.
    return Guarded(__func__, [] {
        Provider::Instance().Cleanup();
        return static_cast<int32_t>(SP_OK);
    });
}

} // extern "C"
