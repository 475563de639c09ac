// Core::TextWidgetAnnotation: the widget of a text field. It joins the
// widget base, which supplies the appearance form, the default appearance
// and the rectangle, and the editable text (Core::VariableText), which lays
// the field's value out into lines: one line for a single-line field
// (shrunk to fit), wrapped lines for a multiline field, one cell per
// character for a comb field, asterisks for a password field, inside the
// border in a "Tx" marked-content sequence.
//
//   auto widget = std::make_shared<Core::TextWidgetAnnotation>(repository, catalog);
//   widget->SetText(u"Hello"); // lays out and redraws
#pragma once

#include "forms/VariableText.h"
#include "forms/WidgetAnnotation.h"

namespace Core {

class TextFormField;

class TextWidgetAnnotation : public WidgetAnnotation, public VariableText {
public:
    TextWidgetAnnotation(Repository* document, CPDF_Root* catalog);
    // A new widget over the rectangle.
    TextWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect);
    ~TextWidgetAnnotation() override;

    // The widget base's entries, then the field's value as the text; an
    // appearance is generated when the widget has none.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    // Builds the normal appearance: background and border, then the text
    // laid out in its box, keeping the first visible line.
    void GenerateAppearance() override;

    // Replaces the text shown; lays out, redraws and marks modified when it
    // changed.
    uint32_t SetText(const std::u16string& text) override;
    // Also stores the limit as the field's MaxLen and marks the field
    // modified.
    void SetMaxLen(uint32_t maxLen) override;

    bool IsMultiline() const;
    int32_t GetQuadding() const;
    // The caret position at a page point, and a character's quadrilateral
    // in page space.
    uint32_t GetCharIndexAtPoint(float x, float y);
    Math::Tetragon GetCharQuad(uint32_t position);

private:
    TextFormField* TextField() const;
    void BuildTextContent(XObjectForm& form);
};

} // namespace Core
