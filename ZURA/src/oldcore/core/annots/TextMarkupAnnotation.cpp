#include "annots/TextMarkupAnnotation.h"

#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/RasterImage.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/Element_Graphics_State.h"
#include "graphics/XObject.h"
#include "navigation/PDFDate.h"
#include "resources/PageRepository.h"
#include "resources/Repository.h"

#include <array>
#include <cmath>
#include <string_view>

namespace Core {

namespace {

// The /Subtype name of each kind, also its default subject; empty for none.
std::string_view MarkupKindWord(int32_t kind)
{
    switch (kind) {
    case TextMarkupAnnotation::Highlight: return "Highlight";
    case TextMarkupAnnotation::Underline: return "Underline";
    case TextMarkupAnnotation::Squiggly: return "Squiggly";
    case TextMarkupAnnotation::StrikeOut: return "StrikeOut";
    default: return {};
    }
}

int32_t MarkupKindOfWord(std::string_view word)
{
    for (int32_t kind = TextMarkupAnnotation::Highlight; kind <= TextMarkupAnnotation::StrikeOut; ++kind) {
        if (MarkupKindWord(kind) == word)
            return kind;
    }
    return TextMarkupAnnotation::None;
}

// A highlight's sides bow out by this share of its left edge.
constexpr float kMarkupBowShare = 0.1f;
// A new annotation's rectangle grows by this share of the first
// quadrilateral's left edge.
constexpr float kMarkupMarginShare = 0.1f;
constexpr int32_t kMarkupBlendMultiply = 1;

float MarkupDistance(const Math::Point& a, const Math::Point& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The unit vector from a to b; zero when they coincide.
Math::Point MarkupUnit(const Math::Point& a, const Math::Point& b)
{
    const float length = MarkupDistance(a, b);
    if (!(length > 0) || !std::isfinite(length))
        return {0, 0};
    return {(b.x - a.x) / length, (b.y - a.y) / length};
}

bool MarkupTetragonIsFinite(const Math::Tetragon& quad)
{
    for (const Math::Point* point : {&quad.p0, &quad.p1, &quad.p2, &quad.p3}) {
        if (!std::isfinite(point->x) || !std::isfinite(point->y))
            return false;
    }
    return true;
}

// The kind's mark of one quadrilateral, already moved to the form's origin.
void AddMarkupSubpath(VectorImage& path, int32_t kind, const Math::Tetragon& quad)
{
    const Math::Point& t1 = quad.p0;
    const Math::Point& t2 = quad.p1;
    const Math::Point& t3 = quad.p2;
    const Math::Point& t4 = quad.p3;
    switch (kind) {
    case TextMarkupAnnotation::Highlight: {
        const float bow = kMarkupBowShare * MarkupDistance(t1, t2);
        const Math::Point lower = MarkupUnit(t1, t4);
        const Math::Point upper = MarkupUnit(t2, t3);
        path.MoveTo(t1.x, t1.y);
        path.CurveTo(t1.x - bow * lower.x, t1.y - bow * lower.y, t2.x - bow * upper.x, t2.y - bow * upper.y, t2.x,
            t2.y);
        path.LineTo(t3.x, t3.y);
        path.CurveTo(t3.x + bow * upper.x, t3.y + bow * upper.y, t4.x + bow * lower.x, t4.y + bow * lower.y, t4.x,
            t4.y);
        path.LineTo(t1.x, t1.y);
        path.ClosePath();
        break;
    }
    case TextMarkupAnnotation::Underline:
    case TextMarkupAnnotation::Squiggly:
        path.MoveTo(t1.x, t1.y);
        path.LineTo(t4.x, t4.y);
        break;
    case TextMarkupAnnotation::StrikeOut:
        path.MoveTo((t1.x + t2.x) / 2, (t1.y + t2.y) / 2);
        path.LineTo((t3.x + t4.x) / 2, (t3.y + t4.y) / 2);
        break;
    default: break;
    }
}

std::shared_ptr<XObjectForm> MakeMarkupForm(Repository& document, float width, float height,
    std::shared_ptr<PageElement> element)
{
    auto form = std::make_shared<XObjectForm>();
    form->SetFormBBox(Math::Rectangle(0, 0, width, height));
    form->SetResources(std::make_shared<PageRepository>(document));
    auto content = std::make_shared<PageElementSequence>();
    content->Add(std::move(element));
    form->SetContent(content);
    return form;
}

} // namespace

TextMarkupAnnotation::TextMarkupAnnotation(Repository* document)
    : MarkupAnnotation(document, kAnnotTextMarkup), quadPoints_(1)
{
}

TextMarkupAnnotation::TextMarkupAnnotation(int32_t markupKind, const Math::Rectangle& rect,
    const std::u16string& contents, const std::u16string& name, const std::u16string& title, uint32_t rgb,
    std::vector<Math::Tetragon> quadPoints, Repository* document)
    : MarkupAnnotation(document, kAnnotTextMarkup), quadPoints_(std::move(quadPoints)), markupKind_(markupKind)
{
    Math::Rectangle box = rect;
    if (!quadPoints_.empty()) {
        const float margin = kMarkupMarginShare * MarkupDistance(quadPoints_.front().p0, quadPoints_.front().p1);
        if (std::isfinite(margin)) {
            box.x1 -= margin;
            box.y1 -= margin;
            box.x2 += margin;
            box.y2 += margin;
        }
    }
    Annotation::SetRect(box);
    InitNew();
    SetContents(contents);
    SetName(name);
    PDFDate now;
    now.SetToNow();
    SetModificationDate(now);
    // A new annotation is named after its kind; a subject read from a file
    // is the user's and is kept.
    const std::string_view word = MarkupKindWord(markupKind_);
    SetSubject(std::u16string(word.begin(), word.end()));
    SetTitle(title);
    SetColor(rgb);
    GenerateAppearance();
}

TextMarkupAnnotation::~TextMarkupAnnotation() = default;

bool TextMarkupAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!MarkupAnnotation::LoadDictionary(dictionary, reference))
        return false;
    IPDFFile* file = File();

    // An appearance read from the file is multiplied onto the page too.
    for (const std::shared_ptr<RasterImage>& appearance :
        {appearance_.GetNormal(), appearance_.GetRollover(), appearance_.GetDown()}) {
        if (appearance)
            appearance->ChangeGraphicsState().blendMode = kMarkupBlendMultiply;
    }

    if (PDFObjectName* subtype = GetNameObject(dictionary->Get("Subtype"), file)) {
        if (const int32_t kind = MarkupKindOfWord(subtype->GetValue()); kind != None)
            markupKind_ = kind;
    }

    // Groups of eight numbers as given in the dictionary, integers or reals;
    // a group holding anything else is skipped, a short tail dropped.
    if (auto* points = PDFObjectCast<PDFObjectArray>(dictionary->Get("QuadPoints"))) {
        quadPoints_.clear();
        const size_t groups = points->GetCount() / 8;
        quadPoints_.reserve(groups);
        for (size_t group = 0; group < groups; ++group) {
            std::array<float, 8> values{};
            bool numbers = true;
            for (size_t i = 0; i < values.size() && numbers; ++i) {
                PDFObject* value = points->Get(group * 8 + i);
                numbers = value && value->IsNumber();
                if (numbers)
                    values[i] = GetNumberValue(value);
            }
            if (!numbers)
                continue;
            Math::Tetragon quad;
            quad.p1 = {values[0], values[1]};
            quad.p2 = {values[2], values[3]};
            quad.p0 = {values[4], values[5]};
            quad.p3 = {values[6], values[7]};
            quadPoints_.push_back(quad);
        }
    }
    // What was read is what the file holds: nothing to write back yet.
    modified_ = false;
    return true;
}

std::unique_ptr<PDFObject> TextMarkupAnnotation::Save(PDFObjectArray* collector, const PDFObjectReference* parent)
{
    const std::string_view word = MarkupKindWord(markupKind_);
    if (word.empty())
        return nullptr;
    SaveWithPopup(collector, parent, [this, word](PDFObjectDictionary& dictionary) {
        dictionary.Put("Subtype", std::make_unique<PDFObjectName>(word));
        std::vector<float> values;
        values.reserve(quadPoints_.size() * 8);
        for (const Math::Tetragon& quad : quadPoints_) {
            for (const Math::Point* point : {&quad.p1, &quad.p2, &quad.p0, &quad.p3}) {
                values.push_back(point->x);
                values.push_back(point->y);
            }
        }
        dictionary.Put("QuadPoints", PDFObjectArray::OfReals(values));
    });
    return nullptr;
}

void TextMarkupAnnotation::SetQuadPoints(std::vector<Math::Tetragon> quadPoints)
{
    quadPoints_ = std::move(quadPoints);
    modified_ = true;
}

void TextMarkupAnnotation::GenerateAppearance()
{
    if (MarkupKindWord(markupKind_).empty() || !document_ || quadPoints_.empty())
        return;
    // Without a colour the mark is transparent: a default black highlight
    // multiplied onto the page would hide the text it marks.
    if (!GetColor())
        return;
    const float x0 = rect_.x1;
    const float y0 = rect_.y1;
    const float width = rect_.x2 - rect_.x1;
    const float height = rect_.y2 - rect_.y1;
    // A rectangle without area shows nothing; no form is built for it.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return;

    CElement_Graphics_State state;
    state.strokeAlpha = GetOpacity();
    state.fillAlpha = GetOpacity();
    const bool highlight = markupKind_ == Highlight;
    if (highlight) {
        state.fillColor = GetColor();
        state.blendMode = kMarkupBlendMultiply;
    } else {
        state.strokeColor = GetColor();
        state.lineWidth = 1.0f;
    }

    auto path = std::make_shared<VectorImage>(state);
    path->paintOperator = highlight ? VectorImage::Fill : VectorImage::Stroke;
    for (const Math::Tetragon& held : quadPoints_) {
        Math::Tetragon quad = held;
        for (Math::Point* point : {&quad.p0, &quad.p1, &quad.p2, &quad.p3}) {
            point->x -= x0;
            point->y -= y0;
        }
        if (MarkupTetragonIsFinite(quad))
            AddMarkupSubpath(*path, markupKind_, quad);
    }

    // The mark is an isolated knockout group placed with the kind's state,
    // so that a highlight multiplies its colour onto the page as one layer.
    std::shared_ptr<XObjectForm> inner = MakeMarkupForm(*document_, width, height, path);
    inner->SetTransparencyGroup(true, true, nullptr);
    std::shared_ptr<XObjectForm> outer =
        MakeMarkupForm(*document_, width, height, std::make_shared<RasterImage>(std::string(), state, inner));
    auto image = std::make_shared<RasterImage>(std::string(), CElement_Graphics_State(), std::move(outer));
    SetCurrentAppearance(image);
    appearance_.SetNormal(image);
}

} // namespace Core
