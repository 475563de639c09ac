// The checks every entry of the forms table starts with: a field handle,
// a field of one kind, a widget, and a widget of one class whose field is
// of one kind. Each runs the entry's body inside the entry guard.
#pragma once

#include "Common/AnnotRecord.h"
#include "Common/EntryGuard.h"
#include "AcroFormHFT/FieldRecords.h"
#include "AcroFormHFT/WidgetEntries.h"

#include "forms/FormField.h"
#include "forms/WidgetAnnotation.h"

namespace Docgraph {

// 3 for a null field handle.
template <class Body>
int32_t OnField(const char* entry, AFPDField field, Body&& body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (field == nullptr || field->field == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return body(*field->field);
    });
}

// As OnField, and 0x2000a for a field of another kind.
template <class Kind, class Body>
int32_t OnFieldKind(const char* entry, AFPDField field, int32_t kind, Body&& body)
{
    return OnField(entry, field, [&](Core::FormField& base) -> int32_t {
        return base.GetKind() == kind ? body(static_cast<Kind&>(base)) : PD_WRONG_KIND;
    });
}

// As OnField for an entry with an out pointer: 3 when it is null.
template <class Out, class Body>
int32_t ReadField(const char* entry, AFPDField field, Out* out, Body&& body)
{
    return OnField(entry, field,
        [&](Core::FormField& core) -> int32_t { return out != nullptr ? body(core, *out) : PD_BAD_ARGUMENT; });
}

template <class Kind, class Out, class Body>
int32_t ReadFieldKind(const char* entry, AFPDField field, int32_t kind, Out* out, Body&& body)
{
    return OnFieldKind<Kind>(entry, field, kind,
        [&](Kind& core) -> int32_t { return out != nullptr ? body(core, *out) : PD_BAD_ARGUMENT; });
}

// 3 for a null handle, 0x2000a for an annotation that is not a widget.
template <class Body>
int32_t OnWidget(const char* entry, PDAnnot annot, Body&& body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (annot == nullptr || annot->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::WidgetAnnotation> widget = WidgetOfHandle(annot);
        return widget != nullptr ? body(*widget) : PD_WRONG_KIND;
    });
}

// As OnWidget, and 0x2000a unless the widget is of the class and has a
// field of the kind.
template <class Kind, class Body>
int32_t OnWidgetKind(const char* entry, PDAnnot annot, int32_t fieldKind, Body&& body)
{
    return OnWidget(entry, annot, [&](Core::WidgetAnnotation& widget) -> int32_t {
        const std::shared_ptr<Core::FormField> field = widget.GetField();
        auto* typed = dynamic_cast<Kind*>(&widget);
        if (field == nullptr || field->GetKind() != fieldKind || typed == nullptr) {
            return PD_WRONG_KIND;
        }
        return body(*typed);
    });
}

template <class Kind, class Out, class Body>
int32_t ReadWidgetKind(const char* entry, PDAnnot annot, int32_t fieldKind, Out* out, Body&& body)
{
    return OnWidgetKind<Kind>(entry, annot, fieldKind,
        [&](Kind& widget) -> int32_t { return out != nullptr ? body(widget, *out) : PD_BAD_ARGUMENT; });
}

// Every widget of the field drops its appearance and draws a new one.
void RegenerateWidgets(Core::FormField& field);

} // namespace Docgraph
