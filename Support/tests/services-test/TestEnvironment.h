// Helpers the tests of our service layers and of the support library share.
#pragma once
#include <service-common/ServiceObjectException.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace servicetest {

// Environment variables set (or unset, for a null value) for a while; the old
// values come back on destruction.
class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    ~EnvironmentGuard()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    void Set(const char* name, const std::string& value) { Set(name, value.c_str()); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The code of the ServiceObjectException `call` raises (its message in
// *message), or -1 when it raises none.
template <class Call>
int32_t CodeOf(Call&& call, std::u16string* message = nullptr)
{
    try {
        call();
    } catch (const ServiceObjectException& error) {
        if (message != nullptr) {
            *message = error.Message();
        }
        return error.Code();
    }
    return -1;
}

} // namespace servicetest
