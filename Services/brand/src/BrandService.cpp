// The "Brand" service: the product's identity texts for modules that reach
// them through the service provider. The product name and the settings path
// come from the brand library, so both ways give the same texts.
#include <brand/brand.h>

#include <services/ServiceSupport.h>

#include <service-common/Registration.h>
#include <service-common/ServiceObjectImpl.h>
#include <support-proxy/BrandSlots.h>

namespace brand_service {
namespace {

// Build settings (see this folder's CMakeLists.txt).
constexpr const char16_t kCompanyName[] = u"" ZURA_COMPANY_NAME;
constexpr const char16_t kLegalCopyright[] = u"" ZURA_LEGAL_COPYRIGHT;
constexpr const char16_t kBrandName[] = u"" ZURA_BRAND_NAME;

int32_t Answer(const char16_t** text, const char16_t* value)
{
    if (text == nullptr) {
        return SO_BAD_PARAMETER;
    }
    *text = value;
    return SO_OK;
}

class BrandImpl {
public:
    int32_t GetCompanyName(const char16_t** text) { return Answer(text, kCompanyName); }
    int32_t GetLegalCopyright(const char16_t** text) { return Answer(text, kLegalCopyright); }
    int32_t GetBrandName(const char16_t** text) { return Answer(text, kBrandName); }
    int32_t GetProductName(const char16_t** text) { return GetProductNameDll(text); }
    int32_t Reserved() { platform_services::ThrowEntryNotSupported("Brand::Reserved4"); }
    int32_t GetDefaultSettingsRelativePath(const char16_t** text) { return GetDefaultSettingsRelativePathDll(text); }
};

using BrandObject = SODetails::ServiceObjectCppTheConcrete<brand_slots::Interface<BrandImpl>, BrandImpl>;
static_assert(BrandObject::Interface::tableSize == brand_slots::kTableSize);

} // namespace
} // namespace brand_service

SO_REGISTER_SERVICE("Brand", brand_service::BrandObject);
