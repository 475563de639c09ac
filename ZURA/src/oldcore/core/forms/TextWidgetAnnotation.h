// Core::TextWidgetAnnotation: the widget of a text field. It shows the
// field's value in its normal appearance: one line for a single-line field
// (an automatic size shrinks to fit), wrapped lines for a multiline field,
// one cell per character for a comb field, asterisks for a password field,
// all inside the border and clipped to the text box, in a "Tx" marked
// content sequence.
//
//   auto widget = std::make_shared<Core::TextWidgetAnnotation>(repository, catalog);
//   widget->SetText(u"Hello"); // regenerates the appearance
#pragma once

#include "forms/WidgetAnnotation.h"

namespace Core {

class TextFormField;

class TextWidgetAnnotation : public WidgetAnnotation {
public:
    TextWidgetAnnotation(Repository* document, CPDF_Root* catalog);
    // A new widget over the rectangle.
    TextWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect);
    ~TextWidgetAnnotation() override;

    // The widget base's entries, then the field's value as the text; an
    // appearance is generated when the widget has none.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    void GenerateAppearance() override;

    // Replaces the text shown; regenerates and marks modified when it
    // changed.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    bool IsMultiline() const;
    int32_t GetQuadding() const;

private:
    TextFormField* TextField() const;
    void DrawText(XObjectForm& form);

    std::u16string m_text;
};

} // namespace Core
