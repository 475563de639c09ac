// docprobe convert-ebook BOOK OUT.pdf [--workers N] [--app-name NAME]
//     [--temp DIR] [--cancel-at N] [--trace-saves]
// Converts the book through the "FolioinConverter" service of the modules
// and prints what its progress table is told ("begin", "range 0 100",
// "progress P", "end 0"), with --trace-saves a "save PART PAGES" line for
// every save of a part, and last "result 0xCODE". --cancel-at N answers
// "cancelled" from the N-th page written on; --workers fixes the number of
// workers in place of the machine's.
#include "docprobe.h"

#include <folioin/FolioinConverterSlots.h>
#include <service-common/EntryCall.h>
#include <service-common/ServiceObject.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace docprobe {

namespace {

struct Progress {
    int cancelAt = 0;
    int asked = 0;
};

void SL_STDCALL OnBegin(void*)
{
    if (TraceProgress())
        std::printf("begin\n");
}
void SL_STDCALL OnEnd(void*, int32_t code)
{
    if (TraceProgress())
        std::printf("end %d\n", code);
}
void SL_STDCALL OnRange(void*, int32_t minimum, int32_t maximum)
{
    if (TraceProgress())
        std::printf("range %d %d\n", minimum, maximum);
}
void SL_STDCALL OnProgress(void*, int32_t percent)
{
    if (TraceProgress())
        std::printf("progress %d\n", percent);
    else
        ShowPercent(percent);
}
uint8_t SL_STDCALL OnIsCancelled(void* context)
{
    auto* progress = static_cast<Progress*>(context);
    ++progress->asked;
    return progress->cancelAt > 0 && progress->asked >= progress->cancelAt ? 1 : 0;
}

int Number(const std::string& option, const std::string& value)
{
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < 1)
        throw UsageError(option + " takes a number from 1");
    return number;
}

} // namespace

int RunConvertEbook(const zura::Invocation& invocation)
{
    const std::vector<std::string>& paths = invocation.arguments;
    const std::string applicationName = invocation.ValueOr("app-name", "docprobe");
    std::string temp = invocation.ValueOr("temp", "");
    const int workers = invocation.Has("workers") ? Number("--workers", *invocation.Value("workers")) : 0;
    Progress progress;
    if (invocation.Has("cancel-at")) {
        progress.cancelAt = Number("--cancel-at", *invocation.Value("cancel-at"));
    }
    const bool traceSaves = invocation.Has("trace-saves");

    // Without --temp a folder of this run's own, removed afterwards.
    std::filesystem::path ownTemp;
    if (temp.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "docprobe-ebook-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw ProbeError("no temporary folder");
        ownTemp = pattern;
        temp = pattern;
    }
    if (workers > 0)
        ::setenv("FOLIOIN_WORKERS", std::to_string(workers).c_str(), 1);
    if (traceSaves)
        ::setenv("FOLIOIN_TRACE_SAVES", "1", 1);

    // The core's resources are the "resources" folder of the application
    // folder.
    const std::filesystem::path resources = ResourcesFolder();
    const std::u16string input = PathUtf16(paths[0]);
    const std::u16string output = PathUtf16(paths[1]);
    const std::u16string tempFolder = PathUtf16(temp);
    const std::u16string application = PathUtf16(resources.parent_path().string());
    const std::u16string name = Utf16(applicationName);

    Converter::ProgressCallbacks callbacks{};
    callbacks.Begin = &OnBegin;
    callbacks.End = &OnEnd;
    callbacks.SetRange = &OnRange;
    callbacks.SetPercent = &OnProgress;
    callbacks.IsCancelled = &OnIsCancelled;
    Converter::EBookConvertParameters parameters;
    parameters.inputPath = input.c_str();
    parameters.outputPath = output.c_str();
    parameters.progressCallbacks = &callbacks;
    parameters.progressContext = &progress;
    parameters.tempFolder = tempFolder.c_str();
    parameters.appDataFolder = tempFolder.c_str();
    parameters.applicationFolder = application.c_str();
    parameters.applicationName = name.c_str();

    ServiceObject* converter = BindService(Converter::kFolioinConverterName);
    auto convert = SODetails::EntryAt<FolioinApi::ConvertFn>(converter, FolioinApi::kConvert);
    if (convert == nullptr)
        throw ProbeError("FolioinConverter has no Convert entry");
    std::fflush(stdout);
    const int32_t result = convert(converter, parameters);
    if (!ownTemp.empty()) {
        std::error_code error;
        std::filesystem::remove_all(ownTemp, error);
    }
    if (!TraceProgress()) {
        ConversionCheck(result, paths[0], paths[1]);
        return 0;
    }
    std::printf("result 0x%X\n", static_cast<unsigned>(result));
    std::fflush(stdout);
    return result == 0 ? 0 : 1;
}

} // namespace docprobe
