// docprobe: drives the document-model module the way other modules do,
// through the service provider and the four function tables only.
#pragma once

#include <ZURA/DocgraphAnnotHFT.h>
#include <ZURA/DocgraphHFT.h>
#include <ZURA/HFTSlots.h>

#include <cli/Cli.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct ServiceObject;

namespace docprobe {

using UsageError = zura::UsageError;
using ProbeError = zura::Failure;
using PasswordError = zura::PasswordError;

// The folders the program runs from: the modules and the resources of an
// installed tree beside the program's own folder (../lib/zura/modules,
// ../share/zura/resources), else those of the build; ZURA_MODULES_DIR and
// ZURA_RESOURCE_ROOT override them.
std::string ModulesFolder();
std::string ResourcesFolder();

// A service object from the modules; kept until the program ends.
ServiceObject* BindService(const char* serviceName);
// The table of a service; the service object is kept until the program ends.
HFTTable BindTable(const char* serviceName);
HFTTable Docgraph();

// PDInit over the build's resources (or ZURA_RESOURCE_ROOT) and a
// temporary folder.
void InitLibrary();

// Text given on the command line (a name, a value): strict UTF-8, a
// UsageError otherwise.
std::u16string Utf16(const std::string& text);
// A file name's bytes as UTF-16, every byte kept: a name that is not UTF-8
// is still a name.
std::u16string PathUtf16(const std::string& path);
// A file name as UTF-8 text (an attachment named after its file): bytes
// that are not UTF-8 read as Windows-1252.
std::string PathText(const std::string& path);

// Raises ProbeError naming the entry for a result other than 0.
void Check(int32_t result, const char* entry);
// Check for PDDocOpen of the file at path: a file that could not be opened
// is reported by what is wrong with it (it does not exist, or is no PDF
// document that can be read), not by a bare result code.
void CheckOpen(int32_t result, const std::string& path);

// Runs body for each item in turn, so that one start of the program serves
// them all, each in a section of its own: "item NAME" first, then what the
// body prints, then "end NAME 0", or "end NAME 1 MESSAGE" when the body
// raised ProbeError (the other items still run). A UsageError ends the run.
// Returns 0 when every item was handled, else 1.
int ForEachItem(const std::vector<std::string>& items, const std::function<void(const std::string&)>& body);

// A document handle opened through PDDocOpen (with --password's text for
// the password callback) and released through PDDocClose.
class Document {
public:
    Document(const std::string& path, const std::optional<std::string>& password);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    PDDoc get() const { return doc_; }
    int32_t PageCount() const
    {
        int32_t count = 0;
        Check(HFT_DOCGRAPH(Docgraph(), PDDocGetPageCount)(doc_, &count), "PDDocGetPageCount");
        return count;
    }

private:
    PDDoc doc_ = nullptr;
};

// How the converters' progress calls show: as lines on standard output
// for the checks (the debug verbs, the default), or as a progress bar on a
// terminal (the user's commands). ShowPercent draws the bar.
void SetTraceProgress(bool trace);
bool TraceProgress();
void ShowPercent(int32_t percent);
// -q: no progress line even on a terminal.
void SetQuiet(bool quiet);
bool Quiet();
// Raises Failure naming IN or OUT and the cause in words for a
// converter's result other than done.
void ConversionCheck(int32_t result, const std::string& input, const std::string& output);

// zura debug tables VERB ...: the verbs below, by name, parsed by the
// command line of every command.
int RunDebugTables(const std::vector<std::string>& words);
// The verb of zura debug tables of that name, for the user's commands that
// run one.
const zura::CommandSpec& TablesVerb(const std::string& name);

// A word of the document's text in reading order: its page (from 0), its
// block on the page and line in the block (from 0), the box of its
// characters in PDF space and its text in UTF-8.
struct Word {
    int32_t page;
    int block;
    int line;
    float x0, y0, x1, y1;
    std::string text;
};
// Whether a walk of words reads the text drawn inside forms: the
// character iterator walks a page's own text blocks, and a form's text is
// the form's blocks; a reader of the page (text, search) sees both.
enum class FormText { Left, Read };
// The words of pages [first, last] (from 0), walked with the
// character-iterator entries; with FormText::Read, each page's words are
// followed by those of the forms it draws, placed where it draws them.
void ForEachWord(const Document& document, int32_t first, int32_t last, FormText forms,
    const std::function<void(const Word&)>& visit);

// What the document tells of itself: pages, version, encryption (kind
// and key bits), permissions and the information entries that are set.
struct DocumentFacts {
    int32_t pages = 0;
    std::string version;
    std::optional<std::pair<int32_t, int32_t>> encryption;
    std::optional<int32_t> permissions;
    std::vector<std::pair<std::string, std::string>> metadata;
};
DocumentFacts ReadFacts(const Document& document);

// The form entries the user's commands share with the verbs.
void ApplyFieldValue(PDDoc doc, const std::string& name, const std::string& value);
void ImportFDF(PDDoc doc, const std::string& path);
// Replaces the characters [from, to) of a text field's first widget (the
// whole text without a range), after setting its MaxLen when given, and
// applies the widget's text to the field; returns the text it now holds
// (MaxLen may have cut what was typed).
struct TextEdit {
    std::string field;
    std::optional<uint32_t> from, to;
    std::string text;
    std::optional<uint32_t> maxLength;
};
std::string EditFieldText(PDDoc doc, const TextEdit& edit);
struct SignatureState {
    std::string name;
    int valid; // 1 valid, 0 not, -1 unsigned
    bool modified;
    int32_t revision;
};
std::vector<SignatureState> ReadSignatures(PDDoc doc);
int32_t CountFields(PDDoc doc);
// The attachments' names and sizes (-1 unknown) in name order.
std::vector<std::pair<std::string, int64_t>> ListAttachments(PDDoc doc);

int RunTables(const zura::Invocation& invocation);
int RunConvertEbook(const zura::Invocation& invocation);
int RunInfo(const zura::Invocation& invocation);
int RunPages(const zura::Invocation& invocation);
int RunSave(const zura::Invocation& invocation);
int RunWalk(const zura::Invocation& invocation);
int RunFonts(const zura::Invocation& invocation);
int RunRender(const zura::Invocation& invocation);
// Sends the renderer's diagnostics to the console's logger (stderr); called
// before the document is opened, so that its repairs are shown too.
void UseConsoleLogger();
// Draws pages first to last (from 1, checked by the caller) of an open
// document as DIR/page-N.png, each as it is drawn; the layers as the
// document's default configuration shows them.
void RenderPages(PDDoc doc, int32_t first, int32_t last, int32_t dpi, const std::string& out, bool annots);
// Whether page `number` (from 1) is in the document; true for numbers below
// 1, which the callers reject themselves. Reads the page tree only as far as
// that page, where the count reads all of it.
bool HasPage(PDDoc doc, int32_t number);
int RunBoxes(const zura::Invocation& invocation);
int RunAttachments(const zura::Invocation& invocation);
int RunExtract(const zura::Invocation& invocation);
int RunAttach(const zura::Invocation& invocation);
int RunOutline(const zura::Invocation& invocation);
int RunLayers(const zura::Invocation& invocation);
int RunAddAnnot(const zura::Invocation& invocation);
int RunWords(const zura::Invocation& invocation);
int RunShadings(const zura::Invocation& invocation);
int RunConvertWord(const zura::Invocation& invocation);
int RunConvertExcel(const zura::Invocation& invocation);
int RunShowResult(const zura::Invocation& invocation);

// A full save of the document to the path.
void SaveDocument(PDDoc doc, const std::string& path);
int RunAnnots(const zura::Invocation& invocation);
int RunFields(const zura::Invocation& invocation);
int RunSetField(const zura::Invocation& invocation);
int RunEditText(const zura::Invocation& invocation);
int RunSign(const zura::Invocation& invocation);
int RunSignatures(const zura::Invocation& invocation);
int RunToggle(const zura::Invocation& invocation);
int RunExportFDF(const zura::Invocation& invocation);
int RunImportFDF(const zura::Invocation& invocation);

} // namespace docprobe
