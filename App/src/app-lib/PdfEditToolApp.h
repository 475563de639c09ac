// The edit tool: opens one PDF document through the document manager,
// embeds the files named by `attach`, saves the document through its
// commands stack and puts the result at the destination, or over the source.
#pragma once
#include <app-lib/AppBase.h>
#include <app-lib/internal/ZURAInitializerImpl.h>

#include <memory>

class PdfEditToolApp : public AppBase<PdfEditToolApp, AppExecOptions> {
public:
    static constexpr const char16_t* kCrashTitleSuffix = u" PDF Edit Tool";
    static constexpr const char* kLoggerImplementation = "ConsoleLogger";

    explicit PdfEditToolApp(std::shared_ptr<AppExecOptions> options);
    ~PdfEditToolApp();

    void Init();
    void OnAppBegin();
    int Run();
    void DestroyCore();

private:
    int RunTool();

    std::unique_ptr<ZURAInitializer> core_;
};
