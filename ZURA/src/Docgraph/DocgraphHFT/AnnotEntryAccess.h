// The checks every annotation entry starts with (a handle, an annotation
// of some kinds, a markup annotation), each running the entry's body inside
// the entry guard, and the helpers the families of annotation entries share.
#pragma once

#include "DocgraphHFT/AnnotEntries.h"

#include "Common/AnnotRecord.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"

#include "annots/Annotation.h"
#include "annots/BorderStyle.h"
#include "annots/MarkupAnnotation.h"
#include "graphics/Color.h"
#include "navigation/PDFDate.h"

#include <atom/atom.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Docgraph {

// Dash lengths an annotation record carries (the size of its dashes array).
inline constexpr uint32_t kMaxDashes = 11;

inline std::u16string Text(const char16_t* text, uint32_t length)
{
    return text != nullptr ? std::u16string(text, length) : std::u16string();
}

// The annotation as the kind's class; null when it is another kind.
template <class Kind>
Kind* AsKind(PDAnnot annot, std::initializer_list<int32_t> kinds)
{
    if (std::find(kinds.begin(), kinds.end(), annot->annot->GetSubtype()) == kinds.end()) {
        return nullptr;
    }
    return dynamic_cast<Kind*>(annot->annot.get());
}

// Runs the body on a checked handle: 3 for a null handle or annotation.
template <class Body>
int32_t OnAnnot(const char* entry, PDAnnot annot, Body&& body)
{
    return Guarded(entry, [&]() -> int32_t {
        if (annot == nullptr || annot->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        return body(*annot->annot);
    });
}

// As OnAnnot, for the kind's entries: 0x2000a for another kind.
template <class Kind, class Body>
int32_t OnKind(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds, Body&& body)
{
    return OnAnnot(entry, annot, [&](Core::Annotation&) -> int32_t {
        Kind* typed = AsKind<Kind>(annot, kinds);
        return typed != nullptr ? body(*typed) : PD_WRONG_KIND;
    });
}

template <class Body>
int32_t OnMarkup(const char* entry, PDAnnot annot, Body&& body)
{
    return OnAnnot(entry, annot, [&](Core::Annotation& base) -> int32_t {
        auto* markup = base.IsMarkup() ? dynamic_cast<Core::MarkupAnnotation*>(&base) : nullptr;
        return markup != nullptr ? body(*markup) : PD_WRONG_KIND;
    });
}

inline void WriteDate(const std::shared_ptr<Core::PDFDate>& date, PDDateRec* out)
{
    if (date == nullptr) {
        *out = PDDateRec{};
        return;
    }
    *out = PDDateRec{static_cast<uint16_t>(date->GetYear()), static_cast<uint16_t>(date->GetMonth()),
        static_cast<uint16_t>(date->GetDay()), static_cast<uint16_t>(date->GetHour()),
        static_cast<uint16_t>(date->GetMinute()), static_cast<uint16_t>(date->GetSecond()),
        static_cast<int16_t>(date->GetOffset())};
}

inline Core::PDFDate ReadDate(const PDDateRec& date)
{
    Core::PDFDate value;
    value.Set(date.year, date.month, date.day, date.hour, date.minute, date.second, date.utcOffsetHours);
    return value;
}

inline int32_t AtomOf(const std::string& text)
{
    int32_t atom = -1;
    return SLGetAtomFromString(text.c_str(), &atom) == 0 ? atom : -1;
}

// The border-style setters: 3 for a null record, 0x2000a for a style above
// 4 or more than 11 dashes; the kind's setter stores it and touches M.
template <class Kind>
int32_t SetStyle(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds,
    const PDAnnotBorderStyleRec* record)
{
    return OnKind<Kind>(entry, annot, kinds, [&](Kind& shape) -> int32_t {
        if (record == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::shared_ptr<Core::BorderStyle> made;
        if (const int32_t result = SetBorderStyleFrom(*record, made); result != PD_OK) {
            return result;
        }
        shape.SetBorderStyle(made);
        shape.Touch();
        return PD_OK;
    });
}

template <class Kind>
int32_t GetStyle(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds, PDAnnotBorderStyleRec* out)
{
    return OnKind<Kind>(entry, annot, kinds, [&](Kind& shape) -> int32_t {
        return out != nullptr ? WriteBorderStyle(shape.GetBorderStyle().get(), out) : PD_BAD_ARGUMENT;
    });
}

inline int32_t CopyPoints(const std::vector<Math::Point>& points, PDPointRec* out, uint32_t capacity, uint32_t* count)
{
    if (count == nullptr) {
        return PD_BAD_ARGUMENT;
    }
    *count = static_cast<uint32_t>(points.size());
    if (out == nullptr || capacity < points.size()) {
        return PD_BUFFER_TOO_SMALL;
    }
    std::transform(points.begin(), points.end(), out, [](const Math::Point& p) { return PDPointRec{p.x, p.y}; });
    return PD_OK;
}

// The interior colour (IC) of a shape or redaction as a new colour handle;
// null when it has none.
template <class Kind>
int32_t GetInterior(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds, PDEColor* out)
{
    return OnKind<Kind>(entry, annot, kinds, [&](Kind& shape) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::Color> color = shape.GetInteriorColor();
        *out = color != nullptr ? new _PDEColorRec(color) : nullptr;
        return PD_OK;
    });
}

inline std::shared_ptr<Core::Color> ColorOf(PDEColor color)
{
    return color != nullptr ? color->color : nullptr;
}

} // namespace Docgraph
