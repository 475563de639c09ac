// pdfprobe edittext FILE OUT --page N --word K EDIT [--undo [--redo]]:
// applies one edit at the K-th word (from 1) of page N, as `pdfprobe words`
// lists the words, optionally undoes it (and applies it again), and saves.
// EDIT is one of
//   --insert TEXT           TEXT right after the word's last character
//   --delete COUNT          COUNT characters from the word's start
//   --replace COUNT TEXT    COUNT characters from the word's start by TEXT
//   --font FAMILY [--style S] the word's characters in the family (and style)
//   --style regular|bold|italic|bolditalic   the style alone
//   --size PT               the word's characters at PT on the page
//   --color R G B           the word's characters in the colour (0-255)
// Prints "edited: TEXT" (the page's text after the edit, undo and redo),
// one line.
//
// pdfprobe edittext FILE OUT --page N --random COUNT [--seed S]: COUNT
// seeded random edits (insert, delete, replace, font, size, colour, merge)
// over page N, then each undone in turn; after each undo the page's text
// must be the text recorded before that edit (exit 1 at the first
// mismatch). Prints "edits: COUNT undone: COUNT".
//
// pdfprobe edittext FILE OUT --page N --word K --type COUNT: types COUNT
// characters one at a time after word K (each an undoable edit that lays
// the block out again), then undoes them all, and prints the times:
//   parse_ms P keystroke_us K undo_us U
// where P is one parse of the page's content.
#include "platform/IgnoreError.h"
#include "probe_commands.h"
#include "probe_common.h"
#include "probe_document.h"
#include "random_text_edit.h"

#include "base/CoreStrings.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "document/FileInfo.h"
#include "fonts/SystemFonts.h"
#include "pages/DocumentPages.h"
#include "pages/PDFPage.h"
#include "pages/Page.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"
#include "text/CharIterator.h"
#include "text/TextActions.h"
#include "text/TextBlock.h"
#include "text/TextEdit.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string>

namespace pdfprobe {

namespace {

struct EditTextArguments {
    std::string in;
    std::string out;
    int32_t page = 0;
    int word = 0;
    std::string edit;
    std::string text;
    int count = 0;
    std::string family;
    int style = -1;
    float size = 0;
    int colour[3] = {0, 0, 0};
    bool undo = false;
    bool redo = false;
    unsigned seed = 1;
};

int ParseCount(const std::string& text, const char* what)
{
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= 0)
            return value;
    } catch (const std::exception&) {
        platform::IgnoreError("not a number: the usage error below says so");
    }
    throw UsageError(std::string("bad ") + what + ": " + text);
}

float ParsePoints(const std::string& text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 1000)
        throw UsageError("not a font size: " + text);
    return value;
}

int ParseStyle(const std::string& text)
{
    if (text == "regular")
        return 0;
    if (text == "bold")
        return 1;
    if (text == "italic")
        return 2;
    if (text == "bolditalic")
        return 3;
    throw UsageError("bad style: " + text);
}

EditTextArguments ParseEditText(const zura::Invocation& args)
{
    EditTextArguments parsed;
    const std::vector<std::string>& positional = args.arguments;
    auto setEdit = [&](const std::string& edit) {
        if (!parsed.edit.empty() && !(parsed.edit == "font" && edit == "style")
            && !(parsed.edit == "style" && edit == "font"))
            throw UsageError("one edit at a time");
        if (parsed.edit.empty() || edit == "font")
            parsed.edit = edit;
    };
    // In the order given: the first edit named is the one checked against
    // the others.
    for (const zura::GivenOption& given : args.sequence) {
        const std::string& option = given.name;
        const std::string& value = given.Value();
        if (option == "page") {
            parsed.page = ParseCount(value, "page");
        } else if (option == "word") {
            parsed.word = ParseCount(value, "word");
        } else if (option == "insert") {
            setEdit("insert");
            parsed.text = value;
        } else if (option == "delete") {
            setEdit("delete");
            parsed.count = ParseCount(value, "count");
        } else if (option == "replace") {
            setEdit("replace");
            parsed.count = ParseCount(given.values[0], "count");
            parsed.text = given.values[1];
        } else if (option == "font") {
            setEdit("font");
            parsed.family = value;
        } else if (option == "style") {
            setEdit("style");
            parsed.style = ParseStyle(value);
        } else if (option == "size") {
            setEdit("size");
            parsed.size = ParsePoints(value);
        } else if (option == "color") {
            setEdit("color");
            for (size_t k = 0; k < 3; ++k) {
                parsed.colour[k] = ParseCount(given.values[k], "colour");
                if (parsed.colour[k] > 255)
                    throw UsageError("a colour value is 0 to 255");
            }
        } else if (option == "random") {
            setEdit("random");
            parsed.count = ParseCount(value, "count");
        } else if (option == "type") {
            setEdit("type");
            parsed.count = ParseCount(value, "count");
        } else if (option == "seed") {
            parsed.seed = static_cast<unsigned>(ParseCount(value, "seed"));
        }
    }
    parsed.undo = args.Has("undo");
    parsed.redo = args.Has("redo");
    if (positional.size() != 2)
        throw UsageError("expected FILE OUT");
    if (parsed.edit.empty())
        throw UsageError("no edit given");
    if (parsed.page < 1)
        throw UsageError("--page N (from 1) is required");
    if (parsed.edit != "random" && parsed.word < 1)
        throw UsageError("--word K (from 1) is required");
    if (parsed.redo && !parsed.undo)
        throw UsageError("--redo follows --undo");
    parsed.in = positional[0];
    parsed.out = positional[1];
    return parsed;
}

// The K-th word with characters of the page, in the order of `pdfprobe
// words` (block, line, word), as an iterator on its first character.
std::optional<Core::CharIterator> FindWord(Core::DocumentPages& pages, const Core::Page& page, int pageIndex, int k)
{
    int seen = 0;
    for (std::size_t b = 0; b < page.GetTextBlockCount(); ++b) {
        const auto block = page.GetTextBlock(b);
        for (std::size_t p = 0; p < block->paragraphs.size(); ++p) {
            const auto& words = block->paragraphs[p].words;
            for (std::size_t w = 0; w < words.size(); ++w) {
                if (words[w].HasParts() && ++seen == k)
                    return Core::CharIterator(&pages, pageIndex, static_cast<int>(b), static_cast<int>(p),
                        static_cast<int>(w), 0, 0);
            }
        }
    }
    return std::nullopt;
}

std::u16string PageText(const Core::Page& page)
{
    std::u16string text;
    for (std::size_t b = 0; b < page.GetTextBlockCount(); ++b)
        text += page.GetTextBlock(b)->GetText(u"\n");
    return text;
}

// The caret's own font, size and colour: typed text looks like its
// neighbours.
Core::FontRequest RequestAt(const Core::CharIterator& at)
{
    return Core::FontRequest(at.GetPhrase()->GetFontInfo());
}

// The word's last character, as an iterator.
Core::CharIterator WordEnd(const Core::CharIterator& start)
{
    const auto& word = start.GetWord();
    const int last = static_cast<int>(word.parts.size()) - 1;
    return Core::CharIterator(start.GetPages(), start.GetPageIndex(), start.GetBlockIndex(), start.GetParagraphIndex(),
        start.GetWordIndex(), last, static_cast<int>(word.parts[static_cast<std::size_t>(last)].characters.size()) - 1);
}

std::unique_ptr<Core::RollableAction> ApplyEdit(Core::Repository& repository, const EditTextArguments& parsed,
    Core::CharIterator start)
{
    using namespace Core::TextEdit;
    const Core::CharIterator last = WordEnd(start);
    const std::u16string text = Core::Utf8ToWString(parsed.text);
    if (parsed.edit == "insert") {
        Core::CharIterator at = last;
        at.Increment();
        Core::FontRequest request = RequestAt(last);
        return InsertString(repository, at, request, text);
    }
    if (parsed.edit == "delete") {
        Core::CharIterator a = start;
        Core::CharIterator b = start.Advance(static_cast<std::uint32_t>(parsed.count));
        return DeleteRange(repository, a, b);
    }
    if (parsed.edit == "replace") {
        Core::CharIterator a = start;
        Core::CharIterator b = start.Advance(static_cast<std::uint32_t>(parsed.count));
        Core::FontRequest request = RequestAt(start);
        return ReplaceRange(repository, a, b, request, text);
    }
    Core::FontRequest request;
    if (parsed.edit == "font" || parsed.edit == "style") {
        request.family = Core::Utf8ToWString(parsed.family);
        request.style = parsed.style;
        if (request.HasFamily()) {
            request.fontFormat = start.GetPhrase()->GetFontInfo().fontFormat;
            if (request.style == -1)
                request.style = start.GetPhrase()->GetFontInfo().style;
        }
    } else if (parsed.edit == "size") {
        request.size = parsed.size;
    } else {
        request.colour = {static_cast<std::uint8_t>(parsed.colour[2]), static_cast<std::uint8_t>(parsed.colour[1]),
            static_cast<std::uint8_t>(parsed.colour[0]), 255};
    }
    Core::CharIterator a = start;
    Core::CharIterator b = last;
    b.Increment();
    return ChangeFontOfRange(repository, a, b, request);
}

int SaveEdited(ProbeDocument& document, const std::string& path)
{
    const int32_t result = document.Save(Core::Utf8ToWString(path), false, SaveContext(), Core::FileInfoSaveOptions{});
    if (result != Core::Document::SaveOk)
        throw ProbeError("saving failed with result " + std::to_string(result));
    return 0;
}

int RunRandom(ProbeDocument& document, const EditTextArguments& parsed)
{
    Core::DocumentPages& pages = document.Pages().GetDocumentPages();
    Core::Repository& repository = *document.GetRepository();
    const int pageIndex = parsed.page - 1;
    const std::shared_ptr<Core::Page> page = pages.GetPage(pageIndex);
    std::mt19937 random(parsed.seed);
    std::vector<std::unique_ptr<Core::RollableAction>> done;
    std::vector<std::u16string> before;
    for (int i = 0; i < parsed.count; ++i) {
        const std::u16string text = PageText(*page);
        auto action = RandomTextEdit(repository, pages, pageIndex, random);
        if (!action)
            break;
        before.push_back(text);
        done.push_back(std::move(action));
    }
    const std::size_t edits = done.size();
    while (!done.empty()) {
        done.back()->Undo();
        done.pop_back();
        if (PageText(*page) != before.back()) {
            std::cerr << "the text after undoing edit " << done.size() + 1 << " differs from the text before it\n";
            return 1;
        }
        before.pop_back();
    }
    std::cout << "edits: " << edits << " undone: " << edits << '\n';
    return SaveEdited(document, parsed.out);
}

int RunTyping(ProbeDocument& document, const EditTextArguments& parsed, Core::CharIterator start)
{
    Core::Repository& repository = *document.GetRepository();
    using Clock = std::chrono::steady_clock;
    // One parse of the page's content, for scale.
    double parseMs = 0;
    {
        const std::shared_ptr<Core::Page> page = document.GetPage(parsed.page - 1);
        const auto began = Clock::now();
        auto sequence =
            repository.LoadContent(page->GetPageObject()->GetContents(), page->GetResources(), nullptr, nullptr);
        parseMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    }
    Core::CharIterator at = WordEnd(start);
    at.Increment();
    Core::FontRequest request = RequestAt(WordEnd(start));
    std::vector<std::unique_ptr<Core::RollableAction>> done;
    const std::u16string letters = u"the quick brown fox jumps over a lazy dog ";
    const auto typing = Clock::now();
    for (int i = 0; i < parsed.count; ++i) {
        Core::FontRequest copy = request;
        done.push_back(Core::TextEdit::InsertCharacter(repository, at,
            letters[static_cast<std::size_t>(i) % letters.size()], copy));
    }
    const double typed = std::chrono::duration<double, std::micro>(Clock::now() - typing).count();
    const auto undoing = Clock::now();
    while (!done.empty()) {
        done.back()->Undo();
        done.pop_back();
    }
    const double undone = std::chrono::duration<double, std::micro>(Clock::now() - undoing).count();
    const double count = parsed.count > 0 ? parsed.count : 1;
    char line[160];
    std::snprintf(line, sizeof line, "parse_ms %.3f keystroke_us %.1f undo_us %.1f\n", parseMs, typed / count,
        undone / count);
    std::cout << line;
    return SaveEdited(document, parsed.out);
}

} // namespace

int RunEditText(const zura::Invocation& args)
{
    const EditTextArguments parsed = ParseEditText(args);
    // New characters find installed fonts through the process-wide catalogue.
    Core::InitSystemFonts();
    std::unique_ptr<ProbeDocument> document = OpenDocument(parsed.in, std::nullopt);
    CheckPageInDocument(*document, parsed.page);
    const int pageIndex = parsed.page - 1;
    Core::DocumentPages& pages = document->Pages().GetDocumentPages();
    const std::shared_ptr<Core::Page> page = pages.GetPage(pageIndex);
    if (!page)
        throw ProbeError("page " + std::to_string(parsed.page) + " cannot be read");
    if (page->IsContentIncomplete())
        throw ProbeError("the content of page " + std::to_string(parsed.page) + " cannot be edited");
    if (parsed.edit == "random")
        return RunRandom(*document, parsed);
    const std::optional<Core::CharIterator> start = FindWord(pages, *page, pageIndex, parsed.word);
    if (!start)
        throw ProbeError("page " + std::to_string(parsed.page) + " has no word " + std::to_string(parsed.word));
    if (parsed.edit == "type")
        return RunTyping(*document, parsed, *start);
    std::unique_ptr<Core::RollableAction> action = ApplyEdit(*document->GetRepository(), parsed, *start);
    if (parsed.undo)
        action->Undo();
    if (parsed.redo)
        action->Redo();
    // One line: line ends and other control characters become spaces.
    std::u16string text = PageText(*page);
    for (char16_t& unit : text) {
        if (unit < 0x20)
            unit = u' ';
    }
    std::cout << "edited: " << Core::WStringToUtf8(text) << '\n';
    return SaveEdited(*document, parsed.out);
}

} // namespace pdfprobe
