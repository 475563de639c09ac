#include "folioin/EBookTextPlacer.h"

#include "base/Core_Exception.h"
#include "document/Document.h"
#include "fonts/FontResource.h"
#include "fonts/SystemFonts.h"
#include "navigation/RollableAction.h"
#include "pages/DocumentPages.h"
#include "pages/Page.h"
#include "resources/Repository.h"
#include "text/TextActions.h"
#include "text/TextEdit.h"

#include <platform/IgnoreError.h>
#include <set>

namespace EBook {

namespace {

// The error raised when no font shows a character; InsertText writes a word
// break in its place.
class SubstituteFontFail : public Core::CFont_Exception {
public:
    SubstituteFontFail() : Core::CFont_Exception(Core::ECE_NoFontForCharacter, "substitute font fail") {}
};

// The default face, and the one that stands in for it where it is not
// installed (fonts-liberation2 on Debian): the same widths, so the text
// keeps its measure.
constexpr char16_t kDefaultFamily[] = u"Times New Roman";
constexpr char16_t kDefaultStandIn[] = u"Liberation Serif";

bool ShowsCharacter(const std::shared_ptr<Core::FontResource>& font, char16_t character)
{
    return font && font->HasGlyphForUnicode(character);
}

// A family name without the subset tag ("ABCDEF+") a subset font's name
// begins with.
std::u16string WithoutSubsetTag(const std::u16string& name)
{
    if (name.size() > 7 && name[6] == u'+') {
        bool tag = true;
        for (int i = 0; i < 6; ++i)
            tag = tag && name[static_cast<std::size_t>(i)] >= u'A' && name[static_cast<std::size_t>(i)] <= u'Z';
        if (tag)
            return name.substr(7);
    }
    return name;
}

} // namespace

EBookTextPlacer::EBookTextPlacer(std::shared_ptr<Core::Document> document) : document_(std::move(document)) {}

const std::array<int, 4>& EBookTextPlacer::StyleFallback(int requested)
{
    static const std::array<std::array<int, 4>, 4> orders{{{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 3, 0, 1}, {3, 1, 2, 0}}};
    return orders[static_cast<std::size_t>(requested >= 0 && requested <= 3 ? requested : 0)];
}

Core::Repository& EBookTextPlacer::Repository()
{
    return *document_->GetRepository();
}

// The installed "Times New Roman"; where it is not installed, its
// metric-compatible stand-in "Liberation Serif", then what the catalogue
// gives for the name, and only then the standard Times-Roman, which a saved
// document would name without embedding it.
std::shared_ptr<Core::FontResource> EBookTextPlacer::DefaultFont()
{
    // Looked up once per placer: the catalogue's search for a name compares
    // it with every installed face.
    if (!default_)
        default_ = FindDefaultFont();
    return default_;
}

std::shared_ptr<Core::FontResource> EBookTextPlacer::FindDefaultFont()
{
    if (auto font = Repository().GetDefaultSystemFont())
        return font;
    if (const auto catalogue = Core::GetSystemFonts()) {
        const auto& fonts = catalogue->GetFonts();
        const auto standIn = catalogue->FindFont(kDefaultStandIn);
        const auto nearest = catalogue->FindFont(kDefaultFamily);
        for (const auto& entry : {standIn, nearest}) {
            // The stand-in by its own family only, not a face whose name
            // merely resembles it.
            if (entry == fonts.end() || (entry == standIn && entry->family != kDefaultStandIn))
                continue;
            if (auto font = Repository().CreateFont(Core::FontKey{entry->family, entry->trueType ? 1 : 0}, 0, true))
                return font;
        }
    }
    return Repository().GetDefaultFont();
}

// The requested family in the first style of the fallback order it has;
// the default font for a family the document does not know.
std::shared_ptr<Core::FontResource> EBookTextPlacer::RequestedFont()
{
    if (family.empty() || style == -1)
        return DefaultFont();
    std::shared_ptr<Core::FontResource> nearest;
    for (const int tried : StyleFallback(style)) {
        auto font = Repository().FindFont(Core::FontKey{family, kind}, tried);
        if (font && font->GetStyle() == tried)
            return font;
        if (!nearest)
            nearest = font;
    }
    return nearest ? nearest : DefaultFont();
}

void EBookTextPlacer::BeginLine(int pageIndex, const Math::Point& point)
{
    auto& pages = document_->Pages().GetDocumentPages();
    const auto page = pages.GetPage(pageIndex);
    const int block = page ? static_cast<int>(page->GetTextBlockCount()) : 0;
    // A line starts in the default font at 14 points, black; its runs then
    // choose their own.
    Core::FontRequest start;
    if (const auto font = DefaultFont()) {
        const Core::FontKey key = font->GetFamilyName();
        start.family = key.name;
        start.fontFormat = key.number;
        start.style = font->GetStyle();
    }
    Core::TextEdit::CreateTextBlock(Repository(), pages, pageIndex, point, start);
    cursor_ = Core::CharIterator(&pages, pageIndex, block, 0, 0, 0, 0);
    current_.reset();
}

std::shared_ptr<Core::FontResource> EBookTextPlacer::FindSubstituteFont(char16_t character)
{
    const auto current = current_ ? current_ : RequestedFont();
    if (!current)
        return nullptr;
    const Core::FontKey key = current->GetFamilyName();
    const std::set<std::u16string> names{WithoutSubsetTag(key.name)};
    const int currentStyle = current->GetStyle();
    const auto catalogue = Core::GetSystemFonts();
    if (!catalogue)
        return nullptr;
    std::set<std::u16string> tried;
    // The list never changes once made; it is read without the lock.
    const Core::SystemFonts::FontList& fonts = catalogue->GetFonts();
    for (const auto& entry : fonts) {
        if (!names.count(entry.family) && !names.count(entry.styledName) && !names.count(entry.postScriptName))
            continue;
        if (!tried.insert(entry.family).second)
            continue;
        auto font = Repository().CreateFont(Core::FontKey{entry.family, entry.trueType ? 1 : 0}, currentStyle, true);
        if (!ShowsCharacter(font, character))
            continue;
        const Core::FontKey found = font->GetFamilyName();
        family = found.name;
        kind = found.number;
        style = font->GetStyle();
        return font;
    }
    return nullptr;
}

bool EBookTextPlacer::Shows(const std::shared_ptr<Core::FontResource>& font, char16_t character)
{
    return font && !font->IsSubset() && ShowsCharacter(font, character);
}

Core::FontRequest EBookTextPlacer::RequestFor(const std::shared_ptr<Core::FontResource>& font) const
{
    Core::FontRequest request;
    request.family = family;
    request.fontFormat = kind;
    request.style = style;
    request.size = size > 0 ? size : -1.0f;
    request.colour = colour;
    if (request.family.empty() || request.style == -1) {
        // Without a family the characters are in the default font; the
        // request then names it so that a run after a styled one splits.
        const Core::FontKey key = font->GetFamilyName();
        request.family = key.name;
        request.fontFormat = key.number;
        request.style = font->GetStyle();
    }
    return request;
}

std::unique_ptr<Core::MultipleAction> EBookTextPlacer::InsertChar(char16_t character)
{
    auto font = RequestedFont();
    current_ = font;
    if (!Shows(font, character)) {
        font = FindSubstituteFont(character);
        if (!font)
            throw SubstituteFontFail();
        current_ = font;
    }
    return Core::TextEdit::InsertSymbolInFont(cursor_, character, RequestFor(font), font);
}

std::unique_ptr<Core::MultipleAction> EBookTextPlacer::InsertRun(std::u16string_view characters,
    const std::shared_ptr<Core::FontResource>& font)
{
    current_ = font;
    return Core::TextEdit::InsertSymbolsInFont(cursor_, characters, RequestFor(font), font);
}

std::unique_ptr<Core::MultipleAction> EBookTextPlacer::InsertBreak(bool newParagraph)
{
    auto font = current_ ? current_ : RequestedFont();
    if (!ShowsCharacter(font, u' ')) {
        auto fallback = DefaultFont();
        if (fallback)
            font = fallback;
    }
    Core::FontRequest request;
    request.size = size > 0 ? size : -1.0f;
    request.colour = colour;
    if (font) {
        const Core::FontKey key = font->GetFamilyName();
        request.family = key.name;
        request.fontFormat = key.number;
        request.style = font->GetStyle();
    }
    return Core::TextEdit::InsertBreakInFont(cursor_, newParagraph, request, font);
}

void EBookTextPlacer::InsertText(std::u16string_view text)
{
    const Core::CharIterator start = cursor_;
    const std::u16string savedFamily = family;
    const int savedKind = kind;
    const int savedStyle = style;
    Core::FIFOMultipleAction collected;
    // The characters the requested font shows go in as runs, a word at a
    // time; the request stays the same for the whole call, so its font is
    // looked up once, when the first character needs it.
    std::shared_ptr<Core::FontResource> requested;
    bool looked = false;
    std::size_t runStart = 0;
    std::size_t runLength = 0;
    const auto flush = [&] {
        if (runLength > 0)
            collected.Add(InsertRun(text.substr(runStart, runLength), requested));
        runLength = 0;
    };
    try {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t character = text[i];
            if (character == 10)
                continue;
            if (character == 9 || character == 32 || character == 13) {
                flush();
                collected.Add(InsertBreak(character == 13));
                continue;
            }
            if (!looked) {
                requested = RequestedFont();
                looked = true;
            }
            if (Shows(requested, character)) {
                // A line feed inside a word splits the run around it.
                if (runLength > 0 && runStart + runLength != i)
                    flush();
                if (runLength == 0)
                    runStart = i;
                ++runLength;
                continue;
            }
            flush();
            std::unique_ptr<Core::MultipleAction> action;
            try {
                action = InsertChar(character);
            } catch (const SubstituteFontFail&) {
                platform::IgnoreError("a character no font shows is written as a word break");
                action = InsertBreak(false);
            }
            collected.Add(std::move(action));
            // A substitute found for one character serves only that one.
            family = savedFamily;
            kind = savedKind;
            style = savedStyle;
        }
        flush();
        collected.Add(Core::TextEdit::LayOutBlockAt(cursor_));
    } catch (...) {
        collected.Undo();
        cursor_ = start;
        family = savedFamily;
        kind = savedKind;
        style = savedStyle;
        throw;
    }
}

} // namespace EBook
