/*
 * Turns phrases into runs of text that share one format. A TextParams takes a phrase's text and
 * reduces its font, colours and text state to plain values, and AppendToRuns compares it with the
 * last run to decide whether it joins that run or starts a new one. TextObject feeds the same
 * routine from two sides, into its last line or its last paragraph. Order matters, since a phrase
 * is compared with the latest run only.
 */
#include "converter/TextParams.h"

#include "text/TextBlock.h"

#include "content/Phrase.h"
#include "fonts/FontResource.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"

#include <cmath>

namespace Converter::Preprocessing {

namespace {

// The size in half points: taken to the nearest integer, halves away from
// zero.
int64_t HalfPoints(const Core::CPhrase& phrase)
{
    const Math::Matrix& m = phrase.GetMatrix();
    // The length of the matrix's (c, d) row is the vertical scale, so rotation leaves the size
    // unchanged. Size 10.3 under a scale of 1 gives 20.6, hence 21 half points, or 10.5 points.
    const double size =
        2.0 * std::fabs(phrase.GetTextState().font.size) * std::sqrt(double{m.c} * m.c + double{m.d} * m.d);
    return static_cast<int64_t>(size >= 0 ? std::floor(size + 0.5) : std::ceil(size - 0.5));
}

uint32_t ToRgb(const std::shared_ptr<Core::Color>& color)
{
    // A missing colour or colour space counts as 0, the same value as black. The mask below keeps
    // the low 24 bits, so a higher byte cannot make equal colours differ.
    if (!color || !color->GetColorSpace())
        return 0;
    return color->GetColorSpace()->ToRgb(color->GetComponents(), Core::IntentPerceptual) & 0xFFFFFFu;
}

std::u16string FamilyOf(const Core::CPhrase& phrase)
{
    const auto& font = phrase.GetTextState().font.font;
    return font ? font->GetFamilyName().name : std::u16string();
}

int StyleOf(const Core::CPhrase& phrase)
{
    const auto& font = phrase.GetTextState().font.font;
    return font ? font->GetStyle() : 0;
}

bool IsBold(int style)
{
    return style == 1 || style == 3;
}

bool IsItalic(int style)
{
    return style == 2 || style == 3;
}

} // namespace

float PhraseSizeInPoints(const Core::CPhrase& phrase)
{
    // A multiple of 0.5 is exact in a float at ordinary sizes, so IsSameFormat can compare sizes
    // with ==.
    return static_cast<float>(HalfPoints(phrase)) * 0.5f;
}

TextParams::TextParams(const Core::CPhrase& phrase, TextAttachments phraseAttachments)
    : attachments(std::move(phraseAttachments))
{
    const auto& symbols = phrase.GetSymbols();
    for (size_t i = 0; i < symbols.size(); ++i) {
        const char16_t unicode = symbols[i].unicode;
        if (unicode == 0)
            continue;
        // A symbol holds one UTF-16 unit: a ligature the font maps to its
        // letters, or a character outside the basic plane, is whole only in
        // the text model's own text of the symbol.
        std::u16string whole;
        Core::AppendSymbolText(whole, phrase, i);
        const bool ligature = unicode >= 0xFB00 && unicode <= 0xFB06;
        // A ligature needs its own test because its letters do not begin with its code: U+FB01 may
        // come back as "fi", whose first unit is 'f'. Longer text that meets neither condition is
        // ignored and the symbol's own unit is kept.
        if (whole.size() > 1 && (whole.front() == unicode || ligature)) {
            text += whole;
            continue;
        }
        text += unicode == u'\t' ? u' ' : unicode;
    }
    const Core::CText_State& state = phrase.GetTextState();
    const auto& font = state.font.font;
    family = FamilyOf(phrase);
    serif = font && font->IsSerif();
    size = PhraseSizeInPoints(phrase);
    const Core::GraphicsParameters& graphics = phrase.GetGraphicsState();
    fillColor = ToRgb(graphics.fillColor);
    strokeColor = ToRgb(graphics.strokeColor);
    const int style = StyleOf(phrase);
    bold = IsBold(style);
    italic = IsItalic(style);
    // Render modes 0 fill, 1 stroke, 2 both, 3 neither; the clipping modes
    // 4 to 7 paint nothing here.
    stroked = state.renderMode == 1 || state.renderMode == 2;
    filled = state.renderMode == 0 || state.renderMode == 2;
    fillAlpha = graphics.fillAlpha;
    strokeAlpha = graphics.strokeAlpha;
    rise = state.rise;
    wordSpacing = state.wordSpacing;
    charSpacing = state.charSpacing;
    leading = state.leading;
    fontFlag = !font || !font->GetFontDescriptor();
    fixedPitch = font && font->GetFontDescriptor() && (font->GetFontDescriptor()->Flags & 1) != 0;
}

void TextParams::SetAttachments(const TextAttachments& list)
{
    // The first list that is not empty stays; later calls change nothing.
    if (attachments.empty())
        attachments = list;
}

bool IsSameFormat(const TextParams& first, const TextParams& second)
{
    // Serif, leading, fontFlag and fixedPitch are not compared, so a run of joined phrases keeps
    // those of its first phrase.
    return first.family == second.family && first.size == second.size && first.fillColor == second.fillColor
        && first.bold == second.bold && first.italic == second.italic && first.strokeColor == second.strokeColor
        && first.rise == second.rise && first.charSpacing == second.charSpacing
        && first.wordSpacing == second.wordSpacing && first.strokeAlpha == second.strokeAlpha
        && first.fillAlpha == second.fillAlpha && first.filled == second.filled && first.stroked == second.stroked;
}

bool IsSamePhraseFormat(const Core::CPhrase& first, const Core::CPhrase& second)
{
    // Compares two phrases without building their text. Unlike IsSameFormat it leaves out stroke
    // colour and alphas, and it compares the render mode itself: modes 3 and 7 differ here, though
    // both give neither fill nor stroke there.
    const Core::CText_State& a = first.GetTextState();
    const Core::CText_State& b = second.GetTextState();
    const int firstStyle = StyleOf(first);
    const int secondStyle = StyleOf(second);
    return FamilyOf(first) == FamilyOf(second) && HalfPoints(first) == HalfPoints(second)
        && ToRgb(first.GetGraphicsState().fillColor) == ToRgb(second.GetGraphicsState().fillColor)
        && IsBold(firstStyle) == IsBold(secondStyle) && IsItalic(firstStyle) == IsItalic(secondStyle)
        && a.charSpacing == b.charSpacing && a.renderMode == b.renderMode && a.rise == b.rise
        && a.wordSpacing == b.wordSpacing;
}

namespace {

void AppendToRuns(std::vector<TextParams>& runs, const Core::CPhrase& phrase, bool forceBreak,
    const TextAttachments& attachments, float runOffset)
{
    TextParams params(phrase, attachments);
    // The empty test must come first, as back() needs an element. A run with a break or a positive
    // offset is closed: after a forced phrase the next one starts a new run even in the same
    // format.
    const bool newRun = runs.empty() || !IsSameFormat(runs.back(), params) || forceBreak || runs.back().runBreak
        || runs.back().runOffset > 0 || params.attachments.size() > 1 || runs.back().attachments.size() > 1;
    if (newRun) {
        params.runBreak = forceBreak;
        if (runOffset > 0)
            params.runOffset = runOffset;
        runs.push_back(std::move(params));
        return;
    }
    TextParams& last = runs.back();
    last.text += params.text;
    // Set after the join, the offset belongs to the end of the extended run and closes it to the
    // next phrase.
    if (runOffset > 0)
        last.runOffset = runOffset;
}

} // namespace

void TextObject::AddPhrase(const Core::CPhrase& phrase, bool forceBreak, const TextAttachments& attachments,
    float runOffset)
{
    if (lines_.empty())
        AddLine();
    AppendToRuns(lines_.back().runs, phrase, forceBreak, attachments, runOffset);
}

void TextObject::AddText(const Core::CPhrase& phrase, bool lineEnd, const TextAttachments& attachments, float runOffset)
{
    if (paragraphs.empty())
        paragraphs.emplace_back();
    // The line end acts as the forced break, so such a phrase gets a run of its own.
    AppendToRuns(paragraphs.back().runs, phrase, lineEnd, attachments, runOffset);
}

} // namespace Converter::Preprocessing
