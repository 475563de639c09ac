// Compiled as it is with the tests, and once per planted fault and interface
// by the typed_slots_services_*_reject_* tests, which expect the compiler to
// refuse it: a call with an argument of another type or a missing argument,
// and a service whose member does not take the parameters its slot
// declares, for "Brand", "KnownFolders", "FileSystemService" and its file
// systems.
#include <service-common/FileSystemSlots.h>
#include <support-proxy/BrandSlots.h>

namespace service_slots_probe {

#if defined(PLANT_IN_BRAND) && defined(PLANT_WRONG_SERVER_MEMBER)
using BrandText = const char**;
#else
using BrandText = const char16_t**;
#endif
#if defined(PLANT_IN_KNOWN_FOLDERS) && defined(PLANT_WRONG_SERVER_MEMBER)
using FolderCode = uint32_t;
#else
using FolderCode = int32_t;
#endif
#if defined(PLANT_IN_FILE_SYSTEM_SERVICE) && defined(PLANT_WRONG_SERVER_MEMBER)
using Made = ServiceObject*;
#else
using Made = ServiceObject**;
#endif
#if defined(PLANT_IN_FILE_SYSTEM) && defined(PLANT_WRONG_SERVER_MEMBER)
using Kind = uint32_t*;
#else
using Kind = int32_t*;
#endif

// The bodies do not matter, only the signatures the compiler holds against the slots.
// GetProductName is the one member here with a switchable type: with PLANT_IN_BRAND and
// PLANT_WRONG_SERVER_MEMBER it takes const char** and no longer fits.
struct BrandImpl {
    int32_t GetCompanyName(const char16_t**) { return 0; }
    int32_t GetLegalCopyright(const char16_t**) { return 0; }
    int32_t GetBrandName(const char16_t**) { return 0; }
    int32_t GetProductName(BrandText) { return 0; }
    int32_t GetDefaultSettingsRelativePath(const char16_t**) { return 0; }
    int32_t Reserved() { return 1; }
};
// FolderCode turns from int32_t to uint32_t in the planted build, so a difference in sign alone,
// at equal width, must be refused.
struct KnownFoldersImpl {
    int32_t GetAppDataFolder(const char16_t**) { return 0; }
    int32_t GetConfigFolder(const char16_t**) { return 0; }
    int32_t GetTempFolder(const char16_t**) { return 0; }
    int32_t GetCacheFolder(const char16_t**) { return 0; }
    int32_t GetFolder(FolderCode, const char16_t**) { return 0; }
};
struct FileSystemServiceImpl {
    int32_t GetDefaultFileSystem(Made) { return 0; }
};
struct FileSystemImpl {
    int32_t GetKind(Kind) { return 0; }
};

using BrandObject = SODetails::ServiceObjectCppTheConcrete<brand_slots::Interface<BrandImpl>, BrandImpl>;
using KnownFoldersObject =
    SODetails::ServiceObjectCppTheConcrete<known_folders_slots::Interface<KnownFoldersImpl>, KnownFoldersImpl>;
using FileSystemServiceObject =
    SODetails::ServiceObjectCppTheConcrete<file_system_slots::service::Interface<FileSystemServiceImpl>,
        FileSystemServiceImpl>;
using FileSystemObject =
    SODetails::ServiceObjectCppTheConcrete<file_system_slots::file_system::Interface<FileSystemImpl>, FileSystemImpl>;
// Ties the table size of each interface to the constant declared with its slots, so a slot added
// on one side only stops the build.
static_assert(BrandObject::Interface::tableSize == brand_slots::kTableSize);
static_assert(KnownFoldersObject::Interface::tableSize == known_folders_slots::kTableSize);
static_assert(FileSystemServiceObject::Interface::tableSize == file_system_slots::service::kTableSize);
static_assert(FileSystemObject::Interface::tableSize == file_system_slots::file_system::kTableSize);

// Without plant macros all four calls take the right form. A planted build needs two macros, the
// place and the fault, and changes one call: PLANT_IN_BRAND with PLANT_WRONG_ARGUMENT passes a
// const char** for the product name while the other three stay correct, so a refusal points at
// that slot.
void Calls(ServiceObject* object)
{
    const char16_t* text = nullptr;
    // Used only by planted calls, hence the cast to void at the end, which keeps other builds from
    // warning about it.
    const char* narrow = nullptr;
    ServiceObject* made = nullptr;
    int32_t kind = 0;
#if defined(PLANT_IN_BRAND) && defined(PLANT_WRONG_ARGUMENT)
    brand_slots::GetProductName(object, &narrow);
#elif defined(PLANT_IN_BRAND) && defined(PLANT_MISSING_ARGUMENT)
    brand_slots::GetProductName(object);
#else
    brand_slots::GetProductName(object, &text);
#endif
#if defined(PLANT_IN_KNOWN_FOLDERS) && defined(PLANT_WRONG_ARGUMENT)
    known_folders_slots::GetFolder(object, 5, &narrow);
#elif defined(PLANT_IN_KNOWN_FOLDERS) && defined(PLANT_MISSING_ARGUMENT)
    known_folders_slots::GetFolder(object, 5);
#else
    known_folders_slots::GetFolder(object, 5, &text);
#endif
#if defined(PLANT_IN_FILE_SYSTEM_SERVICE) && defined(PLANT_WRONG_ARGUMENT)
    // A null pointer variable does not convert as a literal nullptr would, so ServiceObject* is
    // refused where ServiceObject** is declared.
    file_system_slots::service::GetDefaultFileSystem(object, made);
#elif defined(PLANT_IN_FILE_SYSTEM_SERVICE) && defined(PLANT_MISSING_ARGUMENT)
    file_system_slots::service::GetDefaultFileSystem(object);
#else
    file_system_slots::service::GetDefaultFileSystem(object, &made);
#endif
#if defined(PLANT_IN_FILE_SYSTEM) && defined(PLANT_WRONG_ARGUMENT)
    file_system_slots::file_system::GetKind(object, &narrow);
#elif defined(PLANT_IN_FILE_SYSTEM) && defined(PLANT_MISSING_ARGUMENT)
    file_system_slots::file_system::GetKind(object);
#else
    file_system_slots::file_system::GetKind(object, &kind);
#endif
    (void)narrow;
}

// Member functions of a class template are compiled only when used, so Create() is called for each
// class to bring its creation code into the build. Detach() hands the reference out as a raw
// pointer; the last goes to the caller.
ServiceObject* MakeAll()
{
    BrandObject::Create().Detach();
    KnownFoldersObject::Create().Detach();
    FileSystemServiceObject::Create().Detach();
    return FileSystemObject::Create().Detach();
}

} // namespace service_slots_probe
