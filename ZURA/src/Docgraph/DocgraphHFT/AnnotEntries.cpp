// The annotation entries of DocgraphHFT that every annotation has, and the
// conversions the annotation entries and creators share. Each entry forwards
// to the annotation object of the model and converts between its values and
// the plain records of the tables; the entries of markup annotations and of
// each subtype are in the files named for them (MarkupAnnotEntries.cpp,
// LinkAnnotEntries.cpp, ShapeAnnotEntries.cpp ...).
#include "DocgraphHFT/AnnotEntries.h"

#include "Common/AnnotRecord.h"
#include "Common/ContentRecords.h"
#include "Common/EntryGuard.h"
#include "Common/NavigationRecords.h"
#include "Common/Entries.h"
#include "Common/StringOut.h"
#include "DocgraphHFT/AnnotEntryAccess.h"

#include "annots/Annotation.h"
#include "annots/BorderStyle.h"
#include "annots/PolyLineAnnotation.h"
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

// Hidden is bit 2 and NoView bit 6 of the annotation's /F entry. Either one is enough to count as
// not shown in PDAnnotIsShown.
constexpr uint32_t kFlagHidden = 2;
constexpr uint32_t kFlagNoView = 0x20;

} // namespace

// Accepts the corners in any order and returns the smaller x and y first. Left 100, top 50, right
// 20, bottom 200 becomes (20, 50, 100, 200). It does not matter whether top or bottom holds the
// larger y.
Math::Rectangle NormalisedRect(const SLRectF& rect)
{
    return Math::Rectangle(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
        std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
}

// The way back from the model, where top receives the larger y: (20, 50, 100, 200) gives left 20,
// top 200, right 100, bottom 50. A rectangle that was set with swapped corners is therefore read
// back in order, not as it was given.
SLRectF InterfaceRect(const Math::Rectangle& rect)
{
    return SLRectF{
        std::min(rect.x1, rect.x2), std::max(rect.y1, rect.y2), std::max(rect.x1, rect.x2), std::min(rect.y1, rect.y2)};
}

// The two sides number the corners differently. The interface points (0,10), (50,10), (0,0),
// (50,0) run row by row; the model gets (0,0), (0,10), (50,10), (50,0), which goes round the
// outline. Copying them straight across would make the outline cross itself.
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

// The exact inverse of ModelQuad: p1, p2, p0, p3 go to places 0, 1, 2, 3. A change to one order
// must be made in both, or quads would be altered by being read and set again.
PDQuadRec InterfaceQuad(const Math::Tetragon& quad)
{
    const auto point = [](const Math::Point& p) { return PDPointRec{p.x, p.y}; };
    return PDQuadRec{{point(quad.p1), point(quad.p2), point(quad.p0), point(quad.p3)}};
}

// The pointer is not checked. It may be null only with a count of 0, when the loop reads nothing;
// CreateInk relies on this for empty paths.
std::vector<Math::Point> ModelPoints(const PDPointRec* points, uint32_t count)
{
    std::vector<Math::Point> made;
    made.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        made.emplace_back(points[i].x, points[i].y);
    }
    return made;
}

// Finds an index into the name table by kind, and falls back on the stored dictionary when there
// is none. The answer is -1 when neither gives a name.
int32_t SubtypeAtom(const Core::Annotation& annotation)
{
    // The names by kind; text markup goes by its markup kind.
    static const char* const kNames[] = {"Text", "Highlight", "Underline", "Squiggly", "StrikeOut", "Link", "Popup",
        "Widget", "Stamp", "Ink", "Line", "PolyLine", "Polygon", "Square", "Circle", "TrapNet", "Caret", "Redact"};
    // The position is the model's kind and the value an index into kNames, with -1 for a kind that
    // has no single name. Kind 5, for example, holds 8, which is "Stamp". The order must follow
    // the kind constants of the model.
    static const int kByKind[] = {0, -1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const int32_t kind = annotation.GetSubtype();
    int index = -1;
    if (kind == Core::kAnnotTextMarkup) {
        const auto* markup = dynamic_cast<const Core::TextMarkupAnnotation*>(&annotation);
        const int32_t markupKind = markup != nullptr ? markup->GetMarkupKind() : 0;
        // The markup kind serves directly as the index, so 1 to 4 must stay in the order
        // Highlight, Underline, Squiggly, StrikeOut in both places. A failed cast gives 0, which
        // is turned into -1 here; otherwise it would be answered as "Text".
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

// Both checks come before the assignment, so a refused record leaves the caller's style untouched.
// On success the style is a new object, not a change to the old one, which others may still hold.
// Style 0 is accepted here, while CreateLink turns it into solid.
int32_t SetBorderStyleFrom(const PDAnnotBorderStyleRec& record, std::shared_ptr<Core::BorderStyle>& style)
{
    if (record.style > 4 || record.dashCount > kMaxDashes) {
        return PD_WRONG_KIND;
    }
    style = std::make_shared<Core::BorderStyle>();
    style->style = static_cast<int32_t>(record.style);
    // As in CreateLink, a negative width keeps the default and 0 is a real width.
    if (record.width >= 0) {
        style->width = record.width;
    }
    style->dash.assign(record.dashes, record.dashes + record.dashCount);
    return PD_OK;
}

// A null style is answered with the defaults of a fresh BorderStyle rather than an error. Fields
// are written as the checks proceed, the width before any of them, so the contents of out count
// only when PD_OK is returned.
int32_t WriteBorderStyle(const Core::BorderStyle* style, PDAnnotBorderStyleRec* out)
{
    const Core::BorderStyle fallback;
    const Core::BorderStyle& value = style != nullptr ? *style : fallback;
    out->width = value.width;
    if (value.style < 0 || value.style > 4) {
        return PD_WRONG_KIND;
    }
    out->style = static_cast<uint32_t>(value.style);
    // This bounds the copy below, which would otherwise write more than kMaxDashes entries into
    // the record.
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
    // As in the entries that follow, the body works on a reference and never looks at the handle:
    // turning annot into an annotation is the part of OnAnnot. An annotation without a known
    // subtype still answers PD_OK, with -1 in *out.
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
        // Setting the flags an annotation already has is not a change, so Touch is skipped.
        // Comparing as unsigned makes it a plain comparison of bits.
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
        // The corners may come in any order; PDAnnotGetRect then answers the ordered rectangle.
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
        // The top byte is dropped, so the opaque value that PDAnnotGetColor returns can be passed
        // in as it is. The appearance is updated after the colour is set, as it has to show the
        // new one.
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
        // No colour, or one without a colour space to convert it, is "not found", and *out is left
        // alone. Otherwise the colour is converted to RGB and marked opaque: 0x3366CC is answered
        // as 0xFF3366CC.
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
        // Text and length are passed on without a check here, whereas PDAnnotSetName refuses a
        // null or empty text.
        annotation.SetContentsText(Text(text, length));
        annotation.Touch();
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotGetContents(PDAnnot annot, char16_t* buffer, uint32_t capacity, uint32_t* count)
{
    return OnAnnot("PDAnnotGetContents", annot, [&](Core::Annotation& annotation) -> int32_t {
        const std::u16string& value = annotation.GetContents();
        // The size is given even when the call then fails, so a caller can ask with a null buffer
        // first and allocate from the answer. It counts UTF-16 units, and no terminator is
        // written: "abc" gives 3 and fits a capacity of 3.
        if (count != nullptr) {
            *count = static_cast<uint32_t>(value.size());
        }
        // A null buffer answers PD_BUFFER_TOO_SMALL even for empty contents; the count of 0 is
        // what tells the caller.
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
        // SetModified is used rather than Touch so that the date just given is the one that stays.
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
        // The count bounds the read of the dashes below. A refusal comes before anything is built,
        // so the annotation keeps its present border.
        if (border->dashCount > kMaxDashes) {
            return PD_WRONG_KIND;
        }
        // The border is replaced as a whole by a new object; nothing is merged from the old one,
        // so a caller changing just the width must pass the radii and dashes again.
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
        // No border is a success that writes nothing. A caller has to fill the record beforehand
        // if it needs to recognise this case.
        if (border == nullptr) {
            return PD_OK;
        }
        // Checked before any field is written, so a pattern that is too long leaves the record
        // unchanged, unlike in WriteBorderStyle.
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
        // Each call that finds a membership allocates a new record for it, so asking twice gives
        // two separate handles. No membership is answered with a null handle and PD_OK.
        const std::shared_ptr<Core::OCMembership> membership = annotation.GetOptionalContent();
        *out = membership != nullptr ? new _PDOCMDRec(membership) : nullptr;
        return PD_OK;
    });
}

int32_t ZURA_STDCALL PDAnnotSetOCMD(PDAnnot annot, PDOCMD membership)
{
    return OnAnnot("PDAnnotSetOCMD", annot, [&](Core::Annotation& annotation) -> int32_t {
        // A null handle is valid and takes the annotation out of optional content.
        annotation.SetOptionalContent(membership != nullptr ? membership->membership : nullptr);
        return PD_OK;
    });
}

// Considers optional content alone: an annotation with the Hidden flag can still be answered as
// visible here. PDAnnotIsShown covers the flags, so both are needed for the full picture.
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
        // An atom of -1 clears the state, which matches PDAnnotGetAppearanceState answering -1 for
        // an empty one. Any other atom must resolve, and a failure returns before the annotation
        // is changed.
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
        // The test treats the modes as one unbroken range from normal to down, so a new mode
        // constant has to lie between these two to be accepted.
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
        // An atom that does not resolve is no error here, unlike in PDAnnotSetAppearanceState: the
        // question is then asked with an empty state. A mode out of range is answered with 0, and
        // being tested first it never reaches HasAppearance.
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
        // A name cannot be cleared through this entry: null or zero length is refused and the old
        // name stays.
        if (text == nullptr || length == 0) {
            return PD_BAD_ARGUMENT;
        }
        annotation.SetName(Text(text, length));
        annotation.Touch();
        return PD_OK;
    });
}

// Shown means that neither Hidden nor NoView is set. Flags of 0x24 have NoView and answer 0; the
// 28 given to new notes has neither and answers 1. Optional content plays no part.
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
        // Only the low byte of shown counts, so 1 shows and 0x100 hides. Showing clears both
        // flags, turning 0x26 into 0x04, while hiding adds Hidden alone, turning 4 into 6. Hiding
        // and then showing an annotation therefore also removes a NoView it had before.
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

} // namespace Docgraph
