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

ChoiceWidgetAnnotation::ChoiceWidgetAnnotation(ChoiceWidgetAnnotation& combo, bool forcedList)
    : WidgetAnnotation(combo.m_document, combo.m_catalog),
      m_forcedList(forcedList ? 1 : 0),
      m_selectedItem(combo.m_selectedItem),
      m_sizeToItems(true)
{
    SetFontSource(combo.m_document);
    m_rect = combo.m_rect;
    m_field = combo.m_field;
    m_borderColor = combo.m_borderColor;
    m_backgroundColor = combo.m_backgroundColor;
    m_borderStyle = std::make_shared<BorderStyle>(combo.GetEffectiveBorderWidth());
    RecomputeHasBorder();
}

ChoiceWidgetAnnotation::~ChoiceWidgetAnnotation() = default;

ChoiceFormField* ChoiceWidgetAnnotation::ChoiceField() const
{
    return dynamic_cast<ChoiceFormField*>(m_field.lock().get());
}

bool ChoiceWidgetAnnotation::IsCombo() const
{
    ChoiceFormField* field = ChoiceField();
    return m_forcedList == 0 && field && field->IsCombo();
}

bool ChoiceWidgetAnnotation::NeedsLayout() const
{
    return IsCombo() ? m_layout == nullptr : m_listLayout == nullptr;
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
        if (m_selectedItem >= 0 && static_cast<size_t>(m_selectedItem) < field->GetOptionCount())
            text = field->GetOption(static_cast<size_t>(m_selectedItem)).displayText;
        else
            text = field->GetValue();
    }
    m_text.clear();
    m_dirty = true;
    ClipToMaxLen(0, text);
}

uint32_t ChoiceWidgetAnnotation::SetText(const std::u16string& text)
{
    if (text == m_text)
        return static_cast<uint32_t>(m_text.size());
    if (!m_layout)
        GenerateAppearance();
    m_text.clear();
    m_dirty = true;
    const uint32_t end = ClipToMaxLen(0, text);
    m_modified = true;
    return end;
}

void ChoiceWidgetAnnotation::SetTopItem(int32_t index)
{
    if (index == m_topItem)
        return;
    m_topItem = index;
    GenerateAppearance();
}

void ChoiceWidgetAnnotation::SelectItem(int32_t index)
{
    if (index < 0) {
        m_selectedItem = -1;
    } else {
        const auto count = static_cast<int32_t>(GetItemCount());
        m_selectedItem = count == 0 ? -1 : std::min(index, count - 1);
        if (m_listLayout && m_selectedItem != -1) {
            if (m_selectedItem < m_topItem) {
                m_topItem = m_selectedItem;
                GenerateAppearance();
            } else if (m_selectedItem >= m_topItem + static_cast<int32_t>(m_visibleItems)) {
                m_topItem = m_selectedItem - static_cast<int32_t>(m_visibleItems) + 1;
                GenerateAppearance();
            }
        }
    }
    LoadTextFromField();
    GenerateAppearance();
    m_modified = true;
}

void ChoiceWidgetAnnotation::SelectByValue(const std::u16string& text)
{
    ChoiceFormField* field = ChoiceField();
    const size_t count = field ? field->GetOptionCount() : 0;
    for (size_t i = 0; i < count; ++i) {
        if (field->GetOption(i).displayText == text) {
            m_selectedItem = static_cast<int32_t>(i);
            LoadTextFromField();
            return;
        }
    }
    if (IsCombo())
        SetText(text);
    m_modified = false;
}

int32_t ChoiceWidgetAnnotation::GetItemAtPoint(float x, float y)
{
    if (!m_listLayout)
        GenerateAppearance();
    const Math::Point point = GetAppearanceToPageMatrix().GetInverse().Transform(Math::Point{x, y});
    if (IsCombo() || !m_listLayout)
        return -1;
    int32_t index = 0;
    for (const auto& child : m_listLayout->GetChildren()) {
        auto* line = dynamic_cast<const GraphicsObject*>(child.get());
        const Math::Rectangle box = line ? line->GetLocalBBox() : Math::Rectangle(0, 0, 0, 0);
        if (line && std::min(box.y1, box.y2) <= point.y && point.y <= std::max(box.y1, box.y2))
            return m_topItem + index;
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
    m_quadding = field ? field->GetQuadding() : 0;
    const std::u16string kept = m_text;
    std::shared_ptr<RasterImage> element = CreateAppearanceForm(m_appearance.GetNormal(std::string()));
    m_currentAppearance = element;
    m_appearance.SetNormal(std::string(), element);
    std::shared_ptr<XObjectForm> form = CurrentForm();
    if (!form)
        return;
    if (IsCombo()) {
        m_listLayout.reset();
        BuildComboContent(*form);
    } else {
        m_listLayout = BuildList(*form, 0);
        auto highlight = std::make_shared<VectorImage>(CElement_Graphics_State());
        GraphicsParameters& state = highlight->ChangeGraphicsState();
        state.fillColor = Color::FromRgbValue(kChoiceHighlightRgb);
        state.fillAlpha = kChoiceHighlightAlpha;
        state.clip = m_listLayout->GetClip();
        highlight->paintOperator = VectorImage::Fill;
        highlight->AppendRect(std::min(m_highlight.x1, m_highlight.x2), std::min(m_highlight.y1, m_highlight.y2),
            std::fabs(m_highlight.x2 - m_highlight.x1), std::fabs(m_highlight.y2 - m_highlight.y1));
        form->GetContent()->Add(highlight);
        auto marked = std::make_shared<BMCElement>("Tx");
        form->GetContent()->Add(marked);
        marked->Add(m_listLayout);
    }
    if (!m_listLayout) {
        m_text.clear();
        m_dirty = true;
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
    Configure(std::u16string(), box, false, m_quadding, layout);

    auto marked = std::make_shared<BMCElement>("Tx");
    form.GetContent()->Add(marked);
    marked->Add(layout);
}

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
    m_visibleItems = count;
    const float total = static_cast<float>(count) * itemHeight;

    float inset = GetContentInset();

    const Math::Matrix rotation = RotationMatrix(m_rotation);
    if (m_sizeToItems) {
        // The drop-down keeps its top edge and grows down to the items.
        Math::Rectangle turned = MappedBox(rotation, ChoiceInsetRect(m_rect, inset));
        const float top = std::max(turned.y1, turned.y2);
        float drop = std::min(total, kChoiceDropDownMaxHeight);
        if (total == 0)
            drop = kChoiceDropDownEmptyHeight;
        turned = Math::Rectangle(std::min(turned.x1, turned.x2), top - drop, std::max(turned.x1, turned.x2), top);
        const Math::Rectangle back = MappedBox(rotation.GetInverse(), turned);
        m_rect = ChoiceInsetRect(back, -inset);
        form.SetFormBBox(GetAppearanceBBox());
    }

    const float rectWidth = std::fabs(m_rect.x2 - m_rect.x1);
    const float rectHeight = std::fabs(m_rect.y2 - m_rect.y1);
    inset = std::min(inset, rectWidth / 2);
    inset = std::min(inset, rectHeight / 2);

    const Math::Rectangle content = MappedBox(rotation, ChoiceInsetRect(m_rect, inset));
    const float contentWidth = std::fabs(content.x2 - content.x1);
    const float contentHeight = std::fabs(content.y2 - content.y1);
    if (contentHeight < total)
        m_visibleItems = std::max<uint32_t>(1, static_cast<uint32_t>(contentHeight / itemHeight));
    else
        m_topItem = 0;
    float textWidth = contentWidth;
    if (m_visibleItems < count)
        textWidth -= std::min(contentWidth / kChoiceButtonShare, kChoiceButtonWidth);

    const Math::Matrix first(1, 0, 0, 1, inset, inset + contentHeight - itemHeight);
    graphics.matrix = first;
    Math::Matrix tm = first;
    m_highlight = Math::Rectangle(0, 0, 0, 0);

    auto list = std::make_shared<TextObject>(nullptr);
    float widest = 0;
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(m_topItem) + m_visibleItems + 1, count);
    for (int64_t item = std::max<int64_t>(m_topItem, 0); item < end; ++item) {
        auto phrase = std::make_shared<CPhrase>(list.get(), text, graphics);
        phrase->SetTextMatrix(tm);
        for (char16_t c : field->GetOption(static_cast<size_t>(item)).displayText)
            phrase->InsertCharacter(static_cast<int>(phrase->GetSymbols().size()), c);
        graphics.matrix.f -= itemHeight;
        tm.f -= itemHeight;
        const Math::Rectangle box = phrase->GetLocalBBox();
        if (item == m_selectedItem)
            m_highlight = Math::Rectangle(inset, box.y1, inset + textWidth, box.y2);
        const float itemWidth = std::fabs(box.x2 - box.x1);
        const float free = textWidth - itemWidth;
        if (m_quadding == 1)
            MoveChoiceLine(*phrase, free / 2, 0);
        else if (m_quadding == 2)
            MoveChoiceLine(*phrase, free, 0);
        widest = std::max(widest, itemWidth);
        list->Add(phrase);
    }
    if (automatic && textWidth > 0 && widest > textWidth)
        return BuildList(form, kChoiceAutomaticItemHeight * textWidth / widest);

    auto frame = std::make_shared<VectorImage>(CElement_Graphics_State());
    frame->AppendRect(inset, inset, textWidth, contentHeight);
    auto clip = std::make_shared<CClipping>();
    clip->Add(std::make_shared<CVector_Clip_Object>(frame));
    list->SetClip(clip);
    return list;
}

} // namespace Core
