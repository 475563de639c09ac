/*
 * Throws the common exception for service entries that are not supported, and keeps one lasting
 * copy of each distinct text, so equal texts give the same pointer.
 */
#include <services/ServiceSupport.h>

#include <service-common/ServiceObjectException.h>

#include <mutex>
#include <set>
#include <string>

namespace platform_services {

void ThrowEntryNotSupported(const char* function)
{
    throw ServiceObjectException(kEntryNotSupported, u"This entry is not supported.", function, __FILE__, __LINE__);
}

const char16_t* InternText(std::u16string_view text)
{
    // Never destroyed: callers keep the pointers until the process ends.
    static auto* mutex = new std::mutex;
    static auto* texts = new std::set<std::u16string, std::less<>>;
    std::lock_guard lock(*mutex);
    auto found = texts->find(text);
    if (found == texts->end()) {
        // Set elements do not move on later inserts, so pointers handed out earlier stay valid.
        found = texts->emplace(text).first;
    }
    return found->c_str();
}

} // namespace platform_services
