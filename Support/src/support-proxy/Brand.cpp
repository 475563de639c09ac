/*
 * Serves product texts and folder paths from the "Brand" and "KnownFolders" services as raw
 * pointers, each cached in an atomic slot of its own. A call returns the slot's pointer if it is
 * set; otherwise it gets the service by atom, asks the entry for the text and fills the slot. A
 * missing brand text is an error, while a missing folder text becomes an empty one. The library's
 * product name comes from a direct call instead and needs no service.
 */
#include <support-proxy/Brand.h>

#include <service-common/EntryCall.h>
#include <support-proxy/BrandSlots.h>

#include <atom/atom.h>
#include <brand/brand.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>

#include <atomic>
#include <type_traits>

namespace {

// Every text entry of both services has this type.
using TextFn = brand_slots::GetCompanyNameFn;
// BrandText and FolderText both call entries through TextFn, so a change to the folder signature
// has to fail here at compile time.
static_assert(std::is_same_v<TextFn, known_folders_slots::GetAppDataFolderFn>);
using CacheSlot = std::atomic<const char16_t*>;

int32_t AtomOf(const char* name)
{
    int32_t atom = -1;
    SLGetAtomFromString(name, &atom);
    return atom;
}

int32_t BrandAtom()
{
    // A function-local static puts the lookup off until the first call and runs it once, even with
    // several threads.
    static const int32_t atom = AtomOf("Brand");
    return atom;
}

int32_t KnownFoldersAtom()
{
    static const int32_t atom = AtomOf("KnownFolders");
    return atom;
}

// A "Brand" text, cached once the service gave one.
const char16_t* BrandText(CacheSlot& slot, uint32_t entry, const char16_t* missingText, const char* function)
{
    // No lock is taken: threads that find the slot empty together each ask the service, and the
    // last store stays.
    if (const char16_t* cached = slot.load(std::memory_order_acquire)) {
        return cached;
    }
    const char16_t* text = nullptr;
    {
        // The service reference ends with this block, but the text pointer is cached beyond it, so
        // the service has to keep its texts alive.
        SODetails::BasicServiceObjectPtr brand = SP::GetServiceObject(BrandAtom());
        SODetails::CallEntryIfPresent<TextFn>(brand.get(), entry, &text);
    }
    if (text == nullptr) {
        // The slot is still null here, so the next call asks the service again.
        throw ServiceObjectException(2, missingText, function, __FILE__, __LINE__);
    }
    // Release pairs with the acquire load above, so a thread that sees the pointer also sees the
    // characters written before it was stored.
    slot.store(text, std::memory_order_release);
    return text;
}

SODetails::BasicServiceObjectPtr known_folders_service()
{
    SODetails::BasicServiceObjectPtr service = SP::GetServiceObject(KnownFoldersAtom());
    // GetServiceObject has already thrown for a failing result; this covers a success that came
    // without an object.
    if (!service) {
        throw ServiceObjectException(2, u"Unable to get KnownFolders service",
            "`anonymous-namespace'::known_folders_service", __FILE__, __LINE__);
    }
    return service;
}

// A "KnownFolders" text, cached once asked; the empty text when the service
// answers nothing, so that it is not asked again.
const char16_t* FolderText(CacheSlot& slot, uint32_t entry)
{
    if (const char16_t* cached = slot.load(std::memory_order_acquire)) {
        return cached;
    }
    const char16_t* text = nullptr;
    {
        // If this throws, the slot stays empty and a later call tries again; only an answer from
        // the service, even a null one, is cached.
        SODetails::BasicServiceObjectPtr folders = known_folders_service();
        SODetails::CallEntryIfPresent<TextFn>(folders.get(), entry, &text);
    }
    if (text == nullptr) {
        text = u"";
    }
    slot.store(text, std::memory_order_release);
    return text;
}

CacheSlot g_companyName{nullptr};
CacheSlot g_legalCopyright{nullptr};
CacheSlot g_brandName{nullptr};
CacheSlot g_productName{nullptr};
CacheSlot g_settingsPath{nullptr};
CacheSlot g_appDataFolder{nullptr};
CacheSlot g_tempFolder{nullptr};

} // namespace

namespace BrandProxy {

const char16_t* Raw::GetCompanyName()
{
    return BrandText(g_companyName, brand_slots::kGetCompanyName, u"CompanyName was not found in Brand service",
        "BrandProxy::Raw::GetCompanyName");
}

const char16_t* Raw::GetLegalCopyright()
{
    return BrandText(g_legalCopyright, brand_slots::kGetLegalCopyright,
        u"LegalCopyright was not found in Brand service", "BrandProxy::Raw::GetLegalCopyright");
}

const char16_t* Raw::GetBrandName()
{
    return BrandText(g_brandName, brand_slots::kGetBrandName, u"BrandName was not found in Brand service",
        "BrandProxy::Raw::GetBrandName");
}

const char16_t* Raw::GetProductName()
{
    return BrandText(g_productName, brand_slots::kGetProductName, u"ProductName was not found in Brand service",
        "BrandProxy::Raw::GetProductName");
}

const char16_t* Raw::GetDefaultSettingsRelativePath()
{
    return BrandText(g_settingsPath, brand_slots::kGetDefaultSettingsRelativePath,
        u"DefaultSettingsRelativePath was not found in Brand service",
        "BrandProxy::Raw::GetDefaultSettingsRelativePath");
}

std::u16string DefaultSettingsRelativePath()
{
    // If the raw call throws, the static stays uninitialised and the next call repeats the
    // attempt.
    static const std::u16string path = Raw::GetDefaultSettingsRelativePath();
    return path;
}

} // namespace BrandProxy

const char16_t* KnownFoldersProxy::GetAppDataFolder()
{
    return FolderText(g_appDataFolder, known_folders_slots::kGetAppDataFolder);
}

const char16_t* KnownFoldersProxy::GetTempFolder()
{
    return FolderText(g_tempFolder, known_folders_slots::kGetTempFolder);
}

// Asks the library once and keeps a copy for later calls; a null answer becomes the empty string,
// since building a u16string from null is undefined.
std::u16string BrandLibraryProductName()
{
    static const char16_t* const name = [] {
        const char16_t* text = nullptr;
        GetProductNameDll(&text);
        return text != nullptr ? text : u"";
    }();
    static const std::u16string product = name;
    return product;
}
