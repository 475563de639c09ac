#include <brand/brand.h>

// ZURA_PRODUCT_NAME is a build setting (see this folder's CMakeLists.txt).
namespace {
constexpr const char16_t kProductName[] = u"" ZURA_PRODUCT_NAME;
}

extern "C" {

SL_EXPORT int32_t SL_STDCALL GetProductNameDll(const char16_t** name)
{
    if (name == nullptr) return 3;
    *name = kProductName;
    return 0;
}

// The settings store reads the first element of a node path as the name of
// the product's settings folder, so the product's own settings live under
// its name.
SL_EXPORT int32_t SL_STDCALL GetDefaultSettingsRelativePathDll(const char16_t** path)
{
    if (path == nullptr) return 3;
    *path = kProductName;
    return 0;
}

} // extern "C"
