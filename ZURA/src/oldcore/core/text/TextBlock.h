// The editable text model of a page or form XObject: a Core::TextBlock holds
// paragraphs, a paragraph holds words that it breaks into lines, a word holds
// parts, each part being the characters of the word that lie in one phrase of
// the content. The model copies no glyphs: every character refers to a
// symbol of a phrase of the content, and laying a block out moves those
// phrases, so the content follows the model.
//
// Geometry is in points, y growing upward. The layout works in the upright
// frame of the block's phrases (page space turned back by the block's
// rotation, mirrored when the block is flipped), called block space here; a
// block's origin is its top-left corner there.
#pragma once

#include "base/Point.h"
#include "base/Rectangle.h"
#include "base/Tetragon.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Core {

class CPhrase;
class PageElement;

// One symbol of a phrase.
struct TextCharRef {
    std::shared_ptr<CPhrase> phrase;
    std::uint32_t index = 0;
};

// The character that ends a word (a space).
struct TextLocation {
    TextCharRef character;
    // Height of the separator phrase's baseline above the line's.
    float rise = 0;
    // Set when the model made the separator phrase itself (then it is the
    // character's phrase); such a phrase is in no text object.
    std::shared_ptr<CPhrase> syntheticPhrase;
    // With a made separator, the word's last part phrase, after which the
    // separator belongs in its text object.
    std::shared_ptr<CPhrase> anchor;
    // Extra horizontal advance after the separator.
    float extraAdvance = 0;
};

// The characters of a word that lie in one phrase.
struct TextWordPart {
    TextWordPart() = default;
    // One reference per symbol of the phrase, in order.
    TextWordPart(std::shared_ptr<CPhrase> partPhrase, float partRise);

    // The upright width of the phrase.
    float GetWidth() const;

    // Distance from the end of this part to the start of the next part.
    float gapAfter = 0;
    float rise = 0;
    std::shared_ptr<CPhrase> phrase;
    std::vector<TextCharRef> characters;
};

class TextWord {
public:
    // The sum over the parts of gapAfter and the part's width.
    float GetWidth() const;
    // The separator phrase's width and extraAdvance.
    float GetSeparatorAdvance() const;
    float GetAdvance() const { return GetWidth() + GetSeparatorAdvance(); }
    // (width, height) of the visible characters; a word without parts
    // measures its separator's box.
    std::pair<float, float> Measure() const;
    // Highest top and lowest bottom above the baseline, rises included: of
    // the parts, or of the separator for a word without parts.
    float GetAscent() const;
    float GetDescent() const;
    // Block space: the union of the part phrases' boxes, ending where the
    // last glyph does (character spacing after it shows nothing); for a word
    // without parts the separator's box with no width.
    Math::Rectangle GetBBox() const;
    // Moves the word's phrases so that it starts at the baseline point.
    void Place(const Math::Point& baseline, bool notify);
    bool ContainsPhrase(const CPhrase* phrase) const;
    // The characters of the parts followed by one space.
    std::u16string GetText() const;
    // The characters of the parts alone.
    std::u16string GetPartsText() const;
    bool HasParts() const { return !parts.empty(); }

    std::vector<TextWordPart> parts;
    TextLocation separator;

private:
    // The highest top (ascent) or lowest bottom over the separator and parts.
    float Extreme(bool ascent) const;
};

// The result of filling one line.
struct TextLineMetrics {
    std::size_t next = 0; // the first word not taken
    float ascent = 0;
    float descent = 0;
    float width = 0;
};

// How far a line may overrun its width and still take a word: the slack of
// float sums, so that a line that fitted where the page set it fits again.
constexpr float kLineFitSlack = 0.01f;

// Paragraph attributes a new paragraph starts with.
constexpr std::int32_t kDefaultLineSpacingMode = 0;
constexpr float kDefaultLineSpacing = 1.0f;

// Copies the paragraph attributes (position, spacing, indents, alignment)
// between paragraph records of the model and of its builders.
template <class From, class To>
void CopyParagraphAttributes(const From& from, To& to)
{
    to.x = from.x;
    to.y = from.y;
    to.spaceBefore = from.spaceBefore;
    to.leftIndent = from.leftIndent;
    to.rightIndent = from.rightIndent;
    to.firstLineIndent = from.firstLineIndent;
    to.lineSpacingMode = from.lineSpacingMode;
    to.lineSpacing = from.lineSpacing;
    to.alignment = from.alignment;
}

class TextParagraph {
public:
    // The attributes of the source, no words, no lines.
    static TextParagraph CopyAttributes(const TextParagraph& source);

    // Breaks the words into lines of the width and places them.
    void BreakLines(float availableWidth, bool notify);
    TextLineMetrics FillLine(std::size_t first, float availableWidth) const;
    void PlaceLine(std::size_t first, const TextLineMetrics& metrics, const Math::Point& origin, float availableWidth,
        bool notify);
    TextWord TakeWord(std::size_t index);
    // The word index that ends the line starting at lineStarts[line].
    std::size_t LineEnd(std::size_t line) const;

    float x = 0;
    float y = 0;
    float spaceBefore = 0;
    float leftIndent = 0;
    float rightIndent = 0;
    float firstLineIndent = 0;
    std::int32_t lineSpacingMode = kDefaultLineSpacingMode;
    float lineSpacing = kDefaultLineSpacing;
    std::int32_t alignment = 0; // 0 left, 1 right, 2 centred
    float height = 0;
    std::vector<TextWord> words;
    std::vector<std::int32_t> lineStarts;
};

class TextBlock {
public:
    TextBlock(const Math::Point& origin, float blockWidth, float degrees, bool isFlipped);
    virtual ~TextBlock();

    // Lays every paragraph out from the block's origin; widens the block to
    // its widest word and makes it at least as high as its paragraphs.
    void Layout(bool notify);
    // Per word: each part's phrase, then the separator's phrase (a made
    // separator only with the flag).
    std::vector<std::shared_ptr<PageElement>> CollectElements(bool includeCreated) const;
    void SetRotation(float degrees);
    void RotateWords(float degrees);
    Math::Tetragon RectToQuad(const Math::Rectangle& rectangle) const;
    Math::Point PointToPage(const Math::Point& point) const;
    Math::Point PointFromPage(const Math::Point& point) const;
    TextParagraph TakeParagraph(std::size_t index);

    // Extension points of the users of the model.
    // The union of the page boxes of the block's phrases (made separators
    // left out); a running union thinner than 0.0001 is replaced by the next
    // box.
    virtual Math::Rectangle GetBoundingBox() const;
    // The words' text paragraph by paragraph, each paragraph closed by the
    // line end; the words keep their separating spaces.
    virtual std::u16string GetText(std::u16string_view paragraphEnd = u"\r\n") const;

    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float rotation = 0; // degrees, counter-clockwise
    bool flipped = false;
    std::vector<TextParagraph> paragraphs;
};

// Hands each word of the block that reads as text to `visit` in reading
// order, with its text (GetPartsText) and its line within the block (from
// 0, counted over the paragraphs); a word of glyphs without text (a symbol
// font's marks) reads as spaces alone and is no word. `visit` returns false
// to stop the walk.
void ForEachTextWord(const TextBlock& block,
    const std::function<bool(const TextWord& word, const std::u16string& text, int line)>& visit);

// The text of symbol `index` of the phrase: what its ToUnicode map gives
// (a character outside the basic plane as its surrogate pair, a ligature as
// its letters), else the symbol's own character; a space for none and for a
// control character. The Latin ligature characters (U+FB00 to U+FB06) come
// out as their letters.
void AppendSymbolText(std::u16string& out, const CPhrase& phrase, std::size_t index);

// The one UTF-16 unit that stands for symbol `index` of the phrase where a
// glyph reads as a single unit (the character iterator's table entry): the
// symbol's own character, except that a glyph whose ToUnicode text is the
// letters of a Latin ligature (a map giving "fi") reads as that ligature
// character (U+FB01), which a reader turns back into all its letters. The
// index must lie below the phrase's symbol count.
char16_t SymbolCharacter(const CPhrase& phrase, std::size_t index);

// Puts the space of a word separator at the front of the phrase, in the
// phrase's font, and makes it read as U+0020 whatever its code: a font that
// cannot encode a space (TeX's fonts have no space character) gives code 0,
// which its ToUnicode map may read as another character (the Gamma of
// TeX's OT1 encoding). The separator's advance is not recomputed.
void InsertSeparatorSpace(CPhrase& phrase);

} // namespace Core
