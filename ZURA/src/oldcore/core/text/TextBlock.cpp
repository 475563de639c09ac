#include "text/TextBlock.h"

#include "base/Matrix.h"
#include "content/Phrase.h"
#include "text/PhraseFrame.h"
#include "text/PhrasesStoreWrapper.h"
#include "fonts/FontCMap.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// The phrase's ascent (or descent) on the page, signed as the font gives it.
float VerticalExtent(const CPhrase& phrase, bool ascent)
{
    const auto& font = phrase.GetTextState().font.font;
    if (!font)
        return 0;
    const float v = ascent ? LineAscent(phrase) : LineDescent(phrase);
    const float extent = std::fabs(v * UprightFrame(phrase).d);
    return v < 0 ? -extent : extent;
}

// The union of two boxes in ascending order; an empty running box (no
// phrase yet) takes the other one as it is.
void UniteBox(Math::Rectangle& box, bool& any, const Math::Rectangle& other)
{
    if (!any) {
        box = other;
        any = true;
        return;
    }
    box.x1 = std::min(box.x1, other.x1);
    box.y1 = std::min(box.y1, other.y1);
    box.x2 = std::max(box.x2, other.x2);
    box.y2 = std::max(box.y2, other.y2);
}

// The layout recomputes every position in single precision from the
// block's origin, so a phrase it put in place, or one the page had in
// place, comes out a few hundred-thousandths of a point off. Moving it by
// that much rewrites its position and can make a renderer snap its glyphs
// to the next pixel; a phrase this close to its target stays where it is.
constexpr float kPlacedTolerance = 0.01f;

bool IsAtPoint(const Math::Point& origin, const Math::Point& target)
{
    return std::fabs(origin.x - target.x) <= kPlacedTolerance && std::fabs(origin.y - target.y) <= kPlacedTolerance;
}

bool IsControl(char16_t unit)
{
    return unit < 0x20 || unit == 0x7F;
}

// The Latin ligatures of the presentation forms, as the letters they join:
// text is searched and copied by its letters.
const char16_t* LigatureLetters(char16_t unit)
{
    switch (unit) {
    case u'\uFB00': return u"ff";
    case u'\uFB01': return u"fi";
    case u'\uFB02': return u"fl";
    case u'\uFB03': return u"ffi";
    case u'\uFB04': return u"ffl";
    case u'\uFB05': return u"\u017Ft";
    case u'\uFB06': return u"st";
    default: return nullptr;
    }
}

void AppendCharacter(std::u16string& out, char16_t unit)
{
    if (const char16_t* letters = LigatureLetters(unit))
        out += letters;
    else
        out.push_back(unit);
}

// What the font's ToUnicode map gives for the symbol when that is more than
// the one UTF-16 unit the symbol keeps (a character outside the basic plane,
// a ligature's letters); empty otherwise.
std::u16string SeveralUnitText(const CPhrase& phrase, const CSymbol& symbol)
{
    const auto& font = phrase.GetTextState().font.font;
    const FontCMap* toUnicode = font ? font->GetToUnicode() : nullptr;
    if (!toUnicode)
        return {};
    std::u16string text = toUnicode->UnicodeForCode(symbol.code);
    if (text.size() < 2 || IsControl(text[0]))
        return {};
    return text;
}

} // namespace

void AppendSymbolText(std::u16string& out, const CPhrase& phrase, std::size_t index)
{
    const auto& symbols = phrase.GetSymbols();
    if (index >= symbols.size())
        return;
    const CSymbol& symbol = symbols[index];
    if (const std::u16string text = SeveralUnitText(phrase, symbol); !text.empty()) {
        for (char16_t unit : text)
            AppendCharacter(out, unit);
        return;
    }
    // A glyph without a character (0), or one whose code reads as a control
    // character (a symbol font's glyph that no name or map explains), is no
    // text: it reads as a space.
    AppendCharacter(out, IsControl(symbol.unicode) ? u' ' : symbol.unicode);
}

char16_t SymbolCharacter(const CPhrase& phrase, std::size_t index)
{
    const CSymbol& symbol = phrase.GetSymbols().at(index);
    const std::u16string text = SeveralUnitText(phrase, symbol);
    for (char16_t ligature = u'\uFB00'; !text.empty() && LigatureLetters(ligature); ++ligature) {
        if (text == LigatureLetters(ligature))
            return ligature;
    }
    return symbol.unicode;
}

void InsertSeparatorSpace(CPhrase& phrase)
{
    phrase.InsertCharacter(0, u' ');
    if (!phrase.GetSymbols().empty())
        phrase.GetSymbols().front().unicode = u' ';
}

// ---- TextWordPart ----

TextWordPart::TextWordPart(std::shared_ptr<CPhrase> partPhrase, float partRise)
    : rise(partRise), phrase(std::move(partPhrase))
{
    const std::size_t count = phrase->GetSymbols().size();
    characters.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        characters.push_back({phrase, static_cast<std::uint32_t>(i)});
}

float TextWordPart::GetWidth() const
{
    return phrase ? UprightWidth(*phrase) : 0;
}

// ---- TextWord ----

float TextWord::GetWidth() const
{
    float width = 0;
    for (const TextWordPart& part : parts)
        width += part.gapAfter + part.GetWidth();
    return width;
}

float TextWord::GetSeparatorAdvance() const
{
    const auto& phrase = separator.character.phrase;
    return (phrase ? UprightWidth(*phrase) : 0) + separator.extraAdvance;
}

std::pair<float, float> TextWord::Measure() const
{
    if (parts.empty()) {
        const auto& phrase = separator.character.phrase;
        if (!phrase || separator.character.index >= phrase->GetSymbols().size())
            return {0.0f, 0.0f};
        const Math::Rectangle box = UprightSymbolBox(*phrase, separator.character.index);
        return {0.0f, box.y2 - box.y1};
    }
    float top = 0, bottom = 0;
    bool first = true;
    for (const TextWordPart& part : parts) {
        const float partTop = part.rise + VerticalExtent(*part.phrase, true);
        const float partBottom = part.rise + VerticalExtent(*part.phrase, false);
        top = first ? partTop : std::max(top, partTop);
        bottom = first ? partBottom : std::min(bottom, partBottom);
        first = false;
    }
    return {GetWidth(), top - bottom};
}

float TextWord::GetAscent() const
{
    return Extreme(true);
}

float TextWord::GetDescent() const
{
    return Extreme(false);
}

float TextWord::Extreme(bool ascent) const
{
    float extreme = 0;
    bool first = true;
    const auto take = [&](const std::shared_ptr<CPhrase>& phrase, float rise) {
        if (!phrase)
            return;
        const float value = rise + VerticalExtent(*phrase, ascent);
        extreme = first ? value : ascent ? std::max(extreme, value) : std::min(extreme, value);
        first = false;
    };
    // A space draws nothing: it gives the word its height only when the word
    // has no visible characters. A separator typed in a fallback font (the
    // text's own font has no space) would otherwise make the line taller
    // and push every line below it down.
    if (parts.empty())
        take(separator.character.phrase, separator.rise);
    for (const TextWordPart& part : parts)
        take(part.phrase, part.rise);
    return extreme;
}

Math::Rectangle TextWord::GetBBox() const
{
    if (parts.empty()) {
        const auto& phrase = separator.character.phrase;
        if (!phrase || separator.character.index >= phrase->GetSymbols().size())
            return {};
        Math::Rectangle box = UprightSymbolBox(*phrase, separator.character.index);
        box.x2 = box.x1;
        return box;
    }
    Math::Rectangle box;
    bool any = false;
    for (const TextWordPart& part : parts) {
        Math::Rectangle partBox = UprightBox(*part.phrase);
        // The character spacing after the word's last glyph shows nothing:
        // the word ends where that glyph does.
        if (&part == &parts.back())
            partBox.x2 = GlyphsRight(*part.phrase);
        UniteBox(box, any, partBox);
    }
    return box;
}

void TextWord::Place(const Math::Point& baseline, bool notify)
{
    // The content keeps no measures of its phrases that a move would leave
    // stale, so there is nothing to tell the text objects when notify is set.
    (void)notify;
    float x = baseline.x;
    for (const TextWordPart& part : parts) {
        const Math::Point target(x, baseline.y + part.rise);
        if (!IsAtPoint(UprightOrigin(*part.phrase), target))
            MoveUprightOriginTo(*part.phrase, target);
        x += part.gapAfter + part.GetWidth();
    }
    if (separator.character.phrase)
        MoveUprightOriginTo(*separator.character.phrase, {x, baseline.y + separator.rise});
}

bool TextWord::ContainsPhrase(const CPhrase* phrase) const
{
    if (separator.character.phrase.get() == phrase)
        return true;
    return std::any_of(parts.begin(), parts.end(),
        [&](const TextWordPart& part) { return part.phrase.get() == phrase; });
}

std::u16string TextWord::GetPartsText() const
{
    std::u16string text;
    for (const TextWordPart& part : parts) {
        // A single space inside a word is one whose spacings take its
        // advance back: it joins the letters around it and reads as nothing.
        if (part.phrase && IsSingleSpacePhrase(*part.phrase))
            continue;
        for (const TextCharRef& character : part.characters)
            AppendSymbolText(text, *character.phrase, character.index);
    }
    return text;
}

void ForEachTextWord(const TextBlock& block,
    const std::function<bool(const TextWord& word, const std::u16string& text, int line)>& visit)
{
    int line = 0;
    for (const TextParagraph& paragraph : block.paragraphs) {
        for (std::size_t start = 0; start < paragraph.lineStarts.size(); ++start, ++line) {
            for (auto w = static_cast<std::size_t>(paragraph.lineStarts[start]); w < paragraph.LineEnd(start); ++w) {
                const TextWord& word = paragraph.words[w];
                if (!word.HasParts())
                    continue;
                const std::u16string text = word.GetPartsText();
                if (text.find_first_not_of(u' ') == std::u16string::npos)
                    continue;
                if (!visit(word, text, line))
                    return;
            }
        }
    }
}

std::u16string TextWord::GetText() const
{
    return GetPartsText() + u' ';
}

// ---- TextParagraph ----

TextParagraph TextParagraph::CopyAttributes(const TextParagraph& source)
{
    TextParagraph copy;
    CopyParagraphAttributes(source, copy);
    return copy;
}

TextLineMetrics TextParagraph::FillLine(std::size_t first, float availableWidth) const
{
    TextLineMetrics metrics;
    const TextWord& head = words[first];
    float width = head.GetAdvance();
    metrics.ascent = head.GetAscent();
    metrics.descent = head.GetDescent();
    std::size_t next = first + 1;
    for (; next < words.size(); ++next) {
        const TextWord& word = words[next];
        const float candidate = width + word.GetWidth();
        if (!(candidate < availableWidth + kLineFitSlack))
            break;
        width = candidate + word.GetSeparatorAdvance();
        metrics.ascent = std::max(metrics.ascent, word.GetAscent());
        metrics.descent = std::min(metrics.descent, word.GetDescent());
    }
    metrics.next = next;
    metrics.width = std::fabs(width);
    return metrics;
}

void TextParagraph::PlaceLine(std::size_t first, const TextLineMetrics& metrics, const Math::Point& origin,
    float availableWidth, bool notify)
{
    const float baseline = origin.y - metrics.ascent;
    float x = origin.x;
    // Alignments other than right and centred are laid out as left.
    if (alignment == 1)
        x = origin.x + availableWidth - metrics.width;
    else if (alignment == 2)
        x = origin.x + (availableWidth - metrics.width) * 0.5f;
    for (std::size_t i = first; i < metrics.next; ++i) {
        words[i].Place({x, baseline}, notify);
        x += words[i].GetAdvance();
    }
}

void TextParagraph::BreakLines(float availableWidth, bool notify)
{
    lineStarts.clear();
    height = 0;
    const float left = x + leftIndent;
    const float firstLeft = firstLineIndent > 0 ? left + firstLineIndent : left;
    const float otherLeft = firstLineIndent > 0 ? left : left - firstLineIndent;
    const float right = x + availableWidth - rightIndent;
    float top = y - spaceBefore;
    std::size_t current = 0;
    while (current < words.size()) {
        const float lineLeft = lineStarts.empty() ? firstLeft : otherLeft;
        const float lineWidth = right - lineLeft;
        const TextLineMetrics metrics = FillLine(current, lineWidth);
        PlaceLine(current, metrics, {lineLeft, top}, lineWidth, notify);
        lineStarts.push_back(static_cast<std::int32_t>(current));
        const float natural = metrics.ascent - metrics.descent;
        float lineHeight = natural;
        if (lineSpacingMode == 0)
            lineHeight = lineSpacing * natural;
        else if (lineSpacingMode == 1)
            lineHeight = lineSpacing;
        top -= lineHeight;
        height += lineHeight;
        current = metrics.next;
    }
}

TextWord TextParagraph::TakeWord(std::size_t index)
{
    TextWord word = words[index];
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(index));
    return word;
}

std::size_t TextParagraph::LineEnd(std::size_t line) const
{
    if (line + 1 < lineStarts.size())
        return static_cast<std::size_t>(lineStarts[line + 1]);
    return words.size();
}

// ---- TextBlock ----

TextBlock::TextBlock(const Math::Point& origin, float blockWidth, float degrees, bool isFlipped)
    : x(origin.x), y(origin.y), width(blockWidth), rotation(degrees), flipped(isFlipped)
{
}

TextBlock::~TextBlock() = default;

void TextBlock::Layout(bool notify)
{
    float widest = 0;
    for (const TextParagraph& paragraph : paragraphs) {
        for (std::size_t i = 0; i < paragraph.words.size(); ++i) {
            float w = paragraph.leftIndent + paragraph.words[i].GetAdvance() + paragraph.rightIndent;
            if (i == 0 && paragraph.firstLineIndent > 0)
                w += paragraph.firstLineIndent;
            widest = std::max(widest, w);
        }
    }
    if (widest > width)
        width = widest;
    float total = 0;
    float top = y;
    for (TextParagraph& paragraph : paragraphs) {
        paragraph.x = x;
        paragraph.y = top;
        paragraph.BreakLines(width, notify);
        total += paragraph.height + paragraph.spaceBefore;
        top = y - total;
    }
    if (total > height)
        height = total;
}

std::vector<std::shared_ptr<PageElement>> TextBlock::CollectElements(bool includeCreated) const
{
    std::vector<std::shared_ptr<PageElement>> elements;
    for (const TextParagraph& paragraph : paragraphs) {
        for (const TextWord& word : paragraph.words) {
            for (const TextWordPart& part : word.parts)
                elements.push_back(part.phrase);
            if (word.separator.character.phrase && (!word.separator.syntheticPhrase || includeCreated))
                elements.push_back(word.separator.character.phrase);
        }
    }
    return elements;
}

void TextBlock::SetRotation(float degrees)
{
    rotation = degrees;
    for (const auto& element : CollectElements(true))
        static_cast<CPhrase&>(*element).SetRotation(degrees);
}

void TextBlock::RotateWords(float degrees)
{
    for (TextParagraph& paragraph : paragraphs) {
        for (TextWord& word : paragraph.words) {
            for (TextWordPart& part : word.parts)
                part.phrase->SetRotation(degrees);
            if (word.separator.character.phrase)
                word.separator.character.phrase->SetRotation(degrees);
        }
    }
    rotation = degrees;
}

Math::Point TextBlock::PointToPage(const Math::Point& point) const
{
    float sine = 0, cosine = 1;
    Math::GetSinCos(rotation, sine, cosine);
    Math::Point turned(point.x * cosine - point.y * sine, point.x * sine + point.y * cosine);
    if (flipped)
        turned.y = -turned.y;
    return turned;
}

Math::Point TextBlock::PointFromPage(const Math::Point& point) const
{
    const Math::Point mirrored(point.x, flipped ? -point.y : point.y);
    float sine = 0, cosine = 1;
    Math::GetSinCos(-rotation, sine, cosine);
    return {mirrored.x * cosine - mirrored.y * sine, mirrored.x * sine + mirrored.y * cosine};
}

Math::Tetragon TextBlock::RectToQuad(const Math::Rectangle& rectangle) const
{
    Math::Tetragon quad;
    quad.p0 = PointToPage({rectangle.x1, rectangle.y1});
    quad.p1 = PointToPage({rectangle.x1, rectangle.y2});
    quad.p2 = PointToPage({rectangle.x2, rectangle.y2});
    quad.p3 = PointToPage({rectangle.x2, rectangle.y1});
    return quad;
}

TextParagraph TextBlock::TakeParagraph(std::size_t index)
{
    TextParagraph paragraph = paragraphs[index];
    paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(index));
    return paragraph;
}

Math::Rectangle TextBlock::GetBoundingBox() const
{
    Math::Rectangle box;
    bool any = false;
    for (const auto& element : CollectElements(false)) {
        const Math::Rectangle next = PageBox(static_cast<const CPhrase&>(*element));
        const bool thin = any && (box.x2 - box.x1 < 0.0001f || box.y2 - box.y1 < 0.0001f);
        if (thin)
            any = false;
        UniteBox(box, any, next);
    }
    return box;
}

std::u16string TextBlock::GetText(std::u16string_view paragraphEnd) const
{
    std::u16string text;
    for (const TextParagraph& paragraph : paragraphs) {
        for (const TextWord& word : paragraph.words)
            text += word.GetText();
        text += paragraphEnd;
    }
    return text;
}

} // namespace Core
