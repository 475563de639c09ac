/*
 * Fills the client's configuration from the local machine's registry settings and the product's
 * instance folder. Each registry value is read on its own, so one that cannot be read becomes an
 * empty string and the next is still tried. A failure to find the settings path or the folder is
 * reported on stderr, and the caller still gets a configuration with its default time limits.
 */
#include "CreatorProxy.h"

#include "Registration.h"

#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <win-specific/Registry.h>
#include <platform/IgnoreError.h>
#include <win/InstanceFolder.h>

#include <iostream>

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
    try {
        const std::u16string settingsPath = BrandProxy::DefaultSettingsRelativePath();
        config.socketPath = MachineValue(settingsPath, u"ConversionSocket");
        config.print.queue = MachineValue(settingsPath, u"ConversionPrinter");
        // Filled last: if the folder cannot be named, the socket path and the printer queue are
        // already set and are kept.
        config.eventFolder = WinCommon::InstanceFolder(BrandLibraryProductName());
    } catch (const std::exception& error) {
        // Without the product's settings no server is configured: every job
        // then fails with the connection failure as its error text.
        std::cerr << "conversion client: " << error.what() << "\n";
    }
    return config;
}

} // namespace CreatorServiceLib
