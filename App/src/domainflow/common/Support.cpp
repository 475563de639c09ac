/*
 * Wraps outside calls so that the controllers meet failures in a few fixed forms: atom lookups
 * answer -1 or an empty string, CheckTable and Query raise, and the two log functions swallow
 * standard exceptions. SetAppCursor builds on Query, so it still throws when the lookup does.
 */
#include "Support.h"

#include <bl/details/DocumentView.h>

#include <atom/atom.h>
#include <platform/IgnoreError.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/LoggerClient.h>

namespace domainflow {

int32_t AtomOf(const char* name) noexcept
{
    int32_t atom = -1;
    if (SLGetAtomFromString(name, &atom) != 0) {
        return -1;
    }
    return atom;
}

std::string NameOf(int32_t atom)
{
    const char* text = nullptr;
    // The text is tested as well as the result, because building a std::string from a null pointer
    // is undefined.
    if (atom == -1 || SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
        return {};
    }
    return text;
}

void LogLine(const std::string& text, int32_t level, const char* file, int32_t line, const char* function) noexcept
{
    try {
        LoggerClient::Instance().LogNarrow(text, level, file, line, function);
    } catch (const std::exception&) {
        platform::IgnoreError("a log line that cannot be written changes nothing of the work");
    }
}

void LogFailure(const ServiceObjectException& error) noexcept
{
    try {
        LoggerClient::Instance().LogServiceObjectException(error, 1);
    } catch (const std::exception&) {
        platform::IgnoreError("the failure was handled; only its log line is lost");
    }
}

void CheckTable(int32_t result, const char* function)
{
    if (result != 0) {
        // The recorded file and line are those of this helper, so the function argument is what
        // tells which call failed.
        throw ServiceObjectException(result, u"", function, __FILE__, __LINE__);
    }
}

SODetails::BasicServiceObjectPtr Query(const char* name)
{
    return SP::QueryServiceObject(name);
}

void SetAppCursor(int32_t shape)
{
    SODetails::BasicServiceObjectPtr service = Query(BLServiceApi::kServiceName);
    if (!service) {
        return;
    }
    SODetails::BasicServiceObjectPtr cursor;
    BLServiceApi::GetCursor(service.get(), cursor.Receive());
    if (cursor) {
        BLServiceApi::SetCursor(cursor.get(), shape);
    }
}

} // namespace domainflow
