// Core::ChoiceWidgetAnnotation: the widget of a choice field. A combo box
// shows one line of editable text (its Core::VariableText) beside the room
// of its drop-down button; a list box shows the options one per line from
// its first visible item, the selected one under a translucent red
// highlight, clipped to the box. A list-shaped copy of a combo widget, made
// by the drop-down constructor, serves as the combo's drop-down list: its
// rectangle is sized to the items whenever the list is built.
//
//   auto widget = field->CreateWidget(dictionary, reference, catalog);
//   static_cast<Core::ChoiceWidgetAnnotation&>(*widget).SelectItem(3);
#pragma once

#include "forms/VariableText.h"
#include "forms/WidgetAnnotation.h"

#include <cstdint>
#include <memory>

namespace Core {

class ChoiceFormField;
class TextObject;

class ChoiceWidgetAnnotation : public WidgetAnnotation, public VariableText {
public:
    ChoiceWidgetAnnotation(Repository* document, CPDF_Root* catalog);
    // A new widget over the rectangle.
    ChoiceWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect);
    // The drop-down list of a combo widget: drawn as a list when forcedList
    // is set, with the combo's selection, field, colours and border width,
    // its rectangle sized to the items.
    ChoiceWidgetAnnotation(ChoiceWidgetAnnotation& combo, bool forcedList);
    ~ChoiceWidgetAnnotation() override;

    // The widget base's entries; an appearance is generated when the widget
    // has none.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // A combo box's edit line or a list box's items, inside the border.
    void GenerateAppearance() override;
    // The selected option's display text (else the field's value) becomes
    // the edit text; no layout runs.
    void LoadTextFromField() override;
    // Replaces the edit text of a combo box and marks the widget modified;
    // no layout runs.
    uint32_t SetText(const std::u16string& text) override;

    bool IsCombo() const;
    // Whether the item queries need an appearance to be generated first.
    bool NeedsLayout() const;
    uint32_t GetItemCount() const;
    int32_t GetTopItem() const { return topItem_; }
    void SetTopItem(int32_t index);
    int32_t GetSelectedItem() const { return selectedItem_; }
    // Selects the option (a negative index: none; past the end: the last)
    // and scrolls it into view.
    void SelectItem(int32_t index);
    // Selects the first option whose display text equals the text; a combo
    // box shows a text that matches none. Leaves the widget unmodified.
    void SelectByValue(const std::u16string& text);
    // The option under a page point; -1 for a combo box or no item.
    int32_t GetItemAtPoint(float x, float y);
    // The number of items that fit (all when they do), from the last build.
    uint32_t GetVisibleItemCount() const { return visibleItems_; }
    // The selected item's box in the appearance's space; zero when it is
    // not drawn.
    const Math::Rectangle& GetHighlight() const { return highlight_; }
    const std::shared_ptr<TextObject>& GetListLayout() const { return listLayout_; }
    // The combo box's caret position at a page point, and a character's
    // quadrilateral in page space.
    uint32_t GetCharIndexAtPoint(float x, float y);
    Math::Tetragon GetCharQuad(uint32_t position);

private:
    ChoiceFormField* ChoiceField() const;
    void BuildComboContent(XObjectForm& form);
    // The list's lines in a new text object; `nested` is the refit at a
    // smaller automatic size.
    std::shared_ptr<TextObject> BuildList(XObjectForm& form, float forcedSize);

    int32_t forcedList_ = 0;
    int32_t selectedItem_ = -1;
    Math::Rectangle highlight_{0, 0, 0, 0};
    std::shared_ptr<TextObject> listLayout_;
    bool sizeToItems_ = false;
    uint32_t visibleItems_ = 0;
    int32_t topItem_ = 0;
};

} // namespace Core
