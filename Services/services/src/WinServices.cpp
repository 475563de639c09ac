// The "SLWinServices" service: what the suite asks of the system about
// users and files. Entry 5 hands out the file-information object (entry 3:
// the owner of a file), entry 8 the current user's object (entry 0: the
// user's login name). The other entries are not offered.
#include <win/WinServices.h>

#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace services {
namespace {

// The login name of a user id, nothing when the user database has none.
std::optional<std::string> NameOfUser(uid_t user)
{
    // sysconf gives -1 when the system states no size; the buffer then starts at 1024 bytes. The
    // value is only a first guess, which the loop corrects.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int result = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means that the entry did not fit. The buffer doubles until it holds at least 1
        // MiB: from 1024 bytes that takes ten doublings, and a further ERANGE falls through to the
        // failure below. The bound keeps the loop from growing without end.
        if (result == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // getpwuid_r returns 0 with a null result when the id simply has no entry, so the return
        // code alone does not prove success.
        if (result != 0 || found == nullptr || found->pw_name == nullptr) {
            return std::nullopt;
        }
        // pw_name points into the local buffer, so the name must be copied before the function
        // returns.
        return std::string(found->pw_name);
    }
}

// Describes a file by its path. The interface list below fixes each method's entry number by its
// position, so the three reserved places must stay for GetFileOwner to remain entry 3. Null
// arguments come back as a result code, while a failed lookup throws.
class FileInformationImpl {
public:
    int32_t Unsupported() { platform_services::ThrowEntryNotSupported("SLFileInformation"); }

    int32_t GetFileOwner(const char16_t* path, const char16_t** name, uint32_t* length)
    {
        if (path == nullptr || name == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // stat follows symbolic links, so for a link the owner of the file it points to is
        // reported.
        struct stat status {};
        if (::stat(Charsetkit::Utf16ToUtf8(path).c_str(), &status) != 0) {
            throw ServiceObjectException(SO_NOT_FOUND, u"The file cannot be read.", "SLFileInformation::GetFileOwner",
                __FILE__, __LINE__);
        }
        const std::optional<std::string> owner = NameOfUser(status.st_uid);
        if (!owner) {
            throw ServiceObjectException(SO_NOT_FOUND, u"The file's owner is not a known user.",
                "SLFileInformation::GetFileOwner", __FILE__, __LINE__);
        }
        const std::u16string text = Charsetkit::Utf8ToUtf16(*owner);
        *name = platform_services::InternText(text);
        // The length is optional and counts UTF-16 units without the terminator, which can differ
        // from the number of UTF-8 bytes in the login name.
        if (length != nullptr) {
            *length = static_cast<uint32_t>(text.size());
        }
        return SO_OK;
    }
};

using FileInformationObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SLFileInformation", SOImpl::Method<"Reserved0", &FileInformationImpl::Unsupported>,
        SOImpl::Method<"Reserved1", &FileInformationImpl::Unsupported>,
        SOImpl::Method<"Reserved2", &FileInformationImpl::Unsupported>,
        SOImpl::Method<"GetFileOwner", &FileInformationImpl::GetFileOwner>>,
    FileInformationImpl>;

class CurrentUserInfoImpl {
public:
    // The effective user's login name; $USER when the user database has
    // no entry for it.
    int32_t GetUserName(const char16_t** name)
    {
        if (name == nullptr) {
            return SO_BAD_PARAMETER;
        }
        std::optional<std::string> user = NameOfUser(geteuid());
        if (!user) {
            // A std::string must not be built from a null pointer, so a missing variable becomes
            // an empty name. The call then still succeeds, with an empty text.
            const char* variable = std::getenv("USER");
            user = variable != nullptr ? variable : "";
        }
        *name = platform_services::InternText(Charsetkit::Utf8ToUtf16(*user));
        return SO_OK;
    }
};

using CurrentUserInfoObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SLCurrentUserInfo", SOImpl::Method<"GetUserName", &CurrentUserInfoImpl::GetUserName>>,
    CurrentUserInfoImpl>;

// Hands out the two objects above. Entry numbers follow the order of the interface list below:
// GetFileInformation stands sixth and is entry 5, GetCurrentUserInfo stands ninth and is entry 8.
// Removing or moving a reserved place would shift the entries after it.
class WinServicesImpl {
public:
    int32_t Unsupported() { platform_services::ThrowEntryNotSupported("SLWinServices"); }

    // Each call creates a fresh object; Detach passes its reference on to the caller, who has to
    // release it.
    int32_t GetFileInformation(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = FileInformationObject::Create().Detach();
        return SO_OK;
    }

    // Ownership passes to the caller here too. The user is looked up only when GetUserName is
    // called on the object, not when it is created.
    int32_t GetCurrentUserInfo(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = CurrentUserInfoObject::Create().Detach();
        return SO_OK;
    }
};

using WinServicesObject = SODetails::ServiceObjectCppTheConcrete<
    SOImpl::Interface<"SLWinServices", SOImpl::Method<"Reserved0", &WinServicesImpl::Unsupported>,
        SOImpl::Method<"Reserved1", &WinServicesImpl::Unsupported>,
        SOImpl::Method<"Reserved2", &WinServicesImpl::Unsupported>,
        SOImpl::Method<"Reserved3", &WinServicesImpl::Unsupported>,
        SOImpl::Method<"Reserved4", &WinServicesImpl::Unsupported>,
        SOImpl::Method<"GetFileInformation", &WinServicesImpl::GetFileInformation>,
        SOImpl::Method<"Reserved6", &WinServicesImpl::Unsupported>,
        SOImpl::Method<"Reserved7", &WinServicesImpl::Unsupported>,
        SOImpl::Method<"GetCurrentUserInfo", &WinServicesImpl::GetCurrentUserInfo>>,
    WinServicesImpl>;

} // namespace
} // namespace services

SO_REGISTER_SERVICE("SLWinServices", services::WinServicesObject);
