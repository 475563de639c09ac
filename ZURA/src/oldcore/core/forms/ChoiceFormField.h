// Core::ChoiceFormField: a field of FT Ch, a list box or (with the Combo
// flag) a combo box. It keeps the value and default value as text, the
// option list (export value and display text of each), the first visible
// item, the quadding and the two style strings, and pushes a value to its
// widgets (Core::ChoiceWidgetAnnotation). A value selects the first option
// whose display text equals it.
//
// A list box that allows several selections stores them as an array under
// V and their indices under I; both are kept as read until a new value
// replaces the selection, so a rewrite of such a field loses none of it.
//
//   field->ApplyValue(u"Xray", nullptr); // every widget shows Xray
#pragma once

#include "forms/FormField.h"

#include <vector>

namespace Core {

// The /Ff bit of a combo box.
constexpr int32_t kChoiceFlagCombo = 0x20000;

struct ChoiceOption {
    std::u16string exportValue;
    std::u16string displayText;
    bool operator==(const ChoiceOption&) const = default;
};

class ChoiceFormField : public FormField {
public:
    ChoiceFormField(FormField* parent, AcroForm* form);
    ChoiceFormField(FormField* parent, const std::u16string& partialName, int32_t flags, AcroForm* form);
    ~ChoiceFormField() override;

    // Stores the value and shows it in every widget but the source: a combo
    // box's edit text, a list box's selected item. A source widget's first
    // visible item becomes the field's.
    void ApplyValue(const std::u16string& value, const std::shared_ptr<WidgetAnnotation>& source) override;
    // Stores the value only (the selection becomes that one value).
    void SetValue(const std::u16string& value) override;
    bool LoadDictionary(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<FormField> CreateKidField(PDFObject* object, CPDF_Root* catalog) override;
    std::shared_ptr<WidgetAnnotation> CreateWidget(PDFObjectDictionary* dictionary, const PDFObjectReference* reference,
        CPDF_Root* catalog) override;
    // Resets the kids, then applies DV.
    void Reset() override;
    void SaveDictionary(PDFObjectDictionary& dictionary) override;
    const char* GetFieldType() const override { return "Ch"; }
    // Shows the value in a widget read after the value changed.
    void ShowValue(WidgetAnnotation& widget) override;

    void SetQuadding(int32_t quadding);
    int32_t GetQuadding() const { return quadding_; }
    bool IsCombo() const { return (flags_ & kChoiceFlagCombo) != 0; }

    size_t GetOptionCount() const { return options_.size(); }
    // The index must be below the option count.
    ChoiceOption GetOption(size_t index) const { return options_.at(index); }
    // Inserts before the index (the count appends).
    void InsertOption(size_t index, const ChoiceOption& option);
    void RemoveOption(size_t index);
    // The first option whose display text equals the value, or -1.
    int32_t SelectedIndex() const;
    // The first option whose display text equals the text, else a new one
    // with the text as both strings.
    ChoiceOption OptionFromValue(const std::u16string& text) const;
    int32_t GetTopIndex() const { return topIndex_; }
    // All selected texts (one or none unless the file held several).
    const std::vector<std::u16string>& GetSelectedValues() const { return selectedValues_; }

protected:
    // The value and every selected text.
    void InheritValue(const FormField& parent) override;

private:
    int32_t quadding_ = 0;
    std::string defaultStyle_;
    std::string richValue_;
    std::vector<ChoiceOption> options_;
    int32_t topIndex_ = 0;
    // The texts of a V array and the indices of I, as read; a new value
    // replaces the first and empties the second.
    std::vector<std::u16string> selectedValues_;
    std::vector<int32_t> selectedIndices_;
};

} // namespace Core
