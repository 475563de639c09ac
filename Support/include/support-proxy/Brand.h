// The product's identity texts and the folders it may write to, from the
// "Brand" and "KnownFolders" services. Each answer is cached for the life of
// the module; the texts belong to the answering service.
#pragma once
#include <string>

namespace BrandProxy {

struct Raw {
    // Each raises code 2 "<Name> was not found in Brand service" when the
    // service gives no text (and asks again on the next call).
    static const char16_t* GetCompanyName();
    static const char16_t* GetLegalCopyright();
    static const char16_t* GetBrandName();
    static const char16_t* GetProductName();
    static const char16_t* GetDefaultSettingsRelativePath();
};

// Made once per module from Raw::GetDefaultSettingsRelativePath.
std::u16string DefaultSettingsRelativePath();

} // namespace BrandProxy

struct KnownFoldersProxy {
    // Never null: the empty text when the service answers nothing. Raises
    // code 2 "Unable to get KnownFolders service" without the service.
    static const char16_t* GetAppDataFolder();
    static const char16_t* GetTempFolder();
};

// The product name of the linked brand library, read once per module.
std::u16string BrandLibraryProductName();
