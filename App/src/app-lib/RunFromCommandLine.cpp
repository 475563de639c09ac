// The program entry's work: parse the command line, answer help, and run
// the kind it names.
#include "CommandsApp.h"
#include "PdfDesktopApp.h"
#include "PdfEditToolApp.h"
#include "SingleWindowApp.h"

#include <app-lib/AppExecOptions.h>

#include <platform/IgnoreError.h>
#include <support-proxy/Brand.h>
#include <support-proxy/Charsetkit.h>

#include <iostream>
#include <memory>

namespace {

void Starting(const AppExecOptions& options, const char* what)
{
    if (options.ConsoleAttached() && options.Has("verbose")) {
        std::cout << "starting " << what << " ..." << std::endl;
    }
}

// Runs one kind. A critical error was reported (one line and the log) where
// it was raised; here the kind's objects go with the stack, so that its
// instance lock and shared memory are released, and the program ends with
// a fixed status instead of an abort.
template <class Kind>
int RunKind(const std::shared_ptr<AppExecOptions>& options, const char* what)
{
    Starting(*options, what);
    try {
        Kind app(options);
        return app.Execute();
    } catch (...) {
        platform::IgnoreError("the critical error was reported where it was raised");
        return AppExit::kUnavailable;
    }
}

void PrintVersion()
{
    std::cout << Charsetkit::Utf16ToUtf8(BrandLibraryProductName()) << " " << APP_PRODUCT_VERSION << std::endl;
}

} // namespace

int RunFromCommandLine(const std::vector<std::string>& arguments)
{
    auto options = std::make_shared<AppExecOptions>();
    options->Parse(arguments);
    if (!options->ParseSucceeded()) {
        if (options->ConsoleAttached()) {
            std::cerr << "command line error: " << options->ErrorText() << std::endl;
        } else {
            ShowConsoleMessage("Error!", "Command Line error: " + options->ErrorText());
        }
        // A command line that does not parse starts nothing.
        return AppExit::kUsage;
    }
    if (options->Has("help") && !options->ShowHelp()) {
        return 0;
    }
    if (options->Has("version")) {
        PrintVersion();
        return 0;
    }
    if (options->Has("sendmessage")) {
        return SendMessageTool(*options);
    }
    if (options->Has("edit-pdf")) {
        return RunKind<PdfEditToolApp>(options, "PDF Edit Tool");
    }
    if (options->Has("update") || options->Has("update-silent")) {
        return RunKind<UpdaterApp>(options, "Updater Application");
    }
    if (options->Has("getting-started")) {
        return RunKind<GettingStartedApp>(options, "Getting Started Application");
    }
    if (options->Has("command")) {
        return RunKind<CommandsApp>(options, "Commands Application");
    }
    return RunKind<PdfDesktopApp>(options, "PDF Desktop Application");
}
