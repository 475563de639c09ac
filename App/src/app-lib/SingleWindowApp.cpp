/*
 * Supplies the non-template steps of the single-window programs: instance naming, folder cleanup,
 * failure reports and what differs between the kinds. OnAppBegin asks for the name and folder,
 * then builds the guard and shared data from both. The same product name feeds both, so a later
 * instance of that kind and session reaches the same objects.
 */
#include "SingleWindowApp.h"

#include <app-lib/AppExecOptions.h>

#include <win/InstanceFolder.h>

#include <service-common/MessageFormat.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LocaleManagerHolder.h>
#include <support-proxy/Options.h>
#include <support-proxy/UIFrameSlots.h>

namespace AppHost {

std::u16string InstanceNameFor(const char16_t* kindWord, uint32_t session)
{
    return WinCommon::BuildInstanceName(BrandLibraryProductName(), kindWord, session);
}

std::string ProductInstanceFolder()
{
    return WinCommon::InstanceFolder(BrandLibraryProductName());
}

void RemoveInstanceFolder(const std::string& folder)
{
    WinCommon::RemoveInstanceFolderIfEmpty(folder);
}

void ReportInstanceObjectsFailure(const std::u16string& instanceName, const std::string& message)
{
    auto& locale = SP::LocaleManagerHolder::Instance();
    // The pattern is translated before it is filled, so the lookup key stays constant whatever the
    // instance name or message.
    const std::u16string text =
        SODetails::FormatPositional(locale
                                        .Translate(u"Fail to register \"%1%\" application shared kernel objects. %2%"),
            {instanceName, Charsetkit::Utf8ToUtf16(message)});
    APP_LOG(text, LoggerClient::kFailure);
    ShowConsoleMessage(Charsetkit::Utf16ToUtf8(locale.Translate(u"Critical Error!")), Charsetkit::Utf16ToUtf8(text));
}

void LogInstanceWaitFailure(const std::u16string& instanceName)
{
    APP_LOG(SODetails::FormatPositional(u"Fail to wait for existing %1% application instance initialization.",
                {instanceName}),
        LoggerClient::kError);
}

void LogUnhandledInstanceFailure()
{
    APP_LOG(u"Unhandled Critical Error!", LoggerClient::kFailure);
}

} // namespace AppHost

bool GettingStartedApp::SaveUserSettings()
{
    try {
        __TypeSettingOptions::Instance().General.ShowGettingStartedatStart.Save();
    } catch (const ServiceObjectException& error) {
        // Message() is already UTF-16, while what() below has to be converted first. An exception
        // of another type passes on to the caller.
        APP_LOG(SODetails::FormatPositional(u"Fail to save: %1%", {error.Message()}), LoggerClient::kFailure);
    } catch (const std::exception& error) {
        APP_LOG(SODetails::FormatPositional(u"Fail to save: %1%", {Charsetkit::Utf8ToUtf16(error.what())}),
            LoggerClient::kFailure);
    }
    return true;
}

// Hides the empty base version. SetupTheUI calls it through Self() before CreateFrame, so the
// factory has the parameter when the window is made.
void UpdaterApp::PushFactoryParams(ServiceObject* factory)
{
    if (CommandLine().Has("update-silent")) {
        // A parameter's value is passed by a pointer to it.
        const int32_t silent = 1;
        ui_abi::root_frame_factory::PushParam(factory, "silent-mode", &silent);
    }
}
