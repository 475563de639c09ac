// The commands kind: makes the program the desktop's handler of PDF (".pdf")
// and WWF (".wwf") files, or undoes that, through the association manager
// of "SLWinServices", and ends without a user interface.
#pragma once
#include <app-lib/AppBase.h>

#include <memory>

class CommandsApp : public AppBase<CommandsApp, AppExecOptions> {
public:
    static constexpr const char16_t* kCrashTitleSuffix = u" Commands";
    static constexpr const char* kLoggerImplementation = "ConsoleLogger";

    explicit CommandsApp(std::shared_ptr<AppExecOptions> options);

    void Init();
    int Run();

private:
    int RunCommands();
};
