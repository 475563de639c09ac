/*
 * Draws the appearance of a signature field's widget: centred lines naming the signer and date at
 * the bottom of the box, and an icon scaled to fit the room that remains. The text comes from the
 * certificate and date held by the field, which the widget reaches through a weak pointer and
 * which may be absent. GenerateAppearance insets the box, then passes it to the text step and the
 * icon step in that order, because the text step raises the bottom edge of the box. Loading also
 * hides the border of an unsigned field without marking the file as changed.
 */
#include "forms/SignatureWidgetAnnotation.h"

#include "base/Matrix.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "file/SignatureByteRanges.h"
#include "fonts/FontResource.h"
#include "forms/SignatureFormField.h"
#include "graphics/XObject.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Core {

namespace {

// The size of the signer text when the default appearance sets none.
constexpr float kSignerTextDefaultSize = 12.0f;
// Space kept between the signer text and the icon above it.
constexpr float kSignerTextGap = 3.0f;

// A phrase of the text object showing the line with its baseline start at
// (x, y).
std::shared_ptr<CPhrase> MakeSignerLine(TextObject& owner, const std::u16string& line, const CText_State& state,
    const CElement_Graphics_State& graphics, float x, float y)
{
    // The matrix only moves the phrase to (x, y); the size of the text comes from the text state.
    auto phrase = std::make_shared<CPhrase>(&owner, Math::Matrix(1, 0, 0, 1, x, y), state, graphics);
    // The current symbol count is used as the index, so each character goes in at the end.
    for (char16_t character : line)
        phrase->InsertCharacter(static_cast<int>(phrase->GetSymbols().size()), character);
    return phrase;
}

std::vector<std::u16string> SplitSignerLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    // The test allows start to equal the size, so empty text gives one empty line and a trailing
    // line break gives an empty last line. The result is never empty, which DrawSignerText relies
    // on when it takes size() - 1.
    while (start <= text.size()) {
        const size_t end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

} // namespace

SignatureWidgetAnnotation::SignatureWidgetAnnotation(Repository* document, CPDF_Root* catalog)
    : WidgetAnnotation(document, catalog)
{
}

SignatureWidgetAnnotation::SignatureWidgetAnnotation(Repository* document, CPDF_Root* catalog,
    const Math::Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetRect(rect);
}

SignatureWidgetAnnotation::~SignatureWidgetAnnotation() = default;

std::shared_ptr<SignatureFormField> SignatureWidgetAnnotation::GetSignatureField() const
{
    // The field is held weakly and may be gone. The kind is checked before the static cast, which
    // does no check of its own.
    std::shared_ptr<FormField> field = field_.lock();
    if (!field || field->GetKind() != kFieldSignature)
        return nullptr;
    return std::static_pointer_cast<SignatureFormField>(field);
}

bool SignatureWidgetAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!WidgetAnnotation::LoadDictionary(dictionary, reference))
        return false;
    std::shared_ptr<SignatureFormField> field = GetSignatureField();
    if (field && !field->IsSigned() && GetEffectiveBorderWidth() != 0) {
        // Shown without a border, but not a change of the file by itself.
        const bool modified = modified_;
        SetBorderWidth(0);
        modified_ = modified;
    }
    FinishLoading();
    return true;
}

std::u16string SignatureWidgetAnnotation::BuildSignerText() const
{
    std::shared_ptr<SignatureFormField> field = GetSignatureField();
    std::shared_ptr<ISignCertificate> certificate = field ? field->GetCertificate() : nullptr;
    if (!certificate)
        return {};
    // The line break is the separator SplitSignerLines looks for, so this yields two lines unless
    // the name itself holds a break. Asking for the date sets it to now when the field has none.
    return u"Signed by: " + GetSignerCommonName(certificate) + u"\r\nDate: " + field->GetSigningDateText();
}

void SignatureWidgetAnnotation::GenerateAppearance()
{
    std::shared_ptr<RasterImage> element = CreateAppearanceForm(appearance_.GetNormal(std::string()));
    currentAppearance_ = element;
    std::shared_ptr<XObjectForm> form = CurrentForm();
    if (form) {
        Math::Rectangle box = GetAppearanceBBox();
        // One unit more than the border keeps the content off the border line. With a border of 1
        // the inset is 2, and a box from 0 to 100 becomes 2 to 98.
        const float inset = GetEffectiveBorderWidth() + 1;
        box.x1 += inset;
        box.x2 -= inset;
        // The box may have its y values in either order; the inset has to move both edges inward
        // in each case.
        if (box.y1 <= box.y2) {
            box.y1 += inset;
            box.y2 -= inset;
        } else {
            box.y1 -= inset;
            box.y2 += inset;
        }
        // Must run before the icon is drawn: it takes box by reference and moves its bottom edge
        // above the text.
        if (showText_)
            DrawSignerText(box, *form);
        if (normalIcon_)
            DrawSignatureIcon(box, *form, normalIcon_);
    }
    appearance_.SetNormal(std::string(), element);
}

void SignatureWidgetAnnotation::DrawSignerText(Math::Rectangle& box, XObjectForm& form)
{
    const std::u16string text = BuildSignerText();
    // Without a certificate there is no text and box stays as it was, so the icon gets all of it.
    if (text.empty())
        return;
    CText_State state = textState_;
    // Written as a negated comparison so that zero, negative and NaN sizes all take the default.
    if (!(state.font.size > 0))
        state.font.size = kSignerTextDefaultSize;
    if (!state.font.font && document_) {
        state.font.font = document_->GetDefaultFont();
        state.font.resourceName.clear();
    }
    if (!state.font.font)
        return;
    // Works on a copy: the widget's own matrix and clip are dropped because the lines are placed
    // in the coordinates of the form.
    CElement_Graphics_State graphics = textGraphicsState_;
    graphics.matrix = Math::Matrix();
    graphics.clip.reset();

    const float size = state.font.size;
    // The font's ascent and descent are fractions of the size, with descent below zero. A font
    // that gives no usable values gets 0.8 and -0.2 of the size.
    const float ascent = state.font.font->GetAscent() > 0 ? state.font.font->GetAscent() * size : 0.8f * size;
    const float descent = state.font.font->GetDescent() < 0 ? state.font.font->GetDescent() * size : -0.2f * size;
    const std::vector<std::u16string> lines = SplitSignerLines(text);
    const float width = box.x2 - box.x1;

    // The lines stand one size apart; the last one's descent rests on the
    // box's bottom edge.
    auto textObject = std::make_shared<TextObject>(nullptr);
    // With size 12, a bottom edge at 2 and the fallback descent of -2.4, the last baseline is 4.4
    // and the first of two lines sits at 16.4.
    const float lastBaseline = box.y1 - descent;
    const float firstBaseline = lastBaseline + size * static_cast<float>(lines.size() - 1);
    float baseline = firstBaseline;
    for (const std::u16string& line : lines) {
        // Each line is built twice: once at the origin to learn its width, then at the x that
        // centres it. A line wider than the box starts left of the box by half the excess.
        std::shared_ptr<CPhrase> measured = MakeSignerLine(*textObject, line, state, graphics, 0, 0);
        const Math::Rectangle extent = measured->GetBBox();
        const float lineWidth = line.empty() ? 0 : std::fabs(extent.x2 - extent.x1);
        textObject->Add(MakeSignerLine(*textObject, line, state, graphics, box.x1 + (width - lineWidth) / 2, baseline));
        baseline -= size;
    }
    // PDF viewers use the Tx marked-content tag for the variable text of a form field.
    auto marked = std::make_shared<BMCElement>("Tx");
    marked->Add(textObject);
    form.GetContent()->Add(marked);
    // The icon goes above the text.
    box.y1 = firstBaseline + ascent + kSignerTextGap;
}

void SignatureWidgetAnnotation::DrawSignatureIcon(const Math::Rectangle& box, XObjectForm& form,
    const std::shared_ptr<XObject>& icon)
{
    const Math::Rectangle iconBox = icon->GetBBox();
    const float iconWidth = std::fabs(iconBox.x2 - iconBox.x1);
    const float iconHeight = std::fabs(iconBox.y2 - iconBox.y1);
    const float boxWidth = box.x2 - box.x1;
    const float boxHeight = box.y2 - box.y1;
    // The box sides keep their sign, so text that used up the whole height leaves a height of zero
    // or less and the icon is left out. The tests also rule out division by zero below.
    if (!(iconWidth > 0) || !(iconHeight > 0) || !(boxWidth > 0) || !(boxHeight > 0))
        return;
    float scale = 0;
    float x = box.x1;
    float y = box.y1;
    // The side that fills more of the box sets the scale, and the icon is centred along the other.
    // An icon of 200 by 100 in a box of 100 by 80 compares 1.25 with 2, so the width decides:
    // scale 0.5, height 50, moved up by 15.
    if (iconHeight / boxHeight > iconWidth / boxWidth) {
        scale = boxHeight / iconHeight;
        x += (boxWidth - scale * iconWidth) / 2;
    } else {
        scale = boxWidth / iconWidth;
        y += (boxHeight - scale * iconHeight) / 2;
    }
    CElement_Graphics_State placed;
    // The same scale in both directions keeps the proportions of the icon.
    placed.matrix = Math::Matrix(scale, 0, 0, scale, x, y);
    form.GetContent()->Add(std::make_shared<RasterImage>(std::string(), placed, icon));
}

} // namespace Core
