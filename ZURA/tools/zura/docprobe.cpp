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
#include <cli/DebugGroup.h>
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

// Connects the command line to the service modules. BindService points the provider at the modules
// folder and registers the known services before the first request; BindTable asks a bound object
// for its function table, and Docgraph keeps the table that InitLibrary goes through. Results come
// back as numbers, which Check, CheckOpen and ConversionCheck turn into exceptions with a message.
// The verbs of kTablesGroup are run by RunDebugTables or fetched singly with TablesVerb. The
// trace, quiet and progress-bar settings are shared by the whole process.
const zura::OptionSpec kIncremental{"incremental", 0, nullptr, "save as an incremental update"};
// These shared options stand above kTablesGroup because objects in one file are initialised in the
// order they are written, and that table is built from them.
const zura::OptionSpec kSections{"sections", 0, nullptr, "each item in a section of its own, in one start"};
const zura::OptionSpec kRect{"rect", 0, "X0 Y0 X1 Y1", "the rectangle"};

// The converters' verbs share their options but the one that saves through
// the office suite.
std::vector<zura::OptionSpec> ConvertOptions(const char* office, const char* help)
{
    // The caller's `office` becomes the option's name, so the same list offers --word to
    // convert-word and --excel to convert-excel.
    return {{"pages", 0, "A-B", "the pages to convert"}, {"temp", 0, "DIR", "the temporary folder"},
        {office, 0, nullptr, help}, {"cancel-at", 0, "N", "cancel when page N (from 1) starts"},
        {"partial", 0, "yes|no", "whether a cancelled conversion keeps what it did"}};
}

} // namespace

// The two numbers before each handler are the least and the most positional arguments: outline has
// 1, 2 for FILE with an optional OUT. The verbs that accept --sections have a high upper bound,
// since one start may be given many items. Other commands look verbs up here by name and pass them
// words, so renaming a verb or an option also means changing those callers, such as the user's
// sign command.
const zura::DebugGroup kTablesGroup{"tables", "The four function tables' entries one by one, in plain, stable text.",
    {
        {"tables", "", "each table's size and the entries it serves", {}, 0, 0, RunTables},
        {"info", "FILE", "pages, version, encryption, permissions and information entries", {}, 1, 1, RunInfo},
        {"pages", "FILE | --sections FILE...", "each page's boxes and rotation", {kSections}, 1, 100000, RunPages},
        {"save", "FILE OUT", "saves the document",
            {kIncremental, {"set-info", 0, "KEY=VALUE", "set an information entry", true},
                {"security", 0, "KIND USER OWNER", "encrypt (KIND 0 to 4)"}},
            2, 2, RunSave},
        {"walk", "FILE PAGE | --sections FILE PAGE...", "the page's content as the walk sees it", {kSections}, 2,
            100000, RunWalk},
        {"fonts", "FILE", "the fonts of every page", {}, 1, 1, RunFonts},
        {"render", "FILE PAGES --out DIR", "draws the pages as DIR/page-N.png",
            {{"dpi", 0, "N", "the resolution (72)"}, {"out", 0, "DIR", "the folder of the images"},
                {"annots", 0, nullptr, "draw the annotations too"}},
            2, 2, RunRender},
        {"convert-word", "IN OUT", "converts a PDF to Word", ConvertOptions("word", "save through the office suite"), 2,
            2, RunConvertWord},
        {"convert-excel", "IN OUT", "converts a PDF to Excel", ConvertOptions("excel", "save through the office suite"),
            2, 2, RunConvertExcel},
        {"show-result", "PATH", "opens a converter's output as the converter shows it",
            {{"word", 0, nullptr, "through Word"}, {"excel", 0, nullptr, "through Excel"}}, 1, 1, RunShowResult},
        {"boxes", "FILE", "each page's boxes", {}, 1, 1, RunBoxes},
        {"annots", "FILE", "each page's annotations", {}, 1, 1, RunAnnots},
        {"addannot", "FILE OUT --type KIND --rect X0 Y0 X1 Y1", "adds an annotation",
            {{"page", 0, "N", "the page (1)"}, {"type", 0, "KIND", "the annotation's kind"}, kRect,
                {"color", 0, "R G B", "the colour (0 to 255 each)"}, {"width", 0, "W", "the line width"},
                {"points", 0, "X Y ...", "the path's points"}, {"text", 0, "T", "the text"},
                {"uri", 0, "U", "a link's address"}, {"author", 0, "A", "the author"}},
            2, 2, RunAddAnnot},
        {"attachments", "FILE", "the attached files and their sizes", {}, 1, 1, RunAttachments},
        {"extract", "FILE NAME OUT", "writes an attached file out", {}, 3, 3, RunExtract},
        {"attach", "FILE OUT PATH", "attaches a file", {{"name", 0, "NAME", "the attachment's name"}}, 3, 3, RunAttach},
        {"outline", "FILE [OUT]", "the outline, or with OUT the edits in the order given",
            {{"add", 0, "PATH TITLE", "a bookmark after PATH (- for the root's first child)", true},
                {"move", 0, "PATH TO", "move PATH after TO", true},
                {"move-under", 0, "PATH TO", "move PATH under TO", true},
                {"remove", 0, "PATH", "remove a bookmark", true}, {"expand", 0, "PATH", "open a bookmark", true},
                {"collapse", 0, "PATH", "close a bookmark", true}},
            1, 2, RunOutline},
        {"layers", "FILE [OUT --set NAME on|off...]", "the layers, or with OUT their states changed",
            {{"set", 0, "NAME on|off", "a layer's state", true}}, 1, 2, RunLayers},
        {"words", "FILE PAGE|FIRST-LAST|all", "the words through the character iterators", {}, 2, 2, RunWords},
        {"fields", "FILE", "each terminal field", {}, 1, 1, RunFields},
        {"setfield", "FILE OUT NAME VALUE", "sets a field's value", {kIncremental}, 4, 4, RunSetField},
        {"edittext", "FILE OUT NAME START END TEXT", "edits a text field's characters",
            {{"maxlen", 0, "N", "set the field's MaxLen first"}}, 6, 6, RunEditText},
        {"sign", "IN OUT (--key KEY.pem --cert CERT.pem | --p12 FILE --pass P)", "signs a signature field",
            {{"key", 0, "KEY.pem", "the private key"}, {"cert", 0, "CERT.pem", "the certificate"},
                {"p12", 0, "FILE", "a PKCS#12 file"}, {"pass", 0, "P", "the PKCS#12 file's passphrase"},
                {"field", 0, "NAME", "the signature field"}, {"page", 0, "N", "a new field's page"}, kRect,
                {"reason", 0, "TEXT", "the reason"}, kIncremental},
            2, 2, RunSign},
        {"signatures", "FILE", "each signature's state",
            {{"signed-version", 0, "NAME OUT", "write the version a signature signed"}}, 1, 1, RunSignatures},
        {"toggle", "FILE OUT NAME", "toggles a button",
            {{"times", 0, "N", "how many times"}, {"widget", 0, "I", "the widget (0)"}}, 3, 3, RunToggle},
        {"exportfdf", "FILE OUT.fdf", "exports the fields as FDF",
            {{"field", 0, "NAME", "a field to export", true}, {"exclude", 0, nullptr, "every field but those named"}},
            2, 2, RunExportFDF},
        {"importfdf", "FILE IN.fdf OUT", "imports an FDF file", {kIncremental}, 3, 3, RunImportFDF},
        {"shadings", "FILE", "the shadings of every page", {}, 1, 1, RunShadings},
        {"convert-ebook", "BOOK OUT.pdf", "converts an e-book to PDF",
            {{"workers", 0, "N", "the converter's threads"}, {"app-name", 0, "NAME", "the application's name"},
                {"temp", 0, "DIR", "the temporary folder"}, {"cancel-at", 0, "N", "cancel at the Nth question"},
                {"trace-saves", 0, nullptr, "trace the converter's saves"}},
            2, 2, RunConvertEbook},
    }};

// Compares the name with each verb in turn and returns a reference into kTablesGroup, which stays
// valid while the program runs.
const zura::CommandSpec& TablesVerb(const std::string& name)
{
    for (const zura::CommandSpec& verb : kTablesGroup.verbs) {
        if (name == verb.name) {
            return verb;
        }
    }
    // The names come from the program's own commands, not from the user, so an unknown one is a
    // programming error and is raised as logic_error instead of UsageError.
    throw std::logic_error("no table verb " + name);
}

namespace {

// The fallback is an argument, so callers that pass BesideProgram's result have already looked for
// the installed folder even when the variable then wins.
std::string Folder(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as unset; otherwise the folder would be an empty
    // path.
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The folder at `relative` from the program's own folder when it exists
// (an installed tree), else the build's.
std::string BesideProgram(const char* relative, const char* built)
{
    std::error_code error;
    // The link names the running executable itself, so the result does not depend on the working
    // directory or on how the program was called. The error_code form does not throw when the link
    // cannot be read; the build's folder is used then.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // For a program at /opt/app/bin/zura and ../lib/zura/modules, the joined path
        // /opt/app/bin/../lib/zura/modules becomes /opt/app/lib/zura/modules. The normalising
        // works on the text alone, and the directory test below decides whether the folder is
        // really there.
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

// Sets the provider up on the first call, then turns the service's name into an atom and asks for
// the object by it. The pointer returned is also put in held, so callers use it without releasing
// it.
ServiceObject* BindService(const char* serviceName)
{
    // A static, so the objects outlive the call and the tables taken from them stay usable. Each
    // successful call adds an entry, even for a service that was bound before.
    static std::vector<SODetails::BasicServiceObjectPtr> held;
    static std::once_flag rooted;
    // The root folder and the registrations must be in place before the first request below. If
    // this step throws, as PathUtf16 can for a path that is too long, the flag stays unset and the
    // next call tries again.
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
        // Unless a command chooses the console's, the modules log nowhere:
        // the registration names a logger no module makes, in the document
        // module, which the commands that open a PDF load anyway (naming the
        // logger's module loaded it only to find no such logger, a thirtieth
        // of a short command's start-up).
        ServiceProviderRegService("Logger", "NoLogger", "docgraph.dll", "single", 0);
    });
    int32_t atom = -1;
    SLGetAtomFromString(serviceName, &atom);
    ServiceObject* object = nullptr;
    uint32_t systemError = 0;
    const int32_t result = ServiceProviderGetServiceObject(atom, &object, &systemError);
    // Both are tested, so that a result of 0 that comes with no object is an error too and callers
    // can use the pointer without a check of their own.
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
    // The function that hands out the table is fetched from the object by its entry number, so
    // kProvideHFTEntry and the ProvideHFTFn signature must both match what the modules implement.
    auto provide = SODetails::EntryAt<ProvideHFTFn>(object, ZURA::kProvideHFTEntry);
    HFTTable table = nullptr;
    // The order matters: the entry is called only when it was found, and the table is looked at
    // only after the call has had its chance to fill it in. A missing entry, a result other than 0
    // and a null table end in the same error.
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
    // Bound on the first call and reused from then on. If BindTable throws, the static stays
    // uninitialised, so a later call tries again instead of returning a null table.
    static HFTTable table = BindTable(ZURA::kDocgraphServiceName);
    return table;
}

void InitLibrary()
{
    const std::string temporary = (std::filesystem::temp_directory_path() / "zura").string();
    // A folder that already exists is no error here, so repeated runs share it; one that cannot be
    // made raises a filesystem exception before the library is started.
    std::filesystem::create_directories(temporary);
    const std::u16string resources = PathUtf16(ResourcesFolder());
    const std::u16string folder = PathUtf16(temporary);
    // The structure holds bare pointers into resources and folder, so both strings must stay alive
    // and unchanged until PDInit has returned. Its first member is its own size, and the temporary
    // folder fills both of the last two.
    const ZURAInitData data{sizeof(ZURAInitData), nullptr, resources.c_str(), folder.c_str(), folder.c_str()};
    Check(HFT_DOCGRAPH(Docgraph(), PDInit)(&data), "PDInit");
}

// Strict, unlike PathUtf16: bytes that are not UTF-8 are refused instead of being carried along.
// Use it for names and values, and PathUtf16 for files.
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
        // The message quotes only the first 64 bytes, since the name that fails here is by its
        // nature very long.
        throw UsageError("the file name is too long: " + path.substr(0, 64) + "...");
    }
    return out;
}

std::string PathText(const std::string& path)
{
    // Goes through PathUtf16 first, so a name that is too long raises the same UsageError here.
    return charsetkit::Utf8Replacing(charsetkit::PathToText(PathUtf16(path)));
}

void Check(int32_t result, const char* entry)
{
    if (result != PD_OK) {
        throw ProbeError(std::string(entry) + " answered " + std::to_string(result));
    }
}

// The text of each section goes straight to standard output, so a body must print there as well
// for its lines to fall between "item" and "end".
int ForEachItem(const std::vector<std::string>& items, const std::function<void(const std::string&)>& body)
{
    int status = 0;
    for (const std::string& item : items) {
        std::cout << "item " << item << '\n';
        try {
            body(item);
            // Stands inside the try, after the body, so a body that raises ProbeError skips it and
            // the section gets a single end line.
            std::cout << "end " << item << " 0\n";
        } catch (const ProbeError& error) {
            std::cout << "end " << item << " 1 " << error.what() << '\n';
            // Set on failure and not cleared by later successes: with three items of which the
            // second fails, all three run and the result is 1.
            status = 1;
        }
        // Flushed after each item, so that the finished sections have left the program even if a
        // later item brings it down.
        std::cout.flush();
    }
    return status;
}

namespace {
bool g_traceProgress = true;
bool g_quiet = false;
// Kept between calls of ShowPercent, because the converter reports one percentage at a time. It is
// empty while no conversion is showing progress.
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
        // Made at the first percentage, with verbosity -1 for quiet and 0 otherwise. g_quiet is
        // read only here, so SetQuiet has to come before the conversion starts; a later change
        // does not reach a bar that is already there.
        g_percentBar.emplace(g_quiet ? -1 : 0, "converting", 100);
    }
    g_percentBar->Step(percent);
    if (percent >= 100) {
        // Dropping the bar at 100 lets the next conversion in the same process begin with a new
        // one.
        g_percentBar.reset();
    }
}

void ConversionCheck(int32_t result, const std::string& input, const std::string& output)
{
    // A conversion that fails or is cancelled may stop short of 100, say at 40, and leave its bar
    // behind. It is removed before the switch, so that it is gone when a message is raised and
    // does not carry over into the next conversion.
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
    // Results without a case of their own end here, so a new converter code counts as a failure
    // until it is given one.
    default: throw ProbeError("cannot convert " + input + " to " + output + ": the converter gave the document up");
    }
}

void CheckOpen(int32_t result, const std::string& path)
{
    // Only this result is explained by looking at the file; others, success included, go to Check,
    // which returns on PD_OK and otherwise reports the number.
    if (result != PD_OPEN_FAILED) {
        Check(result, "PDDocOpen");
        return;
    }
    std::error_code error;
    // exists also answers false when it cannot tell, for example in a folder the user may not
    // enter, and then sets error. The second test keeps such a file from being reported as
    // missing; it gets the general message below. The order counts, since error is filled in by
    // the call on the left.
    if (!std::filesystem::exists(path, error) && !error) {
        throw ProbeError(path + ": the file does not exist");
    }
    throw ProbeError(path + ": the file cannot be opened as a PDF document");
}

int RunDebugTables(const std::vector<std::string>& words)
{
    return zura::RunDebugGroup(kTablesGroup, words);
}

} // namespace docprobe
