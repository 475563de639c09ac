/*
 * Fetches the static data kept under an id, creating it on first demand, and reports failure by
 * exception, so a caller never receives null. Lookup, creation and a second lookup share one
 * result variable, which is turned into an exception only at the end.
 */
#include <service-common/ProcessSingleton.h>

#include <stdexcept>

namespace SODetails {
namespace {

constexpr const char* kStorageDestroyed = "Fail to get atom singleton instance! Is is already destroyed!";
constexpr const char* kIncorrectId = "Fail to get atom singleton instance! Incorrect StaticDataID!";
constexpr const char* kNoInstance = "Fail to get atom singleton instance!";

} // namespace

void* AcquireSingletonStaticData(int32_t id, int32_t size, SLSingletonCallback create, SLSingletonCallback destroy)
{
    if (IsSingletonStaticDataStorageAvailable() != 0) {
        throw std::runtime_error(kStorageDestroyed);
    }
    void* data = nullptr;
    int32_t result = GetSingletonStaticData(id, size, &data);
    if (result == SL_ATOM_NOT_FOUND) {
        // Creation hands back only a status, so the pointer needs another lookup. A failed
        // creation skips that lookup and its code falls through to the checks below.
        result = CreateSingletonStaticData(id, size, create, destroy);
        if (result == SL_ATOM_OK) {
            data = nullptr;
            result = GetSingletonStaticData(id, size, &data);
        }
    }
    if (result == SL_ATOM_STORAGE_DESTROYED) {
        throw std::runtime_error(kStorageDestroyed);
    }
    if (result == SL_ATOM_INCORRECT_ID) {
        throw std::runtime_error(kIncorrectId);
    }
    if (result != SL_ATOM_OK || data == nullptr) {
        throw std::runtime_error(kNoInstance);
    }
    return data;
}

} // namespace SODetails
