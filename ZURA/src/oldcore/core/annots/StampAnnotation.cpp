/*
 * Builds, loads and saves a rubber stamp whose look is either one it was given or one it draws
 * itself. A drawn look puts the frame and up to three texts into forms of their own and stacks
 * them in an outer form, which becomes the normal appearance. One flag tells the two kinds apart:
 * a redraw raises it, loading or setting an appearance lowers it, and a colour change redraws only
 * while it is up. Changing the stamp text or the author and date switch does not redraw by itself;
 * RebuildAppearance has to follow.
 */
#include "annots/StampAnnotation.h"

#include "base/CoreStrings.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "cos/IPDFFile.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Core {

namespace {

// The icon name of a stamp whose /Name is absent or no name.
constexpr char16_t kDefaultStampIcon[] = u"Draft";

// The frame's line width and its distance from the box edges, the distance
// of the inset box (which holds the texts) from the box edges, and the
// corner size as a part of the frame's height.
constexpr float kStampFrameWidth = 10.0f;
// Half the line width, so the stroke covers the band from 0 to 10 along each edge and is not cut
// off by the form's box.
constexpr float kStampFrameInset = 5.0f;
// Equal to the line width: the texts' box begins where the frame's stroke ends.
constexpr float kStampTextInset = 10.0f;
constexpr float kStampCornerRatio = 0.125f;

// The author and date line: its font size, the share of the inset box's
// height it may take (and that the stamp text leaves it), and its distance
// from the inset box's sides and bottom.
constexpr float kStampSmallTextSize = 16.0f;
// In an inset box 80 high the small line may take 12 and the stamp text keeps 68.
constexpr float kStampSmallTextShare = 0.15f;
constexpr float kStampSmallTextSide = 10.0f;
constexpr float kStampSmallTextBottom = 5.0f;

const char* const kStampBackgroundTag = "Dynamic Background";
const char* const kStampAuthorTag = "StampAuthor";
const char* const kStampDateTag = "StampDate";

bool StampBoxHasArea(float width, float height)
{
    // An infinite side would pass the comparison with zero, so finiteness is tested as well.
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

} // namespace

StampAnnotation::StampAnnotation(Repository* document, PredefinedAppStreamsMan* appearanceStreams)
    : MarkupAnnotation(document, kAnnotStamp), appearanceStreams_(appearanceStreams)
{
    if (document)
        textState_.font.font = document->GetDefaultFont();
    graphicsState_.fillColor = color_;
    graphicsState_.strokeColor = color_;
}

StampAnnotation::~StampAnnotation() = default;

// The colour is set while ownAppearance_ is still false, so SetColor does not draw; the one
// drawing comes last, when text, title and colour are all known.
std::shared_ptr<StampAnnotation> StampAnnotation::CreateNew(Repository* document,
    PredefinedAppStreamsMan* appearanceStreams, const Math::Rectangle& rect, const std::u16string& stampText,
    const std::u16string& title, uint32_t rgb, const std::u16string& iconName)
{
    auto stamp = std::make_shared<StampAnnotation>(document, appearanceStreams);
    stamp->SetRect(rect);
    stamp->InitNew();
    stamp->SetTitle(title);
    stamp->SetIconName(iconName);
    stamp->stampText_ = stampText;
    stamp->SetColor(rgb);
    stamp->RebuildAppearance();
    return stamp;
}

// Members are assigned directly rather than through setters such as SetIconName, which would mark
// the stamp modified. A missing /Subtype is accepted; only a different name is refused, and by
// then the base has already read its entries.
bool StampAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();
    if (auto* subtype = PDFObjectCast<PDFObjectName>(ResolveObject(dictionary->Get("Subtype"), file))) {
        if (subtype->GetValue() != "Stamp")
            return false;
    }
    // The icon name is its own entry; /NM (the annotation's name) stays as
    // the base read it. A /Name that is no name counts as absent.
    if (PDFObjectName* name = GetNameObject(dictionary->Get("Name"), file))
        iconName_ = AnsiToWString(name->GetValue());
    else
        iconName_ = kDefaultStampIcon;
    graphicsState_.fillColor = color_;
    graphicsState_.strokeColor = color_;
    // From here UpdateAppearance and SetColor leave the loaded appearance alone until
    // RebuildAppearance is called.
    ownAppearance_ = false;
    return true;
}

std::unique_ptr<PDFObject> StampAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    SaveWithPopup(collector, parent, [this](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>("Stamp"));
        // No /Name is put for an empty icon name, and a stamp without that entry loads as "Draft".
        if (!iconName_.empty())
            dictionary.Put("Name", std::make_unique<PDFObjectName>(WStringToAnsi(iconName_)));
    });
    return nullptr;
}

void StampAnnotation::SetAppearance(std::shared_ptr<RasterImage> appearance, int32_t mode, const std::string& state)
{
    switch (mode) {
    case kAppearanceNormal: appearance_.SetNormal(state, std::move(appearance)); break;
    case kAppearanceRollover: appearance_.SetRollover(state, std::move(appearance)); break;
    case kAppearanceDown: appearance_.SetDown(state, std::move(appearance)); break;
    default: return;
    }
    // The argument was moved into the map above, so the element is read back from there.
    std::shared_ptr<RasterImage> stored = mode == kAppearanceNormal ? appearance_.GetNormal(state)
        : mode == kAppearanceRollover                               ? appearance_.GetRollover(state)
                                                                    : appearance_.GetDown(state);
    SetCurrentAppearance(stored);
    // The given appearance is kept as it is, not rebuilt on a colour change.
    ownAppearance_ = false;
    // An element without a fill colour leaves the stamp's colour.
    std::shared_ptr<Color> color = stored ? stored->GetGraphicsState().fillColor : nullptr;
    if (!color)
        color = color_;
    SetColorObject(color);
    graphicsState_.fillColor = color_;
    graphicsState_.strokeColor = color_;
    if (std::shared_ptr<PopupAnnotation> popup = OwnPopup())
        popup->SetColorObject(color_);
}

void StampAnnotation::SetColor(uint32_t rgb)
{
    // The colour is set before the built appearance (if any) is drawn again.
    const bool own = ownAppearance_;
    // With the flag down, an UpdateAppearance call made during the base setter returns at once,
    // which leaves a single redraw at the end, after graphicsState_ has the new colour.
    ownAppearance_ = false;
    MarkupAnnotation::SetColor(rgb);
    graphicsState_.fillColor = GetColor();
    graphicsState_.strokeColor = GetColor();
    ownAppearance_ = own;
    if (own)
        RebuildAppearance();
}

void StampAnnotation::UpdateAppearance()
{
    if (!ownAppearance_)
        return;
    // The texts are drawn with graphicsState_, while the frame asks GetColor() directly; without
    // this copy the two could differ in colour.
    graphicsState_.fillColor = GetColor();
    graphicsState_.strokeColor = GetColor();
    RebuildAppearance();
}

void StampAnnotation::SetIconName(const std::u16string& name)
{
    iconName_ = name;
    modified_ = true;
}

// Stores the element directly, because SetAppearance would lower ownAppearance_ and take the
// stamp's colour from the element's fill colour.
void StampAnnotation::RebuildAppearance()
{
    std::shared_ptr<RasterImage> appearance = BuildAppearance();
    SetCurrentAppearance(appearance);
    appearance_.SetNormal(std::string(), appearance);
    ownAppearance_ = true;
    modified_ = true;
}

std::shared_ptr<XObjectForm> StampAnnotation::NewForm(const Math::Rectangle& bbox, bool isolated) const
{
    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(bbox);
    form->SetMatrix(Math::Matrix());
    form->SetContent(std::make_shared<PageElementSequence>());
    // Without a repository the form is left without resources of its own.
    if (document_)
        form->SetResources(std::make_shared<PageRepository>(*document_));
    if (isolated)
        form->SetTransparencyGroup(true, false, nullptr);
    return form;
}

std::shared_ptr<RasterImage> StampAnnotation::BuildAppearance() const
{
    // The absolute values accept corners in either order: x from 250 to 50 still gives a width of
    // 200. Only the size is used, as the form's own space starts at 0, 0.
    const float W = std::fabs(rect_.x2 - rect_.x1);
    const float H = std::fabs(rect_.y2 - rect_.y1);
    CElement_Graphics_State placement;
    placement.strokeAlpha = graphicsState_.strokeAlpha;
    placement.fillAlpha = graphicsState_.fillAlpha;
    if (!StampBoxHasArea(W, H)) {
        // Nothing to draw in: an empty form, with no number that is not
        // finite in its box.
        const bool finite = std::isfinite(W) && std::isfinite(H);
        std::shared_ptr<XObjectForm> empty = NewForm(Math::Rectangle(0, 0, finite ? W : 0, finite ? H : 0), true);
        return std::make_shared<RasterImage>(std::string(), placement, std::move(empty));
    }

    std::shared_ptr<XObjectForm> background = BuildBackground(W, H);
    // A 200 x 100 stamp gives the box 10, 10, 190, 90. At 20 or less on either side there is no
    // room, and the text forms stay empty.
    const Math::Rectangle inset(kStampTextInset, kStampTextInset, W - kStampTextInset, H - kStampTextInset);
    // The texts need an inset box that is not turned inside out.
    const bool roomForText = inset.x2 > inset.x1 && inset.y2 > inset.y1;

    std::shared_ptr<XObjectForm> textForm = NewForm(inset, true);
    if (roomForText && !stampText_.empty())
        DrawTextPart(*textForm, stampText_, TextPart::Stamp);

    std::shared_ptr<XObjectForm> stamp = NewForm(background->GetFormBBox(), false);
    // The order of adding is the painting order, so the texts lie over the background.
    PageElementSequence& content = *stamp->GetContent();
    content.Add(std::make_shared<RasterImage>(std::string(), placement, background));
    content.Add(std::make_shared<RasterImage>(std::string(), placement, textForm));

    const std::u16string title = GetTitle();
    if (showAuthorAndDate_ && !title.empty()) {
        std::shared_ptr<XObjectForm> author = NewForm(inset, true);
        if (roomForText)
            DrawTextPart(*author, title, TextPart::Author);
        // The tagged part is added even when there was no room to draw, so it then holds an empty
        // form.
        auto marked = std::make_shared<BMCElement>(kStampAuthorTag);
        marked->Add(std::make_shared<RasterImage>(std::string(), placement, std::move(author)));
        content.Add(std::move(marked));
    }
    if (std::shared_ptr<PDFDate> created = GetCreationDate(); showAuthorAndDate_ && created) {
        std::shared_ptr<XObjectForm> date = NewForm(inset, true);
        if (roomForText) {
            const std::string text = created->ToDisplayString();
            // Each char becomes one UTF-16 unit, so the display string has to be plain ASCII.
            DrawTextPart(*date, std::u16string(text.begin(), text.end()), TextPart::Date);
        }
        auto marked = std::make_shared<BMCElement>(kStampDateTag);
        marked->Add(std::make_shared<RasterImage>(std::string(), placement, std::move(date)));
        content.Add(std::move(marked));
    }
    stamp->SetTransparencyGroup(true, false, nullptr);
    return std::make_shared<RasterImage>(std::string(), placement, std::move(stamp));
}

std::shared_ptr<XObjectForm> StampAnnotation::BuildBackground(float width, float height) const
{
    CElement_Graphics_State state;
    state.lineWidth = kStampFrameWidth;
    state.strokeColor = GetColor();
    state.fillColor = GetColor();
    state.strokeAlpha = graphicsState_.strokeAlpha;

    auto frame = std::make_shared<VectorImage>(state);
    frame->paintOperator = VectorImage::Stroke;
    const float L = kStampFrameInset, R = width - kStampFrameInset;
    const float B = kStampFrameInset, T = height - kStampFrameInset;
    // The corner size follows the height alone. For 200 x 100 the frame runs from 5 to 195 and 5
    // to 95, so r is 90 * 0.125 = 11.25. In a box lower than 10, T falls below B, and the absolute
    // value keeps r positive.
    const float r = std::fabs(T - B) * kStampCornerRatio;
    frame->MoveTo(L, T - r);
    // The first control point is the current point and the second is the frame's corner, which
    // pulls the curve towards that corner; the other three corners work alike.
    frame->CurveTo(L, T - r, L, T, L + r, T);
    frame->LineTo(R - r, T);
    frame->CurveTo(R - r, T, R, T, R, T - r);
    frame->LineTo(R, B + r);
    frame->CurveTo(R, B + r, R, B, R - r, B);
    frame->LineTo(L + r, B);
    frame->CurveTo(L + r, B, L, B, L, B + r);
    frame->LineTo(L, T - r);
    frame->ClosePath();

    auto marked = std::make_shared<BMCElement>(kStampBackgroundTag);
    marked->Add(std::move(frame));
    std::shared_ptr<XObjectForm> background = NewForm(Math::Rectangle(0, 0, width, height), true);
    background->GetContent()->Add(std::move(marked));
    return background;
}

// Lays the text out at the origin, shrinks it if it exceeds its share of the box, then moves it
// into place. The form gains nothing when no symbol results.
void StampAnnotation::DrawTextPart(XObjectForm& form, const std::u16string& text, TextPart part) const
{
    const Math::Rectangle& box = form.GetFormBBox();
    const float x0 = box.x1, y0 = box.y1, x1 = box.x2;
    const float Wb = std::fabs(box.x2 - box.x1);
    const float Hb = std::fabs(box.y2 - box.y1);

    // A copy, so that the size chosen for this part does not reach textState_ and the next
    // drawing.
    CText_State textState = textState_;
    float share = kStampSmallTextShare;
    if (part == TextPart::Stamp) {
        // Size 0 means fit to the box: layout starts at the box height and is shrunk below. A size
        // set by the caller is shrunk too when it does not fit, but never enlarged.
        if (textState.font.size == 0)
            textState.font.size = Hb;
        share = 1.0f - (showAuthorAndDate_ && !GetTitle().empty() ? kStampSmallTextShare : 0.0f);
    } else {
        textState.font.size = kStampSmallTextSize;
    }
    CElement_Graphics_State graphicsState = graphicsState_;
    graphicsState.matrix = Math::Matrix();

    auto textObject = std::make_shared<TextObject>(nullptr);
    auto phrase = std::make_shared<CPhrase>(textObject.get(), textState, graphicsState);
    // The index is the current symbol count, so each character is appended at the end.
    for (char16_t character : text)
        phrase->InsertCharacter(static_cast<int>(phrase->GetSymbols().size()), character);
    if (phrase->GetSymbols().empty())
        return;

    Math::Rectangle bbox = phrase->GetBBox();
    float bw = bbox.x2 - bbox.x1;
    float bh = bbox.y2 - bbox.y1;
    // An empty extent would make the divisions below meaningless; such text keeps its size.
    if (bw > 0 && bh > 0) {
        // The tighter side decides. Text measuring 300 x 90 in a 180 x 80 box with share 0.85
        // gives min(0.6, 68 / 90), so it shrinks by 0.6 to 180 x 54.
        const float s = std::min(Wb / bw, share * Hb / bh);
        if (s < 1) {
            const Math::Matrix scale(s, 0, 0, s, 0, 0);
            phrase->GetMatrix() = phrase->GetMatrix() * scale;
            phrase->GetTextMatrix() = phrase->GetTextMatrix() * scale;
            // The placement below needs the extents after scaling.
            bbox = phrase->GetBBox();
            bw = bbox.x2 - bbox.x1;
            bh = bbox.y2 - bbox.y1;
        }
    }
    float e = 0, f = 0;
    switch (part) {
    case TextPart::Stamp:
        // Centred in the part of the box above the author and date line,
        // so that text fitted to that part's height stays inside the box.
        e = (Wb - bw) * 0.5f + x0;
        // Subtracting bbox.y1 puts the bottom of the text, not its origin, at the computed height.
        // With y0 = 10, Hb = 80, share 0.85 and bh = 54 the bottom lies at 7 + 10 + 12 = 29 and
        // the top at 83, within the band from 22 to 90.
        f = (Hb * share - bh) * 0.5f + y0 + Hb * (1.0f - share) - bbox.y1;
        break;
    case TextPart::Author:
        e = x0 + kStampSmallTextSide;
        f = y0 + kStampSmallTextBottom;
        break;
    case TextPart::Date:
        // Placed from the right side by the scaled width: with x1 = 190 and bw = 60 the text
        // starts at 120.
        e = x1 - bw - kStampSmallTextSide;
        f = y0 + kStampSmallTextBottom;
        break;
    }
    // Both matrices get the same offset, as they got the same scale; changing only one would let
    // them disagree.
    phrase->GetMatrix().e = e;
    phrase->GetMatrix().f = f;
    phrase->GetTextMatrix().e = e;
    phrase->GetTextMatrix().f = f;
    textObject->Add(phrase);
    form.GetContent()->Add(std::move(textObject));
}

} // namespace Core
