/*
 * Draws a choice field as one editable line or as a list of options, and answers selection,
 * scrolling and hit-test queries on the result. GenerateAppearance makes a new appearance form and
 * fills it through BuildComboContent or BuildList, depending on IsCombo. Options, value and
 * quadding are read from the field on use, while the selection and the first visible item live in
 * the widget. BuildList also records the highlight box and the visible item count, so scrolling
 * into view and GetItemAtPoint depend on a build having run.
 */
#include "forms/ChoiceWidgetAnnotation.h"

#include "annots/BorderStyle.h"
#include "base/Matrix.h"
#include "base/Tetragon.h"
#include "content/Clip_Objects.h"
#include "content/GraphicsObject.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/Path_Element.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "forms/ChoiceFormField.h"
#include "graphics/Clip_Object.h"
#include "graphics/Color.h"
#include "graphics/XObject.h"
#include "resources/Repository.h"

#include <algorithm>
#include <cmath>

namespace Core {

namespace {

// The automatic size of a combo box's text: 12/17 of the text box height.
constexpr float kChoiceComboSizeShare = 0.7058823f;
// The room of a drop-down button or scroll bar: at most this, and at most
// two thirds of the width.
constexpr float kChoiceButtonWidth = 12.0f;
constexpr float kChoiceButtonShare = 1.5f;
// The item height of a list whose font size is automatic.
constexpr float kChoiceAutomaticItemHeight = 10.0f;
// A drop-down list is at most this high, and this high without items.
constexpr float kChoiceDropDownMaxHeight = 100.0f;
constexpr float kChoiceDropDownEmptyHeight = 5.0f;
// The selected item's highlight: red at 95/256 opacity.
constexpr uint32_t kChoiceHighlightRgb = 0xFF0000;
constexpr float kChoiceHighlightAlpha = 0.37109375f;

// Orders the corners first, so any two opposite corners will do. A negative inset grows the box.
// An inset above half a side would cross the corners, so the caller has to limit it.
Math::Rectangle ChoiceInsetRect(const Math::Rectangle& rect, float inset)
{
    return Math::Rectangle(std::min(rect.x1, rect.x2) + inset, std::min(rect.y1, rect.y2) + inset,
        std::max(rect.x1, rect.x2) - inset, std::max(rect.y1, rect.y2) - inset);
}

void MoveChoiceLine(CPhrase& line, float dx, float dy)
{
    for (Math::Matrix* matrix : {&line.GetMatrix(), &line.GetTextMatrix()}) {
        matrix->e += dx;
        matrix->f += dy;
    }
}

} // namespace

ChoiceWidgetAnnotation::ChoiceWidgetAnnotation(Repository* document, CPDF_Root* catalog)
    : WidgetAnnotation(document, catalog)
{
    SetFontSource(document);
}

ChoiceWidgetAnnotation::ChoiceWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect)
    : WidgetAnnotation(document, catalog)
{
    SetFontSource(document);
    SetRect(rect);
}

// The options come from the combo's own field. forcedList_ makes IsCombo false despite the field's
// Combo flag, which sends drawing to BuildList, the one place that reads sizeToItems_. No layout
// is copied, so NeedsLayout holds until an appearance is generated.
ChoiceWidgetAnnotation::ChoiceWidgetAnnotation(ChoiceWidgetAnnotation& combo, bool forcedList)
    : WidgetAnnotation(combo.document_, combo.catalog_),
      forcedList_(forcedList ? 1 : 0),
      selectedItem_(combo.selectedItem_),
      sizeToItems_(true)
{
    SetFontSource(combo.document_);
    rect_ = combo.rect_;
    field_ = combo.field_;
    borderColor_ = combo.borderColor_;
    backgroundColor_ = combo.backgroundColor_;
    borderStyle_ = std::make_shared<BorderStyle>(combo.GetEffectiveBorderWidth());
    RecomputeHasBorder();
}

ChoiceWidgetAnnotation::~ChoiceWidgetAnnotation() = default;

// Null when the field is gone or is not a choice field, and callers test for that. The pointer
// owns nothing, so use it within the call and do not store it.
ChoiceFormField* ChoiceWidgetAnnotation::ChoiceField() const
{
    return dynamic_cast<ChoiceFormField*>(field_.lock().get());
}

bool ChoiceWidgetAnnotation::IsCombo() const
{
    ChoiceFormField* field = ChoiceField();
    return forcedList_ == 0 && field && field->IsCombo();
}

bool ChoiceWidgetAnnotation::NeedsLayout() const
{
    return IsCombo() ? layout_ == nullptr : listLayout_ == nullptr;
}

uint32_t ChoiceWidgetAnnotation::GetItemCount() const
{
    ChoiceFormField* field = ChoiceField();
    return field ? static_cast<uint32_t>(field->GetOptionCount()) : 0;
}

bool ChoiceWidgetAnnotation::LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference)
{
    if (!WidgetAnnotation::LoadDictionary(dictionary, reference))
        return false;
    FinishLoading();
    return true;
}

void ChoiceWidgetAnnotation::LoadTextFromField()
{
    ChoiceFormField* field = ChoiceField();
    std::u16string text;
    if (field) {
        // The option list belongs to the field and can shrink after the selection was made, so the
        // index is checked again before use.
        if (selectedItem_ >= 0 && static_cast<size_t>(selectedItem_) < field->GetOptionCount())
            text = field->GetOption(static_cast<size_t>(selectedItem_)).displayText;
        else
            text = field->GetValue();
    }
    text_.clear();
    dirty_ = true;
    ClipToMaxLen(0, text);
}

uint32_t ChoiceWidgetAnnotation::SetText(const std::u16string& text)
{
    if (text == text_)
        return static_cast<uint32_t>(text_.size());
    if (!layout_)
        GenerateAppearance();
    text_.clear();
    dirty_ = true;
    const uint32_t end = ClipToMaxLen(0, text);
    modified_ = true;
    return end;
}

void ChoiceWidgetAnnotation::SetTopItem(int32_t index)
{
    if (index == topItem_)
        return;
    topItem_ = index;
    GenerateAppearance();
}

void ChoiceWidgetAnnotation::SelectItem(int32_t index)
{
    if (index < 0) {
        selectedItem_ = -1;
    } else {
        const auto count = static_cast<int32_t>(GetItemCount());
        selectedItem_ = count == 0 ? -1 : std::min(index, count - 1);
        // visibleItems_ is known only after a build, so scrolling waits for a list layout. With
        // top item 2 and 4 visible, selecting 7 moves the top to 7 - 4 + 1 = 4; selecting 1 moves
        // it to 1.
        if (listLayout_ && selectedItem_ != -1) {
            if (selectedItem_ < topItem_) {
                topItem_ = selectedItem_;
                GenerateAppearance();
            } else if (selectedItem_ >= topItem_ + static_cast<int32_t>(visibleItems_)) {
                topItem_ = selectedItem_ - static_cast<int32_t>(visibleItems_) + 1;
                GenerateAppearance();
            }
        }
    }
    LoadTextFromField();
    GenerateAppearance();
    modified_ = true;
}

// On a match only the selection and text change; the drawn highlight follows at the next
// GenerateAppearance. Duplicate display texts resolve to the lowest index.
void ChoiceWidgetAnnotation::SelectByValue(const std::u16string& text)
{
    ChoiceFormField* field = ChoiceField();
    const size_t count = field ? field->GetOptionCount() : 0;
    for (size_t i = 0; i < count; ++i) {
        if (field->GetOption(i).displayText == text) {
            selectedItem_ = static_cast<int32_t>(i);
            LoadTextFromField();
            return;
        }
    }
    if (IsCombo())
        SetText(text);
    // SetText raises the flag, and a value shown this way must not count as an edit.
    modified_ = false;
}

int32_t ChoiceWidgetAnnotation::GetItemAtPoint(float x, float y)
{
    if (!listLayout_)
        GenerateAppearance();
    const Math::Point point = GetAppearanceToPageMatrix().GetInverse().Transform(Math::Point{x, y});
    if (IsCombo() || !listLayout_)
        return -1;
    int32_t index = 0;
    // Children are in option order starting at topItem_, so the running index plus topItem_ gives
    // the option. Only the height is compared: a point beside a short text still hits its row.
    for (const auto& child : listLayout_->GetChildren()) {
        auto* line = dynamic_cast<const GraphicsObject*>(child.get());
        const Math::Rectangle box = line ? line->GetLocalBBox() : Math::Rectangle(0, 0, 0, 0);
        if (line && std::min(box.y1, box.y2) <= point.y && point.y <= std::max(box.y1, box.y2))
            return topItem_ + index;
        ++index;
    }
    return -1;
}

uint32_t ChoiceWidgetAnnotation::GetCharIndexAtPoint(float x, float y)
{
    const Math::Point point = GetAppearanceToPageMatrix().GetInverse().Transform(Math::Point{x, y});
    return VariableText::GetCharIndexAtPoint(point.x, point.y);
}

Math::Tetragon ChoiceWidgetAnnotation::GetCharQuad(uint32_t position)
{
    Math::Tetragon quad = VariableText::GetCharQuad(position);
    GetAppearanceToPageMatrix().TransformTetragon(quad);
    return quad;
}

void ChoiceWidgetAnnotation::GenerateAppearance()
{
    ChoiceFormField* field = ChoiceField();
    quadding_ = field ? field->GetQuadding() : 0;
    // BuildComboContent configures the layout with an empty string, so the present text is set
    // aside here and put back once the new layout exists.
    const std::u16string kept = text_;
    std::shared_ptr<RasterImage> element = CreateAppearanceForm(appearance_.GetNormal(std::string()));
    currentAppearance_ = element;
    appearance_.SetNormal(std::string(), element);
    std::shared_ptr<XObjectForm> form = CurrentForm();
    if (!form)
        return;
    if (IsCombo()) {
        listLayout_.reset();
        BuildComboContent(*form);
    } else {
        // Must run before the highlight is made, because it sets highlight_ and the clip that the
        // highlight shares with the items.
        listLayout_ = BuildList(*form, 0);
        auto highlight = std::make_shared<VectorImage>(CElement_Graphics_State());
        GraphicsParameters& state = highlight->ChangeGraphicsState();
        state.fillColor = Color::FromRgbValue(kChoiceHighlightRgb);
        state.fillAlpha = kChoiceHighlightAlpha;
        state.clip = listLayout_->GetClip();
        highlight->paintOperator = VectorImage::Fill;
        highlight->AppendRect(std::min(highlight_.x1, highlight_.x2), std::min(highlight_.y1, highlight_.y2),
            std::fabs(highlight_.x2 - highlight_.x1), std::fabs(highlight_.y2 - highlight_.y1));
        // Added before the items, so the text paints over the highlight.
        form->GetContent()->Add(highlight);
        auto marked = std::make_shared<BMCElement>("Tx");
        form->GetContent()->Add(marked);
        marked->Add(listLayout_);
    }
    if (!listLayout_) {
        text_.clear();
        dirty_ = true;
        ClipToMaxLen(0, kept);
        BuildAppearance();
        SetTopLine(0);
    }
}

void ChoiceWidgetAnnotation::BuildComboContent(XObjectForm& form)
{
    CElement_Graphics_State graphics;
    CText_State text;
    GetDrawingStates(form, graphics, text);

    const Math::Rectangle bbox = GetAppearanceBBox();
    const float width = std::fabs(bbox.x2 - bbox.x1);
    const float height = std::fabs(bbox.y2 - bbox.y1);
    const float inset = GetContentInset();
    // For a 100 by 20 box with inset 2, usable is 100 - 12 = 88 and the text box runs from (2, 2)
    // to (86, 18). Its height of 16 gives an automatic font size of about 11.3.
    const float usable = width - std::min(width / kChoiceButtonShare, kChoiceButtonWidth);
    Math::Rectangle box(inset, inset, usable - inset, height - inset);
    if (2 * inset > usable || 2 * inset > height)
        box = Math::Rectangle(inset, inset, inset, inset);
    if (!(text.font.size > 0))
        text.font.size = std::fabs(box.y2 - box.y1) * kChoiceComboSizeShare;

    auto layout = std::make_shared<TextObject>(nullptr);
    const Math::Matrix first(1, 0, 0, 1, box.x1, box.y2 - text.font.size);
    graphics.matrix = first;
    auto phrase = std::make_shared<CPhrase>(layout.get(), text, graphics);
    phrase->SetTextMatrix(first);
    layout->Add(phrase);
    Configure(std::u16string(), box, false, quadding_, layout);

    auto marked = std::make_shared<BMCElement>("Tx");
    form.GetContent()->Add(marked);
    marked->Add(layout);
}

// Lays out the lines from topItem_ down and updates visibleItems_, topItem_, highlight_ and, for a
// drop-down, rect_. A forcedSize above 0 also turns automatic sizing off, which ends the refit
// after one nested call.
std::shared_ptr<TextObject> ChoiceWidgetAnnotation::BuildList(XObjectForm& form, float forcedSize)
{
    // The nested build finds the default appearance already read.
    CElement_Graphics_State graphics;
    CText_State text;
    GetDrawingStates(form, graphics, text);
    if (forcedSize > 0)
        text.font.size = forcedSize;
    bool automatic = false;
    float itemHeight = text.font.size;
    if (!(itemHeight > 0)) {
        itemHeight = kChoiceAutomaticItemHeight;
        text.font.size = itemHeight;
        automatic = true;
    }
    ChoiceFormField* field = ChoiceField();
    const uint32_t count = GetItemCount();
    visibleItems_ = count;
    const float total = static_cast<float>(count) * itemHeight;

    float inset = GetContentInset();

    const Math::Matrix rotation = RotationMatrix(rotation_);
    if (sizeToItems_) {
        // The drop-down keeps its top edge and grows down to the items.
        Math::Rectangle turned = MappedBox(rotation, ChoiceInsetRect(rect_, inset));
        const float top = std::max(turned.y1, turned.y2);
        // Three items of 10 make the list 30 high; twelve would need 120 and are held at 100,
        // leaving the rest to scrolling.
        float drop = std::min(total, kChoiceDropDownMaxHeight);
        if (total == 0)
            drop = kChoiceDropDownEmptyHeight;
        turned = Math::Rectangle(std::min(turned.x1, turned.x2), top - drop, std::max(turned.x1, turned.x2), top);
        const Math::Rectangle back = MappedBox(rotation.GetInverse(), turned);
        // The negative inset puts the border room back around the items. The form was created
        // before rect_ changed, so its box is set again next.
        rect_ = ChoiceInsetRect(back, -inset);
        form.SetFormBBox(GetAppearanceBBox());
    }

    const float rectWidth = std::fabs(rect_.x2 - rect_.x1);
    const float rectHeight = std::fabs(rect_.y2 - rect_.y1);
    // Limits the inset to half of each side, so the content area can reach zero but not turn
    // inside out.
    inset = std::min(inset, rectWidth / 2);
    inset = std::min(inset, rectHeight / 2);

    const Math::Rectangle content = MappedBox(rotation, ChoiceInsetRect(rect_, inset));
    const float contentWidth = std::fabs(content.x2 - content.x1);
    const float contentHeight = std::fabs(content.y2 - content.y1);
    // Eight items of 10 in a content height of 45 give 4 whole lines. At least 1 is kept for a box
    // lower than one line. When all items fit there is nothing to scroll, so the top item returns
    // to 0.
    if (contentHeight < total)
        visibleItems_ = std::max<uint32_t>(1, static_cast<uint32_t>(contentHeight / itemHeight));
    else
        topItem_ = 0;
    float textWidth = contentWidth;
    if (visibleItems_ < count)
        textWidth -= std::min(contentWidth / kChoiceButtonShare, kChoiceButtonWidth);

    // The first line's origin lies one item height below the top of the content; y grows upwards,
    // so later lines subtract.
    const Math::Matrix first(1, 0, 0, 1, inset, inset + contentHeight - itemHeight);
    graphics.matrix = first;
    Math::Matrix tm = first;
    highlight_ = Math::Rectangle(0, 0, 0, 0);

    auto list = std::make_shared<TextObject>(nullptr);
    float widest = 0;
    // One line beyond the whole ones is added and cut by the clip, so a partly visible item fills
    // the remaining height. Without a field the count is 0 and the loop does not run, which is why
    // field is not tested inside.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(topItem_) + visibleItems_ + 1, count);
    for (int64_t item = std::max<int64_t>(topItem_, 0); item < end; ++item) {
        auto phrase = std::make_shared<CPhrase>(list.get(), text, graphics);
        phrase->SetTextMatrix(tm);
        for (char16_t c : field->GetOption(static_cast<size_t>(item)).displayText)
            phrase->InsertCharacter(static_cast<int>(phrase->GetSymbols().size()), c);
        graphics.matrix.f -= itemHeight;
        tm.f -= itemHeight;
        const Math::Rectangle box = phrase->GetLocalBBox();
        if (item == selectedItem_)
            highlight_ = Math::Rectangle(inset, box.y1, inset + textWidth, box.y2);
        const float itemWidth = std::fabs(box.x2 - box.x1);
        const float free = textWidth - itemWidth;
        if (quadding_ == 1)
            MoveChoiceLine(*phrase, free / 2, 0);
        else if (quadding_ == 2)
            MoveChoiceLine(*phrase, free, 0);
        widest = std::max(widest, itemWidth);
        list->Add(phrase);
    }
    // Drops this pass when text at the automatic size is too wide. With 88 available and a widest
    // drawn line of 110, the nested build uses 10 * 88 / 110 = 8 and works out the visible count
    // and highlight again.
    if (automatic && textWidth > 0 && widest > textWidth)
        return BuildList(form, kChoiceAutomaticItemHeight * textWidth / widest);

    auto frame = std::make_shared<VectorImage>(CElement_Graphics_State());
    // The frame leaves out the scroll bar's room, so wide text stops before it.
    frame->AppendRect(inset, inset, textWidth, contentHeight);
    auto clip = std::make_shared<CClipping>();
    clip->Add(std::make_shared<CVector_Clip_Object>(frame));
    list->SetClip(clip);
    return list;
}

} // namespace Core
