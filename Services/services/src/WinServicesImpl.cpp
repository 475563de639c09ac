// The "SLWinServices" service: what the suite asks of the system about
// users and files. Entry 0 hands out the association manager of a program
// name (the desktop's handler of file extensions, after the XDG
// conventions), entry 3 the process's clipboard (Clipboard.h), entry 4 the
// launcher (Launcher.h), entry 5 the
// file-information object (entry 0: the program's own path; entry 3: the
// owner of a file), entry 8 the current user's object (entry 0: the user's
// login name). The other entries are not offered.
#include "Clipboard.h"
#include "Launcher.h"

#include <support-proxy/WinServicesSlots.h>

#include <services/ServiceSupport.h>
#include <services/XdgAssociation.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/Charsetkit.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace services {
namespace {

// The login name of a user id, nothing when the user database has none.
std::optional<std::string> NameOfUser(uid_t user)
{
    // sysconf answers -1 when the system sets no limit, so the buffer then starts at 1024 bytes.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int result = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit. The buffer doubles, 1024 to 2048 and so on, until it
        // has reached 1 MiB (1u << 20); an ERANGE at that size falls through to the failure below,
        // so the loop ends.
        if (result == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // getpwuid_r returns 0 with a null `found` when the id simply has no entry, so the result
        // code alone does not tell whether a user was found.
        if (result != 0 || found == nullptr || found->pw_name == nullptr) {
            return std::nullopt;
        }
        // pw_name points into `buffer`, which ends with this function, so the name is copied out
        // before returning.
        return std::string(found->pw_name);
    }
}

// Answers questions about files without keeping any state. Bad arguments come back as
// SO_BAD_PARAMETER, while failures of the system are thrown as ServiceObjectException; a caller
// going through the entry table sees the exception's code as the return value, as the tests check
// for SO_NOT_FOUND.
class FileInformationImpl {
public:
    int32_t Reserved() { platform_services::ThrowEntryNotSupported("SLFileInformation"); }

    // Module 0 is the program itself; other modules are not offered.
    int32_t GetModuleFileName(uintptr_t module, const char16_t** path)
    {
        if (path == nullptr || module != 0) {
            return SO_BAD_PARAMETER;
        }
        std::error_code error;
        // On Linux /proc/self/exe is a link to the running executable; reading the link gives its
        // path without relying on argv or the working folder.
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            throw ServiceObjectException(SO_NOT_FOUND, u"The program's path cannot be read.",
                "SLFileInformation::GetModuleFileName", __FILE__, __LINE__);
        }
        *path = platform_services::InternText(Charsetkit::Utf8ToUtf16(program.string()));
        return SO_OK;
    }

    // stat follows symbolic links, so for a link the owner of its target is named. An owner id
    // without an entry in the user database is an error here, not a number turned into text.
    int32_t GetFileOwner(const char16_t* path, const char16_t** name, uint32_t* length)
    {
        if (path == nullptr || name == nullptr) {
            return SO_BAD_PARAMETER;
        }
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
        // Kept in a variable because `length` is taken from the same converted text: it counts
        // UTF-16 units without the terminator, not the bytes of the UTF-8 login name.
        const std::u16string text = Charsetkit::Utf8ToUtf16(*owner);
        *name = platform_services::InternText(text);
        // The length is optional; a null pointer skips it, unlike the two pointers checked at the
        // top.
        if (length != nullptr) {
            *length = static_cast<uint32_t>(text.size());
        }
        return SO_OK;
    }
};

using FileInformationObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::file_information::Interface<FileInformationImpl>,
        FileInformationImpl>;
// Stops the build when the table generated from the implementation and the slot header that
// callers index with disagree in size; a mismatch would make callers reach the wrong entry.
static_assert(FileInformationObject::Interface::tableSize == slwin::file_information::kTableSize);

// Wraps one xdg::Association for the life of the object, so the application path set by one call
// is still there for a later Associate. Text is converted from UTF-16 to UTF-8 on the way in, and
// a false result from the association becomes an exception through Checked.
class AssociationManagerImpl {
public:
    explicit AssociationManagerImpl(std::string programName) : association_(std::move(programName)) {}

    int32_t Reserved() { platform_services::ThrowEntryNotSupported("SLAssociationManager"); }
    int32_t SetApplicationPath(const char16_t* path)
    {
        if (path == nullptr) {
            return SO_BAD_PARAMETER;
        }
        association_.SetApplicationPath(Charsetkit::Utf16ToUtf8(path));
        return SO_OK;
    }
    // Associate and RemoveAssociation write their files themselves; this only rebuilds the MIME
    // database from the packages on disk.
    int32_t ApplyChanges() { return Checked(association_.Apply(), u"The MIME database cannot be updated."); }
    int32_t IsAssociated(const char16_t* extension, uint8_t* associated)
    {
        if (extension == nullptr || associated == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *associated = association_.IsAssociated(Charsetkit::Utf16ToUtf8(extension)) ? 1 : 0;
        return SO_OK;
    }
    // SetApplicationPath has to come first, because the path held at this moment is written into
    // the Exec line of the .desktop file.
    int32_t Associate(const char16_t* extension)
    {
        if (extension == nullptr) {
            return SO_BAD_PARAMETER;
        }
        return Checked(association_.Associate(Charsetkit::Utf16ToUtf8(extension)),
            u"The association files cannot be written.");
    }
    int32_t RemoveAssociation(const char16_t* extension)
    {
        if (extension == nullptr) {
            return SO_BAD_PARAMETER;
        }
        return Checked(association_.Remove(Charsetkit::Utf16ToUtf8(extension)),
            u"The association files cannot be removed.");
    }
    int32_t SetIcon(const char16_t* path, int32_t index)
    {
        if (path == nullptr) {
            return SO_BAD_PARAMETER;
        }
        return Checked(association_.SetIcon(Charsetkit::Utf16ToUtf8(path), index), u"The icon cannot be installed.");
    }

private:
    // Turns the bool results of xdg::Association into the service's convention: SO_OK, or an
    // exception carrying kOperationFailed and the given text.
    static int32_t Checked(bool done, const char16_t* failure)
    {
        if (!done) {
            throw ServiceObjectException(platform_services::kOperationFailed, failure, "SLAssociationManager", __FILE__,
                __LINE__);
        }
        return SO_OK;
    }

    xdg::Association association_;
};

using AssociationManagerObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::association::Interface<AssociationManagerImpl>,
        AssociationManagerImpl>;
static_assert(AssociationManagerObject::Interface::tableSize == slwin::association::kTableSize);

class CurrentUserInfoImpl {
public:
    // The effective user's login name; $USER when the user database has
    // no entry for it.
    int32_t GetUserName(const char16_t** name)
    {
        if (name == nullptr) {
            return SO_BAD_PARAMETER;
        }
        // The effective id is used, so a program running under another user's rights reports that
        // user.
        std::optional<std::string> user = NameOfUser(geteuid());
        if (!user) {
            // With neither a database entry nor $USER the name is an empty text and the call still
            // answers SO_OK.
            const char* variable = std::getenv("USER");
            user = variable != nullptr ? variable : "";
        }
        *name = platform_services::InternText(Charsetkit::Utf8ToUtf16(*user));
        return SO_OK;
    }
};

using CurrentUserInfoObject =
    SODetails::ServiceObjectCppTheConcrete<slwin::current_user::Interface<CurrentUserInfoImpl>, CurrentUserInfoImpl>;
static_assert(CurrentUserInfoObject::Interface::tableSize == slwin::current_user::kTableSize);

// Hands out the service's objects. Each getter refuses a null `out`, then detaches the smart
// pointer it got, which passes that reference on to the caller, who has to release it.
class WinServicesImpl {
public:
    int32_t Reserved() { platform_services::ThrowEntryNotSupported("SLWinServices"); }

    // A new manager is made on each call, so two callers asking for the same program name do not
    // share an application path; they do share the files on disk, since these are named after the
    // program.
    int32_t GetAssociationManager(const char16_t* programName, ServiceObject** out)
    {
        if (programName == nullptr || out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = AssociationManagerObject::Create(Charsetkit::Utf16ToUtf8(programName)).Detach();
        return SO_OK;
    }

    int32_t GetClipboard(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = ProcessClipboard().Detach();
        return SO_OK;
    }

    int32_t GetActionLauncher(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = CreateActionLauncher().Detach();
        return SO_OK;
    }

    int32_t GetFileInformation(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = FileInformationObject::Create().Detach();
        return SO_OK;
    }

    int32_t GetCurrentUserInfo(ServiceObject** out)
    {
        if (out == nullptr) {
            return SO_BAD_PARAMETER;
        }
        *out = CurrentUserInfoObject::Create().Detach();
        return SO_OK;
    }
};

using WinServicesObject = SODetails::ServiceObjectCppTheConcrete<slwin::Interface<WinServicesImpl>, WinServicesImpl>;
static_assert(WinServicesObject::Interface::tableSize == slwin::kTableSize);

} // namespace
} // namespace services

// Callers find the service by this text; the tests look it up through slwin::kServiceName, so the
// two have to agree.
SO_REGISTER_SERVICE("SLWinServices", services::WinServicesObject);
