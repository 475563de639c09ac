#include "CreatorProxy.h"

#include "Registration.h"

#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <win-specific/Registry.h>
#include <platform/IgnoreError.h>
#include <win/InstanceFolder.h>

namespace CreatorServiceLib {
namespace {

std::string MachineValue(const std::u16string& settingsPath, const char16_t* name)
{
    try {
        std::u16string value;
        WinCommon::Registry::LoadStringW(WinCommon::Registry::HKEY_LOCAL_MACHINE, settingsPath, name, value);
        return Charsetkit::Utf16ToUtf8(value);
    } catch (const std::exception&) {
        platform::IgnoreError("a value that cannot be read is not configured");
        return {};
    }
}

} // namespace

CreatorConfig MachineCreatorConfig()
{
    CreatorConfig config;
    Browserpeek::ServiceSession session;
    const std::u16string settingsPath = BrandProxy::DefaultSettingsRelativePath();
    config.socketPath = MachineValue(settingsPath, u"ConversionSocket");
    config.print.queue = MachineValue(settingsPath, u"ConversionPrinter");
    try {
        config.eventFolder = WinCommon::InstanceFolder(BrandLibraryProductName());
    } catch (const std::exception&) {
        platform::IgnoreError("without an events folder a waiting job reports failure");
    }
    return config;
}

} // namespace CreatorServiceLib
