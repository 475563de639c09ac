// EBook::EBookTextPlacer: writes the book's text into a page as editable
// text. Every line becomes a text block of the core's text model and every
// character goes in through the model's undoable edit actions at a moving
// cursor, so that the core chooses the glyphs, measures the words and writes
// the content. The placer chooses the font of each character: the requested
// family in the nearest style it has, the default font when the document
// does not know the family, and an installed font of the same family when
// the chosen font cannot show the character; a character no font shows
// becomes a word break.
#pragma once

#include "base/Point.h"
#include "text/CharIterator.h"
#include "text/TextActions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Core {
class Document;
class FontResource;
class MultipleAction;
class Repository;
} // namespace Core

namespace EBook {

class EBookTextPlacer {
public:
    explicit EBookTextPlacer(std::shared_ptr<Core::Document> document);

    // The request the next characters are written with; the page writer
    // sets it before every run.
    std::u16string family;                // empty: none
    int kind = 1;                         // 1 TrueType or another outline format, 0 Type 1 or CFF
    int style = -1;                       // 0 regular, 1 bold, 2 italic, 3 bold italic; -1 none
    float size = 0;                       // 0 or less: none
    std::array<std::uint8_t, 4> colour{}; // blue, green, red, alpha; alpha 0: none

    // Starts a new text block at the point (page space, y up) and puts the
    // cursor at its start.
    void BeginLine(int pageIndex, const Math::Point& point);
    // Adds the text at the cursor: tab and space end a word, carriage return
    // starts a paragraph, line feed is dropped. On an error everything the
    // call did is taken back, the cursor restored and the error passed on.
    void InsertText(std::u16string_view text);
    // One character in the font the request gives; applied.
    std::unique_ptr<Core::MultipleAction> InsertChar(char16_t character);
    // Characters the font shows, none of them a break, in that font in one
    // step; applied.
    std::unique_ptr<Core::MultipleAction> InsertRun(std::u16string_view characters,
        const std::shared_ptr<Core::FontResource>& font);
    // A word break (and a paragraph break when asked); applied.
    std::unique_ptr<Core::MultipleAction> InsertBreak(bool newParagraph);
    // An installed font of the current font's family that shows the
    // character; on success the request takes its family, kind and style.
    std::shared_ptr<Core::FontResource> FindSubstituteFont(char16_t character);

    const Core::CharIterator& Cursor() const { return cursor_; }

    // The styles tried, in order, for a requested style.
    static const std::array<int, 4>& StyleFallback(int style);

private:
    // Whether the font can write the character itself: a subset font
    // cannot take new characters.
    static bool Shows(const std::shared_ptr<Core::FontResource>& font, char16_t character);
    // The request characters in the font are written with.
    Core::FontRequest RequestFor(const std::shared_ptr<Core::FontResource>& font) const;
    Core::Repository& Repository();
    std::shared_ptr<Core::FontResource> DefaultFont();
    std::shared_ptr<Core::FontResource> FindDefaultFont();
    std::shared_ptr<Core::FontResource> RequestedFont();

    std::shared_ptr<Core::Document> document_;
    Core::CharIterator cursor_;
    std::shared_ptr<Core::FontResource> current_;
    std::shared_ptr<Core::FontResource> default_;
};

} // namespace EBook
