// The layout half of Core::VariableText: lines, scrolling and the geometry
// queries of an editor (line of a character, character under a point,
// quadrilateral of a character).
#include "forms/VariableText.h"

#include "base/Matrix.h"
#include "content/Clip_Objects.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "fonts/Text_State.h"
#include "graphics/Clip_Object.h"
#include "graphics/Element_Graphics_State.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace Core {

namespace {

// How far a point may lie off a line's bottom or a symbol's edge and still
// count as on it.
constexpr float kFieldHitSlack = 0.05f;

// The lines of a field are upright: the layout moves and scales their
// matrices, never turns or shears them. Both matrices of a line (the
// element matrix and the text matrix) move together.
void MoveFieldLine(CPhrase& line, float dx, float dy)
{
    Math::Matrix& element = line.GetMatrix();
    Math::Matrix& tm = line.GetTextMatrix();
    element.e += dx;
    element.f += dy;
    tm.e += dx;
    tm.f += dy;
}

// Scales the line about its origin.
void ScaleFieldLine(CPhrase& line, float factor)
{
    Math::Matrix& element = line.GetMatrix();
    Math::Matrix& tm = line.GetTextMatrix();
    element.a *= factor;
    element.d *= factor;
    tm.a *= factor;
    tm.d *= factor;
}

void ResetFieldLineScale(CPhrase& line)
{
    Math::Matrix& element = line.GetMatrix();
    Math::Matrix& tm = line.GetTextMatrix();
    element.a = element.d = 1;
    tm.a = tm.d = 1;
}

// The font's ascent and descent times the size, in text space.
struct FieldLineMetrics {
    float ascent = 0;
    float descent = 0;
};

FieldLineMetrics MeasureFieldLine(const CPhrase& line)
{
    const CCore_Font& font = line.GetTextState().font;
    if (!font.font)
        return {};
    return {font.font->GetAscent() * font.size, font.font->GetDescent() * font.size};
}

// The width of one symbol as CPhrase::GetSymbolBBox measures it, without
// adding up the advances before it (a long line would cost the square of
// its length).
float FieldSymbolWidth(const CPhrase& line, const Math::Matrix& upright, const FieldLineMetrics& metrics,
    std::size_t index)
{
    const float advance = line.GetSymbols()[index].xAdvance;
    return std::fabs(upright.a * advance + upright.c * (metrics.descent - metrics.ascent));
}

float FieldLineWidth(const CPhrase& line)
{
    const Math::Rectangle box = line.GetLocalBBox();
    return std::fabs(box.x2 - box.x1);
}

// Puts the line's origin at the area's left edge, its middle or its right
// edge, by the quadding (0 left, 1 centred, 2 right) or centred when asked.
void AlignFieldLine(CPhrase& line, float areaLeft, float areaWidth, float lineWidth, int32_t quadding, bool centre)
{
    float x = areaLeft;
    if (centre || quadding == 1)
        x += (areaWidth - lineWidth) * 0.5f;
    else if (quadding == 2)
        x += areaWidth - lineWidth;
    MoveFieldLine(line, x - line.GetMatrix().e, 0);
}

// The one line of a single-line field: shrunk to fit the box, aligned, and
// centred vertically with its baseline above the descent.
void PlaceSingleFieldLine(CPhrase& line, const Math::Rectangle& box, int32_t quadding)
{
    const float boxWidth = box.x2 - box.x1, boxHeight = box.y2 - box.y1;
    Math::Rectangle lineBox = line.GetLocalBBox();
    const float factor =
        std::min(boxWidth / std::fabs(lineBox.x2 - lineBox.x1), boxHeight / std::fabs(lineBox.y2 - lineBox.y1));
    if (factor > 0 && factor < 1)
        ScaleFieldLine(line, factor);
    // Aligned after the shrink, so that a line shrunk for its height is
    // still centred or right-aligned.
    AlignFieldLine(line, box.x1, boxWidth, FieldLineWidth(line), quadding, false);
    lineBox = line.GetLocalBBox();
    // The descent as the line is now scaled: measured before the shrink it
    // would lift the line off centre, and a second layout of the same text
    // would move it.
    const float baseline = box.y1 + (boxHeight - std::fabs(lineBox.y2 - lineBox.y1)) * 0.5f - line.GetScaledDescent();
    MoveFieldLine(line, 0, baseline - line.GetMatrix().f);
}

// The box with its left edge first and its bottom first.
Math::Rectangle AscendingBox(const Math::Rectangle& box)
{
    return Math::Rectangle(std::min(box.x1, box.x2), std::min(box.y1, box.y2), std::max(box.x1, box.x2),
        std::max(box.y1, box.y2));
}

std::size_t SymbolCountOf(const std::shared_ptr<TextObject>& layout, int32_t line)
{
    const auto* phrase = dynamic_cast<const CPhrase*>(layout->GetChildren()[static_cast<std::size_t>(line)].get());
    return phrase ? phrase->GetSymbols().size() : 0;
}

} // namespace

// ---- CharCursor ----

VariableText::CharCursor::CharCursor(std::shared_ptr<TextObject> layout, int32_t line, int32_t symbol)
    : layout_(std::move(layout))
{
    if (layout_ && line >= 0 && static_cast<std::size_t>(line) < layout_->GetChildren().size() && symbol >= 0
        && static_cast<std::size_t>(symbol) < SymbolCountOf(layout_, line)) {
        line_ = line;
        symbol_ = symbol;
    }
}

VariableText::CharCursor VariableText::CharCursor::Start(std::shared_ptr<TextObject> layout)
{
    CharCursor cursor(std::move(layout), -1, -1);
    cursor.SeekFrom(0);
    return cursor;
}

VariableText::CharCursor VariableText::CharCursor::End(std::shared_ptr<TextObject> layout)
{
    return CharCursor(std::move(layout), -1, -1);
}

void VariableText::CharCursor::SeekFrom(int32_t line)
{
    line_ = symbol_ = -1;
    if (!layout_)
        return;
    const auto lines = static_cast<int32_t>(layout_->GetChildren().size());
    for (int32_t i = std::max(line, 0); i < lines; ++i) {
        if (SymbolCountOf(layout_, i) != 0) {
            line_ = i;
            symbol_ = 0;
            return;
        }
    }
}

void VariableText::CharCursor::Advance()
{
    if (IsEnd())
        return;
    if (static_cast<std::size_t>(symbol_) + 1 < SymbolCountOf(layout_, line_))
        ++symbol_;
    else
        SeekFrom(line_ + 1);
}

// ---- Lines ----

std::shared_ptr<CPhrase> VariableText::GetFirstLine() const
{
    if (!layout_ || layout_->GetChildren().empty())
        return nullptr;
    return std::dynamic_pointer_cast<CPhrase>(layout_->GetChildren().front());
}

CPhrase& VariableText::LineAt(uint32_t index) const
{
    // Every line is a phrase: the first is checked (GetFirstLine), the
    // others are made by the layout.
    return static_cast<CPhrase&>(*layout_->GetChildren()[index]);
}

uint32_t VariableText::GetLineCount() const
{
    return GetFirstLine() ? static_cast<uint32_t>(layout_->GetChildren().size()) : 0;
}

float VariableText::GetLineHeight() const
{
    const std::shared_ptr<CPhrase> first = GetFirstLine();
    return first ? first->GetTextState().font.size : 0;
}

bool VariableText::HasCombCells() const
{
    // Cells need a limit: without one (0, or a limit the file gave as a
    // negative number) every character would pile up in a cell of no
    // width. A multiline field wraps instead.
    return comb_ && !multiline_ && maxLen_ != 0 && maxLen_ <= static_cast<uint32_t>(INT32_MAX);
}

char16_t VariableText::ShownCode(char16_t character) const
{
    if (password_)
        return u'*';
    return character < 33 ? u' ' : character;
}

void VariableText::ChooseFont(CPhrase& line)
{
    if (!fontSource_)
        return;
    const CCore_Font& font = line.GetTextState().font;
    const auto shows = [this](const std::shared_ptr<FontResource>& candidate) {
        for (char16_t character : text_) {
            if (!candidate->HasCodeForUnicode(ShownCode(character)))
                return false;
        }
        return true;
    };
    for (char16_t character : text_) {
        const char16_t shown = ShownCode(character);
        if (font.font && font.font->HasCodeForUnicode(shown))
            continue;
        int kind = 0;
        std::shared_ptr<FontResource> found = fontSource_->FindFontForCharacter(shown, kind, font.font);
        if (found && found != font.font && shows(found)) {
            CCore_Font& chosen = line.ChangeTextState().font;
            chosen.font = std::move(found);
            // Listed under the name the form's resources give it.
            chosen.resourceName.clear();
            chosen.substitute = false;
        }
        return;
    }
}

// ---- Layout ----

void VariableText::BuildAppearance()
{
    const std::shared_ptr<CPhrase> first = GetFirstLine();
    if (!first || !dirty_)
        return;
    scrolled_ = false;
    const Math::Rectangle box = AscendingBox(box_);
    const float boxWidth = box.x2 - box.x1;

    // The text is clipped to its box.
    auto frame = std::make_shared<VectorImage>(CElement_Graphics_State());
    frame->AppendRect(box.x1, box.y1, boxWidth, box.y2 - box.y1);
    auto clip = std::make_shared<CClipping>();
    clip->Add(std::make_shared<CVector_Clip_Object>(frame));
    layout_->SetClip(clip);

    // Every layout starts again from the first line, where the widget put
    // it and scrolling moved it.
    layout_->Truncate(1);
    first->GetSymbols().clear();
    ChooseFont(*first);
    ResetFieldLineScale(*first);

    const bool comb = HasCombCells();
    const float cellWidth = comb ? boxWidth / static_cast<float>(maxLen_) : 0;
    float cellLeft = box.x1;
    const float fontSize = first->GetTextState().font.size;
    const FieldLineMetrics metrics = MeasureFieldLine(*first);

    std::shared_ptr<CPhrase> line = first;
    Math::Matrix upright = line->GetRenderingMatrix();
    float width = 0;
    // The index within the line of its last space, -1 for none.
    std::ptrdiff_t lastSpace = -1;
    const auto startLine = [&](std::shared_ptr<CPhrase> next, float nextWidth) {
        layout_->Add(next);
        line = std::move(next);
        width = nextWidth;
        lastSpace = -1;
    };

    for (std::size_t i = 0; i < text_.size(); ++i) {
        const char16_t character = text_[i];
        SymbolList& symbols = line->GetSymbols();
        const CText_State& state = line->GetTextState();
        symbols.emplace_back(state, state.font.font, ShownCode(character));
        width += FieldSymbolWidth(*line, upright, metrics, symbols.size() - 1);
        if (character == u' ')
            lastSpace = static_cast<std::ptrdiff_t>(symbols.size()) - 1;

        if (multiline_) {
            // CR LF breaks once, at the LF.
            if (character == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n')
                continue;
            if (character == u'\n' || character == u'\r') {
                std::shared_ptr<CPhrase> next = line->CreateEmptyCopy();
                MoveFieldLine(*next, 0, -fontSize);
                AlignFieldLine(*line, box.x1, boxWidth, width, quadding_, false);
                startLine(std::move(next), 0);
                continue;
            }
        } else if (comb) {
            std::shared_ptr<CPhrase> next = line->CreateEmptyCopy();
            MoveFieldLine(*next, cellWidth, 0);
            AlignFieldLine(*line, cellLeft, cellWidth, width, quadding_, true);
            startLine(std::move(next), 0);
            cellLeft += cellWidth;
            continue;
        }

        if (!(width > boxWidth))
            continue;
        if (multiline_) {
            // A line of one symbol keeps it: moving it on would leave an
            // empty line and overflow the next one just the same.
            if (symbols.size() < 2)
                continue;
            // The word after the last space moves to a new line; without a
            // space (or with one only at the start), the last character.
            const std::size_t from = lastSpace > 0 ? static_cast<std::size_t>(lastSpace) + 1 : symbols.size() - 1;
            std::shared_ptr<CPhrase> next = line->CreateEmptyCopy();
            MoveFieldLine(*next, 0, -fontSize);
            float moved = 0;
            for (std::size_t k = from; k < symbols.size(); ++k) {
                moved += FieldSymbolWidth(*line, upright, metrics, k);
                next->GetSymbols().push_back(std::move(symbols[k]));
            }
            symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(from), symbols.end());
            AlignFieldLine(*line, box.x1, boxWidth, width - moved, quadding_, false);
            startLine(std::move(next), moved);
        } else if (boxWidth > 0) {
            // A single line shrinks to the box's width. Every symbol
            // scales alike, so the line is now as wide as the box (measuring
            // its box again would add up every advance for each character).
            ScaleFieldLine(*line, boxWidth / width);
            upright = line->GetRenderingMatrix();
            width = boxWidth;
        }
    }

    if (comb)
        AlignFieldLine(*line, cellLeft, cellWidth, width, quadding_, true);
    else if (multiline_)
        AlignFieldLine(*line, box.x1, boxWidth, width, quadding_, false);
    else
        PlaceSingleFieldLine(*line, box, quadding_);
    dirty_ = false;
    ScrollAfterLayout();
}

std::shared_ptr<TextObject> VariableText::GetLayout()
{
    BuildAppearance();
    return layout_;
}

// ---- Scrolling ----

uint32_t VariableText::GetVisibleLineCount()
{
    const double height = std::fabs(GetLineHeight());
    if (!(height > 0))
        return 1;
    const double lines = std::fabs(static_cast<double>(box_.y2) - box_.y1) / height;
    if (!(lines >= 1))
        return 1;
    if (lines >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<uint32_t>(lines);
}

void VariableText::ScrollAfterLayout()
{
    const int64_t lines = GetLineCount();
    const int64_t visible = GetVisibleLineCount();
    if (HasCombCells() || visible >= lines) {
        if (topLine_ != 0)
            SetTopLine(0);
        return;
    }
    scrolled_ = true;
    if (topLine_ != 0 && lines - static_cast<int64_t>(topLine_) < visible)
        SetTopLine(static_cast<uint32_t>(lines - visible));
}

void VariableText::SetTopLine(uint32_t line)
{
    if (HasCombCells()) {
        topLine_ = 0;
        return;
    }
    const std::shared_ptr<CPhrase> first = GetFirstLine();
    if (!first) {
        topLine_ = line;
        return;
    }
    line = std::min(line, GetLineCount() - 1);
    // The laid-out text already starts at that line: nothing moves, and the
    // appearance built from it stands.
    if (line == topLine_ && !dirty_)
        return;
    // Scrolling down moves the text up.
    const double lines = static_cast<double>(line) - static_cast<double>(topLine_);
    MoveFieldLine(*first, 0, static_cast<float>(lines * GetLineHeight()));
    topLine_ = line;
    dirty_ = true;
    BuildAppearance();
}

void VariableText::KeepCaretVisible()
{
    if (!GetFirstLine())
        return;
    // The caret's line in the text as it is now, not as last laid out.
    BuildAppearance();
    const uint32_t line = GetLineOfChar(caret_);
    const uint32_t visible = GetVisibleLineCount();
    if (line < topLine_)
        SetTopLine(line);
    else if (static_cast<uint64_t>(line) + 1 > static_cast<uint64_t>(topLine_) + visible)
        SetTopLine(line - visible + 1);
}

// ---- Geometry ----

uint32_t VariableText::GetLineOfChar(uint32_t position)
{
    BuildAppearance();
    const uint32_t lines = GetLineCount();
    if (lines == 0)
        return 0;
    std::size_t end = 0;
    for (uint32_t i = 0; i < lines; ++i) {
        end += LineAt(i).GetSymbols().size();
        if (position < end)
            return i;
    }
    return lines - 1;
}

uint32_t VariableText::GetLineStart(uint32_t line)
{
    BuildAppearance();
    if (line >= GetLineCount())
        return static_cast<uint32_t>(text_.size());
    std::size_t start = 0;
    for (uint32_t i = 0; i < line; ++i)
        start += LineAt(i).GetSymbols().size();
    return static_cast<uint32_t>(start);
}

VariableText::CharCursor VariableText::GetCursorAt(uint32_t position)
{
    BuildAppearance();
    const uint32_t lines = GetLineCount();
    std::size_t start = 0;
    for (uint32_t i = 0; i < lines && position < text_.size(); ++i) {
        const std::size_t count = LineAt(i).GetSymbols().size();
        if (position < start + count)
            return CharCursor(layout_, static_cast<int32_t>(i), static_cast<int32_t>(position - start));
        start += count;
    }
    return CharCursor::End(layout_);
}

uint32_t VariableText::GetCharIndexAtPoint(float x, float y)
{
    BuildAppearance();
    const auto length = static_cast<uint32_t>(text_.size());
    const uint32_t lines = GetLineCount();
    if (lines == 0)
        return length;
    const bool comb = HasCombCells();
    // From the line above the first visible one to the last visible one.
    const uint32_t firstLine = topLine_ == 0 ? 0 : topLine_ - 1;
    const uint64_t visibleEnd = static_cast<uint64_t>(topLine_) + GetVisibleLineCount();
    const uint32_t lastLine = comb || visibleEnd > lines ? lines - 1 : static_cast<uint32_t>(visibleEnd - 1);
    if (firstLine > lastLine)
        return length;
    uint32_t start = GetLineStart(firstLine);
    for (uint32_t i = firstLine; i <= lastLine; ++i) {
        const CPhrase& line = LineAt(i);
        const auto count = static_cast<uint32_t>(line.GetSymbols().size());
        const Math::Rectangle box = AscendingBox(line.GetLocalBBox());
        if (box.y1 > y + kFieldHitSlack) {
            start += count;
            continue;
        }
        const Math::Matrix upright = line.GetRenderingMatrix();
        const FieldLineMetrics metrics = MeasureFieldLine(line);
        const bool lastOfText = i + 1 == lines;
        float right = box.x1;
        for (uint32_t s = 0; s < count; ++s) {
            const float width = FieldSymbolWidth(line, upright, metrics, s);
            right += width;
            if (!(right - kFieldHitSlack > x))
                continue;
            if (right - width * 0.5f - kFieldHitSlack > x)
                return start + s;
            // On the right half of a line's last character the caret goes
            // before it, ahead of the break or the space the line ends
            // with; the text's last line and comb cells end with no such
            // character.
            if (!comb && !lastOfText && std::fabs(right - box.x2) <= kFieldHitSlack)
                return start + s;
            return start + s + 1;
        }
        if (comb) {
            start += count;
            continue;
        }
        // Past the line's end: before its break character.
        return start + (lastOfText || count == 0 ? count : count - 1);
    }
    return length;
}

Math::Tetragon VariableText::GetCharQuad(uint32_t position)
{
    BuildAppearance();
    const uint32_t lines = GetLineCount();
    if (lines == 0)
        return Math::Tetragon();
    const CharCursor cursor = GetCursorAt(position);
    if (!cursor.IsEnd()) {
        const CPhrase& line = LineAt(static_cast<uint32_t>(cursor.GetLine()));
        const SymbolList& symbols = line.GetSymbols();
        float left = 0;
        for (int32_t s = 0; s < cursor.GetSymbol(); ++s)
            left += symbols[static_cast<std::size_t>(s)].xAdvance;
        const float right = left + symbols[static_cast<std::size_t>(cursor.GetSymbol())].xAdvance;
        const FieldLineMetrics metrics = MeasureFieldLine(line);
        Math::Tetragon quad(Math::Rectangle(left, metrics.descent, right, metrics.ascent));
        line.GetMatrix().TransformTetragon(quad);
        return quad;
    }
    // The end: no width, after the last character.
    const CPhrase& last = LineAt(lines - 1);
    const std::size_t count = last.GetSymbols().size();
    const Math::Rectangle box =
        count != 0 ? last.GetSymbolBBox(static_cast<int>(count) - 1) : AscendingBox(last.GetLocalBBox());
    const float x = count != 0 ? box.x2 : box.x1;
    return Math::Tetragon(Math::Rectangle(x, box.y1, x, box.y2));
}

} // namespace Core
