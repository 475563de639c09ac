/*
 * Builds the appearance streams of a button widget and moves it between its states.
 * GenerateAppearance walks stateNames_ and calls BuildStateAppearance for each, which lays out the
 * content box and passes parts of it to DrawCaptionOrMark and DrawIcon. LoadDictionary,
 * SetOnStateName and SetCaption trigger that drawing, while Toggle just picks another state from
 * those present. The kind of button comes from the flags of the owning field, so field_ has to be
 * set before anything is loaded or drawn. SetAppearanceMode then makes the stream for the mode and
 * appearanceState_ the current one.
 */
#include "forms/ButtonWidgetAnnotation.h"

#include "annots/BorderStyle.h"
#include "base/Matrix.h"
#include "base/Tetragon.h"
#include "content/Clip_Objects.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/Symbol.h"
#include "forms/ButtonFormField.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Core {

namespace {

const std::string kButtonOffState = "Off";
// ZapfDingbats codes of the default marks: a check mark for check boxes,
// a filled circle for radio buttons.
constexpr char kButtonCheckMark = 52;
constexpr char kButtonRadioMark = 108;
// Share of the box height an automatic caption size takes.
constexpr float kButtonCaptionSizeShare = 0.75f;
// A quarter of an ellipse is one cubic curve whose controls lie this share
// of the radii from its ends.
constexpr float kButtonArcControl = 0.5522848f;
// Gray levels of the two bevel colours. Beveled passes the light one first and Inset the dark one,
// so swapping them turns a raised border into a sunken one.
constexpr float kButtonBevelLight = 0.75f;
constexpr float kButtonBevelDark = 0.5f;

bool IsBeveledOrInset(const std::shared_ptr<BorderStyle>& style)
{
    return style && (style->style == BorderStyle::Beveled || style->style == BorderStyle::Inset);
}

// A clip list holding one rectangle.
std::shared_ptr<CClipping> ButtonRectClip(float x, float y, float width, float height)
{
    auto frame = std::make_shared<VectorImage>(CElement_Graphics_State());
    frame->AppendRect(x, y, width, height);
    auto clip = std::make_shared<CClipping>();
    clip->Add(std::make_shared<CVector_Clip_Object>(frame));
    return clip;
}

} // namespace

ButtonWidgetAnnotation::ButtonWidgetAnnotation(Repository* document, CPDF_Root* catalog)
    : WidgetAnnotation(document, catalog)
{
}

ButtonWidgetAnnotation::ButtonWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetRect(rect);
}

ButtonWidgetAnnotation::~ButtonWidgetAnnotation() = default;

// The field is held weakly. Once it is gone the flags read as 0, and the widget then counts as
// neither push button nor radio button, which leaves the check box behaviour.
int32_t ButtonWidgetAnnotation::FieldFlags() const
{
    std::shared_ptr<FormField> field = field_.lock();
    return field ? field->GetFlags() : 0;
}

bool ButtonWidgetAnnotation::IsPushButton() const
{
    return (FieldFlags() & kButtonFlagPushButton) != 0;
}

bool ButtonWidgetAnnotation::IsRadio() const
{
    return (FieldFlags() & kButtonFlagRadio) != 0;
}

bool ButtonWidgetAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!WidgetAnnotation::LoadDictionary(dictionary, reference))
        return false;
    // The names have to be taken before the test below, since existing streams are kept and
    // drawing happens just when /AP names no state. A push button without streams is left without
    // any here.
    stateNames_ = appearance_.GetStateNames();
    if (stateNames_.empty() && !IsPushButton()) {
        stateNames_.insert("Yes");
        stateNames_.insert(kButtonOffState);
        GenerateAppearance();
    }
    // This comes after any drawing, as it selects from the streams that exist by then.
    SetAppearanceMode(kAppearanceNormal);
    FinishLoading();
    return true;
}

void ButtonWidgetAnnotation::SetAppearanceMode(int32_t mode)
{
    // The first try may find no stream. If /AS is empty too, a check box or radio button takes Off
    // and the selection is repeated with that name; a push button repeats it with the empty name.
    // A nonempty /AS is kept even when no stream matches it.
    WidgetAnnotation::SetAppearanceMode(mode);
    if (currentAppearance_ || !appearanceState_.empty())
        return;
    if (!IsPushButton())
        appearanceState_ = kButtonOffState;
    WidgetAnnotation::SetAppearanceMode(mode);
}

std::string ButtonWidgetAnnotation::GetOnStateName() const
{
    // The set is sorted by bytes, so {Off, Yes} gives Yes, and {1, 2, Off} gives 1.
    for (const std::string& name : stateNames_) {
        if (name != kButtonOffState)
            return name;
    }
    return std::string();
}

void ButtonWidgetAnnotation::SetOnStateName(const std::string& name)
{
    stateNames_ = {kButtonOffState, name};
    // The rename comes before GenerateAppearance, which looks up the current stream by
    // appearanceState_; the old name would no longer have one. An /AS of Off or an empty one stays
    // as it is.
    if (!appearanceState_.empty() && appearanceState_ != kButtonOffState)
        appearanceState_ = name;
    GenerateAppearance();
    SetAppearanceMode(kAppearanceNormal);
}

void ButtonWidgetAnnotation::SetCaption(const std::u16string& caption)
{
    // An unchanged caption returns early, so it neither marks the widget modified nor replaces its
    // streams.
    if (caption == normalCaption_)
        return;
    normalCaption_ = caption;
    modified_ = true;
    currentAppearance_.reset();
    GenerateAppearance();
}

void ButtonWidgetAnnotation::Toggle()
{
    if (!IsPushButton() && !stateNames_.empty()) {
        // An /AS that is not among the names starts at the first one, and the end wraps round.
        // With {Off, Yes} a check box goes Off, Yes, Off; a radio button at Yes wraps to Off,
        // skips it and stays at Yes.
        auto next = stateNames_.find(appearanceState_);
        next = next == stateNames_.end() ? stateNames_.begin() : std::next(next);
        if (next == stateNames_.end())
            next = stateNames_.begin();
        if ((FieldFlags() & (kButtonFlagRadio | kButtonFlagNoToggleToOff)) != 0) {
            // Off is skipped; a widget whose only state is Off has no state
            // to move to and keeps its /AS (the walk stops after one turn).
            for (size_t steps = 0; *next == kButtonOffState && steps < stateNames_.size(); ++steps) {
                if (++next == stateNames_.end())
                    next = stateNames_.begin();
            }
        }
        // Off is refused here a second time, because the loop above can end on it when it is the
        // sole state.
        if (*next != kButtonOffState || (FieldFlags() & (kButtonFlagRadio | kButtonFlagNoToggleToOff)) == 0) {
            appearanceState_ = *next;
            modified_ = true;
        }
    }
    // Runs for push buttons too, and selects the stream that belongs to the possibly changed /AS.
    SetAppearanceMode(GetAppearanceMode());
}

// Replaces the streams of /AP for each state in stateNames_. The normal one is drawn in any
// highlight mode, the others just for push and toggle. Names survive the clearing because they are
// held in stateNames_, not read from appearance_.
void ButtonWidgetAnnotation::GenerateAppearance()
{
    // Without its field the button kind is unknown, so the existing streams are left untouched
    // rather than cleared.
    if (field_.expired())
        return;
    // A push button has one unnamed state; without this entry the loop below would have nothing to
    // draw.
    if (IsPushButton() && stateNames_.empty())
        stateNames_.insert(std::string());
    appearance_.Clear();
    const std::set<std::string> names = stateNames_;
    for (const std::string& state : names) {
        appearance_.SetNormal(state, BuildStateAppearance(state, normalCaption_, normalIcon_));
        if (highlightMode_ != kHighlightPush && highlightMode_ != kHighlightToggle)
            continue;
        // Captions fall back step by step: the rollover one to the normal one, and the down one to
        // whatever the rollover used. With normal A, rollover B and no down caption, the pressed
        // look shows B.
        std::u16string caption = rolloverCaption_.empty() ? normalCaption_ : rolloverCaption_;
        appearance_.SetRollover(state, BuildStateAppearance(state, caption, rolloverIcon_));
        if (!downCaption_.empty())
            caption = downCaption_;
        // With any other border style, or none, no down appearance is set.
        if (IsBeveledOrInset(borderStyle_)) {
            // The pressed look: a beveled border drawn as inset and the
            // reverse, for this one appearance.
            const int32_t style = borderStyle_->style;
            borderStyle_->style = style == BorderStyle::Beveled ? BorderStyle::Inset : BorderStyle::Beveled;
            std::shared_ptr<RasterImage> down = BuildStateAppearance(state, caption, downIcon_);
            // The style object belongs to the widget, so the old value must be back before the
            // next state is drawn; otherwise its normal appearance would get the reversed border.
            borderStyle_->style = style;
            appearance_.SetDown(state, std::move(down));
        }
    }
    // The names are read back from what was stored, so stateNames_ and the streams agree. The
    // current stream becomes the normal one whatever the mode; a caller that needs another mode
    // selects it afterwards.
    stateNames_ = appearance_.GetStateNames();
    currentAppearance_ = appearance_.GetNormal(appearanceState_);
}

std::shared_ptr<RasterImage> ButtonWidgetAnnotation::BuildStateAppearance(const std::string& state,
    const std::u16string& caption, const std::shared_ptr<XObject>& icon)
{
    // The form is created first and content is added to it afterwards, so the caption, mark and
    // icon lie above anything the form already holds.
    std::shared_ptr<RasterImage> element = CreateAppearanceForm(nullptr);
    const std::shared_ptr<XObject>& xobject = element->GetXObject();
    auto& form = static_cast<XObjectForm&>(*xobject);

    float e = GetContentInset();
    const Math::Rectangle bbox = GetAppearanceBBox();
    const float W = std::fabs(bbox.x2 - bbox.x1);
    const float H = std::fabs(bbox.y2 - bbox.y1);
    // The inset is limited to half of each side, so the content box may shrink to nothing but
    // never turns inside out. With H = 10 and an inset of 6, e becomes 5 and h is 0.
    if (2 * e > H)
        e = H / 2;
    if (2 * e > W)
        e = W / 2;
    const Math::Rectangle content(e, e, W - e, H - e);
    const float w = W - 2 * e;
    const float h = H - 2 * e;

    // Icons belong to push buttons. Without one, the caption or mark gets the whole content box
    // whatever captionPosition_ says.
    if (!IsPushButton() || !icon) {
        DrawCaptionOrMark(form, state, caption, content);
        return element;
    }
    // Worked example with W = 104, H = 54 and e = 2, so w = 100 and h = 50. Case 2 puts the
    // caption at y 2 to 12 and the icon above it up to 52; case 3 puts the caption at 42 to 52 and
    // the icon below. Case 4 gives the icon x 2 to 68 and the caption 68 to 102; case 5 gives the
    // caption 2 to 36 and the icon the rest. Case 6 draws the caption last, so it lies over the
    // icon.
    switch (captionPosition_) {
    case 0: DrawCaptionOrMark(form, state, caption, content); break;
    case 1: DrawIcon(form, content, icon); break;
    case 2:
        DrawIcon(form, Math::Rectangle(e, e + 0.2f * h, W - e, H - e), icon);
        DrawCaptionOrMark(form, state, caption, Math::Rectangle(e, e, W - e, e + 0.2f * h));
        break;
    case 3:
        DrawIcon(form, Math::Rectangle(e, e, W - e, H - e - 0.2f * h), icon);
        DrawCaptionOrMark(form, state, caption, Math::Rectangle(e, e + 0.8f * h, W - e, H - e));
        break;
    case 4:
        DrawIcon(form, Math::Rectangle(e, e, W - e - 0.34f * w, H - e), icon);
        DrawCaptionOrMark(form, state, caption, Math::Rectangle(e + 0.66f * w, e, W - e, H - e));
        break;
    case 5:
        DrawIcon(form, Math::Rectangle(e + 0.34f * w, e, W - e, H - e), icon);
        DrawCaptionOrMark(form, state, caption, Math::Rectangle(e, e, W - e - 0.66f * w, H - e));
        break;
    case 6:
        DrawIcon(form, content, icon);
        DrawCaptionOrMark(form, state, caption, content);
        break;
    default: break;
    }
    return element;
}

void ButtonWidgetAnnotation::DrawCaptionOrMark(XObjectForm& form, const std::string& state,
    const std::u16string& caption, const Math::Rectangle& box)
{
    // An unnamed state without a caption has nothing to show. A named state goes on, since it may
    // need a mark even when the caption is empty.
    if (caption.empty() && state.empty())
        return;
    CElement_Graphics_State graphics;
    CText_State text;
    GetDrawingStates(form, graphics, text);
    const float boxWidth = std::fabs(box.x2 - box.x1);
    const float boxHeight = std::fabs(box.y2 - box.y1);
    const bool push = IsPushButton();
    // A size of 0 means automatic. In a box 20 high a push button caption starts at 15 and a mark
    // at 20; either is scaled down below if it turns out too large. Writing the test as a negation
    // catches NaN as well.
    if (!(text.font.size > 0))
        text.font.size = push ? kButtonCaptionSizeShare * boxHeight : boxHeight;

    auto layout = std::make_shared<TextObject>(nullptr);
    std::shared_ptr<CPhrase> phrase;
    if (push) {
        phrase = std::make_shared<CPhrase>(layout.get(), text, graphics);
        for (char16_t c : caption)
            phrase->InsertCharacter(static_cast<int>(phrase->GetSymbols().size()), c);
    } else if (state != kButtonOffState) {
        // The mark ignores the font of the text state. The resource name and substitute flag
        // described that font, so they are reset along with it; without a ZapfDingbats font no
        // mark is drawn.
        text.font.font = document_ ? document_->GetZapfDingbatsFont() : nullptr;
        text.font.resourceName.clear();
        text.font.substitute = false;
        if (!text.font.font)
            return;
        phrase = std::make_shared<CPhrase>(layout.get(), text, graphics);
        // The low byte of the caption's first character chooses the glyph, so a caption of 8 draws
        // code 56; the rest of the caption is ignored.
        const char code = !caption.empty() ? static_cast<char>(caption[0] & 0xFF)
            : IsRadio()                    ? kButtonRadioMark
                                           : kButtonCheckMark;
        phrase->GetSymbols().emplace_back(phrase->GetTextState(), std::string(1, code));
    }
    // The Off state of a check box or radio button ends here, as no phrase was made for it; so
    // does an empty push button caption.
    if (!phrase || phrase->GetSymbols().empty())
        return;

    Math::Rectangle b = phrase->GetLocalBBox();
    const float bw = std::fabs(b.x2 - b.x1);
    const float bh = std::fabs(b.y2 - b.y1);
    // Text is shrunk but never enlarged, by one factor for both directions. A phrase of 40 by 10
    // in a box of 20 by 20 gives t = min(0.5, 2) = 0.5. Empty extents are skipped, as they would
    // divide by zero.
    if (bw > 0 && bh > 0) {
        const float t = std::min(std::fabs(boxWidth / bw), std::fabs(boxHeight / bh));
        if (t < 1) {
            const Math::Matrix scale(t, 0, 0, t, 0, 0);
            phrase->GetMatrix() = phrase->GetMatrix() * scale;
            phrase->GetTextMatrix() = phrase->GetTextMatrix() * scale;
            // The box is measured again because the centring below needs the scaled size.
            b = phrase->GetLocalBBox();
        }
    }
    const float dx = std::min(box.x1, box.x2) + (boxWidth - std::fabs(b.x2 - b.x1)) / 2;
    // The lower edge of the phrase box is usually below the baseline and has to be taken out. In a
    // box from 0 to 20, a phrase from -3 to 9 is 12 high, so dy = 4 + 3 = 7 and the phrase covers
    // 4 to 16.
    const float dy = std::min(box.y1, box.y2) + (boxHeight - std::fabs(b.y2 - b.y1)) / 2 - std::min(b.y1, b.y2);
    // Both matrices get the same offset, so that the phrase and its text stay at one place.
    for (Math::Matrix* matrix : {&phrase->GetMatrix(), &phrase->GetTextMatrix()}) {
        matrix->e = dx;
        matrix->f = dy;
    }
    layout->Add(phrase);

    const Math::Rectangle bbox = GetAppearanceBBox();
    const float W = std::fabs(bbox.x2 - bbox.x1);
    const float H = std::fabs(bbox.y2 - bbox.y1);
    const float border = GetEffectiveBorderWidth();
    // When the two borders together are wider than the box no inner area is left, and the empty
    // clip keeps the text from showing over the border.
    if (2 * border > W || 2 * border > H)
        layout->SetClip(ButtonRectClip(border, border, 0, 0));
    else
        layout->SetClip(ButtonRectClip(border, border, W - border, H - border));
    form.GetContent()->Add(layout);
}

void ButtonWidgetAnnotation::DrawIcon(XObjectForm& form, const Math::Rectangle& box,
    const std::shared_ptr<XObject>& icon)
{
    const Math::Rectangle iconBox = icon->GetBBox();
    const float iconWidth = std::fabs(iconBox.x2 - iconBox.x1);
    const float iconHeight = std::fabs(iconBox.y2 - iconBox.y1);
    const float boxWidth = std::fabs(box.x2 - box.x1);
    const float boxHeight = std::fabs(box.y2 - box.y1);
    // An icon without extent in a direction keeps the factor 1 there, which avoids a division by
    // zero.
    const float rx = iconWidth > 0 ? boxWidth / iconWidth : 1;
    const float ry = iconHeight > 0 ? boxHeight / iconHeight : 1;
    const int32_t when = iconFit_.scaleWhen;
    // A scales always, B when the icon is larger than the box in some direction, S when it is
    // smaller in some direction. Any other value leaves the icon at its own size.
    const bool scale = when == 'A' || (when == 'B' && (rx < 1 || ry < 1)) || (when == 'S' && (rx > 1 || ry > 1));
    float sx = 1, sy = 1;
    if (scale) {
        // P keeps the proportions by taking the smaller factor. An icon of 40 by 20 in a box of 20
        // by 20 has rx = 0.5 and ry = 1, so it is drawn 20 by 10; any other type stretches it to
        // fill the box.
        if (iconFit_.scaleType == 'P')
            sx = sy = std::min(rx, ry);
        else
            sx = rx, sy = ry;
    }
    const float sx1 = std::min(iconBox.x1, iconBox.x2) * sx;
    const float sy1 = std::min(iconBox.y1, iconBox.y2) * sy;
    // The scaled origin of the icon is subtracted, so an icon box that does not start at 0 still
    // lands in place. The space left over is shared out by the alignment: with 10 units free in
    // height and alignY 0.5, the icon moves up by 5.
    const float dx = std::min(box.x1, box.x2) - sx1 + (boxWidth - iconWidth * sx) * iconFit_.alignX;
    const float dy = std::min(box.y1, box.y2) - sy1 + (boxHeight - iconHeight * sy) * iconFit_.alignY;
    CElement_Graphics_State state;
    state.matrix = Math::Matrix(sx, 0, 0, sy, dx, dy);
    // The clip cuts off whatever an unscaled icon larger than the box would draw over the caption
    // or border.
    state.clip = ButtonRectClip(std::min(box.x1, box.x2), std::min(box.y1, box.y2), boxWidth, boxHeight);
    form.GetContent()->Add(std::make_shared<RasterImage>("icon", state, icon));
}

void ButtonWidgetAnnotation::DrawBackgroundAndBorder(XObjectForm& form)
{
    if (!IsRadio()) {
        WidgetAnnotation::DrawBackgroundAndBorder(form);
        return;
    }
    auto circle = std::make_shared<VectorImage>(CElement_Graphics_State());
    GraphicsParameters& state = circle->ChangeGraphicsState();
    const Math::Rectangle bbox = GetAppearanceBBox();
    const float W = std::fabs(bbox.x2 - bbox.x1);
    const float H = std::fabs(bbox.y2 - bbox.y1);
    // The returned width d is used both for the bevel and for insetting the ellipse below.
    const float d = PrepareFrame(*circle, W, H);
    PageElementSequence& content = *form.GetContent();
    // The circle is added before its path exists. That works because the content shares the
    // object, and it puts the circle beneath the bevel or underline drawn next.
    content.Add(circle);
    if (borderStyle_) {
        switch (borderStyle_->style) {
        case BorderStyle::Dashed: state.dashArray = borderStyle_->dash; break;
        case BorderStyle::Beveled:
            DrawRoundBevel(d, form, bbox, circle->GetFullGraphicsState(), Color::MakeGray(kButtonBevelLight),
                Color::MakeGray(kButtonBevelDark));
            break;
        case BorderStyle::Inset:
            DrawRoundBevel(d, form, bbox, circle->GetFullGraphicsState(), Color::MakeGray(kButtonBevelDark),
                Color::MakeGray(kButtonBevelLight));
            break;
        case BorderStyle::Underline: DrawUnderline(content, *circle, W, d); break;
        default: break;
        }
    } else if (border_) {
        state.dashArray = border_->dash;
        state.dashPhase = 0;
    }
    // The ellipse inscribed in the box inset by half the line width: four
    // quarters from the right-hand middle point, counter-clockwise.
    const float k = kButtonArcControl;
    // Half the line lies outside the path, so the radii are reduced by d / 2. With W = 20 and d =
    // 2, rx is 9 and the outer edge of the stroke reaches exactly 10, the edge of the box.
    const float rx = (W - d) / 2;
    const float ry = (H - d) / 2;
    const float cx = W / 2;
    const float cy = H / 2;
    circle->MoveTo(cx + rx, cy);
    circle->CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    circle->CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    circle->CurveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    circle->CurveTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
}

} // namespace Core
