// The choice entries of the forms table: the alignment, options and default
// value of a list box or combo box field, and its widget (the edit text of
// a combo box, the option list with its first visible item, hit test and
// selection, the drop-down list of a combo box) with its creator.
#include "Common/Entries.h"
#include "AcroFormHFT/EditableTextEntries.h"
#include "AcroFormHFT/FormEntryAccess.h"
#include "Common/PDDocRec.h"
#include "Common/StringOut.h"

#include "annots/BorderStyle.h"
#include "base/Matrix.h"
#include "forms/ChoiceFormField.h"
#include "forms/ChoiceWidgetAnnotation.h"
#include "graphics/Color.h"

#include <algorithm>
#include <cmath>

namespace Docgraph {

namespace {

// Exported calls that read and change choice fields and their widgets, each a thin shell around a
// core object. A field call passes through a kind check before its body runs, and option lookups
// and copies share one body that a pointer to member points at the display text or the export
// value. Widget queries that depend on laid-out items or characters build the appearance first,
// while item count, selection and whole text are read without it. Editing goes through templates
// shared with text widgets. The drop-down creator derives a second widget from a combo box, styles
// and places it, then draws it.
template <class Body>
int32_t OnChoiceField(const char* entry, AFPDField field, Body&& body)
{
    return OnFieldKind<Core::ChoiceFormField>(entry, field, Core::kFieldChoice, body);
}

// Does not lay the widget out. A body that needs item positions has to call LayOutFirst itself or
// go through ReadChoiceWidget.
template <class Body>
int32_t OnChoiceWidget(const char* entry, PDAnnot annot, Body&& body)
{
    return OnWidgetKind<Core::ChoiceWidgetAnnotation>(entry, annot, Core::kFieldChoice, body);
}

// Goes through ReadLaidOut, so the body runs after LayOutFirst. A widget that reports NeedsLayout
// gets its appearance generated by what looks like a plain read.
template <class Out, class Body>
int32_t ReadChoiceWidget(const char* entry, PDAnnot annot, Out* out, Body&& body)
{
    return ReadLaidOut<Core::ChoiceWidgetAnnotation>(entry, annot, Core::kFieldChoice, out, body);
}

// The first option whose display text (or export value) equals the text.
template <class Member>
int32_t FindOption(const char* entry, AFPDField field, const char16_t* text, uint32_t length, uint32_t* out,
    Member member)
{
    return OnChoiceField(entry, field, [&](Core::ChoiceFormField& choice) -> int32_t {
        // A null text is accepted with length 0, which makes an empty string a legal search.
        if (out == nullptr || (text == nullptr && length != 0)) {
            return PD_BAD_ARGUMENT;
        }
        const std::u16string wanted = TextArgument(text, length);
        // The comparison is exact and case-sensitive, and the lowest index wins among duplicates:
        // with the display texts Red, Blue, Blue a search for Blue gives 1. When nothing matches,
        // out is not written here.
        for (size_t i = 0; i < choice.GetOptionCount(); ++i) {
            if (choice.GetOption(i).*member == wanted) {
                *out = static_cast<uint32_t>(i);
                return PD_OK;
            }
        }
        return PD_NOT_FOUND;
    });
}

template <class Member>
int32_t CopyOption(const char* entry, AFPDField field, uint32_t index, char16_t* buffer, uint32_t capacity,
    uint32_t* count, Member member)
{
    return OnChoiceField(entry, field, [&](Core::ChoiceFormField& choice) -> int32_t {
        // The index must be checked before GetOption is called. With 3 options the valid indexes
        // are 0 to 2, and 3 is already out of range.
        if (index >= choice.GetOptionCount()) {
            return PD_OUT_OF_RANGE;
        }
        return CopyNameOut(choice.GetOption(index).*member, buffer, capacity, count);
    });
}

// Applies the full matrix, translation included, so it maps points and not directions. The terms
// follow the PDF order of a, b, c, d, e, f, where a and b weigh x, and c and d weigh y.
Math::Point Rotated(const Math::Matrix& matrix, float x, float y)
{
    return Math::Point(matrix.a * x + matrix.c * y + matrix.e, matrix.b * x + matrix.d * y + matrix.f);
}

// The rotation by the degrees about the point.
Math::Matrix RotationAbout(float degrees, float x, float y)
{
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const auto cosine = static_cast<float>(std::cos(radians));
    const auto sine = static_cast<float>(std::sin(radians));
    // The last two terms move the pivot back onto itself. For 90 degrees about (100, 200) the
    // cosine is 0 and the sine 1, which gives the offsets 300 and 100: Rotated then maps (100,
    // 200) to itself and (110, 200) to (100, 210), a counterclockwise turn.
    return Math::Matrix(cosine, sine, -sine, cosine, x - cosine * x + sine * y, y - sine * x - cosine * y);
}

} // namespace

int32_t ZURA_STDCALL AFChoiceFieldSetQuadding(AFPDField field, int32_t quadding)
{
    return OnChoiceField("AFChoiceFieldSetQuadding", field, [&](Core::ChoiceFormField& choice) {
        choice.SetQuadding(quadding);
        // Comes after the new alignment is stored, so that the widgets are redrawn with it.
        RegenerateWidgets(choice);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFChoiceFieldGetQuadding(AFPDField field, int32_t* out)
{
    return ReadFieldKind<Core::ChoiceFormField>("AFChoiceFieldGetQuadding", field, Core::kFieldChoice, out,
        [](Core::ChoiceFormField& choice, int32_t& quadding) {
            quadding = choice.GetQuadding();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceFieldGetNumOptions(AFPDField field, int32_t* out)
{
    return ReadFieldKind<Core::ChoiceFormField>("AFChoiceFieldGetNumOptions", field, Core::kFieldChoice, out,
        [](Core::ChoiceFormField& choice, int32_t& count) {
            count = static_cast<int32_t>(choice.GetOptionCount());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceFieldFindOptionByText(AFPDField field, const char16_t* text, uint32_t length,
    uint32_t* out)
{
    // Differs from the search by value in the member pointer alone. An option whose display text
    // and export value differ is found here only by what the user sees.
    return FindOption("AFChoiceFieldFindOptionByText", field, text, length, out, &Core::ChoiceOption::displayText);
}

int32_t ZURA_STDCALL AFChoiceFieldFindOptionByValue(AFPDField field, const char16_t* value, uint32_t length,
    uint32_t* out)
{
    return FindOption("AFChoiceFieldFindOptionByValue", field, value, length, out, &Core::ChoiceOption::exportValue);
}

int32_t ZURA_STDCALL AFChoiceFieldGetOptionText(AFPDField field, uint32_t index, char16_t* buffer, uint32_t capacity,
    uint32_t* count)
{
    // Buffer, capacity and count are passed on unchanged. The only check made before the copy is
    // that of the option index.
    return CopyOption("AFChoiceFieldGetOptionText", field, index, buffer, capacity, count,
        &Core::ChoiceOption::displayText);
}

int32_t ZURA_STDCALL AFChoiceFieldGetOptionValue(AFPDField field, uint32_t index, char16_t* buffer, uint32_t capacity,
    uint32_t* count)
{
    return CopyOption("AFChoiceFieldGetOptionValue", field, index, buffer, capacity, count,
        &Core::ChoiceOption::exportValue);
}

int32_t ZURA_STDCALL AFChoiceFieldInsertOption(AFPDField field, uint32_t index, const char16_t* text,
    uint32_t textLength, const char16_t* value, uint32_t valueLength)
{
    return OnChoiceField("AFChoiceFieldInsertOption", field, [&](Core::ChoiceFormField& choice) -> int32_t {
        // Both strings are checked before the option is built, so a bad pair leaves the list as it
        // was.
        if ((text == nullptr && textLength != 0) || (value == nullptr && valueLength != 0)) {
            return PD_BAD_ARGUMENT;
        }
        // ChoiceOption is filled with the export value first and the display text second, the
        // reverse of this entry's parameter order. Swapping the two compiles without complaint,
        // since both are strings.
        choice.InsertOption(index,
            Core::ChoiceOption{TextArgument(value, valueLength), TextArgument(text, textLength)});
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFChoiceFieldRemoveOption(AFPDField field, uint32_t index)
{
    return OnChoiceField("AFChoiceFieldRemoveOption", field, [&](Core::ChoiceFormField& choice) -> int32_t {
        if (index >= choice.GetOptionCount()) {
            return PD_OUT_OF_RANGE;
        }
        choice.RemoveOption(index);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFChoiceFieldClearOptions(AFPDField field)
{
    return OnChoiceField("AFChoiceFieldClearOptions", field, [](Core::ChoiceFormField& choice) {
        while (choice.GetOptionCount() > 0) {
            // Takes the last option each time, so the index stays valid as the list shrinks: three
            // options go in the order 2, 1, 0. An empty list skips the loop and still reports
            // success.
            choice.RemoveOption(choice.GetOptionCount() - 1);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFChoiceFieldGetDefaultValue(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnChoiceField("AFChoiceFieldGetDefaultValue", field, [&](Core::ChoiceFormField& choice) {
        // The named string keeps the characters alive while the view over them is written out.
        const std::u16string value = choice.GetDefaultValue();
        return WriteStringOut(std::u16string_view(value), buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL AFChoiceFieldSetDefaultValue(AFPDField field, const char16_t* value, uint32_t length)
{
    return OnChoiceField("AFChoiceFieldSetDefaultValue", field, [&](Core::ChoiceFormField& choice) -> int32_t {
        // Null with length 0 passes, which lets a caller store an empty default value.
        if (value == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        choice.SetDefaultValue(TextArgument(value, length));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFCreateChoiceWidget(PDDoc doc, AFPDField field, const AFRectRec* rect, PDAnnot* out)
{
    // Only the construction step is specific to choice widgets. MakeWidget receives the handles,
    // the rectangle and the out pointer, and calls back with the repository, the root and the box
    // to build from.
    return MakeWidget("AFCreateChoiceWidget", doc, field, rect, out,
        [](Core::Repository& repository, Core::CPDF_Root* root, const Math::Rectangle& box) {
            return std::make_shared<Core::ChoiceWidgetAnnotation>(&repository, root, box);
        });
}

int32_t ZURA_STDCALL AFChoiceWidgetSetTopItem(PDAnnot widget, uint32_t item)
{
    return OnChoiceWidget("AFChoiceWidgetSetTopItem", widget, [&](Core::ChoiceWidgetAnnotation& choice) {
        // The layout comes first so that the top item compared below belongs to a laid-out list.
        LayOutFirst(choice);
        // An item past the end or one already at the top is ignored and still gives PD_OK, so a
        // caller can't tell from the result whether the list scrolled. The range is tested on the
        // unsigned value, before the cast to a signed one.
        if (item < choice.GetItemCount() && static_cast<int32_t>(item) != choice.GetTopItem()) {
            choice.SetTopItem(static_cast<int32_t>(item));
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFChoiceWidgetGetTopItem(PDAnnot widget, int32_t* out)
{
    return ReadChoiceWidget("AFChoiceWidgetGetTopItem", widget, out,
        [](Core::ChoiceWidgetAnnotation& choice, int32_t& item) {
            item = choice.GetTopItem();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceWidgetReplaceText(PDAnnot widget, uint32_t start, uint32_t end, const char16_t* text,
    uint32_t length)
{
    // An end at or before start erases nothing: start 2 with end 2 is a pure insertion, while
    // start 1 with end 3 erases two characters before the new text goes in at 1.
    return ReplaceEditText<Core::ChoiceWidgetAnnotation>("AFChoiceWidgetReplaceText", widget, Core::kFieldChoice, start,
        end, text, length);
}

int32_t ZURA_STDCALL AFChoiceWidgetGetCharIndexAtPoint(PDAnnot widget, const PDPointRec* point, int32_t* out)
{
    return GetEditCharIndexAtPoint<Core::ChoiceWidgetAnnotation>("AFChoiceWidgetGetCharIndexAtPoint", widget,
        Core::kFieldChoice, point, out);
}

int32_t ZURA_STDCALL AFChoiceWidgetSetText(PDAnnot widget, const char16_t* text, uint32_t length)
{
    // Replaces the whole text without laying out first, and the shared template does not call
    // SetModified here as it does for a range replacement.
    return SetEditText<Core::ChoiceWidgetAnnotation>("AFChoiceWidgetSetText", widget, Core::kFieldChoice, text, length);
}

int32_t ZURA_STDCALL AFChoiceWidgetGetText(PDAnnot widget, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return GetEditText<Core::ChoiceWidgetAnnotation>("AFChoiceWidgetGetText", widget, Core::kFieldChoice, buffer,
        capacity, count);
}

int32_t ZURA_STDCALL AFChoiceWidgetGetCharQuad(PDAnnot widget, uint32_t index, PDQuadRec* out)
{
    return GetEditCharQuad<Core::ChoiceWidgetAnnotation>("AFChoiceWidgetGetCharQuad", widget, Core::kFieldChoice, index,
        out);
}

int32_t ZURA_STDCALL AFChoiceWidgetGetVisibleItemCount(PDAnnot widget, int32_t* out)
{
    return ReadChoiceWidget("AFChoiceWidgetGetVisibleItemCount", widget, out,
        [](Core::ChoiceWidgetAnnotation& choice, int32_t& count) {
            count = static_cast<int32_t>(choice.GetVisibleItemCount());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceWidgetGetItemCount(PDAnnot widget, int32_t* out)
{
    // Read without a layout, unlike the visible count, which depends on how the items were placed.
    return ReadWidgetKind<Core::ChoiceWidgetAnnotation>("AFChoiceWidgetGetItemCount", widget, Core::kFieldChoice, out,
        [](Core::ChoiceWidgetAnnotation& choice, int32_t& count) {
            count = static_cast<int32_t>(choice.GetItemCount());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceWidgetGetLineHeight(PDAnnot widget, float* out)
{
    return ReadChoiceWidget("AFChoiceWidgetGetLineHeight", widget, out,
        [](Core::ChoiceWidgetAnnotation& choice, float& height) {
            height = choice.GetLineHeight();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceWidgetGetItemAtPoint(PDAnnot widget, const PDPointRec* point, int32_t* out)
{
    return ReadChoiceWidget("AFChoiceWidgetGetItemAtPoint", widget, out,
        [&](Core::ChoiceWidgetAnnotation& choice, int32_t& item) -> int32_t {
            if (point == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const int32_t found = choice.GetItemAtPoint(point->x, point->y);
            // A negative index from the hit test means that no item lies at the point. It becomes
            // PD_NOT_FOUND and is not stored as an item.
            if (found < 0) {
                return PD_NOT_FOUND;
            }
            item = found;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceWidgetSelectItem(PDAnnot widget, uint32_t item)
{
    return OnChoiceWidget("AFChoiceWidgetSelectItem", widget, [&](Core::ChoiceWidgetAnnotation& choice) -> int32_t {
        // An item past the end is an error here, whereas AFChoiceWidgetSetTopItem ignores it.
        if (item >= choice.GetItemCount()) {
            return PD_OUT_OF_RANGE;
        }
        choice.SelectItem(static_cast<int32_t>(item));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFChoiceWidgetGetSelectedItem(PDAnnot widget, int32_t* out)
{
    return ReadWidgetKind<Core::ChoiceWidgetAnnotation>("AFChoiceWidgetGetSelectedItem", widget, Core::kFieldChoice,
        out, [](Core::ChoiceWidgetAnnotation& choice, int32_t& item) {
            // The core's index is handed on as it is, with no translation of a negative value into
            // an error as the hit test does.
            item = choice.GetSelectedItem();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFChoiceWidgetCreateDropDownList(PDAnnot widget, PDAnnot* out)
{
    return OnChoiceWidget("AFChoiceWidgetCreateDropDownList", widget,
        [&](Core::ChoiceWidgetAnnotation& combo) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // Only a combo box has a drop-down list. A list box is refused before any widget is
            // built.
            if (!combo.IsCombo()) {
                return PD_WRONG_KIND;
            }
            auto list = std::make_shared<Core::ChoiceWidgetAnnotation>(combo, true);
            // Must be set before the effective border width is read below, because the height of
            // the band is computed from it.
            list->SetBorderWidth(1.0f);
            // A combo box without a border color gets a black list border, since gray 0 is black.
            list->SetBorderColor(combo.GetBorderColor() != nullptr ? combo.GetBorderColor() : Core::Color::MakeGray(0));
            list->SetRotation(combo.GetRotation());
            // A band along the combo box's lower edge in its unrotated
            // frame: twice the list's border width plus one (plus one more
            // for a beveled or inset border) high.
            const Math::Rectangle rect = combo.GetRect();
            // Both matrices turn about the same corner by opposite angles, so one undoes the other
            // and that corner stays in place.
            const Math::Matrix unrotate = RotationAbout(static_cast<float>(-combo.GetRotation()), rect.x1, rect.y1);
            const Math::Matrix rotate = RotationAbout(static_cast<float>(combo.GetRotation()), rect.x1, rect.y1);
            const Math::Point low = Rotated(unrotate, rect.x1, rect.y1);
            const Math::Point high = Rotated(unrotate, rect.x2, rect.y2);
            const int32_t style = list->GetBorderStyleKind();
            float band = list->GetEffectiveBorderWidth() + 1;
            if (style == Core::BorderStyle::Beveled || style == Core::BorderStyle::Inset) {
                band += 1;
            }
            const Math::Point a = Rotated(rotate, low.x, low.y);
            // For an unrotated combo box from (100, 200) to (250, 220) and an effective width of
            // 1, the band is 2 and this corner is (250, 196). The list then covers (100, 196) to
            // (250, 200), and a beveled border would lower it to 194.
            const Math::Point b = Rotated(rotate, high.x, low.y - 2 * band);
            // The corners have to be sorted again: the second one lies below the first even
            // without rotation, and a turn can swap left and right as well.
            list->SetRect(Math::Rectangle(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                std::max(a.y, b.y)));
            list->SetTextFont(combo.GetTextFont());
            // A background the list already has is kept. Otherwise it is painted white, gray 1,
            // and so hides the page beneath.
            if (list->GetBackgroundColor() == nullptr) {
                list->SetBackgroundColor(Core::Color::MakeGray(1));
            }
            // Drawn last, after border, rotation, rectangle, font and background are set. A
            // property set later would not show in this appearance.
            list->GenerateAppearance();
            *out = NewAnnotHandle(widget->doc.get(), list);
            return PD_OK;
        });
}

} // namespace Docgraph
