// The program entry's work: parse the command line, answer help, and run
// the kind it names.
#include "CommandsApp.h"
#include "PdfDesktopApp.h"
#include "PdfEditToolApp.h"
#include "SingleWindowApp.h"

#include <app-lib/AppExecOptions.h>

#include <iostream>
#include <memory>

namespace {

void Starting(const AppExecOptions& options, const char* what)
{
    if (options.ConsoleAttached()) {
        std::cout << "starting " << what << " ..." << std::endl;
    }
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
    if (options->Has("sendmessage")) {
        return SendMessageTool(*options);
    }
    if (options->Has("edit-pdf")) {
        Starting(*options, "PDF Edit Tool");
        PdfEditToolApp app(options);
        return app.Execute();
    }
    if (options->Has("update") || options->Has("update-silent")) {
        Starting(*options, "Updater Application");
        UpdaterApp app(options);
        return app.Execute();
    }
    if (options->Has("getting-started")) {
        Starting(*options, "Getting Started Application");
        GettingStartedApp app(options);
        return app.Execute();
    }
    if (options->Has("command")) {
        Starting(*options, "Commands Application");
        CommandsApp app(options);
        return app.Execute();
    }
    Starting(*options, "PDF Desktop Application");
    PdfDesktopApp app(options);
    return app.Execute();
}
