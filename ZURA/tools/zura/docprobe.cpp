// The program's run time (the modules' services and tables, the library's
// start, the documents) and the verbs of "zura debug tables": the four
// function tables' entries one by one, in plain, stable text on standard
// output for the checks; exit 0 on success, 1 when the input cannot be
// handled (a message on stderr), 2 on a usage error.
#include "docprobe.h"

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>

#include <atom/atom.h>
#include <charsetkit/Paths.h>
#include <charsetkit/Strings.h>
#include <hubloader/hubloader.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>

namespace docprobe {

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>&);
};

const Command kCommands[] = {
    {"tables", "tables", RunTables},
    {"info", "info FILE [--password PW]", RunInfo},
    {"pages", "pages FILE [--password PW] | pages --sections FILE... [--password PW]", RunPages},
    {"save", "save FILE OUT [--password PW] [--incremental] [--set-info KEY=VALUE]... [--security KIND USER OWNER]",
        RunSave},
    {"walk", "walk FILE PAGE | walk --sections FILE PAGE...", RunWalk},
    {"fonts", "fonts FILE", RunFonts},
    {"render", "render FILE PAGES --dpi N --out DIR [--password PW] [--annots]", RunRender},
    {"convert-word",
        "convert-word IN OUT [--pages A-B] [--password PW] [--temp DIR] [--word] [--cancel-at N] [--partial yes|no]",
        RunConvertWord},
    {"convert-excel",
        "convert-excel IN OUT [--pages A-B] [--password PW] [--temp DIR] [--excel] [--cancel-at N] [--partial yes|no]",
        RunConvertExcel},
    {"show-result", "show-result PATH [--word|--excel]", RunShowResult},
    {"boxes", "boxes FILE", RunBoxes},
    {"annots", "annots FILE", RunAnnots},
    {"addannot",
        "addannot FILE OUT --page N --type KIND --rect X0 Y0 X1 Y1 [--color R G B] [--width W] [--points X Y ...] "
        "[--text T] [--uri U] [--author A]",
        RunAddAnnot},
    {"attachments", "attachments FILE", RunAttachments},
    {"extract", "extract FILE NAME OUT", RunExtract},
    {"attach", "attach FILE OUT PATH [--name NAME]", RunAttach},
    {"outline",
        "outline FILE [OUT (--add PATH TITLE | --move PATH TO | --move-under PATH TO | --remove PATH | "
        "--expand PATH | --collapse PATH)...]",
        RunOutline},
    {"layers", "layers FILE [OUT (--set NAME on|off)...]", RunLayers},
    {"words", "words FILE PAGE|FIRST-LAST|all [--password PW]", RunWords},
    {"fields", "fields FILE [--password PW]", RunFields},
    {"setfield", "setfield FILE OUT NAME VALUE [--password PW] [--incremental]", RunSetField},
    {"edittext", "edittext FILE OUT NAME START END TEXT [--maxlen N]", RunEditText},
    {"sign",
        "sign IN OUT (--key KEY.pem --cert CERT.pem | --p12 FILE --pass P) [--field NAME] [--page N --rect X0 Y0 X1 "
        "Y1] [--reason TEXT] [--password PW] [--incremental]",
        RunSign},
    {"signatures", "signatures FILE [--signed-version NAME OUT]", RunSignatures},
    {"toggle", "toggle FILE OUT NAME [--times N] [--widget I]", RunToggle},
    {"exportfdf", "exportfdf FILE OUT.fdf [--password PW] [--field NAME]... [--exclude]", RunExportFDF},
    {"importfdf", "importfdf FILE IN.fdf OUT [--password PW] [--incremental]", RunImportFDF},
    {"shadings", "shadings FILE", RunShadings},
    {"convert-ebook",
        "convert-ebook BOOK OUT.pdf [--workers N] [--app-name NAME] [--temp DIR] [--cancel-at N] [--trace-saves]",
        RunConvertEbook},
};

int Usage()
{
    std::cerr << "usage:\n";
    for (const Command& command : kCommands) {
        std::cerr << "  zura debug tables " << command.usage << '\n';
    }
    return 2;
}

std::string Folder(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The folder at `relative` from the program's own folder when it exists
// (an installed tree), else the build's.
std::string BesideProgram(const char* relative, const char* built)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = (self.parent_path() / relative).lexically_normal();
        if (std::filesystem::is_directory(installed, error)) {
            return installed.string();
        }
    }
    return built;
}

// Which module serves each service the commands use.
const std::pair<const char*, const char*> kKnownServices[] = {
    {"DocgraphService", "docgraph.dll"},
    {"PDEReadService", "docgraph.dll"},
    {"PDEWriteService", "docgraph.dll"},
    {"AcroFormService", "docgraph.dll"},
    {"GraphicsService", "graphics_service.dll"},
    {"PaintkitService", "paintkit.dll"},
    {"BLPDAnnotService", "domainflow.dll"},
    {"DocxoutConverter", "docxout.dll"},
    {"XlsxoutConverter", "xlsxout.dll"},
    {"FolioinConverter", "folioin.dll"},
};

} // namespace

ServiceObject* BindService(const char* serviceName)
{
    static std::vector<SODetails::BasicServiceObjectPtr> held;
    static std::once_flag rooted;
    std::call_once(rooted, [] {
        const std::u16string modules = PathUtf16(ModulesFolder());
        ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0);
        // The services the program asks for, by module: the provider loads
        // a module on its first request instead of scanning every module
        // of the folder, which made most of a short command's time.
        for (const auto& [service, module] : kKnownServices) {
            ServiceProviderRegService(service, service, module, nullptr, 0);
        }
        // No module offers "Logger" itself (the program chooses one): asked
        // for unregistered, every module would be loaded to look for it.
        // Unless a command chooses the console's, the modules log nowhere.
        ServiceProviderRegService("Logger", "NoLogger", "logger.dll", "single", 0);
    });
    int32_t atom = -1;
    SLGetAtomFromString(serviceName, &atom);
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    const int32_t result = ServiceProviderGetServiceObject(atom, &object, &systemError);
    if (result != 0 || object == nullptr) {
        throw ProbeError(std::string("the service ") + serviceName + " cannot be had (" + std::to_string(result) + ")");
    }
    held.emplace_back(object);
    return object;
}

HFTTable BindTable(const char* serviceName)
{
    // The table lives as long as the service object, which is kept.
    ServiceObject* object = BindService(serviceName);
    auto provide = SODetails::EntryAt<ProvideHFTFn>(object, ZURA::kProvideHFTEntry);
    HFTTable table = nullptr;
    if (provide == nullptr || provide(object, &table) != 0 || table == nullptr) {
        throw ProbeError(std::string(serviceName) + " gives no table");
    }
    return table;
}

std::string ModulesFolder()
{
    return Folder("ZURA_MODULES_DIR", BesideProgram("../lib/zura/modules", ZURA_MODULES_DIR));
}

std::string ResourcesFolder()
{
    return Folder("ZURA_RESOURCE_ROOT", BesideProgram("../share/zura/resources", ZURA_RESOURCES_DIR));
}

HFTTable Docgraph()
{
    static HFTTable table = BindTable(ZURA::kDocgraphServiceName);
    return table;
}

void InitLibrary()
{
    const std::string temporary = (std::filesystem::temp_directory_path() / "zura").string();
    std::filesystem::create_directories(temporary);
    const std::u16string resources = PathUtf16(ResourcesFolder());
    const std::u16string folder = PathUtf16(temporary);
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), folder.c_str(), folder.c_str()};
    Check(HFT_DOCGRAPH(Docgraph(), PDInit)(&data), "PDInit");
}

std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    if (charsetkit::Utf8ToUtf16(text, &out) != 0) {
        throw UsageError("text is not UTF-8: " + text);
    }
    return out;
}

std::u16string PathUtf16(const std::string& path)
{
    std::u16string out;
    if (charsetkit::PathToUtf16(path, &out) != 0) {
        throw UsageError("the file name is too long: " + path.substr(0, 64) + "...");
    }
    return out;
}

std::string PathText(const std::string& path)
{
    return charsetkit::Utf8Replacing(charsetkit::PathToText(PathUtf16(path)));
}

void Check(int32_t result, const char* entry)
{
    if (result != PD_OK) {
        throw ProbeError(std::string(entry) + " answered " + std::to_string(result));
    }
}

bool TakeSections(std::vector<std::string>& args)
{
    const auto found = std::find(args.begin(), args.end(), "--sections");
    if (found == args.end()) {
        return false;
    }
    args.erase(found);
    return true;
}

int ForEachItem(const std::vector<std::string>& items, const std::function<void(const std::string&)>& body)
{
    int status = 0;
    for (const std::string& item : items) {
        std::cout << "item " << item << '\n';
        try {
            body(item);
            std::cout << "end " << item << " 0\n";
        } catch (const ProbeError& error) {
            std::cout << "end " << item << " 1 " << error.what() << '\n';
            status = 1;
        }
        std::cout.flush();
    }
    return status;
}

namespace {
bool g_traceProgress = true;
bool g_quiet = false;
std::optional<zura::Progress> g_percentBar;
} // namespace

void SetTraceProgress(bool trace)
{
    g_traceProgress = trace;
}

bool TraceProgress()
{
    return g_traceProgress;
}

void SetQuiet(bool quiet)
{
    g_quiet = quiet;
}

bool Quiet()
{
    return g_quiet;
}

void ShowPercent(int32_t percent)
{
    if (!g_percentBar) {
        g_percentBar.emplace(g_quiet ? -1 : 0, "converting", 100);
    }
    g_percentBar->Step(percent);
    if (percent >= 100) {
        g_percentBar.reset();
    }
}

void ConversionCheck(int32_t result, const std::string& input, const std::string& output)
{
    g_percentBar.reset();
    switch (result) {
    case 0: return;
    case 0x70002: throw ProbeError(input + ": the document cannot be opened (damaged, encrypted or without pages)");
    case 0x70003: throw ProbeError(output + ": the output cannot be prepared");
    case 0x70005: return; // cancelled, what was done is saved
    case 0x70006: throw ProbeError(output + ": the conversion was cancelled and nothing was saved");
    case 0x70009: throw ProbeError(input + ": the document has nothing to put on a worksheet");
    case 0xD0002:
        throw ProbeError(input
            + ": the e-book cannot be converted (not a book in a format the converter reads, damaged, or past its "
              "size limits)");
    case 0xD0003: throw PasswordError(input + ": the e-book is encrypted");
    default: throw ProbeError("cannot convert " + input + " to " + output + ": the converter gave the document up");
    }
}

void CheckOpen(int32_t result, const std::string& path)
{
    if (result != PD_OPEN_FAILED) {
        Check(result, "PDDocOpen");
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) {
        throw ProbeError(path + ": the file does not exist");
    }
    throw ProbeError(path + ": the file cannot be opened as a PDF document");
}

int RunDebugTables(const std::vector<std::string>& args)
{
    if (args.empty()) {
        return Usage();
    }
    const Command* command = nullptr;
    for (const Command& candidate : kCommands) {
        if (args[0] == candidate.name) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        return Usage();
    }
    try {
        return command->run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& error) {
        std::cerr << "zura debug tables: " << error.what() << "\nusage: zura debug tables " << command->usage << '\n';
        return 2;
    }
}

} // namespace docprobe
