// The entries text widgets and combo boxes share over their editable text:
// replacing a range, setting and reading the whole text, the character at
// a point and a character's quadrilateral, and the queries that need the
// text laid out first.
#pragma once

#include "AcroFormHFT/FormEntryAccess.h"
#include "Common/StringOut.h"

#include "forms/ChoiceWidgetAnnotation.h"
#include "forms/TextWidgetAnnotation.h"

#include <string>

namespace Docgraph {

// Builds the appearance of a widget whose text has not been laid out yet.
inline void LayOutFirst(Core::TextWidgetAnnotation& widget)
{
    if (widget.GetLineCount() == 0) {
        widget.GenerateAppearance();
    }
}

inline void LayOutFirst(Core::ChoiceWidgetAnnotation& widget)
{
    if (widget.NeedsLayout()) {
        widget.GenerateAppearance();
    }
}

// A query of lines, characters or items: the widget is laid out first.
template <class Kind, class Out, class Body>
int32_t ReadLaidOut(const char* entry, PDAnnot annot, int32_t fieldKind, Out* out, Body&& body)
{
    return ReadWidgetKind<Kind>(entry, annot, fieldKind, out, [&](Kind& widget, Out& value) -> int32_t {
        LayOutFirst(widget);
        return body(widget, value);
    });
}

// Deletes from start up to end (when start is inside the text), inserts the
// text at start within the room MaxLen leaves, and lays the text out into
// the appearance again. The field keeps its value: the client applies the
// widget's text when the edit is done.
template <class Kind>
int32_t ReplaceEditText(const char* entry, PDAnnot annot, int32_t fieldKind, uint32_t start, uint32_t end,
    const char16_t* text, uint32_t length)
{
    return OnWidgetKind<Kind>(entry, annot, fieldKind, [&](Kind& widget) -> int32_t {
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        LayOutFirst(widget);
        if (start < widget.GetText().size()) {
            widget.EraseRange(start, end > start ? end - start : 0);
        }
        widget.ClipToMaxLen(start, TextArgument(text, length));
        widget.BuildAppearance();
        widget.SetModified(true);
        return PD_OK;
    });
}

template <class Kind>
int32_t SetEditText(const char* entry, PDAnnot annot, int32_t fieldKind, const char16_t* text, uint32_t length)
{
    return OnWidgetKind<Kind>(entry, annot, fieldKind, [&](Kind& widget) -> int32_t {
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        widget.SetText(TextArgument(text, length));
        return PD_OK;
    });
}

template <class Kind>
int32_t GetEditText(const char* entry, PDAnnot annot, int32_t fieldKind, char16_t* buffer, uint32_t capacity,
    uint32_t* count)
{
    return OnWidgetKind<Kind>(entry, annot, fieldKind, [&](Kind& widget) {
        const std::u16string text = widget.GetText();
        return WriteStringOut(std::u16string_view(text), buffer, capacity, count);
    });
}

// The caret position at a page point.
template <class Kind>
int32_t GetEditCharIndexAtPoint(const char* entry, PDAnnot annot, int32_t fieldKind, const PDPointRec* point,
    int32_t* out)
{
    return ReadLaidOut<Kind>(entry, annot, fieldKind, out, [&](Kind& widget, int32_t& index) -> int32_t {
        if (point == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        index = static_cast<int32_t>(widget.GetCharIndexAtPoint(point->x, point->y));
        return PD_OK;
    });
}

// The corners of a character in page space. The layout's quad runs
// lower-left, upper-left, upper-right, lower-right; the record lists
// upper-left, upper-right, lower-left, lower-right.
template <class Kind>
int32_t GetEditCharQuad(const char* entry, PDAnnot annot, int32_t fieldKind, uint32_t index, PDQuadRec* out)
{
    return ReadLaidOut<Kind>(entry, annot, fieldKind, out, [&](Kind& widget, PDQuadRec& quad) {
        const Math::Tetragon corners = widget.GetCharQuad(index);
        quad.p[0] = PDPointRec{corners.p1.x, corners.p1.y};
        quad.p[1] = PDPointRec{corners.p2.x, corners.p2.y};
        quad.p[2] = PDPointRec{corners.p0.x, corners.p0.y};
        quad.p[3] = PDPointRec{corners.p3.x, corners.p3.y};
        return PD_OK;
    });
}

} // namespace Docgraph
