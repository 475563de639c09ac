// How a widget draws: the appearance form with the rotation's BBox and
// Matrix, the background and border of each border style, the bevels, and
// the default appearance read into and written back from the text states.
#include "platform/IgnoreError.h"
#include "file/PDFFile.h"
#include "forms/WidgetAnnotation.h"

#include "annots/BevelDrawing.h"
#include "annots/BorderStyle.h"
#include "base/Core_Exception.h"
#include "base/Tetragon.h"
#include "content/ContentStreamException.h"
#include "content/ContentStreamLexer.h"
#include "content/ContentStreamParser.h"
#include "content/PageElementSequence.h"
#include "content/PageElementSequenceBuilder.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/OutputBuffer.h"
#include "fonts/FontResource.h"
#include "forms/AcroForm.h"
#include "forms/FormField.h"
#include "graphics/Color.h"
#include "graphics/WrittenState.h"
#include "graphics/XObject.h"
#include "resources/PageRepository.h"
#include "resources/Resource.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Core {

namespace {

// The two grays of the bevel bands. A beveled border hands them over light first, an inset one
// dark first, so the same drawing code makes the box look raised or sunken.
constexpr float kWidgetBevelLight = 0.75f;
constexpr float kWidgetBevelDark = 0.5f;

// Turns counterclockwise about the origin for positive degrees: 90 gives (0, 1, -1, 0), which
// takes the point (100, 20) to (-20, 100).
Math::Matrix WidgetRotationMatrix(int32_t degrees)
{
    float sine = 0, cosine = 1;
    Math::GetSinCos(static_cast<float>(degrees), sine, cosine);
    return Math::Matrix(cosine, sine, -sine, cosine, 0, 0);
}

// The bounding box of the rectangle mapped by the matrix.
Math::Rectangle WidgetMappedBox(const Math::Matrix& matrix, const Math::Rectangle& rect)
{
    // All four corners are mapped, not just two opposite ones, because at an angle such as 45
    // degrees the extremes lie on different corners.
    Math::Tetragon corners(rect);
    matrix.TransformTetragon(corners);
    return corners.GetBoundingRect();
}

// The absolute value makes the size independent of which corner a rectangle names first.
float WidgetBoxWidth(const Math::Rectangle& box)
{
    return std::fabs(box.x2 - box.x1);
}

float WidgetBoxHeight(const Math::Rectangle& box)
{
    return std::fabs(box.y2 - box.y1);
}

// The name of the last "/Name size Tf" of a default appearance string.
std::string LastSelectedFontName(const std::string& appearance)
{
    // Splits at white space and also before each slash, so "0 g/Helv 12 Tf" gives "0", "g",
    // "/Helv", "12", "Tf". The space added to the input flushes the last token, which would
    // otherwise be lost.
    std::vector<std::string> tokens;
    std::string token;
    for (char c : appearance + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/') {
            if (!token.empty())
                tokens.push_back(token);
            token = c == '/' ? std::string("/") : std::string();
            continue;
        }
        token += c;
    }
    std::string name;
    // Starts at 2 so that the name two tokens before Tf exists, and runs to the end because a
    // later Tf replaces an earlier one. For "/Helv 12 Tf 0 g" the result is "Helv"; without a Tf
    // it is empty.
    for (size_t i = 2; i < tokens.size(); ++i) {
        if (tokens[i] == "Tf" && tokens[i - 2].size() > 1 && tokens[i - 2][0] == '/')
            name = tokens[i - 2].substr(1);
    }
    return name;
}

} // namespace

Math::Matrix WidgetAnnotation::RotationMatrix(int32_t degrees)
{
    return WidgetRotationMatrix(degrees);
}

Math::Rectangle WidgetAnnotation::MappedBox(const Math::Matrix& matrix, const Math::Rectangle& rect)
{
    return WidgetMappedBox(matrix, rect);
}

void WidgetAnnotation::GetDrawingStates(XObjectForm& form, CElement_Graphics_State& graphics, CText_State& text)
{
    // Without a field or its form the load returns early and the flag stays false; the states are
    // then copied as they stand.
    if (!textAppearanceLoaded_)
        LoadTextAppearance(form.GetResources());
    graphics = textGraphicsState_;
    text = textState_;
    graphics.matrix = Math::Matrix();
    graphics.clip.reset();
    // The default font goes into the caller's copy. textState_ stays without a font, so this
    // fallback does not reach the DA written back. The old resource name is cleared because it
    // does not belong to the new font.
    if (!text.font.font && document_) {
        text.font.font = document_->GetDefaultFont();
        text.font.resourceName.clear();
    }
}

float WidgetAnnotation::GetContentInset() const
{
    // With an effective border width of 1, a solid border gives 2 and a beveled or inset one gives
    // 3, the extra unit leaving room for the bevel band.
    float inset = GetEffectiveBorderWidth() + 1;
    if (borderStyle_ && (borderStyle_->style == BorderStyle::Beveled || borderStyle_->style == BorderStyle::Inset))
        inset += 1;
    return inset;
}

Math::Rectangle WidgetAnnotation::GetAppearanceBBox() const
{
    // Just the size of the rectangle counts, not its place on the page. A widget of 100 by 20
    // turned by 90 degrees covers (-20, 0) to (0, 100), so its BBox is (0, 0) to (20, 100).
    const Math::Rectangle size(0, 0, WidgetBoxWidth(rect_), WidgetBoxHeight(rect_));
    const Math::Rectangle box = WidgetMappedBox(WidgetRotationMatrix(rotation_), size);
    return Math::Rectangle(0, 0, WidgetBoxWidth(box), WidgetBoxHeight(box));
}

Math::Matrix WidgetAnnotation::GetAppearanceMatrix() const
{
    const Math::Matrix rotation = WidgetRotationMatrix(rotation_);
    const Math::Rectangle size(0, 0, WidgetBoxWidth(rect_), WidgetBoxHeight(rect_));
    const Math::Rectangle box = WidgetMappedBox(rotation, size);
    // The rotated box moved to the origin, then the rotation: the form's
    // space is the rectangle turned back by the rotation.
    const Math::Matrix shift(1, 0, 0, 1, -std::min(box.x1, box.x2), -std::min(box.y1, box.y2));
    // The left factor applies first. For 100 by 20 at 90 degrees the shift is (20, 0), and the
    // BBox of 20 by 100 lands on (-100, 20) to (0, 40): the right size, though not at the origin.
    // GetAppearanceToPageMatrix takes up that offset.
    return shift * rotation;
}

Math::Matrix WidgetAnnotation::GetAppearanceToPageMatrix() const
{
    const float W = WidgetBoxWidth(rect_);
    const float H = WidgetBoxHeight(rect_);
    const Math::Matrix form = GetAppearanceMatrix();
    // Follows the way a PDF viewer places an appearance: map the BBox by the form's Matrix, take
    // the bounds, then fit these to the annotation rectangle.
    const Math::Rectangle placed = WidgetMappedBox(form, GetAppearanceBBox());
    const float placedWidth = WidgetBoxWidth(placed);
    const float placedHeight = WidgetBoxHeight(placed);
    const Math::Matrix toOrigin(1, 0, 0, 1, -std::min(placed.x1, placed.x2), -std::min(placed.y1, placed.y2));
    // At right angles both factors come out as 1; at 45 degrees the placed box is larger than the
    // rectangle and is scaled down. An empty box keeps the factor 1, which avoids a division by
    // zero.
    const Math::Matrix scale(placedWidth > 0 ? W / placedWidth : 1, 0, 0, placedHeight > 0 ? H / placedHeight : 1, 0,
        0);
    const Math::Matrix onPage(1, 0, 0, 1, std::min(rect_.x1, rect_.x2), std::min(rect_.y1, rect_.y2));
    // Applied from left to right. Scaling has to come after the move to the origin and before the
    // move onto the page, or it would shift the box as well.
    return form * toOrigin * scale * onPage;
}

void WidgetAnnotation::GenerateAppearance()
{
    // Looks up the appearance under the current state name; the result is stored under the same
    // name at the end, so the other states keep theirs.
    currentAppearance_ = appearance_.GetNormal(appearanceState_);
    std::shared_ptr<XObjectForm> form = CurrentForm();
    if (!currentAppearance_ || !form || form->GetReference()) {
        // A form read from the file is never drawn into: a new one is made.
        form = std::make_shared<XObjectForm>();
        form->SetContent(std::make_shared<PageElementSequence>());
        if (document_)
            form->SetResources(std::make_shared<PageRepository>(*document_));
        form->SetTransparencyGroup(true, false, nullptr);
        currentAppearance_ = std::make_shared<RasterImage>(std::string(), CElement_Graphics_State(), form);
    }
    // Content that a reused form already has is kept here, and the frame is added to it.
    // CreateAppearanceForm, by contrast, starts from an empty sequence.
    if (!form->GetContent())
        form->SetContent(std::make_shared<PageElementSequence>());
    DrawBackgroundAndBorder(*form);
    // Lets StoreDefaultAppearance write the DA from the text states, since the appearance no
    // longer comes from the file.
    appearanceGenerated_ = true;
    appearance_.SetNormal(appearanceState_, currentAppearance_);
}

std::shared_ptr<RasterImage> WidgetAnnotation::CreateAppearanceForm(const std::shared_ptr<RasterImage>& element)
{
    std::shared_ptr<XObjectForm> form;
    // A reference marks a form that belongs to the file. Only a form without one is taken over,
    // and its content is still replaced below.
    if (element && element->GetXObject() && element->GetXObject()->GetXObjectKind() == XObject::Form
        && !element->GetXObject()->GetReference()) {
        form = std::static_pointer_cast<XObjectForm>(element->GetXObject());
    } else {
        // A form read from the file keeps what the file holds: drawing
        // happens in a new one.
        form = std::make_shared<XObjectForm>();
        if (document_)
            form->SetResources(std::make_shared<PageRepository>(*document_));
        form->SetTransparencyGroup(true, false, nullptr);
    }
    form->SetContent(std::make_shared<PageElementSequence>());
    if (!form->GetResources() && document_)
        form->SetResources(std::make_shared<PageRepository>(*document_));
    // The default resources are attached before the DA is parsed, so that the font name in it can
    // be resolved through the form's own resources.
    if (std::shared_ptr<PageRepository> dr = FormResources(); dr && form->GetResources())
        form->GetResources()->Attach(false, dr);
    // Set on a reused form too, as the rectangle or the rotation may have changed since it was
    // made.
    form->SetFormBBox(GetAppearanceBBox());
    form->SetMatrix(GetAppearanceMatrix());
    if (!textAppearanceLoaded_)
        LoadTextAppearance(form->GetResources());
    DrawBackgroundAndBorder(*form);
    appearanceGenerated_ = true;
    // The new element is only returned: neither currentAppearance_ nor the stored appearances
    // change here, so the caller has to put it in place.
    return std::make_shared<RasterImage>(std::string(), CElement_Graphics_State(), form);
}

float WidgetAnnotation::PrepareFrame(VectorImage& frame, float W, float H)
{
    // Comes first because the stroke colour, the painting operator and the line width below all
    // depend on hasBorder_.
    RecomputeHasBorder();
    GraphicsParameters& state = frame.ChangeGraphicsState();
    if (hasBorder_)
        state.strokeColor = borderColor_;
    if (backgroundColor_)
        state.fillColor = backgroundColor_;
    if (hasBorder_)
        frame.paintOperator = backgroundColor_ ? VectorImage::FillStroke : VectorImage::Stroke;
    else
        frame.paintOperator = backgroundColor_ ? VectorImage::Fill : VectorImage::None;
    float d = 0;
    if (hasBorder_) {
        d = GetEffectiveBorderWidth();
        // The second test works on the width already limited by the first, so the result fits both
        // sides. In a box of 100 by 3, a width of 4 becomes 1.5 and then passes the test against
        // 100.
        if (2 * d > H)
            d = H / 2;
        if (2 * d > W)
            d = W / 2;
    }
    state.lineWidth = d;
    return d;
}

void WidgetAnnotation::DrawUnderline(PageElementSequence& content, VectorImage& frame, float W, float d)
{
    // Takes its copy of the graphics state while the frame still has the border colour and line
    // width. Setting the frame's width to 0 first would leave the line without its thickness.
    auto line = std::make_shared<VectorImage>(frame.GetFullGraphicsState());
    line->paintOperator = VectorImage::Stroke;
    // Half the width above the bottom edge, so that the stroke covers the heights from 0 to d and
    // stays inside the box.
    line->MoveTo(0, d / 2);
    line->LineTo(W, d / 2);
    content.Add(line);
    // The width of 0 makes DrawBackgroundAndBorder lay the fill over the whole box, and the new
    // operator keeps the frame from being stroked around all four sides.
    frame.ChangeGraphicsState().lineWidth = 0;
    frame.paintOperator = backgroundColor_ ? VectorImage::Fill : VectorImage::None;
}

void WidgetAnnotation::DrawBackgroundAndBorder(XObjectForm& form)
{
    auto frame = std::make_shared<VectorImage>(CElement_Graphics_State());
    GraphicsParameters& state = frame->ChangeGraphicsState();
    // Has the same size as the form's BBox, since moving a rectangle before turning it does not
    // change the size of its bounds.
    const Math::Rectangle box = WidgetMappedBox(WidgetRotationMatrix(rotation_), rect_);
    const float W = WidgetBoxWidth(box);
    const float H = WidgetBoxHeight(box);
    const float d = PrepareFrame(*frame, W, H);
    PageElementSequence& content = *form.GetContent();
    // Added first so that the bevels and the underline paint over the background. The frame's dash
    // and path are set afterwards through the shared pointer.
    content.Add(frame);

    // A border style takes precedence: the dash of the plain border counts only when there is no
    // style at all, even if that style is solid.
    if (borderStyle_) {
        switch (borderStyle_->style) {
        case BorderStyle::Dashed: state.dashArray = borderStyle_->dash; break;
        case BorderStyle::Beveled:
            DrawBevel(content, d, box, frame->GetFullGraphicsState(), Color::MakeGray(kWidgetBevelLight),
                Color::MakeGray(kWidgetBevelDark));
            break;
        case BorderStyle::Inset:
            DrawBevel(content, d, box, frame->GetFullGraphicsState(), Color::MakeGray(kWidgetBevelDark),
                Color::MakeGray(kWidgetBevelLight));
            break;
        case BorderStyle::Underline: DrawUnderline(content, *frame, W, d); break;
        default: break;
        }
    } else if (border_ && !border_->dash.empty()) {
        state.dashArray = border_->dash;
        state.dashPhase = 0;
    }
    // Read back from the state instead of using d, because an underlined border has set it to 0.
    // For a box of 100 by 20 and a width of 2 the path is (1, 1) with size 98 by 18, so the outer
    // edge of the stroke meets the box. With 0 it is the full box.
    const float drawn = state.lineWidth;
    frame->AppendRect(drawn / 2, drawn / 2, W - drawn, H - drawn);
}

void WidgetAnnotation::DrawRoundBevel(float d, XObjectForm& form, const Math::Rectangle& box,
    const CElement_Graphics_State& state, const std::shared_ptr<Color>& upper, const std::shared_ptr<Color>& lower)
{
    // A quarter of an ellipse is one cubic curve whose controls lie this
    // share of the radii from its ends, along the tangents.
    constexpr float k = 0.5522848f;
    // The two y values may come in either order, but x1 has to be the left edge, as the horizontal
    // radius is taken from x2 - x1 without sorting.
    const float top = std::max(box.y1, box.y2) - d;
    const float bottom = std::min(box.y1, box.y2) + d;
    const float rx = std::fabs((box.x2 - d) - (box.x1 + d)) / 2;
    const float ry = std::fabs(top - bottom) / 2;
    // The centre follows from the radii and d alone, so the bands lie in the form's space with its
    // corner at the origin, wherever the box is. A box of 100 by 40 with d = 2 gives radii 48 and
    // 18, centre (50, 20) and inner radii 47 and 17.
    const float cx = rx + d;
    const float cy = ry + d;
    const float ix = rx - 1;
    const float iy = ry - 1;
    PageElementSequence& content = *form.GetContent();

    auto upperBand = std::make_shared<VectorImage>(state);
    upperBand->paintOperator = VectorImage::Fill;
    upperBand->ChangeGraphicsState().fillColor = upper;
    // Runs along the outer edge from right over the top to left, steps in by one unit and returns
    // along the inner edge. Filling closes the last gap on the right, so no closing line is
    // needed. With the radii 48 and 18, the first curve goes from (98, 20) to (50, 38).
    upperBand->MoveTo(cx + rx, cy);
    upperBand->CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    upperBand->CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    upperBand->LineTo(cx - ix, cy);
    upperBand->CurveTo(cx - ix, cy + k * iy, cx - k * ix, cy + iy, cx, cy + iy);
    upperBand->CurveTo(cx + k * ix, cy + iy, cx + ix, cy + k * iy, cx + ix, cy);
    content.Add(upperBand);

    auto lowerBand = std::make_shared<VectorImage>(state);
    lowerBand->paintOperator = VectorImage::Fill;
    lowerBand->ChangeGraphicsState().fillColor = lower;
    // The mirror image, started on the inner edge at the left: under the centre to the right, one
    // unit outwards, and back along the outer edge. It meets the upper band at the height of the
    // centre.
    lowerBand->MoveTo(cx - ix, cy);
    lowerBand->CurveTo(cx - ix, cy - k * iy, cx - k * ix, cy - iy, cx, cy - iy);
    lowerBand->CurveTo(cx + k * ix, cy - iy, cx + ix, cy - k * iy, cx + ix, cy);
    lowerBand->LineTo(cx + rx, cy);
    lowerBand->CurveTo(cx + rx, cy - k * ry, cx + k * rx, cy - ry, cx, cy - ry);
    lowerBand->CurveTo(cx - k * rx, cy - ry, cx - rx, cy - k * ry, cx - rx, cy);
    content.Add(lowerBand);
}

void WidgetAnnotation::LoadTextAppearance(const std::shared_ptr<PageRepository>& resources)
{
    if (textAppearanceLoaded_)
        return;
    // Without a field or form nothing is parsed and the flag stays false, so a later call tries
    // again once the widget is attached.
    std::shared_ptr<FormField> field = field_.lock();
    AcroForm* form = field ? field->GetForm() : nullptr;
    if (!form)
        return;
    // The nearest DA wins as a whole: the widget's own, then the field's, then the form's. Entries
    // of different levels are not merged.
    std::string appearance = defaultAppearance_;
    if (appearance.empty())
        appearance = field->GetDefaultAppearance();
    if (appearance.empty())
        appearance = form->GetDefaultAppearance();
    // Makes the fonts of the default resources reachable by name. The comparison keeps the default
    // resources from being attached to themselves.
    if (resources && form->GetDefaultResources() && resources != form->GetDefaultResources())
        resources->Attach(false, form->GetDefaultResources());
    ParseDefaultAppearance(appearance, resources ? resources : form->GetDefaultResources());
    std::shared_ptr<FontResource> font = textState_.font.font;
    // A subset font may hold just the glyphs its document used, so newly typed text could lack
    // characters. If no full font is found the subset stays. The resource name is left alone
    // either way, so the DA can still select the font by it.
    if (font && font->IsSubset() && document_) {
        if (std::shared_ptr<FontResource> installed =
                document_->CreateFont(font->GetFamilyName(), font->GetStyle(), true))
            textState_.font.font = installed;
    }
    textAppearanceLoaded_ = true;
}

void WidgetAnnotation::ParseDefaultAppearance(const std::string& appearance,
    const std::shared_ptr<PageRepository>& resources)
{
    auto sequence = std::make_shared<PageElementSequence>();
    PageElementSequenceBuilder builder(sequence, resources);
    try {
        // The leading space separates the last operator from BT: "0 g" would otherwise run on as
        // "gBT". The text object added after the DA shows an empty string.
        ParseContentStream(std::make_shared<MemoryContentStream>(appearance + " BT()Tj ET"), builder);
    } catch (const ContentStream::Exception&) {
        platform::IgnoreError("a default appearance with a syntax error counts up to the error");
    }
    // Both states are replaced whole, so nothing of an earlier DA carries over; after a syntax
    // error they hold what was read before it.
    textGraphicsState_ = builder.GetGraphicsState();
    textState_ = builder.GetTextState();
    // The font keeps the name the DA selects it by, so that a DA written
    // back names it as DR does.
    if (textState_.font.font && !textState_.font.substitute)
        textState_.font.resourceName = LastSelectedFontName(appearance);
}

std::string WidgetAnnotation::BuildDefaultAppearance(const std::shared_ptr<PageRepository>& resources)
{
    CMemory_Output_Buffer out(1024);
    WrittenStateStack stack;
    stack.emplace_back(std::make_unique<CElement_Graphics_State>(), nullptr);
    // Works on copies, so building the string does not disturb the states used for drawing.
    // Position and clipping are dropped as they are not part of a default appearance.
    CElement_Graphics_State graphics = textGraphicsState_;
    graphics.matrix = Math::Matrix();
    graphics.clip.reset();
    graphics.WriteOperators(out, stack, document_ ? &document_->GetFile() : nullptr, resources);
    // The font keeps the name it was chosen under when the resources still
    // give that name a font (a DR font read back after the save emptied
    // the resources' lists); any other font is listed under a new name.
    CText_State text = textState_;
    if (text.font.font && resources) {
        const std::string& chosen = text.font.resourceName;
        std::string name;
        if (!chosen.empty() && resources->GetResource(chosen, ResourceKind::Font))
            name = chosen;
        else
            name = resources->GetResourceName(text.font.font);
        // The font object is taken out after its name is settled, so that the text state is
        // written by that name. With "Helv" chosen and still listed, the DA selects /Helv again.
        text.font.font.reset();
        text.font.substitute = false;
        text.font.resourceName = name;
    }
    WriteTextState(out, stack, text, resources);
    return out.GetString();
}

void WidgetAnnotation::StoreDefaultAppearance()
{
    // Only an appearance drawn here stands for the states; one read from
    // the file is written back as it is, DA included.
    std::shared_ptr<XObjectForm> form = CurrentForm();
    if (!textAppearanceLoaded_ || !form || !appearanceGenerated_)
        return;
    // The DA names its font as DR lists it, so the name is in /DR.
    std::shared_ptr<PageRepository> dr = FormResources();
    // Falls back to the form's own resources when there are no default resources to name the font
    // from.
    const std::string appearance = BuildDefaultAppearance(dr ? dr : form->GetResources());
    std::shared_ptr<FormField> field = field_.lock();
    // A field with a single widget holds the DA itself. The widget's copy must then be cleared,
    // because LoadTextAppearance looks at it first and an old one would hide the field's.
    if (field && field->GetWidgets().size() == 1) {
        if (field->GetDefaultAppearance() != appearance)
            field->SetDefaultAppearance(appearance);
        defaultAppearance_.clear();
    } else {
        // With several widgets each keeps its own DA, since writing it to the field would also
        // change the siblings that fall back on the field's.
        defaultAppearance_ = appearance;
    }
}

} // namespace Core
