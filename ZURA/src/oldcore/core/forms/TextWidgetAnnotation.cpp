#include "file/PDFFile.h"
#include "forms//TextWidgetAnnotation.h"

#include "annots/BorderStyle.h"
#include "base/Matrix.h"
#include "content/Clip_Objects.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "forms/TextFormField.h"
#include "graphics/Clip_Object.h"
#include "graphics/XObject.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Core {

namespace {

// The automatic font size of a single-line field: 12/17 of the box height.
constexpr float kTextSingleLineSizeShare = 0.7058823f;
// The automatic size of a multiline field: at least 12, else 1/16 of the
// box height.
constexpr float kTextMultilineMinimumSize = 12.0f;
constexpr float kTextMultilineSizeDivisor = 16.0f;

// The advance of the text in the state's font, in text space units.
float TextWidth(const std::u16string& text, const CText_State& state, const CElement_Graphics_State& graphics)
{
    if (text.empty())
        return 0;
    auto measure = std::make_shared<TextObject>(nullptr);
    CText_State unplaced = state;
    unplaced.textMatrix = Math::Matrix();
    CElement_Graphics_State at = graphics;
    at.matrix = Math::Matrix();
    CPhrase phrase(measure.get(), unplaced, at);
    for (char16_t character : text)
        phrase.InsertCharacter(static_cast<int>(phrase.GetSymbols().size()), character);
    const Math::Rectangle box = phrase.GetBBox();
    return std::fabs(box.x2 - box.x1);
}

// Splits the text at line breaks and wraps each paragraph at spaces so that
// a line fits the width (a word longer than the width gets a line of its
// own, cut where it no longer fits).
std::vector<std::u16string> WrapText(const std::u16string& text, float width, const CText_State& state,
    const CElement_Graphics_State& graphics)
{
    std::vector<std::u16string> lines;
    std::u16string paragraph;
    const auto flush = [&](const std::u16string& source) {
        std::u16string line;
        size_t start = 0;
        while (start <= source.size()) {
            size_t end = source.find(u' ', start);
            const std::u16string word = source.substr(start, end == std::u16string::npos ? end : end - start);
            const std::u16string candidate = line.empty() ? word : line + u" " + word;
            if (!line.empty() && TextWidth(candidate, state, graphics) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
        lines.push_back(line);
    };
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            flush(paragraph);
            paragraph.clear();
            continue;
        }
        paragraph.push_back(c);
    }
    flush(paragraph);
    return lines;
}

} // namespace

TextWidgetAnnotation::TextWidgetAnnotation(Repository* document, CPDF_Root* catalog)
    : WidgetAnnotation(document, catalog)
{
}

TextWidgetAnnotation::TextWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetRect(rect);
}

TextWidgetAnnotation::~TextWidgetAnnotation() = default;

TextFormField* TextWidgetAnnotation::TextField() const
{
    return dynamic_cast<TextFormField*>(m_field.lock().get());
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
    if (TextFormField* field = TextField())
        m_text = field->GetValue();
    FinishLoading();
    return true;
}

void TextWidgetAnnotation::SetText(const std::u16string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    GenerateAppearance();
    m_modified = true;
}

void TextWidgetAnnotation::GenerateAppearance()
{
    std::shared_ptr<FormField> field = m_field.lock();
    if (TextFormField* text = TextField())
        m_text = text->GetValue();
    std::shared_ptr<RasterImage> element = CreateAppearanceForm(m_appearance.GetNormal(std::string()));
    m_currentAppearance = element;
    m_appearance.SetNormal(std::string(), element);
    if (std::shared_ptr<XObjectForm> form = CurrentForm())
        DrawText(*form);
}

void TextWidgetAnnotation::DrawText(XObjectForm& form)
{
    TextFormField* field = TextField();
    CElement_Graphics_State graphics = m_textGraphicsState;
    CText_State text = m_textState;
    graphics.matrix = Math::Matrix();
    graphics.clip.reset();
    if (!text.font.font && m_document) {
        text.font.font = m_document->GetDefaultFont();
        text.font.resourceName.clear();
    }
    if (!text.font.font)
        return;

    const Math::Rectangle bbox = GetAppearanceBBox();
    const float width = std::fabs(bbox.x2 - bbox.x1);
    const float height = std::fabs(bbox.y2 - bbox.y1);
    float inset = GetEffectiveBorderWidth() + 1;
    const int32_t style = GetBorderStyleKind();
    if (style == BorderStyle::Beveled || style == BorderStyle::Inset)
        inset += 1;
    Math::Rectangle box(inset, inset, width - inset, height - inset);
    if (2 * inset > width || 2 * inset > height)
        box = Math::Rectangle(inset, inset, inset, inset);
    const float boxWidth = std::max(0.0f, box.x2 - box.x1);
    const float boxHeight = std::max(0.0f, box.y2 - box.y1);

    const bool multiline = IsMultiline();
    const int32_t flags = field ? field->GetFlags() : 0;
    const bool password = (flags & kFieldFlagPassword) != 0;
    const int32_t maxLen = field ? field->GetMaxLen() : 0;
    const bool comb = (flags & kFieldFlagComb) != 0 && maxLen > 0 && !multiline && !password;
    std::u16string shown = m_text;
    if (maxLen > 0 && shown.size() > static_cast<size_t>(maxLen))
        shown.resize(static_cast<size_t>(maxLen));
    if (password)
        shown.assign(shown.size(), u'*');

    float size = text.font.size;
    const bool automatic = !(size > 0);
    if (automatic)
        size = multiline ? std::max(kTextMultilineMinimumSize, boxHeight / kTextMultilineSizeDivisor)
                         : boxHeight * kTextSingleLineSizeShare;
    text.font.size = size;
    if (automatic && !multiline && !comb) {
        // An automatic size shrinks until the line fits the box.
        const float measured = TextWidth(shown, text, graphics);
        if (measured > boxWidth && measured > 0)
            size = std::max(1.0f, size * boxWidth / measured);
        text.font.size = size;
    }

    auto clipPath = std::make_shared<VectorImage>(CElement_Graphics_State());
    clipPath->AppendRect(box.x1, box.y1, boxWidth, boxHeight);
    auto clip = std::make_shared<CClipping>();
    clip->Add(std::make_shared<CVector_Clip_Object>(clipPath));
    auto textObject = std::make_shared<TextObject>(clip);

    const float ascent = text.font.font->GetAscent();
    const float descent = text.font.font->GetDescent();
    const auto place = [&](const std::u16string& line, float x, float baseline) {
        // The element matrix, which the phrase is written with as Tm, and
        // the text matrix move together.
        CText_State state = text;
        state.textMatrix = Math::Matrix(1, 0, 0, 1, x, baseline);
        CElement_Graphics_State at = graphics;
        at.matrix = state.textMatrix;
        auto phrase = std::make_shared<CPhrase>(textObject.get(), state, at);
        for (char16_t character : line)
            phrase->InsertCharacter(static_cast<int>(phrase->GetSymbols().size()), character);
        textObject->Add(phrase);
    };
    const auto alignedX = [&](const std::u16string& line) {
        const float lineWidth = TextWidth(line, text, graphics);
        const int32_t quadding = GetQuadding();
        if (quadding == 1)
            return box.x1 + (boxWidth - lineWidth) / 2;
        if (quadding == 2)
            return box.x2 - lineWidth;
        return box.x1;
    };
    // A line centred vertically: the glyphs' ascent to descent span sits in
    // the middle of the box.
    const float glyphSpan = (ascent > 0 && ascent - descent > 0 ? ascent - descent : 1.0f) * size;
    const float centredBaseline =
        box.y1 + (boxHeight - glyphSpan) / 2 - (ascent > 0 ? descent * size : -0.2f * size);

    if (comb) {
        const float cell = boxWidth / static_cast<float>(maxLen);
        for (size_t i = 0; i < shown.size(); ++i) {
            const std::u16string glyph(1, shown[i]);
            const float glyphWidth = TextWidth(glyph, text, graphics);
            place(glyph, box.x1 + cell * static_cast<float>(i) + (cell - glyphWidth) / 2, centredBaseline);
        }
    } else if (multiline) {
        float baseline = box.y2 - size;
        for (const std::u16string& line : WrapText(shown, boxWidth, text, graphics)) {
            place(line, alignedX(line), baseline);
            baseline -= size;
        }
    } else {
        place(shown, alignedX(shown), centredBaseline);
    }

    auto marked = std::make_shared<BMCElement>("Tx");
    marked->Add(textObject);
    form.GetContent()->Add(marked);
}

} // namespace Core
