// The annotation entries of DocgraphHFT: the properties every annotation
// has, those of markup annotations and those of each subtype. Each entry
// forwards to the annotation object of the model and converts between its
// values and the plain records of the tables.
#include "DocgraphHFT/AnnotEntries.h"

#include "Common/AnnotRecord.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/NavigationRecords.h"
#include "Common/Entries.h"
#include "Common/StringOut.h"

#include "annots/Annotation.h"
#include "annots/BorderEffect.h"
#include "annots/BorderStyle.h"
#include "annots/InkAnnotation.h"
#include "annots/LineAnnotation.h"
#include "annots/LinkAnnotation.h"
#include "annots/MarkupAnnotation.h"
#include "annots/PolyLineAnnotation.h"
#include "annots/RedactAnnotation.h"
#include "annots/SquareAnnotation.h"
#include "annots/TextAnnotation.h"
#include "annots/TextMarkupAnnotation.h"
#include "cos/PDFObject.h"
#include "graphics/Color.h"
#include "graphics/ColorSpace.h"
#include "navigation/PDFDate.h"
#include "optcontent/OCConfig.h"
#include "optcontent/OCG.h"

#include <atom/atom.h>

#include <algorithm>
#include <string>

namespace Docgraph {

namespace {

constexpr uint32_t kMaxDashes = 11;
constexpr uint32_t kFlagHidden = 2;
constexpr uint32_t kFlagNoView = 0x20;

std::u16string Text(const char16_t* text, uint32_t length)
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

void WriteDate(const std::shared_ptr<Core::PDFDate>& date, PDDateRec* out)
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

Core::PDFDate ReadDate(const PDDateRec& date)
{
    Core::PDFDate value;
    value.Set(date.year, date.month, date.day, date.hour, date.minute, date.second, date.utcOffsetHours);
    return value;
}

int32_t AtomOf(const std::string& text)
{
    int32_t atom = -1;
    return SLGetAtomFromString(text.c_str(), &atom) == 0 ? atom : -1;
}

} // namespace

Math::Rectangle NormalisedRect(const SLRectF& rect)
{
    return Math::Rectangle(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
        std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
}

SLRectF InterfaceRect(const Math::Rectangle& rect)
{
    return SLRectF{
        std::min(rect.x1, rect.x2), std::max(rect.y1, rect.y2), std::max(rect.x1, rect.x2), std::min(rect.y1, rect.y2)};
}

Math::Tetragon ModelQuad(const PDQuadRec& quad)
{
    const auto point = [&](int i) { return Math::Point(quad.p[i].x, quad.p[i].y); };
    Math::Tetragon model;
    model.p0 = point(2);
    model.p1 = point(0);
    model.p2 = point(1);
    model.p3 = point(3);
    return model;
}

PDQuadRec InterfaceQuad(const Math::Tetragon& quad)
{
    const auto point = [](const Math::Point& p) { return PDPointRec{p.x, p.y}; };
    return PDQuadRec{{point(quad.p1), point(quad.p2), point(quad.p0), point(quad.p3)}};
}

std::vector<Math::Point> ModelPoints(const PDPointRec* points, uint32_t count)
{
    std::vector<Math::Point> made;
    made.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        made.emplace_back(points[i].x, points[i].y);
    }
    return made;
}

int32_t SubtypeAtom(const Core::Annotation& annotation)
{
    // The names by kind; text markup goes by its markup kind.
    static const char* const kNames[] = {"Text", "Highlight", "Underline", "Squiggly", "StrikeOut", "Link", "Popup",
        "Widget", "Stamp", "Ink", "Line", "PolyLine", "Polygon", "Square", "Circle", "TrapNet", "Caret", "Redact"};
    static const int kByKind[] = {0, -1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const int32_t kind = annotation.GetSubtype();
    int index = -1;
    if (kind == Core::kAnnotTextMarkup) {
        const auto* markup = dynamic_cast<const Core::TextMarkupAnnotation*>(&annotation);
        const int32_t markupKind = markup != nullptr ? markup->GetMarkupKind() : 0;
        index = markupKind >= 1 && markupKind <= 4 ? markupKind : -1;
    } else if (kind == Core::kAnnotPolyLine) {
        // A polygon read from a file is one object kind with the polylines;
        // it keeps its own name.
        const auto* shape = dynamic_cast<const Core::PolyLineAnnotation*>(&annotation);
        index = shape != nullptr && shape->IsPolygon() ? 12 : 11;
    } else if (kind >= 0 && kind < static_cast<int32_t>(std::size(kByKind))) {
        index = kByKind[kind];
    }
    if (index >= 0) {
        return AtomOf(kNames[index]);
    }
    // An annotation the model keeps as it was read (a subtype it has no
    // class for) answers the /Subtype it was read with.
    const Core::PDFObjectDictionary* stored = annotation.GetStoredDictionary();
    const auto* name = stored != nullptr ? Core::PDFObjectCast<Core::PDFObjectName>(stored->Get("Subtype")) : nullptr;
    return name != nullptr ? AtomOf(name->GetValue()) : -1;
}

int32_t SetBorderStyleFrom(const PDAnnotBorderStyleRec& record, std::shared_ptr<Core::BorderStyle>& style)
{
    if (record.style > 4 || record.dashCount > kMaxDashes) {
        return PD_WRONG_KIND;
    }
    style = std::make_shared<Core::BorderStyle>();
    style->style = static_cast<int32_t>(record.style);
    if (record.width >= 0) {
        style->width = record.width;
    }
    style->dash.assign(record.dashes, record.dashes + record.dashCount);
    return PD_OK;
}

int32_t WriteBorderStyle(const Core::BorderStyle* style, PDAnnotBorderStyleRec* out)
{
    const Core::BorderStyle fallback;
    const Core::BorderStyle& value = style != nullptr ? *style : fallback;
    out->width = value.width;
    if (value.style < 0 || value.style > 4) {
        return PD_WRONG_KIND;
    }
    out->style = static_cast<uint32_t>(value.style);
    if (value.dash.size() > kMaxDashes) {
        return PD_WRONG_KIND;
    }
    out->dashCount = static_cast<uint32_t>(value.dash.size());
    std::copy(value.dash.begin(), value.dash.end(), out->dashes);
    return PD_OK;
}

// --- Every annotation --------------------------------------------------------

int32_t ZURA_STDCALL PDAnnotGetSubtype(PDAnnot annot, int32_t* out)
{
    return OnAnnot("PDAnnotGetSubtype", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = SubtypeAtom(annotation);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetFlags(PDAnnot annot, uint32_t flags)
{
    return OnAnnot("PDAnnotSetFlags", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (static_cast<uint32_t>(annotation.GetFlags()) != flags) {
            annotation.SetFlags(static_cast<int32_t>(flags));
            annotation.Touch();
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetFlags(PDAnnot annot, uint32_t* out)
{
    return OnAnnot("PDAnnotGetFlags", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = static_cast<uint32_t>(annotation.GetFlags());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetRect(PDAnnot annot, const SLRectF* rect)
{
    return OnAnnot("PDAnnotSetRect", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (rect == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        annotation.SetRect(NormalisedRect(*rect));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetRect(PDAnnot annot, SLRectF* out)
{
    return OnAnnot("PDAnnotGetRect", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = InterfaceRect(annotation.GetRect());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetColor(PDAnnot annot, uint32_t color)
{
    return OnAnnot("PDAnnotSetColor", annot, [&](Core::Annotation& annotation) -> int32_t {
        annotation.SetColor(color & 0xFFFFFF);
        annotation.UpdateAppearance();
        annotation.Touch();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetColor(PDAnnot annot, uint32_t* out)
{
    return OnAnnot("PDAnnotGetColor", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::Color> color = annotation.GetColor();
        if (color == nullptr || color->GetColorSpace() == nullptr) {
            return PD_NOT_FOUND;
        }
        *out = 0xFF000000u | (color->GetColorSpace()->ToRgb(color->GetComponents()) & 0xFFFFFFu);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetContents(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnAnnot("PDAnnotSetContents", annot, [&](Core::Annotation& annotation) -> int32_t {
        annotation.SetContentsText(Text(text, length));
        annotation.Touch();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetContents(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnAnnot("PDAnnotGetContents", annot, [&](Core::Annotation& annotation) -> int32_t {
        const std::u16string& value = annotation.GetContents();
        if (count != nullptr) {
            *count = static_cast<uint32_t>(value.size());
        }
        if (buffer == nullptr || capacity < value.size()) {
            return PD_BUFFER_TOO_SMALL;
        }
        std::copy(value.begin(), value.end(), buffer);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetModDate(PDAnnot annot, const PDDateRec* date)
{
    return OnAnnot("PDAnnotSetModDate", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (date == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        annotation.SetModificationDate(ReadDate(*date));
        annotation.SetModified(true);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetModDate(PDAnnot annot, PDDateRec* out)
{
    return OnAnnot("PDAnnotGetModDate", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        WriteDate(annotation.GetModificationDate(), out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetBorder(PDAnnot annot, const PDAnnotBorderRec* border)
{
    return OnAnnot("PDAnnotSetBorder", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (border == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        if (border->dashCount > kMaxDashes) {
            return PD_WRONG_KIND;
        }
        auto props = std::make_shared<Core::BorderProps>();
        props->width = border->width;
        props->horizontalRadius = border->horizontalRadius;
        props->verticalRadius = border->verticalRadius;
        props->dash.assign(border->dashes, border->dashes + border->dashCount);
        annotation.SetBorder(props);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetBorder(PDAnnot annot, PDAnnotBorderRec* out)
{
    return OnAnnot("PDAnnotGetBorder", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::BorderProps> border = annotation.GetBorder();
        if (border == nullptr) {
            return PD_OK;
        }
        if (border->dash.size() > kMaxDashes) {
            return PD_WRONG_KIND;
        }
        out->horizontalRadius = border->horizontalRadius;
        out->verticalRadius = border->verticalRadius;
        out->width = border->width;
        out->dashCount = static_cast<uint32_t>(border->dash.size());
        std::copy(border->dash.begin(), border->dash.end(), out->dashes);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetOCMD(PDAnnot annot, PDOCMD* out)
{
    return OnAnnot("PDAnnotGetOCMD", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::OCMembership> membership = annotation.GetOptionalContent();
        *out = membership != nullptr ? new _PDOCMDRec(membership) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetOCMD(PDAnnot annot, PDOCMD membership)
{
    return OnAnnot("PDAnnotSetOCMD", annot, [&](Core::Annotation& annotation) -> int32_t {
        annotation.SetOptionalContent(membership != nullptr ? membership->membership : nullptr);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotIsVisibleForOC(PDOCConfig config, PDAnnot annot, PDBool* out)
{
    return OnAnnot("PDAnnotIsVisibleForOC", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        // No membership, or no configuration, is visible.
        const std::shared_ptr<Core::OCMembership> membership = annotation.GetOptionalContent();
        *out = membership == nullptr || config == nullptr || membership->IsVisible(config->config) ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetAppearanceState(PDAnnot annot, int32_t stateAtom)
{
    return OnAnnot("PDAnnotSetAppearanceState", annot, [&](Core::Annotation& annotation) -> int32_t {
        std::string state;
        if (stateAtom != -1) {
            const char* text = nullptr;
            if (SLGetStringFromAtom(stateAtom, &text) != 0 || text == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            state = text;
        }
        annotation.SetAppearanceState(state);
        // Written at the next save; M keeps its date.
        annotation.SetModified(true);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetAppearanceState(PDAnnot annot, int32_t* out)
{
    return OnAnnot("PDAnnotGetAppearanceState", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::string state = annotation.GetAppearanceState();
        *out = state.empty() ? -1 : AtomOf(state);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetAppearanceMode(PDAnnot annot, int32_t mode)
{
    return OnAnnot("PDAnnotSetAppearanceMode", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (mode < Core::kAppearanceNormal || mode > Core::kAppearanceDown) {
            return PD_BAD_ARGUMENT;
        }
        annotation.SetAppearanceMode(mode);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetAppearanceMode(PDAnnot annot, int32_t* out)
{
    return OnAnnot("PDAnnotGetAppearanceMode", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = annotation.GetAppearanceMode();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotHasAppearance(PDAnnot annot, int32_t mode, int32_t stateAtom, PDBool* out)
{
    return OnAnnot("PDAnnotHasAppearance", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        std::string state;
        const char* text = nullptr;
        if (stateAtom != -1 && SLGetStringFromAtom(stateAtom, &text) == 0 && text != nullptr) {
            state = text;
        }
        *out = mode >= Core::kAppearanceNormal && mode <= Core::kAppearanceDown && annotation.HasAppearance(mode, state)
            ? 1
            : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetName(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnAnnot("PDAnnotGetName", annot, [&](Core::Annotation& annotation) -> int32_t {
        return WriteStringOrTooSmall(annotation.GetName(), buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL PDAnnotSetName(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnAnnot("PDAnnotSetName", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (text == nullptr || length == 0) {
            return PD_BAD_ARGUMENT;
        }
        annotation.SetName(Text(text, length));
        annotation.Touch();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotIsShown(PDAnnot annot, PDBool* out)
{
    return OnAnnot("PDAnnotIsShown", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = (static_cast<uint32_t>(annotation.GetFlags()) & (kFlagHidden | kFlagNoView)) == 0 ? 1 : 0;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetShown(PDAnnot annot, int32_t shown)
{
    return OnAnnot("PDAnnotSetShown", annot, [&](Core::Annotation& annotation) -> int32_t {
        uint32_t flags = static_cast<uint32_t>(annotation.GetFlags());
        flags = (shown & 0xFF) != 0 ? flags & ~(kFlagHidden | kFlagNoView) : flags | kFlagHidden;
        // SetFlags sets the modified mark, so the next save writes F; M
        // keeps its date.
        annotation.SetFlags(static_cast<int32_t>(flags));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotIsMarkup(PDAnnot annot, PDBool* out)
{
    return OnAnnot("PDAnnotIsMarkup", annot, [&](Core::Annotation& annotation) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = annotation.IsMarkup() ? 1 : 0;
        return PD_OK;
    });
}

// --- Markup annotations --------------------------------------------------------

int32_t ZURA_STDCALL PDMarkupAnnotSetTitle(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnMarkup("PDMarkupAnnotSetTitle", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetTitle(Text(text, length));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetTitle(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnMarkup("PDMarkupAnnotGetTitle", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        return WriteStringOrTooSmall(markup.GetTitle(), buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetPopup(PDAnnot annot, PDAnnot* out)
{
    return OnMarkup("PDMarkupAnnotGetPopup", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = NewAnnotHandle(annot->doc.get(), markup.GetPopup());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetOpacity(PDAnnot annot, float opacity)
{
    return OnMarkup("PDMarkupAnnotSetOpacity", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        markup.SetOpacity(opacity);
        markup.UpdateAppearance();
        markup.Touch();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetOpacity(PDAnnot annot, float* out)
{
    return OnMarkup("PDMarkupAnnotGetOpacity", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = markup.GetOpacity();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetCreationDate(PDAnnot annot, const PDDateRec* date)
{
    return OnMarkup("PDMarkupAnnotSetCreationDate", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (date == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetCreationDate(ReadDate(*date));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetCreationDate(PDAnnot annot, PDDateRec* out)
{
    return OnMarkup("PDMarkupAnnotGetCreationDate", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        WriteDate(markup.GetCreationDate(), out);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetSubject(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnMarkup("PDMarkupAnnotSetSubject", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetSubject(Text(text, length));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetSubject(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnMarkup("PDMarkupAnnotGetSubject", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        return WriteStringOrTooSmall(markup.GetSubject(), buffer, capacity, count);
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetInReplyTo(PDAnnot annot, PDAnnot* out)
{
    return OnMarkup("PDMarkupAnnotGetInReplyTo", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *out = NewAnnotHandle(annot->doc.get(), markup.GetInReplyToTarget());
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetInReplyTo(PDAnnot annot, PDAnnot target)
{
    return OnMarkup("PDMarkupAnnotSetInReplyTo", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (target == nullptr) {
            markup.SetInReplyTo(nullptr);
            return PD_OK;
        }
        if (target->annot == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        auto answered = std::dynamic_pointer_cast<Core::MarkupAnnotation>(target->annot);
        if (answered == nullptr || !answered->IsMarkup()) {
            return PD_WRONG_KIND;
        }
        // A reply to itself would make a thread without a start.
        if (answered.get() == &markup) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetInReplyTo(answered);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotSetReplyType(PDAnnot annot, int32_t type)
{
    return OnMarkup("PDMarkupAnnotSetReplyType", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (type == 0) {
            markup.SetReplyType(u"R");
        } else if (type == 1) {
            markup.SetReplyType(u"Group");
        }
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetReplyType(PDAnnot annot, int32_t* out)
{
    return OnMarkup("PDMarkupAnnotGetReplyType", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::u16string type = markup.GetReplyType();
        if (type == u"R") {
            *out = 0;
        } else if (type == u"Group") {
            *out = 1;
        } else {
            return PD_MISSING_PART;
        }
        return PD_OK;
    });
}

// --- Subtypes ------------------------------------------------------------------

int32_t ZURA_STDCALL PDLinkAnnotSetAction(PDAnnot annot, PDAction action)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetAction", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            // The link runs the whole tree the handle stands in.
            link.SetAction(action != nullptr ? action->tree : nullptr, true);
            link.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetAction(PDAnnot annot, PDAction* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetAction", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const std::shared_ptr<Core::PDFActionTree> tree = link.GetActionTree();
            *out = tree != nullptr ? NewActionHandle(annot->doc.get(), tree, tree->GetTree().GetRoot().firstChild)
                                   : nullptr;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotRemoveAction(PDAnnot annot)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotRemoveAction", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (const std::shared_ptr<Core::PDFActionTree> tree = link.GetActionTree()) {
                RemoveAllActions(tree);
                // The emptied tree is written as no /A on the next save.
                link.SetModified(true);
            }
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotSetQuadPoints(PDAnnot annot, uint32_t count, const PDQuadRec* quads)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetQuadPoints", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (quads == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            std::vector<Math::Tetragon> model;
            if (quads != nullptr) {
                std::transform(quads, quads + count, std::back_inserter(model), ModelQuad);
            }
            link.SetQuadPoints(std::move(model));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetQuadPointCount(PDAnnot annot, uint32_t* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetQuadPointCount", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(link.GetQuadPoints().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetQuadPoints(PDAnnot annot, PDQuadRec* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetQuadPoints", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::transform(link.GetQuadPoints().begin(), link.GetQuadPoints().end(), out, InterfaceQuad);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetBorderStyle", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (style == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::shared_ptr<Core::BorderStyle> made;
            if (const int32_t result = SetBorderStyleFrom(*style, made); result != PD_OK) {
                return result;
            }
            link.SetBorderStyle(made, true);
            link.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetBorderStyle", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            return out != nullptr ? WriteBorderStyle(link.GetBorderStyle().get(), out) : PD_BAD_ARGUMENT;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotSetDest(PDAnnot annot, PDDest dest)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotSetDest", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            link.SetDest(dest != nullptr ? dest->destination : nullptr);
            link.Touch();
            link.RebuildAppearance();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLinkAnnotGetDest(PDAnnot annot, PDDest* out)
{
    return OnKind<Core::LinkAnnotation>("PDLinkAnnotGetDest", annot, {Core::kAnnotLink},
        [&](Core::LinkAnnotation& link) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = NewDestHandle(annot->doc.get(), link.GetDest());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextAnnotSetOpen(PDAnnot annot, int32_t open)
{
    return OnKind<Core::TextAnnotation>("PDTextAnnotSetOpen", annot, {Core::kAnnotText},
        [&](Core::TextAnnotation& note) -> int32_t {
            note.SetOpen((open & 0xFF) != 0);
            note.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextAnnotIsOpen(PDAnnot annot, PDBool* out)
{
    return OnKind<Core::TextAnnotation>("PDTextAnnotIsOpen", annot, {Core::kAnnotText},
        [&](Core::TextAnnotation& note) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = note.IsOpen() ? 1 : 0;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextMarkupAnnotSetQuadPoints(PDAnnot annot, uint32_t count, const PDQuadRec* quads)
{
    return OnKind<Core::TextMarkupAnnotation>("PDTextMarkupAnnotSetQuadPoints", annot, {Core::kAnnotTextMarkup},
        [&](Core::TextMarkupAnnotation& markup) -> int32_t {
            if (quads == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::vector<Math::Tetragon> model;
            model.reserve(count);
            std::transform(quads, quads + count, std::back_inserter(model), ModelQuad);
            markup.SetQuadPoints(std::move(model));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextMarkupAnnotGetQuadPointCount(PDAnnot annot, uint32_t* out)
{
    return OnKind<Core::TextMarkupAnnotation>("PDTextMarkupAnnotGetQuadPointCount", annot, {Core::kAnnotTextMarkup},
        [&](Core::TextMarkupAnnotation& markup) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(markup.GetQuadPoints().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDTextMarkupAnnotGetQuadPoints(PDAnnot annot, PDQuadRec* out)
{
    return OnKind<Core::TextMarkupAnnotation>("PDTextMarkupAnnotGetQuadPoints", annot, {Core::kAnnotTextMarkup},
        [&](Core::TextMarkupAnnotation& markup) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::transform(markup.GetQuadPoints().begin(), markup.GetQuadPoints().end(), out, InterfaceQuad);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotGetEndPoints(PDAnnot annot, PDPointRec* start, PDPointRec* end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotGetEndPoints", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            if (start == nullptr || end == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const auto& points = line.GetEndPoints();
            *start = PDPointRec{points.x1, points.y1};
            *end = PDPointRec{points.x2, points.y2};
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotSetEndPoints(PDAnnot annot, const PDPointRec* start, const PDPointRec* end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetEndPoints", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            if (start == nullptr || end == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // The model sets the rectangle from the points, the leader line
            // and the border width, and touches M.
            line.SetEndPoints(start->x, start->y, end->x, end->y);
            line.GenerateAppearance();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDSquareAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotGetBorderStyle", annot,
        {Core::kAnnotSquare, Core::kAnnotCircle}, [&](Core::SquareAnnotation& shape) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            return WriteBorderStyle(shape.GetBorderStyle().get(), out);
        });
}

int32_t ZURA_STDCALL PDSquareAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotSetBorderStyle", annot,
        {Core::kAnnotSquare, Core::kAnnotCircle}, [&](Core::SquareAnnotation& shape) -> int32_t {
            if (style == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::shared_ptr<Core::BorderStyle> made;
            if (const int32_t result = SetBorderStyleFrom(*style, made); result != PD_OK) {
                return result;
            }
            shape.SetBorderStyle(made);
            shape.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDInkAnnotGetPathCount(PDAnnot annot, uint32_t* out)
{
    return OnKind<Core::InkAnnotation>("PDInkAnnotGetPathCount", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(ink.GetInkList().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDPopupAnnotIsOpen(PDAnnot annot, PDBool* out)
{
    return OnKind<Core::PopupAnnotation>("PDPopupAnnotIsOpen", annot, {Core::kAnnotPopup},
        [&](Core::PopupAnnotation& popup) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = popup.IsOpen() ? 1 : 0;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDPopupAnnotSetOpen(PDAnnot annot, int32_t open)
{
    return OnKind<Core::PopupAnnotation>("PDPopupAnnotSetOpen", annot, {Core::kAnnotPopup},
        [&](Core::PopupAnnotation& popup) -> int32_t {
            popup.SetOpen((open & 0xFF) != 0);
            return PD_OK;
        });
}

// --- Shapes, lines, ink and redaction ------------------------------------------

namespace {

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

template <class Kind>
int32_t GetEffect(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds, PDAnnotBorderEffectRec* out)
{
    return OnKind<Kind>(entry, annot, kinds, [&](Kind& shape) -> int32_t {
        if (out == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        const std::shared_ptr<Core::BorderEffect> effect = shape.GetBorderEffect();
        *out = effect != nullptr
            ? PDAnnotBorderEffectRec{effect->style == Core::BorderEffect::Cloudy ? 1u : 0u, effect->intensity}
            : PDAnnotBorderEffectRec{0, 0};
        return PD_OK;
    });
}

// BE is stored with its intensity clamped to 0..2; null removes it. The
// modified mark is set so the next save writes it.
template <class Kind>
int32_t SetEffect(const char* entry, PDAnnot annot, std::initializer_list<int32_t> kinds,
    const PDAnnotBorderEffectRec* record)
{
    return OnKind<Kind>(entry, annot, kinds, [&](Kind& shape) -> int32_t {
        std::shared_ptr<Core::BorderEffect> effect;
        if (record != nullptr) {
            effect = std::make_shared<Core::BorderEffect>();
            effect->style = record->style == 1 ? Core::BorderEffect::Cloudy : Core::BorderEffect::NoEffect;
            effect->intensity = std::clamp(record->intensity, 0.0f, 2.0f);
        }
        shape.SetBorderEffect(effect);
        shape.SetModified(true);
        return PD_OK;
    });
}

int32_t CopyPoints(const std::vector<Math::Point>& points, PDPointRec* out, uint32_t capacity, uint32_t* count)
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

constexpr std::initializer_list<int32_t> kShapes = {Core::kAnnotSquare, Core::kAnnotCircle};
constexpr std::initializer_list<int32_t> kPolyLines = {Core::kAnnotPolyLine, Core::kAnnotPolygon};

} // namespace

int32_t ZURA_STDCALL PDMarkupAnnotSetRichContents(PDAnnot annot, const char16_t* text, uint32_t length)
{
    return OnMarkup("PDMarkupAnnotSetRichContents", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        if (text == nullptr && length != 0) {
            return PD_BAD_ARGUMENT;
        }
        markup.SetRichContents(Text(text, length));
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDMarkupAnnotGetRichContents(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnMarkup("PDMarkupAnnotGetRichContents", annot, [&](Core::MarkupAnnotation& markup) -> int32_t {
        const std::u16string& value = markup.GetRichContents();
        if (count == nullptr) {
            return PD_BAD_ARGUMENT;
        }
        *count = static_cast<uint32_t>(value.size());
        if (buffer == nullptr || capacity == 0) {
            return PD_OK; // a size query
        }
        if (capacity < value.size()) {
            return PD_BUFFER_TOO_SMALL;
        }
        std::copy(value.begin(), value.end(), buffer);
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDLineAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return GetStyle<Core::LineAnnotation>("PDLineAnnotGetBorderStyle", annot, {Core::kAnnotLine}, out);
}

int32_t ZURA_STDCALL PDLineAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    const int32_t result =
        SetStyle<Core::LineAnnotation>("PDLineAnnotSetBorderStyle", annot, {Core::kAnnotLine}, style);
    if (result == PD_OK) {
        return OnKind<Core::LineAnnotation>("PDLineAnnotSetBorderStyle", annot, {Core::kAnnotLine},
            [](Core::LineAnnotation& line) -> int32_t {
                line.GenerateAppearance();
                return PD_OK;
            });
    }
    return result;
}

int32_t ZURA_STDCALL PDLineAnnotGetLeaderLine(PDAnnot annot, int32_t* out)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotGetLeaderLine", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = line.GetLeaderLength();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotSetLeaderLine(PDAnnot annot, int32_t length)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetLeaderLine", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            line.SetLeaderLength(length);
            line.GenerateAppearance();
            line.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotGetLineEndings(PDAnnot annot, int32_t* start, int32_t* end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotGetLineEndings", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            if (start == nullptr || end == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const bool named = !line.GetStartEnding().empty() && !line.GetEndEnding().empty();
            *start = named ? AtomOf(line.GetStartEnding()) : -1;
            *end = named ? AtomOf(line.GetEndEnding()) : -1;
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDLineAnnotSetLineEndings(PDAnnot annot, int32_t start, int32_t end)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetLineEndings", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            const char* names[2] = {nullptr, nullptr};
            const int32_t atoms[2] = {start, end};
            for (int i = 0; i < 2; ++i) {
                if (const int32_t result = SLGetStringFromAtom(atoms[i], &names[i]); result != 0) {
                    return result;
                }
                if (names[i] == nullptr || *names[i] == '\0') {
                    return PD_BAD_ARGUMENT;
                }
            }
            line.SetEndings(names[0], names[1]);
            line.GenerateAppearance();
            line.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDSquareAnnotIsCloudy(PDAnnot annot, PDAnnotBorderEffectRec* out)
{
    return GetEffect<Core::SquareAnnotation>("PDSquareAnnotIsCloudy", annot, kShapes, out);
}

int32_t ZURA_STDCALL PDSquareAnnotSetBorderEffect(PDAnnot annot, const PDAnnotBorderEffectRec* effect)
{
    return SetEffect<Core::SquareAnnotation>("PDSquareAnnotSetBorderEffect", annot, kShapes, effect);
}

int32_t ZURA_STDCALL PDSquareAnnotGetRectDifferences(PDAnnot annot, SLRectF* out)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotGetRectDifferences", annot, kShapes,
        [&](Core::SquareAnnotation& shape) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            const std::shared_ptr<Math::Rectangle> differences = shape.GetRectDifferences();
            if (differences == nullptr) {
                return PD_NOT_FOUND;
            }
            *out = SLRectF{differences->x1, differences->y2, differences->x2, differences->y1};
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDSquareAnnotSetRectDifferences(PDAnnot annot, const SLRectF* differences)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotSetRectDifferences", annot, kShapes,
        [&](Core::SquareAnnotation& shape) -> int32_t {
            if (differences == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            // Stored as given (left, bottom, right, top), not normalised.
            shape.SetRectDifferences(std::make_shared<Math::Rectangle>(differences->left, differences->bottom,
                differences->right, differences->top));
            shape.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDPolygonAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return GetStyle<Core::PolyLineAnnotation>("PDPolygonAnnotGetBorderStyle", annot, kPolyLines, out);
}

int32_t ZURA_STDCALL PDPolygonAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return SetStyle<Core::PolyLineAnnotation>("PDPolygonAnnotSetBorderStyle", annot, kPolyLines, style);
}

int32_t ZURA_STDCALL PDPolygonAnnotIsCloudy(PDAnnot annot, PDAnnotBorderEffectRec* out)
{
    return GetEffect<Core::PolyLineAnnotation>("PDPolygonAnnotIsCloudy", annot, kPolyLines, out);
}

int32_t ZURA_STDCALL PDPolygonAnnotSetBorderEffect(PDAnnot annot, const PDAnnotBorderEffectRec* effect)
{
    return SetEffect<Core::PolyLineAnnotation>("PDPolygonAnnotSetBorderEffect", annot, kPolyLines, effect);
}

int32_t ZURA_STDCALL PDPolygonAnnotGetVertices(PDAnnot annot, PDPointRec* out, uint32_t capacity, uint32_t* count)
{
    return OnKind<Core::PolyLineAnnotation>("PDPolygonAnnotGetVertices", annot, kPolyLines,
        [&](Core::PolyLineAnnotation& shape) -> int32_t {
            return CopyPoints(shape.GetVertices(), out, capacity, count);
        });
}

int32_t ZURA_STDCALL PDPolygonAnnotSetVertices(PDAnnot annot, const PDPointRec* points, uint32_t count)
{
    return OnKind<Core::PolyLineAnnotation>("PDPolygonAnnotSetVertices", annot, kPolyLines,
        [&](Core::PolyLineAnnotation& shape) -> int32_t {
            if (points == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            shape.SetVertices(ModelPoints(points, count));
            shape.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDInkAnnotGetBorderStyle(PDAnnot annot, PDAnnotBorderStyleRec* out)
{
    return GetStyle<Core::InkAnnotation>("PDInkAnnotGetBorderStyle", annot, {Core::kAnnotInk}, out);
}

int32_t ZURA_STDCALL PDInkAnnotSetBorderStyle(PDAnnot annot, const PDAnnotBorderStyleRec* style)
{
    return SetStyle<Core::InkAnnotation>("PDInkAnnotSetBorderStyle", annot, {Core::kAnnotInk}, style);
}

int32_t ZURA_STDCALL PDInkAnnotSetPathCount(PDAnnot annot, uint32_t count)
{
    return OnKind<Core::InkAnnotation>("PDInkAnnotSetPathCount", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            // New entries are empty: the path getter and setter answer 2 for them.
            ink.GetInkList().resize(count);
            ink.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDInkAnnotGetPath(PDAnnot annot, uint32_t index, PDPointRec* out, uint32_t capacity,
    uint32_t* count)
{
    return OnKind<Core::InkAnnotation>("PDInkAnnotGetPath", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            if (index >= ink.GetInkList().size()) {
                return PD_OUT_OF_RANGE;
            }
            const std::shared_ptr<Core::InkStroke>& stroke = ink.GetInkList()[index];
            if (stroke == nullptr) {
                return PD_MISSING_PART;
            }
            return CopyPoints(*stroke, out, capacity, count);
        });
}

int32_t ZURA_STDCALL PDInkAnnotSetPath(PDAnnot annot, uint32_t index, const PDPointRec* points, uint32_t count)
{
    return OnKind<Core::InkAnnotation>("PDInkAnnotSetPath", annot, {Core::kAnnotInk},
        [&](Core::InkAnnotation& ink) -> int32_t {
            if (index >= ink.GetInkList().size()) {
                return PD_OUT_OF_RANGE;
            }
            std::shared_ptr<Core::InkStroke>& stroke = ink.GetInkList()[index];
            if (stroke == nullptr) {
                return PD_MISSING_PART;
            }
            if (points == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            *stroke = ModelPoints(points, count);
            ink.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDRedactAnnotSetQuadPoints(PDAnnot annot, uint32_t count, const PDQuadRec* quads)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotSetQuadPoints", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            if (quads == nullptr && count != 0) {
                return PD_BAD_ARGUMENT;
            }
            std::vector<Math::Tetragon> model;
            if (quads != nullptr) {
                std::transform(quads, quads + count, std::back_inserter(model), ModelQuad);
            }
            redact.GetQuadPoints() = std::move(model);
            redact.SetModified(true);
            redact.UpdateAppearance();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDRedactAnnotGetQuadPointCount(PDAnnot annot, uint32_t* out)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotGetQuadPointCount", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            *out = static_cast<uint32_t>(redact.GetQuadPoints().size());
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDRedactAnnotGetQuadPoints(PDAnnot annot, PDQuadRec* out)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotGetQuadPoints", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            if (out == nullptr) {
                return PD_BAD_ARGUMENT;
            }
            std::transform(redact.GetQuadPoints().begin(), redact.GetQuadPoints().end(), out, InterfaceQuad);
            return PD_OK;
        });
}

// --- Interior colours --------------------------------------------------------------

namespace {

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

std::shared_ptr<Core::Color> ColorOf(PDEColor color)
{
    return color != nullptr ? color->color : nullptr;
}

} // namespace

int32_t ZURA_STDCALL PDLineAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::LineAnnotation>("PDLineAnnotGetInteriorColor", annot, {Core::kAnnotLine}, out);
}

int32_t ZURA_STDCALL PDLineAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::LineAnnotation>("PDLineAnnotSetInteriorColor", annot, {Core::kAnnotLine},
        [&](Core::LineAnnotation& line) -> int32_t {
            line.SetInteriorColor(ColorOf(color));
            line.Touch();
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDSquareAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::SquareAnnotation>("PDSquareAnnotGetInteriorColor", annot, kShapes, out);
}

int32_t ZURA_STDCALL PDSquareAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::SquareAnnotation>("PDSquareAnnotSetInteriorColor", annot, kShapes,
        [&](Core::SquareAnnotation& shape) -> int32_t {
            shape.SetInteriorColor(ColorOf(color));
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDPolygonAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::PolyLineAnnotation>("PDPolygonAnnotGetInteriorColor", annot, kPolyLines, out);
}

int32_t ZURA_STDCALL PDPolygonAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::PolyLineAnnotation>("PDPolygonAnnotSetInteriorColor", annot, kPolyLines,
        [&](Core::PolyLineAnnotation& shape) -> int32_t {
            // Only a closed outline has an inside to fill; an open one keeps IC.
            const auto& vertices = shape.GetVertices();
            if (vertices.size() < 2 || !shape.IsClosed()) {
                return PD_OK;
            }
            shape.SetInteriorColor(ColorOf(color));
            shape.SetModified(true);
            return PD_OK;
        });
}

int32_t ZURA_STDCALL PDRedactAnnotGetInteriorColor(PDAnnot annot, PDEColor* out)
{
    return GetInterior<Core::RedactAnnotation>("PDRedactAnnotGetInteriorColor", annot, {Core::kAnnotRedact}, out);
}

int32_t ZURA_STDCALL PDRedactAnnotSetInteriorColor(PDAnnot annot, PDEColor color)
{
    return OnKind<Core::RedactAnnotation>("PDRedactAnnotSetInteriorColor", annot, {Core::kAnnotRedact},
        [&](Core::RedactAnnotation& redact) -> int32_t {
            redact.SetInteriorColor(ColorOf(color));
            return PD_OK;
        });
}

} // namespace Docgraph
