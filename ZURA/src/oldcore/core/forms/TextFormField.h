// Core::TextFormField: a field (FT Tx) whose value is one text that every
// one of its widgets shows. It keeps V, DV, Q, DS, RV and MaxLen, pushes a
// new value into all its widgets (Core::TextWidgetAnnotation) and writes
// its entries back when saved. A password field never writes its value.
//
//   field->ApplyValue(u"Hello", nullptr); // every widget shows Hello
#pragma once

#include "forms/FormField.h"

namespace Core {

class TextFormField : public FormField {
public:
    TextFormField(FormField* parent, AcroForm* form);
    TextFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form);
    ~TextFormField() override;

    // Stores the value and sets the text of every widget but the source.
    void ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source) override;
    void SetValue(const std::u16string& value) override;
    bool LoadDictionary(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<WidgetAnnotation> CreateWidget(PDFObjectDictionary* dictionary, const PDFObjectReference* reference,
        CPDF_Root* catalog) override;
    // Resets the kids, then applies DV (an absent DV empties the field).
    void Reset() override;
    void SaveDictionary(PDFObjectDictionary& dictionary) override;
    const char* GetFieldType() const override { return "Tx"; }
    // Redraws the widget with the value.
    void ShowValue(WidgetAnnotation& widget) override;

    int32_t GetQuadding() const { return quadding_; }
    int32_t GetMaxLen() const { return maxLen_; }
    // Stores the limit (0: none); the caller touches the field.
    void StoreMaxLen(int32_t maxLen) { maxLen_ = maxLen; }
    // Stores Q; the caller touches the field and redraws the widgets.
    void StoreQuadding(int32_t quadding) { quadding_ = quadding; }
    bool IsPassword() const { return (flags_ & kFieldFlagPassword) != 0; }

private:
    int32_t quadding_ = 0;
    std::string defaultStyle_;
    std::string richValue_;
    int32_t maxLen_ = 0;
};

} // namespace Core
