// The "KnownFolders" service: the user's folders after the XDG conventions.
// The application's own folders are the product's folder under each XDG
// base directory; they are reported, not created.
#include <brand/brand.h>

#include <services/ServiceSupport.h>
#include <services/Xdg.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/BrandSlots.h>
#include <support-proxy/Charsetkit.h>

#include <string>

namespace services {
namespace {

// The folder codes GetFolder knows.
constexpr int32_t kFolderDocuments = 5;

std::string ProductName()
{
    const char16_t* name = nullptr;
    GetProductNameDll(&name);
    return Charsetkit::Utf16ToUtf8(name != nullptr ? name : u"");
}

// Hands out `path` as a UTF-16 text the caller may keep.
int32_t Answer(const char16_t** folder, const std::string& path, const char* function)
{
    if (folder == nullptr) {
        return SO_BAD_PARAMETER;
    }
    if (path.empty()) {
        throw ServiceObjectException(SO_NOT_FOUND, u"The user's home folder is not known.", function, __FILE__,
            __LINE__);
    }
    *folder = platform_services::InternText(Charsetkit::Utf8ToUtf16(path));
    return SO_OK;
}

// The product's folder under a base directory.
std::string ProductFolder(const std::string& base)
{
    return base.empty() ? std::string() : xdg::JoinPath(base, ProductName());
}

class KnownFoldersImpl {
public:
    int32_t GetAppDataFolder(const char16_t** folder)
    {
        return Answer(folder, ProductFolder(xdg::DataHome()), "KnownFolders::GetAppDataFolder");
    }
    int32_t GetConfigFolder(const char16_t** folder)
    {
        return Answer(folder, ProductFolder(xdg::ConfigHome()), "KnownFolders::GetConfigFolder");
    }
    int32_t GetTempFolder(const char16_t** folder)
    {
        return Answer(folder, xdg::TempDir(), "KnownFolders::GetTempFolder");
    }
    int32_t GetCacheFolder(const char16_t** folder)
    {
        return Answer(folder, ProductFolder(xdg::CacheHome()), "KnownFolders::GetCacheFolder");
    }
    int32_t GetFolder(int32_t code, const char16_t** folder)
    {
        if (code != kFolderDocuments) {
            throw ServiceObjectException(SO_BAD_PARAMETER, u"Unknown folder code.", "KnownFolders::GetFolder",
                __FILE__, __LINE__);
        }
        return Answer(folder, xdg::DocumentsDir(), "KnownFolders::GetFolder");
    }
};

using KnownFoldersObject =
    SODetails::ServiceObjectCppTheConcrete<known_folders_slots::Interface<KnownFoldersImpl>, KnownFoldersImpl>;
static_assert(KnownFoldersObject::Interface::tableSize == known_folders_slots::kTableSize);

} // namespace
} // namespace services

SO_REGISTER_SERVICE("KnownFolders", services::KnownFoldersObject);
