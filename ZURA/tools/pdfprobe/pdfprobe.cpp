// pdfprobe SUBCOMMAND ARGS...: prints what the core reads from a PDF file.
// Exit status 0 on success, 1 when the input cannot be handled (the message
// on stderr), 2 on a usage error.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_errors.h"

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

namespace {

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>& args);
};

// Later capabilities add their lines here.
const Subcommand kSubcommands[] = {
    {"objects", "objects FILE [--password PW]", pdfprobe::RunObjects},
    {"stream", "stream FILE N [--password PW] [--raw]", pdfprobe::RunStream},
    {"trailer", "trailer FILE", pdfprobe::RunTrailer},
    {"encryption", "encryption FILE [--password PW]", pdfprobe::RunEncryption},
    {"pages", "pages FILE [--password PW]", pdfprobe::RunPages},
    {"info", "info FILE [--password PW]", pdfprobe::RunInfo},
    {"labels", "labels FILE [--password PW]", pdfprobe::RunLabels},
    {"outline", "outline FILE [--password PW]", pdfprobe::RunOutline},
    {"attachments", "attachments FILE [--password PW]", pdfprobe::RunAttachments},
    {"extract", "extract IN NAME OUT [--password PW]", pdfprobe::RunExtract},
    {"ocgs", "ocgs FILE [--password PW]", pdfprobe::RunOcgs},
    {"attach", "attach IN OUT PATH [--password PW]", pdfprobe::RunAttach},
    {"insert-blank", "insert-blank IN OUT AFTER W H [--password PW] [--incremental]", pdfprobe::RunInsertBlank},
    {"remove-page", "remove-page IN OUT PAGE [--password PW]", pdfprobe::RunRemovePage},
    {"copy-pages", "copy-pages IN OUT FROM PAGE... [--password PW]", pdfprobe::RunCopyPages},
    {"addtext", "addtext IN OUT --family NAME [--style bold|italic|bolditalic] --size PT --at X Y --page N --text TEXT",
        pdfprobe::RunAddText},
    {"content", "content FILE PAGE [--password PW]", pdfprobe::RunContent},
    {"resources", "resources FILE [--password PW]", pdfprobe::RunResources},
    {"colour", "colour FILE PAGE [--password PW]", pdfprobe::RunColour},
    {"text", "text FILE PAGE|all [--password PW]", pdfprobe::RunText},
    {"glyphs", "glyphs FILE PAGE|all [--password PW] [--ids]", pdfprobe::RunGlyphs},
    {"words", "words FILE PAGE|all [--password PW] [--chars]", pdfprobe::RunWords},
    {"face", "face FONTFILE", pdfprobe::RunFace},
    {"fonts", "fonts FILE [--password PW]", pdfprobe::RunFonts},
    {"findfont", "findfont NAME [--char C] [--folder DIR]...", pdfprobe::RunFindFont},
    {"decode", "decode FILE [--password PW] < OBJNUM HEX lines", pdfprobe::RunDecode},
    {"type3", "type3 FILE [--password PW]", pdfprobe::RunType3},
    {"images", "images FILE [--password PW] [--pnm DIR]", pdfprobe::RunImages},
    {"redraw", "redraw IN OUT [--password PW]", pdfprobe::RunRedraw},
    {"shadings", "shadings FILE [--password PW]", pdfprobe::RunShadings},
    {"resave", "resave FILE OUT [--password PW] [--optimize-images TARGET THRESHOLD COMPRESSION] [--keep-content]",
        pdfprobe::RunResave},
    {"movephrase", "movephrase FILE OUT --page N --phrase K --to X Y [--password PW]", pdfprobe::RunMovePhrase},
    {"save",
        "save IN OUT [--password PW] [--incremental] [--set-info KEY=VALUE]... "
        "[--security KIND USER OWNER | --no-security] [--resave OUT2]",
        pdfprobe::RunSave},
    {"annots", "annots FILE [--password PW]", pdfprobe::RunAnnots},
    {"addnote", "addnote IN OUT --page N --at X Y --text T [--author A] [--password PW] [--incremental]",
        pdfprobe::RunAddNote},
    {"rmannot", "rmannot IN OUT --page N --index K [--password PW] [--incremental]", pdfprobe::RunRemoveAnnotation},
    {"addannot",
        "addannot IN OUT --page N --type KIND --rect X0 Y0 X1 Y1 [--color R G B] [--width W] [--points X Y ...] "
        "[--text T] [--uri U] [--author A] [--repeat N] [--password PW] [--incremental]",
        pdfprobe::RunAddAnnotation},
    {"setannot", "setannot IN OUT --page N --index K --color R G B [--password PW] [--incremental]",
        pdfprobe::RunSetAnnotation},
    {"fields", "fields FILE [--password PW]", pdfprobe::RunFields},
    {"setfield", "setfield FILE OUT NAME VALUE [--password PW] [--incremental]", pdfprobe::RunSetField},
    {"exportfdf", "exportfdf FILE OUT.fdf [--password PW]", pdfprobe::RunExportFDF},
    {"importfdf", "importfdf FILE IN.fdf OUT [--password PW] [--incremental]", pdfprobe::RunImportFDF},
    {"sign",
        "sign IN OUT (--key KEY.pem --cert CERT.pem | --p12 FILE --pass P) [--field NAME]... [--page N --rect X0 "
        "Y0 X1 Y1] [--reason TEXT] [--password PW] [--incremental]",
        pdfprobe::RunSign},
    {"verify", "verify FILE [--password PW] [--signed-version NAME OUT]", pdfprobe::RunVerify},
};

int Usage()
{
    std::cerr << "usage: pdfprobe SUBCOMMAND ARGS... [--warnings] [--verbose]\n";
    for (const Subcommand& command : kSubcommands)
        std::cerr << "  pdfprobe " << command.usage << '\n';
    std::cerr << "--warnings lists on stderr the damage each file's reader survived.\n";
    std::cerr << "--verbose adds the core's own account of an error (where it was raised, its code).\n";
    return 2;
}

// An input that cannot be handled: one line on stderr naming the file and
// why, and with --verbose the details below it.
int Failed(const std::string& reason, const std::exception& error, bool verbose)
{
    const std::string& file = pdfprobe::InputFile();
    std::cerr << "pdfprobe: " << (file.empty() ? std::string() : file + ": ") << reason << '\n';
    if (verbose)
        std::cerr << pdfprobe::FailureDetails(error);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const Subcommand* command = nullptr;
    for (const Subcommand& candidate : kSubcommands) {
        if (std::strcmp(candidate.name, argv[1]) == 0)
            command = &candidate;
    }
    if (!command)
        return Usage();
    std::vector<std::string> args;
    bool verbose = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--warnings") == 0)
            pdfprobe::SetWarningsWanted(true);
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            args.emplace_back(argv[i]);
    }
    // The core's resource folder (encodings, glyph list): ZURA_RESOURCE_ROOT,
    // or the build's own.
    const char* root = std::getenv("ZURA_RESOURCE_ROOT");
    const std::u16string paths[3] = {Core::Utf8ToWString(root && *root ? root : ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    Core::SetResourcePaths(paths);
    try {
        return command->run(args);
    } catch (const pdfprobe::UsageError& e) {
        std::cerr << "pdfprobe: " << e.what() << "\nusage: pdfprobe " << command->usage << '\n';
        return 2;
    } catch (const pdfprobe::ProbeError& e) {
        return Failed(e.what(), e, false);
    } catch (const std::exception& e) {
        return Failed(pdfprobe::DescribeFailure(e), e, verbose);
    }
}
