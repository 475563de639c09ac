/*
 * Turns a text field's value into the content of its widget's appearance. GenerateAppearance
 * creates the form, has BuildTextContent set up the text box and an empty first line, then applies
 * the limit, inserts the field's value and runs the layout. The form and the VariableText base
 * share one text object, so SetText can later lay out new text in it without rebuilding the form.
 * Flags, quadding and font size are taken up only while the content is built, so a change to them
 * needs GenerateAppearance again.
 */
#include "forms/TextWidgetAnnotation.h"

#include "annots/BorderStyle.h"
#include "base/Matrix.h"
#include "base/Tetragon.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "file/PDFFile.h"
#include "fonts/FontResource.h"
#include "forms/TextFormField.h"
#include "graphics/XObject.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// The automatic font size of a single-line field: 12/17 of the box height.
constexpr float kTextSingleLineSizeShare = 0.7058823f;
// The automatic size of a multiline field: at least 12, else 1/16 of the
// box height.
constexpr float kTextMultilineMinimumSize = 12.0f;
constexpr float kTextMultilineSizeDivisor = 16.0f;
// The room a scroll bar takes from a field whose text overflowed: at most
// this, and at most two thirds of the width.
constexpr float kTextScrollBarWidth = 12.0f;
constexpr float kTextScrollBarShare = 1.5f;

} // namespace

TextWidgetAnnotation::TextWidgetAnnotation(Repository* document, CPDF_Root* catalog)
    : WidgetAnnotation(document, catalog)
{
    SetFontSource(document);
}

TextWidgetAnnotation::TextWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetFontSource(document);
    SetRect(rect);
}

TextWidgetAnnotation::~TextWidgetAnnotation() = default;

TextFormField* TextWidgetAnnotation::TextField() const
{
    // The plain pointer does not keep the field alive; it is valid only while something else owns
    // the field. It is null without a field or for a field of another kind.
    return dynamic_cast<TextFormField*>(field_.lock().get());
}

bool TextWidgetAnnotation::IsMultiline() const
{
    TextFormField* field = TextField();
    return field && (field->GetFlags() & kFieldFlagMultiline) != 0;
}

int32_t TextWidgetAnnotation::GetQuadding() const
{
    TextFormField* field = TextField();
    return field ? field->GetQuadding() : 0;
}

bool TextWidgetAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!WidgetAnnotation::LoadDictionary(dictionary, reference))
        return false;
    text_.clear();
    dirty_ = true;
    // The widget must already be attached to its field here, or the text stays empty.
    if (TextFormField* field = TextField())
        ClipToMaxLen(0, field->GetValue());
    FinishLoading();
    return true;
}

uint32_t TextWidgetAnnotation::SetText(const std::u16string& text)
{
    if (text == text_)
        return static_cast<uint32_t>(text_.size());
    // Without a layout there is nothing to lay the text out in. This call also loads the field's
    // value and limit, so it has to come before the text is replaced below.
    if (!layout_)
        GenerateAppearance();
    text_.clear();
    dirty_ = true;
    // The limit applies here too: with a limit of 5, "Hello world" is kept as "Hello" and the
    // answer is 5.
    const uint32_t end = ClipToMaxLen(0, text);
    BuildAppearance();
    modified_ = true;
    return end;
}

void TextWidgetAnnotation::SetMaxLen(uint32_t maxLen)
{
    VariableText::SetMaxLen(maxLen);
    std::shared_ptr<FormField> field = field_.lock();
    auto* text = dynamic_cast<TextFormField*>(field.get());
    if (!text)
        return;
    // The "no limit" start value 0xFFFFFFFF becomes -1 in the field, which SaveDictionary does not
    // write.
    text->StoreMaxLen(static_cast<int32_t>(maxLen));
    text->Touch();
}

void TextWidgetAnnotation::GenerateAppearance()
{
    // Holds the field for the whole rebuild, since the plain pointer taken from it below is used
    // until the text is in.
    std::shared_ptr<FormField> field = field_.lock();
    std::shared_ptr<RasterImage> element = CreateAppearanceForm(appearance_.GetNormal(std::string()));
    currentAppearance_ = element;
    appearance_.SetNormal(std::string(), element);
    std::shared_ptr<XObjectForm> form = CurrentForm();
    if (!form)
        return;
    const uint32_t topLine = GetTopLine();
    BuildTextContent(*form);
    auto* text = dynamic_cast<TextFormField*>(field.get());
    // The limit has to be in place before the value goes in, because ClipToMaxLen cuts by it. A
    // negative limit counts as 0, no limit.
    SetMaxLen(text ? static_cast<uint32_t>(std::max(0, text->GetMaxLen())) : 0);
    text_.clear();
    dirty_ = true;
    if (text)
        ClipToMaxLen(0, text->GetValue());
    BuildAppearance();
    SetTopLine(topLine);
}

void TextWidgetAnnotation::BuildTextContent(XObjectForm& form)
{
    CElement_Graphics_State graphics;
    CText_State text;
    GetDrawingStates(form, graphics, text);

    const Math::Rectangle bbox = GetAppearanceBBox();
    float width = std::fabs(bbox.x2 - bbox.x1);
    const float height = std::fabs(bbox.y2 - bbox.y1);
    const float inset = GetContentInset();
    // The flag comes from the previous layout, so an overflow narrows the box only at the next
    // rebuild. A width of 100 gives up 12 and leaves 88; a width of 15 gives up 15 / 1.5 = 10 and
    // leaves 5.
    if (scrolled_)
        width -= std::min(width / kTextScrollBarShare, kTextScrollBarWidth);
    Math::Rectangle box(inset, inset, width - inset, height - inset);
    // Insets wider than the widget would turn the box inside out: width 10 with inset 6 would run
    // from 6 to 4. It shrinks to a single point instead.
    if (2 * inset > width || 2 * inset > height)
        box = Math::Rectangle(inset, inset, inset, inset);

    const bool multiline = IsMultiline();
    float size = text.font.size;
    // A size of 0 asks for an automatic one. A single-line box 16 high gives about 11.3; a
    // multiline box 300 high gives 18.75, and one 100 high gives 12, since 100 / 16 = 6.25 is
    // below the minimum.
    if (!(size > 0)) {
        const float boxHeight = std::fabs(box.y2 - box.y1);
        size = multiline ? std::max(kTextMultilineMinimumSize, boxHeight / kTextMultilineSizeDivisor)
                         : boxHeight * kTextSingleLineSizeShare;
    }
    text.font.size = size;

    auto layout = std::make_shared<TextObject>(nullptr);
    const Math::Matrix first(1, 0, 0, 1, box.x1, box.y2 - size);
    graphics.matrix = first;
    auto line = std::make_shared<CPhrase>(layout.get(), text, graphics);
    line->SetTextMatrix(first);
    layout->Add(line);

    TextFormField* field = TextField();
    const int32_t flags = field ? field->GetFlags() : 0;
    // The text is left empty on purpose: GenerateAppearance inserts it once the limit is known.
    Configure(std::u16string(), box, multiline, GetQuadding(), layout);
    SetPassword((flags & kFieldFlagPassword) != 0);
    SetComb((flags & kFieldFlagComb) != 0);

    auto marked = std::make_shared<BMCElement>("Tx");
    form.GetContent()->Add(marked);
    marked->Add(layout);
}

uint32_t TextWidgetAnnotation::GetCharIndexAtPoint(float x, float y)
{
    // The base works in the appearance's space, so the page point goes through the inverse matrix
    // first. Neither this method nor GetCharQuad is virtual: a call through a VariableText
    // reference gets the base version and its space.
    const Math::Point point = GetAppearanceToPageMatrix().GetInverse().Transform(Math::Point{x, y});
    return VariableText::GetCharIndexAtPoint(point.x, point.y);
}

Math::Tetragon TextWidgetAnnotation::GetCharQuad(uint32_t position)
{
    Math::Tetragon quad = VariableText::GetCharQuad(position);
    GetAppearanceToPageMatrix().TransformTetragon(quad);
    return quad;
}

} // namespace Core
