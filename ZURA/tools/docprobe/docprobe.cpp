// docprobe COMMAND ...: plain, stable text on standard output; exit 0 on
// success, 1 when the input cannot be handled (a message on stderr), 2 on a
// usage error.
#include "docprobe.h"

#include <service-common/BasicServiceObjectPtr.h>
#include <service-common/ServiceObject.h>

#include <atom/atom.h>
#include <charsetkit/Strings.h>
#include <hubloader/hubloader.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

// docprobe loads and unloads modules that carry thread-local storage
// (the core's, libjpeg's, pixman's). Now and then the leak checker of gcc
// 12's sanitizers crashes at exit reading the thread-local records of an
// unloaded library ("Tracer caught signal 11"), failing a run that did
// nothing wrong. The modules' code is leak-checked by its in-process tests;
// this driver skips the check.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options()
{
    // The sanitizer runtime finds this function by its C name at startup and reads the options
    // from the string it returns. Only the leak check is turned off; the address checks stay on.
    // An LSAN_OPTIONS setting in the environment is read later and can override it.
    return "detect_leaks=0";
}
#endif

namespace docprobe {

namespace {

// One row of the command table. main matches name against the first argument and passes run the
// arguments after it; the int that run returns becomes the exit code. usage is what follows
// "docprobe " in the help, so it repeats the name.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>&);
};

// A new command needs only a row here: main's lookup and the help listing both walk this table.
// Names must stay distinct, because the lookup does not stop at the first match and a later
// duplicate would win.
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
        std::cerr << "  docprobe " << command.usage << '\n';
    }
    return 2;
}

// An environment variable set to an empty string counts as unset and gives the fallback. The value
// is returned as a copy, so it does not depend on the environment's own storage.
std::string Folder(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

} // namespace

// Turns the service name into an atom, asks the loader for the object and throws ProbeError when
// the loader reports an error or gives no object. The returned pointer is borrowed: the static
// list keeps the object.
ServiceObject* BindService(const char* serviceName)
{
    static std::vector<SODetails::BasicServiceObjectPtr> held;
    static std::once_flag rooted;
    // The modules folder must be set before the first service is looked up, and this does it once
    // per process. If the lambda throws, for instance because the path is not UTF-8, the flag
    // stays unset and the next call tries again.
    std::call_once(rooted, [] {
        const std::u16string modules = Utf16(Folder("ZURA_MODULES_DIR", ZURA_MODULES_DIR));
        ServiceProviderSetModulesRootDirectory(modules.c_str(), 0, 0, 0);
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
    // The object's table-giving function is fetched by its entry number. A missing entry, a
    // nonzero answer and a null table all end in the same ProbeError.
    auto provide = SODetails::EntryAt<ProvideHFTFn>(object, ZURA::kProvideHFTEntry);
    HFTTable table = nullptr;
    if (provide == nullptr || provide(object, &table) != 0 || table == nullptr) {
        throw ProbeError(std::string(serviceName) + " gives no table");
    }
    return table;
}

HFTTable Docgraph()
{
    // Bound on first use and shared by later calls. If BindTable throws, the static stays
    // uninitialised and the next call binds again.
    static HFTTable table = BindTable(ZURA::kDocgraphServiceName);
    return table;
}

void InitLibrary()
{
    // With a system temporary directory of /tmp this gives /tmp/docprobe. A folder left by an
    // earlier run is no error for create_directories.
    const std::string temporary = (std::filesystem::temp_directory_path() / "docprobe").string();
    std::filesystem::create_directories(temporary);
    const std::u16string resources = Utf16(Folder("ZURA_RESOURCE_ROOT", ZURA_RESOURCES_DIR));
    const std::u16string folder = Utf16(temporary);
    // The structure holds bare pointers into resources and folder, so both strings are named
    // locals that outlive the PDInit call. The one temporary folder fills the last two fields.
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), folder.c_str(), folder.c_str()};
    Check(HFT_DOCGRAPH(Docgraph(), PDInit)(&data), "PDInit");
}

std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    if (charsetkit::Utf8ToUtf16(text, &out) != 0) {
        // main answers a UsageError with the command's usage line and exit code 2, so badly
        // encoded text counts as a wrong argument, not as a failed document.
        throw UsageError("text is not UTF-8: " + text);
    }
    return out;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    charsetkit::Utf16ToUtf8(text, &out);
    return out;
}

void Check(int32_t result, const char* entry)
{
    if (result != PD_OK) {
        throw ProbeError(std::string(entry) + " answered " + std::to_string(result));
    }
}

// Finds the flag anywhere in the arguments and removes it, so the caller can read the rest by
// position: {"--sections", "a.pdf", "1"} becomes {"a.pdf", "1"}. Only the first occurrence is
// taken out.
bool TakeSections(std::vector<std::string>& args)
{
    const auto found = std::find(args.begin(), args.end(), "--sections");
    if (found == args.end()) {
        return false;
    }
    args.erase(found);
    return true;
}

// Runs body on the items in order, each between an "item" and an "end" line. A ProbeError ends
// only its own section: if the second of three items fails, the third still runs, the end lines
// carry 0, 1 and 0, and the result is 1. An exception of an unrelated type leaves the loop, and
// that item gets no end line.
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
        // Flushed after each section, so finished sections have left the stream's buffer even if a
        // later item brings the process down.
        std::cout.flush();
    }
    return status;
}

// Gives a failed open a message that names the file; other results go through Check, which returns
// quietly on PD_OK.
void CheckOpen(int32_t result, const std::string& path)
{
    if (result != PD_OPEN_FAILED) {
        Check(result, "PDDocOpen");
        return;
    }
    std::error_code error;
    // The file is called missing only when the check itself worked. If exists cannot tell, say
    // because a parent folder is unreadable, error is set and the general message below is used.
    if (!std::filesystem::exists(path, error) && !error) {
        throw ProbeError(path + ": the file does not exist");
    }
    throw ProbeError(path + ": the file cannot be opened as a PDF document");
}

} // namespace docprobe

int main(int argc, char** argv)
{
    using namespace docprobe;
    if (argc < 2) {
        return Usage();
    }
    const Command* command = nullptr;
    for (const Command& candidate : kCommands) {
        if (std::strcmp(candidate.name, argv[1]) == 0) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        return Usage();
    }
    // Drops the program and command names: "docprobe info a.pdf" hands RunInfo just {"a.pdf"}.
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return command->run(args);
    } catch (const UsageError& error) {
        // UsageError is caught ahead of std::exception, so that a wrong call gives the usage line
        // and 2, while other failures give only their message and 1.
        std::cerr << "docprobe: " << error.what() << "\nusage: docprobe " << command->usage << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "docprobe: " << error.what() << '\n';
        return 1;
    }
}
