/*
 * Registers the program with the desktop as the handler of ".pdf" and ".wwf" files, or takes that
 * back, as the command line asks. Init refuses unknown options and a missing "command" flag before
 * the base start-up, and Run turns what RunCommands throws into an exit code. RunCommands picks
 * the action and looks at the present state first, so repeating a command does not change the
 * associations again. The helpers work on two program names, the product name for PDF and the
 * product name plus " WWF" for WWF, and fetch an association manager for each.
 */
#include "CommandsApp.h"

#include <app-lib/AppExecOptions.h>

#include <logger/LoggerService.h>
#include <support-proxy/WinServicesSlots.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObjectException.h>
#include <service-common/ServiceProvider.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>
#include <support-proxy/LoggerClient.h>

#include <iostream>
#include <string>

namespace {

using SODetails::BasicServiceObjectPtr;

// The program names of the two associations, the extension each owns and
// the program's icon for it.
struct AssociationRow {
    std::u16string program;
    const char16_t* extension;
    int32_t icon;
};

std::u16string ProductName()
{
    return BrandLibraryProductName();
}

BasicServiceObjectPtr WinServices()
{
    return SP::QueryServiceObject(slwin::kServiceName);
}

// A null service or a null manager becomes an exception here, so callers use the result without
// testing it; Run turns that exception into exit code 2.
BasicServiceObjectPtr GetAssociationManager(const std::u16string& program)
{
    BasicServiceObjectPtr services = WinServices();
    if (!services) {
        throw ServiceObjectException(SO_NOT_FOUND, u"SLWinServices not found",
            "`anonymous-namespace'::GetAssociationManager", __FILE__, __LINE__);
    }
    BasicServiceObjectPtr manager;
    slwin::GetAssociationManager(services.get(), program.c_str(), manager.Receive());
    if (!manager) {
        throw ServiceObjectException(SO_NOT_FOUND, u"SLAssociationManager not found",
            "`anonymous-namespace'::GetAssociationManager", __FILE__, __LINE__);
    }
    return manager;
}

bool ExtensionAssociated(const std::u16string& program, const char16_t* extension)
{
    BasicServiceObjectPtr manager = GetAssociationManager(program);
    // Starts at 0 so that a call which leaves the output alone counts as not associated.
    uint8_t associated = 0;
    slwin::association::IsAssociated(manager.get(), extension, &associated);
    return associated != 0;
}

bool IsAssociated()
{
    const std::u16string product = ProductName();
    return ExtensionAssociated(product, u".pdf") && ExtensionAssociated(product + u" WWF", u".wwf");
}

// The program's own path from the file-information object; empty when it
// cannot be had.
std::u16string ProgramPath(ServiceObject* services)
{
    BasicServiceObjectPtr information;
    const auto status = SODetails::CallEntryIfPresent<slwin::GetFileInformationFn>(services, slwin::kGetFileInformation,
        information.Receive());
    // An absent entry gives an empty status, so that is tested before the status is dereferenced;
    // a non-zero status or a null object counts as failure too.
    if (!status || *status != 0 || !information) {
        return {};
    }
    const char16_t* path = nullptr;
    const auto found = SODetails::CallEntryIfPresent<slwin::file_information::GetModuleFileNameFn>(information.get(),
        slwin::file_information::kGetModuleFileName, uintptr_t{0}, &path);
    if (!found || *found != 0 || path == nullptr) {
        return {};
    }
    // The text is copied into the returned string while the information object is still held, so
    // the result does not depend on that object's lifetime.
    return path;
}

void Associate()
{
    BasicServiceObjectPtr services = WinServices();
    if (!services) {
        return;
    }
    // The path is settled before anything is registered, because both the application path and the
    // icon need it; without it no association is touched.
    const std::u16string path = ProgramPath(services.get());
    if (path.empty()) {
        return;
    }
    const std::u16string product = ProductName();
    for (const AssociationRow& row :
        {AssociationRow{product, u".pdf", -102}, AssociationRow{product + u" WWF", u".wwf", -103}}) {
        BasicServiceObjectPtr manager = GetAssociationManager(row.program);
        slwin::association::SetApplicationPath(manager.get(), path.c_str());
        uint8_t associated = 0;
        slwin::association::IsAssociated(manager.get(), row.extension, &associated);
        // An extension that is already owned is not associated again, but its path and icon are
        // still written, which brings them up to date when the program has moved.
        if (associated == 0) {
            slwin::association::Associate(manager.get(), row.extension);
        }
        slwin::association::SetIcon(manager.get(), path.c_str(), row.icon);
    }
}

// The icon of a row is not read here, hence the 0. Each manager removes its extension and applies
// the change before the next program has its turn.
void Unassociate()
{
    const std::u16string product = ProductName();
    for (const AssociationRow& row :
        {AssociationRow{product, u".pdf", 0}, AssociationRow{product + u" WWF", u".wwf", 0}}) {
        BasicServiceObjectPtr manager = GetAssociationManager(row.program);
        slwin::association::RemoveAssociation(manager.get(), row.extension);
        slwin::association::ApplyChanges(manager.get());
    }
}

// Whether the desktop kind can open documents: it needs the user-interface
// service, which a modules folder may not offer.
bool DesktopCanShowDocuments()
{
    try {
        // The service can be missing in two ways, as a null object or as an exception, and both
        // give false.
        return static_cast<bool>(SP::QueryServiceObject("UIService"));
    } catch (const ServiceObjectException& error) {
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kVerbose);
        return false;
    }
}

} // namespace

CommandsApp::CommandsApp(std::shared_ptr<AppExecOptions> options) : AppBase(std::move(options)) {}

void CommandsApp::Init()
{
    const AppExecOptions& options = CommandLine();
    // A misspelt option is refused rather than taken for a file.
    if (!options.ExtraTokens().empty()) {
        std::cerr << "command line error: unrecognised option '"
                  << Charsetkit::Utf16ToUtf8(options.ExtraTokens().front()) << "'" << std::endl;
        RequestExit(AppExit::kUsage);
        return;
    }
    if (!options.Has("command")) {
        APP_LOG(u"The 'command' flag is not set.", LoggerClient::kFailure);
        RequestExit();
        return;
    }
    // The base start-up is reached only with a usable command line; the early returns above ask
    // for the exit and leave it out.
    AppBase::Init();
}

// The exit code tells the failure's kind: 2 for a framework error, 3 for another standard
// exception, 4 for anything else, while RunCommands itself gives 0 or AppExit::kUnavailable. The
// text goes to standard error just when a console is attached, and to the log in either case.
int CommandsApp::Run()
{
    try {
        return RunCommands();
    } catch (const ServiceObjectException& error) {
        if (ConsoleAttached()) {
            std::cerr << "Commands critical error: " << Charsetkit::Utf16ToUtf8(error.Message()) << std::endl;
        }
        LoggerClient::Instance().LogServiceObjectException(error, LoggerClient::kFailure);
        return 2;
    } catch (const std::exception& error) {
        if (ConsoleAttached()) {
            std::cerr << "Commands critical error: " << error.what() << std::endl;
        }
        LoggerClient::Instance().LogException(error, __FILE__, __LINE__, __func__);
        return 3;
    } catch (...) {
        if (ConsoleAttached()) {
            std::cerr << "Commands critical error!" << std::endl;
        }
        APP_LOG(u"Unhandled Critical Error!", LoggerClient::kFailure);
        return 4;
    }
}

int CommandsApp::RunCommands()
{
    // Comes first so that the messages below already meet the chosen level and log file.
    AppHost::KeepConsoleLogInFile(CommandLine().Has("verbose"));
    // "associate" wins when both options are given; with neither, the log is set up and the result
    // is 0.
    if (CommandLine().Has("associate")) {
        // Every PDF would go to a program that cannot show it.
        if (!DesktopCanShowDocuments()) {
            APP_LOG(u"The PDFs are not associated with the application: it cannot show documents here, its "
                    u"user-interface service (UIService) is not installed.",
                LoggerClient::kError);
            return AppExit::kUnavailable;
        }
        if (IsAssociated()) {
            APP_LOG(u"The PDFs are already associated with the application.", LoggerClient::kError);
        } else {
            Associate();
            APP_LOG(u"Done", LoggerClient::kInformation);
        }
    } else if (CommandLine().Has("unassociate")) {
        if (IsAssociated()) {
            Unassociate();
            APP_LOG(u"Done", LoggerClient::kInformation);
        } else {
            APP_LOG(u"The PDFs are not associated with the application.", LoggerClient::kError);
        }
    }
    return 0;
}
