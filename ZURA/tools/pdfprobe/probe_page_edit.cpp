// Page edits saved to a new file (full save). Page numbers are 1-based.
// pdfprobe insert-blank IN OUT AFTER W H [--incremental]: a blank W x H
//   page after page AFTER (0: before the first page); with --incremental
//   OUT is IN followed by an update.
// pdfprobe remove-page IN OUT PAGE: without page PAGE.
// pdfprobe copy-pages IN OUT FROM PAGE...: the listed pages of FROM, in
//   list order, after the last page of IN.
// pdfprobe addtext IN OUT --family NAME [--style bold|italic|bolditalic]
//   --size PT --at X Y --page N --text TEXT: one line of text in an installed
//   font at (X, Y) of page N (text space = user space), the font embedded as
//   a subset.
#include "probe_commands.h"
#include "probe_document.h"

#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "document/FileInfo.h"
#include "fonts/FontResource.h"
#include "fonts/SystemFonts.h"
#include "resources/Repository.h"
#include "pages/DocumentPageEdit.h"
#include "pages/Page.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>

namespace pdfprobe {

namespace {

// Takes the whole of text as a decimal number: a leading space or plus sign, trailing characters
// ("3x") and a value too large for int32_t are all refused. The result stays 1-based, so callers
// subtract 1 where the document wants an index. lowest is 0 only where "before the first page" is
// a valid answer.
int32_t ParsePageNumberFrom(const std::string& text, int32_t lowest)
{
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest)
        throw UsageError("not a page number: " + text);
    return value;
}

// The lower bound is written as !(value > 0) because from_chars also reads "nan", which fails
// every comparison and would pass a plain value <= 0 test. "inf" is stopped by the upper bound.
float ParseSize(const std::string& text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 14400)
        throw UsageError("not a page size: " + text);
    return value;
}

// Accepts zero and negative values, since coordinates may be either; a caller that needs a
// positive number must test for it. The negated range check refuses NaN as well as numbers of a
// million or more in either direction. option is only used to name the culprit in the message.
float ParseNumber(const std::string& option, const std::string& text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > -1e6f && value < 1e6f))
        throw UsageError(option + " takes a number, not " + text);
    return value;
}

struct AddTextArguments {
    std::string in;
    std::string out;
    std::u16string family;
    int style = 0;
    float size = 0;
    float x = 0;
    float y = 0;
    // 0 means "not given": the parser refuses page numbers below 1, so no real value collides with
    // it.
    int32_t page = 0;
    std::u16string text;
};

// Values are checked as they are read and missing options only at the end, so "--size abc" without
// --family complains about the size, not about the missing family.
AddTextArguments ParseAddTextArguments(const zura::Invocation& args)
{
    // Bold is 1 and italic 2, so bolditalic is their sum, 3; without --style the value stays 0.
    static const std::map<std::string, int> kStyles = {{"bold", 1}, {"italic", 2}, {"bolditalic", 3}};
    AddTextArguments parsed;
    const std::vector<std::string>& positional = args.arguments;
    const std::string family = args.ValueOr("family", "");
    parsed.family = Core::Utf8ToWString(family);
    const bool haveFamily = !family.empty();
    if (const std::optional<std::string> name = args.Value("style")) {
        const auto style = kStyles.find(*name);
        if (style == kStyles.end())
            throw UsageError("--style takes bold, italic or bolditalic");
        parsed.style = style->second;
    }
    if (const std::optional<std::string> size = args.Value("size"))
        parsed.size = ParseNumber("--size", *size);
    // Covers both a missing --size and one that is zero or negative: "--size -3" parses as a
    // number but ends in the usage message below.
    const bool haveSize = parsed.size > 0;
    const std::vector<std::string>& at = args.All("at");
    const bool haveAt = !at.empty();
    if (haveAt) {
        // Only emptiness was tested, so this relies on the option parser delivering X and Y
        // together.
        parsed.x = ParseNumber("--at", at[0]);
        parsed.y = ParseNumber("--at", at[1]);
    }
    if (const std::optional<std::string> page = args.Value("page"))
        parsed.page = ParsePageNumberFrom(*page, 1);
    parsed.text = Core::Utf8ToWString(args.ValueOr("text", ""));
    const bool haveText = !parsed.text.empty();
    if (positional.size() != 2 || !haveFamily || !haveSize || !haveAt || parsed.page == 0 || !haveText)
        throw UsageError("expected IN OUT --family NAME --size PT --at X Y --page N --text TEXT");
    parsed.in = positional[0];
    parsed.out = positional[1];
    return parsed;
}

// The installed family's font for new text, TrueType outlines first.
std::shared_ptr<Core::FontResource> FindInstalledFont(Core::Repository& repository, const AddTextArguments& parsed)
{
    // The second format is tried only when the first gives no font; the error follows when neither
    // does.
    for (int format : {1, 0}) {
        if (auto font = repository.CreateFont(Core::FontKey{parsed.family, format}, parsed.style, true))
            return font;
    }
    throw ProbeError("no installed font of the family " + Core::WStringToUtf8(parsed.family));
}

// The symbols of the text, each the code the font shows the character with.
Core::SymbolList MakeSymbols(const Core::CText_State& state, const std::u16string& text)
{
    // state must already hold a font, as it is dereferenced for each character. The first
    // character the font cannot show ends the command, so no text is written with gaps.
    Core::SymbolList symbols;
    for (char16_t character : text) {
        if (!state.font.font->HasCodeForUnicode(character)) {
            // A char16_t has at most four hex digits, so the buffer has room to spare: the euro
            // sign gives "20AC".
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(character));
            throw ProbeError(std::string("the font has no glyph for U+") + hex);
        }
        symbols.emplace_back(state, state.font.font, character);
    }
    return symbols;
}

// The shared last step of the page edits: any result but SaveOk becomes a ProbeError, and the 0
// returned is what the subcommand itself returns.
int SaveTo(ProbeDocument& document, const std::string& path, bool incremental = false)
{
    const int32_t result =
        document.Save(Core::Utf8ToWString(path), incremental, SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
    return 0;
}

} // namespace

int RunInsertBlank(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 5)
        throw UsageError("expected IN OUT AFTER W H");
    const auto& p = parsed.arguments;
    const int32_t after = ParsePageNumberFrom(p[2], 0);
    // All arguments are parsed before the document is opened, so a usage error costs no loading.
    const float width = ParseSize(p[3]), height = ParseSize(p[4]);
    std::unique_ptr<ProbeDocument> document = OpenDocument(p[0], parsed.Password());
    CheckPageInDocument(*document, after);
    // The index names the page the new one follows: AFTER 3 gives 2, and AFTER 0 gives -1, ahead
    // of the first page.
    document->CreatePageObject(after - 1, Math::Rectangle(0, 0, width, height));
    return SaveTo(*document, p[1], parsed.Has("incremental"));
}

int RunRemovePage(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() != 3)
        throw UsageError("expected IN OUT PAGE");
    const auto& p = parsed.arguments;
    const int32_t page = ParsePageNumberFrom(p[2], 1);
    std::unique_ptr<ProbeDocument> document = OpenDocument(p[0], parsed.Password());
    CheckPageInDocument(*document, page);
    if (document->GetPageCount() == 1)
        throw ProbeError("the only page of a document cannot be removed");
    document->RemovePage(page - 1);
    return SaveTo(*document, p[1]);
}

int RunCopyPages(const zura::Invocation& args)
{
    const Arguments& parsed = args;
    if (parsed.arguments.size() < 4)
        throw UsageError("expected IN OUT FROM PAGE...");
    const auto& p = parsed.arguments;
    std::vector<int32_t> pages;
    // List order and repeats are kept: "3 1 3" becomes the indices 2, 0, 2.
    for (size_t i = 3; i < p.size(); ++i)
        pages.push_back(ParsePageNumberFrom(p[i], 1) - 1);
    std::unique_ptr<ProbeDocument> document = OpenDocument(p[0], parsed.Password());
    // One --password serves both files.
    std::unique_ptr<ProbeDocument> source = OpenDocument(p[2], parsed.Password());
    Core::InsertPageContext context;
    // Each page's share of 100: four pages give 25. The argument count check guarantees at least
    // one page, so this never divides by zero.
    context.step = 100.0f / static_cast<float>(pages.size());
    // The position is the index of the last page, so the copies go to the end. The page numbers
    // have not been compared with the length of the source before this call; its failure is
    // reported as a number out of range.
    if (!document->InsertPages(*source, document->GetPageCount() - 1, pages, context))
        throw ProbeError("a page number is past the end of " + p[2]);
    return SaveTo(*document, p[1]);
}

int RunAddText(const zura::Invocation& args)
{
    const AddTextArguments parsed = ParseAddTextArguments(args);
    // Documents find installed families through the process-wide catalogue.
    Core::InitSystemFonts();
    // This subcommand passes no password.
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, std::nullopt);
    CheckPageInDocument(*document, parsed.page);
    std::shared_ptr<Core::Page> page = document->GetPage(parsed.page - 1);
    if (!page)
        throw ProbeError("page " + std::to_string(parsed.page) + " cannot be read");
    page->EnsureLoaded();

    Core::CText_State state;
    // Looked up before the page content is locked, so an unknown family ends the command with the
    // page unchanged.
    state.font.font = FindInstalledFont(*document->GetRepository(), parsed);
    state.font.size = parsed.size;
    // A pure translation: the text is upright and unscaled, its size coming from the state alone.
    // "--at 72 700" puts the origin at (72, 700).
    const Math::Matrix tm(1, 0, 0, 1, parsed.x, parsed.y);
    Core::CElement_Graphics_State graphics;
    graphics.matrix = tm;
    {
        // The lock lasts to the end of this block and is released before the document is saved.
        Core::SequenceWriteLock content(page);
        if (!content.Get())
            throw ProbeError("the content of page " + std::to_string(parsed.page) + " cannot be edited");
        auto text = std::make_shared<Core::TextObject>(graphics.clip);
        auto phrase = std::make_shared<Core::CPhrase>(text.get(), state, graphics);
        phrase->SetTextMatrix(tm);
        // This can throw for a character the font lacks; the text object joins the page's content
        // only afterwards, so a failure leaves the content as it was.
        phrase->SetSymbols(MakeSymbols(phrase->GetTextState(), parsed.text));
        text->Add(phrase);
        content.Get()->Add(text);
    }
    // Marks the content as changed so that the save writes it anew from its elements, the new text
    // included.
    page->SetModified(true);
    return SaveTo(*document, parsed.out);
}

} // namespace pdfprobe
