// Core::SignatureWidgetAnnotation: the widget of a signature field. Its
// appearance shows who signs and when, "Signed by: " with the common name
// of the field's certificate and "Date: " with the signing date, two lines
// centred at the bottom of the widget, and the normal icon (/MK /I), when
// there is one, fitted into the space above them.
//
//   auto widget = std::make_shared<Core::SignatureWidgetAnnotation>(repository, catalog, rect);
//   widget->SetField(field); // a signature field
//   widget->GenerateAppearance();
#pragma once

#include "forms/WidgetAnnotation.h"

#include <memory>
#include <string>

namespace Core {

class SignatureFormField;

class SignatureWidgetAnnotation : public WidgetAnnotation {
public:
    SignatureWidgetAnnotation(Repository* document, CPDF_Root* catalog);
    // A new widget over the rectangle.
    SignatureWidgetAnnotation(Repository* document, CPDF_Root* catalog, const Math::Rectangle& rect);
    ~SignatureWidgetAnnotation() override;

    // The widget base's entries; an unsigned field's widget has no border.
    bool LoadDictionary(PDFObjectDictionary* dictionary, const PDFObjectReference* reference) override;
    void GenerateAppearance() override;

    // The widget's field when it is a signature field, else null.
    std::shared_ptr<SignatureFormField> GetSignatureField() const;
    // "Signed by: <common name>\r\nDate: <date>"; empty without a
    // certificate.
    std::u16string BuildSignerText() const;

    bool GetShowText() const { return showText_; }
    void SetShowText(bool show) { showText_ = show; }

private:
    // Draws the signer text at the bottom of the box and raises the box's
    // bottom above it.
    void DrawSignerText(Math::Rectangle& box, XObjectForm& form);
    void DrawSignatureIcon(const Math::Rectangle& box, XObjectForm& form, const std::shared_ptr<XObject>& icon);

    bool showText_ = true;
};

} // namespace Core
