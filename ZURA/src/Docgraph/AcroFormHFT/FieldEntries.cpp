// The field entries of AcroFormHFT: the field tree, names, flags, values and
// K/F/V/C actions of one field, the four field creators, the entries of text
// fields and the signature entries (signing through a host signer, the
// verification results, the certificate, the revision and the copy of the
// signed version). Each entry checks its arguments and the field's kind,
// calls the forms core and wraps what comes back in a new handle.
#include "Common/AnnotRecord.h"
#include "Common/EntryGuard.h"
#include "Common/Entries.h"
#include "AcroFormHFT/FieldRecords.h"
#include "AcroFormHFT/FormEntryAccess.h"
#include "Common/NavigationRecords.h"
#include "Common/PDDocRec.h"
#include "Common/StringOut.h"
#include "AcroFormHFT/WidgetEntries.h"

#include "forms/AcroForm.h"
#include "forms/DigSigID.h"
#include "forms/FormField.h"
#include "forms/SignatureFormField.h"
#include "forms/TextFormField.h"
#include "forms/WidgetAnnotation.h"
#include "navigation/PDFAction.h"

#include <atom/atom.h>

#include <algorithm>

namespace Docgraph {

namespace {

// Lets a host work on form fields through opaque handles. General entries accept a field of any
// kind, while text and signature entries go through a kind check before the core object is used as
// its derived type. Strings leave through a caller's buffer and a count; kids, widgets and actions
// leave as handles tied to the document of the field they came from. Setters for flags and
// alignment store first and redraw the field's widgets afterwards. For signatures, signing stores
// a reason and a signer on the field, and later queries translate the field's verification state
// into yes or no answers.
int32_t CopyValue(const std::u16string& value, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return WriteStringOut(std::u16string_view(value), buffer, capacity, count);
}

// A name setter: 3 for a null pointer or an empty name.
template <class Store>
int32_t SetName(const char* entry, AFPDField field, const char16_t* text, uint32_t length, Store&& store)
{
    return OnField(entry, field, [&](Core::FormField& core) -> int32_t {
        // An empty name is refused even with a valid pointer. This is stricter than the value
        // setters, which take null with length 0 as an empty string.
        if (text == nullptr || length == 0) {
            return PD_BAD_ARGUMENT;
        }
        // Copies exactly length characters, so the caller's text needs no terminating zero and can
        // be released after the call.
        store(core, std::u16string(text, length));
        return PD_OK;
    });
}

// Binds an action to one of the field's triggers, or clears the trigger when the action is null.
// The four public setters differ in nothing but their trigger.
int32_t SetFieldAction(const char* entry, AFPDField field, PDAction action, Core::FormField::FieldTrigger trigger)
{
    return OnField(entry, field, [&](Core::FormField& core) -> int32_t {
        if (action == nullptr) {
            core.SetAction(trigger, nullptr);
            return PD_OK;
        }
        // A handle without a node or without a value ends up as null here and is refused below in
        // the same way as an action of the wrong type.
        const Core::PDFAction* value = action->node != nullptr ? action->node->value.get() : nullptr;
        // Field triggers accept JavaScript actions only. The test comes before SetAction, so a
        // refused action leaves the trigger's current one in place.
        if (value == nullptr || value->GetKind() != Core::PDFAction::JavaScript) {
            return PD_WRONG_KIND;
        }
        // The kind is read from the handle's node, but what the field keeps is the tree.
        core.SetAction(trigger, action->tree);
        return PD_OK;
    });
}

int32_t GetFieldAction(const char* entry, AFPDField field, PDAction* out, Core::FormField::FieldTrigger trigger)
{
    return ReadField(entry, field, out, [&](Core::FormField& core, PDAction& action) {
        // The handle is made from the trigger's action tree and tied to the document of the
        // field's own handle.
        action = FirstActionHandle(field->doc.get(), core.GetAction(trigger));
        return PD_OK;
    });
}

// The four creators: 3 for a null document or out pointer, 1 without a form.
template <class Make>
int32_t CreateField(const char* entry, PDDoc doc, AFPDField parent, AFPDField* out, Make&& make)
{
    return Guarded(entry, [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // Holding the form in a shared pointer keeps it alive while the new field is made and
        // wrapped.
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        if (form == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // A null parent is allowed and reaches the creator as a null pointer. The raw pointer is
        // borrowed for this call, and the parent's handle stays the owner.
        Core::FormField* above = parent != nullptr ? parent->field.get() : nullptr;
        *out = NewFieldHandle(doc, make(*form, above));
        return PD_OK;
    });
}

template <class Body>
int32_t OnSignature(const char* entry, AFPDField field, Body&& body)
{
    return OnFieldKind<Core::SignatureFormField>(entry, field, Core::kFieldSignature, body);
}

// A value out of a signature field: 3 for a null out.
template <class Out, class Read>
int32_t SignatureValue(const char* entry, AFPDField field, Out* out, Read&& read)
{
    // Same kind check as OnSignature, with the null check of the out pointer added. Entries that
    // fill a buffer use OnSignature instead and look after their own arguments.
    return ReadFieldKind<Core::SignatureFormField>(entry, field, Core::kFieldSignature, out, read);
}

bool CarriesSignature(const Core::FormField& field)
{
    // The kind has to be tested first: the short circuit keeps the cast from running on a field of
    // another type.
    return field.GetKind() == Core::kFieldSignature && static_cast<const Core::SignatureFormField&>(field).IsSigned();
}

} // namespace

// Redraws from what each widget already holds. It does not reload the text from the field, which
// AFPDFieldUpdateWidgets does before drawing. A field without widgets is left as it is. The choice
// entries use it too.
void RegenerateWidgets(Core::FormField& field)
{
    for (const std::shared_ptr<Core::WidgetAnnotation>& widget : field.GetWidgets()) {
        widget->UpdateAppearance();
    }
}

int32_t ZURA_STDCALL AFPDFieldGetType(AFPDField field, int32_t* out)
{
    return ReadField("AFPDFieldGetType", field, out, [&](Core::FormField& core, auto& value) -> int32_t {
        const char* type = core.GetFieldType();
        // A plain field, or one with an empty type string, returns PD_OK without a type being
        // assigned here. Callers should not take success alone as proof that the field has a type.
        if (core.GetKind() != Core::kFieldPlain && type[0] != '\0') {
            value = -1;
            SLGetAtomFromString(type, out);
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldIsTerminal(AFPDField field, PDBool* out)
{
    return ReadField("AFPDFieldIsTerminal", field, out, [&](Core::FormField& core, auto& value) -> int32_t {
        // Only child fields count. A field with several widgets and no child fields is still
        // terminal.
        value = core.GetKids().empty() ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldGetNumKids(AFPDField field, int32_t* out)
{
    return ReadField("AFPDFieldGetNumKids", field, out, [&](Core::FormField& core, auto& value) -> int32_t {
        // Counts direct kids and does not descend, so a caller walks the tree by calling this and
        // AFPDFieldGetKid at each level.
        value = static_cast<int32_t>(core.GetKids().size());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldGetKid(AFPDField field, uint32_t index, AFPDField* out)
{
    return ReadField("AFPDFieldGetKid", field, out, [&](Core::FormField& core, auto& value) -> int32_t {
        // Kids are numbered from 0, so an index equal to the count is refused, and a field without
        // kids refuses every index.
        if (index >= core.GetKids().size()) {
            return PD_OUT_OF_RANGE;
        }
        value = NewFieldHandle(field->doc.get(), core.GetKids()[index]);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldFindKid(AFPDField field, const char16_t* name, uint32_t length, AFPDField* out)
{
    return OnField("AFPDFieldFindKid", field, [&](Core::FormField& core) -> int32_t {
        // The out pointer is checked by hand because this entry uses OnField, which is not given
        // it.
        if (out == nullptr || (name == nullptr && length != 0)) {
            return PD_BAD_ARGUMENT;
        }
        const std::u16string wanted = TextArgument(name, length);
        const auto& kids = core.GetKids();
        // Compares the whole text with each direct kid's partial name and takes the first match. A
        // dotted path is not split: address.city matches only a kid whose partial name is that
        // entire string.
        const auto it = std::find_if(kids.begin(), kids.end(),
            [&](const std::shared_ptr<Core::FormField>& kid) { return kid->GetPartialName() == wanted; });
        *out = it != kids.end() ? NewFieldHandle(field->doc.get(), *it) : nullptr;
        // A missing kid is no error: the result is PD_OK with a null handle. Callers must test the
        // handle, unlike the option searches, which return PD_NOT_FOUND.
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldAddKid(AFPDField field, AFPDField kid)
{
    return OnField("AFPDFieldAddKid", field, [&](Core::FormField& core) -> int32_t {
        // Both the handle and the field inside it must be present. A handle whose field is gone
        // counts as a bad argument.
        if (kid == nullptr || kid->field == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        core.AddKid(kid->field);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldRemoveKid(AFPDField field, AFPDField kid)
{
    return OnField("AFPDFieldRemoveKid", field, [&](Core::FormField& core) -> int32_t {
        if (kid == nullptr || kid->field == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        core.RemoveKidField(*kid->field);
        // The removal is followed by an explicit Touch, which the adding entry does not make. Keep
        // the two calls together when changing this step.
        core.Touch();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldGetNumWidgets(AFPDField field, int32_t* out)
{
    return ReadField("AFPDFieldGetNumWidgets", field, out, [&](Core::FormField& core, auto& value) -> int32_t {
        // These are the field's own widgets. Those of its kids have to be asked for on each kid.
        value = static_cast<int32_t>(core.GetWidgets().size());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldGetWidget(AFPDField field, uint32_t index, PDAnnot* out)
{
    return ReadField("AFPDFieldGetWidget", field, out, [&](Core::FormField& core, auto& value) -> int32_t {
        if (index >= core.GetWidgets().size()) {
            return PD_OUT_OF_RANGE;
        }
        // The handle refers to the field's own widget and not to a copy, so changes made through
        // it reach the form.
        value = NewAnnotHandle(field->doc.get(), core.GetWidgets()[index]);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldAddWidget(AFPDField field, PDAnnot widget)
{
    return OnField("AFPDFieldAddWidget", field, [&](Core::FormField& core) -> int32_t {
        // An empty handle is a bad argument, while a live annotation that is no widget gives
        // PD_WRONG_KIND further down. The two results let a caller tell a lost handle from a wrong
        // one.
        if (widget == nullptr || widget->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::WidgetAnnotation> typed = WidgetOfHandle(widget);
        if (typed == nullptr) {
            return PD_WRONG_KIND;
        }
        core.AddWidget(typed);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldRemoveWidget(AFPDField field, PDAnnot widget)
{
    return OnField("AFPDFieldRemoveWidget", field, [&](Core::FormField& core) -> int32_t {
        if (widget == nullptr || widget->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::WidgetAnnotation> typed = WidgetOfHandle(widget);
        if (typed == nullptr) {
            return PD_WRONG_KIND;
        }
        // Removal takes the typed widget, so the handle goes through the same conversion as when a
        // widget is added.
        core.RemoveWidget(typed);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldSetName(AFPDField field, const char16_t* name, uint32_t length)
{
    // The three name entries share SetName and its checks. Each supplies just the core setter that
    // stores the copied text.
    return SetName("AFPDFieldSetName", field, name, length,
        [](Core::FormField& core, const std::u16string& text) { core.SetPartialName(text); });
}

int32_t ZURA_STDCALL AFPDFieldGetName(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnField("AFPDFieldGetName", field,
        [&](Core::FormField& core) { return CopyNameOut(core.GetPartialName(), buffer, capacity, count); });
}

int32_t ZURA_STDCALL AFPDFieldSetAlternateName(AFPDField field, const char16_t* name, uint32_t length)
{
    return SetName("AFPDFieldSetAlternateName", field, name, length,
        [](Core::FormField& core, const std::u16string& text) { core.SetAlternateName(text); });
}

int32_t ZURA_STDCALL AFPDFieldGetAlternateName(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    // Goes out through WriteStringOrTooSmall, while the partial and mapping names use CopyNameOut.
    // The helpers are not the same function, so check both before making the three getters alike.
    return OnField("AFPDFieldGetAlternateName", field,
        [&](Core::FormField& core) { return WriteStringOrTooSmall(core.GetAlternateName(), buffer, capacity, count); });
}

int32_t ZURA_STDCALL AFPDFieldSetMappingName(AFPDField field, const char16_t* name, uint32_t length)
{
    return SetName("AFPDFieldSetMappingName", field, name, length,
        [](Core::FormField& core, const std::u16string& text) { core.SetMappingName(text); });
}

int32_t ZURA_STDCALL AFPDFieldGetMappingName(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnField("AFPDFieldGetMappingName", field,
        [&](Core::FormField& core) { return CopyNameOut(core.GetMappingName(), buffer, capacity, count); });
}

int32_t ZURA_STDCALL AFPDFieldGetFlags(AFPDField field, int32_t* out)
{
    return ReadField("AFPDFieldGetFlags", field, out, [&](Core::FormField& core, auto& value) -> int32_t {
        value = core.GetFlags();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldSetFlags(AFPDField field, int32_t flags)
{
    return OnField("AFPDFieldSetFlags", field, [&](Core::FormField& core) {
        // The flags are passed on as one whole word, with no merging here. To add a bit, read the
        // word first: 1 with bit 2 added is set as 3.
        core.SetFlags(flags);
        // Runs after the flags are stored, so that the widgets are redrawn under the new ones.
        RegenerateWidgets(core);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldGetValue(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    // Makes no kind check, so a signature field gets through here, whereas AFPDFieldFetchValue
    // turns it away.
    return OnField("AFPDFieldGetValue", field,
        [&](Core::FormField& core) { return CopyValue(core.GetValue(), buffer, capacity, count); });
}

int32_t ZURA_STDCALL AFPDFieldUpdateWidgets(AFPDField field)
{
    return OnField("AFPDFieldUpdateWidgets", field, [&](Core::FormField& core) {
        for (const std::shared_ptr<Core::WidgetAnnotation>& widget : core.GetWidgets()) {
            // The text must be loaded before the redraw. In the reverse order the appearance would
            // still show the widget's earlier text.
            widget->LoadTextFromField();
            widget->UpdateAppearance();
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDFieldSetKeystrokeAction(AFPDField field, PDAction action)
{
    // Accepts null to remove the keystroke action, as do the validate, format and calculate
    // setters through the same helper.
    return SetFieldAction("AFPDFieldSetKeystrokeAction", field, action, Core::FormField::kKeystroke);
}

int32_t ZURA_STDCALL AFPDFieldGetKeystrokeAction(AFPDField field, PDAction* out)
{
    // Asks for the same trigger constant as its setter. Each getter and setter pair has to agree
    // on it, or an action would be stored in one place and looked up in another.
    return GetFieldAction("AFPDFieldGetKeystrokeAction", field, out, Core::FormField::kKeystroke);
}

int32_t ZURA_STDCALL AFPDFieldSetValidateAction(AFPDField field, PDAction action)
{
    return SetFieldAction("AFPDFieldSetValidateAction", field, action, Core::FormField::kValidate);
}

int32_t ZURA_STDCALL AFPDFieldGetValidateAction(AFPDField field, PDAction* out)
{
    return GetFieldAction("AFPDFieldGetValidateAction", field, out, Core::FormField::kValidate);
}

int32_t ZURA_STDCALL AFPDFieldSetFormatAction(AFPDField field, PDAction action)
{
    return SetFieldAction("AFPDFieldSetFormatAction", field, action, Core::FormField::kFormat);
}

int32_t ZURA_STDCALL AFPDFieldGetFormatAction(AFPDField field, PDAction* out)
{
    return GetFieldAction("AFPDFieldGetFormatAction", field, out, Core::FormField::kFormat);
}

int32_t ZURA_STDCALL AFPDFieldSetCalculateAction(AFPDField field, PDAction action)
{
    return SetFieldAction("AFPDFieldSetCalculateAction", field, action, Core::FormField::kCalculate);
}

int32_t ZURA_STDCALL AFPDFieldGetCalculateAction(AFPDField field, PDAction* out)
{
    return GetFieldAction("AFPDFieldGetCalculateAction", field, out, Core::FormField::kCalculate);
}

int32_t ZURA_STDCALL AFPDFieldFetchValue(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnField("AFPDFieldFetchValue", field, [&](Core::FormField& core) -> int32_t {
        // A signature field has no text value to fetch, so it is refused before GetValue is
        // called.
        if (core.GetKind() == Core::kFieldSignature) {
            return PD_WRONG_KIND;
        }
        return CopyValue(core.GetValue(), buffer, capacity, count);
    });
}

// Sets the field's value, optionally naming the widget the edit came from. Every check runs before
// ApplyValue, so a refused call leaves the value as it was.
int32_t ZURA_STDCALL AFPDFieldApplyValue(AFPDField field, const char16_t* value, uint32_t length, PDAnnot source)
{
    return OnField("AFPDFieldApplyValue", field, [&](Core::FormField& core) -> int32_t {
        if (value == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        if (core.GetKind() == Core::kFieldSignature) {
            return PD_WRONG_KIND;
        }
        std::shared_ptr<Core::WidgetAnnotation> widget;
        if (source != nullptr) {
            widget = WidgetOfHandle(source);
            // The source must be a widget of this very field, compared by object identity and not
            // by name. A widget of a second field is refused even if both fields show the same
            // text.
            if (widget == nullptr || widget->GetField().get() != &core) {
                return PD_WRONG_KIND;
            }
        }
        // Without a source the widget pointer is empty, and ApplyValue is called with no
        // originating widget.
        core.ApplyValue(TextArgument(value, length), widget);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFPDDocCreateButtonField(PDDoc doc, AFPDField parent, int32_t flags, AFPDField* out)
{
    // The creators differ in the form method they call. The lambda receives the parent already
    // unwrapped, as a pointer that can be null.
    return CreateField("AFPDDocCreateButtonField", doc, parent, out,
        [&](Core::AcroForm& form, Core::FormField* above) { return form.CreateButtonField(above, flags); });
}

int32_t ZURA_STDCALL AFPDDocCreateTextField(PDDoc doc, AFPDField parent, int32_t flags, AFPDField* out)
{
    return CreateField("AFPDDocCreateTextField", doc, parent, out,
        [&](Core::AcroForm& form, Core::FormField* above) { return form.CreateTextField(above, flags); });
}

int32_t ZURA_STDCALL AFPDDocCreateChoiceField(PDDoc doc, AFPDField parent, int32_t flags, AFPDField* out)
{
    return CreateField("AFPDDocCreateChoiceField", doc, parent, out,
        [&](Core::AcroForm& form, Core::FormField* above) { return form.CreateChoiceField(above, flags); });
}

// The flags parameter is unnamed and ignored. It gives this creator the same parameter list as the
// other three.
int32_t ZURA_STDCALL AFPDDocCreateSignatureField(PDDoc doc, AFPDField parent, int32_t, AFPDField* out)
{
    return CreateField("AFPDDocCreateSignatureField", doc, parent, out,
        [&](Core::AcroForm& form, Core::FormField* above) { return form.CreateSignatureField(above); });
}

int32_t ZURA_STDCALL AFTextFieldSetQuadding(AFPDField field, int32_t quadding)
{
    return OnFieldKind<Core::TextFormField>("AFTextFieldSetQuadding", field, Core::kFieldText,
        [&](Core::TextFormField& text) {
            // The alignment is stored, then Touch is called, and the redraw comes last so that the
            // widgets pick up the new alignment. The choice field's entry has no separate Touch
            // step.
            text.StoreQuadding(quadding);
            text.Touch();
            RegenerateWidgets(text);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFTextFieldGetQuadding(AFPDField field, int32_t* out)
{
    return ReadFieldKind<Core::TextFormField>("AFTextFieldGetQuadding", field, Core::kFieldText, out,
        [&](Core::TextFormField& text, auto& value) -> int32_t {
            value = text.GetQuadding();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFTextFieldGetDefaultValue(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    // The kind check comes first, so a choice field is refused here and has to use its own default
    // value entry.
    return OnFieldKind<Core::TextFormField>("AFTextFieldGetDefaultValue", field, Core::kFieldText,
        [&](Core::TextFormField& text) { return CopyValue(text.GetDefaultValue(), buffer, capacity, count); });
}

int32_t ZURA_STDCALL AFTextFieldSetDefaultValue(AFPDField field, const char16_t* value, uint32_t length)
{
    return OnFieldKind<Core::TextFormField>("AFTextFieldSetDefaultValue", field, Core::kFieldText,
        [&](Core::TextFormField& text) -> int32_t {
            if (value == nullptr && length != 0) {
                return PD_BAD_ARGUMENT;
            }
            // Stores the default only. The current value is not changed here and no widget is
            // redrawn, but Touch still has to follow.
            text.StoreDefaultValue(TextArgument(value, length));
            text.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFPDDocIsSigned(PDDoc doc, PDBool* out)
{
    return Guarded("AFPDDocIsSigned", [&]() -> int32_t {
        if (doc == nullptr || out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::AcroForm> form = FormOf(doc);
        // A document without a form gives PD_NOT_SUPPORTED and not a plain no, so callers must
        // check the result before reading the flag.
        if (form == nullptr) {
            return PD_NOT_SUPPORTED;
        }
        // The reference points into the form, which the shared pointer above keeps alive during
        // the search. The search ends at the first signed field, and an empty list gives 0.
        const auto& fields = form->GetFields();
        *out = std::any_of(fields.begin(), fields.end(), [](const auto& field) { return CarriesSignature(*field); })
            ? 1
            : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFSignatureFieldIsBlank(AFPDField field, PDBool* out)
{
    return SignatureValue("AFSignatureFieldIsBlank", field, out, [](Core::SignatureFormField& signature, PDBool& flag) {
        // Blank is the opposite of signed, hence the inverted flag: 1 means that the field is
        // still free to be signed.
        flag = signature.IsSigned() ? 0 : 1;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFSignatureFieldSign(AFPDField field, const AFSignerRec* signer, const char16_t* reason)
{
    return Guarded("AFSignatureFieldSign", [&]() -> int32_t {
        // All pointers are checked before the kind, so a null signer on a text field is a bad
        // argument and not a wrong kind. The reason has no length parameter and must end with a
        // zero; an empty one is accepted.
        if (field == nullptr || field->field == nullptr || signer == nullptr || reason == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (field->field->GetKind() != Core::kFieldSignature) {
            return PD_WRONG_KIND;
        }
        // The cast is valid because the kind was tested just above.
        auto& signature = static_cast<Core::SignatureFormField&>(*field->field);
        // The reason is set before the signer is handed over, so it is already on the field when
        // SetCertificate runs.
        signature.SetReason(reason);
        // The copy of the record owns the host's context from here on: its
        // Release callback runs when the field lets the signer go.
        signature.SetCertificate(std::make_shared<Core::_DigSigID>(*signer));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFSignatureFieldGetReason(AFPDField field, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnSignature("AFSignatureFieldGetReason", field,
        [&](Core::SignatureFormField& signature) { return CopyValue(signature.GetReason(), buffer, capacity, count); });
}

// Reports whether the signature itself verified. A later change to the document does not make it
// invalid: kVerifiedWithChanges still gives 1, and AFSignatureFieldIsDocumentModified tells the
// two verified states apart.
int32_t ZURA_STDCALL AFSignatureFieldIsValid(AFPDField field, PDBool* out)
{
    return SignatureValue("AFSignatureFieldIsValid", field, out, [](Core::SignatureFormField& signature, PDBool& flag) {
        const int32_t state = signature.GetState();
        // An unsigned field has nothing to verify, so it is an error here and not a 0 that would
        // read as a failed signature.
        if (state == Core::SignatureFormField::kNotSigned) {
            return PD_WRONG_KIND;
        }
        flag = state == Core::SignatureFormField::kVerified || state == Core::SignatureFormField::kVerifiedWithChanges
            ? 1
            : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFSignatureFieldIsDocumentModified(AFPDField field, PDBool* out)
{
    return SignatureValue("AFSignatureFieldIsDocumentModified", field, out,
        [](Core::SignatureFormField& signature, PDBool& flag) {
            const int32_t state = signature.GetState();
            // Read together with AFSignatureFieldIsValid: kVerified gives valid 1 and modified 0,
            // kVerifiedWithChanges gives 1 and 1, kNotVerified gives 0 and 1. An unsigned field
            // reports 0 here with PD_OK, where the validity entry returns an error.
            flag = state == Core::SignatureFormField::kVerifiedWithChanges
                    || state == Core::SignatureFormField::kNotVerified
                ? 1
                : 0;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL AFSignatureFieldGetCertificate(AFPDField field, uint8_t* buffer, uint32_t capacity,
    uint32_t* count)
{
    return OnSignature("AFSignatureFieldGetCertificate", field, [&](Core::SignatureFormField& signature) -> int32_t {
        const std::shared_ptr<ISignCertificate> signer = signature.GetCertificate();
        // A field without a signer is refused before the buffer arguments are looked at, so
        // PD_WRONG_KIND takes precedence over PD_BAD_ARGUMENT.
        if (signer == nullptr) {
            return PD_WRONG_KIND;
        }
        // A null buffer is allowed with capacity 0, which is how a caller asks for the size alone.
        if (count == nullptr || (buffer == nullptr && capacity != 0)) {
            return PD_BAD_ARGUMENT;
        }
        const std::string bytes = signer->GetEncodedCertificate();
        *count = static_cast<uint32_t>(bytes.size());
        // The count is already stored at this point, so the caller learns the size it needs. For a
        // certificate of 1200 bytes, a first call with capacity 0 gives 1200 and
        // PD_BUFFER_TOO_SMALL, and a second with 1200 gets the bytes. A partial copy is never
        // made.
        if (capacity < bytes.size()) {
            return PD_BUFFER_TOO_SMALL;
        }
        std::copy(bytes.begin(), bytes.end(), buffer);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL AFSignatureFieldGetRevision(AFPDField field, int32_t* out)
{
    return SignatureValue("AFSignatureFieldGetRevision", field, out,
        [](Core::SignatureFormField& signature, int32_t& revision) {
            int32_t count = 0;
            // When the core can't tell the revision, the result is 0 with PD_OK, so callers have
            // to treat 0 as unknown. The total count is required by the call and then dropped.
            if (!signature.GetRevision(revision, count)) {
                revision = 0;
            }
            return PD_OK;
        });
}

// Writes the document as it stood when this field was signed. In PDF the byte range holds pairs of
// offset and length: 0, 840, 960, 240 covers bytes 0 to 839 and 960 to 1199, with the signature
// contents in the gap.
int32_t ZURA_STDCALL AFSignatureFieldSaveSignedVersion(AFPDField field, const char16_t* path)
{
    return OnSignature("AFSignatureFieldSaveSignedVersion", field, [&](Core::SignatureFormField& signature) -> int32_t {
        if (path == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // A signature covers two ranges, before and after its /Contents:
        // any other count of numbers is no signature this copy can bound,
        // and no file is made for it.
        if (signature.GetByteRange().size() != 4) {
            return PD_SAVE_WRITE_FAILED;
        }
        // An exception from the save is caught here, so that it reaches the caller as the same
        // write failure as a false result.
        try {
            return signature.SaveSignedVersion(path) ? PD_OK : PD_SAVE_WRITE_FAILED;
        } catch (...) {
            return PD_SAVE_WRITE_FAILED;
        }
    });
}

} // namespace Docgraph
