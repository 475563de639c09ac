// convert-word, convert-excel and show-result: the "DocxoutConverter" and
// "XlsxoutConverter" services of the docxout and xlsxout modules, called
// through their records as the UI calls them. Every progress call is
// printed on a line of its own.
#include "docprobe.h"

#include <DocxoutConverter/DocxoutConverter.h>
#include <XlsxoutConverter/XlsxoutConverter.h>

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>

#include <atom/atom.h>
#include <hubloader/hubloader.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace docprobe {
namespace {

// What the callbacks see.
struct Session {
    // The percent from which IsCancelled answers true; none: never.
    std::optional<int32_t> cancelFrom;
    // The last percent reported. It starts at 0, so a cancelFrom of 0 cancels at the first
    // question, even before any progress.
    int32_t percent = 0;
    // The answer to the partial-save question: yes unless --partial no is given.
    bool partial = true;
};

void SL_STDCALL OnBegin(void*)
{
    if (TraceProgress())
        std::cout << "begin\n";
}

void SL_STDCALL OnEnd(void*, int32_t result)
{
    if (TraceProgress())
        std::cout << "end " << result << '\n';
}

void SL_STDCALL OnRange(void*, int32_t minimum, int32_t maximum)
{
    if (TraceProgress())
        std::cout << "range " << minimum << ' ' << maximum << '\n';
}

// Stores the percent before printing, since OnIsCancelled decides from the stored value. This has
// to happen with tracing on or off.
void SL_STDCALL OnPercent(void* context, int32_t percent)
{
    static_cast<Session*>(context)->percent = percent;
    if (TraceProgress())
        std::cout << "progress " << percent << '\n';
    else
        ShowPercent(percent);
}

// Once the threshold is reached the answer stays 1 for as long as the reported percent does not
// fall below it again.
uint8_t SL_STDCALL OnIsCancelled(void* context)
{
    const Session& session = *static_cast<Session*>(context);
    return session.cancelFrom && session.percent >= *session.cancelFrom ? 1 : 0;
}

// This callback gets the block's callerValue and not the progress context, so the Session address
// travels as an integer and is cast back here.
uint8_t SL_STDCALL OnPartialSave(uintptr_t value)
{
    if (TraceProgress())
        std::cout << "partial?\n";
    return reinterpret_cast<const Session*>(value)->partial ? 1 : 0;
}

// Looks up the service by the atom of its name. The binding of the docgraph table must come first,
// because it sets the folder in which the provider finds the modules.
SODetails::BasicServiceObjectPtr Converter(const char* service)
{
    BindTable(ZURA::kDocgraphServiceName); // roots the provider at the modules folder
    int32_t atom = -1;
    SLGetAtomFromString(service, &atom);
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    // A zero return with a null object is treated as a failure too, so callers never receive an
    // empty pointer.
    if (ServiceProviderGetServiceObject(atom, &object, &systemError) != 0 || object == nullptr)
        throw ProbeError(std::string("the service ") + service + " cannot be had");
    return SODetails::BasicServiceObjectPtr(object);
}

// Fetches entry k as a function of type Fn. The type is not checked against the slot, so the
// caller must pair each constant with its own function type, as with kConvert and ConvertFn.
template <class Fn>
Fn Entry(ServiceObject* object, uint32_t k)
{
    const Fn entry = SODetails::EntryAt<Fn>(object, k);
    if (entry == nullptr)
        throw ProbeError("the converter has no entry " + std::to_string(k));
    return entry;
}

// Accepts plain decimal digits only. Being unsigned, it refuses "-1" as well as empty text,
// trailing characters and values above 4294967295.
uint32_t ParseNumber(const std::string& text, const char* what)
{
    uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        throw UsageError(std::string("bad ") + what + ": " + text);
    return value;
}

// The file need not exist. If the current folder cannot be had, the path is returned as given
// instead of throwing.
std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// One conversion through the Word or the Excel service; the flag named as
// the office ("word", "excel") asks it to save through the office.
int RunConvert(const zura::Invocation& invocation, bool excel)
{
    const std::string officeFlag = excel ? "excel" : "word";
    const std::vector<std::string>& positional = invocation.arguments;
    const std::optional<std::string> password = invocation.Password();
    std::optional<std::pair<uint32_t, uint32_t>> pages;
    std::optional<uint32_t> cancelAt;
    // The default is computed even when --temp is given, and it throws if the system has no usable
    // temporary folder.
    const std::string temp = invocation.ValueOr("temp", std::filesystem::temp_directory_path().string());
    const bool office = invocation.Has(officeFlag);
    Session session;
    if (const std::optional<std::string> range = invocation.Value("pages")) {
        const size_t dash = range->find('-');
        if (dash == std::string::npos)
            throw UsageError("--pages takes A-B");
        const uint32_t first = ParseNumber(range->substr(0, dash), "first page");
        const uint32_t last = ParseNumber(range->substr(dash + 1), "last page");
        if (first < 1 || last < first)
            throw UsageError("--pages takes 1-based A-B with A <= B");
        // Pages are 1-based on the command line and 0-based in the block, both ends included:
        // "3-5" becomes 2 and 4.
        pages = std::make_pair(first - 1, last - 1);
    }
    if (const std::optional<std::string> page = invocation.Value("cancel-at")) {
        cancelAt = ParseNumber(*page, "page");
        if (*cancelAt < 1)
            throw UsageError("--cancel-at takes a 1-based page");
    }
    if (const std::optional<std::string> answer = invocation.Value("partial")) {
        if (*answer != "yes" && *answer != "no")
            throw UsageError("--partial takes yes or no");
        session.partial = *answer == "yes";
    }
    const std::string input = AbsolutePath(positional[0]);
    const std::string output = AbsolutePath(positional[1]);

    if (cancelAt) {
        // The page loop reports half a page done once a page is extracted,
        // just before its export starts.
        uint32_t count = 1;
        // The 0-based first page of the conversion; it stays 0 when the whole document is
        // converted.
        uint32_t first = 0;
        if (pages) {
            count = pages->second - pages->first + 1;
            first = pages->first;
        } else {
            try {
                const Document document(input, password);
                // At least 1, because the count divides below. The document is opened only to
                // count its pages and is closed again before the conversion starts.
                count = static_cast<uint32_t>(std::max(document.PageCount(), 1));
            } catch (const ProbeError& error) {
                // The conversion reports the unreadable input itself.
                std::cerr << "convert: counting pages: " << error.what() << '\n';
            }
        }
        // Turns the page into a percent of the converted range. With --pages 2-5 and --cancel-at
        // 3, first is 1 and count is 4, so (3 - 1 - 1 + 0.5) * 100 / 4 is 37.5. Starting from a
        // double keeps a page before the range from wrapping around as an unsigned number.
        const double place = (static_cast<double>(*cancelAt) - 1 - first + 0.5) * 100 / count;
        // Rounding down gives 37 in that example, so a report of 37 percent already cancels. A
        // page before the range gives a negative place, which becomes 0 and cancels at once.
        session.cancelFrom = static_cast<int32_t>(std::floor(std::max(place, 0.0)));
    }

    // The block holds bare pointers into these strings, so they must stay alive and unchanged
    // until the converter returns. The same goes for table and session.
    const std::u16string input16 = PathUtf16(input);
    const std::u16string output16 = PathUtf16(output);
    const std::u16string password16 = Utf16(password.value_or(""));
    const std::u16string temp16 = PathUtf16(temp);
    // The application folder is the parent of the resources folder.
    const std::u16string app16 = PathUtf16(std::filesystem::path(ResourcesFolder()).parent_path().string());
    Converter::ProgressCallbacks table{};
    table.Begin = &OnBegin;
    table.End = &OnEnd;
    table.SetRange = &OnRange;
    table.SetPercent = &OnPercent;
    table.IsCancelled = &OnIsCancelled;
    // The two services' blocks share their first thirteen words.
    const auto fill = [&](auto& block) {
        block.inputPath = input16.c_str();
        // Without --pages the range runs from 0 to the largest 32-bit number, which stands for all
        // pages.
        block.firstPage = pages ? pages->first : 0;
        block.lastPage = pages ? pages->second : 0xFFFFFFFFu;
        block.progress = &table;
        block.progressContext = &session;
        block.password = password16.c_str();
        // One folder, from --temp or the system, serves as both application data and temporary
        // folder.
        block.applicationDataFolder = temp16.c_str();
        block.temporaryFolder = temp16.c_str();
        block.applicationFolder = app16.c_str();
        block.partialSave = &OnPartialSave;
        // The same Session as progressContext, handed over a second time for OnPartialSave.
        block.callerValue = reinterpret_cast<uintptr_t>(&session);
        block.outputPath = output16.c_str();
    };
    int32_t result = 0;
    if (excel) {
        // The converter object stays held until the end of this branch, so it outlives the call
        // made through its entry.
        const auto converter = Converter(Xlsxout::kServiceName);
        Xlsxout::ConvertBlock block{};
        fill(block);
        block.useExcel = office ? 1 : 0;
        result = Entry<XlsxoutApi::ConvertFn>(converter.get(), XlsxoutApi::kConvert)(converter.get(), block);
    } else {
        const auto converter = Converter(Docxout::kServiceName);
        Docxout::ConvertBlock block{};
        fill(block);
        block.saveThroughOffice = office ? 1 : 0;
        result = Entry<DocxoutApi::ConvertFn>(converter.get(), DocxoutApi::kConvert)(converter.get(), block);
    }
    // Without tracing, ConversionCheck judges the result using the paths as the user typed them,
    // and reaching the return means success.
    if (!TraceProgress()) {
        ConversionCheck(result, positional[0], positional[1]);
        return 0;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(result));
    std::cout << "result " << code << std::endl;
    // A cancelled conversion whose partial output was saved counts as success for the exit code;
    // every other nonzero result gives 1.
    return result == 0 || result == Converter::kConvertCancelledPartialSaved ? 0 : 1;
}

} // namespace

int RunConvertWord(const zura::Invocation& invocation)
{
    return RunConvert(invocation, false);
}

int RunConvertExcel(const zura::Invocation& invocation)
{
    return RunConvert(invocation, true);
}

// Asks a converter service to show an existing result file. --excel picks the Excel service and
// wins if both flags are given; otherwise the Word service is used.
int RunShowResult(const zura::Invocation& invocation)
{
    const std::vector<std::string>& positional = invocation.arguments;
    const bool word = invocation.Has("word");
    const bool excel = invocation.Has("excel");
    const std::u16string path = PathUtf16(AbsolutePath(positional[0]));
    if (excel) {
        const auto converter = Converter(Xlsxout::kServiceName);
        // The Excel entry takes only the path, and its result is printed in hexadecimal.
        const int32_t result =
            Entry<XlsxoutApi::ShowResultFn>(converter.get(), XlsxoutApi::kShowResult)(converter.get(), path.c_str());
        char code[16];
        std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(result));
        std::cout << "result " << code << std::endl;
        return result == 0 ? 0 : 1;
    }
    const auto converter = Converter(Docxout::kServiceName);
    // The Word entry also receives whether --word was given, so leaving out both flags still calls
    // this service, with false. Its result is printed in decimal, unlike the Excel one.
    const int32_t result =
        Entry<DocxoutApi::ShowResultFn>(converter.get(), DocxoutApi::kShowResult)(converter.get(), path.c_str(), word);
    std::cout << "result " << result << std::endl;
    return result == 0 ? 0 : 1;
}

} // namespace docprobe
