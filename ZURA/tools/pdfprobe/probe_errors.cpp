/*
 * Turns a caught exception into text for the user, either one short line or the full details. For
 * a core exception the short line joins an area chosen from its error code with a reason worked
 * out from its text; other exceptions give a reason alone. The reason comes from a table of exact
 * messages first, then from rules on the function name and the shape of the message. The path of
 * the input file is kept apart in a global that one function sets and another reads.
 */
#include "probe_errors.h"

#include "base/Core_Exception.h"

#include <cstring>
#include <stdexcept>

namespace pdfprobe {

namespace {

// Empty until NoteInputFile is called; a later call replaces the path.
std::string g_inputFile;

// The fields of a core exception's text ("Message: ...", "In function:
// ..."); the whole text is the message when it has no such fields.
struct CoreText {
    std::string message;
    // Empty when the text has no such field, so the rules in Reason that test the function do not
    // apply.
    std::string function;
};

// Returns what follows the first occurrence of the label up to the end of that line, or to the end
// of the text if no line break follows. A missing label gives an empty string.
std::string Field(const std::string& text, const char* label)
{
    const size_t start = text.find(label);
    if (start == std::string::npos)
        return {};
    const size_t from = start + std::strlen(label);
    const size_t end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

CoreText ParseCoreText(const std::string& text)
{
    // Tests for the label at the very start only; a text that merely contains it further on is
    // kept whole as the message.
    if (text.rfind("Message: ", 0) != 0)
        return {text, {}};
    return {Field(text, "Message: "), Field(text, "In function: ")};
}

// The part of the file an error code of the core belongs to.
std::string AreaOf(int32_t code, const std::string& message)
{
    switch (code) {
    case Core::ECE_SaveCancelled: return "saving";
    case Core::ECE_WriteFailed: return "writing the output";
    case Core::ECE_FileAccessFailed: return "reading the file";
    case Core::ECE_UnusableFile: return "file";
    case Core::ECE_NoXrefOrTrailer: return "cross-reference table";
    case Core::ECE_NoTrailer:
    case Core::ECE_TrailerNotDictionary: return "trailer";
    case Core::ECE_ObjKeywordExpected:
    case Core::ECE_NoObjectFromToken:
    case Core::ECE_EndOfData:
    case Core::ECE_SyntaxError:
    case Core::ECE_TokenTooLong:
    case Core::ECE_UnknownKeyword:
    case Core::ECE_UnexpectedToken:
    case Core::ECE_NumberExpected: return "syntax";
    case Core::ECE_NoCatalog:
    case Core::ECE_CannotSaveCatalog: return "catalog";
    // This code covers two areas, so the message decides between them.
    case Core::ECE_BadCatalogEntry: return message.find("without pages") != std::string::npos ? "page tree" : "catalog";
    case Core::ECE_BadOutline:
    case Core::ECE_BadOutlineLink:
    case Core::ECE_BadDestination: return "outlines";
    case Core::ECE_BadAction:
    case Core::ECE_DestinationNotFound: return "actions";
    case Core::ECE_BadPageLabels: return "page labels";
    case Core::ECE_NoPageTreeRoot:
    case Core::ECE_PageTreeRootNotFound:
    case Core::ECE_BadPageTreeRoot:
    case Core::ECE_BadPageTreeNode:
    case Core::ECE_PageTreeEditFailed: return "page tree";
    case Core::ECE_BadPage: return "page";
    case Core::ECE_BadOperands: return "page content";
    case Core::ECE_MissingPopup: return "annotations";
    case Core::ECE_CMapMissing:
    case Core::ECE_FontEngineUnavailable: return "fonts";
    // Codes not listed above fall here, so every failure gets an area.
    default: return "objects";
    }
}

// Messages of the core that say little to a person, and what they mean.
struct KnownMessage {
    const char* message;
    const char* reason;
};
// Messages are compared whole, so an entry has to match the core's text exactly, final full stop
// included.
const KnownMessage kKnownMessages[] = {
    {"Count", "a /Count entry is not a number"},
    {"Dictionary", "the trailer is not a dictionary"},
    {"Reference", "a reference stands where the file needs a value"},
    {"File does not exist", "the file does not exist"},
    {"File is blocked for reading", "the file cannot be opened for reading"},
    {"PDF header id missing", "this is not a PDF file (no %PDF header was found)"},
    {"File structure is illegal.", "the structure of the file cannot be read"},
    {"No find reference or trailer", "neither a cross-reference table nor a trailer was found"},
    {"There is no trailer in file", "the file has no trailer"},
    {"Document Catalog root entry not found", "the file has no document catalog"},
    {"Missing pages tree root", "the catalog names no page tree (/Pages)"},
    {"Pages tree root not found", "the page tree's root object is missing"},
    {"Can't load pages tree root", "the page tree's root is not a dictionary"},
    {"Missing page tree node", "a page tree node is missing"},
    {"Page tree node is reached twice (a /Kids loop)",
        "the page tree loops back on itself through /Kids and holds no page"},
    {"Page tree nested too deeply", "the page tree nests too deeply to reach any page"},
    {"Unknown Page tree node type", "the page tree's root is neither a node nor a page"},
    {"Buffer is empty", "the data ends too early"},
    {"Load Stream failed.", "a stream cannot be read or decoded"},
};

// The key a holder's message names: "Page object format error: Annots"
// names Annots.
std::string KeyOf(const std::string& message)
{
    // The last ": " counts, and 2 skips the colon and the space. A message without one is itself
    // taken as the key.
    const size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

bool IsOneWord(const std::string& text)
{
    return !text.empty() && text.find(' ') == std::string::npos;
}

// The message as a reason, as the core wrote it but for a final full stop.
std::string AsReason(std::string message)
{
    while (!message.empty() && (message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

// The order of the rules matters. The table comes first because "Count" is also one word and would
// otherwise be reported as a damaged /Count entry. The function rules come before the one-word
// rule, so that a bare key there is still described as a wrong array or dictionary.
std::string Reason(const CoreText& text)
{
    for (const KnownMessage& known : kKnownMessages) {
        if (text.message == known.message)
            return known.reason;
    }
    // The holders of dictionary and array entries name only the key.
    if (text.function == "Core::CPDF_Array::Init")
        return "a /" + KeyOf(text.message) + " entry is not an array";
    if (text.function == "Core::CPDF_Dictionary::CPDF_Dictionary")
        return "a /" + KeyOf(text.message) + " entry is not a dictionary";
    if (IsOneWord(text.message)) {
        // A function name or a bare key: damage the core does not describe.
        if (text.message.find('_') != std::string::npos || text.message.find("::") != std::string::npos)
            return "damaged data that cannot be read";
        // A single plain word is taken as a key: "Rotate" gives "the /Rotate entry is damaged or
        // of the wrong type".
        return "the /" + text.message + " entry is damaged or of the wrong type";
    }
    return AsReason(text.message);
}

// One line, whatever the text holds.
std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    // Trimming comes after the replacement, so a final line break, now a space, goes too.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

void NoteInputFile(const std::string& path)
{
    g_inputFile = path;
}

const std::string& InputFile()
{
    return g_inputFile;
}

// An error with code ECE_NoTrailer and the message "There is no trailer in file" gives "trailer:
// the file has no trailer".
std::string DescribeFailure(const std::exception& error)
{
    if (const auto* core = dynamic_cast<const Core::CCore_Exception*>(&error)) {
        const CoreText text = ParseCoreText(core->what());
        return OneLine(AreaOf(core->GetCode(), text.message) + ": " + Reason(text));
    }
    // Handled apart because the text of bad_alloc is left to the library and would tell the user
    // little.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "not enough memory";
    // With no function name, only the table and the rules on the message apply. A what() of
    // "std::bad_cast" becomes "damaged data that cannot be read".
    const CoreText text{error.what(), {}};
    return OneLine(Reason(text));
}

// Keeps the text as thrown, line breaks included, and ends it with a line break; the code line is
// added for core exceptions only.
std::string FailureDetails(const std::exception& error)
{
    const auto* core = dynamic_cast<const Core::CCore_Exception*>(&error);
    if (!core)
        return std::string(error.what()) + '\n';
    std::string details = core->what();
    // Adds a break only where one is lacking, so the error code starts its own line without a
    // blank line before it.
    if (!details.empty() && details.back() != '\n')
        details += '\n';
    return details + "Error code: " + std::to_string(core->GetCode()) + '\n';
}

} // namespace pdfprobe
