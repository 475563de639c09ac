// pdfprobe VERB [OPTIONS] ARGUMENTS...: prints what the core reads from a
// PDF file. Exit status 0 on success, 1 when the input cannot be handled
// (the message on stderr), 2 on a usage error. Its verbs are a table parsed
// by zura's command line; it stays a program of its own because it links
// a static copy of the core, which must never share a process with the
// document-model module that zura loads.
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_errors.h"

#include <cli/DebugGroup.h>

#include "base/Core_Exception.h"
#include "base/CoreStrings.h"
#include "base/ResourcePaths.h"

#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

// An input that cannot be handled: one line on stderr naming the file and
// why, and with --verbose the details below it.
int Failed(const std::string& reason, const std::exception& error, bool verbose)
{
    // The name is not passed in: it is read from state shared with the verbs, and is empty when no
    // input file has been named.
    const std::string& file = pdfprobe::InputFile();
    // With a file a.pdf the line reads "pdfprobe: a.pdf: reason"; without one the name and its
    // colon are left out, so no empty field shows. It goes to stderr so that the output on stdout
    // stays plain for comparison.
    std::cerr << "pdfprobe: " << (file.empty() ? std::string() : file + ": ") << reason << '\n';
    // The details come after the summary line on the same stream, so the first line reads the same
    // with and without them.
    if (verbose)
        std::cerr << pdfprobe::FailureDetails(error);
    // RunReported returns this value as the verb's own result, which keeps an input that failed
    // apart from a usage error.
    return 1;
}

// Runs a parsed verb: the files it reads are named in its failures, with
// the core's details under -v.
int RunReported(const zura::CommandSpec& verb, const zura::Invocation& invocation)
{
    // Set before the verb runs, because the verb opens its files inside run. It is set to false as
    // well as true, so the choice does not rest on an earlier state.
    pdfprobe::SetWarningsWanted(invocation.Has("warnings"));
    try {
        // The verb's own return value is passed on unchanged; the handlers below come into play
        // just when it throws.
        return verb.run(invocation);
    } catch (const zura::UsageError&) {
        // Handlers are tried in order, so this one stands before the general one to keep a usage
        // error from being reported as a bad input. Rethrowing leaves it to the command line that
        // called this function, which is where a wrong command is answered.
        throw;
    } catch (const pdfprobe::ProbeError& e) {
        // A ProbeError is also a std::exception, so it has to be caught before the general
        // handler. Its message is already worded for the user and is printed as it is; passing
        // false leaves out the details even under -v.
        return Failed(e.what(), e, false);
    } catch (const std::exception& e) {
        // Other exceptions are first turned into a readable reason by DescribeFailure. The
        // exception itself goes along too, since Failed draws the details from it when -v was
        // given at least once.
        return Failed(pdfprobe::DescribeFailure(e), e, invocation.verbosity > 0);
    }
}

using Options = std::vector<zura::OptionSpec>;

// Every verb lists the damage its files' readers survived with --warnings;
// -v (--verbose) adds the core's own account of an error.
Options With(std::initializer_list<zura::OptionSpec> own = {})
{
    // Copies the verb's own options, so shared ones such as kPage can stand in several lists.
    // With() starts from an empty list and ends with one option, With({kIncremental}) ends with
    // two.
    Options options(own);
    // Added last, so a verb's own options come first in its list. RunReported asks for this option
    // by the same name, so the two strings must change together. The null in the third place marks
    // a flag that takes no value.
    options.push_back({"warnings", 0, nullptr, "list on stderr the damage each file's reader survived"});
    return options;
}

// The options from here to kIndex are shared by several verbs, so their names and help texts stay
// the same across them. They stand above kGroup because its initialiser copies them. This one is
// listed verb by verb: remove-page, for instance, saves a file but does not offer it.
const zura::OptionSpec kIncremental{"incremental", 0, nullptr, "save as an incremental update"};
const zura::OptionSpec kPage{"page", 0, "N", "the page, from 1"};
// The placeholder names four values, the two corners of the rectangle; addannot and sign both take
// it.
const zura::OptionSpec kRect{"rect", 0, "X0 Y0 X1 Y1", "the rectangle"};
// Three whole-number style components from 0 to 255, unlike the 0 to 1 range PDF itself uses for
// RGB, so a verb has to scale them: 255 stands for 1.
const zura::OptionSpec kColor{"color", 0, "R G B", "the colour, 0 to 255 each"};
const zura::OptionSpec kText{"text", 0, "T", "the text"};
const zura::OptionSpec kAuthor{"author", 0, "A", "the author"};
// Counts from 0 while kPage counts from 1, so "--page 1 --index 0" means the first annotation of
// the first page. An index can name a different annotation once an earlier one has been removed.
const zura::OptionSpec kIndex{"index", 0, "K", "the annotation's place on the page, from 0"};

// The verbs' own checks tell a wrong number of arguments in their words.
constexpr size_t kAny = 100000;

// Later capabilities add their lines here.
const zura::DebugGroup kGroup{"pdfprobe", "Prints what the core reads from a PDF file as plain, stable text.",
    {
        {"objects", "FILE", "every object", With(), 0, kAny, pdfprobe::RunObjects},
        {"stream", "FILE N", "a stream's data, decoded (or as stored with --raw)",
            With({{"raw", 0, nullptr, "the data as stored, only decrypted"}}), 0, kAny, pdfprobe::RunStream},
        {"trailer", "FILE", "the trailer", With(), 0, kAny, pdfprobe::RunTrailer},
        {"encryption", "FILE", "the security handler's settings", With(), 0, kAny, pdfprobe::RunEncryption},
        {"pages", "FILE", "each page's boxes and rotation", With(), 0, kAny, pdfprobe::RunPages},
        {"info", "FILE", "the document information", With(), 0, kAny, pdfprobe::RunInfo},
        {"labels", "FILE", "the page labels", With(), 0, kAny, pdfprobe::RunLabels},
        {"outline", "FILE", "the outline", With(), 0, kAny, pdfprobe::RunOutline},
        {"attachments", "FILE", "the attached files", With(), 0, kAny, pdfprobe::RunAttachments},
        {"extract", "IN NAME OUT", "writes an attached file out", With(), 0, kAny, pdfprobe::RunExtract},
        {"ocgs", "FILE", "the optional content groups", With(), 0, kAny, pdfprobe::RunOcgs},
        {"attach", "IN OUT PATH", "attaches a file", With(), 0, kAny, pdfprobe::RunAttach},
        {"insert-blank", "IN OUT AFTER W H", "inserts a blank page", With({kIncremental}), 0, kAny,
            pdfprobe::RunInsertBlank},
        {"remove-page", "IN OUT PAGE", "removes a page", With(), 0, kAny, pdfprobe::RunRemovePage},
        {"copy-pages", "IN OUT FROM PAGE...", "copies pages of FROM to the end", With(), 0, kAny,
            pdfprobe::RunCopyPages},
        {"addtext", "IN OUT --family NAME --size PT --at X Y --page N --text TEXT", "adds a line of text",
            With({{"family", 0, "NAME", "the font family"}, {"style", 0, "bold|italic|bolditalic", "the style"},
                {"size", 0, "PT", "the size"}, {"at", 0, "X Y", "where the line starts"}, kPage, kText}),
            0, kAny, pdfprobe::RunAddText},
        {"content", "FILE PAGE", "the page's content", With(), 0, kAny, pdfprobe::RunContent},
        {"resources", "FILE", "each page's resources", With(), 0, kAny, pdfprobe::RunResources},
        {"colour", "FILE PAGE", "the colours the page's content sets", With(), 0, kAny, pdfprobe::RunColour},
        {"text", "FILE PAGE|all", "the phrases of the pages", With(), 0, kAny, pdfprobe::RunText},
        {"glyphs", "FILE PAGE|all", "each character's glyph and place",
            With({{"ids", 0, nullptr, "the glyph ids too"}}), 0, kAny, pdfprobe::RunGlyphs},
        {"edittext", "FILE OUT --page N (--word K EDIT [--undo [--redo]] | --random COUNT [--seed S])",
            "edits a word of the page's text",
            With({kPage, {"word", 0, "K", "the word, from 1"}, {"insert", 0, "TEXT", "insert before the word"},
                {"delete", 0, "COUNT", "delete characters"}, {"replace", 0, "COUNT TEXT", "replace characters"},
                {"font", 0, "FAMILY", "change the font"}, {"style", 0, "S", "change the style"},
                {"size", 0, "PT", "change the size"}, kColor, {"undo", 0, nullptr, "undo the edit"},
                {"redo", 0, nullptr, "redo it"}, {"type", 0, "COUNT", "type characters one by one"},
                {"random", 0, "COUNT", "random edits"}, {"seed", 0, "S", "the random edits' seed"}}),
            0, kAny, pdfprobe::RunEditText},
        {"words", "FILE PAGE|all", "the words of the pages",
            With({{"chars", 0, nullptr, "each word's characters too"}}), 0, kAny, pdfprobe::RunWords},
        {"face", "FONTFILE", "what FreeType reads from a font file", With(), 0, kAny, pdfprobe::RunFace},
        {"fonts", "FILE", "the fonts of every page", With(), 0, kAny, pdfprobe::RunFonts},
        {"findfont", "NAME", "the installed font the name finds",
            With({{"char", 0, "C", "a character the font must have"},
                {"folder", 0, "DIR", "look in this folder instead", true}}),
            0, kAny, pdfprobe::RunFindFont},
        {"decode", "FILE < OBJNUM HEX lines", "decodes character codes with a font", With(), 0, kAny,
            pdfprobe::RunDecode},
        {"type3", "FILE", "the Type 3 fonts' glyphs", With(), 0, kAny, pdfprobe::RunType3},
        {"images", "FILE", "the images of every page", With({{"pnm", 0, "DIR", "write each image there"}}), 0, kAny,
            pdfprobe::RunImages},
        {"redraw", "IN OUT", "rewrites every page's content from its elements", With(), 0, kAny, pdfprobe::RunRedraw},
        {"shadings", "FILE", "the shadings of every page", With(), 0, kAny, pdfprobe::RunShadings},
        {"resave", "FILE OUT", "saves after reading every page's elements",
            With({{"optimize-images", 0, "TARGET THRESHOLD COMPRESSION", "downsample the images"},
                {"keep-content", 0, nullptr, "keep the content streams as they are"}}),
            0, kAny, pdfprobe::RunResave},
        {"movephrase", "FILE OUT --page N --phrase K --to X Y", "moves a phrase",
            With({kPage, {"phrase", 0, "K", "the phrase, from 1"}, {"to", 0, "X Y", "where to"}}), 0, kAny,
            pdfprobe::RunMovePhrase},
        {"save", "IN OUT", "saves the file",
            With({kIncremental, {"set-info", 0, "KEY=VALUE", "set an information entry", true},
                {"security", 0, "KIND USER OWNER", "encrypt (KIND 0 to 4)"},
                {"no-security", 0, nullptr, "save without the security handler"},
                {"resave", 0, "OUT2", "save the saved file again"}}),
            0, kAny, pdfprobe::RunSave},
        {"annots", "FILE", "each page's annotations", With(), 0, kAny, pdfprobe::RunAnnots},
        {"addnote", "IN OUT --page N --at X Y --text T", "adds a note",
            With({kPage, {"at", 0, "X Y", "where"}, kText, kAuthor, kIncremental}), 0, kAny, pdfprobe::RunAddNote},
        {"rmannot", "IN OUT --page N --index K", "removes an annotation", With({kPage, kIndex, kIncremental}), 0, kAny,
            pdfprobe::RunRemoveAnnotation},
        {"addannot", "IN OUT --page N --type KIND --rect X0 Y0 X1 Y1", "adds an annotation",
            With({kPage, {"type", 0, "KIND", "the annotation's kind"}, kRect, kColor,
                {"width", 0, "W", "the line width"}, {"points", 0, "X Y ...", "the path's points"}, kText,
                {"uri", 0, "U", "a link's address"}, kAuthor, {"repeat", 0, "N", "add N of them over the page"},
                kIncremental}),
            0, kAny, pdfprobe::RunAddAnnotation},
        {"setannot", "IN OUT --page N --index K --color R G B", "recolours an annotation",
            With({kPage, kIndex, kColor, kIncremental}), 0, kAny, pdfprobe::RunSetAnnotation},
        {"fields", "FILE", "each terminal field", With(), 0, kAny, pdfprobe::RunFields},
        {"setfield", "FILE OUT NAME VALUE", "sets a field's value", With({kIncremental}), 0, kAny,
            pdfprobe::RunSetField},
        {"exportfdf", "FILE OUT.fdf", "exports the fields as FDF", With(), 0, kAny, pdfprobe::RunExportFDF},
        {"importfdf", "FILE IN.fdf OUT", "imports an FDF file", With({kIncremental}), 0, kAny, pdfprobe::RunImportFDF},
        {"sign", "IN OUT (--key KEY.pem --cert CERT.pem | --p12 FILE --pass P)", "signs",
            With({{"key", 0, "KEY.pem", "the private key"}, {"cert", 0, "CERT.pem", "the certificate"},
                {"p12", 0, "FILE", "a PKCS#12 file"}, {"pass", 0, "P", "the PKCS#12 file's passphrase"},
                {"field", 0, "NAME", "a signature field", true}, kPage, kRect, {"reason", 0, "TEXT", "the reason"},
                kIncremental}),
            0, kAny, pdfprobe::RunSign},
        {"verify", "FILE", "each signature's state",
            With({{"signed-version", 0, "NAME OUT", "write the version a signature signed"}}), 0, kAny,
            pdfprobe::RunVerify},
    },
    RunReported};

} // namespace

// Sets up the core's resources and then hands over to the shared command line, which finds the
// verb in kGroup and runs it through RunReported.
int main(int argc, char** argv)
{
    // The core's resource folder (encodings, glyph list): ZURA_RESOURCE_ROOT,
    // or the build's own.
    const char* root = std::getenv("ZURA_RESOURCE_ROOT");
    // A variable that is set but empty counts as unset, and the null test has to come first
    // because getenv returns null for a missing one. The first path is the resource folder; the
    // other two are both /tmp.
    const std::u16string paths[3] = {Core::Utf8ToWString(root && *root ? root : ZURA_RESOURCES_DIR), u"/tmp", u"/tmp"};
    // Done before the command line runs, so the paths are in place when a verb first needs an
    // encoding or the glyph list. The array is local to main and so outlives the verb.
    Core::SetResourcePaths(paths);
    // The program's own name is dropped, so "pdfprobe pages a.pdf" passes "pages" and "a.pdf". The
    // result becomes the exit status.
    return zura::RunDebugGroup(kGroup, std::vector<std::string>(argv + 1, argv + argc), "pdfprobe");
}
