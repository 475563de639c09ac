// The button entries of the forms table: the default state of a button
// field as an atom, and the widget of a push button, check box or radio
// button (caption, icons, icon fit, caption position, toggling, the on
// state's name, the activation action) with its creator.
#include "Common/ContentRecords.h"
#include "Common/Entries.h"
#include "AcroFormHFT/FormEntryAccess.h"
#include "Common/NavigationRecords.h"
#include "Common/PDDocRec.h"

#include "base/CoreStrings.h"
#include "forms/ButtonFormField.h"
#include "forms/ButtonWidgetAnnotation.h"
#include "graphics/XObject.h"

#include <atom/atom.h>

namespace Docgraph {

namespace {

// The values are handed as plain ints to the widget's own SetIcon and GetIcon, so they must stay
// equal to the numbers that class uses for its icon slots.
enum IconKind { kNormalIcon = 0, kRolloverIcon = 1, kDownIcon = 2 };

// Binds the widget class and the button field kind in one place, so an entry supplies just its
// name, the handle and a body. The body works on the typed widget and returns a status such as
// PD_OK or PD_BAD_ARGUMENT.
template <class Body>
int32_t OnButtonWidget(const char* entry, PDAnnot annot, Body&& body)
{
    return OnWidgetKind<Core::ButtonWidgetAnnotation>(entry, annot, Core::kFieldButton, body);
}

// The reading counterpart of OnButtonWidget: the body also gets a reference of type Out to fill
// with the result, which lets the getters below assign a value without handling the out pointer
// themselves.
template <class Out, class Body>
int32_t ReadButtonWidget(const char* entry, PDAnnot annot, Out* out, Body&& body)
{
    return ReadWidgetKind<Core::ButtonWidgetAnnotation>(entry, annot, Core::kFieldButton, out, body);
}

template <class Body>
int32_t OnButtonField(const char* entry, AFPDField field, Body&& body)
{
    return OnFieldKind<Core::ButtonFormField>(entry, field, Core::kFieldButton, body);
}

int32_t SetIcon(const char* entry, PDAnnot annot, PDEXObject icon, int kind)
{
    return OnButtonWidget(entry, annot, [&](Core::ButtonWidgetAnnotation& widget) {
        // A null handle is a valid argument here: it reaches the widget as a null XObject instead
        // of being refused.
        widget.SetIcon(kind, icon != nullptr ? icon->xobject : nullptr);
        return PD_OK;
    });
}

int32_t GetIcon(const char* entry, PDAnnot annot, PDEXObject* out, int kind)
{
    return ReadButtonWidget(entry, annot, out, [&](Core::ButtonWidgetAnnotation& widget, PDEXObject& icon) {
        // The shared pointer is moved into a newly allocated handle record, so the handle shares
        // ownership of the XObject. Two calls for the same icon yield two separate records. A slot
        // with no icon gives a null handle and still PD_OK, so callers must test the handle as
        // well as the status.
        std::shared_ptr<Core::XObject> held = widget.GetIcon(kind);
        icon = held != nullptr ? new _PDEXObjectRec(std::move(held)) : nullptr;
        return PD_OK;
    });
}

// The atom of a text; -1 when the atom service does not answer.
int32_t AtomOf(const std::string& text)
{
    int32_t atom = -1;
    // The reset matters if a failing call has already written to atom: callers then still see -1
    // and not a leftover number.
    if (SLGetAtomFromString(text.c_str(), &atom) != 0) {
        atom = -1;
    }
    return atom;
}

} // namespace

int32_t ZURA_STDCALL AFButtonFieldGetDefaultState(AFPDField field, int32_t* out)
{
    return ReadFieldKind<Core::ButtonFormField>("AFButtonFieldGetDefaultState", field, Core::kFieldButton, out,
        [](Core::ButtonFormField& button, int32_t& atom) {
            // The default value is wide text, so it is narrowed before the atom lookup. If the
            // lookup fails the entry still returns PD_OK, with -1 as the atom.
            atom = AtomOf(Core::WStringToAnsi(button.GetDefaultValue()));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFButtonFieldSetDefaultState(AFPDField field, int32_t atom)
{
    return OnButtonField("AFButtonFieldSetDefaultState", field, [&](Core::ButtonFormField& button) -> int32_t {
        const char* text = nullptr;
        // The atom is resolved before the field is touched, so an unknown atom leaves the default
        // value as it was. The text is widened again on the way in, mirroring the getter.
        if (SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        button.SetDefaultValue(Core::AnsiToWString(text));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFCreateButtonWidget(PDDoc doc, AFPDField field, const AFRectRec* rect, PDAnnot* out)
{
    // The lambda contributes just the construction of the button class; the document, field,
    // rectangle and out pointer all go to MakeWidget.
    return MakeWidget("AFCreateButtonWidget", doc, field, rect, out,
        [](Core::Repository& repository, Core::CPDF_Root* root, const Math::Rectangle& box) {
            return std::make_shared<Core::ButtonWidgetAnnotation>(&repository, root, box);
        });
}

int32_t ZURA_STDCALL AFButtonWidgetSetCaption(PDAnnot widget, const char16_t* caption, uint32_t length)
{
    return OnButtonWidget("AFButtonWidgetSetCaption", widget, [&](Core::ButtonWidgetAnnotation& button) -> int32_t {
        // A null caption is accepted with length 0, but null with length 3, for example, is
        // refused because there would be no characters to read.
        if (caption == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        button.SetCaption(TextArgument(caption, length));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFButtonWidgetGetCaption(PDAnnot widget, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnButtonWidget("AFButtonWidgetGetCaption", widget, [&](Core::ButtonWidgetAnnotation& button) {
        // The status of CopyNameOut becomes the status of the entry, so the outcome of the copy
        // reaches the caller.
        return CopyNameOut(button.GetCaption(), buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL AFButtonWidgetSetNormalIcon(PDAnnot widget, PDEXObject icon)
{
    return SetIcon("AFButtonWidgetSetNormalIcon", widget, icon, kNormalIcon);
}

int32_t ZURA_STDCALL AFButtonWidgetGetNormalIcon(PDAnnot widget, PDEXObject* out)
{
    return GetIcon("AFButtonWidgetGetNormalIcon", widget, out, kNormalIcon);
}

int32_t ZURA_STDCALL AFButtonWidgetSetRolloverIcon(PDAnnot widget, PDEXObject icon)
{
    return SetIcon("AFButtonWidgetSetRolloverIcon", widget, icon, kRolloverIcon);
}

int32_t ZURA_STDCALL AFButtonWidgetGetRolloverIcon(PDAnnot widget, PDEXObject* out)
{
    return GetIcon("AFButtonWidgetGetRolloverIcon", widget, out, kRolloverIcon);
}

int32_t ZURA_STDCALL AFButtonWidgetSetDownIcon(PDAnnot widget, PDEXObject icon)
{
    return SetIcon("AFButtonWidgetSetDownIcon", widget, icon, kDownIcon);
}

int32_t ZURA_STDCALL AFButtonWidgetGetDownIcon(PDAnnot widget, PDEXObject* out)
{
    return GetIcon("AFButtonWidgetGetDownIcon", widget, out, kDownIcon);
}

int32_t ZURA_STDCALL AFButtonWidgetSetIconFit(PDAnnot widget, const AFIconFitRec* fit)
{
    return OnButtonWidget("AFButtonWidgetSetIconFit", widget, [&](Core::ButtonWidgetAnnotation& button) -> int32_t {
        if (fit == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        Core::WidgetAnnotation::IconFit value;
        value.scaleWhen = fit->scaleWhen;
        value.scaleType = fit->scaleType;
        // The record's left and bottom become the horizontal and vertical alignment; the getter
        // maps them back the same way.
        value.alignX = fit->left;
        value.alignY = fit->bottom;
        // Any nonzero byte counts as true, so a caller that sets 2 reads back 1.
        value.fitBounds = fit->fitBounds != 0;
        button.SetIconFit(value);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFButtonWidgetGetIconFit(PDAnnot widget, AFIconFitRec* out)
{
    return ReadButtonWidget("AFButtonWidgetGetIconFit", widget, out,
        [](Core::ButtonWidgetAnnotation& button, AFIconFitRec& fit) {
            const Core::WidgetAnnotation::IconFit& value = button.GetIconFit();
            // The braces fill the record by position, so this order must follow the member order
            // of AFIconFitRec. The cast avoids a narrowing conversion from int, which brace
            // initialization rejects.
            fit = AFIconFitRec{value.scaleWhen, value.scaleType, value.alignX, value.alignY,
                static_cast<uint8_t>(value.fitBounds ? 1 : 0)};
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFButtonWidgetSetCaptionPosition(PDAnnot widget, int32_t position)
{
    return OnButtonWidget("AFButtonWidgetSetCaptionPosition", widget, [&](Core::ButtonWidgetAnnotation& button) {
        // The position is passed on as given, with no range check at this level.
        button.SetCaptionPosition(position);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFButtonWidgetGetCaptionPosition(PDAnnot widget, int32_t* out)
{
    return ReadButtonWidget("AFButtonWidgetGetCaptionPosition", widget, out,
        [](Core::ButtonWidgetAnnotation& button, int32_t& position) {
            position = button.GetCaptionPosition();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFButtonWidgetToggle(PDAnnot widget)
{
    return OnButtonWidget("AFButtonWidgetToggle", widget, [](Core::ButtonWidgetAnnotation& button) {
        // The new state is not reported back; PD_OK says just that the call was made.
        button.Toggle();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFButtonWidgetSetOnStateName(PDAnnot widget, int32_t atom)
{
    return OnButtonWidget("AFButtonWidgetSetOnStateName", widget, [&](Core::ButtonWidgetAnnotation& button) -> int32_t {
        const char* text = nullptr;
        if (SLGetStringFromAtom(atom, &text) != 0 || text == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // The atom's text is passed on as narrow text, without the widening that the default state
        // needs. The pointer came from the atom service and is not freed here.
        button.SetOnStateName(text);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFButtonWidgetGetOnStateName(PDAnnot widget, int32_t* out)
{
    return ReadButtonWidget("AFButtonWidgetGetOnStateName", widget, out,
        [](Core::ButtonWidgetAnnotation& button, int32_t& atom) {
            // As with the default state, a failed atom lookup shows up as -1 alongside PD_OK.
            atom = AtomOf(button.GetOnStateName());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFButtonWidgetSetAction(PDAnnot widget, PDAction action)
{
    return OnButtonWidget("AFButtonWidgetSetAction", widget, [&](Core::ButtonWidgetAnnotation& button) {
        // The widget receives the action's tree, not the handle record; a null handle passes a
        // null tree.
        button.SetAction(action != nullptr ? action->tree : nullptr);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFButtonWidgetGetAction(PDAnnot widget, PDAction* out)
{
    return ReadButtonWidget("AFButtonWidgetGetAction", widget, out,
        [&](Core::ButtonWidgetAnnotation& button, PDAction& action) {
            // The body reads the document from the widget handle itself, so it must run just for a
            // non-null handle. That document goes along with the widget's action to build the
            // handle returned.
            action = FirstActionHandle(widget->doc.get(), button.GetAction());
            return PD_OK;
        });
}

} // namespace Docgraph
